#pragma once

// The main program's start: refuses a second instance, signs the member in,
// checks and brings the member database up to date, loads the voice player
// and shows the entry window. Returns false when the program is to end now
// (the reason was shown, or the sign-in was cancelled).
bool Main();

// Lets the next start run (the lock is otherwise held until the process ends).
void ReleaseInstanceLock();

// The window shown at the end of the start (owned by the start-up).
class QWidget;
QWidget *EntryWindow();
