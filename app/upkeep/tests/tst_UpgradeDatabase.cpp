/*
 * Runs the database upkeep, as a whole and step by step, on copies of a template database and
 * compares the rows before and after as text. A test prepares the member file with SQL through
 * run, calls the step, and reads the result with rows; both helpers open connections of their own,
 * while the steps find the file through the global data source set in init. Time, prompts and the
 * end of the process are replaced by fakes, so time stamps and messages are predictable. Several
 * tests also check that the shared connection is released again.
 */
#include "DatabaseChecks.h"
#include "UpgradeDatabase.h"

#include "DamagedDatabase.h"
#include "ADODBMain.h"
#include "CExamData.h"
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

const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);
// The fake clock starts at this moment and kNowText is the same moment as stored text. A row that
// a step has rewritten therefore shows kNowText in UpDate, and one it left alone still shows
// kOldUpDate.
const QDateTime kNow(QDate(2024, 6, 3), QTime(8, 30, 15));
const QString kNowText = QStringLiteral("2024-06-03 08:30:15");
const QString kOldUpDate = QStringLiteral("2020-01-02 03:04:05");

// The path comes last in the string so that it can simply be appended.
QString jet(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=QWXRT8416;Data Source=") + file;
}

// Runs statements on a file through a connection of its own.
bool run(const QString &file, const QStringList &statements)
{
    // The first failing statement ends the run with false and a warning that holds the engine's
    // text. No transaction is opened here, so the statements before it have already taken effect.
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

// Null gets a visible word of its own, so that a comparison can tell it from an empty text, which
// leaves nothing between two bars.
QString cell(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}

// The rows of a query, each as its values joined by "|".
QStringList rows(const QString &file, const QString &sql)
{
    // Unlike run, this lets a DbError through to the caller. The values follow the column order of
    // the query, which the expected strings rely on.
    QStringList result;
    DbConnection conn;
    conn.setConnectionString(jet(file));
    conn.open();
    auto rs = conn.openRecordset(sql);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList values;
        for (const QString &name : rs->fieldNames())
            values << cell(rs->value(name));
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

// Triggers that note every row written to any table, even one written with
// the values it already held.
QStringList writeLog(const QString &file)
{
    QStringList tables;
    {
        // The table names are read before WriteLog exists, so the log gets no triggers itself and
        // does not record its own inserts. The block closes this connection before the caller runs
        // the statements on the same file.
        DbConnection conn;
        conn.setConnectionString(jet(file));
        conn.open();
        tables = conn.tableNames();
    }
    QStringList statements = {QStringLiteral("CREATE TABLE WriteLog (What TEXT)")};
    for (const QString &table : tables) {
        for (const QString &event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}) {
            // For the table TPatient and the event UPDATE this makes the trigger
            // logTPatientUPDATE, which adds the row "UPDATE TPatient" to the log. Both names are
            // put in by one arg call, so text from the first is not searched for placeholders
            // again.
            statements << QStringLiteral("CREATE TRIGGER \"log%1%2\" AFTER %2 ON \"%1\" "
                                         "BEGIN INSERT INTO WriteLog VALUES ('%2 %1'); END")
                              .arg(table, event);
        }
    }
    return statements;
}

// The rows as kStageQuery returns them: ID, Comment, CommentDR, CommentDH, DR, DH. The position in
// the list equals the ID, so mid(0, 4) means the rows 0 to 3. The letters ＳＰＴ are full-width, and
// a caption with ordinary letters counts as a different one.
const QStringList kStandardStages = {
    QStringLiteral("0||||-1|-1"),
    QStringLiteral("1|初診時|初診時|初診時|-1|-1"),
    QStringLiteral("2|基本治療終了時|基本治療終了時|基本治療終了時|-1|-1"),
    QStringLiteral("3|ＳＰＴ移行時|ＳＰＴ移行時|ＳＰＴ移行時|-1|-1"),
    QStringLiteral("4|最新ＳＰＴ時|最新ＳＰＴ時|最新ＳＰＴ時|-1|-1"),
};

const QString kStageQuery
    = QStringLiteral("SELECT ID, Comment, CommentDR, CommentDH, DR, DH FROM TComType ORDER BY ID");

// A PCR row of patient 1 whose second values are all unset.
QString unsetPcrRow(int id)
{
    // Only the first value is set, to 5; all others hold ExamNoValue, which leaves the step that
    // fills in second values something to do.
    ExamValues values;
    values.fill(ExamNoValue);
    values[0] = 5;
    const QString text = ExamValueText(values);
    ToothStatusWords words {};
    // The value text is cut into four pieces of 144 characters, starting at 0, 144, 288 and 432,
    // for Data1 to Data4. The first arg call uses up %1 for the ID; the second fills %2 to %7 in
    // one pass with the four pieces, the tooth status text and the old time stamp.
    return QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, Data1, Data2, "
                          "Data3, Data4, Bui, StartTime, EndTime, \"UpDate\", CommentID, Comment) VALUES (%1, 1, "
                          "'2024-01-05 00:00:00', 3, 2, 3, '%2', '%3', '%4', '%5', '%6', '2024-01-05 10:00:00', "
                          "'2024-01-05 10:30:00', '%7', 1, '初診時')")
        .arg(id)
        .arg(text.mid(0, 144), text.mid(144, 144), text.mid(288, 144), text.mid(432, 144), ToothStatusText(words),
            kOldUpDate);
}

} // namespace

