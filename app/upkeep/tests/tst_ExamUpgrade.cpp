/*
 * Runs UpgradeExamData on a member database copied from the template and checks which examination
 * rows it changes, in what way, and what it leaves alone. init makes a fresh file for each test; a
 * test then adds rows or alters the file, calls the upgrade and reads the result back, decoded
 * through readRow or as stored text through rawRow. The upgrade takes no argument and finds the
 * file through the global gDataSource, so init has to set that first. The helpers open a
 * connection per call and drop it on return, so none of theirs is open while the upgrade runs.
 */
#include "DatabaseChecks.h"
#include "ExamUpgrade.h"

#include "ADODBMain.h"
#include "CExamData.h"
#include "Database.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

using namespace platform;

namespace {

const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);
// Far from the examination dates, so an upgrade that stamped its own time on a changed row would
// be noticed.
const QString kOldUpDate = QStringLiteral("2020-01-02 03:04:05");
// An index into the arrays, so this tooth's value is at 5 and its second value at 48 + 5 = 53.
constexpr int kTooth = 5;

QString jet(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=QWXRT8416;Data Source=") + file;
}

} // namespace

class tst_ExamUpgrade : public QObject
{
    Q_OBJECT

private:
    TestProgramFolder *m_folder = nullptr;
    FakeClock *m_clock = nullptr;
    FakePrompt *m_prompt = nullptr;
    QString m_member;

    // Returns an opened connection that the caller owns. Callers declare their recordset after it,
    // so the recordset is destroyed first.
    std::unique_ptr<DbConnection> connect() const
    {
        auto conn = std::make_unique<DbConnection>();
        conn->setConnectionString(jet(m_member));
        conn->open();
        return conn;
    }

    // The temporary connection lives until the end of the full expression, long enough for the
    // statement to run.
    void execute(const QString &sql, const QVariantList &params = {}) const { connect()->execute(sql, params); }

    // Adds an examination row of patient 1 as the entry window would store it.
    void addRow(qint32 id, qint32 subExam, const ExamValues &values, const ToothStatusWords &words) const
    {
        auto conn = connect();
        // The query matches nothing for a new id; it only supplies a writable recordset with the
        // table's fields for addNew.
        auto rs = conn->openRecordset(
            QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {id}, CursorType::Dynamic, LockType::Pessimistic);
        CExamData exam;
        exam.lID = id;
        exam.lPatientID = 1;
        exam.dExamDate = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
        // Sub-examination 3 is stored in row 3, other kinds in row 0.
        exam.lRow = subExam == 3 ? 3 : 0;
        exam.lExamination = 2;
        exam.lSubExam = subExam;
        exam.dStartTime = QDateTime(QDate(2024, 1, 5), QTime(10, 0));
        exam.dEndTime = QDateTime(QDate(2024, 1, 5), QTime(10, 30));
        exam.dUpDate = QDateTime::fromString(kOldUpDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        exam.nCommentID = 1;
        exam.szComment = QStringLiteral("初診時");
        exam.bData = values;
        exam.nBui = words;
        // addNew has to come before RecSetPut so that the fields go into a new row, and update
        // then stores it.
        rs->addNew();
        exam.RecSetPut(*rs);
        rs->update();
    }

    CExamData readRow(qint32 id) const
    {
        auto conn = connect();
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {id});
        CExamData exam;
        // With no such row the caller gets a default CExamData, not an error.
        if (!rs->eof())
            exam.RecSetGet(*rs);
        return exam;
    }

    // Joins the fields as stored, without passing them through CExamData, so a rewrite that
    // changes only the form of a value still shows. A missing row gives an empty string.
    QString rawRow(qint32 id) const
    {
        auto conn = connect();
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {id});
        QStringList values;
        if (!rs->eof()) {
            for (const QString &name : rs->fieldNames())
                values << rs->value(name).toString();
        }
        return values.join(QLatin1Char('|'));
    }

    QString version() const
    {
        auto conn = connect();
        auto rs = conn->openRecordset(QStringLiteral("SELECT Major, Minor, Revision FROM TVersion WHERE ID=1"));
        // The marker sets a missing row apart from one whose values are NULL, which would give
        // empty parts between the dots.
        if (rs->eof())
            return QStringLiteral("<none>");
        return QStringLiteral("%1.%2.%3")
            .arg(rs->value(QStringLiteral("Major")).toString(), rs->value(QStringLiteral("Minor")).toString(),
                rs->value(QStringLiteral("Revision")).toString());
    }

    // Every second value set and no PCR value: a row that needs nothing.
    static ExamValues settledValues()
    {
        ExamValues values;
        values.fill(ExamNoValue);
        // The array pairs a tooth's value at t with its second value at 48 + t. Setting the second
        // to 15 leaves the rules nothing to fill in.
        for (int t = 0; t < ExamToothCount; ++t)
            values[48 + t] = 15;
        return values;
    }

