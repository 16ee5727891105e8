#include "DataManagement.h"

#include "ADODBMain.h"
#include "DatabaseChecks.h"
#include "FakePrompt.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QProcess>
#include <QTest>

using namespace platform;

class tst_DataManagement : public QObject
{
    Q_OBJECT

private slots:
    void backupFileName_data()
    {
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
        QCOMPARE(MovedFolderName(QStringLiteral("/p/123456"), QDateTime(QDate(2024, 6, 3), QTime(9, 5, 7))),
            QStringLiteral("/p/123456_20240603_090507"));
    }

    void restoreKilled_data()
    {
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
        QVERIFY(makeSqliteFile(
            database, {QStringLiteral("CREATE TABLE T (ID INTEGER)"), QStringLiteral("INSERT INTO T VALUES (1)")}));
        QVERIFY(makeSqliteFile(source,
            {QStringLiteral("CREATE TABLE T (ID INTEGER)"), QStringLiteral("INSERT INTO T VALUES (2)"),
                QStringLiteral("INSERT INTO T VALUES (3)")}));
        const QStringList before = everyRow(database);
        const QStringList after = everyRow(source);
        auto run = [&](const QString &at) {
            QProcess child;
            child.setProgram(QStringLiteral(KOLM_RESTORE_KILLER));
            child.setArguments({database, source, safety, at});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            if (!child.waitForFinished(60000))
                return -100;
            return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
        };
        QCOMPARE(run(QString::number(point)), -1);
        QCOMPARE(integrityCheck(database), QStringLiteral("ok"));
        QCOMPARE(everyRow(database), restored ? after : before);
        // A second try, to its end, leaves the restored database.
        QCOMPARE(run(QStringLiteral("0")), 3);
        QCOMPARE(everyRow(database), after);
        QCOMPARE(everyRow(safety), before);
    }
};

QTEST_MAIN(tst_DataManagement)
#include "tst_DataManagement.moc"
