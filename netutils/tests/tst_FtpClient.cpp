/*
 * Exercises the FTP client functions against servers the tests start, and checks both ends: the
 * return codes, the files the server stores and the local files. A typical test makes a
 * TestProgramFolder, points the accounts at a server, adds its settings and only then calls
 * connectNormal. The client keeps its connection and the current listing entry (gFindData) outside
 * the test class, so cleanup closes down after each test. m_server is shared, so a file left on it
 * is visible to later tests. Tests with stalled or endless replies start a server of their own.
 */
#include "FtpClient.h"

#include "FtpTestServer.h"
#include "NetTestFiles.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace nettest;

namespace {

void writeAll(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so a caller can name a path in a server area that does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // In this free function a failing QVERIFY marks the test as failed but returns only from here;
    // the calling test runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The peak memory of this process in kB since the last reset (0 when unknown).
qint64 peakMemoryKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The file is read whole and then split, because files under /proc report a size of 0 and an
    // end-of-file test by size is of no use.
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   12345 kB" loses its first 6 characters, is trimmed to "12345
        // kB" and yields 12345.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Linux sets the peak resident size back to the present one when "5" is written to clear_refs. If
// the file cannot be opened, the old peak stays.
void resetPeakMemory()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Timeouts short enough for a test to see a dead server fail.
void shortLimits()
{
    // Half a second to connect and one second below the low-speed limit. The tests that call this
    // allow several seconds in their elapsed-time checks, so a slow machine does not fail them.
    setNetSetting("FtpConnectTimeoutMs", "500");
    setNetSetting("FtpLowSpeedTime", "1");
}

} // namespace

class tst_FtpClient : public QObject
{
    Q_OBJECT
    FtpTestServer m_server;

