/*
 * Exercises the file, folder, access log and process helpers of Common.h on real files below a
 * folder that TestProgramFolder supplies. A typical test lays out its files with writeFile, calls
 * the helper, then reads the disk back, so both the returned value and what is left on disk count.
 * FakePrompt gathers messages in shown, which tells a silent refusal from a reported error.
 * FakeClock fixes the time of day and records pauses, so log lines and waits can be compared
 * exactly. Both fakes are set up before the call they observe.
 */
#include "Common.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// Makes the parent folders first, because QFile does not create them. The file closes when it goes
// out of scope, so the bytes are written out before the caller goes on. A failing QVERIFY returns
// from this function only: the test is marked as failed, but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file. The tests therefore
// compare with non-empty bytes, so a missing file fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it runs first and fills a table, and the slot without the suffix then runs once per row, reading
// the row with QFETCH.
class tst_CommonFile : public QObject
{
    Q_OBJECT
private slots:
    void copyFile()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString a = folder.file(QStringLiteral("a.mdb"));
        const QString b = folder.file(QStringLiteral("b.mdb"));
        writeFile(a, "new");

        // Onto itself: refused, nothing touched, nothing said.
        QVERIFY(!CopyFile(a, a));
        QCOMPARE(readFile(a), QByteArray("new"));
        QVERIFY(prompt.shown.isEmpty());

        // A read-only target is replaced.
        writeFile(b, "old");
        // Without the write permission, opening the old b for writing would be refused to an
        // ordinary user, so this case needs more than overwriting the bytes in place.
        QFile::setPermissions(b, QFileDevice::ReadOwner);
        QVERIFY(CopyFile(a, b));
        QCOMPARE(readFile(b), QByteArray("new"));

