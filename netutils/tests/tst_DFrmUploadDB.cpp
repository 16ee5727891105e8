/*
 * Drives the upload window against a test FTP server as a user would, and judges it by what it
 * leaves behind. A typical case writes UploadInfo.txt into a fresh program folder, calls
 * startProgram and waitForAttempt, then compares the list lines, the code in UploadInfoResult.txt,
 * the log and the bytes on the server. The codes expected are 0 for a finished upload, -1 for a
 * failed one and -2 for a hand-over that is refused before connecting. The folder is new for every
 * data row, but the server lives for the whole run, so a case that puts files or markers there has
 * to clear them again.
 */
#include "DFrmUploadDB.h"

#include "BusyWindowActs.h"
#include "DFrmMessageS.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FtpTestServer.h"
#include "NetTestFiles.h"
#include "PaintWatch.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

using namespace nettest;

namespace {

// The full-width blanks and the padding before the colon are part of the text that the cases
// compare.
const QString kSource = QStringLiteral("　　アップロード元ファイル　：");
const QString kTarget = QStringLiteral("　　アップロード先ファイル名：");

// Replaces the file's content; the folder has to exist already. QVERIFY returns from this helper
// only, so after a failed open the calling case is marked as failed but runs on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Rows from top to bottom. The window is dereferenced at once, so it must still exist.
QStringList shownLines(const DFrmUploadDB *window)
{
    QStringList lines;
    for (int i = 0; i < window->lstL->count(); ++i)
        lines << window->lstL->item(i)->text();
    return lines;
}

// The refused values are shown as they were handed over. A blank one leaves its label alone: with
// an empty local path the second line ends at the colon.
QStringList incompleteLines(const QString &local, const QString &remote)
{
    return {QStringLiteral("アップロード情報が不足しています。"), kSource + local, kTarget + remote};
}

// Five lines, the fourth of them empty, so the last one is row 4.
QStringList doneLines(const QString &source, const QString &remote)
{
    return {QStringLiteral("処理結果のアップロードが完了しました。"), kSource + source, kTarget + remote, QString(),
        QStringLiteral("【終了】ボタンをクリックしてください。")};
}

// The array starts uninitialised because the loop sets every byte, to a value from 0 to 255. Size
// 0 gives an empty array. The content differs from run to run, so a case keeps its copy to compare
// with. Random data also holds CR and LF bytes, so a transfer that converted line ends would show.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

// The private slots are the cases. Qt Test runs a case once for each row of its _data function,
// with init before and cleanup after every row.
class tst_DFrmUploadDB : public QObject
{
    Q_OBJECT
    FtpTestServer m_server;
    // Turns null by itself when the window is deleted, whoever deletes it. The cases rely on this:
    // "!m_window" is how they see that the window has closed.
    QPointer<DFrmUploadDB> m_window;
    std::unique_ptr<platform::TestProgramFolder> m_folder;

    // Starts the program as its user would: the load, then the window on
    // screen until the single attempt is over.
    bool startProgram()
    {
        m_window = new DFrmUploadDB;
        // False means that the program ends without showing a window. The delete sets m_window to
        // null, so a case that expects this needs no clean-up of its own.
        if (!m_window->Form_Load()) {
            delete m_window;
            return false;
        }
        // The upload does not run inside this call. It starts later from the event loop, so a case
        // can look at the window as it is before the attempt.
        m_window->show();
        return true;
    }

    // The end button is disabled during the attempt, so its being enabled marks the end. The wait
    // processes events, which is what lets the upload run. A window that has gone also ends the
    // wait, and the second check then reports it instead of letting the time run out.
    void waitForAttempt()
    {
        QTRY_VERIFY(!m_window || m_window->CmdEnd->isEnabled());
        QVERIFY(m_window);
    }

