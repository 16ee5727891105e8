/*
 * Checks how whole examinations are stored, replaced and deleted, and how a patient row is
 * written, against an SQLite file made afresh for each test. init creates the temporary folder and
 * the program's global buffers; a test then calls makeDb, which writes the tables and points
 * gDataSource at the file, so that call has to come before any store or delete. The tests read the
 * results back through connections of their own and so see what reached the file, not what is in
 * memory. cleanup drops the globals and the folder again.
 */
#include "ExamStore.h"

#include "ADODBMain.h"
#include "MemberDbFixture.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QTest>

using namespace platform;

namespace {

// SQLite does not enforce the lengths in TEXT(n), so a string too wide for its column would be
// stored whole; the exact comparisons in rowsAndEncodings check the widths instead. "UpDate" is
// quoted because UPDATE is an SQL keyword. The last statement starts the ExamData counter at 50,
// on which the expected IDs build.
const QStringList kSchema = {
    QStringLiteral("CREATE TABLE TPatient (ID LONG INTEGER NOT NULL DEFAULT 0, ClinicCode TEXT(255) DEFAULT '', "
                   "KalteNumber TEXT(255) DEFAULT '', Ruby TEXT(255) DEFAULT '', Name TEXT(255) DEFAULT '', "
                   "BirthDay TEXT(10) DEFAULT '', Sex SHORT INTEGER DEFAULT 0, TEL TEXT(255) DEFAULT '', "
                   "Post TEXT(255) DEFAULT '', Address1 TEXT(255) DEFAULT '', Address2 TEXT(255) DEFAULT '', "
                   "NextExamDate DATETIME, LastExamDate DATETIME, Lock BYTE INTEGER DEFAULT 0, "
                   "AppName TEXT(255) DEFAULT '', \"UpDate\" DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
    QStringLiteral("CREATE TABLE TExamData (ID LONG INTEGER NOT NULL DEFAULT 0, PatientID LONG INTEGER DEFAULT 0, "
                   "ExamDate DATETIME, Row LONG INTEGER DEFAULT 0, Examination LONG INTEGER DEFAULT 0, "
                   "SubExam LONG INTEGER DEFAULT 0, Data1 TEXT(144) DEFAULT '', Data2 TEXT(144) DEFAULT '', "
                   "Data3 TEXT(144) DEFAULT '', Data4 TEXT(144) DEFAULT '', Bui TEXT(192) DEFAULT '', "
                   "PocketFree SHORT INTEGER DEFAULT 0, StartTime DATETIME, EndTime DATETIME, "
                   "ChargeID LONG INTEGER DEFAULT 0, IsPrinted YESNO INTEGER DEFAULT 0, \"UpDate\" DATETIME, "
                   "CommentID SHORT INTEGER DEFAULT 0, Comment TEXT(255) DEFAULT '', "
                   "CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
    QStringLiteral("CREATE TABLE TNextAutoNumber (ID LONG INTEGER NOT NULL DEFAULT 0, Patient LONG INTEGER DEFAULT 0, "
                   "Attend LONG INTEGER DEFAULT 0, Treat LONG INTEGER DEFAULT 0, Comment LONG INTEGER DEFAULT 0, "
                   "SubExam LONG INTEGER DEFAULT 0, MainExam LONG INTEGER DEFAULT 0, Charge LONG INTEGER DEFAULT 0, "
                   "ExamData LONG INTEGER DEFAULT 0, Plan LONG INTEGER DEFAULT 0, Doctor LONG INTEGER DEFAULT 0, "
                   "Disease LONG INTEGER DEFAULT 0, Treatment LONG INTEGER DEFAULT 0)"),
    QStringLiteral("INSERT INTO TNextAutoNumber (ID, ExamData) VALUES (0, 50)"),
};

// Kept out of kSchema because DeletePatient has to work on a database without this table too.
const QString kTPatientAdd = QStringLiteral("CREATE TABLE TPatientAdd (ID LONG INTEGER, Note TEXT(50))");

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// The six rows of one stored examination, IDs first + 0..5.
QStringList examRows(int patient, const QDateTime &date, int stage, int firstId)
{
    QStringList statements;
    const int rows[6] = {0, 1, 2, 3, 9, 10};
    for (int k = 0; k < 6; ++k) {
        // arg() replaces every occurrence of the lowest marker left, so the calls must follow the
        // numbering, and the last one fills %5 twice: stage 2 gives CommentID 2 and Comment
        // 'stage2'. ID is the primary key, so the first IDs used in one test must lie at least six
        // apart.
        statements << QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, "
                                     "Data1, Bui, CommentID, Comment) VALUES (%1, %2, '%3', %4, 2, 2, '  1', '', %5, "
                                     "'stage%5')")
                          .arg(firstId + k)
                          .arg(patient)
                          .arg(toDbDateText(date))
                          .arg(rows[k])
                          .arg(stage);
    }
    return statements;
}

// Date, stage and first ID of each stored examination row group, as "yyyy-MM-dd/stage/ids".
QStringList storedExams(const QString &file, int patient)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    // The rows of one examination share date and stage, so a group stands for one examination. The
    // smallest ID tells old from new: 100x6 was left in place, 10000050x6 was written by the save.
    // A count other than 6 shows rows lost or doubled.
    auto rs = conn.openRecordset(QStringLiteral("SELECT ExamDate, CommentID, MIN(ID) AS First, COUNT(*) AS N "
                                                "FROM TExamData WHERE PatientID=? GROUP BY ExamDate, CommentID "
                                                "ORDER BY ExamDate, CommentID"),
        {patient});
    QStringList result;
    for (; !rs->eof(); rs->moveNext()) {
        result << QStringLiteral("%1/%2/%3x%4")
                      .arg(fromDbDate(rs->value(QStringLiteral("ExamDate"))).toString(QStringLiteral("yyyy-MM-dd")))
                      .arg(rs->value(QStringLiteral("CommentID")).toInt())
                      .arg(rs->value(QStringLiteral("First")).toInt())
                      .arg(rs->value(QStringLiteral("N")).toInt());
    }
    return result;
}

// A piece is 48 values of three characters, 144 in all, the width of one Data column; four pieces
// cover the 192 values, and piece 2 starts at value 96. Short numbers are padded on the left,
// while a three-digit one leaves no space before it.
QString valueText(const ExamValues &values, int piece)
{
    QString text;
    for (int i = piece * 48; i < piece * 48 + 48; ++i)
        text += QString::number(values[i]).rightJustified(3, u' ');
    return text;
}

} // namespace

