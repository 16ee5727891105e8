/*
 * Tests how record IDs are handed out and how the clinic-code and comment rows are read and
 * written, each time against a fresh database in a temporary program folder. The IDs come from one
 * row of counters: an ID is the prefix times ten million plus the counter, which then moves on by
 * one. The tests call the functions under test and then look at the stored rows, often through a
 * connection of their own. Many also check that the shared connection count is back at 0. Global
 * state is rebuilt before each test and reset after it.
 */
#include "AccessBackend.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "RecordIds.h"
#include "State.h"

#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// Reads the counters through a separate connection, so the tests see what was really stored and
// leave the shared gConn alone. The map stays empty unless the table holds exactly one row; its
// values then read as 0, which none of the callers expect.
QVariantMap counterRow()
{
    DbConnection conn;
    conn.setConnectionString(MainConnectionString());
    conn.open();
    auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TNextAutoNumber"));
    QVariantMap row;
    if (rs->recordCount() != 1)
        return row;
    for (const QString &name : rs->fieldNames())
        row.insert(name, rs->value(name));
    return row;
}

} // namespace

class tst_RecordIds : public QObject
{
    Q_OBJECT
private:
    // Counts how often the program was asked to end. The code kept beside it means something only
    // once this is above 0.
    int m_ended = 0;
    int m_endCode = -1;

private slots:
    void init()
    {
        m_ended = 0;
        // Stands in for ending the process, which would take the test run down with it. Control
        // therefore returns to the caller after the handler, and the tests can inspect what was
        // left behind.
        setEndProcessHandler([this](int code) {
            ++m_ended;
            m_endCode = code;
        });
        // With prefix 1, counter 41 becomes ID 10000041; the expected IDs below rest on this
        // value.
        gIdPrefix = 1;
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        gClinicCode = std::make_unique<CClinicCode>();
    }
    void cleanup()
    {
        resetSlots();
        // The handler captured this test object, so it must not stay installed.
        setEndProcessHandler(nullptr);
    }

