#include "Clock.h"
#include "FakeClock.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

using namespace platform;

namespace {

// A window with a button and a box, as the programs' windows have them.
struct Window
{
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral("終了"), &window);
    QLineEdit *box = new QLineEdit(&window);
    QStringList seen;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(box);
        QObject::connect(button, &QPushButton::clicked, button, [this] { seen << QStringLiteral("click"); });
        QObject::connect(box, &QLineEdit::textEdited, box, [this](const QString &text) { seen << text; });
    }
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        box->setFocus();
        return true;
    }
    QPoint buttonCentre() const { return button->geometry().center(); }
};

// Runs work as a handler would: yielding in one of the ways, or not at all
// under a hold of its own; what the user does comes from userActs, inside
// the yield or while the work runs on.
void runWork(int ms, const std::function<void()> &userActs)
{
    if (ms == -2) {
        UserInputHold hold;
        userActs();
        return;
    }
    QTimer::singleShot(0, userActs);
    if (ms < 0)
        doEvents();
    else
        waitMs(ms);
}

} // namespace

class tst_Clock : public QObject
{
    Q_OBJECT

private slots:
    // A handler that yields (a pause or a DoEvents) lets timers run and the
    // window repaint, but the user's input of that moment is not carried out
    // inside it, nor afterwards: a click and the window system's close are
    // dropped, keys are typed after the handler in their order. Input that
    // waits when a held work ends goes the same way.
    void workDropsClicksAndClosesKeepsKeys_data()
    {
        QTest::addColumn<int>("ms"); // -1: doEvents, -2: a work that does not yield
        QTest::newRow("doEvents") << -1;
        QTest::newRow("no wait") << 0;
        QTest::newRow("pause") << 690;
        QTest::newRow("work without a yield") << -2;
    }
    void workDropsClicksAndClosesKeepsKeys()
    {
        QFETCH(int, ms);
        FakeClock clock;
        Window w;
        QVERIFY(w.show());
        QWindow *handle = w.window.windowHandle();
        bool acted = false;
        runWork(ms, [&] {
            acted = true;
            const QPoint at = w.buttonCentre();
            if (ms == -2) {
                // Still in the window system's queue as the work ends.
                QCoreApplication::postEvent(
                    handle, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
                QCoreApplication::postEvent(handle, new QKeyEvent(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier));
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(handle,
                        new QMouseEvent(type, at, handle->mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
                QCoreApplication::postEvent(handle, new QCloseEvent);
                return;
            }
            // As the window system hands them on: to the window, not the widget.
            QTest::keyClick(handle, Qt::Key_7);
            QTest::mouseClick(handle, Qt::LeftButton, {}, at);
            QCloseEvent close;
            QCoreApplication::sendEvent(handle, &close);
        });
        QVERIFY(acted);
        QVERIFY(w.seen.isEmpty());
        QCOMPARE(clock.pauses, ms > 0 ? QList<int> {ms} : QList<int> {});

        QCoreApplication::processEvents();
        QCOMPARE(w.seen, QStringList {QStringLiteral("7")});
        QVERIFY(w.window.isVisible());
        QVERIFY(!w.button->isDown());
        // The window takes the user's input again once the work is over.
        QTest::mouseClick(w.button, Qt::LeftButton);
        QCOMPARE(w.seen, (QStringList {QStringLiteral("7"), QStringLiteral("click")}));
    }

    // A window without type-ahead drops the keys typed during its work as it
    // drops clicks, whether the work yields or not; a key typed afterwards
    // goes where the window puts it.
    void holdThatDropsKeys_data()
    {
        QTest::addColumn<bool>("yields");
        QTest::newRow("work that yields") << true;
        QTest::newRow("work without a yield") << false;
    }
    void holdThatDropsKeys()
    {
        QFETCH(bool, yields);
        FakeClock clock;
        Window w;
        QVERIFY(w.show());
        QWindow *handle = w.window.windowHandle();
        {
            UserInputHold hold(UserInputHold::DropKeys);
            if (yields) {
                QTimer::singleShot(0, [&] {
                    QTest::keyClick(handle, Qt::Key_7);
                    QTest::keyClick(handle, Qt::Key_Tab);
                    QTest::keyClick(handle, Qt::Key_Space);
                });
                waitMs(100);
            } else {
                for (Qt::Key key : {Qt::Key_7, Qt::Key_Tab, Qt::Key_Space}) {
                    const QString text = key == Qt::Key_7 ? QStringLiteral("7") : QString();
                    QCoreApplication::postEvent(handle, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
                    QCoreApplication::postEvent(handle, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
                }
            }
        }
        QCoreApplication::processEvents();
        QVERIFY(w.seen.isEmpty());
        QVERIFY(w.box->hasFocus());
        QTest::keyClick(handle, Qt::Key_8);
        QCOMPARE(w.seen, QStringList {QStringLiteral("8")});
        // A yield outside such a hold keeps its keys for afterwards again.
        QTimer::singleShot(0, [&] { QTest::keyClick(handle, Qt::Key_9); });
        doEvents();
        QCoreApplication::processEvents();
        QCOMPARE(w.seen, (QStringList {QStringLiteral("8"), QStringLiteral("89")}));
    }

    // A press is judged with its release: pressed before the work began, the
    // button is let go afterwards (the click the user began stands); pressed
    // while the work ran, the press and its release are dropped together.
    void pressAndReleaseGoTogether_data()
    {
        QTest::addColumn<bool>("pressedBefore");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("pressed before the work") << true << QStringList {QStringLiteral("click")};
        QTest::newRow("pressed during the work") << false << QStringList {};
    }
    void pressAndReleaseGoTogether()
    {
        QFETCH(bool, pressedBefore);
        QFETCH(QStringList, seen);
        FakeClock clock;
        Window w;
        QVERIFY(w.show());
        QWindow *handle = w.window.windowHandle();
        if (pressedBefore) {
            QTest::mousePress(handle, Qt::LeftButton, {}, w.buttonCentre());
            QVERIFY(w.button->isDown());
        }
        runWork(-1, [&] {
            if (!pressedBefore)
                QTest::mousePress(handle, Qt::LeftButton, {}, w.buttonCentre());
            QTest::mouseRelease(handle, Qt::LeftButton, {}, w.buttonCentre());
        });
        QVERIFY(w.seen.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(w.seen, seen);
        QVERIFY(!w.button->isDown());
        QCOMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    }

    // What the program closes itself while a work yields (a timed message
    // window) goes as it should.
    void programsOwnCloseGoes()
    {
        FakeClock clock;
        Window w;
        QVERIFY(w.show());
        runWork(-1, [&] { w.window.close(); });
        QVERIFY(!w.window.isVisible());
    }
};

QTEST_MAIN(tst_Clock)
#include "tst_Clock.moc"
