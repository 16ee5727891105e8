// The version-up window's report on the server and its log.

#include "VersionUpFixture.h"

using namespace versionup_test;

// Drives the version-up window against a test FTP server and checks the result report it uploads
// and the log it keeps and shows. Each test installs the old version, starts the program, then
// clicks a button or calls SendResultReport or ReserveResultName directly, and judges the outcome
// by the files on the server and in the program folder. Marker files in the upload area make the
// server misbehave. The clock and prompt fakes are set up before the program starts, so report
// names and log times are fixed and message boxes are recorded instead of shown.
class tst_DFrmVersionUpReport : public QObject, protected VersionUpFixture
{
    Q_OBJECT
private slots:
    // The server is started once for the whole class, while init() and cleanup() run around every
    // single row, also after a failed one.
    void initTestCase() { startServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void reportNames_data()
    {
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<QString>("name");
        // The first part of a report's name is the member number from Info.txt if it is exactly
        // six digits, else NoCode. Then follow the fake clock's date and time and a two-digit
        // counter that starts at 00.
        QTest::newRow("no Info.txt") << QStringList {} << "NoCode_20240131_090500_00.txt";
        QTest::newRow("member number") << kInfoLines << "123456_20240131_090500_00.txt";
        QTest::newRow("not six digits") << QStringList {"会員番号      ：12345"} << "NoCode_20240131_090500_00.txt";
        // A value with path parts must not get into the name, or it would decide which folder the
        // report is written to.
        QTest::newRow("a path") << QStringList {"会員番号      ：../../x"} << "NoCode_20240131_090500_00.txt";
        QTest::newRow("empty") << QStringList {"会員番号      ："} << "NoCode_20240131_090500_00.txt";
        // Six digits under this other key do not count: the key has to match as well as the value.
        QTest::newRow("old key only") << QStringList {"病院コード：654321"} << "NoCode_20240131_090500_00.txt";
    }
    void reportNames()
    {
        QFETCH(QStringList, info);
        QFETCH(QString, name);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        // Each row brings its own Info.txt or none. The result is not checked, since a file that
        // is absent already is just as good.
        QFile::remove(folder.file("Info.txt"));
        if (!info.isEmpty())
            QVERIFY(platform::writeTextLines(folder.file("Info.txt"), info));
        QVERIFY(startProgram());
        QCOMPARE(m_window->SendResultReport(), 0);
        QStringList report;
        QVERIFY(platform::readTextLines(m_server.file(false, kUpload) + "/" + name, report));
        // Seven lines are in every report. Info.txt adds its own lines and one more, so a single
        // info line gives 7 + 1 + 1 = 9, and without the file it stays at 7.
        QCOMPARE(report.size(), 7 + (info.isEmpty() ? 0 : info.size() + 1));
        // The report may exist in the program folder only while it is being sent, not afterwards.
        QVERIFY(!QFileInfo::exists(folder.file(name)));
    }

    // Only an answer that a name is there already sends the report's name
    // search on to the next name. A server that stalls after the upload,
    // holds another size or drops the connection ends the search at once,
    // with its line in the log, within the short time; the version-up
    // itself stands.
    void reportNameSearch_data()
    {
        const QString stem = "123456_20240131_090500_";
        QTest::addColumn<QStringList>("files"); // of the upload area: "name=content"
        QTest::addColumn<QString>("reported"); // the report's name; empty when none went up
        QTest::addColumn<QStringList>("onServer");
        QTest::addColumn<int>("code"); // of the log line; 0 none, -1 any
        // The listing hides name 00, so the window takes it for free; the server then refuses to
        // overwrite it, and the report must go up as 01 with the earlier 00 untouched.
        QTest::newRow("a name taken since the listing")
            << QStringList {".no-overwrite=" + stem + "00.txt", ".listing-hidden=" + stem + "00.txt",
                   stem + "00.txt=earlier"}
            << stem + "01.txt" << QStringList {stem + "00.txt", stem + "01.txt"} << 0;
        QTest::newRow("a server that stalls after the upload")
            << QStringList {".upload-stall="} << "" << QStringList {stem + "00.txt"} << 28;
        QTest::newRow("a server that holds another size")
            << QStringList {".upload-cut=5"} << "" << QStringList {stem + "00.txt"} << 18;
        // Which error number a dropped connection gives is left open, so this row asks only that
        // the line has one.
        QTest::newRow("a connection lost after the upload")
            << QStringList {".upload-hangup="} << "" << QStringList {stem + "00.txt"} << -1;
        // Every name is there, though the listing shows none: a few uploads,
        // not three hundred, and the log says so (-2: all taken).
        QStringList all;
        QStringList allFiles;
        // Fills the whole range of the counter, 00 to 99. The number is padded to two digits, so 7
        // gives a name ending in _07.txt.
        for (int n = 0; n <= 99; ++n) {
            const QString name = stem + QStringLiteral("%1.txt").arg(n, 2, 10, QLatin1Char('0'));
            all << name;
            allFiles << name + "=earlier";
        }
        // The plus binds tighter than the stream operator, so the two markers and the hundred
        // files form one list for the first column. Each marker holds the names separated by line
        // breaks.
        QTest::newRow("a server that reports every name as taken")
            << QStringList {".no-overwrite=" + all.join('\n'), ".listing-hidden=" + all.join('\n')} + allFiles << ""
            << all << -2;
    }
    void reportNameSearch()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, reported);
        QFETCH(QStringList, onServer);
        QFETCH(int, code);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        // Has to be set before the program starts. The two seconds are what ends the row whose
        // server stalls; the limit on the whole click below is wider because download and copy are
        // in it too.
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        publishNewVersion();
        const QString upload = m_server.file(false, kUpload);
        // The text before the first equals sign is the file's name and all after it the content,
        // so ".upload-stall=" makes an empty marker and ".upload-cut=5" one that holds 5.
        for (const QString &file : files)
            QVERIFY(writeAll(upload + "/" + file.section('=', 0, 0), file.section('=', 1).toUtf8()));
        QVERIFY(startProgram());

        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QString::number(elapsed.elapsed())));
        // The window ends on the success lines in every row, also where no report went up. The
        // extra parentheses keep the macro from splitting its arguments at the comma inside the
        // braces.
        QCOMPARE(shownLines(m_window).mid(shownLines(m_window).size() - 2),
            (QStringList {"Kolm-chart-DB は、バージョンアップされました。", "【終了】ボタンをクリックしてください。"}));
        // Hidden files are not asked for, so the markers, whose names begin with a dot, stay out
        // of the comparison.
        QCOMPARE(QDir(upload).entryList(QDir::Files, QDir::Name), onServer);
        if (!reported.isEmpty()) {
            QStringList report;
            QVERIFY(platform::readTextLines(upload + "/" + reported, report));
            QCOMPARE(report.value(0), "＜＜ＫＯＬＭ－Ｃｈａｒｔ－ＤＢ　バージョンアップ結果 ： " + reported + "＞＞");
            QCOMPARE(readAll(upload + "/" + onServer.first()), QByteArray("earlier"));
        }
        // One name tried, no second pass.
        QCOMPARE(clock.pauses, QList<int> {});
        QStringList log;
        QVERIFY(platform::readTextLines(folder.file("Log_KolmDB.txt"), log));
        const QStringList failures = log.filter("結果報告のファイル名を確保できませんでした。");
        // For -2 the log must name the last file tried: onServer.value(4) is the fifth name,
        // ending in _04.txt, which shows that the search gave up after five of the hundred.
        if (code == 0) {
            QCOMPARE(failures, QStringList {});
        } else if (code == -2) {
            // Five names proved taken one after another.
            QCOMPARE(failures,
                QStringList {
                    "2024/01/31 09:05 結果報告のファイル名を確保できませんでした。 すべて使用中です。 ［ファイル："
                    + onServer.value(4) + "］"});
        } else {
            QCOMPARE(failures.size(), 1);
            // With a known code the closing bracket is part of the expected text, so 28 cannot
            // pass for a longer number. With -1 the text stops right before the number.
            const QString head = "2024/01/31 09:05 結果報告のファイル名を確保できませんでした。 ［エラー番号："
                + (code > 0 ? QString::number(code) + "］" : QString());
            QVERIFY2(failures[0].startsWith(head), qPrintable(failures[0]));
            QVERIFY2(failures[0].endsWith(" ［ファイル：" + onServer.first() + "］"), qPrintable(failures[0]));
        }
        const QStringList left = QDir(folder.path()).entryList({"123456_*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(prompt.shown.isEmpty());
    }

    // A server that never answers QUIT, or drips a byte now and then after
    // it: the report-name search, the end of its connection included, is
    // over within the short time, and the window keeps painting and says
    // what it waits for meanwhile.
    void reportNameSearchEndsInTime_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::newRow("a server that never answers QUIT") << ".quit-silent";
        QTest::newRow("a server that drips after QUIT") << ".quit-drip";
    }
    // Calls the name search alone, without a download or a copy, so that the measured time is that
    // of the search and the end of its connection.
    void reportNameSearchEndsInTime()
    {
        QFETCH(QString, marker);
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        QVERIFY(startProgram());
        const QString upload = m_server.file(false, kUpload);
        // The marker is written once the start is over, so the start's own connections are not
        // slowed by it.
        QVERIFY(writeAll(upload + "/" + marker, ""));

        // Asks for a repaint every 100 ms. Timer and paint events get through only if the search
        // lets the event loop run while it waits, so a blocked window would show up as a paint
        // count near zero.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (m_window)
                m_window->lstL->viewport()->update();
        });
        // Created after the start, so that only paints and status texts from the search itself are
        // counted.
        PaintWatch<DFrmVersionUp> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        const QString name = m_window->ReserveResultName("123456");
        const qint64 took = elapsed.elapsed();
        tick.stop();

        QCOMPARE(name, QStringLiteral("123456_20240131_090500_00.txt"));
        // A name is reserved by uploading this one line under it; finding it there shows that the
        // upload was complete before the slow QUIT.
        QCOMPARE(readAll(upload + "/" + name), QByteArray("GetResultFileName\r\n"));
        // The lower bound shows that the end of the connection was really waited for, the upper
        // one is the short time of two seconds plus some slack. Half a second at one tick per 100
        // ms allows for the five paints asked for next.
        QVERIFY2(took >= 500 && took < 3000, qPrintable(QString::number(took)));
        QVERIFY2(watch.paints >= 5, qPrintable(QString::number(watch.paints)));
        QVERIFY2(watch.statuses.contains("サーバとの接続を終了しています。"), qPrintable(watch.statuses.join('\n')));
        QVERIFY(!readAll(m_folder->file("Log_KolmDB.txt")).contains("結果報告のファイル名を確保できませんでした。"));
        QVERIFY(prompt.shown.isEmpty());
    }

    void uploadFolderRefusingWrites()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        QVERIFY(startProgram());
        // The folder goes only after the start, so the program comes up normally and it is the
        // report that meets the refusal.
        QVERIFY(QDir(m_server.file(false, kUpload)).removeRecursively());
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(m_window->SendResultReport(), -2);
        QVERIFY(elapsed.elapsed() < 60000);
        // The refusal is the same for every name: nothing more is tried.
        QCOMPARE(clock.pauses, QList<int> {});
        QVERIFY(QDir(folder.path()).entryList({"123456_*"}, QDir::Files).isEmpty());
    }

    void logButtons()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        installOldVersion();
        QVERIFY(startProgram());
        // The removal must succeed, so this also requires that the start alone has already written
        // a log.
        QVERIFY(QFile::remove(folder.file("Log_KolmDB.txt")));
        QTest::mouseClick(m_window->CmdShowLog, Qt::LeftButton);
        QCOMPARE(prompt.last().title, QStringLiteral("ファイルなし"));
        QCOMPARE(prompt.last().text, "ログファイルが見つかりません。\r\n\r\n" + folder.file("Log_KolmDB.txt"));

        m_window->AddLogLine("一行");
        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled. Cancel must leave the lines in place; OK then empties
        // both the list and the file.
        prompt.answers.enqueue(platform::vbCancel);
        QTest::mouseClick(m_window->CmdDeleteLog, Qt::LeftButton);
        QCOMPARE(prompt.last().text, QStringLiteral("ログファイルをクリアします。よろしいですか？"));
        QVERIFY(m_window->lstL->count() > 0);
        prompt.answers.enqueue(platform::vbOK);
        QTest::mouseClick(m_window->CmdDeleteLog, Qt::LeftButton);
        QCOMPARE(m_window->lstL->count(), 0);
        QCOMPARE(QFileInfo(folder.file("Log_KolmDB.txt")).size(), 0);
    }

    void logShown_data()
    {
        QTest::addColumn<QString>("kind"); // what lies under the log's name
        QTest::addColumn<QString>("message"); // title|text; empty: the window shows the log
        QTest::newRow("CP932 log") << "log"
                                   << "";
        QTest::newRow("too large") << "large"
                                   << "";
        // Not taken for the log at all, and nothing waits on it.
        QTest::newRow("not a plain file") << "fifo"
                                          << "ファイルなし|ログファイルが見つかりません。\r\n\r\n%LOG%";
    }

    // The log is CP932: the program shows it in its own read-only window.
    void logShown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        installOldVersion();
        QVERIFY(startProgram());
        const QString log = folder.file("Log_KolmDB.txt");
        // The table is filled before init() runs for a row, so it carries %LOG% in place of the
        // path, which is put in here.
        message.replace("%LOG%", log);
        QVERIFY(QFile::remove(log));
        const QByteArray last = platform::encodeCp932(QStringLiteral("2026/12/17 10:00:05 バージョンアップ完了\r\n"));
        // The program writes its log as it closes: a pipe left there would hold it.
        auto removePipe = qScopeGuard([log] { QFile::remove(log); });
        if (kind == "fifo") {
            // Opening a pipe for reading normally blocks until somebody writes to it, so a program
            // that opened the log without looking at its type would hang in the click.
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        } else {
            // The file lives in this block only: its end closes the file and writes out what is
            // buffered, before the click reads it.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The filler alone exceeds the size the window shows, because the loop stops only when
            // the bytes written are above that limit. The last line then comes on top.
            if (kind == "large") {
                const QByteArray line = platform::encodeCp932(QStringLiteral("2026/12/16 09:00:00 接続\r\n"));
                for (qint64 written = 0; written <= platform::kTextFileShownBytes; written += line.size())
                    file.write(line);
            }
            file.write(last);
        }
        prompt.shown.clear();
        QTest::mouseClick(m_window->CmdShowLog, Qt::LeftButton);
        // Looked up as a child of the main window; the result is null when no log window was
        // opened, which is what the pipe row expects.
        auto *window = m_window->findChild<platform::TextFileWindow *>();
        if (!message.isEmpty()) {
            QVERIFY(!window);
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().title + '|' + prompt.last().text, message);
            return;
        }
        QVERIFY(window);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Log_KolmDB.txt"));
        const QString text = window->TxtText->toPlainText();
        // The text widget gives back plain line feeds where the file has CR LF. A log that is too
        // large must still show its end, where the newest entry is.
        QVERIFY(text.endsWith(QStringLiteral("2026/12/17 10:00:05 バージョンアップ完了\n")));
        if (kind == "log")
            QCOMPARE(text, QStringLiteral("2026/12/17 10:00:05 バージョンアップ完了\n"));
        // The note appears only when the log is too large, and stays hidden when the text is the
        // whole file.
        QCOMPARE(window->LblNote->isVisible(), kind == "large");
        QTest::mouseClick(window->CmdClose, Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }
};

// The test class is declared in this source file, so the code moc generates for it is included
// below, after the declaration.
QTEST_MAIN(tst_DFrmVersionUpReport)
#include "tst_DFrmVersionUpReport.moc"
