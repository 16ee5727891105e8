#pragma once

class QKeyEvent;
class QWindow;

namespace platform {

// While a message box is up, the window system still sends the keys typed
// in the moment before the box has the focus (and those typed while the
// program worked, before it showed the box) to the window that had it. Qt
// drops every key for a window that a modal box blocks; these keys were
// typed for that window, and the box's type-ahead must see them.
// Catches them on the X11 display (a no-op elsewhere) and hands each to
// sink, which returns true when it took the key.
using BlockedKeySink = bool (*)(QWindow *window, const QKeyEvent &key);
void catchKeysForBlockedWindows(BlockedKeySink sink);

} // namespace platform