    // Opens the client and connects with the normal account, returning FtpConnect's code, or -1 if
    // FtpOpen already fails. The account is fetched here, so pointAccountsAt and a changed
    // FtpPassword must come before this call.
    qint32 connectNormal()
    {
        const FtpAccount account = GetFtpAccount(false);
        if (FtpOpen() != 0)
            return -1;
        return FtpConnect(account.szHost1, account.szHost2, account.szUser, account.szPassword);
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    // QtTest runs this after each test function and each data row, also after a failed check.
    // Servers local to a test are destroyed by then, and boundsAreSettings has opened nothing, so
    // neither call may count on a live connection.
    void cleanup()
    {
        FtpDisconnect();
        FtpClose();
    }

    // Sends one file up, finds it by listing, and fetches it back, comparing the bytes at each
    // stage.
    void putListGet()
    {
        platform::TestProgramFolder folder;
        pointAccountsAt(m_server.host(), m_server.host());
        // The length is given because the content includes a zero byte, at which the constructor
        // without a length would stop. The zero, 01 and FF bytes would also show a transfer that
        // treats the file as text.
        const QByteArray content("＜＜結果＞＞\r\n\x00\x01\xFF binary\r\n", 24);
        writeAll(folder.file("report.txt"), content);

        QCOMPARE(connectNormal(), 0);
        QCOMPARE(FtpPut(folder.file("report.txt"), "/kolm-chart-db/upload/Report_01.txt", FTP_TRANSFER_TYPE_BINARY), 0);
        QCOMPARE(readAll(m_server.file(false, "/kolm-chart-db/upload/Report_01.txt")), content);

        // The service area: its entries are folders.
        QCOMPARE(FtpFindFirst("/kolm-chart-db/"), 0);
        QMap<QString, quint32> entries;
        // FtpFindFirst has already put the first entry into gFindData, so the loop stores before
        // it asks for the next; a plain while loop would lose "download" or "upload".
        do
            entries.insert(gFindData.cFileName, gFindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FtpFindNext());
        // The map sorts by name, so the order in which the server lists the two folders does not
        // matter. 16 is the value of FILE_ATTRIBUTE_DIRECTORY left by the mask.
        QCOMPARE(entries, (QMap<QString, quint32> {{"download", 16}, {"upload", 16}}));
        // Asking again after the end must still answer false.
        QVERIFY(!FtpFindNext());

        // With a pattern as the last part of the path, only matching names are listed, and a file
        // must come without the folder attribute and with its size.
        QCOMPARE(FtpFindFirst("/kolm-chart-db/upload/*.txt"), 0);
        QCOMPARE(gFindData.cFileName, QStringLiteral("Report_01.txt"));
        QCOMPARE(gFindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        QCOMPARE(gFindData.nFileSize, qint64(content.size()));
        // This relies on the download area being untouched: getReplacesLocalFile leaves a file
        // there, and QtTest runs the slots in the order they are declared.
        QVERIFY(FtpFindFirst("/kolm-chart-db/download/") != 0); // an empty folder has no first entry

        QCOMPARE(FtpGet("/kolm-chart-db/upload/Report_01.txt", folder.file("back.txt"), FTP_TRANSFER_TYPE_BINARY), 0);
        QCOMPARE(readAll(folder.file("back.txt")), content);
    }

    void getReplacesLocalFile()
    {
        platform::TestProgramFolder folder;
        pointAccountsAt(m_server.host(), m_server.host());
        writeAll(m_server.file(false, "/kolm-chart-db/download/VersionKolmDB.txt"), "Version=1.0.2\r\n");
        const QString local = folder.file("VersionKolmDB.txt");
        // The old local file has 40 bytes and the new one 15, so a download that wrote over the
        // start without truncating would leave a visible tail.
        writeAll(local, "Version=1.0.1\r\nand a longer older file\r\n");

        QCOMPARE(connectNormal(), 0);
        QCOMPARE(FtpGet("/kolm-chart-db/download/VersionKolmDB.txt", local, FTP_TRANSFER_TYPE_BINARY), 0);
        QCOMPARE(readAll(local), QByteArray("Version=1.0.2\r\n"));
        // A file the server lacks leaves the local one alone.
        QVERIFY(FtpGet("/kolm-chart-db/download/none.txt", local, FTP_TRANSFER_TYPE_BINARY) != 0);
        QCOMPARE(readAll(local), QByteArray("Version=1.0.2\r\n"));
    }

    // The two rows with both hosts dead use the same pair in opposite order. A silent host gives
    // 28 and a closed port 7, so the result shows that the second host's code is the one returned.
    void connectFallsBack_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::newRow("first closed, second live") << "closed"
                                                   << "live"
                                                   << "" << 0;
        QTest::newRow("first live") << "live"
                                    << "closed"
                                    << "" << 0;
        QTest::newRow("both dead: the second's code (silent)") << "closed"
                                                               << "silent"
                                                               << "" << 28;
        QTest::newRow("both dead: the second's code (closed)") << "silent"
                                                               << "closed"
                                                               << "" << 7;
        // Both hosts answer here, so the code 67 comes from the refused login and not from a
        // failed connection.
        QTest::newRow("wrong password") << "live"
                                        << "live"
                                        << "wrong" << 67;
    }
    void connectFallsBack()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, password);
        QFETCH(int, code);
        platform::TestProgramFolder folder;
        SilentServer silent;
        // Turns the word in the data row into an address. The silent server is a local of the test
        // and so outlives the connection attempts made to it.
        const auto host = [&](const QString &kind) {
            if (kind == "live")
                return m_server.host();
            if (kind == "silent")
                return silent.host();
            return QStringLiteral("127.0.0.1:") + QString::number(closedPort());
        };
        pointAccountsAt(host(first), host(second));
        shortLimits();
        // The account's own password stays in force unless the row names another. This must be set
        // before connectNormal, which fetches the account.
        if (!password.isEmpty())
            setNetSetting("FtpPassword", password);

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(connectNormal(), code);
        QVERIFY(elapsed.elapsed() < 10000);
        // A connection that was made works.
        QCOMPARE(FtpFindFirst("/kolm-db/") == 0, code == 0);
    }

