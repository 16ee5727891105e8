#pragma once

class QEvent;
class QObject;

namespace platform {

// What an event is to a window that must not act on the user's input just
// now (its work runs, or a message box is up): a key, a mouse button's press
// or release, other input that would act (a double click, the wheel, a
// shortcut, the window system's close request, ...), or no input at all.
enum class UserInputKind { Pass, Key, Press, Release, Drop };

UserInputKind userInputKind(const QObject *watched, const QEvent *event);

// True while a window's work pauses under a UserInputHold (or doEvents).
bool userInputHeld();

} // namespace platform
