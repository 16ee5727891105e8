/*
 * Checks that compacting and copying a database leave either a complete new file or the old one
 * untouched, and that copy names and targets avoid files that must not be overwritten.
 * makeDatabase builds a database from the template; the tests hand it to CompactDatabaseFile,
 * CopyDatabaseFile or CopyDatabase and compare row snapshots or byte digests from before and
 * after. Failures are injected through setDatabaseFileProbe, whose callback receives the stage
 * reached and the path of the new file, and may throw or damage that file. The probe is shared
 * state, so cleanup removes it after each test.
 */
#include "DatabaseChecks.h"
#include "DatabaseFiles.h"

#include "Database.h"
#include "FakePrompt.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

namespace {

const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);

QString jet(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=x;Data Source=") + file;
}

// Runs the statements over one connection, so a BEGIN and COMMIT in the list enclose what stands
// between them. The connection is local and does not outlive the call, which matters when a probe
// uses this on a file that is about to be checked.
void run(const QString &file, const QStringList &statements)
{
    DbConnection conn;
    conn.setConnectionString(jet(file));
    conn.open();
    for (const QString &statement : statements)
        conn.execute(statement);
}

// A copy of the template with rows added, and with room left by deleted rows
// that a compaction gives back.
QString makeDatabase(const TestProgramFolder &folder)
{
    const QString file = folder.file(QStringLiteral("\\Kolm-DB-123456.MDB"));
    // An empty name tells the caller that the copy failed; the tests check for it before going on.
    if (!QFile::copy(kTemplate, file))
        return QString();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // One transaction around the 300 inserts spares SQLite a separate commit, with its disk sync,
    // for each row.
    QStringList statements {QStringLiteral("BEGIN")};
    // 200 characters of three UTF-8 bytes each, about 600 bytes per row, so the rows fill many
    // pages.
    const QString filler(200, QChar(u'歯'));
    // Both %1 markers take the id and %2 the filler: id 100 gives the values 100, 'c100' and the
    // long text.
    for (int id = 100; id < 400; ++id)
        statements << QStringLiteral("INSERT INTO TComType (ID, Comment, CommentDR) VALUES (%1, 'c%1', '%2')")
                          .arg(id)
                          .arg(filler);
    // IDs 100 to 399 went in and 150 to 399 go out again: 250 of the 300 rows leave free pages in
    // the file, 50 stay as data to compare.
    statements << QStringLiteral("DELETE FROM TComType WHERE ID >= 150");
    // RowLost deletes this patient from the new file, and WriterAtWork changes it in the original.
    // UpDate is quoted to keep it apart from the SQL keyword.
    statements << QStringLiteral(
        "INSERT INTO TPatient (ID, Name, \"UpDate\") VALUES (77, '山田', '2024-01-02 03:04:05')");
    statements << QStringLiteral("COMMIT");
    run(file, statements);
    return file;
}

// The first four faults act through the probe while the compaction runs. The last two are
// conditions set up before it starts: a second connection holding the write lock, and a file
// already under the new file's name.
enum class Fault { ThrowWhenWritten, ThrowWhenChecked, RowLost, CopyTruncated, WriterAtWork, NewFileExists };

} // namespace

// QTest::addColumn and QFETCH store the value in a QVariant, which needs the enum known as a
// metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Fault)

