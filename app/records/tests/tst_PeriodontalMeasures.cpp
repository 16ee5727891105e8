/*
 * Checks figures worked out from a mouth of 32 teeth with six sites each: PESA and PISA areas,
 * tooth and date tests, the pocket summary and two readers of stored examinations. The pure
 * calculations get ExamValues arrays built by toothSites or spreadDepths, where sites not listed
 * hold ExamNoValue. The readers get a member database: a test describes rows as StoredExam,
 * storeExams writes them, and the function under test opens the database itself. Afterwards
 * verifyMainDbClosed confirms that the shared connection was released, also when an error was
 * thrown.
 */
#include "PeriodontalMeasures.h"

#include "ADODBMain.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"

#include <QTest>

#include <cmath>
#include <tuple>

using namespace platform;

namespace {

// Half a unit of the second decimal, as most expected areas are given to two places.
constexpr double Tolerance = 0.005;

// Six sites of one tooth, with the rest of the mouth at "no value".
ExamValues toothSites(int t, const QList<int> &sites)
{
    ExamValues values;
    values.fill(ExamNoValue);
    // The sites of a tooth lie together, so tooth 7 covers 42 to 47. A list shorter than six
    // leaves the remaining sites at "no value".
    for (int m = 0; m < ExamSitesPerTooth; ++m)
        values[t * ExamSitesPerTooth + m] = quint8(sites.value(m, ExamNoValue));
    return values;
}

QList<int> six(int value)
{
    return QList<int>(ExamSitesPerTooth, value);
}

// Depths spread over the mouth (every ninth site), the rest at "no value".
ExamValues spreadDepths(const QList<int> &depths)
{
    ExamValues values;
    values.fill(ExamNoValue);
    // Site k * 9 must stay below ExamValueCount (192), so a list may hold at most 22 depths; the
    // last would be at 189. The step of nine puts the depths on different teeth, which shows that
    // the summary doesn't depend on the tooth.
    for (int k = 0; k < depths.size(); ++k)
        values[k * 9] = quint8(depths[k]);
    return values;
}

// Each pair is the count first, then the value: {19, 30} means nineteen times 30, not 19 and 30.
QList<int> repeated(std::initializer_list<std::pair<int, int>> runs)
{
    QList<int> list;
    for (const auto &[count, value] : runs)
        list += QList<int>(count, value);
    return list;
}

// One TExamData row as a test stores it.
struct StoredExam
{
    // Patient 7 is the one the reader tests ask for; other numbers serve as rows that must be
    // ignored.
    qint32 patientId = 7;
    // Has no usable default, so a test sets it, mostly through examOn.
    QDate date;
    qint16 stage = StageFirstVisit;
    // Row 0 and sub-examination 2 are what GetFirstVisitRatios counts; the "other rows" case
    // changes both to show that.
    qint32 row = 0;
    qint32 subExam = 2;
    QList<int> depths; // from site 0 on
    // Stored after depths and therefore wins where both name the same site.
    QList<std::tuple<int, int, int>> teeth; // tooth index, status word, depth of its six sites
};

// Leaves depths and teeth empty, which is enough for the interval tests that look at dates and
// stages.
StoredExam examOn(QDate date, qint16 stage, qint32 patientId = 7)
{
    StoredExam exam;
    exam.date = date;
    exam.stage = stage;
    exam.patientId = patientId;
    return exam;
}

// Depths start at site 0. The tests give 100 of them, ending at site 99, so teeth 20 and 21 (sites
// 120 to 131) can be added without covering any.
StoredExam firstVisit(const QList<int> &depths, const QList<std::tuple<int, int, int>> &teeth = {})
{
    StoredExam exam = examOn(QDate(2011, 5, 20), StageFirstVisit);
    exam.depths = depths;
    exam.teeth = teeth;
    return exam;
}

// The examination table as the template declares it.
const QStringList FullExamTable = {
    QStringLiteral("DROP TABLE TExamData"),
    QStringLiteral("CREATE TABLE TExamData (ID LONG INTEGER NOT NULL DEFAULT 0, PatientID LONG INTEGER DEFAULT 0, "
                   "ExamDate DATETIME, Row LONG INTEGER DEFAULT 0, Examination LONG INTEGER DEFAULT 0, "
                   "SubExam LONG INTEGER DEFAULT 0, Data1 TEXT(144) DEFAULT '', Data2 TEXT(144) DEFAULT '', "
                   "Data3 TEXT(144) DEFAULT '', Data4 TEXT(144) DEFAULT '', Bui TEXT(192) DEFAULT '', "
                   "PocketFree SHORT INTEGER DEFAULT 0, StartTime DATETIME, EndTime DATETIME, "
                   "ChargeID LONG INTEGER DEFAULT 0, IsPrinted YESNO INTEGER DEFAULT 0, \"UpDate\" DATETIME, "
                   "CommentID SHORT INTEGER DEFAULT 0, Comment TEXT(255) DEFAULT '', "
                   "CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
};

// Writes the rows over a connection of its own, which goes out of scope on return, so the function
// under test starts with the shared one unopened. IDs rise in list order, which lets a case store
// a later date first.
void storeExams(const QString &file, const QList<StoredExam> &exams)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    qint32 id = 10000001;
    for (const StoredExam &stored : exams) {
        CExamData exam;
        // Needed before the depths are filled in: the cases count on unlisted sites being
        // unprobed. 30 deep sites among 100 listed ones must give 30.0 %, which would fail if the
        // other 92 sites counted as well.
        exam.ClearBuffer();
        exam.lID = id++;
        exam.lPatientID = stored.patientId;
        exam.dExamDate = QDateTime(stored.date, QTime(0, 0));
        exam.lRow = stored.row;
        exam.lExamination = 2;
        exam.lSubExam = stored.subExam;
        exam.nCommentID = stored.stage;
        exam.szComment = QStringLiteral("stage %1").arg(stored.stage);
        for (int i = 0; i < stored.depths.size(); ++i)
            exam.bData[i] = quint8(stored.depths[i]);
        for (const auto &[t, word, depth] : stored.teeth) {
            // The cast turns 0x8000 into -32768, the form in which a signed 16-bit field holds
            // that bit.
            exam.nBui[t] = qint16(word);
            for (int m = 0; m < ExamSitesPerTooth; ++m)
                exam.bData[t * ExamSitesPerTooth + m] = quint8(depth);
        }
        // The ID isn't in the table yet, so this gives an empty recordset that can be edited and
        // to which the row is added.
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {exam.lID},
            CursorType::Dynamic, LockType::Pessimistic);
        rs->addNew();
        exam.RecSetPut(*rs);
        rs->update();
    }
}

