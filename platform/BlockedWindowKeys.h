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

// Gives the keyboard to window on the X11 display at once (a no-op
// elsewhere). A box that goes hands it back to the window below before it
// leaves the screen: the keys typed on in that moment would otherwise go to
// no window at all until the window manager has chosen the next one.
void giveKeyboardTo(QWindow *window);

} // namespace platform