    void testAccount_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("test");
        QTest::newRow("no marker") << QByteArray() << false;
        // QByteArray("") is empty but not null, while QByteArray() is null. The test uses isNull
        // to tell "write an empty marker" from "write none", so the two must not be swapped.
        QTest::newRow("empty testmode.txt") << QByteArray("") << true;
        QTest::newRow("testmode.txt with text") << QByteArray("1") << true;
    }
    void testAccount()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, test);
        platform::TestProgramFolder folder;
        pointAccountsAt(m_server.host(), m_server.host());
        if (!marker.isNull())
            writeAll(folder.file("testmode.txt"), marker);
        // The presence of testmode.txt decides, whatever it holds: the empty file and the one with
        // text must give the same answer.
        QCOMPARE(IsTestMode(), test);
        const FtpAccount account = GetFtpAccount(IsTestMode());
        QCOMPARE(account.szUser, test ? QStringLiteral("kolmdbtest") : QStringLiteral("kolmdb"));
        QCOMPARE(account.szPassword, test ? QStringLiteral("vkrqzt6203") : QStringLiteral("mrw4082kol"));

        writeAll(folder.file("a.bin"), "to the chosen account");
        // Connects by hand, because connectNormal takes the normal account regardless of the
        // marker.
        QCOMPARE(FtpOpen(), 0);
        QCOMPARE(FtpConnect(account.szHost1, account.szHost2, account.szUser, account.szPassword), 0);
        QCOMPARE(FtpPut(folder.file("a.bin"), "/kolm-db/db/account.bin", FTP_TRANSFER_TYPE_BINARY), 0);
        // The first argument of file() selects the account's area on the server. The upload must
        // be in the chosen area and absent from the other, which proves which login was used.
        QVERIFY(QFileInfo::exists(m_server.file(test, "/kolm-db/db/account.bin")));
        QVERIFY(!QFileInfo::exists(m_server.file(!test, "/kolm-db/db/account.bin")));
        // The next row shares the server. Without this, the file from "no marker" would still lie
        // in the normal area and fail the absence check of the test-account rows.
        QFile::remove(m_server.file(test, "/kolm-db/db/account.bin"));
    }

    // An upload is whole only when the server holds what was sent, as far
    // as it tells its sizes; a text upload's line ends are the server's.
    void putChecksStoredSize_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("whole") << "" << FTP_TRANSFER_TYPE_BINARY << 0 << qint64(5000);
        // The server takes 5000 bytes but keeps 3000, and the binary upload must report a partial
        // file together with the size found.
        QTest::newRow("cut after 3000") << ".upload-cut" << FTP_TRANSFER_TYPE_BINARY << platform::FtpPartialFile
                                        << qint64(3000);
        // In this row and the next the file is cut too, yet the put succeeds and stored stays -1:
        // without SIZE there is nothing to compare, and a text upload is not compared because line
        // ends may change its length.
        QTest::newRow("cut, no SIZE") << ".upload-cut .no-size" << FTP_TRANSFER_TYPE_BINARY << 0 << qint64(-1);
        QTest::newRow("cut, text") << ".upload-cut" << FTP_TRANSFER_TYPE_ASCII << 0 << qint64(-1);
    }
    void putChecksStoredSize()
    {
        QFETCH(QString, marker);
        QFETCH(quint32, type);
        QFETCH(int, code);
        QFETCH(qint64, stored);
        platform::TestProgramFolder folder;
        pointAccountsAt(m_server.host(), m_server.host());
        const QString area = m_server.file(false, "/kolm-db/db");
        // Runs also when a check returns early. The marker files must go, or they would cut the
        // uploads of the next row; removeRecursively deletes the folder itself, so it is made
        // again.
        const auto clearArea = qScopeGuard([&] {
            QDir(area).removeRecursively();
            QDir().mkpath(area);
        });
        // Each blank-separated word becomes a control file for the test server. The empty marker
        // of the "whole" row gives no words and so no files.
        for (const QString &name : marker.split(' ', Qt::SkipEmptyParts))
            writeAll(area + "/" + name, "3000");
        writeAll(folder.file("a.bin"), QByteArray(5000, 'a'));

        QCOMPARE(connectNormal(), 0);
        QCOMPARE(FtpPut(folder.file("a.bin"), "/kolm-db/db/a.bin", type), code);
        // The activity of the put can still be read after it has ended. done counts the bytes
        // sent, so it is 5000 even where the server kept 3000.
        const FtpActivity activity = FtpCurrentActivity();
        QCOMPARE(int(activity.step), int(FtpActivity::Sending));
        QCOMPARE(activity.remotePath, QStringLiteral("/kolm-db/db/a.bin"));
        QCOMPARE(activity.done, qint64(5000));
        QCOMPARE(activity.total, qint64(5000));
        QCOMPARE(activity.stored, stored);
        // The connection serves on after the check.
        QCOMPARE(FtpGet("/kolm-db/db/a.bin", folder.file("back.bin"), FTP_TRANSFER_TYPE_BINARY), 0);
        // The shortened file remains on the server even when the put returned an error, hence 3000
        // for each row with a marker.
        QCOMPARE(readAll(folder.file("back.bin")).size(), marker.isEmpty() ? 5000 : 3000);
    }

    // A server that stops sending ends the transfer by the low-speed limit.
    void stalledTransferTimesOut()
    {
        // The limit asks for 100000 bytes a second and shortLimits allows one second below it,
        // which the slow server's 1 MB file must run into.
        platform::TestProgramFolder folder;
        FtpTestServer slow(2000);
        QVERIFY(slow.start());
        pointAccountsAt(slow.host(), slow.host());
        shortLimits();
        setNetSetting("FtpLowSpeedLimit", "100000");
        writeAll(slow.file(false, "/kolm-chart-db/download/package.zip"), QByteArray(1 << 20, 'z'));

        QCOMPARE(connectNormal(), 0);
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(
            FtpGet("/kolm-chart-db/download/package.zip", folder.file("package.zip"), FTP_TRANSFER_TYPE_BINARY), 28);
        QVERIFY(elapsed.elapsed() < 10000);
        // After a failed download no file may stand under the final name, where it could be taken
        // for a whole package.
        QVERIFY(!QFileInfo::exists(folder.file("package.zip")));
    }

    // A server that sends without end, or drips above the low-speed limit,
    // is stopped by the bounds: size, entries, whole time.
    void endlessRepliesEndInAnError_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("throttle");
        QTest::addColumn<int>("code");
        QTest::newRow("endless package") << "package" << 0 << platform::FtpTooLarge;
        QTest::newRow("endless version file") << "version" << 0 << platform::FtpTooLarge;
        QTest::newRow("endless listing") << "listing" << 0 << platform::FtpTooLarge;
        QTest::newRow("dripping package") << "dripping" << 0 << platform::FtpTimedOut;
        // The same endless listing as above, but throttled: it must reach the 2 second limit
        // before its 1000 entries, so the code changes from too large to timed out.
        QTest::newRow("dripping listing") << "listing" << 50 << platform::FtpTimedOut;
    }
    void endlessRepliesEndInAnError()
    {
        QFETCH(QString, request);
        QFETCH(int, throttle);
        QFETCH(int, code);
        platform::TestProgramFolder folder;
        FtpTestServer hostile(throttle);
        QVERIFY(hostile.start());
        pointAccountsAt(hostile.host(), hostile.host());
        shortLimits();
        // Small bounds let each row end quickly: 2 seconds for a whole transfer, 200000 bytes for
        // a package and 1000 entries for a listing.
        setNetSetting("FtpTransferTimeoutS", "2");
        setNetSetting("FtpMaxPackageBytes", "200000");
        setNetSetting("FtpMaxListEntries", "1000");
        const QString area = "/kolm-chart-db/download/";
        writeAll(hostile.file(false, area + "package.zip"), "x");
        writeAll(hostile.file(false, area + "VersionKolmDB.txt"), "x");
        writeAll(hostile.file(false, area + "drip.zip"), "x");
        // The dot files steer the test server by naming, one to a line, the files it sends without
        // end or in drips. The named files themselves need only exist.
        writeAll(hostile.file(false, area + ".endless"), "package.zip\nVersionKolmDB.txt\n");
        writeAll(hostile.file(false, area + ".dripping"), "drip.zip\n");
        if (request == "listing")
            writeAll(hostile.file(false, area + ".listing-endless"), "");
        const QString local = folder.file("download");

        QCOMPARE(connectNormal(), 0);
        QElapsedTimer elapsed;
        elapsed.start();
        if (request == "listing") {
            QCOMPARE(FtpFindFirst(area), code);
            // After a failed FtpFindFirst there must be no entries to walk, not even those
            // received before the bound was hit.
            QVERIFY(!FtpFindNext());
        } else if (request == "version") {
            // The version file is fetched with a byte and time bound passed in the call; the
            // package below leaves them out and so falls under the settings.
            QCOMPARE(FtpGet(area + "VersionKolmDB.txt", local, FTP_TRANSFER_TYPE_BINARY, kFtpTextFileMaxBytes,
                         kFtpTextFileSeconds),
                code);
        } else {
            QCOMPARE(
                FtpGet(area + (request == "dripping" ? "drip.zip" : "package.zip"), local, FTP_TRANSFER_TYPE_BINARY),
                code);
        }
        QVERIFY2(elapsed.elapsed() < 6000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!QFileInfo::exists(local));
        // Looks for leftovers under other names as well: a hidden or renamed partial file would
        // still contain "download".
        QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter("download").isEmpty());
    }

    // A listing is bounded in bytes as it arrives, so neither a line that never
    // ends nor a few long names fill the memory; a listing within the bound
    // arrives whole.
    void listingBytesAreBounded_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("entries");
        QTest::newRow("one line without end") << ".listing-endless-line" << QByteArray() << platform::FtpTooLarge << 0;
        // 500 names of 9000 characters make 4500000 bytes, over the bound of 1000000 set in the
        // test; the 50 names of the next row make 450000 and pass.
        QTest::newRow("500 names of 9000 characters")
            << ".listing-long-names" << QByteArray("500 9000") << platform::FtpTooLarge << 0;
        QTest::newRow("50 names of 9000 characters") << ".listing-long-names" << QByteArray("50 9000") << 0 << 50;
    }
    void listingBytesAreBounded()
    {
        QFETCH(QString, marker);
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(int, entries);
        platform::TestProgramFolder folder;
        FtpTestServer hostile;
        QVERIFY(hostile.start());
        pointAccountsAt(hostile.host(), hostile.host());
        shortLimits();
        // Past the time, not the bytes, the listing would end in a timeout.
        setNetSetting("FtpTransferTimeoutS", "3");
        setNetSetting("FtpMaxListBytes", "1000000");
        const QString area = "/kolm-chart-db/download/";
        writeAll(hostile.file(false, area + marker), content);

        QCOMPARE(connectNormal(), 0);
        // The peak only ever rises, so it is reset just before the listing; a higher peak from an
        // earlier test would hide the growth measured here.
        resetPeakMemory();
        const qint64 before = peakMemoryKb();
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(FtpFindFirst(area), code);
        // Below the 3 second transfer limit, so a listing stopped in this time was stopped by its
        // bytes.
        QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
        // The growth may reach 64 MB, counted in kB. Where the peak cannot be read, both values
        // are 0 and the difference is 0.
        QVERIFY2(peakMemoryKb() - before < 64 * 1024, qPrintable(QString::number(peakMemoryKb() - before)));
        int seen = 0;
        if (code == 0) {
            do {
                QCOMPARE(gFindData.cFileName.size(), 9000);
                ++seen;
            } while (FtpFindNext());
        }
        // In the failing rows the loop is skipped, so seen stays 0 and matches the row's entries.
        QCOMPARE(seen, entries);
    }

    void boundsAreSettings()
    {
        platform::TestProgramFolder folder;
        // The first reading must give the defaults, although earlier tests have set several of
        // these names: settings must not outlive the test that made them.
        platform::FtpLimits limits = GetFtpLimits();
        QCOMPARE(limits.transferSeconds, 600);
        QCOMPARE(limits.maxDownloadBytes, qint64(256) * 1024 * 1024);
        QCOMPARE(limits.maxListEntries, 100000);
        QCOMPARE(limits.maxListBytes, qint64(4) * 1024 * 1024);
        QCOMPARE(FtpShortSeconds(), 30);
        setNetSetting("FtpTransferTimeoutS", "30");
        setNetSetting("FtpMaxListBytes", "100000");
        setNetSetting("FtpShortTimeoutS", "5");
        // 5000000000 does not fit in 32 bits, so this fails if the size passes through an int on
        // its way.
        setNetSetting("FtpMaxPackageBytes", "5000000000");
        // A text that is no number must leave the default, here 100000 entries.
        setNetSetting("FtpMaxListEntries", "nonsense");
        limits = GetFtpLimits();
        QCOMPARE(limits.transferSeconds, 30);
        QCOMPARE(limits.maxDownloadBytes, qint64(5000000000));
        QCOMPARE(limits.maxListEntries, 100000);
        QCOMPARE(limits.maxListBytes, qint64(100000));
        QCOMPARE(FtpShortSeconds(), 5);
    }
};

QTEST_MAIN(tst_FtpClient)
#include "tst_FtpClient.moc"