class tst_UpgradeDatabase : public QObject
{
    Q_OBJECT

private:
    // Plain pointers, created in init and deleted in cleanup in the reverse order, so each case
    // starts with its own folder, clock and prompt.
    TestProgramFolder *m_folder = nullptr;
    FakeClock *m_clock = nullptr;
    FakePrompt *m_prompt = nullptr;
    QString m_member;
    QString m_org;
    // Counts the requests to end the process since init.
    int m_ended = 0;

private slots:
    // Each case gets the template as its member database and as the
    // program folder's template.
    void init()
    {
        m_folder = new TestProgramFolder;
        m_clock = new FakeClock(kNow);
        m_prompt = new FakePrompt;
        m_ended = 0;
        // With this handler a request to end the process only raises the counter, and the test
        // program goes on running.
        setEndProcessHandler([this](int) { ++m_ended; });
        m_member = m_folder->file(QStringLiteral("Kolm-DB-123456.MDB"));
        m_org = m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB"));
        QVERIFY2(QFile::copy(kTemplate, m_member), qPrintable(kTemplate));
        QVERIFY(QFile::copy(kTemplate, m_org));
        // The steps take no file name; they find the member file and the template through these
        // two globals, so both must point at the copies before any step is called.
        gDataSource = QStringLiteral("Data Source=") + m_member;
        gOrgDataSource = QStringLiteral("Data Source=") + m_org;
        gIdPrefix = 1;
        gPatient = std::make_unique<CPatient>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    }

    void cleanup()
    {
        resetSlots();
        gPatient.reset();
        gNextAutoNumber.reset();
        // The handler captures this test object, so it is taken out again before the next case
        // installs its own.
        setEndProcessHandler(nullptr);
        delete m_prompt;
        delete m_clock;
        delete m_folder;
    }

    // In row 2 only the threshold 7 is corrected; 6, 8 and Null stay. Row 3 must end at 4096,
    // which is 0x1000, whether it held 0, 0x3000 (12288) or Null before.
    void subExamCorrections_data()
    {
        QTest::addColumn<QVariant>("gradPart2");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("expected"); // "GradPart2 of 2|Status of 3"

        QTest::newRow("threshold 7 becomes 6") << QVariant(7) << QVariant(0x1000) << QStringLiteral("6|4096");
        QTest::newRow("threshold 6 stays") << QVariant(6) << QVariant(0x1000) << QStringLiteral("6|4096");
        QTest::newRow("threshold 8 stays") << QVariant(8) << QVariant(0x1000) << QStringLiteral("8|4096");
        QTest::newRow("status 0 becomes 4096") << QVariant(6) << QVariant(0) << QStringLiteral("6|4096");
        QTest::newRow("status with implants becomes 4096")
            << QVariant(6) << QVariant(0x3000) << QStringLiteral("6|4096");
        QTest::newRow("status without value becomes 4096") << QVariant(6) << QVariant() << QStringLiteral("6|4096");
        QTest::newRow("threshold without value stays")
            << QVariant() << QVariant(0x1000) << QStringLiteral("<null>|4096");
    }