// Both counters of gConnState must be back at zero and gConn released. A failing check here
// returns from this helper alone: the calling test runs on but is still reported as failed.
void verifyMainDbClosed()
{
    QCOMPARE(gConnState.count, qint16(0));
    QCOMPARE(gConnState.open, qint16(0));
    QVERIFY(!gConn);
}

} // namespace

Q_DECLARE_METATYPE(StoredExam)

class tst_PeriodontalMeasures : public QObject
{
    Q_OBJECT
private:
    // Counts the calls to end the process, which the tests replace with a counter.
    int m_ended = 0;

private slots:
    // Runs before every test and data row, so counts don't carry over.
    void init()
    {
        m_ended = 0;
        setEndProcessHandler([this](int) { ++m_ended; });
    }
    void cleanup()
    {
        resetSlots();
        // The handler captured this object, so it is removed before the object can go away.
        setEndProcessHandler(nullptr);
    }

    // ---- PESA and PISA ----------------------------------------------------------

    void calcToothPesa_data()
    {
        // The row names give tooth numbers, the first column the index used in the arrays: 18 is
        // index 0, 11 is 7 and 21 is 8.
        QTest::addColumn<int>("tooth");
        QTest::addColumn<QList<int>>("depths");
        QTest::addColumn<QList<int>>("bleeding");
        QTest::addColumn<double>("pesa");
        QTest::addColumn<double>("pisa");

        const QList<int> none = six(0);
        // Depth 128 marks an unprobed site. With no depth at all the areas are 0, whatever the
        // bleeding flags say.
        QTest::newRow("11 unprobed, bleeding flags ignored") << 7 << six(128) << six(1) << 0.0 << 0.0;
        QTest::newRow("18 unprobed") << 0 << six(128) << six(1) << 0.0 << 0.0;
        QTest::newRow("11 at 3 mm") << 7 << six(3) << none << 47.28 << 0.0;
        // PISA is the share of bleeding sites in the area: 47.28 * 2 / 6 = 15.76. The next row
        // flags two other sites and gets the same, so their number counts and not their place.
        QTest::newRow("11 at 3 mm, two bleeding") << 7 << six(3) << QList<int> {1, 0, 0, 1, 0, 0} << 47.28 << 15.76;
        QTest::newRow("21 shares 11's polynomial") << 8 << six(3) << QList<int> {0, 1, 0, 0, 0, 1} << 47.28 << 15.76;
        QTest::newRow("16 at 5 mm") << 2 << six(5) << none << 191.02 << 0.0;
        QTest::newRow("46 at 4 mm") << 18 << six(4) << none << 79.91 << 0.0;
        QTest::newRow("47 at 3 mm") << 17 << six(3) << none << 38.80 << 0.0;
        // This tooth has no polynomial; its area is the mean depth itself. Six sites of 4 give
        // 4.0, and three bleeding ones give half of it, 2.0.
        QTest::newRow("18 takes its mean depth") << 0 << six(4) << QList<int> {1, 1, 1, 0, 0, 0} << 4.0 << 2.0;
        QTest::newRow("11 at 12 mm") << 7 << six(12) << none << 196.25 << 0.0;
        // A mean depth above 12 is treated as 12, so the result equals that of the row before.
        QTest::newRow("11 at 15 mm counts as 12") << 7 << six(15) << none << 196.25 << 0.0;
        // The sum is divided by six even when fewer sites were probed: 9 / 6 = 1.5 mm. Dividing by
        // the three probed sites would give 3 mm and thus 47.28.
        QTest::newRow("11 half probed: sum over six sites")
            << 7 << QList<int> {3, 3, 3, 128, 128, 128} << none << 20.508 << 0.0;
        // Mean depth is 15 / 6 = 2.5 mm. Two sites are flagged, but the one without a depth is
        // dropped, leaving 37.677 / 6 = 6.279.
        QTest::newRow("bleeding without a depth not counted")
            << 7 << QList<int> {3, 3, 3, 3, 3, 128} << QList<int> {1, 0, 0, 0, 0, 1} << 37.677 << 6.279;
        // Only the value 1 means bleeding; testing for "not zero" would report the full area here.
        QTest::newRow("bleeding flag 2 not counted") << 7 << six(3) << six(2) << 47.28 << 0.0;
    }
    void calcToothPesa()
    {
        QFETCH(int, tooth);
        QFETCH(QList<int>, depths);
        QFETCH(QList<int>, bleeding);
        QFETCH(double, pesa);
        QFETCH(double, pisa);

        ToothAreas dPesa;
        ToothAreas dPisa;
        // -1 is no possible area, so an entry the function failed to write would be caught below.
        dPesa.fill(-1.0);
        dPisa.fill(-1.0);
        QVERIFY(CalcToothPesa(toothSites(tooth, depths), toothSites(tooth, bleeding), dPesa, dPisa));
        QVERIFY2(std::abs(dPesa[tooth] - pesa) < Tolerance, qPrintable(QString::number(dPesa[tooth])));
        QVERIFY2(std::abs(dPisa[tooth] - pisa) < Tolerance, qPrintable(QString::number(dPisa[tooth])));
        // Every other tooth is unprobed, so the sums are this tooth's figures.
        for (int t = 0; t < ExamToothCount; ++t) {
            if (t != tooth)
                QVERIFY(dPesa[t] == 0.0 && dPisa[t] == 0.0);
        }
        // The arrays have one entry more than there are teeth, and the one at index ExamToothCount
        // holds the sum for the mouth.
        QCOMPARE(dPesa[ExamToothCount], dPesa[tooth]);
        QCOMPARE(dPisa[ExamToothCount], dPisa[tooth]);
    }

