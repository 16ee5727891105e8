/*
 * Checks the naming rules for backups and moved member folders, then cuts off a restore and a
 * member-number change at numbered points to see what is left on disk. The interrupted work runs
 * in a separate helper process, so that the cut can end a whole process without ending the test. A
 * test snapshots the rows, runs the helper up to the cut, compares the files with the snapshot and
 * runs the helper again with point 0, which lets it finish. The helper's end is folded into one
 * integer: -1 for a crash, -100 for a timeout, otherwise its exit code.
 */
#include "DataManagement.h"

#include "ADODBMain.h"
#include "DatabaseFiles.h"
#include "SqliteBackend.h"
#include "DatabaseChecks.h"
#include "FakePrompt.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace platform;

class tst_DataManagement : public QObject
{
    Q_OBJECT

private slots:
    void backupFileName_data()
    {
        // Plain file names pass, with or without an extension; blank text, dot names and anything
        // holding a separator do not. The backslash is refused on Unix too, where it would be a
        // legal character in a name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("dated") << QStringLiteral("Kolm-DB-123456_20240603_1100.MDB") << true;
        QTest::newRow("own") << QStringLiteral("mine") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank") << QStringLiteral("  ") << false;
        QTest::newRow("up") << QStringLiteral("../x") << false;
        QTest::newRow("dots only") << QStringLiteral("..") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("folder") << QStringLiteral("a/b.MDB") << false;
        QTest::newRow("windows folder") << QStringLiteral("a\\b.MDB") << false;
        QTest::newRow("absolute") << QStringLiteral("/etc/x") << false;
    }

