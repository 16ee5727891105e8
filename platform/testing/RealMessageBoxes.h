#pragma once

// Needs Qt6::GuiPrivate: the window manager's close reaches a window the way
// the platform plugin hands it to Qt.

#include "Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace platform {

// The program's own message boxes and modal windows, shown as the user meets
// them, with a test's hand on them. Every box that shows is recorded with the
// answer that closed it and the hand's input that gave it. The hand acts on each
// new modal window in turn by its script, from the event loop the window
// runs, so that no test blocks; a window with no script left is answered by
// its default button and counted. Input goes through the window system's
// road (QTest's QWindow overloads and the platform's close), where Qt's
// modality drops what a modal box blocks.
class RealMessageBoxes : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        int answer = 0; // vbYes, vbNo, vbOK, ...; 0 while up
        // The hand's input that was under way as it closed: "click", or the
        // key ("Space", "Return", ...); empty when nothing of the hand's was.
        QString by;
    };
    using Act = std::function<void(QDialog *window)>;

    RealMessageBoxes()
        : m_before(&promptHandler())
    {
        setPromptHandler(nullptr);
        qApp->installEventFilter(this);
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, &RealMessageBoxes::look);
        m_poll.start();
    }

    ~RealMessageBoxes() override
    {
        qApp->removeEventFilter(this);
        setPromptHandler(m_before);
    }

    // What the hand does to each new modal window, in the order they come.
    QList<Act> acts;
    QList<Box> shown;
    // Modal windows other than boxes that came up (a printer dialog), by title.
    QStringList windows;
    int unscripted = 0;

    QStringList titles() const
    {
        QStringList all;
        for (const Box &box : shown)
            all << box.title;
        return all;
    }

    // A click on the button of that answer, where the user clicks it.
    void click(QDialog *window, int answer)
    {
        auto *box = qobject_cast<QMessageBox *>(window);
        QAbstractButton *button = box ? box->button(standardButton(answer)) : nullptr;
        if (!button) {
            const auto *buttons = window ? window->findChild<QDialogButtonBox *>() : nullptr;
            button
                = buttons ? buttons->button(answer == vbOK ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel) : nullptr;
        }
        if (!button)
            return;
        clickAt(window->windowHandle(), button->mapTo(window, button->rect().center()));
    }

    // A click on another window at a point of its own, as the display sends it.
    void clickAt(QWindow *window, QPoint point)
    {
        const QString outer = m_input;
        m_input = QStringLiteral("click");
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        m_input = outer;
    }

    // The click on a widget of a window, as the display sends it to its window.
    void clickOn(QWidget *widget)
    {
        clickAt(widget->window()->windowHandle(), widget->mapTo(widget->window(), widget->rect().center()));
    }

    // A key pressed and released on a window, as the display sends it.
    void key(QWindow *window, Qt::Key key)
    {
        const QString outer = m_input;
        m_input = QKeySequence(key).toString();
        QTest::keyClick(window, key);
        m_input = outer;
    }
    void key(QDialog *window, Qt::Key key) { this->key(window->windowHandle(), key); }

    // The window manager's close (the title bar's ×, Alt+F4).
    static void closeByWindowSystem(QWindow *window)
    {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
    }

    // The close events that reached the window while the hand was on.
    int closesReaching(const QWindow *window) const { return m_closes.value(window); }

    // Lets what the input set going run: posted events, queued calls.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Keys a box kept go on every 10 ms once the work that showed it is
    // over; what they would set off has come by the end of this.
    static void letKeptKeysGo() { QTest::qWait(100); }

    // The window is up, the one modal window of the program on top and the
    // one with the focus.
    static bool onTop(const QDialog *window)
    {
        return window && window->isVisible() && QApplication::activeModalWidget() == window
            && QGuiApplication::modalWindow() == window->windowHandle()
            && QGuiApplication::focusWindow() == window->windowHandle();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched->isWindowType())
            ++m_closes[static_cast<QWindow *>(watched)];
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                record(box);
            auto *window = qobject_cast<QDialog *>(watched);
            if (window && window->isWindow())
                m_comingUp.append(window);
        }
        return false;
    }

private:
    static QMessageBox::StandardButton standardButton(int answer)
    {
        switch (answer) {
        case vbOK:
            return QMessageBox::Ok;
        case vbCancel:
            return QMessageBox::Cancel;
        case vbAbort:
            return QMessageBox::Abort;
        case vbRetry:
            return QMessageBox::Retry;
        case vbIgnore:
            return QMessageBox::Ignore;
        case vbYes:
            return QMessageBox::Yes;
        case vbNo:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
        }
    }

    static int answerOf(QMessageBox::StandardButton button)
    {
        for (int answer : {vbOK, vbCancel, vbAbort, vbRetry, vbIgnore, vbYes, vbNo}) {
            if (standardButton(answer) == button)
                return answer;
        }
        return 0;
    }

    void record(QMessageBox *box)
    {
        const qsizetype index = shown.size();
        Box shownBox;
        shownBox.title = box->windowTitle();
        shownBox.text = box->text();
        shown.append(shownBox);
        QObject::connect(box, &QMessageBox::buttonClicked, this, [this, box, index](QAbstractButton *button) {
            shown[index].answer = answerOf(box->standardButton(button));
            shown[index].by = m_input;
        });
    }

    void look()
    {
        // Only a window that came up while the hand is on: one that was up
        // before (a modal sign-in) is the test's own to drive.
        m_comingUp.removeAll(nullptr);
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible() || !m_comingUp.contains(window))
            return;
        m_comingUp.removeAll(window);
        if (!qobject_cast<QMessageBox *>(window))
            windows << window->windowTitle();
        // Run from the window's own loop, not from the poll: an act that
        // brings up another window leaves the poll free to answer it.
        QMetaObject::invokeMethod(
            this, [this, target = QPointer<QDialog>(window)] { actOn(target); }, Qt::QueuedConnection);
    }

    void actOn(QDialog *window)
    {
        if (!window)
            return;
        if (acts.isEmpty()) {
            ++unscripted;
            if (auto *box = qobject_cast<QMessageBox *>(window))
                click(window, answerOf(box->standardButton(box->defaultButton())));
            else
                window->reject();
            return;
        }
        const Act act = acts.takeFirst();
        act(window);
    }

    PromptHandler *m_before = nullptr;
    QTimer m_poll;
    QList<QPointer<QDialog>> m_comingUp;
    QHash<const QWindow *, int> m_closes;
    QString m_input;
};

} // namespace platform
