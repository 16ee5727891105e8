/*
 * Checks the cursor that walks a dental chart: MakeMove builds the visiting orders from its
 * settings, and the Move functions step through them, passing over what is missing or not
 * examined. Teeth are numbered 0 to 31, so 0 is tooth 18, 7 is 11, 8 is 21, 15 is 28, 16 is 48 and
 * 31 is 38. A tooth has six sites coded 0 to 5, and -1 marks a step that examines nothing. The
 * helpers turn the orders into lists, so that a test can compare a whole walk at once.
 */
#include "CToothPosition.h"
#include "State.h"

#include <QTest>

namespace {

// Eight runs of four characters: jaw, side, surface (B or L) and the end the run starts from. URB8
// goes over teeth 0 to 7 and URL1 comes back from 7 to 0, so the runs pass each tooth twice, once
// per surface.
const QString kRuns = QStringLiteral("URB8ULB1ULL8URL1LRB8LLB1LLL8LRL1");

QList<int> orderOf(const CToothPosition &c)
{
    return QList<int>(c.order().begin(), c.order().end());
}

// Both ends are included and the direction follows the arguments: range(15, 0) gives 16 values
// counting down.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i)
        list << i;
    return list;
}

QList<int> sitesOfTooth(const CToothPosition &c, int tooth)
{
    QList<int> sites;
    // 192 steps are 32 teeth with six sites each. The codes are collected as the walk reaches
    // them, so the result shows their sequence too.
    for (int i = 0; i < 192; ++i) {
        if (c.nPos6Tooth(i) == tooth)
            sites << c.nPos6Pocket(i);
    }
    return sites;
}

CToothPosition withPositions(std::initializer_list<bool> flags)
{
    CToothPosition c;
    // A flag's place in the list is its site code, so {true, false, true, true, false, true} turns
    // off the centre sites 1 and 4. A seventh flag would make setBPocketPosition throw.
    int m = 0;
    for (bool f : flags)
        c.setBPocketPosition(m++, f);
    return c;
}

} // namespace

