/*
 * Tests the helpers shared by the upload and update programs: the log with its rotation, version
 * texts, key files, name display, file and folder copies, child processes and firewall commands.
 * Most tests are tables of rows run against a temporary folder, and they check what is left on
 * disk as well as the return value. The program chosen by SetNetProgram is global state, which
 * cleanup puts back after each row. The binary also has a second role: with two environment
 * variables set, main does a single copy, so that copyFileOver_killedHalfway can kill it midway.
 */
#include "NetUtility.h"

#include "FakeClock.h"
#include "NetTestFiles.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using nettest::readAll;

namespace {

void writeAll(const QString &path, const QByteArray &bytes)
{
    // Makes the missing parents, so tests can build a tree just by naming its files.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A log of exactly size bytes, in lines as the program writes them.
QByteArray logOfSize(int size)
{
    // Whole lines have 40 bytes: 17 of date and time, 21 letters and the line end. The loop stops
    // while 40 to 79 bytes are still to fill. For 204801 it stops at 204760, and the last line
    // takes 39 letters plus the line end. The size must be at least 2.
    QByteArray bytes;
    while (bytes.size() + 80 <= size)
        bytes += "2024/01/30 10:00 " + QByteArray(21, 'x') + "\r\n";
    bytes += QByteArray(size - bytes.size() - 2, 'y') + "\r\n";
    return bytes;
}

} // namespace

class tst_NetUtility : public QObject
{
    Q_OBJECT
private slots:
    // The updater row of writeUpdateLog switches the program, and addFirewallRules expects the
    // upload program's log without choosing it, so the choice is put back here.
    void cleanup() { SetNetProgram(kUploadProgram); }

    void writeUpdateLog_data()
    {
        QTest::addColumn<bool>("versionUp");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("earlierCopy");
        QTest::addColumn<bool>("rotated");
        // The limit is 200 * 1024 = 204800 bytes, measured before the new line is added: a log of
        // exactly that size still grows, and one byte more starts a new file.
        QTest::newRow("204800 bytes stay") << false << 204800 << false << false;
        QTest::newRow("204801 bytes rotate") << false << 204801 << false << true;
        QTest::newRow("a second rotation replaces the day's copy") << false << 204801 << true << true;
        QTest::newRow("the updater's log") << true << 204801 << false << true;
    }
    void writeUpdateLog()
    {
        QFETCH(bool, versionUp);
        QFETCH(int, size);
        QFETCH(bool, earlierCopy);
        QFETCH(bool, rotated);
        platform::TestProgramFolder folder;
        // The fixed clock supplies both the 20240131 in the copy's name and the 09:05 in the new
        // line; with the real clock neither could be compared.
        platform::FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        SetNetProgram(versionUp ? kVersionUpProgram : kUploadProgram);
        const QString log = folder.file(versionUp ? "Log_KolmDB.txt" : "Log_KolmDB_Upload.txt");
        const QString copy = folder.file(versionUp ? "Log_KolmDB_20240131.txt" : "Log_KolmDB_Upload_20240131.txt");
        const QByteArray old = logOfSize(size);
        // Guards the helper itself, since a size off by one would put the row on the wrong side of
        // the limit.
        QCOMPARE(old.size(), size);
        writeAll(log, old);
        // The copy's name has only the day in it, so a second rotation on one day meets a file of
        // that name. The later check against the old log shows that it was replaced and not
        // appended to.
        if (earlierCopy)
            writeAll(copy, "an earlier copy of today\r\n");

        WriteUpdateLog(QStringLiteral("アップロード完了"));

        // The log is written in code page 932, so the expected line is encoded the same way and
        // the comparison is made in bytes.
        const QByteArray line = platform::encodeCp932(QStringLiteral("2024/01/31 09:05 アップロード完了\r\n"));
        if (rotated) {
            QCOMPARE(readAll(copy), old);
            QCOMPARE(readAll(log), line);
        } else {
            QVERIFY(!QFileInfo::exists(copy));
            QCOMPARE(readAll(log), old + line);
        }
        // Nothing else is left beside the log.
        QCOMPARE(QDir(folder.path()).entryList({"Log_*"}, QDir::Files).size(), rotated ? 2 : 1);
    }

