#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

void SystemClock::sleepMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        doEvents();
        const qint64 left = ms - timer.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 10)));
    }
}

namespace {
SystemClock g_systemClock;
Clock *g_clock = nullptr;
} // namespace

Clock &clock()
{
    return g_clock ? *g_clock : g_systemClock;
}

void setClock(Clock *c)
{
    g_clock = c;
}

void doEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitMs(int ms)
{
    if (ms > 0)
        clock().sleepMs(ms);
    else
        doEvents();
}

} // namespace platform
