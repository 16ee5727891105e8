/*
 * Tests a notice window whose input is static: each test sets szMessage and nInterval, calls Show
 * and then inspects the window it gets back. The text and the interval outlive any one window, so
 * cleanup resets them between tests. Closing, by timer or Unload, hides the window at once but
 * deletes it later, which is why the tests hold it in a QPointer and call flushDeletes before
 * expecting null.
 */
#include "DFrmMessageS.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Lets the deletion of an unloaded window happen.
void flushDeletes()
{
    // processEvents leaves deferred deletions waiting, so they are sent by name; the null receiver
    // means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_DFrmMessageS : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row, also when a check failed, so a notice left open
    // cannot reach the next one.
    void cleanup()
    {
        DFrmMessageS::Unload();
        flushDeletes();
        DFrmMessageS::szMessage.clear();
        DFrmMessageS::nInterval = 0;
    }

    void load_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("timed");
        QTest::addColumn<int>("timerInterval");
        QTest::newRow("10 seconds") << 10000 << true << 10000;
        QTest::newRow("one millisecond") << 1 << true << 1;
        QTest::newRow("0 means a minute") << 0 << true << 60000;
        QTest::newRow("below 0 means a minute") << -2 << true << 60000;
        // The last 0 is a filler: load compares the interval only for timed rows.
        QTest::newRow("-1 stays") << -1 << false << 0;
        // The interval is capped, not wrapped to 16 bits, which would give 100000 - 65536 = 34464.
        QTest::newRow("beyond the timer's reach") << 100000 << true << 65535;
    }
    void load()
    {
        QFETCH(int, interval);
        QFETCH(bool, timed);
        QFETCH(int, timerInterval);
        DFrmMessageS::szMessage = QStringLiteral("印刷中です。しばらくお待ちください。");
        DFrmMessageS::nInterval = interval;
        QPointer<DFrmMessageS> notice = DFrmMessageS::Show();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->windowTitle(), QStringLiteral("準備中"));
        QVERIFY(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(notice->LblMessage->text(), QStringLiteral("印刷中です。しばらくお待ちください。"));
        QCOMPARE(notice->LblStatus->text(), QString());
        QCOMPARE(notice->Timer1->isActive(), timed);
        if (timed)
            QCOMPARE(notice->Timer1->interval(), timerInterval);
    }

    void closesItselfAfterTheInterval()
    {
        DFrmMessageS::szMessage = QStringLiteral("準備中です。");
        DFrmMessageS::nInterval = 20;
        QPointer<DFrmMessageS> notice = DFrmMessageS::Show();
        // The wait runs the event loop, which may already delete the window, so the null check has
        // to come before isVisible.
        QTRY_VERIFY_WITH_TIMEOUT(!notice || !notice->isVisible(), 2000);
        flushDeletes();
        QVERIFY(notice.isNull());
        QVERIFY(!DFrmMessageS::current());
        // The next use starts clean.
        QCOMPARE(DFrmMessageS::szMessage, QString());
        QCOMPARE(DFrmMessageS::nInterval, 0);
        // Unloading a notice that closed itself is harmless.
        DFrmMessageS::Unload();
    }

    void defaultMinuteTickCloses()
    {
        DFrmMessageS::szMessage = QStringLiteral("準備中です。");
        DFrmMessageS::nInterval = 0;
        QPointer<DFrmMessageS> notice = DFrmMessageS::Show();
        // Leaves a second of slack for a slow machine; a stopped timer reports -1 and fails too.
        QVERIFY(notice->Timer1->remainingTime() > 59000);
        // The minute passes.
        QMetaObject::invokeMethod(notice->Timer1, "timeout");
        QVERIFY(!notice->isVisible());
        flushDeletes();
        QVERIFY(notice.isNull());
    }

    void minusOneStaysUntilUnloaded()
    {
        DFrmMessageS::szMessage = QStringLiteral("アップロード準備中です。");
        DFrmMessageS::nInterval = -1;
        QPointer<DFrmMessageS> notice = DFrmMessageS::Show();
        QVERIFY(!notice->Timer1->isActive());
        QCoreApplication::processEvents();
        QVERIFY(notice->isVisible());
        QCOMPARE(DFrmMessageS::current(), notice.data());
        DFrmMessageS::Unload();
        // The pointer can still be used here only because Unload puts the deletion off until
        // flushDeletes.
        QVERIFY(!notice->isVisible());
        QCOMPARE(DFrmMessageS::szMessage, QString());
        QCOMPARE(DFrmMessageS::nInterval, 0);
        flushDeletes();
        QVERIFY(notice.isNull());
        DFrmMessageS::Unload();

        // A new notice shows its own text, not the last one's.
        DFrmMessageS::szMessage = QStringLiteral("次の処理");
        DFrmMessageS::nInterval = 10000;
        QPointer<DFrmMessageS> next = DFrmMessageS::Show();
        QCOMPARE(next->LblMessage->text(), QStringLiteral("次の処理"));
    }
};

QTEST_MAIN(tst_DFrmMessageS)
#include "tst_DFrmMessageS.moc"