    // A close request as the window system hands it on (title bar, Alt+F4).
    void closeAsWindowSystem()
    {
        // The QWindow behind the widget exists only once the window has been shown, so
        // startProgram must have succeeded.
        QVERIFY(m_window && m_window->windowHandle());
        QCloseEvent close;
        // The event is delivered before this returns, so a refusal can be checked on the next
        // line. The deletion after an accepted close may come later, which is why the cases wait
        // for it.
        QCoreApplication::sendEvent(m_window->windowHandle(), &close);
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_folder = std::make_unique<platform::TestProgramFolder>(); }
    // The window holds its lock in the case's folder until it goes.
    void cleanup()
    {
        // Does nothing when the case has already closed the window, since the pointer is then
        // null.
        delete m_window;
        DFrmMessageS::Unload();
        m_folder.reset();
    }

    // Lines from the third on carry the source name to show, and the last one counts: "最初", "",
    // "提出データ" shows "提出データ". With no such line the label stands alone.
    void uploads_data()
    {
        QTest::addColumn<QStringList>("extraLines");
        QTest::addColumn<QString>("source");
        QTest::newRow("two lines: empty source text") << QStringList {} << "";
        QTest::newRow("the last of several names") << QStringList {"最初", "", "提出データ"} << "提出データ";
    }
    void uploads()
    {
        QFETCH(QStringList, extraLines);
        QFETCH(QString, source);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        pointAccountsAt(m_server.host(), m_server.host());
        // The length 21 takes in the literal's closing zero byte: 4 for the signature, 14 for the
        // text, 2 for CR LF and 1 for the zero. A transfer that treats the data as text would
        // change it or cut it short.
        const QByteArray archive("PK\x03\x04 archive bytes\r\n", 21);
        writeAll(folder.file("S123456_20240131_0905_Kolm-DB.zip"), archive);
        // This old result equals the one the upload will write, so the final comparison could not
        // tell them apart. Only the check straight after the start shows that it was removed.
        writeAll(folder.file("UploadInfoResult.txt"), "0\r\n");
        // The blanks around the path must be dropped before the file is looked for. The remote
        // name differs from the local one, so a mix-up of the two lines would show.
        QVERIFY(platform::writeTextLines(folder.file("UploadInfo.txt"),
            QStringList {"  " + folder.file("S123456_20240131_0905_Kolm-DB.zip") + " ", "S123456_Kolm-DB.zip"}
                + extraLines));

        QVERIFY(startProgram());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Kolm-DB アップロード"));
        QVERIFY(!m_window->CmdEnd->isEnabled());
        QVERIFY(!m_window->LblTest->isVisible());
        QVERIFY(!DFrmMessageS::current());
        QVERIFY(!QFileInfo::exists(folder.file("UploadInfoResult.txt"))); // the stale one is gone at once
        waitForAttempt();

        QCOMPARE(shownLines(m_window),
            (QStringList {"処理結果のアップロードが完了しました。", kSource + source, kTarget + "S123456_Kolm-DB.zip",
                "", "【終了】ボタンをクリックしてください。"}));
        QCOMPARE(m_window->lstL->currentRow(), 4);
        // One row is enough for a picture of the window; a second would overwrite it.
        if (source.isEmpty())
            QVERIFY(
                m_window->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmUploadDB.png")));
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("0\r\n"));
        QCOMPARE(readAll(m_server.file(false, "/kolm-db/db/S123456_Kolm-DB.zip")), archive);
        QVERIFY(prompt.shown.isEmpty());

        QStringList log;
        QVERIFY(platform::readTextLines(folder.file("Log_KolmDB_Upload.txt"), log));
        // The time comes from the fake clock, which has to exist before the program starts and
        // stay until the log is written.
        QVERIFY(log.contains("2024/01/31 09:05 処理結果のアップロードが完了しました。"));
        QVERIFY(!readAll(folder.file("Log_KolmDB_Upload.txt")).contains("mrw4082kol"));

        QTest::mouseClick(m_window->CmdEnd, Qt::LeftButton);
        // The click only asks the window to close; the wait lets the event loop delete it.
        QTRY_VERIFY(!m_window);
        // incompleteHandOver expects this server folder to be empty, so the uploaded file must not
        // stay.
        QFile::remove(m_server.file(false, "/kolm-db/db/S123456_Kolm-DB.zip"));
    }