    void wholeMouthSums()
    {
        ExamValues depths;
        depths.fill(3);
        ExamValues bleeding;
        bleeding.fill(0);
        ToothAreas dPesa;
        ToothAreas dPisa;
        QVERIFY(CalcToothPesa(depths, bleeding, dPesa, dPisa));
        QVERIFY2(std::abs(dPesa[ExamToothCount] - 1628.07) < Tolerance, qPrintable(QString::number(dPesa[32])));
        QCOMPARE(dPisa[ExamToothCount], 0.0);
        // These four teeth use the mean depth as their area, as 18 does in the table above.
        for (int t : {0, 15, 16, 31})
            QCOMPARE(dPesa[t], 3.0);

        // All bleeding: PISA equals PESA tooth by tooth and in the sum.
        bleeding.fill(1);
        QVERIFY(CalcToothPesa(depths, bleeding, dPesa, dPisa));
        // Runs up to and including ExamToothCount in order to cover the sum as well.
        for (int t = 0; t <= ExamToothCount; ++t)
            QVERIFY(std::abs(dPisa[t] - dPesa[t]) < 1e-9);
    }

    // Every tooth type gives a positive area at each mean depth a probed tooth can have.
    void everyPolynomialPositive()
    {
        for (int t = 0; t < ExamToothCount; ++t) {
            // 72 is six sites at 12 mm, the depth at which the mean is capped, so every possible
            // sum of whole millimetres up to the cap is tried.
            for (int sum = 1; sum <= 72; ++sum) {
                // Spreads the sum over six sites: 20 gives six times 3 plus 1 on the first two,
                // that is 4, 4, 3, 3, 3, 3.
                QList<int> sites = six(sum / 6);
                for (int m = 0; m < sum % 6; ++m)
                    sites[m] += 1;
                ToothAreas dPesa;
                ToothAreas dPisa;
                CalcToothPesa(toothSites(t, sites), toothSites(t, six(0)), dPesa, dPisa);
                // Guards against a polynomial that dips to zero or below at small depths; the
                // message names the tooth and sum that failed.
                QVERIFY2(dPesa[t] > 0.0, qPrintable(QStringLiteral("tooth %1, sum %2").arg(t).arg(sum)));
            }
        }
    }