private slots:
    void init()
    {
        m_folder = new TestProgramFolder;
        m_clock = new FakeClock;
        m_prompt = new FakePrompt;
        m_member = m_folder->file(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY2(QFile::copy(kTemplate, m_member), qPrintable(kTemplate));
        // Set only once the copy exists, since this is the file the upgrade will open.
        gDataSource = QStringLiteral("Data Source=") + m_member;
    }

    void cleanup()
    {
        // Runs before the fakes are deleted; they then go in reverse order of creation, with the
        // folder last.
        resetSlots();
        delete m_prompt;
        delete m_clock;
        delete m_folder;
    }

    void toothRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("plaque");
        QTest::addColumn<int>("unexamined");
        QTest::addColumn<int>("expectedPlaque");
        QTest::addColumn<int>("expectedUnexamined");

        // The second value is filled in only if unset: 15 for a tooth without a value, 0 for one
        // with a value. A second value already there, such as 2, is kept.
        QTest::newRow("present, no value, unset") << 0 << 128 << 128 << 128 << 15;
        QTest::newRow("present, value, unset") << 0 << 5 << 128 << 5 << 0;
        QTest::newRow("present, value and second value kept") << 0 << 5 << 2 << 5 << 2;
        QTest::newRow("fourth kind, value, unset") << int(ToothOtherKind) << 1 << 128 << 1 << 0;
        // The cast through qint16 gives the signed number that the status word array holds, so the
        // int column carries the same bits.
        QTest::newRow("missing tooth keeps its value") << int(qint16(ToothMissing)) << 1 << 0 << 1 << 0;
        // A value on an implant or pontic is discarded: 3 becomes 128 and the second value 15,
        // even though it was already set to 0. Without a value, the next row shows, that 0 stays.
        QTest::newRow("implant with value: cleared") << int(ToothImplant) << 3 << 0 << 128 << 15;
        QTest::newRow("implant without value: kept") << int(ToothImplant) << 128 << 0 << 128 << 0;
        QTest::newRow("pontic, no value, unset") << int(ToothPontic) << 128 << 128 << 128 << 15;
        QTest::newRow("pontic with value, unset: cleared") << int(ToothPontic) << 4 << 128 << 128 << 15;
        QTest::newRow("missing implant with value: cleared")
            << int(qint16(ToothMissing | ToothImplant)) << 2 << 0 << 128 << 15;
    }

    void toothRules()
    {
        QFETCH(int, status);
        QFETCH(int, plaque);
        QFETCH(int, unexamined);
        QFETCH(int, expectedPlaque);
        QFETCH(int, expectedUnexamined);
        // The other teeth start out settled, so a change to them can only be a mistake and is
        // caught by the whole-array comparison below.
        ExamValues values = settledValues();
        values[kTooth] = quint8(plaque);
        values[48 + kTooth] = quint8(unexamined);
        values[100] = 77; // beyond the PCR values: never touched
        ToothStatusWords words {};
        words[kTooth] = qint16(status);
        addRow(20000001, 3, values, words);

        UpgradeExamData();

        const CExamData after = readRow(20000001);
        QCOMPARE(int(after.bData[kTooth]), expectedPlaque);
        QCOMPARE(int(after.bData[48 + kTooth]), expectedUnexamined);
        // Built from the input with just two bytes replaced, so the comparison also covers the
        // other teeth and index 100.
        ExamValues expected = values;
        expected[kTooth] = quint8(expectedPlaque);
        expected[48 + kTooth] = quint8(expectedUnexamined);
        QVERIFY(after.bData == expected);
        QVERIFY(after.nBui == words);
        // The upgrade has to give its shared connection back: the use count returns to zero and
        // gConn is empty.
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn);
    }

    void rowWithEverySecondValueUnset()
    {
        ExamValues values;
        values.fill(ExamNoValue);
        const QList<int> withPlaque = {0, 7, 16, 31};
        // Gives values from 1 to 15: teeth 0, 7, 16 and 31 get 1, 8, 2 and 2.
        for (int t : withPlaque)
            values[t] = quint8(t % 15 + 1);
        addRow(20000002, 3, values, ToothStatusWords {});

        UpgradeExamData();

        const CExamData after = readRow(20000002);
        // Teeth with a value get 0 as their second value, the others 15.
        for (int t = 0; t < ExamToothCount; ++t)
            QCOMPARE(int(after.bData[48 + t]), withPlaque.contains(t) ? 0 : 15);
        for (int t : withPlaque)
            QCOMPARE(int(after.bData[t]), t % 15 + 1);
    }

    // Rows needing nothing are not written at all; a changed row keeps its
    // stored date of change.
    void onlyChangedRowsAreWritten()
    {
        addRow(20000003, 3, settledValues(), ToothStatusWords {});
        // Stored in a form the record would write differently.
        execute(QStringLiteral("UPDATE TExamData SET Bui=replace(Bui, '     0', '    00'), "
                               "StartTime='2024-01-05T10:00:00' WHERE ID=20000003"));
        // Just one second value is unset, at index 48 + 3 = 51, which is enough for the row to be
        // written.
        ExamValues values = settledValues();
        values[48 + 3] = ExamNoValue;
        addRow(20000004, 3, values, ToothStatusWords {});
        const QString untouched = rawRow(20000003);
        // Makes sure the replacement found something. Otherwise the row would already be in the
        // form the record writes, and a needless rewrite would go unnoticed.
        QVERIFY(untouched.contains(QStringLiteral("    00")));

        UpgradeExamData();

        QCOMPARE(rawRow(20000003), untouched);
        const CExamData changed = readRow(20000004);
        QCOMPARE(int(changed.bData[48 + 3]), 15);
        QCOMPARE(changed.dUpDate, QDateTime::fromString(kOldUpDate, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    void otherKindsAreNotRead()
    {
        ExamValues values;
        values.fill(ExamNoValue);
        ToothStatusWords words {};
        // An implant with a value and unset second values would be changed in sub-examination 3,
        // so an unchanged row shows that kind 2 is skipped.
        words[0] = qint16(ToothImplant);
        values[0] = 3;
        addRow(20000005, 2, values, words);
        const QString before = rawRow(20000005);

        UpgradeExamData();

        QCOMPARE(rawRow(20000005), before);
    }

    // A row that cannot be read whole is passed over; the next one is upgraded.
    void unreadableRowIsPassedOver()
    {
        ExamValues values;
        values.fill(ExamNoValue);
        addRow(20000006, 3, values, ToothStatusWords {});
        // The text stands where examination data is expected, so the row cannot be decoded; its
        // raw form must come through unchanged.
        execute(QStringLiteral("UPDATE TExamData SET Data1='abc' WHERE ID=20000006"));
        addRow(20000007, 3, values, ToothStatusWords {});
        const QString before = rawRow(20000006);

        UpgradeExamData();

        QCOMPARE(rawRow(20000006), before);
        // Index 48 belongs to tooth 0, which has no value, so 15 shows that the upgrade went on
        // after the bad row.
        QCOMPARE(int(readRow(20000007).bData[48]), 15);
    }

    void versionStamp_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");

        // The stamp is set to 1.0.1 whatever was there, higher, lower or NULL. It is only updated,
        // though: with row 1 gone, none is inserted.
        QTest::newRow("newer stamp set back")
            << QStringLiteral("UPDATE TVersion SET Major=2, Minor=0, Revision=0") << QStringLiteral("1.0.1");
        QTest::newRow("older stamp raised")
            << QStringLiteral("UPDATE TVersion SET Major=0, Minor=9, Revision=9") << QStringLiteral("1.0.1");
        QTest::newRow("stamp without values")
            << QStringLiteral("UPDATE TVersion SET Major=NULL") << QStringLiteral("1.0.1");
        QTest::newRow("no row 1: none made") << QStringLiteral("DELETE FROM TVersion") << QStringLiteral("<none>");
    }

    void versionStamp()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        execute(setup);

        UpgradeExamData();

        QCOMPARE(version(), expected);
    }

    // The template is up to date: the upgrade leaves the file as it is.
    void upToDateFileIsNotWritten()
    {
        // The digest covers the whole file, so even writing the same version stamp again in a way
        // that alters a byte would fail the test.
        const QByteArray before = fileDigest(m_member);
        UpgradeExamData();
        QCOMPARE(fileDigest(m_member), before);
        QCOMPARE(version(), QStringLiteral("1.0.1"));
        QVERIFY(m_prompt->shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ExamUpgrade)
#include "tst_ExamUpgrade.moc"