    // The result has four numbers whatever the text: missing parts are 0 and a fifth is dropped.
    // In "1.a.3" the bad part becomes 0 and the parts after it keep their places.
    void parseVersionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("three parts") << "1.0.1" << QList<int> {1, 0, 1, 0};
        QTest::newRow("five parts") << "1.2.3.4.5" << QList<int> {1, 2, 3, 4};
        QTest::newRow("empty") << "" << QList<int> {0, 0, 0, 0};
        QTest::newRow("a part without a number") << "1.a.3" << QList<int> {1, 0, 3, 0};
        QTest::newRow("leading numbers only") << "2x.7 beta" << QList<int> {2, 7, 0, 0};
        // 40000 is above 32767, the largest signed 16-bit number. It counts as 0 instead of
        // wrapping to a negative number, and the next part is still read.
        QTest::newRow("beyond 16 bits") << "40000.1" << QList<int> {0, 1, 0, 0};
        QTest::newRow("blanks and a sign") << " 3 .-4" << QList<int> {3, -4, 0, 0};
    }
    void parseVersionText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        const auto parsed = ParseVersionText(text);
        // The extra parentheses keep the commas within the braces from being taken as separate
        // macro arguments.
        QCOMPARE((QList<int> {parsed[0], parsed[1], parsed[2], parsed[3]}), numbers);
    }

    void compareVersionText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("2 against 1.9.9.9") << "2"
                                           << "1.9.9.9" << 1;
        QTest::newRow("equal") << "1.0.1"
                               << "1.0.1" << 0;
        QTest::newRow("1.2 against 1.2.0.0") << "1.2"
                                             << "1.2.0.0" << 0;
        // The third parts differ, 2 against 10, hence -3. Compared as text, "10" would sort before
        // "2" and the sign would be wrong.
        QTest::newRow("1.0.2 against 1.0.10") << "1.0.2"
                                              << "1.0.10" << -3;
        QTest::newRow("empty against 0.0.0") << ""
                                             << "0.0.0" << 0;
        QTest::newRow("newer minor") << "1.1"
                                     << "1.0.9" << 2;
        QTest::newRow("fourth part") << "1.0.0.1"
                                     << "1.0.0" << 4;
    }
    void compareVersionText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(int(CompareVersionText(a, b)), result);
    }

    void readKeyValue_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("readable");
        // A line starting with an apostrophe is a comment, so the 9 in it must not be found.
        QTest::newRow("after a comment line") << QByteArray("'Version=9\r\nVersion=1.0.1\r\n") << "1.0.1" << true;
        QTest::newRow("blank before =") << QByteArray("Version =1.0.1\r\n") << "" << true;
        // Blanks after the equals sign belong to the value, while the row with "  Version=4  "
        // shows that blanks at the ends of the line are dropped.
        QTest::newRow("value as it stands") << QByteArray("Version= 1.0.1\r\n") << " 1.0.1" << true;
        QTest::newRow("first of two") << QByteArray("Version=1\r\nVersion=2\r\n") << "1" << true;
        QTest::newRow("key case counts") << QByteArray("version=1\r\n") << "" << true;
        QTest::newRow("blank and indented comment")
            << QByteArray("\r\n   'Version=3\r\nNote\r\n  Version=4  \r\n") << "4" << true;
        QTest::newRow("= in the value") << QByteArray("Version=a=b") << "a=b" << true;
        const QByteArray line("Version=1.0.1\r\n");
        // The padding fills the file to exactly kKeyFileMaxBytes, which is still read; one blank
        // more in the next row makes it unreadable, although the key stands in the first line.
        QTest::newRow("at the size limit") << line + QByteArray(kKeyFileMaxBytes - line.size(), ' ') << "1.0.1" << true;
        QTest::newRow("past the size limit: not read")
            << line + QByteArray(kKeyFileMaxBytes - line.size() + 1, ' ') << "" << false;
    }
    void readKeyValue()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, value);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath("VersionKolmDB.txt");
        writeAll(path, content);
        // Starts as the opposite of the expected value, so the check fails if ReadKeyValue does
        // not set the flag.
        bool wasRead = !readable;
        QCOMPARE(ReadKeyValue(path, "Version", &wasRead), value);
        QCOMPARE(wasRead, readable);
        // A missing file gives an empty value, and the flag may be left out by callers that do not
        // need to tell the two apart.
        QCOMPARE(ReadKeyValue(dir.filePath("none.txt"), "Version"), QString());
    }

    // The rows sit on both sides of each range's edge: U+007F to U+009F is hidden and U+00A0 is
    // not, U+202A to U+202E is hidden and U+202F is not, U+2066 to U+2069 is hidden and U+2065 is
    // not.
    void hiddenCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "pk-1.0.2.zip" << false << "pk-1.0.2.zip";
        QTest::newRow("Japanese") << "説明書.pdf" << false << "説明書.pdf";
        QTest::newRow("a line end") << "a\nb" << true << "a<U+000A>b";
        QTest::newRow("DEL") << "a\u007Fb" << true << "a<U+007F>b";
        QTest::newRow("first C1") << "a\u0080b" << true << "a<U+0080>b";
        QTest::newRow("next line (C1)") << "a\u0085b" << true << "a<U+0085>b";
        QTest::newRow("last C1") << "a\u009Fb" << true << "a<U+009F>b";
        QTest::newRow("no-break space") << "a\u00A0b" << false << "a\u00A0b";
        QTest::newRow("left-to-right embedding") << "a\u202Ab" << true << "a<U+202A>b";
        QTest::newRow("right-to-left override") << "exe.\u202Efdp.zip" << true << "exe.<U+202E>fdp.zip";
        QTest::newRow("after the overrides") << "a\u202Fb" << false << "a\u202Fb";
        QTest::newRow("before the isolates") << "a\u2065b" << false << "a\u2065b";
        QTest::newRow("left-to-right isolate") << "a\u2066b" << true << "a<U+2066>b";
        QTest::newRow("pop directional isolate") << "a\u2069b" << true << "a<U+2069>b";
    }
    void hiddenCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, hidden);
        QFETCH(QString, shown);
        QCOMPARE(HasHiddenCharacters(name), hidden);
        QCOMPARE(VisibleName(name), shown);
    }

    void copyFolderFiles_data()
    {
        QTest::addColumn<QString>("ownName");
        // The copy must leave out the file of the running program, which here is this test binary,
        // so the rows are built from its real name.
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QTest::newRow("as it is") << own;
        QTest::newRow("upper case") << own.toUpper();
        QTest::newRow("with .exe") << own + ".exe";
        // Name and ending both differ in case, so the match has to ignore case and an added .exe
        // at the same time.
        QTest::newRow("mixed case .EXE") << own.left(3).toUpper() + own.mid(3) + ".EXE";
    }
    void copyFolderFiles()
    {
        QFETCH(QString, ownName);
        QTemporaryDir dir;
        const QString source = dir.filePath("pf-kolmdb");
        const QString target = dir.filePath("program");
        writeAll(source + "/" + ownName, "new program");
        writeAll(source + "/DVKolmDB", "new main program");
        writeAll(source + "/sub/inner.txt", "not visited");
        writeAll(target + "/" + ownName, "running program");
        writeAll(target + "/DVKolmDB", "old main program");

        QVERIFY(CopyFolderFiles(source + "/", target + "/"));

        // The skipped file keeps its old content while its neighbour is replaced, and the copy as
        // a whole still counts as a success.
        QCOMPARE(readAll(target + "/" + ownName), QByteArray("running program"));
        QCOMPARE(readAll(target + "/DVKolmDB"), QByteArray("new main program"));
        // Only the files directly in the source are copied; the subfolder must not even be
        // created.
        QVERIFY(!QFileInfo::exists(target + "/sub"));
    }

    void copyFolderAll()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("program");
        const QString target = dir.filePath("backup");
        writeAll(source + "/a.txt", "a");
        writeAll(source + "/123456/Kolm-DB-123456.MDB", "db");
        writeAll(target + "/stale.txt", "stale");
        // With 0 as the last argument the copy is added to what the target holds, so stale.txt
        // survives; with 1 below, the old target goes first.
        QVERIFY(CopyFolderAll(source, target, 0));
        QVERIFY(QFileInfo::exists(target + "/stale.txt")); // merged
        QCOMPARE(readAll(target + "/123456/Kolm-DB-123456.MDB"), QByteArray("db"));
        QVERIFY(CopyFolderAll(source + "/", target + "/", 1));
        QVERIFY(!QFileInfo::exists(target + "/stale.txt")); // replaced
        QCOMPARE(readAll(target + "/a.txt"), QByteArray("a"));
        // A missing source is reported as a failure.
        QVERIFY(!CopyFolderAll(dir.filePath("none"), target, 0));
        QVERIFY(RemoveFolder(target + "/"));
        QVERIFY(!QFileInfo::exists(target));
        // Removing a folder that is already gone succeeds, so callers can clean up without looking
        // first.
        QVERIFY(RemoveFolder(target));
    }

    void makeFolderPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asFile");
        QTest::newRow("missing parents") << "tmpDLKolmDB/a/b/pf-kolmdb" << false;
        QTest::newRow("trailing separator") << "tmpSVKolmDB/x/" << false;
        QTest::newRow("a file of that name") << "exists.txt" << true;
    }
    void makeFolderPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, asFile);
        QTemporaryDir dir;
        const QString full = dir.filePath(path);
        if (asFile)
            writeAll(full, "x");
        // A file already under that name must stay a file: the call neither replaces it nor makes
        // a folder beside it.
        MakeFolderPath(full);
        QCOMPARE(QFileInfo(full).isDir(), !asFile);
        QCOMPARE(QFileInfo(full).isFile(), asFile);
    }

    // The result tells whether the program ran to its end, and the exit code is separate: a child
    // that exits with 3 still gives result 0. A crash also gives 0, with -1 as exit code.
    void runAndWaitHidden_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("ends well") << "/bin/sh" << QStringList {"-c", "exit 0"} << kRunLimitMs << 0 << 0;
        QTest::newRow("a failing child") << "/bin/sh" << QStringList {"-c", "exit 3"} << kRunLimitMs << 0 << 3;
        QTest::newRow("a crashing child") << "/bin/sh" << QStringList {"-c", "kill -9 $$"} << kRunLimitMs << 0 << -1;
        QTest::newRow("no such program") << "/nonexistent/7za" << QStringList {} << kRunLimitMs << -1 << -1;
        // The child would sleep for 30 seconds and the limit is 200 ms, so the check for under 10
        // seconds shows that it was not waited for.
        QTest::newRow("stopped at the limit") << "/bin/sleep" << QStringList {"30"} << 200 << -1 << -1;
    }
    void runAndWaitHidden()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, limitMs);
        QFETCH(int, result);
        QFETCH(int, exitCode);
        QElapsedTimer elapsed;
        elapsed.start();
        // 99 is in none of the rows, so it shows up if the call returns without setting the code.
        int code = 99;
        QCOMPARE(int(RunAndWaitHidden(program, arguments, &code, limitMs)), result);
        QCOMPARE(code, exitCode);
        QVERIFY(elapsed.elapsed() < 10000);
    }

    void copyFileOver_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("readOnlyTarget");
        QTest::addColumn<bool>("copied");
        QTest::newRow("over an existing file") << "new.txt" << false << true;
        QTest::newRow("over a read-only file") << "new.txt" << true << true;
        // Copying a file onto itself must fail and leave the content alone, where truncating the
        // target first would destroy the source.
        QTest::newRow("onto itself") << "target.txt" << false << false;
        QTest::newRow("missing source") << "none.txt" << false << false;
        QTest::newRow("source a folder") << "folder" << false << false;
    }
    void copyFileOver()
    {
        QFETCH(QString, source);
        QFETCH(bool, readOnlyTarget);
        QFETCH(bool, copied);
        QTemporaryDir dir;
        writeAll(dir.filePath("new.txt"), "new content");
        QDir(dir.path()).mkdir("folder");
        const QString target = dir.filePath("target.txt");
        writeAll(target, "old content");
        // Takes away the owner's write permission; the copy must replace such a file all the same.
        if (readOnlyTarget)
            QFile::setPermissions(target, QFileDevice::ReadOwner);

        QCOMPARE(CopyFileOver(dir.filePath(source), target), copied);
        QCOMPARE(readAll(target), copied ? QByteArray("new content") : QByteArray("old content"));
        // new.txt and target.txt are the two files in each row. A third would be a temporary file
        // left by the copy; the subfolder is not counted.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // A copy whose program dies half-way (here: killed while it still reads
    // the source) leaves the target as it was.
    void copyFileOver_killedHalfway()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("source.fifo");
        const QString target = dir.filePath("target.bin");
        writeAll(target, "old content that must stay whole");
        // A named pipe as source lets the test decide how far the copy gets, since the child waits
        // whenever the pipe is empty and still open for writing.
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NETUTIL_COPY_SOURCE", source);
        environment.insert("NETUTIL_COPY_TARGET", target);
        child.setProcessEnvironment(environment);
        // Starts this same binary, where the two variables make main copy instead of running the
        // tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());

        int fifo = -1;
        // Opening a pipe for writing without blocking fails until somebody reads from it, so
        // success also proves that the child has opened the source.
        QVERIFY(QTest::qWaitFor([&] {
            fifo = ::open(QFile::encodeName(source).constData(), O_WRONLY | O_NONBLOCK);
            return fifo >= 0;
        }));
        const QByteArray half(200000, 'n');
        qint64 written = 0;
        QVERIFY(QTest::qWaitFor([&] {
            // A full pipe makes the write fail at once and a part may be accepted, so the position
            // moves only by what was taken and the rest is tried again.
            const ssize_t n = ::write(fifo, half.constData() + written, size_t(half.size() - written));
            if (n > 0)
                written += n;
            return written == half.size();
        }));
        // The pipe holds far less than was written: the child has copied most
        // of it and waits for the rest.
        child.kill();
        // The write end is closed only after the child has ended. Closed before, it would give the
        // child an end of file, and the copy could finish as if it were whole.
        QVERIFY(child.waitForFinished());
        ::close(fifo);

        QCOMPARE(readAll(target), QByteArray("old content that must stay whole"));
    }

    void addFirewallRules()
    {
        platform::TestProgramFolder folder;
        platform::FakeClock clock;
        // The commands are checked through the log: one delete and then one add for each of the
        // two protocols.
        AddFirewallRules();
        QStringList lines;
        QVERIFY(platform::readTextLines(folder.file("Log_KolmDB_Upload.txt"), lines));
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("delete rule name=\"Kolm-DB アップロード\""));
        // The order of TCP and UDP is left open, but each must occur exactly once with the full
        // program path and the private profile.
        for (const QString &protocol : {QStringLiteral("TCP"), QStringLiteral("UDP")}) {
            QVERIFY(lines
                        .filter("add rule name=\"Kolm-DB アップロード\" program=\"C:\\Program Files\\Kolm-DB\\"
                                "DVKolmDBUpload.exe\" protocol="
                            + protocol + " dir=in action=allow profile=private")
                        .size()
                == 1);
        }
        QVERIFY(!IsWow64());
    }
};

int main(int argc, char *argv[])
{
    // The half-way copy runs in a child of this test, which the test kills.
    if (qEnvironmentVariableIsSet("NETUTIL_COPY_SOURCE"))
        return CopyFileOver(qEnvironmentVariable("NETUTIL_COPY_SOURCE"), qEnvironmentVariable("NETUTIL_COPY_TARGET"))
            ? 0
            : 1;
    // Created after the check for the copy role, so the child does without it, and before the
    // tests, which ask QCoreApplication for the path of this binary.
    QApplication app(argc, argv);
    tst_NetUtility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NetUtility.moc"