    // ---- Tooth and date tests ---------------------------------------------------

    void isToothPresent_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("present");
        // The bits 0x8000, 0x4000 and 0x2000 each rule a tooth out, while 0x0400 and 0x1000 don't.
        // In 0x2400 the implant bit decides although the deciduous bit is set too.
        QTest::newRow("permanent") << 0 << true;
        QTest::newRow("deciduous") << 0x0400 << true;
        QTest::newRow("fourth kind") << 0x1000 << true;
        QTest::newRow("missing") << 0x8000 << false;
        QTest::newRow("pontic") << 0x4000 << false;
        QTest::newRow("implant") << 0x2000 << false;
        QTest::newRow("deciduous implant") << 0x2400 << false;
        // The same bits as 0x8000, written as the signed word that a stored row gives.
        QTest::newRow("-32768") << -32768 << false;
    }
    void isToothPresent()
    {
        // Held as int because 0x8000 doesn't fit a positive qint16; the cast in the call makes the
        // signed word.
        QFETCH(int, word);
        QFETCH(bool, present);
        QCOMPARE(IsToothPresent(qint16(word)), present);
    }

    void isWithinMonths_data()
    {
        // The limit is the base plus the months, and a check date counts as within as long as it
        // lies before it. If the target month is too short, the limit falls on its last day.
        QTest::addColumn<QDateTime>("base");
        QTest::addColumn<QDateTime>("check");
        QTest::addColumn<int>("months");
        QTest::addColumn<bool>("within");
        const auto at = [](int y, int m, int d, QTime time = QTime(0, 0)) { return QDateTime(QDate(y, m, d), time); };

        // 31 August plus six months would be 31 February, so the limit is 28 February 2013. The
        // 27th is within; the 28th, the limit itself, is not.
        QTest::newRow("31 Aug + 6: 27 Feb") << at(2012, 8, 31) << at(2013, 2, 27) << 6 << true;
        QTest::newRow("31 Aug + 6 ends on 28 Feb") << at(2012, 8, 31) << at(2013, 2, 28) << 6 << false;
        QTest::newRow("leap year: 28 Feb") << at(2011, 8, 31) << at(2012, 2, 28) << 6 << true;
        QTest::newRow("leap year ends on 29 Feb") << at(2011, 8, 31) << at(2012, 2, 29) << 6 << false;
        QTest::newRow("31 Mar + 1 ends on 30 Apr") << at(2012, 3, 31) << at(2012, 4, 30) << 1 << false;
        QTest::newRow("across the year") << at(2012, 10, 15) << at(2013, 4, 14) << 6 << true;
        QTest::newRow("same day one month on") << at(2012, 4, 10) << at(2012, 10, 10) << 6 << false;
        // The limit keeps the time of the base, here 10 October at 10:00. One second earlier is
        // within, and the exact moment is not.
        QTest::newRow("time of day stays, before")
            << at(2012, 4, 10, QTime(10, 0)) << at(2012, 10, 10, QTime(9, 59, 59)) << 6 << true;
        QTest::newRow("time of day stays, at")
            << at(2012, 4, 10, QTime(10, 0)) << at(2012, 10, 10, QTime(10, 0)) << 6 << false;
        // There is no lower bound: a check date before the base counts as within.
        QTest::newRow("check before base") << at(2012, 8, 31) << at(2012, 1, 1) << 6 << true;
        QTest::newRow("no months, same moment") << at(2012, 8, 31) << at(2012, 8, 31) << 0 << false;
        // Months may be negative. 31 March 2012 less one month ends on 29 February, the last day
        // of that leap month.
        QTest::newRow("back a month ends on 29 Feb") << at(2012, 3, 31) << at(2012, 2, 29) << -1 << false;
        QTest::newRow("back a month, 28 Feb") << at(2012, 3, 31) << at(2012, 2, 28) << -1 << true;
        // When the limit leaves the years 100 to 9999, the answer is true without a comparison.
        // Six months before March of year 100 lies long before 2012, so comparing the dates would
        // say false.
        QTest::newRow("limit before year 100") << at(100, 3, 1) << at(2012, 1, 1) << -6 << true;
        QTest::newRow("limit after year 9999") << at(9999, 10, 1) << at(9999, 12, 31) << 6 << true;
    }
    void isWithinMonths()
    {
        QFETCH(QDateTime, base);
        QFETCH(QDateTime, check);
        QFETCH(int, months);
        QFETCH(bool, within);
        QCOMPARE(IsWithinMonths(base, check, qint16(months)), within);
    }

    // ---- Pocket summary ---------------------------------------------------------

    void makePocketSummary_data()
    {
        // Sites without a value are left out of everything. Band 1 lies below limit1, band 2 runs
        // from limit1 to just below limit2, and band 3 starts at limit2.
        QTest::addColumn<QList<int>>("depths");
        QTest::addColumn<int>("limit1");
        QTest::addColumn<int>("limit2");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("texts"); // total, mean, band 1, band 2, band 3

        // Mean 10 / 3 = 3.3; two depths are below 4 (66.7 %), one lies from 4 to 6 (33.3 %) and
        // none reaches 7.
        const QList<int> example {2, 3, 5};
        // With nothing probed only the total is written and the other texts are emptied, as there
        // is no count to divide by. Form 0 still adds its label to the zero.
        QTest::newRow("no depth, form 0")
            << QList<int> {} << 4 << 7 << 0 << 0 << QStringList {QStringLiteral("PD総数：0"), {}, {}, {}, {}};
        QTest::newRow("no depth, form 1") << QList<int> {} << 4 << 7 << 1 << 0 << QStringList {"0", {}, {}, {}, {}};
        QTest::newRow("no depth, form 2") << QList<int> {} << 4 << 7 << 2 << 0 << QStringList {"0", {}, {}, {}, {}};
        // A depth of 0 counts as probed and falls into the first band, although the label says
        // 1-3. The sum is 20 over five sites, hence the mean 4.0. The labels follow the limits: 4
        // gives "1-3" and "4-6", 7 gives "7-".
        QTest::newRow("form 0 band labels") << QList<int> {3, 4, 6, 7, 0} << 4 << 7 << 0 << 5
                                            << QStringList {QStringLiteral("PD総数：5"), QStringLiteral("PD平均：4.0"),
                                                   QStringLiteral("1-3㎜：2(40.0%)"), QStringLiteral("4-6㎜：2(40.0%)"),
                                                   QStringLiteral("7㎜-：1(20.0%)")};
        QTest::newRow("form 1") << example << 4 << 7 << 1 << 3
                                << QStringList {"3", "3.3", "2 (66.7%)", "1 (33.3%)", "0 (0.0%)"};
        // Same figures as form 1, but a CR LF stands between count and share instead of a space.
        QTest::newRow("form 2") << example << 4 << 7 << 2 << 3
                                << QStringList {"3", "3.3", "2\r\n(66.7%)", "1\r\n(33.3%)", "0\r\n(0.0%)"};
        // An unknown form still returns the count, but leaves all five texts empty instead of
        // keeping what they held.
        QTest::newRow("unknown form 3") << example << 4 << 7 << 3 << 3 << QStringList(5, QString());
        QTest::newRow("unknown form -1") << example << 4 << 7 << -1 << 3 << QStringList(5, QString());
        // Halves round away from zero on the decimal value, not on the binary one.
        QTest::newRow("mean 29.95") << repeated({{19, 30}, {1, 29}}) << 4 << 7 << 1 << 20
                                    << QStringList {"20", "30.0", "0 (0.0%)", "0 (0.0%)", "20 (100.0%)"};
        // 25 / 4 = 6.25 goes up to 6.3. The row before has 599 / 20 = 29.95, which a double holds
        // as slightly less; rounding that directly would give 29.9 and not 30.0.
        QTest::newRow("mean 6.25") << QList<int> {6, 6, 6, 7} << 4 << 7 << 1 << 4
                                   << QStringList {"4", "6.3", "0 (0.0%)", "3 (75.0%)", "1 (25.0%)"};
        // Shares are rounded one by one, so they needn't add up to 100: 6.3 and 93.8 make 100.1.
        QTest::newRow("shares 6.25 and 93.75") << repeated({{1, 2}, {15, 5}}) << 4 << 7 << 1 << 16
                                               << QStringList {"16", "4.8", "1 (6.3%)", "15 (93.8%)", "0 (0.0%)"};
        QTest::newRow("every site probed") << QList<int>(ExamValueCount, 1) << 4 << 7 << 1 << 192
                                           << QStringList {"192", "1.0", "192 (100.0%)", "0 (0.0%)", "0 (0.0%)"};
    }
    void makePocketSummary()
    {
        QFETCH(QList<int>, depths);
        QFETCH(int, limit1);
        QFETCH(int, limit2);
        QFETCH(int, form);
        QFETCH(int, count);
        QFETCH(QStringList, texts);

        ExamValues values;
        // A full list is copied site by site, because the step of nine in spreadDepths would run
        // past the end of the array.
        if (depths.size() == ExamValueCount) {
            for (int i = 0; i < ExamValueCount; ++i)
                values[i] = quint8(depths[i]);
        } else {
            values = spreadDepths(depths);
        }
        // Filled with a marker, so that a text the function didn't set is not mistaken for an
        // empty one.
        QStringList out(5, QStringLiteral("stale"));
        QCOMPARE(MakePocketSummary(
                     values, qint16(limit1), qint16(limit2), qint16(form), out[0], out[1], out[2], out[3], out[4]),
            qint16(count));
        QCOMPARE(out, texts);
    }

    // ---- Database readers -------------------------------------------------------

    void isSptIntervalShort_data()
    {
        // The interval runs from the earliest move to SPT to the newest latest SPT. In the last
        // case that is 10 January to 9 October, more than six months. Taking the move of 10 April
        // or the SPT of 9 July instead would make it look short.
        QTest::addColumn<QList<StoredExam>>("exams");
        QTest::addColumn<bool>("isShort");
        const QDate moveDate(2012, 4, 10);

        // Without both ends there is no interval to judge, and the answer is false.
        QTest::newRow("no examination") << QList<StoredExam> {} << false;
        QTest::newRow("no latest SPT") << QList<StoredExam> {examOn(moveDate, StageMoveToSpt)} << false;
        QTest::newRow("no move to SPT") << QList<StoredExam> {examOn(QDate(2012, 10, 9), StageLatestSpt)} << false;
        // The limit is 10 October 2012, six months after the move. The 9th is short, and in the
        // next case the 10th itself is not.
        QTest::newRow("a day short") << QList<StoredExam> {examOn(moveDate, StageMoveToSpt),
            examOn(QDate(2012, 10, 9), StageLatestSpt)}
                                     << true;
        QTest::newRow("six months") << QList<StoredExam> {examOn(moveDate, StageMoveToSpt),
            examOn(QDate(2012, 10, 10), StageLatestSpt)}
                                    << false;
        QTest::newRow("another patient's latest SPT")
            << QList<StoredExam> {examOn(moveDate, StageMoveToSpt), examOn(QDate(2012, 5, 1), StageLatestSpt, 8)}
            << false;
        // A stage on several dates: the earliest move and the newest latest SPT.
        QTest::newRow("stages on several dates")
            << QList<StoredExam> {examOn(QDate(2012, 7, 9), StageLatestSpt), examOn(moveDate, StageMoveToSpt),
                   examOn(QDate(2012, 10, 9), StageLatestSpt), examOn(QDate(2012, 1, 10), StageMoveToSpt)}
            << false;
    }
    void isSptIntervalShort()
    {
        QFETCH(QList<StoredExam>, exams);
        QFETCH(bool, isShort);
        TestProgramFolder folder;
        // FullExamTable drops the fixture's examination table and creates the full one, which has
        // the stage and value columns that storeExams and the readers need.
        const QString file = makeMemberDb(folder, FullExamTable);
        QVERIFY(!file.isEmpty());
        storeExams(file, exams);
        QCOMPARE(IsSptIntervalShort(7), isShort);
        verifyMainDbClosed();
    }

    void getFirstVisitRatios_data()
    {
        // The result is false when both marks are met, at least 30 % of the counted sites at 4 mm
        // or more and at least three sites at 6 mm or more. If either is missed it is true.
        QTest::addColumn<QList<StoredExam>>("exams");
        QTest::addColumn<int>("countImplants");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("deep");

        // 27 + 3 of 100 sites are at 4 mm or more, exactly 30.0 %, and three are at 6 mm, so both
        // marks are just met. twoDeep keeps the 30 % but has one deep site fewer.
        const QList<int> meets = repeated({{70, 3}, {27, 4}, {3, 6}});
        const QList<int> twoDeep = repeated({{70, 3}, {28, 4}, {2, 6}});
        StoredExam wrongKinds = examOn(QDate(2011, 5, 20), StageFirstVisit);
        wrongKinds.subExam = 1;
        wrongKinds.row = 1;
        wrongKinds.depths = meets;
        StoredExam laterStage = examOn(QDate(2012, 1, 5), 2);
        laterStage.depths = meets;
        StoredExam otherPatient = firstVisit(meets);
        otherPatient.patientId = 8;
        StoredExam laterFirstVisit = firstVisit(meets);
        laterFirstVisit.date = QDate(2011, 6, 1);

        // No first visit and a visit without depths look the same to the caller: true, with "0" in
        // both texts.
        QTest::newRow("no first visit") << QList<StoredExam> {} << 0 << true << "0"
                                        << "0";
        QTest::newRow("first visit with no depth") << QList<StoredExam> {firstVisit({})} << 0 << true << "0"
                                                   << "0";
        QTest::newRow("30.0 % and three deep") << QList<StoredExam> {firstVisit(meets)} << 0 << false << "30.0"
                                               << "3";
        QTest::newRow("only two deep") << QList<StoredExam> {firstVisit(twoDeep)} << 0 << true << "30.0"
                                       << "2";
        // 26 + 3 = 29 sites, so the share misses its mark although three sites are deep enough.
        QTest::newRow("29.0 %") << QList<StoredExam> {firstVisit(repeated({{71, 3}, {26, 4}, {3, 6}}))} << 0 << true
                                << "29.0"
                                << "3";
        // Both teeth have 8 mm at six sites. If they were counted, the share would rise above 30.0
        // and the number of deep sites above 3.
        QTest::newRow("missing tooth and pontic left out")
            << QList<StoredExam> {firstVisit(meets, {{20, 0x8000, 8}, {21, 0x4000, 8}})} << 0 << false << "30.0"
            << "3";
        // Twelve sites are added, six at 8 mm and six at 2 mm: 36 of 112 is 32.1 %, and the deep
        // sites become 2 + 6 = 8.
        QTest::newRow("deciduous and fourth kind counted")
            << QList<StoredExam> {firstVisit(twoDeep, {{20, 0x0400, 8}, {21, 0x1000, 2}})} << 0 << false << "32.1"
            << "8";
        QTest::newRow("implant left out")
            << QList<StoredExam> {firstVisit(twoDeep, {{20, 0x2000, 8}})} << 0 << true << "30.0"
            << "2";
        // With implants counted, 36 of 106 sites give 34.0 % and eight are deep. In the case
        // before, the same data without them stays at 30.0 and 2.
        QTest::newRow("implant counted on request")
            << QList<StoredExam> {firstVisit(twoDeep, {{20, 0x2000, 8}})} << 1 << false << "34.0"
            << "8";
        // All three rows have depths that meet both marks, so counting any of them would change
        // the result to false.
        QTest::newRow("other rows, stages and patients")
            << QList<StoredExam> {wrongKinds, laterStage, otherPatient} << 0 << true << "0"
            << "0";
        // The later visit is stored first and would give false with three deep sites. The one of
        // 20 May decides, so the date counts and not the order of storing.
        QTest::newRow("earliest first visit counts")
            << QList<StoredExam> {laterFirstVisit, firstVisit(twoDeep)} << 0 << true << "30.0"
            << "2";
    }
    void getFirstVisitRatios()
    {
        QFETCH(QList<StoredExam>, exams);
        QFETCH(int, countImplants);
        QFETCH(bool, result);
        QFETCH(QString, ratio);
        QFETCH(QString, deep);
        TestProgramFolder folder;
        const QString file = makeMemberDb(folder, FullExamTable);
        QVERIFY(!file.isEmpty());
        storeExams(file, exams);
        // Markers, as both texts must be set even when there is nothing to report.
        QString szRatio = QStringLiteral("stale");
        QString szDeep = QStringLiteral("stale");
        QCOMPARE(GetFirstVisitRatios(szRatio, szDeep, 7, qint16(countImplants)), result);
        QCOMPARE(szRatio, ratio);
        QCOMPARE(szDeep, deep);
        verifyMainDbClosed();
    }

    void databaseNotOpened()
    {
        TestProgramFolder folder;
        // Points the shared data source at a file that was not created, so opening it fails.
        gDataSource = QStringLiteral("Data Source=") + folder.file(QStringLiteral("Kolm-DB-999999.MDB"));
        FakePrompt prompt;
        // One answer for each of the two calls below, since each prompts once when the database
        // can't be opened.
        prompt.answers << vbCancel << vbCancel;
        // Cancelling leads to the same results as an empty database: false here, and true with two
        // zeros from GetFirstVisitRatios.
        QVERIFY(!IsSptIntervalShort(7));
        QString szRatio;
        QString szDeep;
        QVERIFY(GetFirstVisitRatios(szRatio, szDeep, 7, 0));
        QCOMPARE(szRatio, QStringLiteral("0"));
        QCOMPARE(szDeep, QStringLiteral("0"));
        QCOMPARE(prompt.shown.size(), 2);
        // Each cancelled prompt also asks for the process to end. The counting handler returns, so
        // the functions carry on and must still give a usable result.
        QCOMPARE(m_ended, 2);
    }

    // A failing query or row reaches the caller with the counted open closed again.
    void errorsReachCallerAfterClose()
    {
        TestProgramFolder folder;
        // The fixture's examination table lacks the stage and value columns.
        QVERIFY(!makeMemberDb(folder).isEmpty());
        // Both functions have the database open when the query fails, so they must undo the
        // counted open before passing the error on. Checking after each call shows which one left
        // it open.
        QVERIFY_THROWS_EXCEPTION(DbError, IsSptIntervalShort(7));
        verifyMainDbClosed();
        QString szRatio;
        QString szDeep;
        QVERIFY_THROWS_EXCEPTION(DbError, GetFirstVisitRatios(szRatio, szDeep, 7, 0));
        verifyMainDbClosed();
    }

    // Here the query succeeds and the failure comes from the row: its ExamDate is Null, which must
    // reach the caller as error 94 and not pass for "no examination".
    void nullExamDateReachesCaller()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder,
            FullExamTable
                + QStringList {QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, CommentID) "
                                              "VALUES (1, 7, NULL, 3)")})
                     .isEmpty());
        try {
            IsSptIntervalShort(7);
            QFAIL("no error");
        } catch (const DbError &error) {
            QCOMPARE(error.number, 94);
        }
        // The error arose while a row was being read, so the close has to happen on this path as
        // well.
        verifyMainDbClosed();
    }
};

// Runs without a GUI application object, so no display is needed; the prompts in these tests are
// answered by FakePrompt.
QTEST_GUILESS_MAIN(tst_PeriodontalMeasures)
#include "tst_PeriodontalMeasures.moc"
