/*
 * Checks the start and end of the program: whether a database version is accepted, what the
 * version file contains, and what EndProgram releases. Databases are built on disk by
 * makeMemberDb, and one test overwrites a page to see how damage is treated. An end-process
 * handler records exit codes in place of ending the process, so the test can go on and inspect the
 * globals afterwards.
 */
#include "DVMain.h"
#include "DamagedDatabase.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace platform;

class tst_DVMain : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after a test function, once per data row and also after a failure, so the
    // reset does not depend on a test reaching its last line.
    void cleanup() { resetSlots(); }

    void checkDbVersion_data()
    {
        QTest::addColumn<QString>("row"); // empty: no row 1
        QTest::addColumn<bool>("accepted");
        // The row starts with its id, followed by the three version numbers. The limit is 1000,
        // with the second number worth a thousand of the third: 0.1.0 gives 1000 and passes,
        // 0.0.999 gives 999 and does not.
        QTest::newRow("1.0.1") << QStringLiteral("(1, 1, 0, 1)") << true;
        QTest::newRow("exactly 1000") << QStringLiteral("(1, 0, 1, 0)") << true;
        QTest::newRow("999") << QStringLiteral("(1, 0, 0, 999)") << false;
        // Only the row with id 1 counts, so 9.9.9 under id 2 is treated like a missing version.
        QTest::newRow("other row only") << QStringLiteral("(2, 9, 9, 9)") << false;
        QTest::newRow("no row") << QString() << false;
    }
    void checkDbVersion()
    {
        QFETCH(QString, row);
        QFETCH(bool, accepted);
        TestProgramFolder folder;
        QStringList extra;
        if (!row.isEmpty())
            extra << QStringLiteral("INSERT INTO TVersion VALUES ") + row;
        QVERIFY(!makeMemberDb(folder, extra).isEmpty());
        QCOMPARE(CheckDbVersion(), accepted);
        // The check must give back the connection it opened, whether or not the version was
        // accepted.
        QCOMPARE(gConnState.count, qint16(0));
    }

    void damagedFileLeavesItsVersionToTheDamageReport_data()
    {
        QTest::addColumn<QString>("table"); // whose first page is overwritten
        QTest::newRow("version row's page") << QStringLiteral("TVersion");
        QTest::newRow("first page") << QStringLiteral("sqlite_schema");
    }

    // A file whose version row cannot be read because the file is damaged
    // is not refused here, nor does it offer a retry that could never
    // succeed: the start reports the damage instead.
    void damagedFileLeavesItsVersionToTheDamageReport()
    {
        QFETCH(QString, table);
        TestProgramFolder folder;
        FakePrompt prompt;
        int ended = 0;
        setEndProcessHandler([&ended](int) { ++ended; });
        // The handler refers to the local ended, and a failing QVERIFY returns early. The guard
        // removes the handler on that way out too.
        const auto noHandler = qScopeGuard([] { setEndProcessHandler(nullptr); });
        const QString file = makeMemberDb(folder, {QStringLiteral("INSERT INTO TVersion VALUES (1, 1, 0, 1)")});
        QVERIFY(!file.isEmpty());
        qint64 pageSize = 0;
        // The pages of the table are looked up in the finished file, because the position of the
        // version row's page is not known beforehand.
        const QList<qint64> pages = pagesOf(file, table, QString(), &pageSize);
        QVERIFY(!pages.isEmpty());
        QVERIFY(overwritePage(file, pages.first(), pageSize));
        prompt.answers << vbCancel; // whoever asks is given up on

        QVERIFY(CheckDbVersion());
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(ended, 0);
        QVERIFY(MainDbFileDamaged());
        QCOMPARE(gConnState.count, qint16(0));
    }

    void versionFile()
    {
        TestProgramFolder folder;
        WriteVersionFile();
        QFile file(folder.file(QStringLiteral("VersionKolmDB.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text mode, so the CR LF is compared as it stands on disk.
        QCOMPARE(file.readAll(), QByteArray("Version=1.0.1\r\n"));
        QCOMPARE(GetAppVersionText(), QStringLiteral("1.0.1"));
    }

    void endProgramReleasesTheSharedObjects()
    {
        QList<int> ended;
        setEndProcessHandler([&](int code) { ended.append(code); });
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        gExamData[11] = std::make_unique<CExamData>();
        // With the handler in place EndProgram returns, and the released globals can be checked.
        // The second call finds them already empty and must cope with that.
        EndProgram();
        QCOMPARE(ended, QList<int>{0}); // a normal end
        QVERIFY(!gNextAutoNumber);
        QVERIFY(!gExamData[11]);
        EndProgram(1);
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(ended, (QList<int>{0, 1})); // an end forced by an error
        setEndProcessHandler(nullptr);
    }
};

QTEST_MAIN(tst_DVMain)
#include "tst_DVMain.moc"
