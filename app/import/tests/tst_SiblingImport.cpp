/*
 * Runs the sibling lookups, the list of examination dates and the import itself against two
 * throwaway databases: a member file that is written to and a sibling that is only read. Before
 * each data row init builds a new folder, a fixed clock and the member file; the test then puts a
 * sibling into the slot with useSibling, calls the import functions and reads the member file back
 * as text. The databases are reached through globals such as gDataSource, gLinkDbKind and
 * gLinkConn, so they must be set before a call, and cleanup resets them before the folder goes.
 */
#include "SiblingImport.h"

#include "AccessSamples.h"
#include "CNextAutoNumber.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "RecordingBackend.h"
#include "MemberDbFixture.h"
#include "SiblingDatabase.h"
#include "SiblingStandIn.h"
#include "State.h"

#include <QFile>
#include <QTest>

using namespace platform;
using namespace siblingtest;

namespace {

// The ExamData counter starts at 500, the number from which the ID checks in copy count. The texts
// of TComType are what an imported row gets as its Comment for stages 1 to 4. The TPatientAdd row
// belongs to patient 3 and must survive an import into that patient.
const QStringList kMemberTables = {
    QStringLiteral("CREATE TABLE TNextAutoNumber (ID INTEGER, Patient INTEGER DEFAULT 0, Attend INTEGER DEFAULT 0, "
                   "Treat INTEGER DEFAULT 0, Comment INTEGER DEFAULT 0, SubExam INTEGER DEFAULT 0, "
                   "MainExam INTEGER DEFAULT 0, Charge INTEGER DEFAULT 0, ExamData INTEGER DEFAULT 0, "
                   "Plan INTEGER DEFAULT 0, Doctor INTEGER DEFAULT 0, Disease INTEGER DEFAULT 0, "
                   "Treatment INTEGER DEFAULT 0)"),
    QStringLiteral("INSERT INTO TNextAutoNumber (ID, ExamData) VALUES (0, 500)"),
    QStringLiteral("CREATE TABLE TComType (ID INTEGER, Comment TEXT(50))"),
    QStringLiteral("INSERT INTO TComType VALUES (0, ''), (1, '初診時'), (2, '基本治療終了時'), (3, 'ＳＰＴ移行時'), "
                   "(4, '最新ＳＰＴ時')"),
    QStringLiteral("CREATE TABLE TPatient (ID INTEGER NOT NULL DEFAULT 0, ClinicCode TEXT(255) DEFAULT '', "
                   "KalteNumber TEXT(255) DEFAULT '', Ruby TEXT(255) DEFAULT '', Name TEXT(255) DEFAULT '', "
                   "BirthDay TEXT(10) DEFAULT '', Sex SHORT INTEGER DEFAULT 0, TEL TEXT(255) DEFAULT '', "
                   "Post TEXT(255) DEFAULT '', Address1 TEXT(255) DEFAULT '', Address2 TEXT(255) DEFAULT '', "
                   "NextExamDate DATETIME, LastExamDate DATETIME, Lock BYTE INTEGER DEFAULT 0, "
                   "AppName TEXT(255) DEFAULT '', \"UpDate\" DATETIME, PRIMARY KEY (ID))"),
    QStringLiteral("CREATE TABLE TExamData (ID INTEGER NOT NULL DEFAULT 0, PatientID INTEGER DEFAULT 0, "
                   "ExamDate DATETIME, Row INTEGER DEFAULT 0, Examination INTEGER DEFAULT 0, SubExam INTEGER DEFAULT 0, "
                   "Data1 TEXT(144) DEFAULT '', Data2 TEXT(144) DEFAULT '', Data3 TEXT(144) DEFAULT '', "
                   "Data4 TEXT(144) DEFAULT '', Bui TEXT(192) DEFAULT '', PocketFree SHORT INTEGER DEFAULT 0, "
                   "StartTime DATETIME, EndTime DATETIME, ChargeID INTEGER DEFAULT 0, IsPrinted INTEGER DEFAULT 0, "
                   "\"UpDate\" DATETIME, CommentID SHORT INTEGER DEFAULT 0, Comment TEXT(255) DEFAULT '', "
                   "PRIMARY KEY (ID))"),
    QStringLiteral("CREATE TABLE TPatientAdd (ID INTEGER, Height INTEGER)"),
    QStringLiteral("INSERT INTO TPatientAdd VALUES (3, 170)"),
};

// An examination row of the member database, named by its Data1 like the sibling's.
QString memberExam(int id, int patient, const QString &date, int row, int stage, const QString &marker)
{
    // SubExam is fixed at 2 and Comment keeps its empty default, even with a stage given. A row
    // that the import leaves alone can thus be told from an imported one, which carries the
    // stage's text.
    return QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, SubExam, Data1, CommentID) VALUES "
                          "(%1, %2, '%3 00:00:00', %4, 2, '%5', %6)")
        .arg(id)
        .arg(patient)
        .arg(date)
        .arg(row)
        .arg(marker)
        .arg(stage);
}

} // namespace

