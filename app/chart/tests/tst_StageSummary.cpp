/*
 * Checks the eight texts that DispStageSummary builds for one examination stage, and the two tooth
 * tests that tell which teeth are present and which are counted. The table cases start from
 * presentStage, shape single teeth with setTooth and missingFrom, and compare texts() of the
 * result with a list from row(), so both must keep the same field order. Those cases pass limits
 * and implant switch as arguments. The sample case instead reads its stages from a database copy
 * and relies on program globals, which cleanup clears again.
 */
#include "StageSummary.h"

#include "ADODBMain.h"
#include "MemberDbFixture.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// The PPD row's classes in the template: below 4, 4 to 5, 6 and deeper.
const PpdClassLimits kLimits {4, 6};

// An nExist of -1 marks the stage as present, and the date is the one row() expects back as
// 2023/04/10. The tooth words stay as TStageData leaves them, which the summary reads as 32
// present teeth wherever a case marks none as missing.
TStageData presentStage()
{
    TStageData stage;
    stage.nExist = -1;
    stage.dExamDate = QDateTime(QDate(2023, 4, 10), QTime(0, 0));
    stage.szCommentDR = QStringLiteral("初診時");
    return stage;
}

// Status word, depths of the first sites and bleeding flags of tooth t.
void setTooth(TStageData &stage, int t, qint16 word, const QList<int> &depths = {}, const QList<int> &bleeding = {})
{
    // Sites lie tooth by tooth in one flat array: with six sites per tooth, site 1 of tooth 2 is
    // index 13. A short list leaves the tooth's other sites as they were, and a list longer than
    // ExamSitesPerTooth would run into the next tooth.
    stage.nBui[t] = word;
    for (int s = 0; s < depths.size(); ++s)
        stage.bPpd[t * ExamSitesPerTooth + s] = quint8(depths[s]);
    for (int s = 0; s < bleeding.size(); ++s)
        stage.bBlood[t * ExamSitesPerTooth + s] = quint8(bleeding[s]);
}

// Marks tooth first and those after it, so missingFrom(stage, 28) leaves teeth 0 to 27. Only the
// status words change; depths already stored stay.
void missingFrom(TStageData &stage, int first)
{
    for (int t = first; t < ExamToothCount; ++t)
        setTooth(stage, t, qint16(ToothMissing));
}

// The order must match row(), because the lists are compared index by index.
QStringList texts(const StageSummaryTexts &summary)
{
    return {summary.szDate, summary.szAll, summary.szPD, summary.szBlood, summary.szAve, summary.szGP0, summary.szGP1,
        summary.szGP2};
}

// Date, present teeth, probed sites, bleeding, mean, the three classes.
QStringList row(const QString &all, const QString &pd, const QString &blood, const QString &mean, const QString &class0,
    const QString &class1, const QString &class2)
{
    return {QStringLiteral("2023/04/10"), all, pd, blood, mean, class0, class1, class2};
}

// A class or bleeding count that finds nothing among probed sites shows this text; with no probed
// site at all the text is empty instead.
const QString kNone = QStringLiteral("0 (0.0%)");

} // namespace

// QFETCH carries the stage through a QVariant, which needs the type declared, at global scope and
// before the test tables use it.
Q_DECLARE_METATYPE(TStageData)

class tst_StageSummary : public QObject
{
    Q_OBJECT

private slots:
    void toothTests_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("implants");
        QTest::addColumn<bool>("isPresent");
        QTest::addColumn<bool>("isCounted");

