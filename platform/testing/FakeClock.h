#pragma once

#include "Clock.h"

#include <functional>

namespace platform {

// A clock that stands still until told; pauses pass at once and are summed.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2024, 1, 31), QTime(9, 5)))
        : current(start)
    {
        setClock(this);
    }
    ~FakeClock() override { setClock(nullptr); }

    QDateTime current;
    qint64 waitedMs = 0;
    QList<int> pauses;
    // Runs at the start of each pause, for what a user does while it lasts.
    std::function<void(int ms)> duringPause;

    QDateTime now() const override { return current; }
    void sleepMs(int ms) override
    {
        if (duringPause)
            duringPause(ms);
        doEvents();
        pauses.append(ms);
        waitedMs += ms;
        current = current.addMSecs(ms);
    }
};

} // namespace platform
