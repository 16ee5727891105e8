#pragma once

#include <QDateTime>

namespace platform {

// Time as the programs see it. Every "Now" and every pause goes through the
// clock in use, so tests can fix the time and pause without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Pauses for ms milliseconds while the user interface stays alive.
    virtual void sleepMs(int ms) = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    void sleepMs(int ms) override;
};

// The clock in use; a SystemClock unless a test set another.
Clock &clock();
// Sets the clock in use (nullptr restores the system clock). Not owned.
void setClock(Clock *clock);

// Held by a window while its work runs: what the user does to the program
// meanwhile is not carried out afterwards. A click, a turn of the wheel or a
// close request (the title bar's ×, Alt+F4) is dropped; keys are kept and
// typed after the work, in their order (a grid's type-ahead), or dropped as
// clicks are by a window that has no type-ahead; a button pressed before the
// work began is still let go when the mouse is released. The yields of the
// work share the hold; at its end the input that came while the work ran
// without yielding is dealt with the same way.
class UserInputHold
{
public:
    enum Keys { KeepKeys, DropKeys };
    explicit UserInputHold(Keys keys = KeepKeys);
    ~UserInputHold();
    UserInputHold(const UserInputHold &) = delete;
    UserInputHold &operator=(const UserInputHold &) = delete;

private:
    bool m_outermost = false;
    bool m_dropsKeys = false;
};

// Lets waiting window messages be processed (VB's DoEvents): windows repaint
// and timers run, but no click or key is taken. The handler that yields is
// still in the middle of its work: the input of the moment is held as
// UserInputHold holds it.
void doEvents();

// Waits ms milliseconds on the clock in use, processing messages meanwhile as
// doEvents does.
void waitMs(int ms);

} // namespace platform
