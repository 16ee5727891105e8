#include "FormLook.h"

#include "Color.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QWindow>
#include <QWidget>

quint32 gFormBackColor = 0xF8ECF9;

namespace {

QRect screenArea(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The area a window may use: the screen less the desktop's panels.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The window's size as it will be shown: a window placed before its first
// show has not had its layout yet and would measure as Qt's default size.
QSize settledSize(QWidget *window)
{
    window->ensurePolished();
    if (window->isVisible())
        return window->size();
    if (!window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize(); // what the first show does, done now
        return window->size();
    }
    // A size the window was given stands; its layout can only widen it.
    return window->layout() ? window->size().expandedTo(window->minimumSizeHint()) : window->size();
}

QMargins frameMarginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
        frame.bottom() - inner.bottom());
}

// The frame around a window on the screen, as the window system reports it;
// null while the window manager has not framed it yet.
QMargins shownFrame(const QWidget *window)
{
    if (window->isVisible() && window->windowHandle())
        return window->windowHandle()->frameMargins();
    return frameMarginsOf(window);
}

// The last frame the window manager was seen to put around a window of the
// program: it decorates them alike.
QMargins g_seenFrame;

// The frame the window manager will put around the window. Until a window has
// been shown its own is not known; then the frame of another window of the
// program stands in.
QMargins expectedFrame(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return QMargins();
    const QMargins own = shownFrame(window);
    if (!own.isNull())
        return g_seenFrame = own;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *other : windows) {
        if (other == window || !other->isVisible() || (other->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const QMargins frame = shownFrame(other);
        if (!frame.isNull())
            return g_seenFrame = frame;
    }
    return g_seenFrame;
}

// Where the frame's top-left corner belongs: at the top of the screen's
// available area, or in its middle, centred across; a window larger than the
// area starts at its top-left corner, so that its title bar and left edge
// stay on the screen.
QPoint frameCorner(const QRect &area, const QSize &outer, bool middle)
{
    return QPoint(area.left() + qMax(0, (area.width() - outer.width()) / 2),
        middle ? area.top() + qMax(0, (area.height() - outer.height()) / 2) : area.top());
}

// Puts the window where it belongs once its frame is known after its show:
// the frame guessed before may have been wrong, and some window systems take
// the position of a window not yet shown for that of its inside, leaving the
// title bar above the screen. The window system may also settle the window
// there a moment after it reported it in place; for the rest of its watch a
// frame that has left the screen's area is put back. A move that keeps the
// window on the screen is left alone, as the user's own, and the watch ends
// a short while after the show.
class FramePlacement : public QObject
{
public:
    static inline const QString kName = QStringLiteral("kolmFramePlacement");

    FramePlacement(QWidget *window, bool middle)
        : QObject(window)
        , m_window(window)
        , m_middle(middle)
    {
        setObjectName(kName);
        window->installEventFilter(this);
        m_timer.setInterval(kPollMs);
        connect(&m_timer, &QTimer::timeout, this, &FramePlacement::check);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_timer.isActive()) {
            m_tries = 0;
            m_framed = false;
            m_timer.start();
        }
        return false;
    }

private:
    static constexpr int kPollMs = 20;
    static constexpr int kMaxTries = 100; // two seconds for the window manager to frame and settle it

    void check()
    {
        QWindow *handle = m_window->windowHandle();
        if (!m_window->isVisible() || !handle || ++m_tries > kMaxTries) {
            // A window hidden before it was framed is placed at its next show.
            if (m_framed)
                finish();
            else
                m_timer.stop();
            return;
        }
        const QMargins frame = handle->frameMargins();
        if (frame.isNull())
            return;
        const QRect area = screenArea(m_window);
        const QSize outer = handle->size().grownBy(frame);
        const QPoint corner = frameCorner(area, outer, m_middle);
        const QPoint now = handle->framePosition();
        const bool firstFrame = !m_framed;
        m_framed = true;
        g_seenFrame = frame;
        if (now == corner)
            return;
        // Past the first look only a frame outside the area is put back; a
        // window larger than the area stays at the corner it was given.
        if (firstFrame || !area.contains(QRect(now, outer)))
            handle->setPosition(corner + QPoint(frame.left(), frame.top()));
    }

    void finish()
    {
        m_timer.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_window;
    bool m_middle;
    QTimer m_timer;
    int m_tries = 0;
    bool m_framed = false;
};

void placeWindow(QWidget *window, bool middle)
{
    const QSize size = settledSize(window);
    const bool frameless = window->windowFlags() & Qt::FramelessWindowHint;
    const bool frameKnown = frameless || !shownFrame(window).isNull();
    const QMargins frame = expectedFrame(window);
    QPoint corner = frameCorner(screenArea(window), size.grownBy(frame), middle);
    // A window that exists on the screen but has no frame yet is moved by
    // its inside: leave room for the frame still to come.
    if (window->testAttribute(Qt::WA_WState_Created) && !frameKnown)
        corner += QPoint(frame.left(), frame.top());
    if (window->isVisible() && window->windowHandle() && frameKnown && !frameless)
        window->windowHandle()->setPosition(corner + QPoint(frame.left(), frame.top())); // by the frame it really has
    else
        window->move(corner);
    if (!frameKnown && !window->findChild<QObject *>(FramePlacement::kName, Qt::FindDirectChildrenOnly))
        new FramePlacement(window, middle);
}

void applyBackColor(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, platform::vbColor(gFormBackColor));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace

QString GetComputerNameText()
{
    QString name = QSysInfo::machineHostName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name.left(255);
}

int SetTopMost(QWidget *window)
{
    if (!window)
        return 0;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible)
        window->show();
    return 1;
}

void CenterForm(QWidget *window)
{
    placeWindow(window, true);
    applyBackColor(window);
}

void PlaceFormTop(QWidget *window)
{
    placeWindow(window, false);
    applyBackColor(window);
}