    void backupFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(IsBackupFileName(name), ok);
    }

    void movedFolderName()
    {
        // Single-digit parts are padded, so 09:05:07 becomes 090507 and the names sort by time.
        QCOMPARE(MovedFolderName(QStringLiteral("/p/123456"), QDateTime(QDate(2024, 6, 3), QTime(9, 5, 7))),
            QStringLiteral("/p/123456_20240603_090507"));
    }

    void restoreKilled_data()
    {
        // At these four points the old content is still expected, so every row has restored set to
        // false.
        QTest::addColumn<int>("point");
        QTest::addColumn<bool>("restored");
        QTest::newRow("safety copy written") << 1 << false;
        QTest::newRow("safety copy checked") << 2 << false;
        QTest::newRow("restored file written") << 3 << false;
        QTest::newRow("restored file checked") << 4 << false;
    }

    // Wherever a restore is cut off, the database is the old or the new one, whole.
    void restoreKilled()
    {
        QFETCH(int, point);
        QFETCH(bool, restored);
        TestProgramFolder folder;
        const QString database = folder.file(QStringLiteral("\\Kolm-DB-123456.MDB"));
        const QString source = folder.file(QStringLiteral("\\backup.MDB"));
        const QString safety = folder.file(QStringLiteral("\\Kolm-DB-123456_20240603_1100.MDB"));
        // One row against two, with different values, so the old and the restored content cannot
        // be mistaken for each other.
        QVERIFY(makeSqliteFile(
            database, {QStringLiteral("CREATE TABLE T (ID INTEGER)"), QStringLiteral("INSERT INTO T VALUES (1)")}));
        QVERIFY(makeSqliteFile(source,
            {QStringLiteral("CREATE TABLE T (ID INTEGER)"), QStringLiteral("INSERT INTO T VALUES (2)"),
                QStringLiteral("INSERT INTO T VALUES (3)")}));
        const QStringList before = everyRow(database);
        const QStringList after = everyRow(source);
        auto run = [&](const QString &at, const QString &safetyName) {
            QProcess child;
            child.setProgram(QStringLiteral(KOLM_RESTORE_KILLER));
            child.setArguments({database, source, safetyName, at});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            // A hung helper gives -100, which matches none of the expected results. Leaving the
            // lambda then destroys the QProcess, which kills the child.
            if (!child.waitForFinished(60000))
                return -100;
            // exitCode() means something only after a normal exit, so a crash gets a value of its
            // own.
            return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
        };
        QCOMPARE(run(QString::number(point), safety), -1);
        QCOMPARE(integrityCheck(database), QStringLiteral("ok"));
        QCOMPARE(everyRow(database), restored ? after : before);
        // A second try a minute later, to its end, leaves the restored
        // database, a safety copy of the old one and no hidden work copy.
        const QString nextSafety = folder.file(QStringLiteral("\\Kolm-DB-123456_20240603_1101.MDB"));
        // The name differs from the first run's because that run may have left a safety copy
        // behind. A run that reaches its end is expected to return 3.
        QCOMPARE(run(QStringLiteral("0"), nextSafety), 3);
        QCOMPARE(everyRow(database), after);
        QCOMPARE(everyRow(nextSafety), before);
        // Without QDir::Hidden, dot files are not listed on Unix and this check would pass
        // whatever was left behind.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::Files | QDir::Hidden)
                     .filter(QRegularExpression(QStringLiteral("^\\."))),
            QStringList());
    }

    void memberNumberKilled_data()
    {
        QTest::addColumn<int>("point");
        QTest::addColumn<bool>("placed");
        QTest::newRow("new database written") << 1 << false;
        QTest::newRow("new database checked") << 2 << false;
        QTest::newRow("new number written") << 3 << false;
        QTest::newRow("new folder placed") << 4 << true;
    }

    // Wherever a member-number change is cut off, the member's data is whole
    // under the old number, and the new folder, once there, is whole and
    // carries the new number. Cut off before the new folder is in place, the
    // change can be made again.
    void memberNumberKilled()
    {
        QFETCH(int, point);
        QFETCH(bool, placed);
        TestProgramFolder folder;
        const QString oldFolder = folder.file(QStringLiteral("\\123456"));
        const QString oldFile = joinPath(oldFolder, QStringLiteral("Kolm-DB-123456.MDB"));
        const QString newFolder = folder.file(QStringLiteral("\\654321"));
        const QString newFile = joinPath(newFolder, QStringLiteral("Kolm-DB-654321.MDB"));
        // Follows the pattern that movedFolderName checks: the old folder's name, then date and
        // time, here 11:00:00 on 3 June 2024.
        const QString moved = folder.file(QStringLiteral("\\123456_20240603_110000"));
        QVERIFY(QDir().mkpath(oldFolder));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), oldFile));
        // QFile::copy carries the template's permissions over, so a read-only template would make
        // the inserts below fail.
        QFile::setPermissions(oldFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The row with ID 0 is the one storedNumber reads; patient 7 is plain data that has to
        // survive the move.
        QVERIFY(makeSqliteFile(oldFile,
            {QStringLiteral(
                 "INSERT INTO TClinicCode (ID, ClinicCode, UpDateTime) VALUES (0, '123456', '2024-01-01 00:00:00')"),
                QStringLiteral("INSERT INTO TPatient (ID) VALUES (7)")}));
        const QStringList before = everyRow(oldFile);
        // Unlike the restore helper, this one is given no path, only the new number and the point
        // to stop at.
        auto run = [&](const QString &at) {
            QProcess child;
            child.setProgram(QStringLiteral(KOLM_MEMBER_NUMBER_KILLER));
            child.setArguments({QStringLiteral("654321"), at});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            if (!child.waitForFinished(60000))
                return -100;
            return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
        };
        auto storedNumber = [](const QString &file) {
            DbConnection conn;
            conn.adopt(openSqliteFile(file, true));
            auto rs = conn.openRecordset(QStringLiteral("SELECT ClinicCode FROM TClinicCode WHERE ID=0"));
            // A missing row gives an empty string, which fails the comparison with 654321 instead
            // of reading past the end.
            return rs->eof() ? QString() : rs->value(QStringLiteral("ClinicCode")).toString();
        };
        QCOMPARE(run(QString::number(point)), -1);
        QCOMPARE(everyRow(oldFile), before);
        QCOMPARE(QFileInfo::exists(newFolder), placed);
        if (placed) {
            // Both folders are whole; the new one carries its number.
            QCOMPARE(storedNumber(newFile), QStringLiteral("654321"));
            // With the new folder already in place the repeated change is expected to end with 4,
            // not 3, and to leave the old folder's rows as they were.
            QCOMPARE(run(QStringLiteral("0")), 4);
            QCOMPARE(everyRow(oldFile), before);
            return;
        }
        // After a cut at points 1 to 3 the repeated run completes: the old folder is gone from its
        // place and its rows are found under the dated name.
        QCOMPARE(run(QStringLiteral("0")), 3);
        QVERIFY(!QFileInfo::exists(oldFolder));
        QCOMPARE(everyRow(joinPath(moved, QStringLiteral("Kolm-DB-123456.MDB"))), before);
        QCOMPARE(storedNumber(newFile), QStringLiteral("654321"));
        // Comparing the full listing, hidden entries included, also catches a journal or work file
        // left beside the new database.
        QCOMPARE(QDir(newFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("Kolm-DB-654321.MDB")});
        // No work folder is left beside the member folders.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                     .filter(QStringLiteral("moving")),
            QStringList());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// Q_OBJECT code to be compiled.
QTEST_MAIN(tst_DataManagement)
#include "tst_DataManagement.moc"