        QTest::newRow("natural tooth") << true << 0 << 0 << true << true;
        QTest::newRow("deciduous tooth") << true << int(ToothDeciduous) << 0 << true << true;
        QTest::newRow("fourth kind") << true << int(ToothOtherKind) << 0 << true << true;
        QTest::newRow("missing") << true << int(ToothMissing) << 0 << false << false;
        QTest::newRow("pontic") << true << int(ToothPontic) << 0 << false << false;
        QTest::newRow("implant") << true << int(ToothImplant) << 0 << false << false;
        // The implant switch changes only the counting; an implant is not a present tooth either
        // way.
        QTest::newRow("implant, implants counted") << true << int(ToothImplant) << 1 << false << true;
        // The missing flag wins over the implant flag, so a lost implant is not counted even with
        // the switch on.
        QTest::newRow("missing implant, implants counted")
            << true << int(ToothImplant | ToothMissing) << 1 << false << false;
        QTest::newRow("absent stage") << false << 0 << 1 << false << false;
    }
    void toothTests()
    {
        QFETCH(bool, present);
        QFETCH(int, word);
        QFETCH(int, implants);
        QFETCH(bool, isPresent);
        QFETCH(bool, isCounted);

        // In the absent row the tooth word is 0, as for a natural tooth, so only the stage's own
        // absence can make both answers false.
        TStageData stage = present ? presentStage() : TStageData();
        // The table carries the word as an int; going through quint16 keeps its 16 bits as they
        // are, the top one included.
        stage.nBui[7] = qint16(quint16(word));
        QCOMPARE(IsStageToothPresent(stage, 7), isPresent);
        QCOMPARE(IsStageToothCounted(stage, 7, qint16(implants)), isCounted);
        // One past the last tooth must be answered with false, not read from the array.
        QVERIFY(!IsStageToothPresent(stage, ExamToothCount));
    }

    void summary_data()
    {
        QTest::addColumn<TStageData>("stage");
        QTest::addColumn<int>("implants");
        QTest::addColumn<QStringList>("expected");

        TStageData absent = presentStage();
        absent.nExist = 0;
        // The stage holds depths and a bleeding flag, yet nExist of 0 must blank all eight texts,
        // the date included.
        setTooth(absent, 0, 0, {3, 3, 3, 3, 3, 3}, {1});
        QTest::newRow("absent stage") << absent << 0 << QStringList(8, QString());

        TStageData noDepth = presentStage();
        missingFrom(noDepth, 30);
        // Without a probed site there is nothing to divide by: the percentages are empty and the
        // mean shows its unit alone, while teeth and sites are still counted.
        QTest::newRow("no depth") << noDepth << 0
                                  << row(QStringLiteral("30"), QStringLiteral("0"), QString(), QStringLiteral("㎜"),
                                         QString(), QString(), QString());

        // 29 sites of 2 and 139 of 3: a mean of 2.83.
        TStageData full = presentStage();
        missingFrom(full, 28);
        for (int t = 0; t < 28; ++t)
            setTooth(full, t, 0, QList<int>(6, 3));
        // Indexes 0 to 28 cover teeth 0 to 3 and five sites of tooth 4. The sum is 58 + 417 = 475,
        // and 475 / 168 = 2.83.
        for (int i = 0; i < 29; ++i)
            full.bPpd[i] = 2;
        QTest::newRow("28 teeth, 168 sites, mean 2.83")
            << full << 0
            << row(QStringLiteral("28"), QStringLiteral("168"), kNone, QStringLiteral("2.8㎜"),
                   QStringLiteral("168 (100.0%)"), kNone, kNone);

        TStageData bleeding = presentStage();
        missingFrom(bleeding, 25);
        // Teeth 0 and 1 bleed at all six sites, giving 12 of 25 * 6 = 150 sites.
        for (int t = 0; t < 25; ++t)
            setTooth(bleeding, t, 0, QList<int>(6, 3), t < 2 ? QList<int>(6, 1) : QList<int>(6, 0));
        QTest::newRow("12 of 150 bleeding")
            << bleeding << 0
            << row(QStringLiteral("25"), QStringLiteral("150"), QStringLiteral("12 (8.0%)"), QStringLiteral("3.0㎜"),
                   QStringLiteral("150 (100.0%)"), kNone, kNone);

        // A half rounds away from zero: 6.25 % shows as 6.3 %. The flag at a
        // site without a depth counts neither as a site nor as bleeding.
        TStageData half = presentStage();
        setTooth(half, 0, 0, QList<int>(6, 2), {1});
        setTooth(half, 1, 0, QList<int>(6, 2));
        // Four depths but six flags: sites 4 and 5 bleed without a depth, so the count stays at 6
        // + 6 + 4 = 16 sites with one bleeding.
        setTooth(half, 2, 0, QList<int>(4, 2), {0, 0, 0, 0, 1, 1});
        QTest::newRow("1 of 16 bleeding") << half << 0
                                          << row(QStringLiteral("32"), QStringLiteral("16"), QStringLiteral("1 (6.3%)"),
                                                 QStringLiteral("2.0㎜"), QStringLiteral("16 (100.0%)"), kNone, kNone);

        TStageData classes = presentStage();
        // A depth of 0 is a probed site: five sites sum to 18, a mean of 3.6. The limits belong to
        // the class above them, so 0 and 3 fall in the first class, 4 and 5 in the second, 6 in
        // the third.
        setTooth(classes, 0, 0, {0, 3, 4, 5, 6});
        QTest::newRow("classes at 4 and 6")
            << classes << 0
            << row(QStringLiteral("32"), QStringLiteral("5"), kNone, QStringLiteral("3.6㎜"),
                   QStringLiteral("2 (40.0%)"), QStringLiteral("2 (40.0%)"), QStringLiteral("1 (20.0%)"));

        // Deep bleeding pockets on an implant, a pontic and a missing tooth;
        // a deciduous tooth of 2 mm.
        TStageData kinds = presentStage();
        missingFrom(kinds, 4);
        setTooth(kinds, 0, qint16(ToothImplant), QList<int>(6, 9), QList<int>(6, 1));
        setTooth(kinds, 1, qint16(ToothPontic), QList<int>(6, 9), QList<int>(6, 1));
        setTooth(kinds, 2, qint16(ToothMissing), QList<int>(6, 9), QList<int>(6, 1));
        setTooth(kinds, 3, qint16(ToothDeciduous), QList<int>(6, 2), QList<int>(6, 0));
        QTest::newRow("implant, pontic, missing left out; deciduous in")
            << kinds << 0
            << row(QStringLiteral("1"), QStringLiteral("6"), kNone, QStringLiteral("2.0㎜"),
                   QStringLiteral("6 (100.0%)"), kNone, kNone);
        // The same stage with the switch on gains the implant's six sites of 9 mm: (54 + 12) / 12
        // = 5.5, and half the sites bleed. The pontic and the missing tooth stay out.
        QTest::newRow("implants counted: still not present")
            << kinds << 1
            << row(QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("6 (50.0%)"), QStringLiteral("5.5㎜"),
                   QStringLiteral("6 (50.0%)"), kNone, QStringLiteral("6 (50.0%)"));
    }
    void summary()
    {
        QFETCH(TStageData, stage);
        QFETCH(int, implants);
        QFETCH(QStringList, expected);

        QCOMPARE(texts(DispStageSummary(stage, kLimits, qint16(implants))), expected);
    }

    // The sample case's four stages read from a copy of the template, with
    // the PPD row's limits and the program's implant switch.
    void sampleCase()
    {
        TestProgramFolder folder;
        const QString db = folder.file(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), db));
        // QFile::copy takes over the template's permissions, so a read-only template would give a
        // read-only database.
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gDataSource = QStringLiteral("Data Source=") + db;
        gSubExam[0] = std::make_unique<CSubExam>();
        // The same limits as kLimits, set here because the call below passes none.
        gSubExam[0]->setGradationPart(1, 4);
        gSubExam[0]->setGradationPart(2, 6);
        gCountImplants = 0;

        StageRecords tStage;
        ReadStageData(98, tStage);

        // In each row the three classes add up to the 162 sites of 27 teeth, as in 79 + 64 + 19.
        const QList<QStringList> expected = {
            {QStringLiteral("2023/04/10"), QStringLiteral("27"), QStringLiteral("162"), QStringLiteral("76 (46.9%)"),
                QStringLiteral("3.7㎜"), QStringLiteral("79 (48.8%)"), QStringLiteral("64 (39.5%)"),
                QStringLiteral("19 (11.7%)")},
            {QStringLiteral("2023/07/03"), QStringLiteral("27"), QStringLiteral("162"), QStringLiteral("27 (16.7%)"),
                QStringLiteral("3.1㎜"), QStringLiteral("110 (67.9%)"), QStringLiteral("51 (31.5%)"),
                QStringLiteral("1 (0.6%)")},
            {QStringLiteral("2023/10/02"), QStringLiteral("27"), QStringLiteral("162"), QStringLiteral("13 (8.0%)"),
                QStringLiteral("2.9㎜"), QStringLiteral("137 (84.6%)"), QStringLiteral("25 (15.4%)"), kNone},
            {QStringLiteral("2024/04/08"), QStringLiteral("27"), QStringLiteral("162"), QStringLiteral("10 (6.2%)"),
                QStringLiteral("2.9㎜"), QStringLiteral("140 (86.4%)"), QStringLiteral("22 (13.6%)"), kNone},
        };
        for (int slot = 0; slot < StageSlotCount; ++slot)
            QCOMPARE(texts(DispStageSummary(tStage[slot])), expected[slot]);
    }
    // Qt Test runs this after each test function and each data row, failed ones too, so the
    // globals set by sampleCase do not reach the next test.
    void cleanup()
    {
        resetSlots();
        gSubExam[0].reset();
    }
};

QTEST_GUILESS_MAIN(tst_StageSummary)
#include "tst_StageSummary.moc"