class tst_SiblingImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Fixes now at 3 June 2024, 11:00, on which the expected ages and stored dates depend.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    // Path of the member file that memberRows reads; makeMember sets it.
    QString m_member;

    // Stands outside the private slots, so QTest does not run it as a test. The _data functions
    // call it to repeat a test for each kind.
    void addKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue 2") << 2;
        QTest::newRow("catalogue 3") << 3;
    }

    // Builds the member file and points gDataSource at it. init calls it without extra rows; a
    // test that needs some calls it again before the import, which replaces the whole file.
    bool makeMember(const QStringList &extra = {})
    {
        m_member = m_folder->file(QStringLiteral("Kolm-DB-123456.MDB"));
        // Without this a second call in one test would meet the tables of the first, and CREATE
        // TABLE would fail.
        QFile::remove(m_member);
        if (!makeSqliteFile(m_member, kMemberTables + extra))
            return false;
        gDataSource = DbConnection::dataSourceText(m_member);
        return true;
    }

    // Rows of a query on the member file, columns joined by "|".
    QStringList memberRows(const QString &sql) const
    {
        // A connection of its own sees only what has been committed. failureChangesNothing depends
        // on that when it reads in the middle of an import.
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_member));
        conn.open();
        QStringList rows;
        for (auto rs = conn.openRecordset(sql); !rs->eof(); rs->moveNext()) {
            QStringList columns;
            // A Null is written out as <null>, so that an expected empty column proves an empty
            // value was stored.
            for (const QString &name : rs->fieldNames())
                columns << (rs->value(name).isNull() ? QStringLiteral("<null>") : rs->value(name).toString());
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The case's examination rows: date, Row, SubExam, the marker, stage and text.
    QStringList examsOf(int patient) const
    {
        // The first three characters of Data1 are the marker that tells which source row ended up
        // here. The ID is left out, so two imports of the same dates can be compared, and the
        // order is fixed by date and Row.
        return memberRows(QStringLiteral("SELECT ExamDate, Row, SubExam, substr(Data1, 1, 3), CommentID, Comment "
                                         "FROM TExamData WHERE PatientID=%1 ORDER BY ExamDate, Row")
                              .arg(patient));
    }

    // A sibling patient 7 ("12") with three dates, the second at a time of day
    // and without a stage row, and another patient 8 ("1").
    QStringList siblingRows() const
    {
        // The first date holds six rows to try the row rule: a05, a07, a09 and a10 are to be
        // copied, while a55, of kind 5, and a11, at Row 11, are not. The rows of 5 February have
        // different times but also different kinds, and count as one examination.
        return {
            patientRow(7, QStringLiteral("12"), QStringLiteral("'山田 花子'"), QStringLiteral("'1990/04/01'"),
                QStringLiteral("2")),
            patientRow(8, QStringLiteral("1"), QStringLiteral("'一郎'"), QStringLiteral("NULL"), QStringLiteral("1")),
            examRow(7, QStringLiteral("2024-01-10 00:00:00"), 5, 2, QStringLiteral("a05")),
            examRow(7, QStringLiteral("2024-01-10 00:00:00"), 9, 2, QStringLiteral("a09")),
            examRow(7, QStringLiteral("2024-01-10 00:00:00"), 10, 2, QStringLiteral("a10")),
            examRow(7, QStringLiteral("2024-01-10 00:00:00"), 7, 1, QStringLiteral("a07")),
            examRow(7, QStringLiteral("2024-01-10 00:00:00"), 0, 5, QStringLiteral("a55")),
            examRow(7, QStringLiteral("2024-01-10 00:00:00"), 11, 2, QStringLiteral("a11")),
            examRow(7, QStringLiteral("2024-02-05 09:30:00"), 0, 2, QStringLiteral("b00")),
            examRow(7, QStringLiteral("2024-02-05 09:45:00"), 3, 3, QStringLiteral("b03")),
            examRow(7, QStringLiteral("2024-03-01 00:00:00"), 0, 13, QStringLiteral("c13")),
            examRow(8, QStringLiteral("2024-01-10 00:00:00"), 0, 2, QStringLiteral("x00")),
            statusRow(7, QStringLiteral("2024-01-10 00:00:00"), 2),
            statusRow(7, QStringLiteral("2024-03-01 00:00:00"), 4),
        };
    }

private slots:
    // Runs once before all tests. A failure here keeps the others from running, so a missing
    // driver is reported once and by name.
    void initTestCase()
    {
        QVERIFY2(!sqliteOdbcDriver().isEmpty(), "the SQLite ODBC driver (libsqliteodbc) is missing");
    }

    // Runs before every data row. The folder has to come first because makeMember puts its file
    // there.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
        m_prompt = std::make_unique<FakePrompt>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        // The prefix leads each new ID: counter value 505 is stored as 10000505.
        gIdPrefix = 1;
        QVERIFY(makeMember());
    }

    // Runs after a failed test as well, so a naming or a slot left by one row cannot reach the
    // next.
    void cleanup()
    {
        gSiblingOldNaming.reset();
        // The slots are reset while the folder still exists, since the databases they refer to lie
        // in it; m_folder is therefore released last.
        resetSlots();
        gLinkDataSource.clear();
        gNextAutoNumber.reset();
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // The ages are those on the clock's 3 June 2024. The rows on both sides of an era change check
    // that the day decides and not the year: 7 January 1989 is year 64 of Showa, the next day year
    // 1 of Heisei.
    void birthLabel_data()
    {
        QTest::addColumn<QDate>("birthDay");
        QTest::addColumn<QString>("era");
        QTest::addColumn<QString>("label");

        QTest::newRow("Heisei 2") << QDate(1990, 4, 1) << "平成02年04月01日" << "平成02年04月01日  34歳";
        QTest::newRow("last day of Showa") << QDate(1989, 1, 7) << "昭和64年01月07日" << "昭和64年01月07日  35歳";
        QTest::newRow("first day of Heisei") << QDate(1989, 1, 8) << "平成01年01月08日" << "平成01年01月08日  35歳";
        QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1) << "令和01年05月01日" << "令和01年05月01日  5歳";
        QTest::newRow("last day of Heisei") << QDate(2019, 4, 30) << "平成31年04月30日" << "平成31年04月30日  5歳";
        // 2024 less 1950 is 74, but the birthday is on 4 June, one day ahead of the clock, so the
        // age is still 73.
        QTest::newRow("birthday tomorrow") << QDate(1950, 6, 4) << "昭和25年06月04日" << "昭和25年06月04日  73歳";
        QTest::newRow("Taisho") << QDate(1920, 1, 1) << "大正09年01月01日" << "大正09年01月01日  104歳";
        // Without a date both texts are empty, with no blanks or age left over.
        QTest::newRow("no date") << QDate() << "" << "";
    }

    void birthLabel()
    {
        QFETCH(QDate, birthDay);
        QFETCH(QString, era);
        QFETCH(QString, label);
        QCOMPARE(EraDateText(birthDay), era);
        QCOMPARE(BirthText(birthDay), label);
    }

    // Null must not pass for 0: 0 has a label of its own, while Null and an unlisted number give
    // an empty text.
    void sexLabel()
    {
        QCOMPARE(SexText(0), QStringLiteral("未設定"));
        QCOMPARE(SexText(1), QStringLiteral("男"));
        QCOMPARE(SexText(2), QStringLiteral("女"));
        QCOMPARE(SexText(3), QString());
        QCOMPARE(SexText(QVariant()), QString());
    }

    // -1 in the last column means the row is not copied. Otherwise kinds 2, 1, 13 and 3 go to Rows
    // 0, 1, 2 and 3 whatever Row they had, except that Rows 9 and 10 are kept.
    void rowRule_data()
    {
        QTest::addColumn<QVariant>("subExam");
        QTest::addColumn<QVariant>("row");
        QTest::addColumn<int>("copiedAs");

        QTest::newRow("PPD at 5") << QVariant(2) << QVariant(5) << 0;
        QTest::newRow("PPD at 9") << QVariant(2) << QVariant(9) << 9;
        QTest::newRow("PPD at 10") << QVariant(2) << QVariant(10) << 10;
        QTest::newRow("mobility at 7") << QVariant(1) << QVariant(7) << 1;
        QTest::newRow("furcation at 8") << QVariant(13) << QVariant(8) << 2;
        QTest::newRow("PCR at -1") << QVariant(3) << QVariant(-1) << 3;
        QTest::newRow("PCR at 9") << QVariant(3) << QVariant(9) << 9;
        QTest::newRow("kind 5 at 0") << QVariant(5) << QVariant(0) << -1;
        QTest::newRow("PPD at 11") << QVariant(2) << QVariant(11) << -1;
        // A Null Row is refused and not taken as 0, which would make it an ordinary row of its
        // kind.
        QTest::newRow("PPD without a row") << QVariant(2) << QVariant() << -1;
        QTest::newRow("no kind") << QVariant() << QVariant(0) << -1;
    }

    void rowRule()
    {
        QFETCH(QVariant, subExam);
        QFETCH(QVariant, row);
        QFETCH(int, copiedAs);
        QCOMPARE(ImportedRow(subExam, row), copiedAs);
    }

    void lookups_data() { addKinds(); }

    // The chart number as typed, through every kind, with the texts only ever bound.
    void lookups()
    {
        QFETCH(int, kind);
        // Patient 9 has both sorts of quotes in the chart number, a birth date with dashes and no
        // sex. Patient 10 has an empty chart number, a Null name and a birth date text that is no
        // date.
        QVERIFY(useSibling(m_folder->path(), kind,
            siblingRows()
                << patientRow(9, QStringLiteral("O'Neil \"3\""), QStringLiteral("'引用'"), QStringLiteral("'2019-05-01'"),
                       QStringLiteral("NULL"))
                << patientRow(10, QString(), QStringLiteral("NULL"), QStringLiteral("'日付でない'"),
                       QStringLiteral("0"))));

        // The whole chart number has to match: "1" finds patient 8, not patient 7, whose number
        // "12" only begins with it.
        SiblingPatient found = FindLinkPatient(QStringLiteral("1"));
        QCOMPARE(found.id, 8);
        QCOMPARE(found.name, QStringLiteral("一郎"));
        QVERIFY(!SiblingDateOf(found.birthDay).isValid());
        found = FindLinkPatient(QStringLiteral("12"));
        QCOMPARE(found.id, 7);
        QCOMPARE(found.name, QStringLiteral("山田 花子"));
        QCOMPARE(SexText(found.sex), QStringLiteral("女"));
        QCOMPARE(BirthText(SiblingDateOf(found.birthDay)), QStringLiteral("平成02年04月01日  34歳"));
        found = FindLinkPatient(QStringLiteral("O'Neil \"3\""));
        QCOMPARE(found.id, 9);
        QCOMPARE(SexText(found.sex), QString());
        QCOMPARE(EraDateText(SiblingDateOf(found.birthDay)), QStringLiteral("令和01年05月01日"));
        // An empty chart number is looked up like any other and finds the patient stored with one;
        // the Null name comes back as an empty text.
        found = FindLinkPatient(QString());
        QCOMPARE(found.id, 10);
        QCOMPARE(found.name, QString());
        QCOMPARE(BirthText(SiblingDateOf(found.birthDay)), QString());
        // Both texts are compared as they stand. The quotes are not read as SQL and the full-width
        // digits are not taken for "12", so neither finds a patient, which is reported as id -1.
        QCOMPARE(FindLinkPatient(QStringLiteral("' OR ''='")).id, -1);
        QCOMPARE(FindLinkPatient(QStringLiteral("１２")).id, -1);

        // One entry a day, times of day or not, with the stage or without.
        QStringList entries;
        for (const ExamDateEntry &entry : ListLinkExamDates(7))
            entries << ExamDateListText(entry);
        QCOMPARE(entries,
            QStringList({"2024/01/10  基本治療終了時", "2024/02/05  ", "2024/03/01  最新ＳＰＴ時"}));
        // -1 is what FindLinkPatient gives for no patient, so its result can be passed on
        // unchecked and lists nothing.
        QVERIFY(ListLinkExamDates(-1).isEmpty());
        QCOMPARE(GetLinkTreatMGID(7, QDate(2024, 3, 1)), 4);
        QCOMPARE(GetLinkTreatMGID(7, QDate(2024, 2, 5)), 0);
        // Each counted open of the sibling's slot must have been matched by a close.
        QCOMPARE(gLinkConnState.count, qint16(0));
    }

    // Kind 1 is left out because useSibling applies its wrap, and with it the recorder, only to
    // kinds 2 and 3.
    void boundValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("catalogue 2") << 2;
        QTest::newRow("catalogue 3") << 3;
    }

    // The chart number, ids and dates reach the sibling's queries only as bound values.
    void boundValues()
    {
        QFETCH(int, kind);
        std::shared_ptr<RecordingBackend> recorder;
        QVERIFY(useSibling(m_folder->path(), kind,
            siblingRows() << patientRow(9, QStringLiteral("7'; --"), QStringLiteral("'引用'"), QStringLiteral("NULL"),
                                 QStringLiteral("1")),
            [&](std::shared_ptr<DbBackend> inner) {
                // The connection gets the recorder as its engine, and the test keeps a second
                // reference to read the statements from after the calls.
                recorder = std::make_shared<RecordingBackend>(std::move(inner));
                return recorder;
            }));
        QCOMPARE(FindLinkPatient(QStringLiteral("7'; --")).id, 9);
        QCOMPARE(ListLinkExamDates(7).size(), 3);
        // The finishing step is an empty function here, which the import has to accept.
        ImportLinkPatient(7, 3, {QDate(2024, 1, 10)}, {});
        // Keeps the loop below from passing on a list that is empty or too short to cover the
        // lookup, the listing and the import.
        QVERIFY(recorder->statements.size() >= 5);
        bool sawChartNo = false;
        for (const auto &[sql, params] : recorder->statements) {
            // The id 7, the year of the date and the quote of the chart number must not occur in
            // the SQL text. The test values are chosen so that these simple searches find them, so
            // a constant with a 7 or a quote in a sibling query would fail here too.
            QVERIFY2(!sql.contains(QLatin1Char('\'')) && !sql.contains(QStringLiteral("2024"))
                    && !sql.contains(QLatin1Char('7')),
                qPrintable(sql));
            // Each statement sent to the sibling has to bind something; a new query without a
            // parameter would fail here.
            QVERIFY(!params.isEmpty());
            sawChartNo = sawChartNo || params.contains(QStringLiteral("7'; --"));
        }
        // The loop only shows that the chart number is not in the SQL; this shows that it did
        // arrive as a bound value.
        QVERIFY(sawChartNo);
    }

    void copy_data() { addKinds(); }

    // Patient 3 exists with other fields of its own; its examinations of the
    // copied dates are replaced, another date stays.
    void copy()
    {
        QFETCH(int, kind);
        // Replaces the file from init. Of these rows m00, m03 and n00 lie on the copied dates and
        // have to go, while k00 on another date and p00 of patient 4 have to stay. Every field of
        // patient 3 is filled, so that one wrongly cleared would show.
        QVERIFY(makeMember({
            QStringLiteral("INSERT INTO TPatient VALUES (3, '123456', 'old', 'オールド', '旧名', '1970/01/01', 1, "
                           "'03-1234', '100', 'A1', 'A2', '2023-01-01 00:00:00', '2023-02-01 00:00:00', 1, "
                           "'症例A', '2023-03-01 00:00:00')"),
            memberExam(1, 3, QStringLiteral("2024-01-10"), 0, 1, QStringLiteral("m00")),
            memberExam(2, 3, QStringLiteral("2024-01-10"), 3, 1, QStringLiteral("m03")),
            memberExam(3, 3, QStringLiteral("2024-02-05"), 0, 3, QStringLiteral("n00")),
            memberExam(4, 3, QStringLiteral("2023-12-01"), 0, 2, QStringLiteral("k00")),
            memberExam(5, 4, QStringLiteral("2024-01-10"), 0, 1, QStringLiteral("p00")),
        }));
        QVERIFY(useSibling(m_folder->path(), kind, siblingRows()));
        int finished = 0;

        ImportLinkPatient(7, 3, {QDate(2024, 1, 10), QDate(2024, 2, 5)}, [&] { ++finished; });

        // The finishing step runs once for the whole import, not once for each of the two dates.
        QCOMPARE(finished, 1);
        // Chart number, Ruby, name, birth date and sex come from the sibling, and UpDate becomes
        // the clock's day at midnight. The other fields, from ClinicCode to AppName, keep the
        // values they had.
        QCOMPARE(memberRows(QStringLiteral("SELECT * FROM TPatient")),
            QStringList({"3|123456|12|ルビ|山田 花子|1990/04/01|2|03-1234|100|A1|A2|2023-01-01 00:00:00|"
                         "2023-02-01 00:00:00|1|症例A|2024-06-03 00:00:00"}));
        // a05 has moved from Row 5 to 0 and a07 from 7 to 1. m03 is gone although the sibling has
        // no kind 3 row that day, because a date is replaced as a whole. The rows of 5 February
        // lose their time of day in ExamDate and, having no status, get stage 0 and no text.
        QCOMPARE(examsOf(3),
            QStringList({"2023-12-01 00:00:00|0|2|k00|2|", "2024-01-10 00:00:00|0|2|a05|2|基本治療終了時",
                "2024-01-10 00:00:00|1|1|a07|2|基本治療終了時", "2024-01-10 00:00:00|9|2|a09|2|基本治療終了時",
                "2024-01-10 00:00:00|10|2|a10|2|基本治療終了時", "2024-02-05 00:00:00|0|2|b00|0|",
                "2024-02-05 00:00:00|3|3|b03|0|"}));
        QCOMPARE(examsOf(4), QStringList({"2024-01-10 00:00:00|0|2|p00|1|"}));
        // New IDs from the counter; the copied columns as they were, ChargeID 1.
        QCOMPARE(memberRows(QStringLiteral("SELECT ID, Examination, PocketFree, StartTime, ChargeID, IsPrinted, "
                                           "\"UpDate\", length(Data2), substr(Bui, 1, 6) FROM TExamData "
                                           "WHERE PatientID=3 AND Data1 LIKE 'b03%'")),
            QStringList({"10000505|2|1|2024-02-05 09:45:00|1|0|2024-06-03 00:00:00|144|     0"}));
        // Six rows were copied, four of the first date and two of the second, so the counter goes
        // from 500 to 506, and b03, the last, got 505.
        QCOMPARE(memberRows(QStringLiteral("SELECT ExamData FROM TNextAutoNumber")), QStringList({"506"}));
        QCOMPARE(memberRows(QStringLiteral("SELECT * FROM TPatientAdd")), QStringList({"3|170"}));
        // Both slots must be given back after a successful import, the member's as well as the
        // sibling's.
        QCOMPARE(gConnState.open, qint16(0));
        QCOMPARE(gLinkConnState.count, qint16(0));

        // Again: the same examinations, no duplicates.
        const QStringList once = examsOf(3);
        // The second run has to find and replace the rows the first one stored.
        ImportLinkPatient(7, 3, {QDate(2024, 1, 10), QDate(2024, 2, 5)}, [] {});
        QCOMPARE(examsOf(3), once);
    }

    void newPatient_data() { addKinds(); }

    // A new case row takes the copied fields and the cleared rest; a Null
    // birth date leaves the cleared value, an empty name is stored as empty.
    void newPatient()
    {
        QFETCH(int, kind);
        QVERIFY(useSibling(m_folder->path(), kind,
            {patientRow(20, QStringLiteral("77"), QStringLiteral("''"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                 QStringLiteral("NULL")),
                examRow(20, QStringLiteral("2024-05-01 00:00:00"), 0, 2, QStringLiteral("z00"))}));

        // The sibling has nothing on 2 May. Such a date adds no rows and is no error.
        ImportLinkPatient(20, 99, {QDate(2024, 5, 1), QDate(2024, 5, 2)}, {});

        // The Null sex is stored as 0 and the Null Ruby as an empty text. The two examination
        // dates take the clock's full time, 11:00, while UpDate takes only the day.
        QCOMPARE(memberRows(QStringLiteral("SELECT * FROM TPatient")),
            QStringList({"99||77||||0|||||2024-06-03 11:00:00|2024-06-03 11:00:00|0||2024-06-03 00:00:00"}));
        QCOMPARE(examsOf(99), QStringList({"2024-05-01 00:00:00|0|2|z00|0|"}));
    }

    // Two examinations of one day are listed by their times with their own
    // stages; a whole day asked for still gives one row of each kind.
    void oneRowOfAKindADay()
    {
        // The morning has kinds 2 and 1, the afternoon kinds 2 and 3, so only kind 2 occurs twice
        // in the day.
        QVERIFY(useSibling(m_folder->path(), 2,
            {patientRow(40, QStringLiteral("40"), QStringLiteral("'二回'"), QStringLiteral("NULL"), QStringLiteral("1")),
                examRow(40, QStringLiteral("2024-04-02 09:30:00"), 0, 2, QStringLiteral("am0")),
                examRow(40, QStringLiteral("2024-04-02 09:30:00"), 1, 1, QStringLiteral("am1")),
                examRow(40, QStringLiteral("2024-04-02 15:00:00"), 0, 2, QStringLiteral("pm0")),
                examRow(40, QStringLiteral("2024-04-02 15:00:00"), 3, 3, QStringLiteral("pm3")),
                statusRow(40, QStringLiteral("2024-04-02 09:30:00"), 1),
                statusRow(40, QStringLiteral("2024-04-02 15:00:00"), 2)}));
        QStringList entries;
        for (const ExamDateEntry &entry : ListLinkExamDates(40))
            entries << ExamDateListText(entry);
        // Two times with a kind 2 row each make two entries. The times of 5 February in
        // siblingRows, whose kinds differ, give one entry without a time.
        QCOMPARE(entries, QStringList({"2024/04/02 09:30  初診時", "2024/04/02 15:00  基本治療終了時"}));

        ImportLinkPatient(40, 5, {QDate(2024, 4, 2)}, {});
        // For a whole day the earlier row of a kind wins: am0 is taken and pm0 dropped. pm3 still
        // comes in, as the morning has no kind 3, and all three rows take the morning's stage 1.
        QCOMPARE(examsOf(5), QStringList({"2024-04-02 00:00:00|0|2|am0|1|初診時", "2024-04-02 00:00:00|1|1|am1|1|初診時",
                                 "2024-04-02 00:00:00|3|3|pm3|1|初診時"}));
        // With a time given only the 15:00 rows are copied. They replace everything stored for the
        // day, am1 included, because the member database keeps the date without a time. The stage
        // 2 comes from the 15:00 status, not from the 0 in the entry.
        ImportLinkPatient(40, 5, {ExamDateEntry(QDate(2024, 4, 2), 0, QTime(15, 0))}, {});
        QCOMPARE(examsOf(5), QStringList({"2024-04-02 00:00:00|0|2|pm0|2|基本治療終了時",
                                 "2024-04-02 00:00:00|3|3|pm3|2|基本治療終了時"}));
    }

    void timedEntryTakesItsOwnStatus_data() { addKinds(); }

    // Of a day listed by its times, an examination without a status of its
    // own has no stage, whatever the other examination of the day has.
    void timedEntryTakesItsOwnStatus()
    {
        QFETCH(int, kind);
        // The 12:00 status matches neither examination. It is there to show that 15:00 does not
        // borrow it or the one of 09:30.
        QVERIFY(useSibling(m_folder->path(), kind,
            {patientRow(
                 40, QStringLiteral("40"), QStringLiteral("'二回'"), QStringLiteral("NULL"), QStringLiteral("1")),
                examRow(40, QStringLiteral("2024-04-02 09:30:00"), 0, 2, QStringLiteral("am0")),
                examRow(40, QStringLiteral("2024-04-02 15:00:00"), 0, 2, QStringLiteral("pm0")),
                statusRow(40, QStringLiteral("2024-04-02 09:30:00"), 1),
                statusRow(40, QStringLiteral("2024-04-02 12:00:00"), 3)}));
        QStringList entries;
        for (const ExamDateEntry &entry : ListLinkExamDates(40))
            entries << ExamDateListText(entry);
        QCOMPARE(entries, QStringList({"2024/04/02 09:30  初診時", "2024/04/02 15:00  "}));
        QCOMPARE(GetLinkTreatMGID(40, QDate(2024, 4, 2), QTime(15, 0)), 0);
        QCOMPARE(GetLinkTreatMGID(40, QDate(2024, 4, 2), QTime(9, 30)), 1);
        // Without a time the question is about the whole day, and the earlier status, stage 1 at
        // 09:30, answers it before stage 3 at 12:00.
        QCOMPARE(GetLinkTreatMGID(40, QDate(2024, 4, 2)), 1);

        const SiblingImportNotes notes
            = ImportLinkPatient(40, 5, {ExamDateEntry(QDate(2024, 4, 2), 0, QTime(15, 0))}, {});
        QCOMPARE(examsOf(5), QStringList({"2024-04-02 00:00:00|0|2|pm0|0|"}));
        // An examination without a status has no stage, but that is not an unknown stage. Only
        // codes whose meaning cannot be told are noted.
        QVERIFY(notes.unknownStages.isEmpty());
        // Importing the other time of the same day replaces pm0, so the day again holds one
        // examination.
        ImportLinkPatient(40, 5, {ExamDateEntry(QDate(2024, 4, 2), 0, QTime(9, 30))}, {});
        QCOMPARE(examsOf(5), QStringList({"2024-04-02 00:00:00|0|2|am0|1|初診時"}));
    }

    void unknownStageNaming_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("stageNames"); // of the society's group; none: no stage rows
        QTest::addColumn<int>("naming"); // what the start-up upkeep left: -1 in line, else the old naming
        QTest::addColumn<QList<int>>("codes"); // the statuses of the four days
        QTest::addColumn<QStringList>("stored"); // the stages the four days take
        QTest::addColumn<QStringList>("unknown");

        // Written with slashes, as the import notes give the days; the test function has the same
        // days with dashes for the SQL.
        const QStringList days = {"2024/01/10", "2024/02/05", "2024/03/01", "2024/04/02"};
        // The present stage names; societyStageGroup codes them 1 to 4 in this order.
        const QStringList fresh = {"初診時", "基本治療終了時", "ＳＰＴ移行時", "最新ＳＰＴ時"};
        // An interrupted rewrite: the group without stage rows, its statuses
        // still in an old naming. In an Access file the upkeep cannot rewrite
        // them; on SQL Server it has put the four stages in and left the codes.
        QTest::newRow("no stage rows, Access file")
            << 1 << QStringList() << 0 << QList<int> {1, 3, 5, 6} << QStringList({"1|初診時", "0|", "0|", "0|"})
            << QStringList({days.at(1), days.at(2), days.at(3)});
        // Code 4 would be a valid stage by the names, but code 5 on another day shows that old
        // codes are still in use. Both are therefore stored as 0 and their days reported, while 2
        // and 1 mean the same in every naming and are kept.
        QTest::newRow("no stage rows, rewritten on a catalogue")
            << 2 << fresh << -1 << QList<int> {2, 4, 5, 1} << QStringList({"2|基本治療終了時", "0|", "0|", "1|初診時"})
            << QStringList({days.at(1), days.at(2)});
        // Codes 3 and 6 fall on the first and third day, which are the two days expected in the
        // notes; 1 and 2 are read as usual.
        QTest::newRow("an unknown stage-3 name")
            << 1 << QStringList({"初診時", "基本治療終了時", "維持期①", "維持期②", "ＳＰＴ①", "ＳＰＴ②"}) << 0
            << QList<int> {3, 1, 6, 2} << QStringList({"0|", "1|初診時", "0|", "2|基本治療終了時"})
            << QStringList({days.at(0), days.at(2)});
        // A naming that is known is read as its rewrite leaves it.
        QTest::newRow("known old naming")
            << 1
            << QStringList({"初診時", "基本治療終了時", "メインテナンス①", "メインテナンス②", "ＳＰＴ①", "ＳＰＴ②"})
            << 2 << QList<int> {1, 3, 5, 6} << QStringList({"1|初診時", "0|", "3|ＳＰＴ移行時", "4|最新ＳＰＴ時"})
            << QStringList();
        // Without codes 5 or 6 nothing tells the codes from the four stages.
        QTest::newRow("unknown naming, no old-only codes")
            << 1 << QStringList() << 0 << QList<int> {1, 2, 3, 4}
            << QStringList({"1|初診時", "2|基本治療終了時", "3|ＳＰＴ移行時", "4|最新ＳＰＴ時"}) << QStringList();
    }

    // While the sibling's stage naming cannot be told and its statuses hold
    // codes that only the old namings have, codes 3 to 6 come in without a
    // stage, and the import says which; never under a stage of another naming.
    void unknownStageNaming()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, stageNames);
        QFETCH(int, naming);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, unknown);
        const QStringList days = {"2024-01-10", "2024-02-05", "2024-03-01", "2024-04-02"};
        QStringList sibling = societyStageGroup(stageNames);
        sibling << patientRow(
            7, QStringLiteral("12"), QStringLiteral("'山田 花子'"), QStringLiteral("NULL"), QStringLiteral("2"));
        // Each day gets one kind 2 row, marked d00 to d03, and a status with that day's code, so a
        // result can be traced to its day by the marker.
        for (int i = 0; i < days.size(); ++i) {
            sibling << examRow(7, days.at(i) + QStringLiteral(" 00:00:00"), 0, 2, QStringLiteral("d0%1").arg(i))
                    << statusRow(7, days.at(i) + QStringLiteral(" 00:00:00"), codes.at(i));
        }
        // Another patient of another group with the old-only codes says nothing of this group.
        sibling << QStringLiteral("INSERT INTO TExamStatus (PatientID, ExamDate, TreatLGID, TreatMGID, TreatMG) "
                                  "VALUES (8, '2024-01-10 00:00:00', 1, 5, 'x')");
        QVERIFY(useSibling(m_folder->path(), kind, sibling));
        // With -1 the global stays empty, as cleanup left it, which means the statuses count as
        // already rewritten.
        if (naming >= 0)
            gSiblingOldNaming = SiblingOldNaming {2, qint16(naming)};

        QStringList listed;
        for (const ExamDateEntry &entry : ListLinkExamDates(7))
            listed << ExamDateListText(entry);
        QStringList expectedList;
        // The list text is derived from the stored one: "1|初診時" on 2024-01-10 gives "2024/01/10
        // 初診時", and "0|" leaves the date with two blanks behind it.
        for (int i = 0; i < days.size(); ++i)
            expectedList << QString(days.at(i)).replace(QLatin1Char('-'), QLatin1Char('/')) + QStringLiteral("  ")
                    + stored.at(i).section(QLatin1Char('|'), 1);
        QCOMPARE(listed, expectedList);

        QList<ExamDateEntry> chosen;
        // Made from the date alone, without a stage, so the import has to find the stages by
        // itself.
        for (const QString &day : days)
            chosen << ExamDateEntry(QDate::fromString(day, Qt::ISODate));
        const SiblingImportNotes notes = ImportLinkPatient(7, 5, chosen, {});
        QStringList expected;
        for (int i = 0; i < days.size(); ++i)
            expected << days.at(i) + QStringLiteral(" 00:00:00|0|2|d0%1|").arg(i) + stored.at(i);
        QCOMPARE(examsOf(5), expected);
        // The days must come in the order of their dates. In the row with the known old naming,
        // code 3 is stored as 0 yet not reported, since its meaning is known.
        QCOMPARE(notes.unknownStages, unknown);
        QCOMPARE(gLinkConnState.count, qint16(0));
    }

    // failAt chooses where the import breaks: "row" at an insert in the second date, "killed"
    // after the first date is written, "finish" in the finishing step, when all rows are in.
    void failureChangesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failAt");
        QTest::newRow("a row half-way, Access file") << 1 << "row";
        QTest::newRow("a row half-way, catalogue") << 2 << "row";
        QTest::newRow("killed after the first date") << 3 << "killed";
        QTest::newRow("the upgrade") << 2 << "finish";
    }

    // A real error anywhere rolls everything back; until the commit another
    // reader sees the old examinations whole.
    void failureChangesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, failAt);
        QStringList extra = {
            QStringLiteral("INSERT INTO TPatient (ID, Name) VALUES (3, '旧名')"),
            memberExam(1, 3, QStringLiteral("2024-01-10"), 0, 1, QStringLiteral("m00")),
            memberExam(3, 3, QStringLiteral("2024-02-05"), 0, 3, QStringLiteral("n00")),
        };
        if (failAt == QStringLiteral("row")) {
            // b03 is the last row to be copied, so when the trigger refuses it the old rows are
            // already deleted and the other five inserted, all of which has to be undone.
            extra << QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TExamData WHEN NEW.Data1 LIKE 'b03%' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
        QVERIFY(makeMember(extra));
        QVERIFY(useSibling(m_folder->path(), kind, siblingRows()));
        // The counter is part of the comparison: the numbers drawn for the new rows have to be
        // given back as well.
        const QStringList before = examsOf(3) + memberRows(QStringLiteral("SELECT * FROM TPatient"))
            + memberRows(QStringLiteral("SELECT * FROM TNextAutoNumber"));
        QStringList seenMidway;
        // Called by the import after each date. It reads through a connection of its own and so
        // records what another reader sees while the import is still open.
        auto afterDate = [&](const QDate &) {
            seenMidway = examsOf(3);
            if (failAt == QStringLiteral("killed"))
                throw DbError(0, QStringLiteral("killed"));
        };
        // Throwing here leaves the database unchanged only if the import runs the finishing step
        // before it commits; a commit moved ahead of it would fail this test.
        auto finish = [&] {
            if (failAt == QStringLiteral("finish"))
                throw DbError(3027, QStringLiteral("upgrade failed"));
        };

        bool failed = false;
        try {
            ImportLinkPatient(7, 3, {QDate(2024, 1, 10), QDate(2024, 2, 5)}, finish, afterDate);
        } catch (const DbError &) {
            failed = true;
        }

        // The error has to reach the caller; without this check an import that swallowed it would
        // pass the comparison below.
        QVERIFY(failed);
        QCOMPARE(examsOf(3) + memberRows(QStringLiteral("SELECT * FROM TPatient"))
                + memberRows(QStringLiteral("SELECT * FROM TNextAutoNumber")),
            before);
        // After the rollback examsOf gives the old rows again, so this compares the midway view
        // with them. It also proves that afterDate was called, since the list would otherwise be
        // empty.
        QCOMPARE(seenMidway, examsOf(3));
        // The member's slot has to be closed on the error path too, or the next use would start
        // with a connection left open.
        QCOMPARE(gConnState.open, qint16(0));
    }

    // An Access file without the sibling's tables: an error to report, nothing written.
    void notASiblingDatabase()
    {
        SKIP_WITHOUT_ACCESS_SAMPLES();
        const QString nwind = platform::accessSample(QStringLiteral("nwind.mdb"));
        QVERIFY(QFile::exists(nwind));
        // Set by hand and not through useSibling, which would create the very tables that have to
        // be absent here.
        gLinkDbKind = 1;
        gLinkDataSource = DbConnection::dataSourceText(nwind);
        // Each of the three entry points has to throw by itself; an empty result would look like a
        // patient who is not there.
        QVERIFY_THROWS_EXCEPTION(DbError, FindLinkPatient(QStringLiteral("12")));
        QVERIFY_THROWS_EXCEPTION(DbError, ListLinkExamDates(7));
        QVERIFY_THROWS_EXCEPTION(DbError, ImportLinkPatient(7, 3, {QDate(2024, 1, 10)}, {}));
        // Not even the case row of patient 3 may have been created before the error.
        QVERIFY(memberRows(QStringLiteral("SELECT * FROM TPatient")).isEmpty());
        // The opens have to be given back although every call ended in an exception.
        QCOMPARE(gLinkConnState.count, qint16(0));
    }

    // Kind 0 means that no sibling is set up. The calls then do nothing and report nothing found,
    // in contrast to a sibling that is set up but cannot be read, which throws.
    void noSibling()
    {
        gLinkDbKind = 0;
        QCOMPARE(FindLinkPatient(QStringLiteral("12")).id, -1);
        QVERIFY(ListLinkExamDates(7).isEmpty());
        ImportLinkPatient(7, 3, {QDate(2024, 1, 10)}, {});
        QVERIFY(memberRows(QStringLiteral("SELECT * FROM TPatient")).isEmpty());
    }
};

// The moc include below is needed because a class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(tst_SiblingImport)
#include "tst_SiblingImport.moc"
