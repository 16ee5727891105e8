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

// Lets waiting window messages be processed (VB's DoEvents): windows repaint
// and timers run, but no click or key is taken. The handler that yields is
// still in the middle of its work; the user's input waits until it is done.
void doEvents();

// Waits ms milliseconds on the clock in use, processing messages meanwhile as
// doEvents does: the user's input of the pause runs after it, in its order.
void waitMs(int ms);

} // namespace platform
