#include "Clock.h"
#include "FakePrompt.h"
#include "Locale.h"
#include "Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

using namespace platform;

namespace {

// Acts on the message box once it is on show, as a user does: waits for it,
// within a bound (null when none came), while the returned watch lives.
std::unique_ptr<QTimer> whenBoxShows(std::function<void(QMessageBox *)> act)
{
    auto poll = std::make_unique<QTimer>();
    auto waited = std::make_shared<int>(0);
    poll->setInterval(10);
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if ((box && box->isVisible()) || ++*waited > 500) {
            timer->stop();
            act(box && box->isVisible() ? box : nullptr);
        }
    });
    poll->start();
    return poll;
}

// Keys as the window system delivers them: posted to a window.
void postKeys(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        const int key = c == u' ' ? int(Qt::Key_Space) : int(c.unicode());
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
}

// Works on without taking any event, as a handler in the middle of a save does.
void busyFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) { }
}

// The titles of the message boxes that came up, in order.
class BoxesShown : public QObject
{
public:
    BoxesShown() { qApp->installEventFilter(this); }
    ~BoxesShown() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                titles.append(box->windowTitle());
        }
        return false;
    }
};

// The user's input that reached a window's widgets while watched, and the
// close events that reached the window.
class InputReached : public QObject
{
public:
    explicit InputReached(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~InputReached() override { qApp->removeEventFilter(this); }
    bool watching = false;
    QStringList events;
    int closes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!watching || !m_window || !widget || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        switch (event->type()) {
        case QEvent::Close:
            closes += widget == m_window;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
            events.append(
                QStringLiteral("event %1 on %2").arg(int(event->type())).arg(widget->metaObject()->className()));
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Keys typed into a window, as the window system delivers them: in its own
// queue, through the modality checks. A window that a box blocks has its
// keys dropped there; on the X11 display the platform catches them on their
// way, which the offscreen platform stands in for by posting them on.
void typeInto(QWindow *window, const QString &text)
{
    QWindow *modal = QGuiApplication::modalWindow();
    if (modal && window != modal) {
        postKeys(window, text);
        return;
    }
    for (const QChar c : text) {
        const int key = c == u' ' ? int(Qt::Key_Space) : int(c.unicode());
        QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    }
}

// A window that is never shown and only notes a key reaching it. A key typed
// to it once the work is over comes after every key kept before it (those
// wait in order), so when it has come, each of them has gone on or been
// dropped.
class LastKey : public QWindow
{
public:
    bool arrived = false;

protected:
    void keyPressEvent(QKeyEvent *) override { arrived = true; }
};

bool keptKeysDealtWith()
{
    LastKey last;
    // Behind the keys still posted and those still in the window system's queue.
    QWindowSystemInterface::handleKeyEvent(&last, QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QWindowSystemInterface::handleKeyEvent(&last, QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    return QTest::qWaitFor([&] { return last.arrived; }, 5000);
}

// What a window of the program holds behind a box: a cell of the grid
// (taking the values typed ahead where the window has a grid), a text box,
// and a button that counts its clicks. The cell has the focus.
struct WindowParts
{
    QLineEdit *cell = nullptr;
    QLineEdit *text = nullptr;
    QPushButton *button = nullptr;
    int clicks = 0;

    void build(QWidget *window, bool grid)
    {
        cell = new QLineEdit(window);
        text = new QLineEdit(window);
        button = new QPushButton(QStringLiteral("保存"), window);
        if (grid)
            takeTypedAhead(cell);
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(cell);
        layout->addWidget(text);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window->resize(320, 160);
        cell->setFocus();
    }
};

// The entry and tool windows ask before they close: the box comes up from
// within the close; only はい lets the window go.
class AskingWindow : public QWidget
{
public:
    int style = vbYesNo;
    int answer = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        answer = msgBox(
            QStringLiteral("データが保存されていません。終了してもよろしいですか？"), style, QStringLiteral("確認"));
        if (answer != vbYes)
            event->ignore();
    }
};

// The windows a box comes up over.
enum class Behind { Window, ModalDialog, AskingWindow };

// What the user does while the box is up: to the window behind it, through
// the window system, or to the box.
enum class Act {
    Click,
    DoubleClick,
    Wheel,
    WindowSystemCloses, // the title bar's ×, Alt+F4, twice more
    WidgetCloses, // the program's own close(), twice
    SpaceBehind,
    EnterBehind,
    EscBehind,
    ValueBehind,
    ValuePostedBehind, // a value the window system hands on to the blocked window
    SpaceOnBox,
    EnterOnBox,
    EscOnBox,
    ValueOnBox,
};

void actOn(Act act, QWidget *window, const WindowParts &parts, QMessageBox *box)
{
    QWindow *behind = window->windowHandle();
    const QPoint onButton = parts.button->mapTo(window, parts.button->rect().center());
    const QPoint onText = parts.text->mapTo(window, parts.text->rect().center());
    switch (act) {
    case Act::Click:
        QTest::mouseClick(behind, Qt::LeftButton, Qt::NoModifier, onButton);
        break;
    case Act::DoubleClick:
        QTest::mouseDClick(behind, Qt::LeftButton, Qt::NoModifier, onButton);
        break;
    case Act::Wheel:
        QWindowSystemInterface::handleWheelEvent(
            behind, onText, behind->mapToGlobal(onText), QPoint(), QPoint(0, -120));
        QCoreApplication::processEvents();
        break;
    case Act::WindowSystemCloses:
        for (int i = 0; i < 2; ++i)
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(behind);
        break;
    case Act::WidgetCloses:
        for (int i = 0; i < 2; ++i)
            window->close();
        break;
    case Act::SpaceBehind:
        QTest::keyClick(behind, Qt::Key_Space);
        break;
    case Act::EnterBehind:
        QTest::keyClick(behind, Qt::Key_Return);
        break;
    case Act::EscBehind:
        QTest::keyClick(behind, Qt::Key_Escape);
        break;
    case Act::ValueBehind:
        QTest::keyClick(behind, Qt::Key_7);
        break;
    case Act::ValuePostedBehind:
        postKeys(behind, QStringLiteral("7"));
        break;
    case Act::SpaceOnBox:
        QTest::keyClick(box->windowHandle(), Qt::Key_Space);
        break;
    case Act::EnterOnBox:
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        break;
    case Act::EscOnBox:
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        break;
    case Act::ValueOnBox:
        QTest::keyClick(box->windowHandle(), Qt::Key_7);
        break;
    }
}

// How the keys come while a save's box comes up.
enum class Typing {
    BeforeClick, // a moment before the click, in the same turn of the event loop
    SameTurn, // in the same turn as the click, taken while the save works
    Slowed, // one a tick from before the click on, the event loop slowed down
};

// What the save does once its box is answered, before its work is over.
enum class AfterBox { Reload, FocusToText, HideWindow, SecondBox, ModalDialog };

} // namespace

class tst_Prompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As every program of the suite does at its start.
        QVERIFY(installJapaneseUi(*qApp));
    }

    void buttonsAndDefaults_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("escapeAnswer");
        QTest::newRow("ok") << int(vbOKOnly) << QList<int> {vbOK} << int(vbOK) << int(vbOK);
        QTest::newRow("question") << int(vbOKCancel | vbQuestion) << QList<int> {vbOK, vbCancel} << int(vbOK)
                                  << int(vbCancel);
        QTest::newRow("stop, cancel first") << 273 << QList<int> {vbOK, vbCancel} << int(vbCancel) << int(vbCancel);
        QTest::newRow("yes/no, no default")
            << int(vbYesNo | vbExclamation | vbDefaultButton2) << QList<int> {vbYes, vbNo} << int(vbNo) << 0;
        QTest::newRow("retry/cancel") << int(vbRetryCancel | vbCritical) << QList<int> {vbRetry, vbCancel}
                                      << int(vbRetry) << int(vbCancel);
        QTest::newRow("yes/no/cancel third") << int(vbYesNoCancel | vbDefaultButton3)
                                             << QList<int> {vbYes, vbNo, vbCancel} << int(vbCancel) << int(vbCancel);
    }
    void buttonsAndDefaults()
    {
        QFETCH(int, style);
        QFETCH(QList<int>, answers);
        QFETCH(int, defaultAnswer);
        QFETCH(int, escapeAnswer);
        MessageBoxRequest request;
        request.style = style;
        QCOMPARE(request.answers(), answers);
        QCOMPARE(request.defaultAnswer(), defaultAnswer);
        QCOMPARE(request.escapeAnswer(), escapeAnswer);
    }

