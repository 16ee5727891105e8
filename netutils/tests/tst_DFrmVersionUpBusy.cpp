// The version-up window while it waits: what it shows and what it takes.

#include "VersionUpFixture.h"

using namespace versionup_test;

class tst_DFrmVersionUpBusy : public QObject, protected VersionUpFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The button's own connections to hosts that never greet: the window
    // keeps painting and names the host it waits for, each within the
    // connection time.
    void buttonShowsWhatItWaitsFor()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        SilentServer silent;
        pointAccountsAt(silent.host(), silent.host());
        setNetSetting("FtpConnectTimeoutMs", "1000");
        setNetSetting("FtpShortTimeoutS", "1");
        installOldVersion();
        QVERIFY(startProgram());
        // The check at start failed: the button stays for another try.
        QVERIFY(m_window->CmdDown->isEnabled());
        QCOMPARE(m_window->LblStatus->text(), QString());
        const auto before = snapshot(folder.path());

        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!m_window || m_window->CmdEnd->isEnabled())
                return;
            ++ticks;
            m_window->lstL->viewport()->update();
        });
        PaintWatch<DFrmVersionUp> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        const qint64 took = elapsed.elapsed();
        tick.stop();

        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(watch.paints >= 10, qPrintable(QString::number(watch.paints)));
        QCOMPARE(watch.statuses, QStringList {"サーバ " + silent.host() + " に接続しています。"});
        QCOMPARE(m_window->LblStatus->text(), QString());
        QCOMPARE(shownLines(m_window).last(), QStringLiteral("リモートサーバへの接続エラー発生 ［エラー番号：28］"));
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(m_window->CmdDown->isEnabled() && m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // A click on the grey end button or the window system's close during the
    // check at start is not carried out when the check ends: the window
    // stays with its line and the main program is not started.
    void busyStartCheckTakesNoAction_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("the window system's close (title bar, Alt+F4)") << "close";
        QTest::newRow("a click on the grey end button") << "click";
        // No type-ahead here: after the check these keys would reach the end
        // button and start the main program.
        QTest::newRow("keys Tab Tab Space") << "keys:Tab Tab Space";
    }
    void busyStartCheckTakesNoAction()
    {
        QFETCH(QString, act);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        FtpTestServer dripping(50);
        QVERIFY(dripping.start());
        pointAccountsAt(dripping.host(), dripping.host());
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        QVERIFY(writeAll(dripping.file(false, "/kolm-chart-db/.listing-endless"), ""));

        nettest::BusyWindowActs<DFrmVersionUp> busy(m_window, act);
        QVERIFY(startProgram());
        busy.stop();
        QVERIFY2(busy.acts >= 2, qPrintable(QString::number(busy.acts)));

        // Whatever was still waiting has had its turn; the window stays.
        QTest::qWait(500);
        QVERIFY(m_window);
        QVERIFY(m_window->isVisible());
        QCOMPARE(shownLines(m_window), QStringList {"リモートサーバの応答エラー発生 ［エラー番号：28］"});
        QVERIFY(!QFileInfo::exists(folder.file("started.txt")));
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }
};

QTEST_MAIN(tst_DFrmVersionUpBusy)
#include "tst_DFrmVersionUpBusy.moc"