    void nextIdAdvancesOnlyItsCounter()
    {
        TestProgramFolder folder;
        // The counters differ from each other, so a call that touched a neighbouring column would
        // show. ExamData holds 41, Patient 5, Charge 11 and Treatment 16.
        QVERIFY(!makeMemberDb(folder, {QStringLiteral("INSERT INTO TNextAutoNumber VALUES (0,5,6,7,8,9,10,11,41,13,14,15,16)")})
                     .isEmpty());
        QCOMPARE(GetNextId(QStringLiteral("TExamData")), 10000041);
        QCOMPARE(GetNextId(QStringLiteral("TExamData")), 10000042);
        QCOMPARE(GetNextId(QStringLiteral("TExamData")), 10000043);
        const QVariantMap row = counterRow();
        // The counter stores the next free number, not the last one given: after 41, 42 and 43 it
        // stands at 44.
        QCOMPARE(row.value(QStringLiteral("ExamData")).toInt(), 44);
        QCOMPARE(row.value(QStringLiteral("Patient")).toInt(), 5);
        QCOMPARE(row.value(QStringLiteral("Charge")).toInt(), 11);
        QCOMPARE(row.value(QStringLiteral("Treatment")).toInt(), 16);
        // Each call closes what it opened.
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn);
    }

    void nextIdInsideAPinnedPeriod()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {QStringLiteral("INSERT INTO TNextAutoNumber (ID, ExamData) VALUES (0, 7)")})
                     .isEmpty());
        // Opens the shared connection for a longer period. GetNextId has to work on that same
        // connection and leave it open, whereas without the pin it closes what it opened.
        QVERIFY(OpenMainDBKeep());
        // A second handle on the connection, so that a silent close and reopen inside GetNextId
        // would be noticed as a different pointer.
        const DbConnectionPtr pinned = gConn;
        QCOMPARE(GetNextId(QStringLiteral("TExamData")), 10000007);
        QCOMPARE(gConn, pinned);
        QVERIFY(pinned->isOpen());
        QCOMPARE(gConnState.count, qint16(0));
    }

    void missingCounterRowStartsBeyondExistingIds()
    {
        TestProgramFolder folder;
        // No counter row exists. The highest ID is inserted first, so taking the last row instead
        // of the maximum would give 10000008 rather than 10000121.
        QVERIFY(!makeMemberDb(folder, {QStringLiteral("INSERT INTO TExamData VALUES (10000120, 98)"),
                                       QStringLiteral("INSERT INTO TExamData VALUES (10000007, 98)")})
                     .isEmpty());
        const qint32 first = GetNextId(QStringLiteral("TExamData"));
        const qint32 second = GetNextId(QStringLiteral("TExamData"));
        QCOMPARE(first, 10000121);
        QCOMPARE(second, 10000122);
        // Both calls went through the newly made row: it began at 121 and was advanced twice.
        QCOMPARE(counterRow().value(QStringLiteral("ExamData")).toInt(), 123);
    }

    // Rows that came in with IDs of their own: each counter moves beyond its
    // table's highest ID, a counter already beyond stays.
    void countersRaisedBeyondIds()
    {
        TestProgramFolder folder;
        // Highest exam ID 10000120 is number 120, so counter 5 rises to 121. Highest patient ID
        // 10000300 is number 300, below the counter's 900, which therefore stays.
        QVERIFY(!makeMemberDb(folder,
            {QStringLiteral("INSERT INTO TNextAutoNumber (ID, Patient, ExamData) VALUES (0, 900, 5)"),
                QStringLiteral("INSERT INTO TExamData VALUES (10000120, 98)"),
                QStringLiteral("INSERT INTO TExamData VALUES (10000007, 98)"),
                QStringLiteral("CREATE TABLE TPatient (ID INTEGER)"),
                QStringLiteral("INSERT INTO TPatient VALUES (10000300)")})
                     .isEmpty());
        RaiseCountersBeyondIds();
        const QVariantMap row = counterRow();
        QCOMPARE(row.value(QStringLiteral("ExamData")).toInt(), 121);
        QCOMPARE(row.value(QStringLiteral("Patient")).toInt(), 900);
        QCOMPARE(gConnState.count, qint16(0));
    }

    // The clinic-code row of a file that cannot be written is read; nothing
    // is written back, so nothing fails.
    void clinicCodeRowOfReadOnlyFile()
    {
        TestProgramFolder folder;
        const QString ours = makeMemberDb(
            folder, {QStringLiteral("INSERT INTO TClinicCode VALUES (0, '654321', 'N', '1', '2024-05-01 10:00:00')")});
        QVERIFY(!ours.isEmpty());
        const QString standIn = folder.file(QStringLiteral("standin.MDB"));
        makeAccessStandIn(ours, standIn);
        gDataSource = DbConnection::dataSourceText(standIn);
        QVERIFY(InitClinicCode());
        QCOMPARE(gClinicCode->szClinicCode, QStringLiteral("654321"));
        QCOMPARE(gClinicCode->szClinicCodeSub, QStringLiteral("N"));
        // The file is still recognised as an Access file afterwards, so reading did not replace it
        // with another format.
        QVERIFY(isAccessFile(standIn));
        QCOMPARE(gConnState.count, qint16(0));
    }

    void unknownTableEndsTheProgram_data()
    {
        QTest::addColumn<QString>("name");
        // Table names are matched with regard to case: "TExamdata" is refused just like a table
        // without a counter.
        QTest::newRow("wrong case") << QStringLiteral("TExamdata");
        QTest::newRow("unknown") << QStringLiteral("TImage");
    }
    void unknownTableEndsTheProgram()
    {
        QFETCH(QString, name);
        TestProgramFolder folder;
        FakePrompt prompt;
        QVERIFY(!makeMemberDb(folder, {QStringLiteral("INSERT INTO TNextAutoNumber (ID, ExamData) VALUES (0, 7)")})
                     .isEmpty());
        // The returned ID is of no interest. What counts is the order of the two boxes, first the
        // specific text and then general error 9000, a single end request with code 1, and a
        // counter that still reads 7.
        GetNextId(name);
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[0].text, QStringLiteral("次番号マスタのテーブル指定エラー."));
        QCOMPARE(prompt.shown[0].style, 0);
        QCOMPARE(prompt.shown[1].text, QStringLiteral("不明なエラーが発生しました. [No.9000]"));
        QCOMPARE(m_ended, 1);
        QCOMPARE(m_endCode, 1); // ended by an error
        QCOMPARE(counterRow().value(QStringLiteral("ExamData")).toInt(), 7);
    }

    void clinicCodeRow()
    {
        TestProgramFolder folder;
        // Fixes the current time, so the stamp of the newly created row can be compared exactly.
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        QVERIFY(!makeMemberDb(folder).isEmpty());
        QVERIFY(InitClinicCode());
        // The second call must find the row made by the first; recordCount would be 2 if it
        // inserted again.
        QVERIFY(InitClinicCode());
        DbConnection conn;
        conn.setConnectionString(MainConnectionString());
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TClinicCode"));
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 0);
        QCOMPARE(rs->value(QStringLiteral("ClinicCode")).toString(), QString());
        QCOMPARE(rs->value(QStringLiteral("UpDateTime")).toString(), QStringLiteral("2024-05-01 10:00:00"));

        // Saving writes the whole buffer, not only the member number.
        gClinicCode->szClinicCodeSub = QStringLiteral("S");
        gClinicCode->szClinicName = QStringLiteral("1");
        // Chosen to differ from the fake clock, which stays at 10:00. The 08:30 found in the row
        // shows that saving takes the stamp from the buffer and not from the clock.
        gClinicCode->dUpdateTime = QDateTime(QDate(2024, 6, 2), QTime(8, 30));
        QVERIFY(SaveClinicCode(QStringLiteral("123456")));
        // Queried again, so the comparison uses the row as saved and not the recordset opened
        // before the save.
        rs = conn.openRecordset(QStringLiteral("SELECT * FROM TClinicCode"));
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("ClinicCode")).toString(), QStringLiteral("123456"));
        QCOMPARE(rs->value(QStringLiteral("ClinicCodeSub")).toString(), QStringLiteral("S"));
        QCOMPARE(rs->value(QStringLiteral("ClinicName")).toString(), QStringLiteral("1"));
        QCOMPARE(rs->value(QStringLiteral("UpDateTime")).toString(), QStringLiteral("2024-06-02 08:30:00"));
        QCOMPARE(gConnState.count, qint16(0));
    }

    void commentText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The stored text has a blank on either side, so this row also checks that the result is
        // trimmed. A NULL comment and an absent row both give an empty string instead of an error.
        QTest::newRow("stage") << 3 << QStringLiteral("ＳＰＴ移行時");
        QTest::newRow("null comment") << 5 << QString();
        QTest::newRow("no row") << 7 << QString();
    }
    void commentText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {QStringLiteral("INSERT INTO TComType VALUES (3, ' ＳＰＴ移行時 ', 'x')"),
                                       QStringLiteral("INSERT INTO TComType VALUES (5, NULL, NULL)")})
                     .isEmpty());
        QCOMPARE(GetCommentText(code), text);
        QCOMPARE(gConnState.count, qint16(0));
    }
};

QTEST_MAIN(tst_RecordIds)
#include "tst_RecordIds.moc"