class tst_DatabaseFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also when a check has failed and returned early, so
    // a throwing probe cannot reach the next test.
    void cleanup() { setDatabaseFileProbe(nullptr); }

    void compactionKeepsEveryRowAndGivesSpaceBack()
    {
        TestProgramFolder folder;
        const QString database = makeDatabase(folder);
        QVERIFY(!database.isEmpty());
        const QStringList before = everyRow(database);
        // Measured after the rows were deleted: SQLite keeps freed pages in the file unless
        // auto-vacuum is on, so the size still includes them.
        const qint64 sizeBefore = QFileInfo(database).size();
        const QString temporary = folder.file(QStringLiteral("\\DVCP.MDB"));

        CompactDatabaseFile(database, temporary);

        QVERIFY(!QFileInfo::exists(temporary));
        QCOMPARE(integrityCheck(database), QStringLiteral("ok"));
        QCOMPARE(everyRow(database), before);
        QVERIFY(QFileInfo(database).size() < sizeBefore);
        // The member folder is kept from other users; the new file is too.
        QCOMPARE(QFile::permissions(database) & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    }

    void failureKeepsTheOriginal_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("error once written") << Fault::ThrowWhenWritten;
        QTest::newRow("error just before the rename") << Fault::ThrowWhenChecked;
        QTest::newRow("copy lost a row") << Fault::RowLost;
        QTest::newRow("copy damaged") << Fault::CopyTruncated;
        QTest::newRow("another writer at work") << Fault::WriterAtWork;
        QTest::newRow("new file's name taken") << Fault::NewFileExists;
    }

    void failureKeepsTheOriginal()
    {
        QFETCH(Fault, fault);
        TestProgramFolder folder;
        const QString database = makeDatabase(folder);
        QVERIFY(!database.isEmpty());
        // A digest is stricter than a row comparison: after a failure the original has to be the
        // same byte for byte, not just hold the same rows.
        const QByteArray before = fileDigest(database);
        const QString temporary = folder.file(QStringLiteral("\\DVCP.MDB"));

        DbConnection writer;
        switch (fault) {
        case Fault::ThrowWhenWritten:
        case Fault::ThrowWhenChecked: {
            const DatabaseFileStage failing
                = fault == Fault::ThrowWhenWritten ? DatabaseFileStage::Written : DatabaseFileStage::Checked;
            // The stage is captured by value because the probe is called after this block has
            // ended, when a reference to failing would dangle.
            setDatabaseFileProbe([failing](DatabaseFileStage stage, const QString &) {
                if (stage == failing)
                    throw DbError(61, QStringLiteral("ディスクの空き容量が不足しています。"));
            });
            break;
        }
        case Fault::RowLost:
            // The new file stays a well-formed database that merely lacks patient 77, so only a
            // comparison with the original's content can reveal the loss.
            setDatabaseFileProbe([](DatabaseFileStage stage, const QString &file) {
                if (stage == DatabaseFileStage::Written)
                    run(file, {QStringLiteral("DELETE FROM TPatient WHERE ID = 77")});
            });
            break;
        case Fault::CopyTruncated:
            setDatabaseFileProbe([](DatabaseFileStage stage, const QString &file) {
                if (stage != DatabaseFileStage::Written)
                    return;
                QFile f(file);
                // Cutting off the second half keeps the SQLite header at the start, so the damage
                // lies in missing pages and not in an unrecognisable file.
                f.resize(f.size() / 2);
            });
            break;
        case Fault::WriterAtWork:
            writer.setConnectionString(jet(database));
            writer.open();
            // BEGIN IMMEDIATE takes SQLite's write lock at once and the transaction is left open,
            // so the compaction meets a writer with an uncommitted change.
            writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
            writer.execute(QStringLiteral("UPDATE TPatient SET Name = '途中' WHERE ID = 77"));
            break;
        case Fault::NewFileExists:
            QVERIFY(makeSqliteFile(temporary, {QStringLiteral("CREATE TABLE Other (A INTEGER)")}));
            break;
        }
        // Taken after the switch so that it covers the file NewFileExists creates. For the other
        // faults nothing has that name yet, and the comparison further down then expects the same
        // state again.
        const QByteArray existing = fileDigest(temporary);

        bool failed = false;
        try {
            // Only DbError counts as the expected failure; an exception of another type is not
            // caught here and makes the test fail.
            CompactDatabaseFile(database, temporary);
        } catch (const DbError &) {
            failed = true;
        }
        // Ending the transaction before the digest is taken leaves the original without the
        // pending update, as it was when before was computed.
        if (fault == Fault::WriterAtWork)
            writer.execute(QStringLiteral("ROLLBACK"));
        writer.close();

        QVERIFY(failed);
        QCOMPARE(fileDigest(database), before);
        // The new file goes with the failure; a file that was there before stays.
        QCOMPARE(fileDigest(temporary), existing);
        // SQLite names its rollback journal after the database with -journal appended. One left
        // here could later be taken for the journal of a new file of the same name.
        QVERIFY(!QFileInfo::exists(temporary + QStringLiteral("-journal")));
    }

    void copyOfAnOpenDatabaseReplacesAnEarlierCopy()
    {
        TestProgramFolder folder;
        const QString database = makeDatabase(folder);
        QVERIFY(!database.isEmpty());
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("usb")));
        const QString target = folder.file(QStringLiteral("\\usb\\Kolm-DB-123456_20240131_0905.MDB"));
        // The earlier copy has a table the database lacks, so equal rows below prove that it was
        // replaced and not added to.
        QVERIFY(makeSqliteFile(target, {QStringLiteral("CREATE TABLE Earlier (A INTEGER)")}));

        // The program's own connection stays open while the copy is made.
        DbConnection open;
        open.setConnectionString(jet(database));
        open.open();
        CopyDatabaseFile(database, target);
        open.close();

        QCOMPARE(integrityCheck(target), QStringLiteral("ok"));
        QCOMPARE(everyRow(target), everyRow(database));
        // The folder was made for this test alone, so an exact listing with hidden files shows
        // that no work file stayed beside the copy.
        QCOMPARE(QDir(folder.file(QStringLiteral("usb"))).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("Kolm-DB-123456_20240131_0905.MDB")});
    }

    void failedCopyKeepsTheEarlierCopy()
    {
        TestProgramFolder folder;
        const QString database = makeDatabase(folder);
        QVERIFY(!database.isEmpty());
        const QString target = folder.file(QStringLiteral("\\copy.MDB"));
        QVERIFY(makeSqliteFile(target, {QStringLiteral("CREATE TABLE Earlier (A INTEGER)")}));
        const QByteArray earlier = fileDigest(target);
        const QByteArray original = fileDigest(database);
        // Checked is the later of the two stages used here: the work copy is already written and
        // verified, so the error comes as late as the probe allows while the earlier copy must
        // still survive.
        setDatabaseFileProbe([](DatabaseFileStage stage, const QString &) {
            if (stage == DatabaseFileStage::Checked)
                throw DbError(61, QStringLiteral("ディスクの空き容量が不足しています。"));
        });

        QVERIFY_THROWS_EXCEPTION(DbError, CopyDatabaseFile(database, target));

        QCOMPARE(fileDigest(target), earlier);
        QCOMPARE(fileDigest(database), original);
        // The name filter is a wildcard, not a regular expression: it matches names that start
        // with a dot and contain "copying".
        QCOMPARE(
            QDir(folder.path()).entryList({QStringLiteral(".*copying*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void copyDatabaseReportsLikeTheFileCopy_data()
    {
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<bool>("sameText");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("folderInTheWay");
        QTest::newRow("copied") << QStringLiteral("\\b.MDB") << false << true << false << false;
        // The target is the source itself. The call returns false but shows no message, and the
        // file has to remain; targetName is not used in this row.
        QTest::newRow("same name") << QString() << true << false << false << false;
        QTest::newRow("missing folder") << QStringLiteral("\\gone\\b.MDB") << false << false << true << false;
        QTest::newRow("folder of the name") << QStringLiteral("\\b.MDB") << false << false << true << true;
        // Common file systems take names of up to 255 bytes. Here 256 letters plus .MDB make 260,
        // too long in itself; in the last row 246 plus 4 make 250, which fits until the work name
        // adds more than 5.
        QTest::newRow("name longer than the file system takes")
            << QStringLiteral("\\") + QString(256, QLatin1Char('b')) + QStringLiteral(".MDB") << false << false << true
            << false;
        // The copy is written beside the target under a longer name first.
        QTest::newRow("name that fits, its work name not")
            << QStringLiteral("\\") + QString(246, QLatin1Char('b')) + QStringLiteral(".MDB") << false << false << true
            << false;
    }

    void copyDatabaseReportsLikeTheFileCopy()
    {
        QFETCH(QString, targetName);
        QFETCH(bool, sameText);
        QFETCH(bool, copied);
        QFETCH(bool, message);
        QFETCH(bool, folderInTheWay);
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString database = makeDatabase(folder);
        QVERIFY(!database.isEmpty());
        const QString target = sameText ? database : folder.file(targetName);
        // Creates a folder under the target's own name, so the copy can neither be written there
        // nor replace it.
        if (folderInTheWay)
            QVERIFY(QDir().mkpath(target));
        // Listed after the obstacle is made, so that folder belongs to the expected result.
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        // CopyDatabase answers with a bool and a prompt where CopyDatabaseFile throws, so a
        // failure here shows up in the return value and in prompt.shown.
        QCOMPARE(CopyDatabase(database, target), copied);

        QCOMPARE(QFileInfo(target).isFile(), copied || sameText);
        // Nothing but the copy itself is left behind.
        QStringList expected = before;
        if (copied && !before.contains(QFileInfo(target).fileName()))
            expected << QFileInfo(target).fileName();
        // The new name was appended at the end, so both lists are sorted to make the comparison
        // independent of listing order.
        expected.sort();
        QStringList after = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        after.sort();
        QCOMPARE(after, expected);
        // One message for a failure that is reported, none for success or for copying a file onto
        // itself.
        QCOMPARE(prompt.shown.size(), message ? 1 : 0);
        if (message)
            QVERIFY(prompt.last().text.startsWith(
                QStringLiteral("ファイルコピー(CopyFile)でエラーが発生しました。\r\n\r\n<")));
    }

    void copyNames_data()
    {
        // present lists what exists beforehand, free is what FreeCopyName should return for name,
        // and damaged what DamagedCopyName should return.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("damaged");
        const QString dated = QStringLiteral("Kolm-DB-123456_20240603_1100.MDB");
        QTest::newRow("free") << QStringList() << dated << dated
                              << QStringLiteral("Kolm-DB-123456_20240603_1100_DAMAGED.MDB");
        QTest::newRow("taken") << QStringList {dated} << dated << QStringLiteral("Kolm-DB-123456_20240603_1100_2.MDB")
                               << QStringLiteral("Kolm-DB-123456_20240603_1100_DAMAGED.MDB");
        // Counting starts at 2 and goes on past names in use: with the plain name and _2 present,
        // the result is _3.
        QTest::newRow("taken twice") << QStringList {dated, QStringLiteral("Kolm-DB-123456_20240603_1100_2.MDB")}
                                     << dated << QStringLiteral("Kolm-DB-123456_20240603_1100_3.MDB")
                                     << QStringLiteral("Kolm-DB-123456_20240603_1100_DAMAGED.MDB");
        // Without an extension the suffix goes at the very end; with one it goes before the dot.
        QTest::newRow("no extension") << QStringList {QStringLiteral("mine")} << QStringLiteral("mine")
                                      << QStringLiteral("mine_2") << QStringLiteral("mine_DAMAGED");
        // The "->" prefix is this test's own notation for a link under the name being asked for.
        // Its target does not exist, so QFileInfo::exists would call the name free although the
        // link occupies it.
        QTest::newRow("taken by a dangling link") << QStringList {QStringLiteral("->gone")} << QStringLiteral("a.MDB")
                                                  << QStringLiteral("a_2.MDB") << QStringLiteral("a_DAMAGED.MDB");
    }

    // A copy never takes the name of a file that is there.
    void copyNames()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, free);
        QFETCH(QString, damaged);
        QTemporaryDir dir;
        for (const QString &file : present) {
            // mid(2) drops the "->", leaving "gone" as the link's target; the link itself gets the
            // requested name.
            if (file.startsWith(QStringLiteral("->")))
                QVERIFY(QFile::link(dir.filePath(file.mid(2)), dir.filePath(name)));
            else
                QVERIFY(makeSqliteFile(dir.filePath(file), {}));
        }
        QCOMPARE(FreeCopyName(dir.filePath(name)), dir.filePath(free));
        QCOMPARE(DamagedCopyName(dir.filePath(name)), dir.filePath(damaged));
    }

    void programFiles_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("program");
        QTest::newRow("the template") << QStringLiteral("Kolm-DB_ORG.MDB") << true;
        QTest::newRow("the template, other case") << QStringLiteral("KOLM-DB_org.mdb") << true;
        QTest::newRow("the seed, not there") << QStringLiteral("Kolm-DB.MDB") << true;
        QTest::newRow("the program") << QStringLiteral("DVKolmDB") << true;
        QTest::newRow("a sound") << QStringLiteral("wave/a.wav") << true;
        // The link lies in the member folder but leads to DVKolmDB, so the file reached decides,
        // not the place of the link.
        QTest::newRow("a link to the program") << QStringLiteral("123456/link") << true;
        // In the program folder a new database name may be used by a copy, while a new name such
        // as 7za may not.
        QTest::newRow("a new name") << QStringLiteral("new.MDB") << false;
        QTest::newRow("a user's copy") << QStringLiteral("copy.MDB") << false;
        QTest::newRow("in the member folder") << QStringLiteral("123456/Kolm-DB-123456.MDB") << false;
        QTest::newRow("elsewhere") << QStringLiteral("home/DVKolmDB") << false;
        // Names the programs look for whether they are there or not.
        QTest::newRow("the version-up journal, not there") << QStringLiteral("DVKolmDBVerUp.journal") << true;
        QTest::newRow("the archiver, not there") << QStringLiteral("7za") << true;
        QTest::newRow("a new sound") << QStringLiteral("wave/b.wav") << true;
        QTest::newRow("a new picture") << QStringLiteral("BMP/t.gif") << true;
        // 123456/up is a link back to the program folder, so this path means 7za there. The same
        // name directly in 123456 is allowed, as a later row shows.
        QTest::newRow("a new name through a linked folder") << QStringLiteral("123456/up/7za") << true;
        QTest::newRow("a new database name, lower case") << QStringLiteral("new.mdb") << false;
        QTest::newRow("a database name among the sounds") << QStringLiteral("wave/b.MDB") << false;
        QTest::newRow("a new name elsewhere") << QStringLiteral("home/7za") << false;
        QTest::newRow("a new name in the member folder") << QStringLiteral("123456/7za") << false;
        QTest::newRow("a folder that is not there") << QStringLiteral("none/7za") << false;
        // The engine's own files beside a database: it deletes them on sight.
        QTest::newRow("the engine's journal of a member's file")
            << QStringLiteral("123456/Kolm-DB-123456.MDB-journal") << true;
        QTest::newRow("its write-ahead log, upper case") << QStringLiteral("123456/Kolm-DB-123456.MDB-WAL") << true;
        QTest::newRow("its shared memory, mixed case") << QStringLiteral("123456/Kolm-DB-123456.MDB-Shm") << true;
        QTest::newRow("an engine name elsewhere") << QStringLiteral("home/copy.MDB-journal") << true;
        // For the engine's suffixes the name alone decides: none/7za is allowed, yet none/a-wal is
        // refused although the folder is missing in both.
        QTest::newRow("an engine name in a folder that is not there") << QStringLiteral("none/a-wal") << true;
        // Only a complete suffix at the end counts, so "-journal" before .MDB and "wal" without
        // its dash are ordinary names.
        QTest::newRow("an engine name inside the name") << QStringLiteral("123456/Kolm-DB-journal.MDB") << false;
        QTest::newRow("an engine name without its dash") << QStringLiteral("123456/Kolm-DB.MDBwal") << false;
    }

    // The program's own files, reached by any name, are never a copy's target.
    void programFiles()
    {
        QFETCH(QString, target);
        QFETCH(bool, program);
        TestProgramFolder folder;
        QDir root(folder.path());
        QVERIFY(root.mkpath(QStringLiteral("wave")) && root.mkpath(QStringLiteral("BMP"))
            && root.mkpath(QStringLiteral("123456")));
        QVERIFY(QFile::link(root.path(), root.filePath(QStringLiteral("123456/up"))));
        // Empty files are enough, since the expectations differ by name, place and link. The home
        // folder is not created here, so opening home/DVKolmDB relies on TestProgramFolder
        // providing it.
        for (const char *name :
            {"Kolm-DB_ORG.MDB", "DVKolmDB", "wave/a.wav", "copy.MDB", "123456/Kolm-DB-123456.MDB", "home/DVKolmDB"}) {
            QFile file(root.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(root.filePath(QStringLiteral("DVKolmDB")), root.filePath(QStringLiteral("123456/link"))));
        QCOMPARE(IsProgramFile(root.filePath(target)), program);
    }
};

// The guiless main creates only a QCoreApplication, so these tests run without a display; messages
// are collected by FakePrompt.
QTEST_GUILESS_MAIN(tst_DatabaseFiles)
#include "tst_DatabaseFiles.moc"
