#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The tool window's links: the manual beside the program, the maker's FAQ
// page and the upload program's log.

// The manual's file in the program folder, as the build stages it.
inline const QString ManualFileName = QStringLiteral("\\Kolm-Chart-DB Ver1 操作マニュアル.pdf");
inline const QString UploadLogFileName = QStringLiteral("\\Log_KolmDB_Upload.txt");

// The address of the FAQ page: the setting "FaqAddress" under
// "Software\Kolm-DB\Settings" of the machine's registry store. The program
// ships without one; the empty text when none is set.
QString FaqAddress();

// The links open through the desktop opener of the platform layer. Tests put
// a handler in its place (nullptr restores the desktop's); the same handler
// stands in for every open of the program.
void setShellOpenHandler(std::function<bool(const QUrl &)> handler);
