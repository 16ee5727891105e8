/*
 * Checks how three record classes load from and store to their tables, mainly what happens when a
 * column is Null. CNextAutoNumber and CClinicCode stop at the first value they can't read and keep
 * what was loaded before it, whereas CMaster skips the column and goes on. Each test builds the
 * same small database through openFixture and picks the good or the bad row by its ID. CClinicCode
 * also stamps the time when it is stored, so its test fixes the clock.
 */
#include "CClinicCode.h"
#include "CMaster.h"
#include "CNextAutoNumber.h"
#include "FakeClock.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QTest>

using namespace platform;

namespace {

// Row 0 of the counter and clinic tables can be read in full by its class, while row 1 has a Null
// that makes the read fail. The tables have no primary key, which clinicCode relies on when it
// stores a second row with ID 0.
std::unique_ptr<DbConnection> openFixture(const TestProgramFolder &folder)
{
    const QString file = folder.file(QStringLiteral("r.MDB"));
    makeSqliteFile(file, {
        QStringLiteral("CREATE TABLE TNextAutoNumber (ID INTEGER, Patient INTEGER, Attend INTEGER, Treat INTEGER, "
                       "Comment INTEGER, SubExam INTEGER, MainExam INTEGER, Charge INTEGER, ExamData INTEGER, "
                       "Plan INTEGER, Doctor INTEGER, Disease INTEGER, Treatment INTEGER)"),
        QStringLiteral("INSERT INTO TNextAutoNumber VALUES (0,1,2,3,4,5,6,7,8,9,10,11,12)"),
        QStringLiteral("INSERT INTO TNextAutoNumber VALUES (1,1,2,3,NULL,5,6,7,8,9,10,11,12)"),
        QStringLiteral("CREATE TABLE TClinicCode (ID INTEGER, ClinicCode TEXT, ClinicCodeSub TEXT, ClinicName TEXT, "
                       "UpDateTime DATETIME)"),
        QStringLiteral("INSERT INTO TClinicCode VALUES (0, '123456', 'S', NULL, '2024-01-02 03:04:05')"),
        QStringLiteral("INSERT INTO TClinicCode VALUES (1, '654321', 'N', 'x', NULL)"),
        QStringLiteral("CREATE TABLE TMaster (IDLG INTEGER, IDSG INTEGER, SeqNo INTEGER, SGName TEXT(100), "
                       "SGComment TEXT(100), \"UpDate\" DATETIME)"),
        QStringLiteral("INSERT INTO TMaster VALUES (3, 2, NULL, NULL, 'c', '2024-02-03 00:00:00')"),
    });
    auto conn = std::make_unique<DbConnection>();
    conn->setConnectionString(jetConnectionText(file));
    conn->open();
    return conn;
}

} // namespace

class tst_CounterAndClinicRecords : public QObject
{
    Q_OBJECT
private slots:
    void nextAutoNumber()
    {
        TestProgramFolder folder;
        auto conn = openFixture(folder);
        CNextAutoNumber counters;
        // In this row the counters hold 1 to 12 in column order, so a value tells which column it
        // was read from: ExamData, the eighth, is 8.
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TNextAutoNumber WHERE ID=?"), {0});
        counters.RecSetGet(*rs);
        QCOMPARE(counters.lPatient, 1);
        QCOMPARE(counters.lTreatment, 12);
        // CounterOf takes the full table name with exact case and returns a pointer to the
        // counter. For any other spelling it returns null, so callers must test it before use.
        QCOMPARE(*counters.CounterOf(QStringLiteral("TExamData")), 8);
        QVERIFY(!counters.CounterOf(QStringLiteral("TExamdata")));
        QVERIFY(!counters.CounterOf(QStringLiteral("ExamData")));

        // A Null counter stops the read there; those before it are loaded.
        CNextAutoNumber partial;
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TNextAutoNumber WHERE ID=?"), {1});
        QVERIFY_THROWS_EXCEPTION(DbError, partial.RecSetGet(*rs));
        // Treat stands just before the Null Comment and is loaded; SubExam stands after it and
        // stays 0 although the row holds 5.
        QCOMPARE(partial.lTreat, 3);
        QCOMPARE(partial.lComment, 0);
        QCOMPARE(partial.lSubExam, 0);

        // Changed after loading and before the put, so 99 in the table can only have come from
        // this object.
        counters.lExamData = 99;
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TNextAutoNumber WHERE ID=?"), {0}, CursorType::Dynamic,
                                 LockType::Pessimistic);
        counters.RecSetPut(*rs);
        rs->update();
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TNextAutoNumber WHERE ID=?"), {0});
        QCOMPARE(rs->value(QStringLiteral("ExamData")).toInt(), 99);
        counters.ClearBuffer();
        QCOMPARE(counters.lExamData, 0);
    }

    void clinicCode()
    {
        TestProgramFolder folder;
        // Fixes the time that RecSetPut writes, and has to stay alive until the row is stored.
        FakeClock clock(QDateTime(QDate(2024, 7, 7), QTime(7, 7, 7)));
        auto conn = openFixture(folder);
        CClinicCode code;
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=?"), {0});
        code.RecSetGet(*rs);
        QCOMPARE(code.szClinicCode, QStringLiteral("123456"));
        // A Null text is read as an empty one; in this class just a Null time is an error.
        QCOMPARE(code.szClinicName, QString());
        QCOMPARE(code.dUpdateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));

        // A Null time fails after the three texts are loaded.
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=?"), {1});
        QVERIFY_THROWS_EXCEPTION(DbError, code.RecSetGet(*rs));
        // The object still held the values of row 0, so "N" and "x" show that the failed read has
        // already replaced its texts.
        QCOMPARE(code.szClinicCodeSub, QStringLiteral("N"));
        QCOMPARE(code.szClinicName, QStringLiteral("x"));

        code.ClearBuffer();
        // No row has ID 5, so this opens an empty recordset that can be edited, ready for addNew.
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=?"), {5}, CursorType::Dynamic,
                                 LockType::Pessimistic);
        rs->addNew();
        code.RecSetPut(*rs);
        rs->update();
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=?"), {0});
        // The cleared object has ID 0, so the new row joins the existing one under that ID.
        QCOMPARE(rs->recordCount(), 2);
        // The query has no ORDER BY; the check counts on the rows coming back in the order they
        // were inserted.
        rs->moveNext();
        QCOMPARE(rs->value(QStringLiteral("ClinicCode")).toString(), QString());
        // The stored time is that of the fake clock.
        QCOMPARE(rs->value(QStringLiteral("UpDateTime")).toString(), QStringLiteral("2024-07-07 07:07:07"));
    }

    void masterSkipsBadColumns()
    {
        TestProgramFolder folder;
        auto conn = openFixture(folder);
        CMaster master;
        // SeqNo is Null in the row, so 42 must survive the read.
        master.nSeqNo = 42;
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TMaster"));
        master.RecSetGet(*rs);
        QCOMPARE(master.nIDLG, 3);
        QCOMPARE(master.nIDSG, 2);
        QCOMPARE(master.nSeqNo, 42);
        QCOMPARE(master.szSGName, QString());
        // SGComment and UpDate come after the two Null columns and are still loaded, so one bad
        // column doesn't end the read.
        QCOMPARE(master.szSGComment, QStringLiteral("c"));
        QCOMPARE(master.dUpDate, QDateTime(QDate(2024, 2, 3), QTime(0, 0)));
    }
};

QTEST_MAIN(tst_CounterAndClinicRecords)
#include "tst_CounterAndClinicRecords.moc"
