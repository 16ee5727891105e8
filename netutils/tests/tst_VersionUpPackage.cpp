/*
 * Checks how an update package is vetted and how its files replace those of a program folder, down
 * to undoing an update that was cut off. The first tests feed names, listings and digest lists to
 * the parsing and checking functions and touch no disk; the later ones build small trees in a
 * temporary folder and compare what is left. ReplaceFiles and RecoverInterruptedUpdate are tied
 * together by the journal: the first leaves it behind when it cannot finish, the second reads it
 * and puts back or clears away. Failing disk calls are simulated through SetJournalCallsForTests,
 * which is global state and has to be reset after use.
 */
#include "VersionUpPackage.h"

#include "UpdateJournal.h"

#include <QDir>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 64 lower-case hex digits, the length of a SHA-256 in hex. packageLists relies on both
// properties: 63 digits or capitals make a list invalid.
const QByteArray kDigest = QByteArray(64, 'a');

// Creates missing parent folders first, so a test can name a deep path directly. An mkpath that
// fails shows up as an open that fails, and a short write counts as failure too.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened yields "<missing>" rather than empty bytes, so a comparison tells a
// lost file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry below folder (links as links) with what it holds.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    // Hidden is needed because the backup folders begin with a dot, and System because broken
    // links are listed under it. Without FollowSymlinks the iterator does not descend into a
    // linked folder, so files behind a link are not counted as part of the tree.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test has to come first: isDir() looks through a link, so a link to a folder
        // would otherwise be recorded as "folder" and swapping one for the other would go
        // unnoticed.
        entries.insert(QDir(folder).relativeFilePath(path),
            info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8()
                             : (info.isDir() ? QByteArray("folder") : readFile(path)));
    }
    return entries;
}

// Calls that fail: one removal of the journal, or the sync of a given number.
int g_syncCalls = 0;
// Counted from 1, since failingSync raises the counter before comparing; 0 therefore lets every
// sync through.
int g_failingSync = 0;
// With g_failingSync at 2 the first call reaches the real fsync and the second returns -1. Later
// calls go through again, so one run has one failure.
int failingSync(int fd)
{
    if (++g_syncCalls == g_failingSync) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
// Leaves the file in place and reports it busy, whatever path is passed.
int refusingUnlink(const char *)
{
    errno = EBUSY;
    return -1;
}

// Puts the real calls back when a test function is left. QVERIFY and QCOMPARE return from the
// function on failure, so a plain call at its end would be skipped and the next test would run
// with the failing calls.
struct JournalCalls
{
    ~JournalCalls() { SetJournalCallsForTests(nullptr, nullptr); }
};

} // namespace

// Qt Test runs the private slots one after another; a slot ending in _data fills the table for the
// slot of the same name, which then runs once for each row. The tests that touch the disk make
// their own QTemporaryDir, so no row sees files of another.
class tst_VersionUpPackage : public QObject
{
    Q_OBJECT

private slots:
    void archiveEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("safe");
        QTest::newRow("a package file") << "pf-kolmdb/DVKolmDB" << false << true;
        QTest::newRow("a folder") << "pf-kolmdb" << false << true;
        // Two dots inside a name are harmless; a check that merely searched for ".." would refuse
        // this file.
        QTest::newRow("dots in a name") << "pf-kolmdb/a..b" << false << true;
        QTest::newRow("parent") << "../evil" << false << false;
        // Begins inside the package folder, but two steps up from a depth of one end outside the
        // extraction folder.
        QTest::newRow("parent further in") << "pf-kolmdb/../../evil" << false << false;
        // On Linux a backslash is an ordinary character of a name, yet the path is judged as if it
        // were a separator.
        QTest::newRow("parent by backslash") << "pf-kolmdb\\..\\..\\evil" << false << false;
        QTest::newRow("absolute") << "/abs/x" << false << false;
        QTest::newRow("absolute by backslash") << "\\abs\\x" << false << false;
        QTest::newRow("drive") << "C:/x" << false << false;
        QTest::newRow("a line break") << "pf-kolmdb/a\nb" << false << false;
        // The path alone would pass, so the link flag decides here.
        QTest::newRow("a link") << "pf-kolmdb/lib" << true << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void archiveEntries()
    {
        QFETCH(QString, path);
        QFETCH(bool, link);
        QFETCH(bool, safe);
        QCOMPARE(IsSafeArchiveEntry({path, link}), safe);
    }