    void subExamCorrections()
    {
        QFETCH(QVariant, gradPart2);
        QFETCH(QVariant, status);
        QFETCH(QString, expected);
        // Null has to be spelled out as NULL, because its toString() is empty and would leave the
        // UPDATE without a value after the equals sign.
        const auto sqlValue = [](const QVariant &v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); };
        QVERIFY(run(m_member,
            {QStringLiteral("UPDATE TSubExam SET GradPart2=%1 WHERE ID=2").arg(sqlValue(gradPart2)),
                QStringLiteral("UPDATE TSubExam SET Status=%1 WHERE ID=3").arg(sqlValue(status))}));
        const QStringList othersBefore
            = rows(m_member, QStringLiteral("SELECT * FROM TSubExam WHERE ID NOT IN (2, 3)"));

        UpgradeSubExamTable();

        // Two scalar subqueries put both values into a single row, which gives the text "6|4096"
        // that the data table expects.
        const QStringList got = rows(m_member,
            QStringLiteral("SELECT (SELECT GradPart2 FROM TSubExam WHERE ID=2), "
                           "(SELECT Status FROM TSubExam WHERE ID=3)"));
        QCOMPARE(got, QStringList {expected});
        QCOMPARE(rows(m_member, QStringLiteral("SELECT * FROM TSubExam WHERE ID NOT IN (2, 3)")), othersBefore);
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn);
    }

    // With rows 2 and 3 gone, the remaining rows get exactly the values that would be corrected
    // there, 7 and 0. They must stay as they are: the corrections go by ID, and missing rows are
    // not added.
    void subExamRowsMissing()
    {
        QVERIFY(run(m_member,
            {QStringLiteral("DELETE FROM TSubExam WHERE ID IN (2, 3)"),
                QStringLiteral("UPDATE TSubExam SET GradPart2=7, Status=0")}));
        const QStringList before = rows(m_member, QStringLiteral("SELECT * FROM TSubExam ORDER BY ID"));
        UpgradeSubExamTable();
        QCOMPARE(rows(m_member, QStringLiteral("SELECT * FROM TSubExam ORDER BY ID")), before);
    }

    // Two rules are covered. Row 0 is added when it is missing, and the whole table is rebuilt
    // when a caption of row 4 in CommentDR or CommentDH differs from the standard one. A missing
    // row 4 gives no reason to rebuild and is not added either.
    void stageRows_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("expected");

        const QStringList fourRows = kStandardStages.mid(0, 4);
        QTest::newRow("rows 0-3 only: nothing changes")
            << QStringList {QStringLiteral("DELETE FROM TComType WHERE ID=4")} << fourRows;
        QTest::newRow("row 0 missing: added")
            << QStringList {QStringLiteral("DELETE FROM TComType WHERE ID IN (0, 4)")} << fourRows;
        // Rows 1 to 4 are not filled in here, because an empty table has no row 4 whose captions
        // could differ.
        QTest::newRow("empty table: row 0 only")
            << QStringList {QStringLiteral("DELETE FROM TComType")} << kStandardStages.mid(0, 1);
        QTest::newRow("an existing row 0 is kept as it is")
            << QStringList {QStringLiteral("UPDATE TComType SET Comment='x', DR=0 WHERE ID=0")}
            << (QStringList {QStringLiteral("0|x|||0|-1")} + kStandardStages.mid(1));
        // The changed row 1 and the extra rows 5 and 9 show how far a rebuild goes: all five
        // standard rows are written afresh and everything above ID 4 disappears.
        QTest::newRow("other caption in DH: rebuilt, higher rows go")
            << QStringList {QStringLiteral("UPDATE TComType SET CommentDH='メインテナンス' WHERE ID=4"),
                   QStringLiteral("UPDATE TComType SET Comment='x', DR=0 WHERE ID=1"),
                   QStringLiteral("INSERT INTO TComType (ID, Comment, CommentDR, CommentDH, DR, DH) "
                                  "VALUES (5, 'a', 'a', 'a', 0, 0)"),
                   QStringLiteral("INSERT INTO TComType (ID, Comment) VALUES (9, 'b')")}
            << kStandardStages;
        QTest::newRow("other caption in DR, row 0 missing: rebuilt") << QStringList {
            QStringLiteral("UPDATE TComType SET CommentDR='最新SPT時' WHERE ID=4"),
            QStringLiteral("DELETE FROM TComType WHERE ID=0")} << kStandardStages;
        // Null captions do not count as different, so even the extra row 5 survives. An empty text
        // does count, as the next case shows.
        QTest::newRow("captions without value: no rebuild")
            << QStringList {QStringLiteral("UPDATE TComType SET CommentDR=NULL, CommentDH=NULL WHERE ID=4"),
                   QStringLiteral("INSERT INTO TComType (ID, Comment, CommentDR, CommentDH, DR, DH) "
                                  "VALUES (5, 'a', 'a', 'a', 0, 0)")}
            << (kStandardStages.mid(0, 4)
                   + QStringList {QStringLiteral("4|最新ＳＰＴ時|<null>|<null>|-1|-1"), QStringLiteral("5|a|a|a|0|0")});
        QTest::newRow("captions empty: rebuilt")
            << QStringList {QStringLiteral("UPDATE TComType SET CommentDR='', CommentDH='' WHERE ID=4")}
            << kStandardStages;
        // Comment plays no part in the decision; only the two captions DR and DH of row 4 are
        // compared.
        QTest::newRow("only Comment of row 4 differs: no rebuild")
            << QStringList {QStringLiteral("UPDATE TComType SET Comment='最新' WHERE ID=4")}
            << (kStandardStages.mid(0, 4) + QStringList {QStringLiteral("4|最新|最新ＳＰＴ時|最新ＳＰＴ時|-1|-1")});
    }

    void stageRows()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, expected);
        QVERIFY(run(m_member, setup));

        UpgradeComTypeTable();

        QCOMPARE(rows(m_member, kStageQuery), expected);
        QCOMPARE(gConnState.count, qint16(0));
    }

    // A rebuild that fails midway leaves the old rows, reports the error and
    // ends the run before the later steps.
    void failedRebuildLeavesTheTableAndEndsTheRun()
    {
        // The changed caption forces a rebuild, and the trigger makes the insert of ID 3 fail,
        // when the rebuild is already under way. The last two statements plant work for the later
        // steps: if 'x' and Major 2 are still there afterwards, those steps did not run.
        QVERIFY(run(m_member,
            {QStringLiteral("UPDATE TComType SET CommentDH='メインテナンス' WHERE ID=4"),
                QStringLiteral("CREATE TRIGGER refuseThree BEFORE INSERT ON TComType WHEN NEW.ID=3 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                QStringLiteral("UPDATE TExamData SET Comment='x' WHERE ID=10000001"),
                QStringLiteral("UPDATE TVersion SET Major=2 WHERE ID=1")}));
        const QStringList stagesBefore = rows(m_member, kStageQuery);
        // Makes sure that the comparison after the run is made against a full table and not
        // against an empty list.
        QCOMPARE(stagesBefore.size(), 5);

        UpgradeDatabase();

        QCOMPARE(rows(m_member, kStageQuery), stagesBefore);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("エラー"));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        // The message names the failed step in brackets, followed by an empty line and the error,
        // which opens with its number in angle brackets.
        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("データベースの更新(UpgradeComTypeTable)でエラーが発生しました。\r\n\r\n<")));
        QVERIFY(m_prompt->last().text.contains(QStringLiteral("refused")));
        // Steps 5 and 6 did not run.
        QCOMPARE(rows(m_member, QStringLiteral("SELECT Comment FROM TExamData WHERE ID=10000001")),
            QStringList {QStringLiteral("x")});
        QCOMPARE(
            rows(m_member, QStringLiteral("SELECT Major FROM TVersion WHERE ID=1")), QStringList {QStringLiteral("2")});
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn);
        // The failure ends the upkeep, not the program.
        QCOMPARE(m_ended, 0);
    }

    void stageTexts_data()
    {
        QTest::addColumn<QVariant>("commentId");
        QTest::addColumn<QVariant>("comment");
        QTest::addColumn<QString>("expected"); // Comment|UpDate afterwards

        // Both endings start with the bar before UpDate. A case that expects old must not be
        // written at all, and one that expects now must have a new text and a new time stamp; now
        // on its own means an emptied comment.
        const QString old = QLatin1Char('|') + kOldUpDate;
        const QString now = QLatin1Char('|') + kNowText;
        // Blanks around the text are ignored when it is compared, but a matching text is not
        // rewritten without them.
        QTest::newRow("blanks around the right text: kept")
            << QVariant(2) << QVariant(QStringLiteral(" 基本治療終了時 ")) << QStringLiteral(" 基本治療終了時 ") + old;
        QTest::newRow("stage 0 with a text: emptied") << QVariant(0) << QVariant(QStringLiteral("初診時")) << now;
        QTest::newRow("stage 0 empty: kept") << QVariant(0) << QVariant(QString()) << old;
        QTest::newRow("stage 0 without value: kept") << QVariant(0) << QVariant() << QStringLiteral("<null>") + old;
        QTest::newRow("text without value: set") << QVariant(1) << QVariant() << QStringLiteral("初診時") + now;
        QTest::newRow("wrong text: set") << QVariant(4) << QVariant(QStringLiteral("ＳＰＴ移行時"))
                                         << QStringLiteral("最新ＳＰＴ時") + now;
        QTest::newRow("right text: kept")
            << QVariant(3) << QVariant(QStringLiteral("ＳＰＴ移行時")) << QStringLiteral("ＳＰＴ移行時") + old;
        // The full-width blank is not trimmed, so this text counts as wrong and is replaced.
        QTest::newRow("full-width blank is no blank")
            << QVariant(1) << QVariant(QStringLiteral("　初診時")) << QStringLiteral("初診時") + now;
        QTest::newRow("stage outside 0-4: left alone")
            << QVariant(7) << QVariant(QStringLiteral("x")) << QStringLiteral("x") + old;
        QTest::newRow("stage without value: left alone")
            << QVariant() << QVariant(QStringLiteral("x")) << QStringLiteral("x") + old;
    }

    void stageTexts()
    {
        QFETCH(QVariant, commentId);
        QFETCH(QVariant, comment);
        QFETCH(QString, expected);
        // The template's own examinations would add rows to the result, which must hold just the
        // two inserted below.
        QVERIFY(run(m_member, {QStringLiteral("DELETE FROM TExamData")}));
        {
            DbConnection conn;
            conn.setConnectionString(jet(m_member));
            conn.open();
            // The values are bound as parameters, so an empty QVariant is stored as Null and the
            // texts need no quoting.
            const QString insert = QStringLiteral("INSERT INTO TExamData (ID, PatientID, SubExam, CommentID, Comment, "
                                                  "\"UpDate\") VALUES (?, 1, 2, ?, ?, ?)");
            conn.execute(insert, {1, commentId, comment, kOldUpDate});
            // A later row shows that the step went on past the first.
            conn.execute(insert, {2, 2, QStringLiteral("x"), kOldUpDate});
        }

        UpgradeExamComments();

        const QStringList got
            = rows(m_member, QStringLiteral("SELECT CommentID, Comment, \"UpDate\" FROM TExamData ORDER BY ID"));
        QCOMPARE(got.size(), 2);
        // The stage number in front is the one that was inserted: the step may change the text,
        // never the CommentID.
        QCOMPARE(got.at(0), cell(commentId) + QLatin1Char('|') + expected);
        QCOMPARE(got.at(1), QStringLiteral("2|基本治療終了時|") + kNowText);
        QCOMPARE(gConnState.count, qint16(0));
    }

    // Start-up and the file menu run the upkeep over and over: once the file is
    // up to date, a further run must not write at all.
    void secondRunWritesNothing_data()
    {
        // The column marker tells whether UpdateSample.txt is put into the program folder, which
        // makes the upkeep refresh the sample patients from the template.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<bool>("marker");

        QTest::newRow("template as it is") << QStringList() << false;
        QTest::newRow("database needing every fix")
            << QStringList {QStringLiteral("UPDATE TSubExam SET GradPart2=7 WHERE ID=2"),
                   QStringLiteral("UPDATE TSubExam SET Status=0 WHERE ID=3"),
                   QStringLiteral("UPDATE TComType SET CommentDH='メインテナンス' WHERE ID=4"),
                   QStringLiteral("INSERT INTO TComType (ID, Comment) VALUES (6, 'z')"),
                   QStringLiteral("UPDATE TExamData SET Comment='' WHERE PatientID=99"), unsetPcrRow(10000901),
                   QStringLiteral("UPDATE TVersion SET Major=2, Minor=0, Revision=0"),
                   QStringLiteral("UPDATE TPatient SET KalteNumber='mine' WHERE ID=98"),
                   QStringLiteral("DELETE FROM TExamData WHERE PatientID=98 AND Row=3")}
            << true;
    }

    void secondRunWritesNothing()
    {
        QFETCH(QStringList, setup);
        QFETCH(bool, marker);
        QVERIFY(run(m_member, setup));
        // An empty file is enough, since its presence is the signal. The block closes it before
        // the upkeep runs, which has to delete it.
        if (marker) {
            QFile file(m_folder->file(QStringLiteral("UpdateSample.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray original = fileDigest(m_member);

        UpgradeDatabase();
        const QStringList afterFirst = everyRow(m_member);
        const QByteArray firstHash = fileDigest(m_member);
        // The template needs no correction, so even the first run must leave the file the same
        // byte for byte; the other case must change it.
        if (!marker) // the template is already up to date
            QCOMPARE(firstHash, original);
        else
            QVERIFY(firstHash != original);
        // The marker has to be gone, or the next run would refresh the samples again.
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("UpdateSample.txt"))));

        // The triggers are added only now, so they record the second run alone. Adding them
        // changes the file, which is why a new digest is taken as the reference.
        QVERIFY(run(m_member, writeLog(m_member)));
        const QByteArray loggedHash = fileDigest(m_member);
        // A day later, a row stamped again by mistake would carry a different UpDate and show up
        // in the comparison of all rows.
        m_clock->current = m_clock->current.addDays(1);
        UpgradeDatabase();

        // The log catches rows written with unchanged values, which a comparison of contents would
        // miss; the digest covers the file as a whole.
        QCOMPARE(rows(m_member, QStringLiteral("SELECT What FROM WriteLog")), QStringList());
        QCOMPARE(fileDigest(m_member), loggedHash);
        QCOMPARE(everyRow(m_member), afterFirst);
        QVERIFY(m_prompt->shown.isEmpty());
        QCOMPARE(gConnState.count, qint16(0));
        QCOMPARE(gOrgConnState.count, qint16(0));
    }

    // Every later step works on what the sample refresh brought in.
    void laterStepsSeeTheRefreshedSamples()
    {
        // The changes go into the template, not the member file, so they can reach patient 98 only
        // through the refresh. The replace call turns the patient number 1 of the prepared row
        // into 98; the date after it makes sure that no other 1 in the statement is hit.
        QVERIFY(run(m_org,
            {QStringLiteral("UPDATE TExamData SET Comment='古い' WHERE PatientID=98"),
                QStringLiteral("DELETE FROM TExamData WHERE PatientID=98 AND Row=3"),
                unsetPcrRow(10000950).replace(
                    QStringLiteral(", 1, '2024-01-05"), QStringLiteral(", 98, '2024-01-05"))}));
        {
            QFile file(m_folder->file(QStringLiteral("UpdateSample.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        UpgradeDatabase();

        const QStringList comments = rows(
            m_member, QStringLiteral("SELECT DISTINCT CommentID || ':' || Comment FROM TExamData WHERE PatientID=98"));
        QVERIFY(!comments.isEmpty());
        // The outdated text came in with the copied rows and must already be corrected, which
        // works only if the comment step runs after the refresh.
        for (const QString &c : comments)
            QVERIFY2(!c.contains(QStringLiteral("古い")), qPrintable(c));
        // The copied PCR row got its second values.
        DbConnection conn;
        conn.setConnectionString(jet(m_member));
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE PatientID=98 AND SubExam=3"));
        // The template's own row was deleted above, so the one found here is the prepared row.
        QCOMPARE(rs->recordCount(), 1);
        CExamData exam;
        exam.RecSetGet(*rs);
        // The 5 at index 0 is kept. Of the second values, the one at index 48 must now be 0 and
        // the one at index 49 must be 15.
        QCOMPARE(int(exam.bData[0]), 5);
        QCOMPARE(int(exam.bData[48]), 0);
        QCOMPARE(int(exam.bData[49]), 15);
    }

    // A filled member file with one page of examination rows overwritten by
    // garbage: the upkeep, which would otherwise correct several tables, writes
    // nothing into it, and what it reports names the damage.
    void damagedFileIsLeftAsItWas()
    {
        // The first three statements plant faults that the upkeep corrects in an intact file, so
        // an unchanged file later on means that it held back. The temporary table lasts only as
        // long as its connection, so everything that uses it has to go through a single call of
        // run.
        QStringList fill = {QStringLiteral("UPDATE TSubExam SET GradPart2=7 WHERE ID=2"),
            QStringLiteral("UPDATE TComType SET CommentDH='メインテナンス' WHERE ID=4"),
            QStringLiteral("UPDATE TExamData SET Comment='' WHERE PatientID=99"),
            QStringLiteral("CREATE TEMP TABLE Copies AS SELECT * FROM TExamData WHERE PatientID=98")};
        for (int patient = 1; patient <= 30; ++patient) {
            // The IDs in Copies grow by 1000 with each round, from +1000 for patient 1 to +30000
            // for patient 30, so that the copies do not collide with each other.
            fill << QStringLiteral("UPDATE Copies SET ID=ID+1000, PatientID=%1").arg(patient)
                 << QStringLiteral("INSERT INTO TExamData SELECT * FROM Copies");
        }
        QVERIFY(run(m_member, fill));
        // A result above 0 is required before going on; otherwise the test would compare a file
        // that was never damaged.
        QVERIFY(damageTablePage(m_member, QStringLiteral("TExamData")) > 0);
        const QByteArray damaged = fileDigest(m_member);

        UpgradeDatabase();

        // The faults in TSubExam and TComType lie outside the damaged table, yet they must stay
        // uncorrected too.
        QCOMPARE(fileDigest(m_member), damaged);
        // Staying silent is accepted; if messages are shown, each of them has to carry the number
        // 11.
        for (const MessageBoxRequest &shown : std::as_const(m_prompt->shown))
            QVERIFY2(shown.text.contains(QLatin1String("<11>")), qPrintable(shown.text));
        QCOMPARE(gConnState.count, qint16(0));
    }
};

// These tests show no windows, so the main function with a plain core application is enough.
QTEST_GUILESS_MAIN(tst_UpgradeDatabase)
#include "tst_UpgradeDatabase.moc"
