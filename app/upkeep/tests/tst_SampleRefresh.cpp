/*
 * Runs RefreshSamplePatients() on a throwaway member database with a template beside it, both
 * copied from the same file, and checks what becomes of patients 98 and 99. A test changes one or
 * both databases through run(), usually drops the marker file, calls the refresh and reads the
 * result back with rows() and one(). Those helpers open connections of their own and leave the
 * global slots gConn and gOrgConn to the code being tested. init() must have set the global data
 * sources, ID prefix and buffers before the refresh is called, and cleanup() takes them down
 * again.
 */
#include "DatabaseChecks.h"
#include "SampleRefresh.h"

#include "ADODBMain.h"
#include "Database.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// KOLM_TEMPLATE_PATH has to be a string literal defined by the build, since QStringLiteral takes
// nothing else. The file it names is only copied, so the tests never alter it.
const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);
// The fake clock stands at this moment, and kNowText is the same moment as the database stores it.
// Change the two together, or the checks on the stamps fail.
const QDateTime kNow(QDate(2024, 6, 3), QTime(8, 30, 15));
const QString kNowText = QStringLiteral("2024-06-03 08:30:15");

// The columns a copied examination row takes over from the template.
const QString kCopiedColumns
    = QStringLiteral("ExamDate, Row, Examination, SubExam, Data1, Data2, Data3, Data4, Bui, "
                     "PocketFree, StartTime, EndTime, ChargeID, IsPrinted, CommentID, Comment");
// The template is listed in this order and the member by ID. The two lists can be equal only if
// the refresh hands out its new IDs in this order, so the comparison checks the sequence as well
// as the contents.
const QString kTemplateOrder = QStringLiteral(" ORDER BY ExamDate, Examination, SubExam, Row");

// Builds the connection string from a plain path. The path comes last, so the file name is simply
// appended.
QString jet(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=QWXRT8416;Data Source=") + file;
}

// Prepares a database for a test. The statements run one by one without a transaction opened here,
// so those before a failing one may already have taken effect. A DbError becomes a warning and
// false, which callers turn into a test failure with QVERIFY.
bool run(const QString &file, const QStringList &statements)
{
    try {
        DbConnection conn;
        conn.setConnectionString(jet(file));
        conn.open();
        for (const QString &statement : statements)
            conn.execute(statement);
        return true;
    } catch (const DbError &error) {
        qWarning("%s", qPrintable(error.description));
        return false;
    }
}

