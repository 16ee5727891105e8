#include "Clock.h"
#include "FakeClock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace platform;

class tst_Clock : public QObject
{
    Q_OBJECT

private slots:
    // A handler that yields (a pause or a DoEvents) lets timers run and the
    // window repaint, but the user's click and keys of that moment run after
    // the handler, in their order, and not inside it.
    void yieldHoldsInputBack_data()
    {
        QTest::addColumn<int>("ms"); // -1: doEvents
        QTest::newRow("doEvents") << -1;
        QTest::newRow("no wait") << 0;
        QTest::newRow("pause") << 690;
    }
    void yieldHoldsInputBack()
    {
        QFETCH(int, ms);
        FakeClock clock;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new QPushButton(QStringLiteral("終了"), &window);
        auto *box = new QLineEdit(&window);
        layout->addWidget(button);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();

        QStringList seen;
        connect(button, &QPushButton::clicked, this, [&] { seen << QStringLiteral("click"); });
        connect(box, &QLineEdit::textEdited, this, [&](const QString &text) { seen << text; });
        bool timerRan = false;
        QTimer::singleShot(0, this, [&] {
            timerRan = true;
            // As the window system hands them on: to the window, not the widget.
            QTest::keyClick(window.windowHandle(), Qt::Key_7);
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        });
        if (ms < 0)
            doEvents();
        else
            waitMs(ms);
        QVERIFY(timerRan);
        QVERIFY(seen.isEmpty());
        QCOMPARE(clock.pauses, ms > 0 ? QList<int> {ms} : QList<int> {});

        QCoreApplication::processEvents();
        QCOMPARE(seen, (QStringList {QStringLiteral("7"), QStringLiteral("click")}));
    }
};

QTEST_MAIN(tst_Clock)
#include "tst_Clock.moc"