        // A target name that cannot take the file (a folder is in the way):
        // reported, the folder stays, no copy is left beside it.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("c.mdb")));
        QVERIFY(!CopyFile(a, folder.file(QStringLiteral("c.mdb"))));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("c.mdb"))).isDir());
        QCOMPARE(prompt.shown.size(), 1);
        // Emptied so that the count of 1 below stands for the missing source alone, not for the
        // blocked target above.
        prompt.shown.clear();

        // A missing source is reported and the target stays as it was.
        QVERIFY(!CopyFile(folder.file(QStringLiteral("missing.mdb")), b));
        QCOMPARE(readFile(b), QByteArray("new"));
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("ファイルコピー(CopyFile)でエラーが発生しました。\r\n\r\n<")));
        QCOMPARE(prompt.last().style, 0);
        // Hidden files are listed as well, so a leftover with "copying" in its name is found even
        // if it begins with a dot. None may remain after the successful copy or after the failed
        // ones.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("copying")),
                 QStringList());
    }

    void deleteAndRename()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        // Deleting something absent is judged differently for files and folders: a missing file or
        // a blank name gives false, while a missing folder gives true because the wanted state
        // already holds. None of the three raises a message.
        QVERIFY(!DeleteFile(folder.file(QStringLiteral("none.txt"))));
        QVERIFY(!DeleteFile(QStringLiteral("  ")));
        QVERIFY(DeleteFolder(folder.file(QStringLiteral("nofolder"))));
        QVERIFY(prompt.shown.isEmpty());

        const QString x = folder.file(QStringLiteral("a/x.mdb"));
        writeFile(x, "x");
        // Only the name is taken from the new path: the file stays in its folder.
        QVERIFY(RenameFile(x, folder.file(QStringLiteral("b/y.mdb"))));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("a/y.mdb"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("b/y.mdb"))));
        // Renaming to the present name gives false, and so does renaming to a name already taken.
        // In the second case z.mdb must still hold "z", which shows that the existing file was not
        // overwritten.
        QVERIFY(!RenameFile(folder.file(QStringLiteral("a/y.mdb")), folder.file(QStringLiteral("a/y.mdb"))));
        writeFile(folder.file(QStringLiteral("a/z.mdb")), "z");
        QVERIFY(!RenameFile(folder.file(QStringLiteral("a/y.mdb")), folder.file(QStringLiteral("a/z.mdb"))));
        QCOMPARE(readFile(folder.file(QStringLiteral("a/z.mdb"))), QByteArray("z"));

        QVERIFY(DeleteFile(folder.file(QStringLiteral("a/z.mdb"))));
        // The folder still contains y.mdb at this point, so the deletion has to take the contents
        // along, and the trailing slash must not get in its way.
        QVERIFY(DeleteFolder(folder.file(QStringLiteral("a/"))));
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("a"))));
        // A missing file has size -1, which keeps it apart from an empty file with size 0.
        QCOMPARE(GetFileSize(folder.file(QStringLiteral("a/z.mdb"))), -1);
    }

    // The fileName column is for GetFileName, while folder and name are for SplitPath. They differ
    // for a bare name: "abc.txt" has no separator, so GetFileName gives nothing, yet SplitPath
    // puts the whole text into name.
    void pathTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare name") << QStringLiteral("abc.txt") << QString() << QString() << QStringLiteral("abc.txt");
        // The blanks around the path must be trimmed before it is split, otherwise the name would
        // come out as "x.mdb ".
        QTest::newRow("full path") << QStringLiteral(" /d/a/x.mdb ") << QStringLiteral("x.mdb")
                                   << QStringLiteral("/d/a") << QStringLiteral("x.mdb");
        // A trailing slash means that there is no name part: the folder is "/d/a" without the
        // slash and the name stays empty.
        QTest::newRow("folder only") << QStringLiteral("/d/a/") << QString() << QStringLiteral("/d/a") << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << QString() << QString() << QString();
    }
    void pathTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(GetFileName(path), fileName);
        // Both outputs start as "x", so a row that expects empty text passes only if SplitPath
        // really assigns them. The function returns false for all four rows, including those it
        // splits, so callers cannot read success from the result.
        QString f = QStringLiteral("x");
        QString n = QStringLiteral("x");
        QVERIFY(!SplitPath(path, f, n));
        QCOMPARE(f, folder);
        QCOMPARE(n, name);
    }

    // Attribute 0 asks for files and 16 for folders. The found column holds the bare name as it is
    // spelled on disk, without the folder part, and is empty when there is no match.
    void checkDir_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<QString>("found");
        QTest::newRow("pattern finds the name on disk") << QStringLiteral("data/kolm*.mdb") << 0
                                                        << QStringLiteral("Kolm-DB-123456.MDB");
        QTest::newRow("question mark") << QStringLiteral("data/kolm-db-??????.MDB") << 0
                                       << QStringLiteral("Kolm-DB-123456.MDB");
        // Two files in data match *.mdb, but the attribute 16 rules them out, and the folder Sub
        // does not match the pattern. The result is therefore empty.
        QTest::newRow("pattern with folder attribute") << QStringLiteral("data/*.mdb") << 16 << QString();
        QTest::newRow("exact name") << QStringLiteral("data/A.MDB") << 0 << QStringLiteral("A.MDB");
        // The path says a.mdb while the file is A.MDB. The lookup ignores case, even where the
        // file system does not, and answers with the spelling on disk.
        QTest::newRow("other case") << QStringLiteral("data/a.mdb") << 0 << QStringLiteral("A.MDB");
        QTest::newRow("folder") << QStringLiteral("data/Sub") << 16 << QStringLiteral("Sub");
        QTest::newRow("folder is no file") << QStringLiteral("data/Sub") << 0 << QString();
        QTest::newRow("missing") << QStringLiteral("data/none.mdb") << 0 << QString();
        QTest::newRow("missing folder") << QStringLiteral("nowhere/*.mdb") << 0 << QString();
        QTest::newRow("blank") << QStringLiteral(" ") << 0 << QString();
    }
    void checkDir()
    {
        QFETCH(QString, path);
        QFETCH(int, attributes);
        QFETCH(QString, found);
        TestProgramFolder folder;
        FakePrompt prompt;
        writeFile(folder.file(QStringLiteral("data/Kolm-DB-123456.MDB")), "");
        writeFile(folder.file(QStringLiteral("data/A.MDB")), "");
        writeFile(folder.file(QStringLiteral("data/notes.txt")), "");
        QDir(folder.path()).mkpath(QStringLiteral("data/Sub"));
        // The blank path goes in unchanged. Joined to the test folder it would no longer be blank,
        // and the row would test something else.
        const QString full = path.trimmed().isEmpty() ? path : folder.file(path);
        QCOMPARE(CheckDir(full, attributes), found.isEmpty() ? QString() : found);
        QVERIFY(prompt.shown.isEmpty());
    }

    void makeFolder()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        // The second call finds the folder already there and still succeeds, so callers may ask
        // for a folder without looking first.
        QVERIFY(MakeFolder(folder.file(QStringLiteral("one"))));
        QVERIFY(MakeFolder(folder.file(QStringLiteral("one"))));
        // Only the last level is made.
        QVERIFY(!MakeFolder(folder.file(QStringLiteral("two/three"))));
        QCOMPARE(prompt.shown.size(), 1);
        // The message carries the full path of the folder that could not be made, set off by blank
        // lines, with the error text after it starting at "<".
        QVERIFY(prompt.last().text.contains(QStringLiteral("\r\n\r\nフォルダ名：") + folder.file(QStringLiteral("two/three")) +
                                            QStringLiteral("\r\n\r\n<")));
        // A network path fails quietly.
        QVERIFY(!MakeFolder(QStringLiteral("//server/share/x")));
        QCOMPARE(prompt.shown.size(), 1);
    }

    void copyFolder()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        const QString source = folder.file(QStringLiteral("src"));
        writeFile(folder.file(QStringLiteral("src/a.txt")), "a");
        writeFile(folder.file(QStringLiteral("src/sub/b.txt")), "b");
        // Writing stale.txt also creates x, y and z, so the mode 1 copy meets an existing
        // destination with old contents in it.
        const QString target = folder.file(QStringLiteral("x/y/z"));
        writeFile(folder.file(QStringLiteral("x/y/z/stale.txt")), "stale");

        // Mode 1 starts the destination afresh and receives the contents.
        QVERIFY(CopyFolder(source, target, 1));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("x/y/z/stale.txt"))));
        QCOMPARE(readFile(folder.file(QStringLiteral("x/y/z/a.txt"))), QByteArray("a"));
        QCOMPARE(readFile(folder.file(QStringLiteral("x/y/z/sub/b.txt"))), QByteArray("b"));
        QCOMPARE(clock.pauses, QList<int>({1000, 1000})); // the delete, then the one level made again

        // Missing levels are made one by one; a trailing separator receives the folder itself.
        clock.pauses.clear();
        QVERIFY(CopyFolder(source, folder.file(QStringLiteral("p/q/")), 0));
        // One pause of 1000 ms belongs to making p and one to making q. The src folder that the
        // copy creates below them adds none.
        QCOMPARE(clock.pauses, QList<int>({1000, 1000}));
        QCOMPARE(readFile(folder.file(QStringLiteral("p/q/src/a.txt"))), QByteArray("a"));
        // Copying again overwrites.
        writeFile(folder.file(QStringLiteral("src/a.txt")), "a2");
        // The destination exists by now and mode 0 does not clear it, so a.txt changes from "a" to
        // "a2" by being overwritten.
        QVERIFY(CopyFolder(source, folder.file(QStringLiteral("p/q/")), 0));
        QCOMPARE(readFile(folder.file(QStringLiteral("p/q/src/a.txt"))), QByteArray("a2"));
        QVERIFY(prompt.shown.isEmpty());
    }

    // Rows name a destination by keyword because the actual paths are known only once the test has
    // its folder. The test slot turns the keyword into a path, and its last branch stands for
    // "root".
    void copyFolderNeverDeletesWhatHoldsTheUsersFiles_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("program folder") << QStringLiteral("program");
        QTest::newRow("folder holding the program folder") << QStringLiteral("parent");
        QTest::newRow("desktop") << QStringLiteral("desktop");
        QTest::newRow("home") << QStringLiteral("home");
        QTest::newRow("root") << QStringLiteral("root");
    }
    void copyFolderNeverDeletesWhatHoldsTheUsersFiles()
    {
        QFETCH(QString, which);
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        writeFile(folder.file(QStringLiteral("src/a.txt")), "a");
        // The two keep.txt files are witnesses, one in the program folder and one on the desktop.
        // Mode 1 deletes the destination before copying, so the refusal has to come before that
        // step for them to survive.
        writeFile(folder.file(QStringLiteral("keep.txt")), "keep");
        writeFile(folder.desktop() + QStringLiteral("/keep.txt"), "keep");
        const QString destination = which == QLatin1String("program") ? folder.path()
                                    : which == QLatin1String("parent") ? QFileInfo(folder.path()).absolutePath()
                                    : which == QLatin1String("desktop") ? folder.desktop()
                                    : which == QLatin1String("home")    ? QDir::homePath()
                                                                        : QStringLiteral("/");
        QVERIFY(!CopyFolder(folder.file(QStringLiteral("src")), destination, 1));
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("フォルダ間ファイルコピー(CopyFolder)でエラーが発生しました。")));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("keep.txt"))));
        QVERIFY(QFile::exists(folder.desktop() + QStringLiteral("/keep.txt")));
    }

    void accessLog()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        // The hour 9 and the month 1 have one digit, so the expected "2024/01/31 09:05" also
        // proves the padding with zeros.
        FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        WriteAccessLog(QStringLiteral("123456"));
        WriteAccessLog(QStringLiteral("ログイン"));
        const QString log = folder.file(QStringLiteral("Log_Access.txt"));
        // A line is the time, two blanks, the text and CR LF. The second line is expected in code
        // page 932, so its Japanese text takes two bytes per character, and it follows the first
        // line instead of replacing it.
        QCOMPARE(readFile(log), QByteArray("2024/01/31 09:05  123456\r\n") +
                                    encodeCp932(QStringLiteral("2024/01/31 09:05  ログイン")) + "\r\n");
    }

    // Rotation starts above 100000 bytes: a log of exactly 100000 is appended to, while 100001 is
    // moved aside first. With copyBlocked the size calls for rotation, but rotated stays false
    // because no copy comes about.
    void accessLogRotation_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("rotated");
        QTest::addColumn<bool>("copyBlocked");
        QTest::newRow("exactly the limit") << 100000 << false << false;
        QTest::newRow("one byte more") << 100001 << true << false;
        QTest::newRow("rotated copy cannot be made") << 100001 << false << true;
    }
    void accessLogRotation()
    {
        QFETCH(int, size);
        QFETCH(bool, rotated);
        QFETCH(bool, copyBlocked);
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(15, 30)));
        const QString log = folder.file(QStringLiteral("Log_Access.txt"));
        writeFile(log, QByteArray(size, 'x'));
        // The rotated name takes its digits from the fake clock: 2024-01-31 15:30 becomes
        // 202401311530.
        const QString copy = folder.file(QStringLiteral("Log_Access_202401311530.txt"));
        // A folder in the way of the rotated name: the copy fails.
        if (copyBlocked)
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Log_Access_202401311530.txt")));
        WriteAccessLog(QStringLiteral("a"));
        QCOMPARE(QFileInfo(copy).isFile(), rotated);
        if (rotated) {
            // The old log must be complete in the copy before the live log starts again with the
            // new line alone.
            QCOMPARE(GetFileSize(copy), size);
            QCOMPARE(readFile(log), QByteArray("2024/01/31 15:30  a\r\n"));
        } else {
            // Not emptied: its lines have nowhere else to be.
            QCOMPARE(GetFileSize(log), size + 21);
        }
        // The failed copy says so itself, as every file copy does.
        QCOMPARE(prompt.shown.size(), copyBlocked ? 1 : 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("copying")),
                 QStringList());
    }

    void runAndWait()
    {
        TestProgramFolder folder;
        FakeClock clock;
        // For sh -c, the argument after the script is $0, so "a b; c" becomes $1 and the marker
        // path $2. If the arguments were joined into one command line, the blank and the semicolon
        // would break the text apart.
        const QString marker = folder.file(QStringLiteral("done"));
        // The arguments reach the program as they are, never through a shell.
        QVERIFY(!RunAndWait(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("sleep 0.3; echo \"$1\" > \"$2\""),
                             QStringLiteral("sh"), QStringLiteral("a b; c"), marker},
                            0));
        // The marker is written only after the 0.3 second sleep, so finding it filled here proves
        // that RunAndWait waited for the end of the program. The newline comes from echo.
        QCOMPARE(readFile(marker), QByteArray("a b; c\n"));
        // The total is 2300 ms as recorded by the fake clock, although the script itself sleeps
        // only 0.3 seconds.
        QCOMPARE(clock.waitedMs, 11 * 200 + 100);
        // The result is true when the program cannot be started and false after the run above, so
        // true signals failure.
        QVERIFY(RunAndWait(folder.file(QStringLiteral("no-such-program")), {}, 1));
    }

    void specialFolders()
    {
        TestProgramFolder folder;
        QCOMPARE(GetDesktopFolder(), folder.desktop());
        // An account without a desktop folder gets one, as Windows always has it.
        QVERIFY(QDir(folder.desktop()).removeRecursively());
        QCOMPARE(GetDesktopFolder(), folder.desktop());
        QVERIFY(QFileInfo(folder.desktop()).isDir());
        // An identifier with no known folder gives empty text instead of some default folder.
        QCOMPARE(GetSpecialFolderPath(9999), QString());
        QVERIFY(!GetComputerNameText().isEmpty());
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this .cpp and has no
// header for moc to process separately.
QTEST_MAIN(tst_CommonFile)
#include "tst_CommonFile.moc"
