#include "Clock.h"

#include "UserInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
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

UserInputKind userInputKind(const QObject *watched, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
        return UserInputKind::Key;
    case QEvent::MouseButtonPress:
        return UserInputKind::Press;
    case QEvent::MouseButtonRelease:
        return UserInputKind::Release;
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    // A key that acts on a button, as a click would.
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return UserInputKind::Drop;
    case QEvent::Close:
        // The window system's close request (title bar, Alt+F4) reaches the
        // widget as a spontaneous close; the program's own close() does not.
        return event->spontaneous() && watched->isWidgetType() ? UserInputKind::Drop : UserInputKind::Pass;
    default:
        return UserInputKind::Pass;
    }
}

namespace {

// Holders that want keys dropped rather than typed afterwards.
int g_keysDropped = 0;

// Keeps the user's input from the work in progress: the window system's
// input is taken from its queue while the work yields and judged here, so
// nothing of it is left to be carried out when the work is over. Keys are
// kept and posted again, in their order, once the outermost hold ends.
class InputHold : public QObject
{
public:
    InputHold()
        : m_modal(QGuiApplication::modalWindow())
        , m_downBefore(QGuiApplication::mouseButtons())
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
        const UserInputKind kind = userInputKind(watched, event);
        if (kind == UserInputKind::Pass)
            return false;
        // A modal window that opened meanwhile (a message from a timer) must
        // be answerable, or the yield would never end.
        if (QGuiApplication::modalWindow() != m_modal)
            return false;
        switch (kind) {
        case UserInputKind::Key:
            if (g_keysDropped == 0)
                hold(watched, event);
            break;
        case UserInputKind::Press:
            m_pressedDuring |= static_cast<QMouseEvent *>(event)->button();
            break;
        case UserInputKind::Release: {
            // The release of a press made before the work began lets its
            // button go afterwards, or the button would stay down; a press
            // made meanwhile was dropped and its release goes with it.
            const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
            if (m_pressedDuring & button) {
                m_pressedDuring &= ~button;
            } else if (m_downBefore & button) {
                m_downBefore &= ~button;
                hold(watched, event);
            }
            break;
        }
        case UserInputKind::Drop:
            // A close request refused, not granted by default.
            if (event->type() == QEvent::Close)
                event->ignore();
            break;
        case UserInputKind::Pass:
            break;
        }
        return true;
    }

private:
    void hold(QObject *watched, QEvent *event)
    {
        m_held.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
    }

    QWindow *m_modal = nullptr;
    Qt::MouseButtons m_downBefore;
    Qt::MouseButtons m_pressedDuring;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

int g_holdDepth = 0;
InputHold *g_hold = nullptr;

// One hold for the outermost holder; nested ones share it.
void enterHold()
{
    if (g_holdDepth++ == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        g_hold = new InputHold;
}

void leaveHold()
{
    if (--g_holdDepth == 0) {
        delete g_hold;
        g_hold = nullptr;
    }
}

class YieldHold
{
public:
    YieldHold() { enterHold(); }
    ~YieldHold() { leaveHold(); }
    YieldHold(const YieldHold &) = delete;
    YieldHold &operator=(const YieldHold &) = delete;
};

} // namespace

bool userInputHeld()
{
    return g_holdDepth > 0;
}

UserInputHold::UserInputHold(Keys keys)
    : m_outermost(g_holdDepth == 0)
    , m_dropsKeys(keys == DropKeys)
{
    if (m_dropsKeys)
        ++g_keysDropped;
    enterHold();
}

UserInputHold::~UserInputHold()
{
    // What came while the work ran without yielding still waits in the
    // window system's queue: it is judged now, before the window takes
    // input again.
    if (m_outermost && g_hold)
        QCoreApplication::processEvents();
    leaveHold();
    if (m_dropsKeys)
        --g_keysDropped;
}

void doEvents()
{
    if (!QCoreApplication::instance())
        return;
    YieldHold hold;
    QCoreApplication::processEvents();
}

void waitMs(int ms)
{
    YieldHold hold;
    if (ms > 0)
        clock().sleepMs(ms);
    else
        doEvents();
}

} // namespace platform
