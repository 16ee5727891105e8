#pragma once

// Opening a file or a web page with the program the desktop has for it: the
// logs, the manual and the FAQ page. An open that fails is told to the user,
// never left to the standard error of a program no one watches.

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// Opens the file or address without waiting for the program that shows it;
// false when the file is not there, no opener is installed, or the opener
// reported that nothing could show it.
bool desktopOpen(const QUrl &target);

// As desktopOpen; on failure the message box shows failureText (which names
// the file's path, its lines or the address) under the title, with the
// exclamation icon. The result of the open. An opener that gives up only
// after the moment desktopOpen waits for (it may try several ways first) is
// still heard: the message comes when it ends, if that is within half a
// minute of the start.
bool openForUser(const QUrl &target, const QString &failureText, const QString &title);

// Tests decide whether an open succeeds: the handler stands in for the
// desktop (nullptr puts the desktop back).
void setDesktopOpenHandler(std::function<bool(const QUrl &)> handler);

} // namespace platform