    // The server's "transfer complete" is held against the size it then
    // says it holds; a server without SIZE is taken at the transfer's word.
    void serverSizeDecides_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("cut"); // bytes the server keeps, -1 all
        QTest::addColumn<bool>("noSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("lines");
        const QStringList done = doneLines("提出データ", "S123456_Kolm-DB.zip");
        // 204800 bytes sent against 131072 held gives result -1, and the second line shows both
        // sizes with thousands separators.
        const QStringList cut = {"アップロードエラー発生 ［エラー番号：18］",
            "　　サイズ不一致：送信 204,800 バイト／サーバ 131,072 バイト"};
        QTest::newRow("whole file") << 204800 << -1 << false << 0 << done;
        // An empty archive is a valid upload: 0 bytes sent match 0 bytes held.
        QTest::newRow("empty file") << 0 << -1 << false << 0 << done;
        QTest::newRow("cut after 131072 of 204800, then 226") << 204800 << 131072 << false << -1 << cut;
        QTest::newRow("whole file, no SIZE") << 204800 << -1 << true << 0 << done;
        // The same cut as above, but with no size to compare it counts as done, although the
        // server holds only 131072 bytes.
        QTest::newRow("cut, no SIZE: the transfer's word") << 204800 << 131072 << true << 0 << done;
    }
    void serverSizeDecides()
    {
        QFETCH(int, bytes);
        QFETCH(int, cut);
        QFETCH(bool, noSize);
        QFETCH(int, result);
        QFETCH(QStringList, lines);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        pointAccountsAt(m_server.host(), m_server.host());
        const QString area = m_server.file(false, "/kolm-db/db");
        // Runs on every way out, also when a check fails and leaves the case early. Otherwise the
        // markers below would change how the server treats later cases. The folder itself is
        // removed too and must be made again, since the server refuses an upload without it.
        const auto clearArea = qScopeGuard([&] {
            QDir(area).removeRecursively();
            QDir().mkpath(area);
        });
        // The server takes its behaviour from dot files in the upload folder, so they must be
        // there before the program starts. With cut at -1 no marker is written and the whole file
        // is kept.
        if (cut >= 0)
            writeAll(area + "/.upload-cut", QByteArray::number(cut));
        if (noSize)
            writeAll(area + "/.no-size", "");
        const QByteArray archive = randomBytes(bytes);
        writeAll(folder.file("archive.zip"), archive);
        QVERIFY(platform::writeTextLines(
            folder.file("UploadInfo.txt"), {folder.file("archive.zip"), "S123456_Kolm-DB.zip", "提出データ"}));

        QVERIFY(startProgram());
        waitForAttempt();
        QCOMPARE(shownLines(m_window), lines);
        // The last line is the selected one: row 4 after a finished upload, row 1 after the size
        // error.
        QCOMPARE(m_window->lstL->currentRow(), lines.size() - 1);
        QCOMPARE(m_window->LblStatus->text(), QString());
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray::number(result) + "\r\n");
        // A cut upload stays on the server under its final name, also when the result is -1.
        QCOMPARE(readAll(area + "/S123456_Kolm-DB.zip"), cut >= 0 ? archive.left(cut) : archive);
        QStringList log;
        QVERIFY(platform::readTextLines(folder.file("Log_KolmDB_Upload.txt"), log));
        // Every shown line must be in the log with its time, including the empty fourth line of a
        // finished upload, which is logged as the time and a blank.
        for (const QString &line : lines)
            QVERIFY2(log.contains("2024/01/31 09:05 " + line), qPrintable(line));
        QVERIFY(prompt.shown.isEmpty());
    }