class tst_CToothPosition : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InitFurcationKinds(); }

    void toothOrder_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<bool>("gap");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("0") << 0 << false << range(0, 31);
        QTest::newRow("1") << 1 << false << range(0, 15) + range(31, 16);
        QTest::newRow("2") << 2 << false << range(15, 0) + range(31, 16);
        QTest::newRow("3") << 3 << false << range(15, 0) + range(16, 31);
        QTest::newRow("4") << 4 << false << range(16, 31) + range(0, 15);
        QTest::newRow("5") << 5 << false << range(16, 31) + range(15, 0);
        QTest::newRow("6") << 6 << false << range(31, 16) + range(15, 0);
        QTest::newRow("7") << 7 << false << range(31, 16) + range(0, 15);
        // Gap g lies between teeth g and g + 1. There is no gap 15, since teeth 15 and 16 sit in
        // different jaws, which leaves 30 gaps; two -1 entries fill the order up to 32.
        QTest::newRow("0 gaps") << 0 << true << range(0, 14) + range(16, 30) + QList<int>{-1, -1};
        QTest::newRow("1 gaps") << 1 << true << range(0, 14) + range(30, 16) + QList<int>{-1, -1};
        QTest::newRow("6 gaps") << 6 << true << range(30, 16) + range(14, 0) + QList<int>{-1, -1};
    }
    void toothOrder()
    {
        QFETCH(int, pattern);
        QFETCH(bool, gap);
        QFETCH(QList<int>, order);
        CToothPosition c;
        // The second argument says how the text is read: 1 for two-letter site codes, 0 for
        // surface runs. The tooth order is built even when the text is empty.
        c.MakeMove(pattern, 1, QString(), false, gap);
        QCOMPARE(orderOf(c), order);
    }

    void siteCodes()
    {
        CToothPosition c = withPositions({false, false, false, false, false, false});
        // Twelve characters serve one segment of eight teeth and hold six pairs, one for each step
        // on a tooth. The first group reads BD, BC, BM, blank, LC, LD and so gives 0, 1, 2, -1, 4,
        // 3.
        const QString vector = QStringLiteral("BDBCBM  LCLD") + QStringLiteral("            ") +
                               QStringLiteral("BMBCBDLMLCLD") + QStringLiteral("LMXX");
        c.MakeMove(0, 1, vector);
        // The site flags play no part with site codes.
        QCOMPARE(sitesOfTooth(c, 0), QList<int>({0, 1, 2, -1, 4, 3}));
        QCOMPARE(sitesOfTooth(c, 7), QList<int>({0, 1, 2, -1, 4, 3}));
        QCOMPARE(sitesOfTooth(c, 8), QList<int>(6, -1));       // a segment of blanks examines nothing
        // Codes 0 to 2 are buccal in the upper jaw but lingual in the lower, so the same letters
        // give other numbers here: BM is 5 and LD is 0.
        QCOMPARE(sitesOfTooth(c, 16), QList<int>({5, 4, 3, 2, 1, 0}));
        // A pair cut short or unknown repeats the step before.
        QCOMPARE(sitesOfTooth(c, 24), QList<int>({0, 0, 0, 0, 0, 0}));
        QCOMPARE(c.nPos6Tooth(0), qint16(0));
        QCOMPARE(c.nPos6Tooth(48), qint16(8));

        // The block follows the walk, the text follows the segment.
        c.MakeMove(2, 1, vector);
        // Pattern 2 starts at tooth 15, which still reads the blank second group, while tooth 0
        // keeps the first group although it is now visited sixteenth.
        QCOMPARE(c.nPos6Tooth(0), qint16(15));
        QCOMPARE(sitesOfTooth(c, 15), QList<int>(6, -1));
        QCOMPARE(sitesOfTooth(c, 0), QList<int>({0, 1, 2, -1, 4, 3}));
    }

    void surfaceRuns()
    {
        CToothPosition c = withPositions({true, false, true, true, false, true});
        // A run covers eight teeth at three sites, so 24 steps. The text alone sets this walk:
        // pattern 5 would begin at tooth 16, yet step 0 is on tooth 0.
        c.MakeMove(5, 0, kRuns);
        QCOMPARE(c.nPos6Tooth(0), qint16(0));
        QCOMPARE(QList<int>({c.nPos6Pocket(0), c.nPos6Pocket(1), c.nPos6Pocket(2)}), QList<int>({0, -1, 2}));
        QCOMPARE(c.nPos6Tooth(24), qint16(8));
        QCOMPARE(QList<int>({c.nPos6Pocket(24), c.nPos6Pocket(25), c.nPos6Pocket(26)}), QList<int>({0, -1, 2}));
        QCOMPARE(c.nPos6Tooth(48), qint16(15));
        // The third run comes back from tooth 15 on the lingual side, so its codes count down: 5,
        // then 4 turned off, then 3.
        QCOMPARE(QList<int>({c.nPos6Pocket(48), c.nPos6Pocket(49), c.nPos6Pocket(50)}), QList<int>({5, -1, 3}));
        // Lower lingual run back from 38 to 48 ends on tooth 48.
        QCOMPARE(c.nPos6Tooth(191), qint16(16));

        CToothPosition none = withPositions({false, false, false, false, false, false});
        none.MakeMove(0, 0, kRuns);
        for (int i = 0; i < 192; ++i) {
            QCOMPARE(none.nPos6Pocket(i), qint16(-1));
            QVERIFY(none.nPos6Tooth(i) >= 0);
        }
    }

    void plaqueOrder()
    {
        CToothPosition c;
        c.MakeMove(0, 1, QString(), false, false, kRuns.left(16));
        // Sixteen characters hold four whole runs but build nothing, so the 64 entries of the new
        // object stay 0.
        QCOMPARE(QList<int>(c.plaqueOrder().begin(), c.plaqueOrder().end()), QList<int>(64, 0));
        // 17 characters rebuild the order from the runs they hold whole; the
        // parts of the cut and missing runs keep what they held.
        c.MakeMove(0, 1, QString(), false, false, kRuns.left(17));
        QCOMPARE(QList<int>(c.plaqueOrder().begin(), c.plaqueOrder().end()),
                 range(0, 7) + range(8, 15) + range(15, 8) + range(7, 0) + QList<int>(32, 0));
        c.MakeMove(0, 1, QString(), false, false, kRuns);
        QCOMPARE(QList<int>(c.plaqueOrder().begin(), c.plaqueOrder().end()),
                 range(0, 7) + range(8, 15) + range(15, 8) + range(7, 0) + range(16, 23) + range(24, 31) +
                     range(31, 24) + range(23, 16));
    }

    void furcation_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<int>("tooth");
        QTest::addColumn<QList<int>>("sites");
        // A tooth keeps its six steps here too, and those without a furcation site are -1. Tooth
        // 18 uses codes 3, 5 and 1; tooth 28 has 5, 3 and 1, because mesial and distal swap codes
        // between right and left.
        QTest::newRow("18") << 0 << 0 << QList<int>({3, -1, 5, -1, 1, -1});
        QTest::newRow("15") << 0 << 3 << QList<int>({-1, -1, -1, 0, -1, 2});
        QTest::newRow("13") << 0 << 5 << QList<int>(6, -1);
        QTest::newRow("21") << 0 << 8 << QList<int>(6, -1);
        // Tooth 46 has two sites, the lingual centre 1 and the buccal centre 4.
        QTest::newRow("46") << 0 << 18 << QList<int>({-1, 1, -1, -1, 4, -1});
        QTest::newRow("44") << 0 << 20 << QList<int>(6, -1);
        QTest::newRow("28 walked first") << 2 << 15 << QList<int>({5, -1, 3, -1, 1, -1});
    }
    void furcation()
    {
        QFETCH(int, pattern);
        QFETCH(int, tooth);
        QFETCH(QList<int>, sites);
        CToothPosition c;
        c.MakeMove(pattern, 1, QStringLiteral("ignored"), true);
        QCOMPARE(sitesOfTooth(c, tooth), sites);
    }

    void buildingKeepsThePosition()
    {
        CToothPosition c;
        c.MakeMove(0, 1, QString());
        QVERIFY(c.Move(5));
        c.nNowPocket = 3;
        // Pattern, texts and gap setting all change. Entry 5 of the new order is gap 25, so
        // nNowTooth and nIndex1 stop agreeing until the next move sets them.
        c.MakeMove(6, 0, kRuns, false, true, kRuns);
        QCOMPARE(c.nNowTooth, qint16(5));
        QCOMPARE(c.nIndex1, qint16(5));
        QCOMPARE(c.nNowPocket, qint16(3));
        QCOMPARE(c.szPocketVector, kRuns);
        QCOMPARE(c.nPocketPattern, qint16(0));
    }

    void settingsOutsideTheirFormats()
    {
        // The cleared settings and an unknown walking pattern build orders that examine nothing.
        CToothPosition c;
        c.MakeMove(0, 0, QString());
        QVERIFY(!c.MoveFirst6());
        c.MakeMove(9, 1, QStringLiteral("BMBCBDLMLCLD"));
        QCOMPARE(orderOf(c), range(0, 31)); // the tooth order was not rebuilt
        QVERIFY(!c.MoveFirst6());
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, c.setBPocketPosition(6, true));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, c.nPos6Tooth(192));
    }

    void inputTest_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("ok");
        QTest::newRow("present, no mask") << 0 << 0 << true;
        QTest::newRow("present, any mask") << 0 << 0xF000 << true;
        QTest::newRow("deciduous only") << 0x0400 << 0 << true;
        QTest::newRow("missing") << 0x8000 << 0 << false;
        QTest::newRow("missing, admitted") << 0x8000 << 0x8000 << true;
        QTest::newRow("implant") << 0x2000 << 0 << false;
        QTest::newRow("implant, admitted") << 0x2000 << 0x2000 << true;
        QTest::newRow("pontic") << 0x4000 << 0x2000 << false;
        // 0xA000 is 0x8000 plus 0x2000. The implant bit decides, so mask 0x2000 admits the tooth
        // and mask 0x8000 does not.
        QTest::newRow("missing implant counts as implant") << 0xA000 << 0x2000 << true;
        QTest::newRow("missing implant, missing mask") << 0xA000 << 0x8000 << false;
        QTest::newRow("fourth kind") << 0x1000 << 0x1000 << true;
    }
    void inputTest()
    {
        QFETCH(int, word);
        QFETCH(int, mask);
        QFETCH(bool, ok);
        CToothPosition c;
        c.nDoStatus = qint16(mask);
        QCOMPARE(c.IsInputOK(qint16(word)), ok);
    }

    void teethMoves()
    {
        // Tooth 18 missing, 17 an implant, the cursor at tooth 11.
        CToothPosition c;
        c.MakeMove(0, 1, QString());
        c.setNBuiStatus(0, qint16(0x8000));
        c.setNBuiStatus(1, 0x2000);
        QVERIFY(c.Move(7));
        QVERIFY(c.MoveFirst());
        QCOMPARE(c.nNowTooth, qint16(2));
        QCOMPARE(c.nIndex1, qint16(2));
        QCOMPARE(c.nPrevTooth, qint16(7));
        // Only teeth 0 and 1 lie before 2 and neither is admitted, so the move fails and the
        // cursor stays. Once nDoStatus admits implants, the same move reaches tooth 1.
        QVERIFY(!c.MovePrev());
        QCOMPARE(c.nNowTooth, qint16(2));
        c.nDoStatus = 0x2000;
        QVERIFY(c.MovePrev());
        QCOMPARE(c.nNowTooth, qint16(1));
        // The end of the walk: no wrap.
        QVERIFY(c.MoveLast());
        QCOMPARE(c.nIndex1, qint16(31));
        QVERIFY(!c.MoveNext());
        QCOMPARE(c.nNowTooth, qint16(31));
        QVERIFY(!c.Move(0)); // missing and not admitted
        QCOMPARE(c.nNowTooth, qint16(31));
        c.setNBuiStatus(8, 0x4000);
        c.setNBuiStatus(9, 0x1000);
        QVERIFY(c.Move(7));
        // nDoStatus still admits only 0x2000, so teeth 8 (0x4000) and 9 (0x1000) are both passed
        // over.
        QVERIFY(c.MoveNext());
        QCOMPARE(c.nNowTooth, qint16(10));
    }

    void gapMoves()
    {
        CToothPosition c;
        c.MakeMove(0, 1, QString(), false, true);
        c.setNBuiStatus(7, qint16(0x8000)); // tooth 11 missing
        QVERIFY(c.MoveGap(5));
        QVERIFY(c.MoveNextGap());
        QCOMPARE(c.nNowTooth, qint16(8)); // gaps 6 and 7 passed over
        // One missing neighbour rules a gap out: gap 6 lies between teeth 6 and 7, gap 7 between 7
        // and 8.
        QVERIFY(!c.MoveGap(6));
        QVERIFY(!c.MoveGap(7));
        QVERIFY(c.MoveLastGap());
        QCOMPARE(c.nNowTooth, qint16(30));
        // With no gap 15, the index is one less than the gap number from 16 on. The two -1 entries
        // behind index 29 are not landed on.
        QCOMPARE(c.nIndex1, qint16(29));
        QVERIFY(!c.MoveNextGap());
        QVERIFY(c.MoveFirstGap());
        QCOMPARE(c.nNowTooth, qint16(0));
        QVERIFY(!c.MovePrevGap());
    }

    void plaqueMoves()
    {
        CToothPosition c;
        c.MakeMove(0, 1, QString(), false, false, kRuns);
        QVERIFY(c.MovePlaque(9));
        QCOMPARE(c.nIndex1, qint16(9));
        QVERIFY(c.MoveNextPlaque());
        QCOMPARE(c.nNowTooth, qint16(10));
        QVERIFY(c.MoveLastPlaque());
        // The plaque order has 64 entries, eight runs of eight teeth, and its last run goes from
        // tooth 23 down to 16.
        QCOMPARE(c.nIndex1, qint16(63));
        QCOMPARE(c.nNowTooth, qint16(16));
        QVERIFY(!c.MoveNextPlaque());
    }

    void siteMoves()
    {
        CToothPosition c = withPositions({true, false, true, true, false, true});
        c.MakeMove(0, 0, kRuns);
        QVERIFY(c.MoveFirst6());
        QCOMPARE(c.nIndex6, qint16(0));
        QCOMPARE(c.nNowPocket, qint16(0));
        QVERIFY(c.MoveNext6()); // the centre site is passed over
        QCOMPARE(c.nIndex6, qint16(2));
        QCOMPARE(c.nPrevPocket, qint16(0));
        QVERIFY(!c.Move66(0, 1)); // never visited
        QCOMPARE(c.nIndex6, qint16(2));

        // Nothing found upwards: the previous position names the cursor; downwards it stays.
        QVERIFY(c.MoveLast6());
        // These values differ from the cursor, so the checks show whether the failed move rewrote
        // the previous position.
        c.nPrevTooth = 3;
        c.nPrevPocket = 4;
        QVERIFY(!c.MoveNext6());
        QCOMPARE(c.nPrevTooth, c.nNowTooth);
        QCOMPARE(c.nPrevPocket, c.nNowPocket);
        QVERIFY(c.MoveFirst6());
        c.nPrevTooth = 3;
        c.nPrevPocket = 4;
        QVERIFY(!c.MovePrev6());
        QCOMPARE(c.nPrevTooth, qint16(3));
        QCOMPARE(c.nPrevPocket, qint16(4));

        // The same site code on another tooth: 18's mesial buccal site (2) is 21's (0).
        CToothPosition all = withPositions({true, true, true, true, true, true});
        all.MakeMove(0, 0, kRuns);
        QVERIFY(all.Move66(0, 2));
        QVERIFY(all.Move6(8, 2, false));
        QCOMPARE(all.nNowTooth, qint16(8));
        QCOMPARE(all.nNowPocket, qint16(0));
        // 46 to 36 (segments 2 and 3): buccal centre s 4 stays the buccal centre.
        QVERIFY(all.Move66(18, 4));
        QVERIFY(all.Move6(29, 4, false));
        QCOMPARE(all.nNowTooth, qint16(29));
        QCOMPARE(all.nNowPocket, qint16(4));
        // With the position taken as given, the tooth's first step is taken.
        QVERIFY(all.Move6(0, 4, true));
        // Step 0 carries code 0 in this walk, but the cursor's code is 1, the upper buccal centre
        // that answers to lower code 4. Step and code are therefore checked apart.
        QCOMPARE(all.nNowPocket, qint16(1));
        QCOMPARE(all.nIndex6, qint16(0));
        QVERIFY(!all.Move6(0, 6, false));
        all.setNBuiStatus(3, qint16(0x8000));
        QVERIFY(!all.Move66(3, 0));
        QCOMPARE(all.nNowTooth, qint16(0));
    }
};

QTEST_MAIN(tst_CToothPosition)
#include "tst_CToothPosition.moc"
