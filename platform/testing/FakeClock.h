#pragma once

#include "Clock.h"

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

    QDateTime now() const override { return current; }
    void sleepMs(int ms) override
    {
        doEvents();
        pauses.append(ms);
        waitedMs += ms;
        current = current.addMSecs(ms);
    }
};

} // namespace platform