    // While the server is slow, or its hosts never greet, the window keeps
    // painting and says what it waits for: the host, or the bytes sent of
    // the whole. It takes no close meanwhile.
    void waitsShowWhatTheyWaitFor_data()
    {
        // The status column is a regular expression for the text under the list. In the slow row
        // its group catches the bytes sent so far; the size row accepts only the full 409,600.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("slow server") << "slow"
                                     << "^S123456_Kolm-DB\\.zip を送信しています。 ([0-9,]+) / 409,600 バイト$" << 0
                                     << "処理結果のアップロードが完了しました。";
        // The data goes at once; the server takes its time to tell the size
        // it holds: the bytes sent stay on show meanwhile.
        QTest::newRow("server slow to tell the size")
            << "size"
            << "^S123456_Kolm-DB\\.zip を送信しています。 409,600 / 409,600 バイト$" << 0
            << "処理結果のアップロードが完了しました。";
        QTest::newRow("hosts that never greet") << "silent"
                                                << "^サーバ 127\\.0\\.0\\.1:[0-9]+ に接続しています。$" << -1
                                                << "リモートサーバへの接続エラー発生 ［エラー番号：28］";
        // The file is stored; the end of the session waits a short while
        // for the answer to QUIT, not the low-speed time.
        QTest::newRow("a server that never answers QUIT")
            << "quit-silent" << "^サーバとの接続を終了しています。$" << 0 << "処理結果のアップロードが完了しました。";
        QTest::newRow("a server that drips after QUIT")
            << "quit-drip" << "^サーバとの接続を終了しています。$" << 0 << "処理結果のアップロードが完了しました。";
    }
    void waitsShowWhatTheyWaitFor()
    {
        QFETCH(QString, server);
        QFETCH(QString, status);
        QFETCH(int, result);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        const QString area = m_server.file(false, "/kolm-db/db");
        const auto clearArea = qScopeGuard([&] {
            QDir(area).removeRecursively();
            QDir().mkpath(area);
        });
        // Made for every row but addressed only in the last branch. It has to outlive the attempt
        // that connects to it.
        SilentServer silent;
        if (server == "slow") {
            pointAccountsAt(m_server.host(), m_server.host());
            writeAll(area + "/.upload-slow", "204800");
        } else if (server == "size") {
            pointAccountsAt(m_server.host(), m_server.host());
            writeAll(area + "/.size-slow", "2000");
        } else if (server.startsWith("quit")) {
            pointAccountsAt(m_server.host(), m_server.host());
            // The row's word is also the marker's name: "quit-drip" makes the file ".quit-drip".
            writeAll(area + "/." + server, "");
        } else {
            pointAccountsAt(silent.host(), silent.host());
            // Shortens the wait for a greeting so that the row stays within the 8000 ms allowed
            // below.
            setNetSetting("FtpConnectTimeoutMs", "1000");
        }
        const QByteArray archive = randomBytes(409600);
        writeAll(folder.file("archive.zip"), archive);
        QVERIFY(platform::writeTextLines(
            folder.file("UploadInfo.txt"), {folder.file("archive.zip"), "S123456_Kolm-DB.zip"}));

        int ticks = 0;
        QTimer tick;
        // Runs from the event loop, so a window that blocked while it waits would yield no ticks.
        // Nothing is counted or sent before the window exists or once the end button is enabled.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!m_window || m_window->CmdEnd->isEnabled())
                return;
            ++ticks;
            // As when another window uncovers it.
            m_window->lstL->viewport()->update();
            // The title bar's close is refused while the upload is on the way.
            QCloseEvent close;
            // If this close were taken, the window would go and the check after the wait would
            // fail.
            QCoreApplication::sendEvent(m_window->windowHandle(), &close);
        });
        // Must exist before the window is shown, or the first paints and status texts would be
        // missed.
        PaintWatch<DFrmUploadDB> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        waitForAttempt();
        const qint64 took = elapsed.elapsed();
        tick.stop();

        // The lower bound proves that the row really had to wait, the upper one that the wait is
        // given up in time, such as for an answer to QUIT.
        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        // At one tick every 100 ms the shortest run allowed, 1500 ms, has room for about 15.
        // Asking for 10 leaves some slack for a busy machine.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(watch.paints >= 10, qPrintable(QString::number(watch.paints)));
        const QRegularExpression shown(status);
        QStringList matching;
        for (const QString &text : watch.statuses) {
            if (shown.match(text).hasMatch())
                matching << text;
        }
        QVERIFY2(!matching.isEmpty(), qPrintable(watch.statuses.join('\n')));
        // What it waited for last is what it showed last.
        QVERIFY2(shown.match(watch.statuses.value(watch.statuses.size() - 1)).hasMatch(),
            qPrintable(watch.statuses.join('\n')));
        // In the silent row the upload never reaches this server, so there is no file to compare.
        if (server != "silent")
            QCOMPARE(readAll(area + "/S123456_Kolm-DB.zip"), archive);
        if (server == "slow") {
            // The count grows while the data goes: some of it was shown short of the whole.
            QVERIFY2(std::any_of(matching.cbegin(), matching.cend(),
                         [&](const QString &text) {
                             // A status with "204,800" becomes 204800, which lies between 0 and
                             // 409600 and passes. A count that jumped straight from 0 to 409,600
                             // would fail.
                             const qint64 done = shown.match(text).captured(1).remove(',').toLongLong();
                             return done > 0 && done < archive.size();
                         }),
                qPrintable(matching.join('\n')));
        }
        QVERIFY(m_window);
        // Only the first line is compared, because finished and failed rows go on differently.
        // value() gives an empty text for an empty list, where an index would be out of range.
        QCOMPARE(shownLines(m_window).value(0), line);
        QCOMPARE(m_window->LblStatus->text(), QString());
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray::number(result) + "\r\n");
        QVERIFY(prompt.shown.isEmpty());
        QTest::mouseClick(m_window->CmdEnd, Qt::LeftButton);
        QTRY_VERIFY(!m_window);
    }

    // What the user does to the window while the upload runs is not carried
    // out when it ends: the window stays with its result lines until the
    // user acts on it.
    void busyWindowTakesNoAction_data()
    {
        // The text tells BusyWindowActs what to do. The prefix "keys:" is also read at the end of
        // the case, to choose how the window is closed.
        QTest::addColumn<QString>("act");
        QTest::newRow("the window system's close (title bar, Alt+F4)") << "close";
        QTest::newRow("a click on the grey end button") << "click";
        // The window has no type-ahead: keys go as clicks do, and after the
        // upload would press its end button.
        QTest::newRow("keys Tab Space") << "keys:Tab Space";
    }
    void busyWindowTakesNoAction()
    {
        QFETCH(QString, act);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        pointAccountsAt(m_server.host(), m_server.host());
        const QString area = m_server.file(false, "/kolm-db/db");
        const auto clearArea = qScopeGuard([&] {
            QDir(area).removeRecursively();
            QDir().mkpath(area);
        });
        // Slows the upload so that several acts fall within it.
        writeAll(area + "/.upload-slow", "204800");
        writeAll(folder.file("archive.zip"), randomBytes(409600));
        QVERIFY(platform::writeTextLines(
            folder.file("UploadInfo.txt"), {folder.file("archive.zip"), "S123456_Kolm-DB.zip", "提出データ"}));

        // Set up while m_window is still null, so that it is at work as soon as the upload runs.
        nettest::BusyWindowActs<DFrmUploadDB> busy(m_window, act);
        QVERIFY(startProgram());
        waitForAttempt();
        // Must stop before the checks. The end button is enabled now, and a further act would
        // rightly close the window.
        busy.stop();
        // Without this the case would also pass if the upload had ended before anything was done
        // to the window.
        QVERIFY2(busy.acts >= 2, qPrintable(QString::number(busy.acts)));

        // Whatever was still waiting has had its turn; the window stays.
        QTest::qWait(300);
        QVERIFY(m_window);
        QVERIFY(m_window->isVisible());
        QCOMPARE(shownLines(m_window), doneLines("提出データ", "S123456_Kolm-DB.zip"));
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("0\r\n"));
        QVERIFY(prompt.shown.isEmpty());
        if (act.startsWith("keys:")) {
            // Keys typed now go where the window puts them: Tab reaches the
            // end button and Space presses it.
            m_window->lstL->setFocus();
            // The same keys that had no effect during the upload now close the window, which shows
            // that it was the busy state that held them off.
            typeKeys(m_window->windowHandle(), "Tab Space");
            QTRY_VERIFY(!m_window);
            return;
        }
        QTest::mouseClick(m_window->CmdEnd, Qt::LeftButton);
        QTRY_VERIFY(!m_window);
    }

    // From the moment the window is shown until the result of its upload is
    // written, a close is refused, also before the upload has begun (the
    // window waits a moment before it starts); then a close is taken.
    void closeRefusedUntilResult()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        pointAccountsAt(m_server.host(), m_server.host());
        const QString area = m_server.file(false, "/kolm-db/db");
        const auto clearArea = qScopeGuard([&] {
            QDir(area).removeRecursively();
            QDir().mkpath(area);
        });
        writeAll(folder.file("archive.zip"), randomBytes(1000));
        QVERIFY(platform::writeTextLines(
            folder.file("UploadInfo.txt"), {folder.file("archive.zip"), "S123456_Kolm-DB.zip", "提出データ"}));

        QVERIFY(startProgram());
        // No events are processed between the start and this close, so it arrives before the
        // upload begins. The absent result file below confirms that.
        closeAsWindowSystem();
        QVERIFY(m_window);
        QVERIFY(m_window->isVisible());
        QVERIFY(!QFileInfo::exists(folder.file("UploadInfoResult.txt")));
        waitForAttempt();
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("0\r\n"));
        QCOMPARE(shownLines(m_window), doneLines("提出データ", "S123456_Kolm-DB.zip"));
        // The same request that was refused above is taken now that the result is written.
        closeAsWindowSystem();
        QTRY_VERIFY(!m_window);
        QVERIFY(prompt.shown.isEmpty());
    }

    // Either value alone is enough to refuse the hand-over. The remote name must be a plain file
    // name: blank, "..", or one with a slash or backslash is refused. The local path must be an
    // existing file, not a folder.
    void incompleteHandOver_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::newRow("blank line 2") << "archive.zip"
                                      << "";
        QTest::newRow("blank line 1") << ""
                                      << "name.zip";
        QTest::newRow("a parent folder in the name") << "archive.zip"
                                                     << "../x";
        QTest::newRow("a folder in the name") << "archive.zip"
                                              << "a/b";
        QTest::newRow("a backslash in the name") << "archive.zip"
                                                 << "a\\b";
        QTest::newRow("the name ..") << "archive.zip"
                                     << "..";
        QTest::newRow("local path a folder") << "folder"
                                             << "name.zip";
        QTest::newRow("local file missing") << "none.zip"
                                            << "name.zip";
    }
    void incompleteHandOver()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        // Any attempt to connect would show its own line.
        pointAccountsAt(m_server.host(), m_server.host());
        writeAll(folder.file("archive.zip"), "data");
        QDir(folder.path()).mkdir("folder");
        const QString localPath = local.isEmpty() ? QString() : folder.file(local);
        QVERIFY(platform::writeTextLines(folder.file("UploadInfo.txt"), {localPath, remote, "表示名"}));

        QVERIFY(startProgram());
        waitForAttempt();
        QCOMPARE(shownLines(m_window), incompleteLines(localPath, remote));
        // -2 sets a refused hand-over apart from a failed transfer, which gives -1.
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("-2\r\n"));
        // Holds only if the earlier cases cleared what they uploaded.
        QVERIFY(QDir(m_server.file(false, "/kolm-db/db")).isEmpty());
        // Taken from /kolm-db/db, the name "../x" would lead here.
        QVERIFY(!QFileInfo::exists(m_server.file(false, "/kolm-db/x")));
    }

    // With no UploadInfo.txt the load itself fails: one message, no window, and no attempt to wait
    // for.
    void missingHandOver()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        writeAll(folder.file("UploadInfoResult.txt"), "0\r\n");

        QVERIFY(!startProgram());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("ファイルなし"));
        QCOMPARE(prompt.last().text,
            QStringLiteral("アップロード情報ファイルが見つかりません。\r\n\r\n") + folder.file("UploadInfo.txt"));
        QCOMPARE(prompt.last().style, int(platform::vbOKOnly | platform::vbCritical));
        // The old result is removed on this path too, so its 0 cannot be taken for the outcome of
        // this run.
        QVERIFY(!QFileInfo::exists(folder.file("UploadInfoResult.txt")));
        QVERIFY(!DFrmMessageS::current());
    }

    void secondInstanceEndsSilently()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        // Plays the running instance by holding its lock. It is released when the case returns,
        // before cleanup removes the folder.
        QLockFile running(folder.file("DVKolmDBUpload.lock"));
        QVERIFY(running.tryLock(0));
        writeAll(folder.file("UploadInfoResult.txt"), "0\r\n");
        // UploadInfo.txt is missing here as well, yet no message appears and the old result stays.
        // So the lock has to be tried before the program removes the result or looks for the
        // hand-over.
        QVERIFY(!startProgram());
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(!DFrmMessageS::current());
        // The running instance's result is not touched.
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("0\r\n"));
    }

    // The last line stops before the error number, so the case compares only the start of the text
    // and its closing bracket.
    void refusingServer_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("line");
        QTest::newRow("nobody listens") << "closed"
                                        << "リモートサーバへの接続エラー発生 ［エラー番号：7］";
        QTest::newRow("login refused") << "password"
                                       << "リモートサーバへの接続エラー発生 ［エラー番号：67］";
        QTest::newRow("upload refused") << "folder"
                                        << "アップロードエラー発生 ［エラー番号：";
    }
    void refusingServer()
    {
        QFETCH(QString, failure);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        const QString closed = QStringLiteral("127.0.0.1:") + QString::number(closedPort());
        if (failure == "closed")
            pointAccountsAt(closed, closed);
        else
            pointAccountsAt(m_server.host(), m_server.host());
        if (failure == "password")
            setNetSetting("FtpPassword", "not-the-password");
        const QString uploadFolder = m_server.file(false, "/kolm-db/db");
        // With its folder gone the server accepts the login but cannot store the file, so the
        // failure falls in the upload and not in the connection.
        if (failure == "folder")
            QVERIFY(QDir(uploadFolder).removeRecursively());
        writeAll(folder.file("archive.zip"), "data");
        QVERIFY(platform::writeTextLines(folder.file("UploadInfo.txt"), {folder.file("archive.zip"), "name.zip"}));

        QVERIFY(startProgram());
        waitForAttempt();
        // Put back before the comparisons, since a failed one leaves the case at once and later
        // cases upload into this folder.
        QDir().mkpath(uploadFolder);
        const QStringList lines = shownLines(m_window);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(line), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith(QStringLiteral("］")));
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("-1\r\n"));
        QVERIFY(!readAll(folder.file("Log_KolmDB_Upload.txt")).contains("not-the-password"));
    }

    void testMode_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::newRow("normal account") << false;
        QTest::newRow("testmode.txt") << true;
    }
    void testMode()
    {
        QFETCH(bool, marker);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        pointAccountsAt(m_server.host(), m_server.host());
        // The file is empty: its presence alone switches the mode. It must be there before the
        // program starts.
        if (marker)
            writeAll(folder.file("testmode.txt"), "");
        writeAll(folder.file("archive.zip"), "data");
        QVERIFY(platform::writeTextLines(folder.file("UploadInfo.txt"), {folder.file("archive.zip"), "mode.zip"}));

        QVERIFY(startProgram());
        QCOMPARE(m_window->LblTest->isVisible(), marker);
        QCOMPARE(m_window->LblTest->text(), QStringLiteral("テスト環境"));
        waitForAttempt();
        QCOMPARE(readAll(folder.file("UploadInfoResult.txt")), QByteArray("0\r\n"));
        // The first argument picks the account's area: true for the test account, false for the
        // normal one. Removing the file both proves that it arrived and clears the server for
        // later cases.
        QVERIFY(QFile::remove(m_server.file(marker, "/kolm-db/db/mode.zip")));
        // The other account must not have received a copy.
        QVERIFY(!QFileInfo::exists(m_server.file(!marker, "/kolm-db/db/mode.zip")));
    }
};

// Supplies main with the application object that widgets need. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_DFrmUploadDB)
#include "tst_DFrmUploadDB.moc"
