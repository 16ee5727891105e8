// The version-up window against servers that are slow, silent or hostile.

#include "VersionUpFixture.h"

using namespace versionup_test;

// Puts the version-up window in front of servers that send without end, drip, never greet or never
// answer QUIT, and checks that it comes back in bounded time with the right line and, where files
// could be harmed, an unchanged program folder. The behaviour comes from marker files in the
// server's folders, from a second, throttled server or from a bare listening socket that the
// accounts are pointed at. Limits and accounts are set before startProgram, since the check at
// start already depends on them. Upper time bounds catch a hang, and lower ones prove that the
// slow path was taken.
class tst_DFrmVersionUpWaits : public QObject, protected VersionUpFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A listing of the download area that fails on the click says its error;
    // only an empty area has no files.
    void failedListingAtClick_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("line");
        QTest::newRow("endless entries") << ".listing-endless"
                                         << "リモートサーバの応答エラー発生 ［エラー番号：63］";
        QTest::newRow("a line without end") << ".listing-endless-line"
                                            << "リモートサーバの応答エラー発生 ［エラー番号：63］";
    }
    // The start runs against a healthy server and offers the update; the marker is written only
    // then, so it is the listing made by the click that fails.
    void failedListingAtClick()
    {
        QFETCH(QString, marker);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        // A line without end never completes an entry, so the limit on bytes has to stop it. The
        // transfer time of 20 seconds lies well above the 8 seconds allowed below, so a pass means
        // that a size limit ended the listing, not the clock.
        setNetSetting("FtpMaxListEntries", "1000");
        setNetSetting("FtpMaxListBytes", "100000");
        setNetSetting("FtpTransferTimeoutS", "20");
        installOldVersion();
        publishNewVersion();
        const auto before = snapshot(folder.path());
        QVERIFY(startProgram());
        // The red button is the sign that a newer version was found.
        QVERIFY(isRed(m_window->CmdDown));
        QVERIFY(writeAll(area(marker), ""));
        // Drops the lines of the start, so the list can be compared as a whole: the error and
        // nothing else, in particular no line about an empty area.
        m_window->lstL->clear();
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(shownLines(m_window), QStringList {line});
        QCOMPARE(snapshot(folder.path()), before);
        // A failed listing must leave both buttons usable, so the user can try again or quit.
        QVERIFY(m_window->CmdDown->isEnabled() && m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // A server that sends without end or drips, at start or on the click,
    // ends in an error line within the bounds: no hang, no full disk.
    void hostileServerEndsInALine_data()
    {
        QTest::addColumn<QString>("endless");
        QTest::addColumn<int>("throttle");
        QTest::addColumn<QString>("line");
        const QString notReady = QStringLiteral("リモートサーバが準備中です。");
        QTest::newRow("endless version file") << "VersionKolmDB.txt" << 0 << notReady;
        QTest::newRow("dripping version file") << "drip:VersionKolmDB.txt" << 0 << notReady;
        QTest::newRow("endless service area listing")
            << "listing" << 0 << QStringLiteral("リモートサーバの応答エラー発生 ［エラー番号：63］");
        // The same endless listing as in the row before, but throttled: too few entries arrive in
        // the time allowed to reach their limit, so the time limit ends it and the error is 28
        // instead of 63.
        QTest::newRow("dripping service area listing")
            << "listing" << 50 << QStringLiteral("リモートサーバの応答エラー発生 ［エラー番号：28］");
        QTest::newRow("endless package") << "pk.zip" << 0
                                         << QStringLiteral("pk.zip ダウンロードエラー発生 ［エラー番号：63］");
    }
    void hostileServerEndsInALine()
    {
        QFETCH(QString, endless);
        QFETCH(int, throttle);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        // Built for every row but started only for a throttle above zero; the other rows use the
        // shared server. The files and markers below go to whichever of the two was picked.
        FtpTestServer dripping(throttle);
        const FtpTestServer *server = &m_server;
        if (throttle > 0) {
            QVERIFY(dripping.start());
            pointAccountsAt(dripping.host(), dripping.host());
            server = &dripping;
        }
        // These limits are what ends the rows: two seconds for a transfer, 100000 bytes for a
        // package, 1000 entries for a listing.
        setNetSetting("FtpTransferTimeoutS", "2");
        setNetSetting("FtpMaxPackageBytes", "100000");
        setNetSetting("FtpMaxListEntries", "1000");
        installOldVersion();
        const QString download = server->file(false, kDownload);
        QVERIFY(writeAll(download + "/VersionKolmDB.txt", "Version=1.0.2\r\n"));
        QVERIFY(writeAll(download + "/pk.zip", "x"));
        const QString endlessListing = server->file(false, "/kolm-chart-db/.listing-endless");
        // Runs on every way out, also when a check fails and returns early. Left behind on the
        // shared server, the marker would spoil the listing for later rows and tests.
        const auto keepListing = qScopeGuard([&] { QFile::remove(endlessListing); });
        // A listing is made endless by the marker's presence alone, while for a file the marker
        // names it. mid(5) cuts off "drip:", so "drip:VersionKolmDB.txt" puts VersionKolmDB.txt
        // into .dripping.
        if (endless == QLatin1String("listing"))
            QVERIFY(writeAll(endlessListing, ""));
        else if (endless.startsWith(QLatin1String("drip:")))
            QVERIFY(writeAll(download + "/.dripping", endless.mid(5).toUtf8() + "\n"));
        else
            QVERIFY(writeAll(download + "/.endless", endless.toUtf8() + "\n"));
        // A package is fetched only once its signed list has come.
        if (endless == QLatin1String("pk.zip"))
            signAsIs();
        const auto before = snapshot(folder.path());

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        // The package is fetched only on the click, so here the start has to succeed first. In the
        // other rows the start itself fails, and no update may be offered.
        if (endless == QLatin1String("pk.zip")) {
            QVERIFY(m_window->CmdDown->isEnabled());
            QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        } else {
            QVERIFY(!isRed(m_window->CmdDown));
        }
        QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(shownLines(m_window).contains(line), qPrintable(shownLines(m_window).join('\n')));
        QCOMPARE(snapshot(folder.path()), before);
        // Adds up everything that lies under the temporary folder, hidden files and subfolders
        // included, since the work folder with its downloads is in there. The sum must stay below
        // the package limit set above.
        qint64 taken = 0;
        QDirIterator temp(m_temp->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (temp.hasNext())
            taken += QFileInfo(temp.next()).size();
        QVERIFY2(taken < 100000, qPrintable(QString::number(taken)));
        QVERIFY(prompt.shown.isEmpty());
    }

    // A slow listing at start waits no longer than the version file may, not
    // a package's transfer time, and the window keeps painting meanwhile.
    void slowStartCheck()
    {
        platform::FakePrompt prompt;
        FtpTestServer dripping(50);
        QVERIFY(dripping.start());
        pointAccountsAt(dripping.host(), dripping.host());
        // The two limits are far apart on purpose: ending before 8 seconds is possible only if the
        // short time applies to the listing at start, not the transfer time.
        setNetSetting("FtpTransferTimeoutS", "20");
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        QVERIFY(writeAll(dripping.file(false, "/kolm-chart-db/.listing-endless"), ""));

        int ticks = 0;
        int paints = 0;
        QTimer repaint;
        // The timer already runs before the window exists, so ticks count only from the moment
        // m_window is set, which has to happen while the check is still going on.
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            if (!m_window)
                return;
            ++ticks;
            m_window->lstL->viewport()->update();
        });
        PaintCounter counter(&paints);
        // A filter on the application sees the events of all widgets, so paints are counted
        // without access to the window, which is only created inside startProgram.
        qApp->installEventFilter(&counter);
        repaint.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        const qint64 took = elapsed.elapsed();
        qApp->removeEventFilter(&counter);
        repaint.stop();
        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        QCOMPARE(shownLines(m_window), QStringList {"リモートサーバの応答エラー発生 ［エラー番号：28］"});
        // A wait of 1.5 seconds has room for about fifteen ticks of 100 ms; asking for eight
        // leaves slack for a busy machine, but a blocked event loop still fails.
        QVERIFY2(ticks >= 8, qPrintable(QString::number(ticks)));
        QVERIFY2(paints >= 8, qPrintable(QString::number(paints)));
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // Hosts that take the connection and never greet: both together, with
    // the rest of the check, wait no longer than the short time, however
    // long one connection may take elsewhere.
    void silentHostsAtStart()
    {
        platform::FakePrompt prompt;
        // A listening socket that nobody accepts from: the system completes the connection by
        // itself, so the client gets through and then waits for a greeting that never comes. The
        // close-on-exec flag keeps child processes from holding the port open.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        const auto closeListener = qScopeGuard([&] { ::close(listener); });
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
        QCOMPARE(::listen(listener, 8), 0);
        // The address was zeroed, so bind() was given port 0 and the system chose a free one. It
        // is read back here, in network byte order, to build the host setting.
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const QString silent = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
        pointAccountsAt(silent, silent);
        // Two hosts at 6 seconds each would take 12 seconds, above the 8 allowed below, so the
        // test passes only if the short time covers both connections together.
        setNetSetting("FtpConnectTimeoutMs", "6000");
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        const qint64 took = elapsed.elapsed();
        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        QCOMPARE(shownLines(m_window), QStringList {"リモートサーバへの接続エラー発生 ［エラー番号：28］"});
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // The check at start against a server that never answers QUIT: each
    // connection's end waits a short while, within the check's time, and
    // the check still shows the versions; the window paints meanwhile.
    void startCheckWithServerSilentAtQuit()
    {
        platform::FakePrompt prompt;
        setNetSetting("FtpShortTimeoutS", "6");
        installOldVersion();
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        // The check at start uses two places on the server, the service area and the download
        // area, and each gets a marker so that both connections end slowly. The guard takes the
        // one in the service area away again for later tests.
        const QString baseMarker = m_server.file(false, "/kolm-chart-db/.quit-silent");
        const auto removeMarker = qScopeGuard([&] { QFile::remove(baseMarker); });
        QVERIFY(writeAll(baseMarker, ""));
        QVERIFY(writeAll(area(".quit-silent"), ""));

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (m_window)
                m_window->lstL->viewport()->update();
        });
        PaintWatch<DFrmVersionUp> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        const qint64 took = elapsed.elapsed();
        tick.stop();
        // At least 1.5 seconds shows that QUIT was waited for; less than 7 keeps all the ends
        // together within the short time of 6 seconds, with a little slack.
        QVERIFY2(took >= 1500 && took < 7000, qPrintable(QString::number(took)));
        // An unanswered QUIT is not an error: the version was read before it, so the normal lines
        // appear and the server's version is shown.
        QCOMPARE(shownLines(m_window),
            (QStringList {"最新バージョンを確認しました。", "バージョンアップボタンをクリックしてください。"}));
        QCOMPARE(m_window->lblRSVer->text(), QStringLiteral("1.0.2"));
        QVERIFY2(watch.statuses.contains("サーバとの接続を終了しています。"), qPrintable(watch.statuses.join('\n')));
        QVERIFY2(watch.paints >= 10, qPrintable(QString::number(watch.paints)));
        // The waiting message seen above is only temporary and must be gone once the check is
        // over.
        QCOMPARE(m_window->LblStatus->text(), QString());
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }
};

QTEST_MAIN(tst_DFrmVersionUpWaits)
#include "tst_DFrmVersionUpWaits.moc"
