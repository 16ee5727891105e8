#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace nettest {

// While it lives, acts on a window every 200 ms for as long as the window
// is busy (its end button grey): a close request ("close"), a click on the
// end button ("click") or keys ("keys:Tab Space", key names separated by
// blanks), sent as the window system hands them on, to the window and not
// to the widget. acts counts what was sent.
// Types keys ("Tab Space", key names separated by blanks) into a window as
// the window system hands them on.
inline void typeKeys(QWindow *window, const QString &keys)
{
    for (const QString &name : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QTest::keyClick(window, QKeySequence::fromString(name)[0].key());
}

template <typename Window> class BusyWindowActs
{
public:
    BusyWindowActs(const QPointer<Window> &window, const QString &act)
        : m_window(window)
    {
        QObject::connect(&m_tick, &QTimer::timeout, [this, act] {
            if (!m_window || !m_window->isVisible() || m_window->CmdEnd->isEnabled())
                return;
            ++acts;
            QWindow *handle = m_window->windowHandle();
            if (act == QLatin1String("close")) {
                QCloseEvent close;
                QCoreApplication::sendEvent(handle, &close);
            } else if (act.startsWith(QLatin1String("keys:"))) {
                typeKeys(handle, act.mid(5));
            } else {
                QTest::mouseClick(
                    handle, Qt::LeftButton, {}, m_window->CmdEnd->mapTo(m_window, m_window->CmdEnd->rect().center()));
            }
        });
        m_tick.start(200);
    }
    void stop() { m_tick.stop(); }

    int acts = 0;

private:
    const QPointer<Window> &m_window;
    QTimer m_tick;
};

} // namespace nettest