class tst_ExamStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    QString m_db;

    // Returns false instead of failing the test itself, so callers wrap it in QVERIFY, which ends
    // the test there. The extra statements follow the schema and can therefore insert into its
    // tables.
    bool makeDb(const QStringList &extra)
    {
        m_db = m_folder->file(QStringLiteral("Kolm-DB-123456.MDB"));
        if (!makeSqliteFile(m_db, kSchema + extra))
            return false;
        gDataSource = QStringLiteral("Data Source=") + m_db;
        return true;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // buffers or files left by another.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        gPatient = std::make_unique<CPatient>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        // Kinds for rows 0 to 3, which the save writes to SubExam; rowsAndEncodings expects them
        // back in this order, with 2 for rows 9 and 10.
        const int kinds[4] = {2, 1, 13, 3};
        for (int r = 0; r < 4; ++r) {
            gSubExam[r] = std::make_unique<CSubExam>();
            gSubExam[r]->ID = kinds[r];
        }
        // The prefix goes in front of the counter value: 1 and 50 give 10000050, the first ID a
        // save hands out here.
        gIdPrefix = 1;
    }
    void cleanup()
    {
        // Runs after a failed test too. The probe set in rowsAndEncodings holds a reference to a
        // local list of that test, so it has to be removed before another save could call it.
        setExamSaveProbe(nullptr);
        resetSlots();
        gPatient.reset();
        gNextAutoNumber.reset();
        for (auto &buffer : gExamData)
            buffer.reset();
        for (auto &kind : gSubExam)
            kind.reset();
        m_folder.reset();
    }

    // What each save mode deletes before the new examination goes in. Patient
    // 5 holds stage 1 on 2024-01-10 and stage 2 on 2024-02-20.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("oldDate");
        QTest::addColumn<QDateTime>("newDate");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QStringList>("taken"); // other examinations that lose the stage
        QTest::addColumn<QStringList>("stored");
        const QStringList none;
        QTest::newRow("add at a free date")
            << int(ExamAddNew) << QDateTime() << day(2024, 3, 1) << 3 << none
            << QStringList {QStringLiteral("2024-01-10/1/100x6"), QStringLiteral("2024-02-20/2/200x6"),
                   QStringLiteral("2024-03-01/3/10000050x6")};
        // The rows are deleted and inserted again, so the IDs change from 100 to 10000050 although
        // date and stage stay the same.
        QTest::newRow("again at its date")
            << int(ExamSaveAgain) << day(2024, 1, 10) << day(2024, 1, 10) << 1 << none
            << QStringList {QStringLiteral("2024-01-10/1/10000050x6"), QStringLiteral("2024-02-20/2/200x6")};
        QTest::newRow("moved to a free date")
            << int(ExamSaveAgain) << day(2024, 1, 10) << day(2024, 1, 12) << 1 << none
            << QStringList {QStringLiteral("2024-01-12/1/10000050x6"), QStringLiteral("2024-02-20/2/200x6")};
        // The other examination loses stage 2, which the new one takes.
        QTest::newRow("added beside") << int(ExamAddNew) << day(2024, 1, 10) << day(2024, 1, 12) << 2
                                      << QStringList {QStringLiteral("2024-02-20")}
                                      << QStringList {QStringLiteral("2024-01-10/1/100x6"),
                                             QStringLiteral("2024-01-12/2/10000050x6"),
                                             QStringLiteral("2024-02-20/0/200x6")};
        // Only the stage is given up: the examination of 2024-01-10 keeps its six rows and their
        // IDs, and its stage becomes 0.
        QTest::newRow("new, with another's stage")
            << int(ExamAddNew) << QDateTime() << day(2024, 3, 1) << 1 << QStringList {QStringLiteral("2024-01-10")}
            << QStringList {QStringLiteral("2024-01-10/0/100x6"), QStringLiteral("2024-02-20/2/200x6"),
                   QStringLiteral("2024-03-01/1/10000050x6")};
        QTest::newRow("overwrite another date")
            << int(ExamOverwrite) << QDateTime() << day(2024, 2, 20) << 4 << none
            << QStringList {QStringLiteral("2024-01-10/1/100x6"), QStringLiteral("2024-02-20/4/10000050x6")};
        // What is overwritten was given up already.
        QTest::newRow("overwrite the date holding the stage")
            << int(ExamOverwrite) << QDateTime() << day(2024, 2, 20) << 2 << none
            << QStringList {QStringLiteral("2024-01-10/1/100x6"), QStringLiteral("2024-02-20/2/10000050x6")};
        // Both the old date and the target date are cleared, so one examination remains of the
        // two.
        QTest::newRow("move onto another date") << int(ExamMoveOverwrite) << day(2024, 1, 10) << day(2024, 2, 20) << 1
                                                << none << QStringList {QStringLiteral("2024-02-20/1/10000050x6")};
        // Stage 0 means none, so there is nothing to take from another examination.
        QTest::newRow("no stage") << int(ExamAddNew) << QDateTime() << day(2024, 3, 1) << 0 << none
                                  << QStringList {QStringLiteral("2024-01-10/1/100x6"),
                                         QStringLiteral("2024-02-20/2/200x6"),
                                         QStringLiteral("2024-03-01/0/10000050x6")};
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QDateTime, oldDate);
        QFETCH(QDateTime, newDate);
        QFETCH(int, stage);
        QFETCH(QStringList, taken);
        QFETCH(QStringList, stored);
        // Patient 6 has an examination with the same date and stage as patient 5, so a delete or
        // stage change that ignored the patient would show.
        QVERIFY(makeDb(examRows(5, day(2024, 1, 10), 1, 100) + examRows(5, day(2024, 2, 20), 2, 200)
            + examRows(6, day(2024, 1, 10), 1, 300) + examRows(6, day(2024, 3, 5), 3, 400)));
        ExamRowsToStore exam;
        exam.lPatientID = 5;
        exam.dNewDate = newDate;
        exam.dOldDate = oldDate;
        exam.nSaveMode = qint16(mode);
        exam.lStage = stage;
        exam.szStageText = QStringLiteral("stage%1").arg(stage);
        QStringList held;
        // This has to be asked before the save, because afterwards the other examination has stage
        // 0 and no longer holds it.
        for (const QDateTime &date : StageHeldElsewhere(exam))
            held << date.toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(held, taken);
        StoreExamRows(exam);
        QCOMPARE(storedExams(m_db, 5), stored);
        // Another patient's examinations of the same dates and stages stay as they were.
        QCOMPARE(storedExams(m_db, 6),
            (QStringList {QStringLiteral("2024-01-10/1/300x6"), QStringLiteral("2024-03-05/3/400x6")}));
    }

    void rowsAndEncodings()
    {
        QVERIFY(makeDb({}));
        for (const int r : ExamRowsStored) {
            CExamData &row = *gExamData[r];
            row.ClearBuffer();
            // The row number in the first value ties each buffer to its stored row, so swapped
            // rows would show. Index 191 is the last place of the last piece, and index 100 puts a
            // zero in the third. The values not set here are expected back as 128.
            row.bData[0] = quint8(r);
            row.bData[191] = 16;
            row.bData[100] = 0;
            // The first and last entries check both ends of the Bui text. 0x8000 is -32768 as a
            // qint16, which fills all six characters, and 0x2400 is 9216.
            row.nBui[0] = qint16(0x8000);
            row.nBui[31] = 0x2400;
            row.PocketFree = 3;
            row.dStartTime = QDateTime(QDate(2024, 5, 1), QTime(9, 30));
        }
        ExamRowsToStore exam;
        exam.lPatientID = 7;
        exam.dNewDate = day(2024, 5, 1);
        exam.nSaveMode = ExamAddNew;
        exam.lStage = 2;
        exam.szStageText = QStringLiteral("基本治療終了時");
        QList<int> written;
        setExamSaveProbe([&](ExamSaveStep step, int count) {
            if (step == ExamSaveStep::RowWritten)
                written << count;
        });
        StoreExamRows(exam);
        QCOMPARE(written, (QList<int> {1, 2, 3, 4, 5, 6}));

        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TExamData ORDER BY ID"));
        const int rows[6] = {0, 1, 2, 3, 9, 10};
        const int kinds[6] = {2, 1, 13, 3, 2, 2};
        // 32 numbers of six characters make 192, the width of Bui. The loop adds the 30 entries
        // between the first and the last.
        QString bui = QStringLiteral("-32768");
        for (int t = 1; t < 31; ++t)
            bui += QStringLiteral("     0");
        bui += QStringLiteral("  9216");
        for (int k = 0; k < 6; ++k, rs->moveNext()) {
            QVERIFY(!rs->eof());
            // New IDs drawn from the counter in the order of the rows.
            QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 10000050 + k);
            QCOMPARE(rs->value(QStringLiteral("PatientID")).toInt(), 7);
            QCOMPARE(rs->value(QStringLiteral("ExamDate")).toString(), QStringLiteral("2024-05-01 00:00:00"));
            QCOMPARE(rs->value(QStringLiteral("Row")).toInt(), rows[k]);
            QCOMPARE(rs->value(QStringLiteral("Examination")).toInt(), 2);
            QCOMPARE(rs->value(QStringLiteral("SubExam")).toInt(), kinds[k]);
            QCOMPARE(rs->value(QStringLiteral("ChargeID")).toInt(), 1);
            QCOMPARE(rs->value(QStringLiteral("CommentID")).toInt(), 2);
            QCOMPARE(rs->value(QStringLiteral("Comment")).toString(), QStringLiteral("基本治療終了時"));
            QCOMPARE(rs->value(QStringLiteral("PocketFree")).toInt(), 3);
            QCOMPARE(rs->value(QStringLiteral("StartTime")).toString(), QStringLiteral("2024-05-01 09:30:00"));
            ExamValues values;
            values.fill(128);
            values[0] = quint8(rows[k]);
            values[191] = 16;
            values[100] = 0;
            for (int piece = 0; piece < 4; ++piece)
                QCOMPARE(rs->value(QStringLiteral("Data%1").arg(piece + 1)).toString(), valueText(values, piece));
            // Checks the first nine characters without valueText, so a mistake in that helper
            // cannot hide one in the save. Row 9 gives two blanks, 9, 128 and 128 with nothing
            // between.
            QCOMPARE(rs->value(QStringLiteral("Data1")).toString().left(9),
                QString::number(rows[k]).rightJustified(3, u' ') + QStringLiteral("128128"));
            QCOMPARE(rs->value(QStringLiteral("Bui")).toString(), bui);
        }
        QVERIFY(rs->eof());
        auto counter = conn.openRecordset(QStringLiteral("SELECT ExamData FROM TNextAutoNumber WHERE ID=0"));
        // Six IDs drawn from 50 on leave the counter at 56, the next number to hand out.
        QCOMPARE(counter->value(QStringLiteral("ExamData")).toInt(), 56);
    }

    void patientRow()
    {
        // Patient 3 is stored and patient 4 is not, so the two calls below cover both updating a
        // row and adding one.
        QVERIFY(makeDb({QStringLiteral("INSERT INTO TPatient (ID, ClinicCode, KalteNumber, Name, BirthDay, Sex, "
                                       "AppName, \"UpDate\") VALUES (3, '000001', 'K1', '山田', '1970/01/02', 2, "
                                       "'A', '2020-01-01 00:00:00')")}));
        // The shared buffer holds another patient, as after the chart window.
        gPatient->ClearBuffer();
        gPatient->ID = 9;
        gPatient->szName = QStringLiteral("other");
        const QDateTime now(QDate(2024, 6, 1), QTime(10, 0));
        WritePatientRow(3, QStringLiteral("123456"), QStringLiteral("K2"), QStringLiteral("B"), now);
        WritePatientRow(4, QStringLiteral("123456"), QStringLiteral("K4"), QStringLiteral("C"), now);
        QCOMPARE(gPatient->ID, 4); // the new row went through the cleared buffer
        QVERIFY(gPatient->szName.isEmpty());

        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient ORDER BY ID"));
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 3);
        QCOMPARE(rs->value(QStringLiteral("ClinicCode")).toString(), QStringLiteral("123456"));
        QCOMPARE(rs->value(QStringLiteral("KalteNumber")).toString(), QStringLiteral("K2"));
        QCOMPARE(rs->value(QStringLiteral("AppName")).toString(), QStringLiteral("B"));
        QCOMPARE(rs->value(QStringLiteral("UpDate")).toString(), QStringLiteral("2024-06-01 10:00:00"));
        // Columns the entry window does not show stay as stored, Nulls too.
        QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("山田"));
        QCOMPARE(rs->value(QStringLiteral("BirthDay")).toString(), QStringLiteral("1970/01/02"));
        QCOMPARE(rs->value(QStringLiteral("Sex")).toInt(), 2);
        // The insert above gave no NextExamDate. Writing the whole row back through a buffer could
        // turn that Null into a value.
        QVERIFY(rs->value(QStringLiteral("NextExamDate")).isNull());
        rs->moveNext();
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 4);
        QCOMPARE(rs->value(QStringLiteral("KalteNumber")).toString(), QStringLiteral("K4"));
        QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QString());
    }

    void deleteExamination()
    {
        // Both examinations belong to one patient and one date, so only the stage tells them
        // apart.
        QVERIFY(makeDb(examRows(5, day(2024, 1, 10), 1, 100) + examRows(5, day(2024, 1, 10), 2, 200)));
        QCOMPARE(DeleteExamination(5, day(2024, 1, 10), 2), 6);
        QCOMPARE(storedExams(m_db, 5), QStringList {QStringLiteral("2024-01-10/1/100x6")});
        // Stage 1 still holds the date. The next two calls change one argument each, first the
        // date and then the patient.
        QVERIFY(ExamDateHasRows(5, day(2024, 1, 10)));
        QVERIFY(!ExamDateHasRows(5, day(2024, 1, 11)));
        QVERIFY(!ExamDateHasRows(6, day(2024, 1, 10)));
    }

    void deletePatient_data()
    {
        QTest::addColumn<bool>("questionnaireTable");
        QTest::newRow("with questionnaire table") << true;
        QTest::newRow("without") << false;
    }
    void deletePatient()
    {
        QFETCH(bool, questionnaireTable);
        // Patient 6 gets rows in the same tables, so a delete that missed its patient condition
        // would show in the counts below.
        QStringList extra = examRows(5, day(2024, 1, 10), 1, 100) + examRows(6, day(2024, 1, 10), 1, 200);
        extra << QStringLiteral("INSERT INTO TPatient (ID) VALUES (5)")
              << QStringLiteral("INSERT INTO TPatient (ID) VALUES (6)");
        if (questionnaireTable)
            extra << kTPatientAdd << QStringLiteral("INSERT INTO TPatientAdd (ID) VALUES (5)")
                  << QStringLiteral("INSERT INTO TPatientAdd (ID) VALUES (6)");
        QVERIFY(makeDb(extra));
        DeletePatient(5);
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        // The COUNT(*) column is given no alias, so its value is read through the first field
        // name.
        auto count = [&](const QString &sql) {
            auto rs = conn.openRecordset(sql);
            return rs->value(rs->fieldNames().value(0)).toInt();
        };
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TExamData WHERE PatientID=5")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TPatient WHERE ID=5")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TExamData WHERE PatientID=6")), 6);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TPatient WHERE ID=6")), 1);
        if (questionnaireTable) {
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TPatientAdd WHERE ID=5")), 0);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TPatientAdd WHERE ID=6")), 1);
        }
    }

    // A failing step leaves all three tables as they were.
    void deletePatientIsWhole()
    {
        // The trigger makes the delete from TPatient fail. In SQLite, ABORT undoes only the
        // failing statement and leaves the transaction open, so examination rows deleted before it
        // come back only if the whole transaction is rolled back. Six rows with their old IDs show
        // that none were lost.
        QVERIFY(makeDb(examRows(5, day(2024, 1, 10), 1, 100)
            + QStringList {QStringLiteral("INSERT INTO TPatient (ID) VALUES (5)"),
                QStringLiteral("CREATE TABLE TPatientAdd (ID LONG INTEGER)"),
                QStringLiteral(
                    "CREATE TRIGGER refuse BEFORE DELETE ON TPatient BEGIN SELECT RAISE(ABORT, 'locked'); END")}));
        QVERIFY_THROWS_EXCEPTION(DbError, DeletePatient(5));
        QCOMPARE(storedExams(m_db, 5), QStringList {QStringLiteral("2024-01-10/1/100x6")});
    }
};

QTEST_GUILESS_MAIN(tst_ExamStore)
#include "tst_ExamStore.moc"