    // Narrower than the rule for archive entries: the package folder, files directly in it, and
    // files directly in BMP or wave. "pf-kolmdb/docs" is harmless as a path but is still not
    // installable.
    void installableEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("installable");
        QTest::newRow("the package folder") << "pf-kolmdb" << true << true;
        QTest::newRow("a program file") << "pf-kolmdb/DVKolmDB" << false << true;
        QTest::newRow("the picture folder") << "pf-kolmdb/BMP" << true << true;
        QTest::newRow("a picture") << "pf-kolmdb/BMP/Tooth.bmp" << false << true;
        QTest::newRow("a voice prompt") << "pf-kolmdb/wave/Hello.wav" << false << true;
        QTest::newRow("another folder") << "pf-kolmdb/docs" << true << false;
        QTest::newRow("a file in another folder") << "pf-kolmdb/docs/a.txt" << false << false;
        QTest::newRow("a folder in the picture folder") << "pf-kolmdb/BMP/old" << true << false;
        QTest::newRow("deeper") << "pf-kolmdb/BMP/old/a.bmp" << false << false;
        QTest::newRow("outside the package folder") << "readme.txt" << false << false;
        // Same path as the first row with the folder flag cleared, which shows that the flag
        // counts as well as the name.
        QTest::newRow("a package folder that is a file") << "pf-kolmdb" << false << false;
        QTest::newRow("a control character") << "pf-kolmdb/a\u0001b" << false << false;
        QTest::newRow("a backslash") << "pf-kolmdb\\DVKolmDB" << false << false;
        QTest::newRow("an empty part") << "pf-kolmdb//DVKolmDB" << false << false;
        QTest::newRow("parent") << "pf-kolmdb/../x" << false << false;
    }
    void installableEntries()
    {
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(bool, installable);
        ArchiveEntry entry;
        entry.path = path;
        entry.folder = folder;
        QCOMPARE(IsInstallableEntry(entry), installable);
    }

    void extractedTrees_data()
    {
        QTest::addColumn<QStringList>("files"); // "name" a file, "name/" a folder, "name>target" a link
        // Path of the entry that is refused, relative to the tree; empty means that the tree is
        // accepted.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("program files, pictures and voices")
            << QStringList {"pf-kolmdb/DVKolmDB", "pf-kolmdb/BMP/a.bmp", "pf-kolmdb/wave/a.wav"} << "" << false;
        // An empty tree is no fault for this check.
        QTest::newRow("nothing") << QStringList {} << "" << false;
        QTest::newRow("a link") << QStringList {"pf-kolmdb/lib>/etc"} << "pf-kolmdb/lib" << false;
        QTest::newRow("a linked picture folder") << QStringList {"pf-kolmdb/BMP>/tmp"} << "pf-kolmdb/BMP" << false;
        // The fault is the folder and not the file in it: the check stops at the highest entry
        // that does not belong.
        QTest::newRow("another folder") << QStringList {"pf-kolmdb/docs/a.txt"} << "pf-kolmdb/docs" << false;
        QTest::newRow("a folder in the pictures") << QStringList {"pf-kolmdb/BMP/old/"} << "pf-kolmdb/BMP/old" << false;
        QTest::newRow("a file beside the package folder") << QStringList {"x.txt"} << "x.txt" << false;
        QTest::newRow("a control character") << QStringList {"pf-kolmdb/a\u0001b"} << "pf-kolmdb/a\u0001b" << false;
        // The trailing "|" asks for a named pipe and is stripped from the path, so the reported
        // fault carries no mark.
        QTest::newRow("a pipe") << QStringList {"pf-kolmdb/fifo|"} << "pf-kolmdb/fifo" << false;
        // The sizes add up to 300, 600, 900 and 1200 against a limit of 1000, so "d" is the entry
        // that crosses it. Naming "d" depends on the files being counted in name order.
        QTest::newRow("above the limit")
            << QStringList {"pf-kolmdb/a", "pf-kolmdb/b", "pf-kolmdb/c", "pf-kolmdb/d"} << "pf-kolmdb/d" << true;
    }
    void extractedTrees()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, fault);
        QFETCH(bool, tooLarge);
        QTemporaryDir dir;
        for (const QString &item : files) {
            // Keeps the part before ">" and drops the pipe mark: "pf-kolmdb/lib>/etc" becomes
            // "pf-kolmdb/lib". A closing "/" stays on the path of a folder.
            const QString path = dir.filePath(item.section('>', 0, 0).remove('|'));
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            if (item.endsWith('/')) {
                QVERIFY(QDir().mkpath(path));
            } else if (item.contains('>')) {
                QVERIFY(QFile::link(item.section('>', 1), path));
            } else if (item.endsWith('|')) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                // Goes out of scope at the end of this branch, which closes the file and flushes
                // the 300 bytes before the tree is measured.
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(300, 'x'));
            }
        }
        // 1000 bytes: three files of 300 pass, four do not.
        const TreeCheck check = CheckExtractedTree(dir.path(), 1000);
        QCOMPARE(check.ok, fault.isEmpty());
        QCOMPARE(check.fault, fault);
        QCOMPARE(check.tooLarge, tooLarge);
    }

    void archiveListing()
    {
        // The archiver's technical listing, as p7zip writes it.
        const QByteArray listing = "Path = pf-kolmdb\nFolder = +\nAttributes = D drwxr-xr-x\n\n"
                                   "Path = pf-kolmdb/a.txt\nFolder = -\nSize = 1234\nAttributes = V 01800000 0rw-------\n\n"
                                   "Path = pf-kolmdb/lib\nFolder = -\nAttributes =  lrwxrwxrwx\n\n"
                                   "Path = pf-kolmdb/other\nSymbolic Link = /etc\n";
        // The fourth block has no blank line after it, so the parser must also hand over an entry
        // that is ended by the end of the text.
        const QList<ArchiveEntry> entries = ParseArchiveListing(listing);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[1].path, QStringLiteral("pf-kolmdb/a.txt"));
        // The two links are recognised in different ways: the third entry by the "l" at the start
        // of its mode, the fourth by its "Symbolic Link" field, as it has no attributes. The outer
        // parentheses keep the macro from splitting the lists at their commas.
        QCOMPARE((QList<bool> {entries[0].link, entries[1].link, entries[2].link, entries[3].link}),
            (QList<bool> {false, false, true, true}));
        QCOMPARE((QList<bool> {entries[0].folder, entries[1].folder}), (QList<bool> {true, false}));
        QCOMPARE(entries[1].size, 1234);
    }

    void packageLists_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Names in key order; an empty list means that the parser must return no value at all.
        QTest::addColumn<QStringList>("names");
        // The names come back sorted by character code, so "V" precedes "p" although the text has
        // them the other way round.
        QTest::newRow("two files") << kDigest + "  pk.zip\n" + kDigest + "  VersionKolmDB.txt\n"
                                   << QStringList {"VersionKolmDB.txt", "pk.zip"};
        QTest::newRow("binary mark, CR LF") << kDigest + " *pk.zip\r\n" << QStringList {"pk.zip"};
        QTest::newRow("a name with a blank") << kDigest + "  my pk.zip\n" << QStringList {"my pk.zip"};
        QTest::newRow("a path") << kDigest + "  ../pk.zip\n" << QStringList {};
        // Both lines are well formed on their own; the repeated name makes the whole list invalid
        // instead of one line winning.
        QTest::newRow("a name twice") << kDigest + "  pk.zip\n" + kDigest + "  pk.zip\n" << QStringList {};
        QTest::newRow("the list itself") << kDigest + "  KolmDBPackage.sha256\n" << QStringList {};
        QTest::newRow("a short digest") << QByteArray(63, 'a') + "  pk.zip\n" << QStringList {};
        QTest::newRow("capital hex") << QByteArray(64, 'A') + "  pk.zip\n" << QStringList {};
        // A list without entries is refused rather than returned as an empty map.
        QTest::newRow("empty") << QByteArray("\n") << QStringList {};
    }
    void packageLists()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        const auto list = ParsePackageList(text);
        QCOMPARE(list.has_value(), !names.isEmpty());
        if (list)
            QCOMPARE(list->keys(), names);
    }

    // An update that could not remove its journal has failed: the old files
    // go back and the backups stay for as long as the journal does, so the
    // next start can still undo; once it can remove the journal, it does.
    void journalThatCannotBeRemoved()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath("program");
        QVERIFY(writeFile(root + "/DVKolmDB", "old main"));
        QVERIFY(writeFile(root + "/wave/a.wav", "old voice"));
        QVERIFY(writeFile(dir.filePath("pf/DVKolmDB"), "new main"));
        QVERIFY(writeFile(dir.filePath("pf/a.wav"), "new voice"));
        QVERIFY(writeFile(dir.filePath("pf/Manual.txt"), "new manual"));
        // Lies inside the program folder, where RecoverInterruptedUpdate later looks for it; an
        // empty result means that it could not be made.
        const QString backups = MakePrivateFolder(root, ".DVKolmDBVerUp-backup-");
        QVERIFY(!backups.isEmpty());
        // Source, target and permissions of three files. The first two replace existing files,
        // while Manual.txt is new to the program folder and so has nothing to back up.
        const QList<ReplaceStep> steps = {{dir.filePath("pf/DVKolmDB"), root + "/DVKolmDB", QFileDevice::ReadOwner},
            {dir.filePath("pf/a.wav"), root + "/wave/a.wav", QFileDevice::ReadOwner},
            {dir.filePath("pf/Manual.txt"), root + "/Manual.txt", QFileDevice::ReadOwner}};
        const QString journal = root + "/" + kUpdateJournalFile;

        JournalCalls restore;
        // Null for the sync call leaves the real one in use, so the journal is written normally
        // and the failure comes at its removal.
        SetJournalCallsForTests(nullptr, refusingUnlink);
        const ReplaceResult result = ReplaceFiles(steps, backups, journal);
        QVERIFY(!result.ok);
        QCOMPARE(result.file, journal);
        // False although the old contents are back, as the checks below show: the undo does not
        // count as finished while the journal remains.
        QVERIFY(!result.restored);
        QCOMPARE(readFile(root + "/DVKolmDB"), QByteArray("old main"));
        QCOMPARE(readFile(root + "/wave/a.wav"), QByteArray("old voice"));
        QVERIFY(!QFileInfo::exists(root + "/Manual.txt"));
        QVERIFY(QFileInfo::exists(journal));
        // Two backups for three steps, because Manual.txt had no earlier version.
        QCOMPARE(QDir(backups).entryList(QDir::Files).size(), 2);

        // Still not removable: the undo is done again, and fails.
        QCOMPARE(RecoverInterruptedUpdate(root).status, RecoveryResult::Failed);
        QVERIFY(QFileInfo::exists(journal));
        QVERIFY(QFileInfo::exists(backups));

        SetJournalCallsForTests(nullptr, nullptr);
        // The files already hold their old contents from the first undo, so this run proves that
        // undoing again is harmless and ends in the cleanup.
        QCOMPARE(RecoverInterruptedUpdate(root).status, RecoveryResult::Undone);
        QCOMPARE(readFile(root + "/DVKolmDB"), QByteArray("old main"));
        QVERIFY(!QFileInfo::exists(journal));
        QVERIFY(!QFileInfo::exists(backups));
    }

    // A journal the disk may not keep is no journal: the step fails before
    // a file is replaced, and nothing of the journal is left.
    void journalThatIsNotSynced_data()
    {
        // Number of the sync that fails: 1 is the journal's own, 2 that of its folder.
        QTest::addColumn<int>("failingSync");
        QTest::addColumn<bool>("removable");
        QTest::newRow("the journal") << 1 << true;
        QTest::newRow("its folder") << 2 << true;
        // The journal then stays, and so do the backups it names.
        QTest::newRow("its folder, journal not removable") << 2 << false;
    }
    void journalThatIsNotSynced()
    {
        QFETCH(int, failingSync);
        QFETCH(bool, removable);
        QTemporaryDir dir;
        const QString root = dir.filePath("program");
        QVERIFY(writeFile(root + "/DVKolmDB", "old main"));
        QVERIFY(writeFile(dir.filePath("pf/DVKolmDB"), "new main"));
        const QString backups = MakePrivateFolder(root, ".DVKolmDBVerUp-backup-");
        JournalCalls restore;
        // The counter is global and keeps its value between rows, so it starts over before the
        // calls are counted.
        g_syncCalls = 0;
        g_failingSync = failingSync;
        // The leading "::" is needed because the fetched local number has the same name as the
        // function.
        SetJournalCallsForTests(::failingSync, removable ? nullptr : refusingUnlink);
        const ReplaceResult result
            = ReplaceFiles({{dir.filePath("pf/DVKolmDB"), root + "/DVKolmDB", QFileDevice::ReadOwner}}, backups,
                root + "/" + kUpdateJournalFile);
        QVERIFY(!result.ok);
        QCOMPARE(result.file, root + "/" + kUpdateJournalFile);
        QCOMPARE(result.restored, removable);
        QCOMPARE(readFile(root + "/DVKolmDB"), QByteArray("old main"));
        const QStringList left
            = removable ? QStringList {"DVKolmDB"} : QStringList {"DVKolmDB", "DVKolmDBVerUp.journal"};
        // Lists files only, so the backup folder does not appear here even in the row where it
        // stays.
        QCOMPARE(QDir(root).entryList(QDir::Files | QDir::Hidden), left);
        if (!removable) {
            SetJournalCallsForTests(nullptr, nullptr);
            QCOMPARE(RecoverInterruptedUpdate(root).status, RecoveryResult::Undone);
            QCOMPARE(readFile(root + "/DVKolmDB"), QByteArray("old main"));
            // Includes hidden folders, unlike the listing above, and so shows that the backup
            // folder went together with the journal.
            QCOMPARE(
                QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {"DVKolmDB"});
        }
    }

    // Only a whole journal is followed, and only through folders of the
    // program folder: anything else leaves every file where it is, inside
    // the folder and outside.
    void journalsNotFollowed_data()
    {
        // Key that journalsNotFollowed uses to choose the damage; the error column is the exact
        // text expected back. Damage to the journal itself is reported under the journal's name,
        // damage on disk under the entry it affects.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "empty"
                               << "DVKolmDBVerUp.journal";
        QTest::newRow("cut short") << "cut"
                                   << "DVKolmDBVerUp.journal";
        QTest::newRow("a line left out") << "line"
                                         << "DVKolmDBVerUp.journal";
        QTest::newRow("an earlier journal") << "earlier"
                                            << "DVKolmDBVerUp.journal";
        QTest::newRow("a backup folder below wave") << "deeper"
                                                    << "DVKolmDBVerUp.journal";
        QTest::newRow("a linked voice folder") << "wave"
                                               << "wave: フォルダではありません。";
        // The linked folder does hold a file named 0, so the refusal has to come from the link and
        // not from a missing backup.
        QTest::newRow("a linked backup folder") << "backups"
                                                << "DVKolmDB: .DVKolmDBVerUp-backup-x/0";
        // The backup of DVKolmDB is intact, yet that file must keep its new contents: backups are
        // checked for all entries before the first one is put back.
        QTest::newRow("a missing backup") << "missing"
                                          << "wave/a.wav: .DVKolmDBVerUp-backup-x/1";
        QTest::newRow("a journal that is a link") << "journal link"
                                                  << "DVKolmDBVerUp.journal";
    }
    void journalsNotFollowed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString root = dir.filePath("program");
        const QString outside = dir.filePath("outside");
        // A cut update: the main program is new, the voice still old.
        QVERIFY(writeFile(root + "/DVKolmDB", "new main"));
        QVERIFY(writeFile(root + "/wave/a.wav", "old voice"));
        QVERIFY(writeFile(root + "/.DVKolmDBVerUp-backup-x/0", "old main"));
        QVERIFY(writeFile(root + "/.DVKolmDBVerUp-backup-x/1", "old voice"));
        QVERIFY(writeFile(outside + "/a.wav", "someone else's"));
        QVERIFY(writeFile(outside + "/0", "someone else's"));
        QVERIFY(writeFile(outside + "/1", "someone else's"));
        // Each entry holds a target, the name of its backup and the raw 32-byte SHA-256 of the new
        // file. The digest made of "n" does not match the voice on disk, so the update looks
        // unfinished and would be undone if the journal were followed. An empty backup name marks
        // a file the update brought.
        platform::UpdateJournal record {".DVKolmDBVerUp-backup-x",
            {{"DVKolmDB", "0", *FileSha256(root + "/DVKolmDB")}, {"wave/a.wav", "1", QByteArray(32, 'n')},
                {"wave/b.wav", "", QByteArray(32, 'n')}}};
        QByteArray text = platform::formatUpdateJournal(record);
        QVERIFY(!text.isEmpty());
        // These cases change the text; other keys leave it whole, so their refusal must come from
        // the disk. "cut" drops everything from the last "wave/a.wav" on, "line" removes from
        // "wave/b.wav" through the next line break, and "earlier" is a form with absolute paths
        // and no digests.
        if (fault == "empty")
            text.clear();
        else if (fault == "cut")
            text.chop(text.size() - text.lastIndexOf("wave/a.wav"));
        else if (fault == "line")
            text.remove(text.indexOf("wave/b.wav"),
                text.indexOf('\n', text.indexOf("wave/b.wav")) + 1 - text.indexOf("wave/b.wav"));
        else if (fault == "earlier")
            text = "KolmDBVerUp journal\nbackup=" + QFile::encodeName(root) + "/.DVKolmDBVerUp-backup-x\n"
                + QFile::encodeName(root) + "/wave/a.wav\t" + QFile::encodeName(root) + "/.DVKolmDBVerUp-backup-x/1\n";
        else if (fault == "deeper")
            text.replace("backup=.DVKolmDBVerUp-backup-x", "backup=wave/.DVKolmDBVerUp-backup-x");
        // These cases leave the journal valid and change what it points at. The links lead to a
        // folder with files of the expected names, so following one would find something to copy
        // or overwrite.
        if (fault == "wave") {
            QVERIFY(QDir(root + "/wave").removeRecursively());
            QVERIFY(QFile::link(outside, root + "/wave"));
        } else if (fault == "backups") {
            QVERIFY(QDir(root + "/.DVKolmDBVerUp-backup-x").removeRecursively());
            QVERIFY(QFile::link(outside, root + "/.DVKolmDBVerUp-backup-x"));
        } else if (fault == "missing") {
            QVERIFY(QFile::remove(root + "/.DVKolmDBVerUp-backup-x/1"));
        }
        // The text is whole and readable through the link, so the link alone is the reason for the
        // refusal.
        if (fault == "journal link") {
            QVERIFY(writeFile(outside + "/journal", text));
            QVERIFY(QFile::link(outside + "/journal", root + "/" + kUpdateJournalFile));
        } else {
            QVERIFY(writeFile(root + "/" + kUpdateJournalFile, text));
        }
        // Taken of the temporary folder and not just of the program folder, so that a write
        // through a link into "outside" shows up too. It comes after the damage and before the
        // recovery.
        const auto before = snapshot(dir.path());

        const RecoveryResult result = RecoverInterruptedUpdate(root);
        QCOMPARE(result.status, RecoveryResult::Failed);
        QCOMPARE(result.error, error);
        QCOMPARE(snapshot(dir.path()), before);
    }

    // A whole journal over files some new, some old: each gets its backup
    // back, a file the update brought goes; over files all new already,
    // nothing is undone and only the journal and the backups go.
    void wholeJournals_data()
    {
        QTest::addColumn<bool>("allNew");
        QTest::newRow("cut midway") << false;
        QTest::newRow("every file new") << true;
    }
    void wholeJournals()
    {
        QFETCH(bool, allNew);
        QTemporaryDir dir;
        const QString root = dir.filePath("program");
        QVERIFY(writeFile(root + "/DVKolmDB", "new main"));
        // The one file that differs between the rows. A single old file among new ones is enough
        // to make the recovery undo the whole update.
        QVERIFY(writeFile(root + "/wave/a.wav", allNew ? "new voice" : "old voice"));
        QVERIFY(writeFile(root + "/Manual.txt", "new manual"));
        // Not named in the journal, so it must come through both outcomes unchanged.
        QVERIFY(writeFile(root + "/123456/Kolm-DB-123456.MDB", "patient data"));
        QVERIFY(writeFile(root + "/.DVKolmDBVerUp-backup-x/0", "old main"));
        QVERIFY(writeFile(root + "/.DVKolmDBVerUp-backup-x/1", "old voice"));
        // Raw digest bytes, not hex, as in the entries of the journal.
        auto digest
            = [](const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); };
        platform::UpdateJournal record {".DVKolmDBVerUp-backup-x",
            {{"DVKolmDB", "0", digest("new main")}, {"wave/a.wav", "1", digest("new voice")},
                {"Manual.txt", "", digest("new manual")}}};
        QVERIFY(writeFile(root + "/" + kUpdateJournalFile, platform::formatUpdateJournal(record)));

        const RecoveryResult result = RecoverInterruptedUpdate(root);
        QCOMPARE(result.status, allNew ? RecoveryResult::Completed : RecoveryResult::Undone);
        // The map must match completely, so the absence of the journal and the backup folder from
        // it proves that they were removed. Manual.txt is missing from the undone case because its
        // empty backup name means removal. The extra parentheses protect the commas from the
        // macro.
        QCOMPARE(snapshot(root),
            allNew
                ? (QMap<QString, QByteArray> {{"DVKolmDB", "new main"}, {"wave", "folder"}, {"wave/a.wav", "new voice"},
                    {"Manual.txt", "new manual"}, {"123456", "folder"}, {"123456/Kolm-DB-123456.MDB", "patient data"}})
                : (QMap<QString, QByteArray> {{"DVKolmDB", "old main"}, {"wave", "folder"}, {"wave/a.wav", "old voice"},
                    {"123456", "folder"}, {"123456/Kolm-DB-123456.MDB", "patient data"}}));
    }

    void ownerOnlyFolder()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        QFile file(outside + "/keep");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString work = dir.filePath("work");
        // A link planted under the folder's name is removed, not followed.
        QVERIFY(QFile::link(outside, work));
        QVERIFY(MakeOwnerOnlyFolder(work));
        QVERIFY(QFileInfo::exists(outside + "/keep"));
        QVERIFY(!QFileInfo(work).isSymLink());
        // In Qt's permission flags 0x0070 are the group bits and 0x0007 those of others; none of
        // them may be set.
        QCOMPARE(QFile::permissions(work) & QFileDevice::Permissions(0x0077), QFileDevice::Permissions {});
        // An old folder of ours starts afresh.
        QFile inside(work + "/old");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        // The second call meets a real folder with a file in it instead of a link, and has to
        // empty it.
        QVERIFY(MakeOwnerOnlyFolder(work));
        QVERIFY(QDir(work).isEmpty());
        // One link leading out, directly in the folder, is enough for TreeStaysInside to say no.
        QVERIFY(QFile::link(outside, work + "/link"));
        QVERIFY(!TreeStaysInside(work));
    }
};

// Supplies main() with an application object. The moc output is included after it because the
// class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_VersionUpPackage)
#include "tst_VersionUpPackage.moc"
