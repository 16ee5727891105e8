/*
 * Drives the save helper against a scripted window and real files in a test program folder, with
 * no real dialog or printer. A test sets when the fake window appears, takes activation and
 * closes, calls the run, then compares its counts, the text sent, the log bytes and the files left
 * on disk. The clock and prompt fakes are created before the run, so that waits can be counted and
 * message boxes noticed. Other tests cover the choice of target, the return of sheets left aside,
 * folder creation and file deletion.
 */
#include "Automation.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "PdfSaveHelper.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace platform;
using namespace pdfsave;

namespace {

// A dialog that shows up, takes activation and closes on Enter as scripted.
struct FakeWindows : WindowAutomation
{
    int appearsAtCheck = -1; // never when negative
    int activatesAtAttempt = 0; // never when negative
    int closesAfterChecks = 0; // checks after Enter that still see it; negative: never
    int checks = 0;
    int attempts = 0;
    // Doubles as the phase marker: -1 until Enter is sent, then the number of checks made since.
    int checksAfterEnter = -1;
    QStringList typed;
    int enters = 0;
    std::function<void()> onFound;
    std::function<void()> onEnter;

    bool windowExists(const QString &title) override
    {
        // Another title is answered before any counter moves, so a search for the wrong window
        // would show up as a dialog that is never found.
        if (title != dialogTitle())
            return false;
        // With closesAfterChecks at 2, the checks that see 0 and 1 still find the window and the
        // one that sees 2 does not, which gives nk=2.
        if (checksAfterEnter >= 0) {
            const int seen = checksAfterEnter++;
            return closesAfterChecks < 0 || seen < closesAfterChecks;
        }
        // The sign is tested first, so a dialog that never appears leaves checks at 0. The
        // increment happens after the comparison: with 0 the very first check succeeds.
        const bool found = appearsAtCheck >= 0 && checks++ >= appearsAtCheck;
        if (found && onFound)
            onFound();
        return found;
    }
    bool activateWindow(const QString &) override
    {
        return activatesAtAttempt >= 0 && attempts++ >= activatesAtAttempt;
    }
    bool sendText(const QString &, const QString &text) override
    {
        typed.append(text);
        return true;
    }
    bool sendEnter(const QString &) override
    {
        // The callback comes before the state changes, so it sees the files exactly as they are
        // when the dialog would receive Enter.
        if (onEnter)
            onEnter();
        ++enters;
        checksAfterEnter = 0;
        return true;
    }
};

// The marker keeps a file that cannot be opened apart from an empty one. Opening follows links, so
// a link yields the bytes of its target.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, and each pass
// builds its own folder and fakes, so no row depends on another.
class tst_PdfSaveHelper : public QObject
{
    Q_OBJECT

private slots:
    void target_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("defaults");
        QTest::newRow("none") << QStringList() << true;
        QTest::newRow("one") << QStringList{"/a"} << true;
        QTest::newRow("three") << QStringList{"/a", "b.pdf", "c"} << true;
        QTest::newRow("twelve") << QStringList(12, QStringLiteral("x")) << true;
        QTest::newRow("two") << QStringList{"/a", "b.pdf"} << false;
        // Spaces and quotes at the edges must survive: the arguments are taken as they are, not
        // trimmed or unquoted.
        QTest::newRow("blanks and quotes kept")
            << QStringList{"/home/u/Desktop/Kolm DB", " \"N_1 (A).pdf\" "} << false;
    }
    void target()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, defaults);
        TestProgramFolder folder;
        const Target t = targetFromArguments(arguments);
        if (defaults) {
            QCOMPARE(t.folder, folder.file(QStringLiteral("PDF")));
            QCOMPARE(t.fileName, QStringLiteral("BrenloPDF.pdf"));
        } else {
            QCOMPARE(t.folder, arguments.at(0));
            QCOMPARE(t.fileName, arguments.at(1));
            QCOMPARE(t.path(), arguments.at(0) + QLatin1Char('/') + arguments.at(1));
        }
    }

    // The waits, what is typed and the log, byte for byte.
    void run_data()
    {
        QTest::addColumn<int>("appears");
        QTest::addColumn<int>("activates");
        QTest::addColumn<int>("closes");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<int>("pauses");
        QTest::newRow("no dialog") << -1 << 0 << 0 << "nI=101 nA=0 nk=0" << 101;
        QTest::newRow("found at once, closes at once") << 0 << 0 << 0 << "nI=0 nA=0 nk=0" << 1;
        // Pauses add up as failed checks, activation attempts and checks after Enter that still
        // see the window. Here three checks fail, the second of two attempts works and two checks
        // still see it: 3 + 2 + 2 = 7.
        QTest::newRow("found late, second activation") << 3 << 1 << 2 << "nI=3 nA=1 nk=2" << 3 + 2 + 2;
        // Giving up on activation does not end the run: after 26 failed attempts the path is still
        // typed and Enter still sent, as the common branch in run() checks.
        QTest::newRow("never activates") << 0 << -1 << 0 << "nI=0 nA=26 nk=0" << 26;
        QTest::newRow("never closes") << 0 << 0 << -1 << "nI=0 nA=0 nk=51" << 1 + 51;
    }
    void run()
    {
        QFETCH(int, appears);
        QFETCH(int, activates);
        QFETCH(int, closes);
        QFETCH(QString, counts);
        QFETCH(int, pauses);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString target = folder.file(QStringLiteral("out"));
        const QString name = QStringLiteral("N_123456_(A-1)+^%~{}.pdf");
        QVERIFY(QDir().mkdir(target));
        QFile old(target + QLatin1Char('/') + name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier sheet");
        old.close();
        // An earlier run's log is replaced, not added to.
        QFile oldLog(target + QStringLiteral("/LogPDF.txt"));
        QVERIFY(oldLog.open(QIODevice::WriteOnly));
        oldLog.write("Start\r\nEnd  old\r\n");
        oldLog.close();

        const QString path = target + QLatin1Char('/') + name;
        FakeWindows windows;
        windows.appearsAtCheck = appears;
        windows.activatesAtAttempt = activates;
        windows.closesAfterChecks = closes;
        bool freeAtEnter = false;
        QByteArray asideAtEnter;
        // Taken at Enter because the end state cannot show it: by then the earlier sheet is back
        // under its name.
        windows.onEnter = [&] {
            freeAtEnter = !QFile::exists(path);
            asideAtEnter = readAll(path + QStringLiteral(".kolm.previous"));
        };
        // Qualified because inside this class the plain name run finds the test slot, not the
        // helper's function.
        const RunResult r = pdfsave::run({target, name}, windows);

        // Holds in the row without a dialog too: typed is the path the run formed, not proof that
        // anything was sent.
        QCOMPARE(r.typed, path);
        // Compared as CP932 bytes, so the encoding, the CRLF line ends and the two spaces after
        // End are all part of the expected log.
        QCOMPARE(readAll(target + QStringLiteral("/LogPDF.txt")),
                 encodeCp932(QStringLiteral("Start\r\nEnd  ") + counts + QStringLiteral(" szKey=") + path
                             + QStringLiteral("\r\n")));
        QCOMPARE(clock.pauses.size(), pauses);
        QVERIFY(prompt.shown.isEmpty());
        // Without a dialog nothing is sent, and the earlier sheet must end up under its own name
        // with no copy beside it.
        if (appears < 0) {
            QVERIFY(windows.typed.isEmpty());
            QCOMPARE(windows.enters, 0);
            QVERIFY(QFile::exists(path));
            QVERIFY(!QFile::exists(path + QStringLiteral(".kolm.previous")));
        } else {
            // Literally, whole, once: no braces around anything.
            QCOMPARE(windows.typed, QStringList{path});
            QCOMPARE(windows.enters, 1);
            // The name is free for the dialog when Enter goes; the earlier
            // sheet waits beside it meanwhile.
            QVERIFY(freeAtEnter);
            QCOMPARE(asideAtEnter, QByteArray("earlier sheet"));
            // Nothing was written under the name (no printer here): the
            // earlier sheet is back once the dialog is gone.
            QCOMPARE(readAll(path), QByteArray("earlier sheet"));
            QVERIFY(!QFile::exists(path + QStringLiteral(".kolm.previous")));
        }
    }

    // What a killed job or a cancelled dialog left aside comes back under
    // its name when the next run starts, if the name is free; a name taken
    // meanwhile keeps its file, and a link is not followed.
    void earlierSheetsLeftAsideComeBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("underName");
        QTest::addColumn<QByteArray>("aside");
        // The last two columns are what is read afterwards under the PDF's name and under the
        // aside name. Only a free name makes the sheet move; in the taken row both files stay as
        // they were.
        QTest::newRow("name free") << "free" << QByteArray("earlier sheet") << QByteArray("<missing>");
        QTest::newRow("name taken") << "taken" << QByteArray("newer sheet") << QByteArray("earlier sheet");
        // The aside name reads as "elsewhere" because the link is still there and reading follows
        // it.
        QTest::newRow("a link aside") << "link" << QByteArray("<missing>") << QByteArray("elsewhere");
    }
    void earlierSheetsLeftAsideComeBack()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, underName);
        QFETCH(QByteArray, aside);
        TestProgramFolder folder;
        FakeClock clock;
        const QString target = folder.file(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(target));
        const QString path = target + QStringLiteral("/S_123456_A-1_C_20240131_0905.pdf");
        const QString previous = path + QStringLiteral(".kolm.previous");
        auto write = [](const QString &file, const QByteArray &bytes) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        if (kind == QLatin1String("link")) {
            const QString elsewhere = folder.file(QStringLiteral("elsewhere.pdf"));
            QVERIFY(write(elsewhere, "elsewhere"));
            QVERIFY(QFile::link(elsewhere, previous));
        } else {
            QVERIFY(write(previous, "earlier sheet"));
        }
        if (kind == QLatin1String("taken"))
            QVERIFY(write(path, "newer sheet"));

        FakeWindows windows; // no dialog this time
        // The run's own target has a different file name, so the leftover is found by looking
        // through the folder rather than by the name being saved. No dialog is needed for it to
        // come back.
        pdfsave::run({target, QStringLiteral("N_123456_B-2_D_20240131_0906.pdf")}, windows);
        QCOMPARE(readAll(path), underName);
        QCOMPARE(readAll(previous), aside);
    }

    void defaultFolderIsCreated()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakeWindows windows;
        // No arguments select the defaults. The folder is made and the log written even though no
        // dialog ever appears.
        const RunResult r = pdfsave::run({}, windows);
        QCOMPARE(r.typed, folder.file(QStringLiteral("PDF/BrenloPDF.pdf")));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("PDF"))).isDir());
        QVERIFY(QFile::exists(folder.file(QStringLiteral("PDF/LogPDF.txt"))));
    }

    void missingParentIsNotCreated()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakeWindows windows;
        windows.appearsAtCheck = 0;
        // Neither a nor a/b exists. Unlike the default folder, which lacks only its last level,
        // this one would need its parent made too.
        const QString target = folder.file(QStringLiteral("a/b"));
        const RunResult r = pdfsave::run({target, QStringLiteral("x.pdf")}, windows);
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("a"))));
        // The dialog is still filled; the printer reports the bad folder.
        QCOMPARE(windows.typed, QStringList{target + QStringLiteral("/x.pdf")});
        QCOMPARE(r.nI, 0);
    }

    // Only a regular file is removed; a missing one is no error.
    void deleteFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("blank") << "blank" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("file") << "file" << true;
        QTest::newRow("read-only file") << "readonly" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link") << "link" << false;
    }
    void deleteFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        TestProgramFolder folder;
        FakePrompt prompt;
        // Serves as the link's target and stays in place for each kind, so a deletion that went
        // through the link would be noticed.
        const QString other = folder.file(QStringLiteral("other.pdf"));
        QFile(other).open(QIODevice::WriteOnly);
        QString path = folder.file(QStringLiteral("t.pdf"));
        // Two spaces rather than an empty string: a path of nothing but whitespace counts as
        // blank.
        if (kind == QLatin1String("blank"))
            path = QStringLiteral("  ");
        else if (kind == QLatin1String("file") || kind == QLatin1String("readonly")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (kind == QLatin1String("readonly"))
                QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
        } else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(other, path));
        QCOMPARE(DeleteFile(path), deleted);
        // A refusal must also leave the folder or link in place. exists() follows links and is
        // false for a dangling one, so isSymLink() is asked as well.
        if (deleted)
            QVERIFY(!QFileInfo::exists(path));
        else if (kind == QLatin1String("folder") || kind == QLatin1String("link"))
            QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        QVERIFY(QFile::exists(other));
        // Refusing a blank path, a missing file, a folder or a link is silent; the message box is
        // kept for a deletion that fails.
        QVERIFY(prompt.shown.isEmpty());
    }
};

QTEST_MAIN(tst_PdfSaveHelper)
#include "tst_PdfSaveHelper.moc"