// Gives one string per record, with the columns joined by a bar in the order of the query. Null
// becomes "<null>" so that a comparison can tell it from an empty text. Unlike run(), it lets a
// DbError pass to the caller.
QStringList rows(const QString &file, const QString &sql, const QVariantList &params = {})
{
    QStringList result;
    DbConnection conn;
    conn.setConnectionString(jet(file));
    conn.open();
    auto rs = conn.openRecordset(sql, params);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList values;
        for (const QString &name : rs->fieldNames()) {
            const QVariant value = rs->value(name);
            values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

// For queries that should find exactly one record. Any other number comes back as a text such as
// "<0 rows>" or "<2 rows>", so a comparison fails with the count in its message instead of reading
// a record that is not there.
QString one(const QString &file, const QString &sql, const QVariantList &params = {})
{
    const QStringList got = rows(file, sql, params);
    return got.size() == 1 ? got.first() : QStringLiteral("<%1 rows>").arg(got.size());
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, and again for each row of a data
// table, so no case sees the databases another one left. A slot with _data at the end of its name
// fills the table for the slot without it.
class tst_SampleRefresh : public QObject
{
    Q_OBJECT

private:
    // Created in init() and deleted in cleanup(); they are not valid outside a test slot.
    TestProgramFolder *m_folder = nullptr;
    FakeClock *m_clock = nullptr;
    FakePrompt *m_prompt = nullptr;
    QString m_member;
    QString m_org;
    QString m_marker;
    // Counts the calls of the handler set in init(), which lets a test see that the process would
    // have ended while the test itself goes on.
    int m_ended = 0;

    // The refresh works only while this file exists and removes it afterwards, so a test places it
    // again for each run. The QFile closes at the end of the function, before the refresh can look
    // for it.
    void placeMarker()
    {
        QFile file(m_marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The template's examinations of a patient in copy order, copied columns only.
    QStringList templateExams(int patient) const
    {
        return rows(m_org,
            QStringLiteral("SELECT ") + kCopiedColumns + QStringLiteral(" FROM TExamData WHERE PatientID=?")
                + kTemplateOrder,
            {patient});
    }

    QStringList memberExams(int patient) const
    {
        return rows(m_member,
            QStringLiteral("SELECT ") + kCopiedColumns
                + QStringLiteral(" FROM TExamData WHERE PatientID=? ORDER BY ID"),
            {patient});
    }

    // The next free examination number, without the ID prefix. A missing counter row gives 0,
    // because the text "<0 rows>" does not convert to a number.
    int examCounter() const
    {
        return one(m_member, QStringLiteral("SELECT ExamData FROM TNextAutoNumber WHERE ID=0")).toInt();
    }

private slots:
    // A member database that started as the template and a template beside it.
    void init()
    {
        m_folder = new TestProgramFolder;
        m_clock = new FakeClock(kNow);
        m_prompt = new FakePrompt;
        m_ended = 0;
        setEndProcessHandler([this](int) { ++m_ended; });
        m_member = m_folder->file(QStringLiteral("Kolm-DB-123456.MDB"));
        m_org = m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB"));
        m_marker = m_folder->file(QStringLiteral("UpdateSample.txt"));
        QVERIFY2(QFile::copy(kTemplate, m_member), qPrintable(kTemplate));
        QVERIFY(QFile::copy(kTemplate, m_org));
        // Member and template are reached through two separate global data sources. Both must be
        // set before the refresh opens its connections.
        gDataSource = QStringLiteral("Data Source=") + m_member;
        gOrgDataSource = QStringLiteral("Data Source=") + m_org;
        // The prefix forms the leading digit of new IDs: with prefix 1 and a counter of 250, the
        // next examination gets 10000250.
        gIdPrefix = 1;
        gPatient = std::make_unique<CPatient>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    }

    void cleanup()
    {
        // The connection slots are reset first and the folder is deleted last, so that the
        // database files are no longer held open when their folder goes.
        resetSlots();
        gPatient.reset();
        gNextAutoNumber.reset();
        setEndProcessHandler(nullptr);
        delete m_prompt;
        delete m_clock;
        delete m_folder;
    }

    void withoutMarkerNothingIsOpened()
    {
        // Both changes are ones a refresh would undo. If it ran in spite of the missing marker,
        // the chart number and the rows of patient 99 would come back and the digest would differ.
        QVERIFY(run(m_member,
            {QStringLiteral("UPDATE TPatient SET KalteNumber='mine' WHERE ID=98"),
                QStringLiteral("DELETE FROM TExamData WHERE PatientID=99")}));
        const QByteArray before = fileDigest(m_member);
        // Neither database may be touched: opening these would bring up the
        // connection manager's box.
        gDataSource = QStringLiteral("Data Source=") + m_folder->file(QStringLiteral("none.MDB"));
        gOrgDataSource = gDataSource;
        // Replies for boxes that should not appear. They keep a wrong run from waiting for an
        // answer; the check on the shown list then reports it.
        m_prompt->answers << vbCancel << vbCancel << vbCancel << vbCancel;

        RefreshSamplePatients();

        QVERIFY(m_prompt->shown.isEmpty());
        QCOMPARE(m_ended, 0);
        QCOMPARE(fileDigest(m_member), before);
    }

    void markerBringsBackTheTemplatePatients()
    {
        // Sets up each way in which the member can differ from the template: changed patient
        // fields, changed examination values, a visit removed, a row the template lacks, and a
        // patient with no examinations at all.
        QVERIFY(run(m_member,
            {QStringLiteral("UPDATE TPatient SET KalteNumber='K1', Ruby='R', BirthDay='2000/01/01', Sex=1, "
                            "Name='自分の名前', TEL='03', ClinicCode='123456', AppName='mine', Lock=1, "
                            "NextExamDate='2030-01-01 00:00:00' WHERE ID=98"),
                QStringLiteral("UPDATE TExamData SET Data1=replace(Data1, '  5', '  9') WHERE PatientID=98"),
                QStringLiteral("DELETE FROM TExamData WHERE PatientID=98 AND ExamDate='2023-07-03 00:00:00'"),
                QStringLiteral("INSERT INTO TExamData (ID, PatientID, SubExam) VALUES (10000100, 98, 2)"),
                QStringLiteral("DELETE FROM TExamData WHERE PatientID=99"),
                // A case patient's rows are none of the refresh's business.
                QStringLiteral(
                    "INSERT INTO TExamData (ID, PatientID, SubExam, Comment) VALUES (10000101, 1, 2, 'case')")}));
        const QString member98Before = one(m_member, QStringLiteral("SELECT * FROM TPatient WHERE ID=98"));
        // Read before the refresh, because the expected IDs and the expected final counter are
        // both worked out from it.
        const int counterBefore = examCounter();
        placeMarker();

        RefreshSamplePatients();

        QVERIFY(!QFile::exists(m_marker));
        QVERIFY(m_prompt->shown.isEmpty());
        // Four values from the template, the rest as the member had them.
        QCOMPARE(one(m_member,
                     QStringLiteral("SELECT ID, KalteNumber, Ruby, BirthDay, Sex, \"UpDate\" FROM TPatient "
                                    "WHERE ID=98")),
            QStringLiteral("98|0098|ミホン ハナコ|1965/04/12|2|") + kNowText);
        QCOMPARE(one(m_member,
                     QStringLiteral("SELECT ClinicCode, Name, TEL, AppName, Lock, NextExamDate FROM TPatient "
                                    "WHERE ID=98")),
            QStringLiteral("123456|自分の名前|03|mine|1|2030-01-01 00:00:00"));
        // Confirms that the setup really stored the member's own name, so that finding it after
        // the refresh means it was kept.
        QVERIFY(member98Before.contains(QStringLiteral("自分の名前")));
        // Exactly the template's examinations, in copy order under new IDs.
        for (int patient : {98, 99})
            QCOMPARE(memberExams(patient), templateExams(patient));
        const int copied = templateExams(98).size() + templateExams(99).size();
        // Pins the number of template rows. Without it, an empty template would let the
        // comparisons above pass on two empty lists.
        QCOMPARE(copied, 48);
        QStringList expectedIds;
        // The IDs must run on without a gap across both patients. With a counter of 250, the 48
        // rows take 10000250 to 10000297 and leave the counter at 298.
        for (int i = 0; i < copied; ++i)
            expectedIds << QString::number(10000000 + counterBefore + i);
        QCOMPARE(rows(m_member, QStringLiteral("SELECT ID FROM TExamData WHERE PatientID IN (98, 99) ORDER BY ID")),
            expectedIds);
        QCOMPARE(examCounter(), counterBefore + copied);
        QCOMPARE(
            rows(m_member, QStringLiteral("SELECT DISTINCT \"UpDate\" FROM TExamData WHERE PatientID IN (98, 99)")),
            QStringList {kNowText});
        QCOMPARE(
            one(m_member, QStringLiteral("SELECT Comment FROM TExamData WHERE PatientID=1")), QStringLiteral("case"));
        // The shared buffer holds the last patient written.
        QCOMPARE(gPatient->ID, 99);
        // Patient 98 is handled before 99, so it is 99 that remains in the buffer.
        QCOMPARE(gPatient->szKalteNo, QStringLiteral("0099"));
        QCOMPARE(gConnState.count, qint16(0));
        QCOMPARE(gOrgConnState.count, qint16(0));
        QVERIFY(!gConn);
        QVERIFY(!gOrgConn);
    }

    void missingMemberRowIsAdded()
    {
        QVERIFY(run(m_member, {QStringLiteral("DELETE FROM TPatient WHERE ID=99")}));
        placeMarker();

        RefreshSamplePatients();

        // The whole new row is compared. Empty places between the bars are empty texts, not Null,
        // and the clock's time fills three columns, one of them the stamp at the end.
        QCOMPARE(one(m_member, QStringLiteral("SELECT * FROM TPatient WHERE ID=99")),
            QStringLiteral("99||0099|ミホン タロウ||1958/11/03|1|||||%1|%1|0||%1").arg(kNowText));
    }

    // Each row changes the template's patient 98 and states what the member should hold
    // afterwards. A readable date is rewritten with four-digit year and two-digit month and day,
    // so 1970/1/5 becomes 1970/01/05; Null leaves the member's value alone.
    void templateValuesAsStored_data()
    {
        QTest::addColumn<QString>("assignment"); // SET clause on the template's row 98
        QTest::addColumn<QString>("expected"); // KalteNumber|Ruby|BirthDay|Sex of the member's row 98

        const QString member = QStringLiteral("K1|R|2000/01/01|1");
        QTest::newRow("one-digit month and day")
            << QStringLiteral("BirthDay='1970/1/5'") << QStringLiteral("0098|ミホン ハナコ|1970/01/05|2");
        QTest::newRow("date with dashes")
            << QStringLiteral("BirthDay='1970-12-25'") << QStringLiteral("0098|ミホン ハナコ|1970/12/25|2");
        QTest::newRow("no date: as it stands")
            << QStringLiteral("BirthDay='不明'") << QStringLiteral("0098|ミホン ハナコ|不明|2");
        QTest::newRow("birth date without value: the member's")
            << QStringLiteral("BirthDay=NULL") << QStringLiteral("0098|ミホン ハナコ|2000/01/01|2");
        QTest::newRow("chart number a number")
            << QStringLiteral("KalteNumber=1234") << QStringLiteral("1234|ミホン ハナコ|1965/04/12|2");
        QTest::newRow("no values: the member's")
            << QStringLiteral("KalteNumber=NULL, Ruby=NULL, BirthDay=NULL, Sex=NULL") << member;
        QTest::newRow("sex no number: the member's")
            << QStringLiteral("Sex='x'") << QStringLiteral("0098|ミホン ハナコ|1965/04/12|1");
    }

    void templateValuesAsStored()
    {
        QFETCH(QString, assignment);
        QFETCH(QString, expected);
        // The member starts with values that differ from the template in all four columns, so the
        // result shows for each column which side it came from.
        QVERIFY(run(m_member,
            {QStringLiteral("UPDATE TPatient SET KalteNumber='K1', Ruby='R', BirthDay='2000/01/01', "
                            "Sex=1 WHERE ID=98")}));
        QVERIFY(run(m_org, {QStringLiteral("UPDATE TPatient SET %1 WHERE ID=98").arg(assignment)}));
        placeMarker();

        RefreshSamplePatients();

        QCOMPARE(one(m_member, QStringLiteral("SELECT KalteNumber, Ruby, BirthDay, Sex FROM TPatient WHERE ID=98")),
            expected);
    }

    // A member row the buffer cannot take whole keeps its own columns; what
    // the buffer held before must not leak into it.
    void unreadableMemberRowKeepsItsColumns()
    {
        // The missing NextExamDate is what keeps the buffer from taking the row whole. Name and
        // AppName get values of their own so that a loss would show.
        QVERIFY(run(m_member,
            {QStringLiteral("UPDATE TPatient SET NextExamDate=NULL, AppName='mine', Name='自分' "
                            "WHERE ID=98")}));
        // Values planted in the shared buffer. Should the refresh write them back, the row would
        // show "leftover" or a Lock of 7 instead of its own 0.
        gPatient->szAppName = QStringLiteral("leftover");
        gPatient->szName = QStringLiteral("leftover");
        gPatient->bLock = 7;
        placeMarker();

        RefreshSamplePatients();

        QCOMPARE(one(m_member,
                     QStringLiteral("SELECT KalteNumber, BirthDay, Name, AppName, Lock, NextExamDate, "
                                    "\"UpDate\" FROM TPatient WHERE ID=98")),
            QStringLiteral("0098|1965/04/12|自分|mine|0|<null>|") + kNowText);
    }

    void templateWithoutExaminations()
    {
        QVERIFY(run(m_org, {QStringLiteral("DELETE FROM TExamData WHERE PatientID=98")}));
        placeMarker();

        RefreshSamplePatients();

        QVERIFY(!QFile::exists(m_marker));
        // The old rows are removed even though the template has none to put in their place, and
        // patient 99 is still copied as usual.
        QCOMPARE(memberExams(98), QStringList());
        QCOMPARE(memberExams(99), templateExams(99));
    }

    void templatePatientMissing()
    {
        QVERIFY(run(m_org, {QStringLiteral("DELETE FROM TPatient WHERE ID=98")}));
        QVERIFY(run(m_member, {QStringLiteral("UPDATE TPatient SET KalteNumber='K1' WHERE ID=98")}));
        const QString before = one(m_member, QStringLiteral("SELECT * FROM TPatient WHERE ID=98"));
        placeMarker();

        RefreshSamplePatients();

        // Without a template row the member's patient keeps every column, its stamp included. The
        // examinations do not depend on that row and are copied all the same.
        QCOMPARE(one(m_member, QStringLiteral("SELECT * FROM TPatient WHERE ID=98")), before);
        QCOMPARE(memberExams(98), templateExams(98));
    }

    void markerAgainCopiesAgain()
    {
        placeMarker();
        RefreshSamplePatients();
        const QStringList firstIds
            = rows(m_member, QStringLiteral("SELECT ID FROM TExamData WHERE PatientID IN (98, 99) ORDER BY ID"));

        placeMarker();
        RefreshSamplePatients();

        const QStringList secondIds
            = rows(m_member, QStringLiteral("SELECT ID FROM TExamData WHERE PatientID IN (98, 99) ORDER BY ID"));
        QCOMPARE(secondIds.size(), firstIds.size());
        // Even the lowest ID of the second run lies above the highest of the first: the rows are
        // replaced by new ones and no number is used twice.
        QVERIFY(secondIds.first().toInt() > firstIds.last().toInt());
        for (int patient : {98, 99})
            QCOMPARE(memberExams(patient), templateExams(patient));
    }

    // A copy that fails midway leaves the patient's examinations as they were.
    void failedCopyLeavesTheRowsAsTheyWere()
    {
        // The trigger counts the rows of patient 98 at the moment of each insert. Once the old
        // rows are deleted, two inserts pass and the third is refused, so the failure comes in the
        // middle of the copy. The comment 'mine' tells restored rows from fresh template copies.
        QVERIFY(run(m_member,
            {QStringLiteral("CREATE TRIGGER refuseThird BEFORE INSERT ON TExamData "
                            "WHEN NEW.PatientID=98 AND (SELECT count(*) FROM TExamData "
                            "WHERE PatientID=98) >= 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                QStringLiteral("UPDATE TExamData SET Comment='mine' WHERE PatientID=98")}));
        const QStringList before98
            = rows(m_member, QStringLiteral("SELECT * FROM TExamData WHERE PatientID=98 ORDER BY ID"));
        const int counterBefore = examCounter();
        placeMarker();

        RefreshSamplePatients();

        QCOMPARE(rows(m_member, QStringLiteral("SELECT * FROM TExamData WHERE PatientID=98 ORDER BY ID")), before98);
        QCOMPARE(memberExams(99), templateExams(99));
        // The counter advances only by the rows of patient 99. Numbers taken for the failed copy
        // are given back together with its rows.
        QCOMPARE(examCounter(), counterBefore + templateExams(99).size());
        QVERIFY(!QFile::exists(m_marker));
        QCOMPARE(gConnState.count, qint16(0));
        QCOMPARE(gOrgConnState.count, qint16(0));
    }

    void missingTemplateAsksAtTheFirstOpen()
    {
        QVERIFY(QFile::remove(m_org));
        const QStringList before = rows(m_member, QStringLiteral("SELECT * FROM TExamData ORDER BY ID"));
        placeMarker();
        // Cancel is queued several times because the connection box may come up more than once
        // before the refresh gives up.
        for (int i = 0; i < 4; ++i)
            m_prompt->answers << vbCancel;

        RefreshSamplePatients();

        QVERIFY(!m_prompt->shown.isEmpty());
        QCOMPARE(m_prompt->shown.first().title, QStringLiteral("エラー"));
        QVERIFY(m_prompt->shown.first().text.startsWith(QStringLiteral("[Error:")));
        QVERIFY(m_ended > 0);
        // No examination of the member may be lost when there is no template to copy from.
        QCOMPARE(rows(m_member, QStringLiteral("SELECT * FROM TExamData ORDER BY ID")), before);
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc file has to be included below the class.
QTEST_GUILESS_MAIN(tst_SampleRefresh)
#include "tst_SampleRefresh.moc"
