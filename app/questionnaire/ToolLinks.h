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

// Opens a file or an address with the program the desktop has for it,
// without waiting; false when none could be started. Tests put a handler in
// its place (nullptr restores the desktop's).
bool ShellOpen(const QUrl &target);
void setShellOpenHandler(std::function<bool(const QUrl &)> handler);