    void fakeRecordsAndAnswers()
    {
        FakePrompt prompt;
        prompt.answers.enqueue(vbCancel);
        QCOMPARE(msgBox(QStringLiteral("a\rb"), vbOKCancel | vbQuestion, QStringLiteral("確認")), int(vbCancel));
        // No scripted answer left: the default button answers.
        QCOMPARE(msgBox(QStringLiteral("c"), 273, QStringLiteral("t")), int(vbCancel));
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[0].text, QStringLiteral("a\rb"));
        QCOMPARE(prompt.shown[0].title, QStringLiteral("確認"));
        QCOMPARE(prompt.shown[0].icon(), int(vbQuestion));
        // A box without a title of its own shows the program's.
        msgBox(QStringLiteral("x"));
        QCOMPARE(prompt.last().title, appTitle());
    }

    void realBoxShowsCarriageReturnsAsLines()
    {
        // The real handler: answer the box from a timer, as a user would.
        QString shownText;
        QString defaultText;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            QVERIFY(box);
            shownText = box->text();
            defaultText = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const int answer = msgBox(QStringLiteral("一行目\r二行目"), 273, QStringLiteral("確認"));
        QCOMPARE(shownText, QStringLiteral("一行目\n二行目"));
        QCOMPARE(answer, int(vbCancel));
        QVERIFY(!defaultText.isEmpty());
    }

    // A window that goes away while a box is up (a timed notice closing
    // itself) takes no box with it: the box stays until it is answered.
    void realBoxOutlivesTheActiveWindow()
    {
        auto *notice = new QWidget;
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->show();
        notice->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(notice));
        QPointer<QWidget> watched(notice);
        bool stillShown = false;
        QTimer::singleShot(0, [&] { notice->close(); });
        QTimer::singleShot(300, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            stillShown = box && box->isVisible();
            if (box)
                QTest::keyClick(box, Qt::Key_Return);
        });
        const int answer
            = msgBox(QStringLiteral("プリンタへの出力が完了しました。　　"), vbInformation, QStringLiteral("完了"));
        QVERIFY(!watched);
        QVERIFY(stillShown);
        QCOMPARE(answer, int(vbOK));
    }

    void realBoxSpeaksJapanese_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("ok") << int(vbOKOnly) << QStringList {QStringLiteral("OK")};
        QTest::newRow("ok/cancel") << int(vbOKCancel)
                                   << QStringList {QStringLiteral("OK"), QStringLiteral("キャンセル")};
        QTest::newRow("yes/no") << int(vbYesNo)
                                << QStringList {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")};
        QTest::newRow("yes/no/cancel") << int(vbYesNoCancel)
                                       << QStringList {QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                                              QStringLiteral("キャンセル")};
        QTest::newRow("retry/cancel") << int(vbRetryCancel)
                                      << QStringList {QStringLiteral("再試行"), QStringLiteral("キャンセル")};
        QTest::newRow("abort/retry/ignore")
            << int(vbAbortRetryIgnore)
            << QStringList {QStringLiteral("中止"), QStringLiteral("再試行"), QStringLiteral("無視")};
    }
    void realBoxSpeaksJapanese()
    {
        QFETCH(int, style);
        QFETCH(QStringList, captions);
        QStringList shown;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            QVERIFY(box);
            const auto buttons = box->buttons();
            for (QAbstractButton *button : buttons)
                shown.append(button->text());
            buttons.last()->click();
        });
        msgBox(QStringLiteral("確認"), style);
        shown.sort();
        captions.sort();
        QCOMPARE(shown, captions);
    }

    // Esc and the title bar's close: a question about the user's data is
    // answered by its buttons only; a box with キャンセル takes them as
    // キャンセル, a box with OK only as OK.
    void escapeAndClose_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("byClose");
        QTest::addColumn<int>("expected"); // 0: the box stays until a button answers
        const struct
        {
            const char *name;
            int style;
            int expected;
        } boxes[] = {
            {"yes/no", vbYesNo | vbQuestion, 0},
            {"yes/no, no default", vbYesNo | vbExclamation | vbDefaultButton2, 0},
            {"abort/retry/ignore", vbAbortRetryIgnore, 0},
            {"yes/no/cancel", vbYesNoCancel, vbCancel},
            {"ok/cancel", vbOKCancel | vbQuestion, vbCancel},
            {"retry/cancel", vbRetryCancel, vbCancel},
            {"ok", vbOKOnly | vbInformation, vbOK},
        };
        for (const auto &box : boxes) {
            QTest::addRow("%s, Esc", box.name) << box.style << false << box.expected;
            QTest::addRow("%s, close", box.name) << box.style << true << box.expected;
        }
    }
    void escapeAndClose()
    {
        QFETCH(int, style);
        QFETCH(bool, byClose);
        QFETCH(int, expected);
        bool stayed = false;
        bool closeButtonShown = true;
        // The look after the answer goes with this test: a box answered at
        // once leaves it pending, and it must not run in the next one.
        QObject scope;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            QVERIFY(box);
            closeButtonShown = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            if (byClose)
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Escape);
            QTimer::singleShot(50, &scope, [&, box = QPointer<QMessageBox>(box)] {
                stayed = box && box->isVisible();
                if (stayed)
                    box->buttons().constFirst()->click();
            });
        });
        const int answer = msgBox(QStringLiteral("データが保存されていません。保存しますか？"), style);
        MessageBoxRequest request;
        request.style = style;
        if (expected == 0) {
            QVERIFY(stayed);
            QVERIFY(!closeButtonShown);
            QVERIFY(request.answers().contains(answer)); // a button answered
        } else {
            QVERIFY(!stayed);
            QCOMPARE(answer, expected);
        }
    }

    // Keys typed on while the program works, as a box comes up: a value key
    // (a digit, + - . / * or a space) answers no box, not even a notice; the
    // box hands the values on once the user has answered it.
    void realBoxTypedAhead_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("ahead"); // typed before the box came up
        QTest::addColumn<QString>("whileUp"); // typed into the box
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("answeredByEnter");
        QTest::newRow("notice, typed before") << int(vbOKOnly | vbInformation) << "5 4"
                                              << "" << int(vbOK) << true;
        QTest::newRow("notice, typed while up") << int(vbOKOnly | vbInformation) << ""
                                                << " 5 4" << int(vbOK) << true;
        QTest::newRow("warning") << int(vbOKOnly | vbCritical) << "5 "
                                 << "4 3" << int(vbOK) << true;
        QTest::newRow("question, いいえ default") << int(vbYesNo | vbQuestion | vbDefaultButton2) << "5"
                                                  << " 4 " << int(vbNo) << true;
    }
    // Values typed on a box over another window of the program's (the chart
    // window over the entry window, its job's notice up): that window has
    // no grid, so they are dropped, also when the focus was with a helper
    // program's window as the box came up and the grid's window had kept
    // the keys of the box before. They never reach the grid behind.
    void realBoxOverAnotherWindowKeepsNothingForTheGrid()
    {
        QWidget grid;
        auto *cell = new QLineEdit(&grid);
        takeTypedAhead(cell);
        (new QVBoxLayout(&grid))->addWidget(cell);
        grid.show();
        grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        cell->setFocus();
        // A box over the grid's window first: its values go to the cell.
        {
            const auto answering = whenBoxShows([](QMessageBox *box) {
                if (!box)
                    return;
                postKeys(box->windowHandle(), QStringLiteral("1"));
                QTimer::singleShot(50, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
            });
            QCOMPARE(msgBox(QStringLiteral("正常に保存されました。"), vbInformation), int(vbOK));
        }
        QTRY_COMPARE(cell->text(), QStringLiteral("1"));

        QWidget chart;
        auto *button = new QPushButton(QStringLiteral("PDF出力"), &chart);
        int pressed = 0;
        connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        (new QVBoxLayout(&chart))->addWidget(button);
        chart.show();
        chart.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&chart));
        button->setFocus();
        // The job's helper program had the focus.
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(nullptr);
        QCOMPARE(QGuiApplication::focusWindow(), nullptr);
        {
            const auto answering = whenBoxShows([](QMessageBox *box) {
                if (!box)
                    return;
                postKeys(box->windowHandle(), QStringLiteral("8 9"));
                QTimer::singleShot(50, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
            });
            QCOMPARE(msgBox(QStringLiteral("完了"), vbInformation), int(vbOK));
        }
        // A last key typed on the grid's window goes behind any kept one:
        // once it stands on the cell, every kept key has had its turn.
        postKeys(grid.windowHandle(), QStringLiteral("7"));
        QTRY_COMPARE(cell->text(), QStringLiteral("17"));
        QCOMPARE(pressed, 0);
    }

    void realBoxTypedAhead()
    {
        QFETCH(int, style);
        QFETCH(QString, ahead);
        QFETCH(QString, whileUp);
        QFETCH(int, answer);
        QFETCH(bool, answeredByEnter);
        QLineEdit below;
        takeTypedAhead(&below);
        below.show();
        below.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&below));
        below.setFocus();
        postKeys(below.windowHandle(), ahead);
        bool shown = false;
        bool enter = false;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            if (!box)
                return;
            shown = true;
            postKeys(box->windowHandle(), whileUp);
            QTimer::singleShot(100, [&, box = QPointer<QMessageBox>(box)] {
                if (box && box->isVisible()) {
                    enter = true;
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
        });
        QCOMPARE(msgBox(QStringLiteral("正常に保存されました。"), style), answer);
        QCOMPARE(enter, answeredByEnter);
        if (!whileUp.isEmpty())
            QVERIFY(shown);
        QTRY_COMPARE(below.text(), ahead + whileUp);
    }

    // The real box over each kind of window the program shows, and what the
    // user does while it is up. The box is the program's one window: a
    // click, a wheel turn or a close of the window behind acts on nothing,
    // the keys the window system sends to that window are dropped, and the
    // box stays the active modal window. The box's own keys answer it as
    // documented: Enter with the default button, Esc only where the box has
    // a way out, a value key none at all. Kept values go on to the grid's
    // cell once the work is over, never to a text box or button.
    void realBoxOverWindows_data()
    {
        QTest::addColumn<int>("behind");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("act");
        QTest::addColumn<bool>("stays"); // the box is still up after the act
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("windowStays");
        QTest::addColumn<QString>("typed"); // what the cell holds once the work is over
        const struct
        {
            const char *name;
            Behind behind;
        } windows[] = {
            {"window", Behind::Window},
            {"modal dialog", Behind::ModalDialog},
            {"asking window", Behind::AskingWindow},
        };
        const struct
        {
            const char *name;
            int style;
        } boxes[] = {
            {"notice", vbOKOnly | vbInformation},
            {"warning", vbOKOnly | vbCritical},
            {"question", vbYesNo | vbQuestion | vbDefaultButton2},
        };
        const struct
        {
            const char *name;
            Act act;
            QString value; // the value key the act types, kept for the window below
        } acts[] = {
            {"click", Act::Click, {}},
            {"double click", Act::DoubleClick, {}},
            {"wheel", Act::Wheel, {}},
            {"window system closes", Act::WindowSystemCloses, {}},
            {"widget closes", Act::WidgetCloses, {}},
            {"space behind", Act::SpaceBehind, {}},
            {"Enter behind", Act::EnterBehind, {}},
            {"Esc behind", Act::EscBehind, {}},
            // Qt drops it before any filter sees it; on the X11 display the
            // platform catches it on its way (tst_PromptX11).
            {"value behind", Act::ValueBehind, {}},
            {"value posted behind", Act::ValuePostedBehind, QStringLiteral("7")},
            {"space on box", Act::SpaceOnBox, QStringLiteral(" ")},
            {"Enter on box", Act::EnterOnBox, {}},
            {"Esc on box", Act::EscOnBox, {}},
            {"value on box", Act::ValueOnBox, QStringLiteral("7")},
        };
        for (const auto &window : windows) {
            for (const auto &box : boxes) {
                MessageBoxRequest request;
                request.style = box.style;
                for (const auto &act : acts) {
                    bool stays = true;
                    int answer = request.defaultAnswer(); // Enter, once the act is done
                    if (act.act == Act::EnterOnBox) {
                        stays = false;
                    } else if (act.act == Act::EscOnBox && request.escapeAnswer() != 0) {
                        stays = false;
                        answer = request.escapeAnswer();
                    }
                    // The program's own close is no input of the user's: Qt
                    // lets it through, and takes it as granted without a
                    // second question where the window's close is already
                    // asking. The program closes its windows only from
                    // buttons, which the box blocks.
                    const bool windowStays = act.act != Act::WidgetCloses;
                    // A modal dialog has no grid; kept values are dropped.
                    const QString typed = window.behind != Behind::ModalDialog && windowStays ? act.value : QString();
                    QTest::addRow("%s, %s, %s", window.name, box.name, act.name)
                        << int(window.behind) << box.style << int(act.act) << stays << answer << windowStays << typed;
                }
            }
        }
    }
    void realBoxOverWindows()
    {
        QFETCH(int, behind);
        QFETCH(int, style);
        QFETCH(int, act);
        QFETCH(bool, stays);
        QFETCH(int, answer);
        QFETCH(bool, windowStays);
        QFETCH(QString, typed);

        std::unique_ptr<QWidget> owner;
        QDialog *dialog = nullptr;
        AskingWindow *asking = nullptr;
        switch (Behind(behind)) {
        case Behind::Window:
            owner = std::make_unique<QWidget>();
            break;
        case Behind::ModalDialog:
            owner.reset(dialog = new QDialog);
            break;
        case Behind::AskingWindow:
            owner.reset(asking = new AskingWindow);
            asking->style = style;
            break;
        }
        QWidget *window = owner.get();
        WindowParts parts;
        parts.build(window, Behind(behind) != Behind::ModalDialog);
        BoxesShown boxes;
        InputReached input(window);

        struct
        {
            bool shown = false;
            bool up = false;
            bool activeModal = false;
            bool focused = false;
            bool windowVisible = false;
        } seen;
        QPointer<QMessageBox> first;
        // A second box (a fault) is answered so that the row ends and shows it.
        QTimer others;
        others.setInterval(10);
        QObject::connect(&others, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box != first && box->isVisible())
                box->defaultButton()->click();
        });
        const auto acting = whenBoxShows([&](QMessageBox *box) {
            if (!box)
                return;
            first = box;
            seen.shown = true;
            input.watching = true;
            others.start();
            actOn(Act(act), window, parts, box);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            seen.up = first && first->isVisible();
            seen.activeModal = first && QApplication::activeModalWidget() == first;
            seen.focused = first && QGuiApplication::focusWindow() == first->windowHandle();
            seen.windowVisible = window->isVisible();
            input.watching = false;
            if (seen.up)
                QTest::keyClick(first->windowHandle(), Qt::Key_Return);
        });

        const QString text = QStringLiteral("正常に保存されました。");
        int result = 0;
        switch (Behind(behind)) {
        case Behind::Window:
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            result = msgBox(text, style);
            break;
        case Behind::ModalDialog:
            // As the sign-in: the box comes up from the modal dialog's work.
            QTimer::singleShot(0, dialog, [&] {
                if (QTest::qWaitForWindowActive(dialog))
                    result = msgBox(text, style);
                dialog->accept();
            });
            execDialog(*dialog);
            break;
        case Behind::AskingWindow:
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle());
            result = asking->answer;
            break;
        }
        others.stop();
        QVERIFY(keptKeysDealtWith());

        QVERIFY(seen.shown);
        QCOMPARE(seen.up, stays);
        if (stays) {
            QVERIFY(seen.activeModal);
            QVERIFY(seen.focused);
        }
        QCOMPARE(result, answer);
        QCOMPARE(boxes.titles.size(), 1);
        QCOMPARE(parts.clicks, 0);
        QCOMPARE(input.events, QStringList());
        QCOMPARE(seen.windowVisible, windowStays);
        // The answer does not let the window go either (いいえ at the close
        // question); the dialog was closed by its own work.
        if (Behind(behind) != Behind::ModalDialog)
            QCOMPARE(window->isVisible(), windowStays);
        if (Act(act) == Act::WindowSystemCloses)
            QCOMPARE(input.closes, 0);
        QCOMPARE(parts.cell->text(), typed);
        QCOMPARE(parts.text->text(), QString());
    }

    // Values typed on while a save works and its box comes up: each stands
    // on the grid's cell in the order typed, once the work is over (the
    // examination read again, which would wipe a value typed on too early),
    // or none does where the answer left the keys elsewhere. Never one lost
    // between the others.
    void realBoxTypeAheadRoads_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("typing");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("secondStyle");
        QTest::addColumn<QString>("keys"); // as typed
        QTest::addColumn<QStringList>("answeredByEnter"); // the boxes that took the user's Enter
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        const int notice = vbOKOnly | vbInformation;
        const int warning = vbOKOnly | vbCritical;
        const int question = vbYesNo | vbQuestion | vbDefaultButton2;
        const QString keys = QStringLiteral("6 5 4");
        const QString six = QStringLiteral("6 5 4 3 2 1");
        const QStringList first {QStringLiteral("保存")};
        const QStringList both {QStringLiteral("保存"), QStringLiteral("完了")};
        const QStringList printing {QStringLiteral("保存"), QStringLiteral("印刷")};
        QTest::newRow("notice, keys before the click")
            << notice << int(Typing::BeforeClick) << int(AfterBox::Reload) << 0 << keys << first << keys << QString();
        QTest::newRow("notice, same turn")
            << notice << int(Typing::SameTurn) << int(AfterBox::Reload) << 0 << keys << first << keys << QString();
        QTest::newRow("warning, same turn")
            << warning << int(Typing::SameTurn) << int(AfterBox::Reload) << 0 << keys << first << keys << QString();
        QTest::newRow("question, same turn")
            << question << int(Typing::SameTurn) << int(AfterBox::Reload) << 0 << keys << first << keys << QString();
        QTest::newRow("notice, slowed") << notice << int(Typing::Slowed) << int(AfterBox::Reload) << 0 << six << first
                                        << six << QString();
        QTest::newRow("warning, slowed") << warning << int(Typing::Slowed) << int(AfterBox::Reload) << 0 << six << first
                                         << six << QString();
        QTest::newRow("question, slowed")
            << question << int(Typing::Slowed) << int(AfterBox::Reload) << 0 << six << first << six << QString();
        QTest::newRow("question, answer moves the focus to a text box")
            << question << int(Typing::SameTurn) << int(AfterBox::FocusToText) << 0 << keys << first << QString()
            << QString();
        QTest::newRow("notice, answer moves the focus to a text box")
            << notice << int(Typing::SameTurn) << int(AfterBox::FocusToText) << 0 << keys << first << QString()
            << QString();
        QTest::newRow("question, window hidden by the answer")
            << question << int(Typing::SameTurn) << int(AfterBox::HideWindow) << 0 << keys << first << QString()
            << QString();
        QTest::newRow("notice, window hidden by the answer")
            << notice << int(Typing::SameTurn) << int(AfterBox::HideWindow) << 0 << keys << first << QString()
            << QString();
        QTest::newRow("question, then a notice") << question << int(Typing::SameTurn) << int(AfterBox::SecondBox)
                                                 << notice << keys << both << keys << QString();
        QTest::newRow("notice, then a question") << notice << int(Typing::SameTurn) << int(AfterBox::SecondBox)
                                                 << question << keys << both << keys << QString();
        QTest::newRow("question, then a notice, slowed")
            << question << int(Typing::Slowed) << int(AfterBox::SecondBox) << notice << six << both << six << QString();
        QTest::newRow("question, then a modal window")
            << question << int(Typing::SameTurn) << int(AfterBox::ModalDialog) << 0 << keys << printing << keys
            << QString();
        QTest::newRow("question, then a modal window, slowed")
            << question << int(Typing::Slowed) << int(AfterBox::ModalDialog) << 0 << six << printing << six
            << QString();
        QTest::newRow("notice, then a question, slowed")
            << notice << int(Typing::Slowed) << int(AfterBox::SecondBox) << question << six << both << six << QString();
    }
    void realBoxTypeAheadRoads()
    {
        QFETCH(int, style);
        QFETCH(int, typing);
        QFETCH(int, after);
        QFETCH(int, secondStyle);
        QFETCH(QString, keys);
        QFETCH(QStringList, answeredByEnter);
        QFETCH(QString, cell);
        QFETCH(QString, text);

        QWidget window;
        WindowParts parts;
        parts.build(&window, true);
        bool workOver = false;
        QString dialogText;
        // The save: it works a while without taking any event, shows its box,
        // then reads the examination again and puts the cursor back.
        QObject::connect(parts.button, &QPushButton::clicked, [&] {
            const QString saved = parts.cell->text();
            busyFor(100);
            msgBox(QStringLiteral("正常に保存されました。"), style, QStringLiteral("保存"));
            switch (AfterBox(after)) {
            case AfterBox::Reload:
                break;
            case AfterBox::FocusToText:
                parts.text->setFocus();
                break;
            case AfterBox::HideWindow:
                window.hide();
                break;
            case AfterBox::SecondBox:
                msgBox(QStringLiteral("印刷が完了しました。"), secondStyle, QStringLiteral("完了"));
                break;
            case AfterBox::ModalDialog: {
                // A window of the work's own (the printer's settings) with a
                // text box: kept values wait until the work has its answer.
                QDialog dialog(&window);
                dialog.setWindowTitle(QStringLiteral("印刷"));
                auto *copies = new QLineEdit(&dialog);
                copies->setFocus();
                execDialog(dialog);
                dialogText = copies->text();
                break;
            }
            }
            // The examination is read again, the work yielding to the window
            // system as it goes; a value typed on before it is over would be
            // wiped.
            for (int i = 0; i < 5; ++i) {
                busyFor(10);
                doEvents();
            }
            parts.cell->setText(saved);
            workOver = true;
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The user answers with Enter what is still up once every key is
        // typed and has had its turn.
        bool allTyped = false;
        QStringList answered;
        QPointer<QWidget> seenUp;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || !allTyped) {
                seenUp = nullptr;
                return;
            }
            if (seenUp != modal) {
                seenUp = modal;
                return;
            }
            seenUp = nullptr;
            answered.append(modal->windowTitle());
            // A box takes Enter; the work's own window is closed with Esc.
            QTest::keyClick(
                modal->windowHandle(), qobject_cast<QMessageBox *>(modal) ? Qt::Key_Return : Qt::Key_Escape);
        });
        answering.start();

        const auto click
            = [&] { QMetaObject::invokeMethod(parts.button, &QAbstractButton::click, Qt::QueuedConnection); };
        QTimer slowing;
        QTimer typist;
        switch (Typing(typing)) {
        case Typing::BeforeClick:
            postKeys(window.windowHandle(), keys);
            click();
            allTyped = true;
            break;
        case Typing::SameTurn:
            click();
            postKeys(window.windowHandle(), keys);
            allTyped = true;
            break;
        case Typing::Slowed: {
            // Every turn of the event loop takes 30 ms; the keys come one a
            // tick into the window that has the focus (the box once it is
            // up), the click after the first value.
            slowing.setInterval(5);
            QObject::connect(&slowing, &QTimer::timeout, [] { busyFor(30); });
            slowing.start();
            typist.setInterval(10);
            QObject::connect(&typist, &QTimer::timeout, [&, next = 0, clicked = false]() mutable {
                if (!clicked && next == 2) {
                    click();
                    clicked = true;
                } else if (next < keys.size()) {
                    QWindow *focus = QGuiApplication::focusWindow();
                    typeInto(focus && focus->isVisible() ? focus : window.windowHandle(), keys.mid(next++, 1));
                } else {
                    typist.stop();
                    allTyped = true;
                }
            });
            typist.start();
            break;
        }
        }
        QTRY_VERIFY_WITH_TIMEOUT(workOver && allTyped, 20000);
        slowing.stop();
        QVERIFY(keptKeysDealtWith());
        answering.stop();

        QCOMPARE(answered, answeredByEnter);
        QCOMPARE(parts.clicks, 1);
        QCOMPARE(parts.cell->text(), cell);
        QCOMPARE(parts.text->text(), text);
        QCOMPARE(dialogText, QString());
    }

    void fakeEscape()
    {
        FakePrompt prompt;
        prompt.answers << FakePrompt::Escape << vbNo << FakePrompt::Escape << FakePrompt::Escape;
        QCOMPARE(msgBox(QStringLiteral("q"), vbYesNo), int(vbNo));
        QCOMPARE(prompt.escapesRefused, 1);
        QCOMPARE(msgBox(QStringLiteral("q"), vbYesNoCancel), int(vbCancel));
        QCOMPARE(msgBox(QStringLiteral("i"), vbOKOnly), int(vbOK));
    }

    void dialogScripts()
    {
        FakePrompt prompt;
        QDialog dialog;
        QCOMPARE(execDialog(dialog), 0); // unscripted: rejected, never shown
        prompt.dialogScripts.enqueue([](QDialog &d) {
            d.setObjectName(QStringLiteral("seen"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(execDialog(dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.objectName(), QStringLiteral("seen"));
    }
};

QTEST_MAIN(tst_Prompt)
#include "tst_Prompt.moc"
