#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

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

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// Keeps the user's input back while a handler yields. Input still queued by
// the window system stays there (ExcludeUserInputEvents); input handed on
// meanwhile is kept here and posted again, in its order, once the outermost
// yield is over, so it runs after the handler and not inside it.
class InputHold : public QObject
{
public:
    InputHold()
        : m_modal(QGuiApplication::modalWindow())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    ~InputHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto &[receiver, event] : m_held) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isUserInput(event->type()))
            return false;
        // A modal window that opened meanwhile (a message from a timer) must
        // be answerable, or the yield would never end.
        if (QGuiApplication::modalWindow() != m_modal)
            return false;
        m_held.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    QWindow *m_modal = nullptr;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

int g_holdDepth = 0;
InputHold *g_hold = nullptr;

// One hold for the outermost yield; nested yields share it.
class HoldInput
{
public:
    HoldInput()
    {
        if (g_holdDepth++ == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            g_hold = new InputHold;
    }
    ~HoldInput()
    {
        if (--g_holdDepth == 0) {
            delete g_hold;
            g_hold = nullptr;
        }
    }
    HoldInput(const HoldInput &) = delete;
    HoldInput &operator=(const HoldInput &) = delete;
};

} // namespace

void doEvents()
{
    if (!QCoreApplication::instance())
        return;
    HoldInput hold;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void waitMs(int ms)
{
    HoldInput hold;
    if (ms > 0)
        clock().sleepMs(ms);
    else
        doEvents();
}

} // namespace platform
