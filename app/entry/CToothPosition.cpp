/*
 * Builds the orders in which teeth, gaps, pocket sites and plaque surfaces are visited, and moves
 * a current position along them. MakeMove fills nOrder, the 192 steps of Pos6 and, when given
 * codes, nPlaqueOrder, so it has to run before any move. The moves search one of these lists up,
 * down or for a given tooth, and stop at the first entry whose tooth status is admitted by
 * nDoStatus. A successful move records the new place, the previous one and the list index; a
 * failed one keeps the current place. Tooth, gap and plaque moves share nIndex1, while site steps
 * use nIndex6.
 */
#include "CToothPosition.h"

#include "CExamData.h"
#include "State.h"

#include <stdexcept>

namespace {

// This is the sign bit of a qint16, so a missing tooth has a negative status. 0x8000 alone is an
// int beyond the qint16 range, hence the cast.
constexpr qint16 kMissing = qint16(0x8000);
constexpr qint16 kPontic = 0x4000;
constexpr qint16 kImplant = 0x2000;
constexpr qint16 kOtherKind = 0x1000;

// The segment order must agree with the two paths. Pattern 1 walks path 1 (teeth 0 to 15, segments
// 0 and 1) and then path 4 (31 down to 16, segments 3 and 2), which gives 0, 1, 3, 2.
struct Pattern
{
    int first;
    int second;
    std::array<int, 4> segments;
};

// Walking patterns: the two paths of 16 teeth and the segments in the order met.
const Pattern kPatterns[8] = {
    {1, 2, {0, 1, 2, 3}}, {1, 4, {0, 1, 3, 2}}, {3, 4, {1, 0, 3, 2}}, {3, 2, {1, 0, 2, 3}},
    {2, 1, {2, 3, 0, 1}}, {2, 3, {2, 3, 1, 0}}, {4, 3, {3, 2, 1, 0}}, {4, 1, {3, 2, 0, 1}},
};

// Entry i of a path of teeth (16 long) or of gaps (15 long).
int pathEntry(int path, int i, bool gaps)
{
    // Gap g lies between teeth g and g + 1, so a jaw has one gap fewer than teeth. Path 4 starts
    // at 31 for teeth but at 30 for gaps.
    const int last = gaps ? 14 : 15;
    switch (path) {
    case 1:
        return i;
    case 2:
        return 16 + i;
    case 3:
        return last - i;
    default:
        return 16 + last - i;
    }
}

// The s of site kind m on a tooth of segment k.
int siteOf(int segment, int m)
{
    return SiteCellPosition(segment, m);
}

// A surface run: which eight teeth, in which order, and which site kinds.
struct Run
{
    bool valid = false;
    std::array<int, 8> teeth = {};
    std::array<int, 3> kinds = {};
};

Run parseRun(const QString &code)
{
    Run run;
    // A code cut from beyond the end of its string arrives shorter than four characters and is
    // rejected here, before the characters are read.
    if (code.size() != 4)
        return run;
    const QChar jaw = code.at(0), side = code.at(1), face = code.at(2), start = code.at(3);
    if ((jaw != u'U' && jaw != u'L') || (side != u'R' && side != u'L') || (face != u'B' && face != u'L') ||
        (start != u'1' && start != u'8'))
        return run;
    const int segment = (jaw == u'U' ? 0 : 2) + (side == u'R' ? 0 : 1);
    // Segments 0 and 2 run from the third molar (index 8k) to the central
    // incisor; segments 1 and 3 the other way round.
    const bool molarFirstInIndex = segment == 0 || segment == 2;
    const bool fromMolar = start == u'8';
    // Index order and walking direction combine: "URB8" gives teeth 0 to 7, "ULB8" gives 15 down
    // to 8, and "LRB1" gives 23 down to 16.
    const bool ascending = molarFirstInIndex == fromMolar;
    for (int q = 0; q < 8; ++q)
        run.teeth[q] = 8 * segment + (ascending ? q : 7 - q);
    const int base = face == u'B' ? 0 : 3; // mesial, centre, distal kinds of the face
    // Walking from the molar towards the midline meets the distal site of each tooth first, so the
    // kinds are reversed: face B gives 2, 1, 0 from the molar and 0, 1, 2 from the incisor.
    run.kinds = fromMolar ? std::array<int, 3>{base + 2, base + 1, base} : std::array<int, 3>{base, base + 1, base + 2};
    run.valid = true;
    return run;
}

// The s of a two-letter code in a segment: two blanks -1, an unknown pair the s
// of the step before.
int pairSite(const QString &text, int j, int segment, int before)
{
    const QString pair = text.mid(2 * j, 2);
    if (pair == QLatin1String("  "))
        return -1;
    const int m = pair.size() == 2 ? SiteCodeNumber(pair) : -1;
    // Callers start with 0 as the step before, so an unknown first pair yields site 0; after a
    // blank pair the value carried on is -1.
    return m < 0 ? before : siteOf(segment, m);
}

} // namespace

// These flags are read while MakeMove lays out the surface runs, so they must be set before it; a
// later change does not alter steps already built.
void CToothPosition::setBPocketPosition(int nIndex, bool bValue)
{
    m_pocketPosition.at(nIndex) = bValue;
}

bool CToothPosition::bPocketPosition(int nIndex) const
{
    return m_pocketPosition.at(nIndex);
}

qint16 CToothPosition::nPos6Tooth(int nIndex) const
{
    return Pos6.at(nIndex).tooth;
}

// -1 marks a step that is not examined; MoveFirst6 and MoveLast6 pass over it.
qint16 CToothPosition::nPos6Pocket(int nIndex) const
{
    return Pos6.at(nIndex).site;
}

// Unlike the pocket flags, this is consulted on every move, so a changed status counts from the
// next move without rebuilding the orders.
void CToothPosition::setNBuiStatus(int nIndex, qint16 nValue)
{
    nBuiStatus.at(nIndex) = nValue;
}

// ---- Construction -------------------------------------------------------------

void CToothPosition::MakeMove(qint32 lVecPat, qint16 nPocPat, const QString &szPocVec, bool bRootPro, bool bGap,
                              const QString &szPlaque)
{
    nPocketPattern = nPocPat;
    szPocketVector = szPocVec;
    std::array<int, 4> segments = {};
    const bool ordered = MakeToothOrder(lVecPat, bGap, segments);
    // Clears all steps first, because the code below may fill only some of them and steps of an
    // earlier order would otherwise survive.
    for (Step &step : Pos6)
        step = {-1, -1};

    // Surface runs carry their own teeth and directions, so this branch works without a valid
    // walking pattern. Eight runs of 8 teeth with 3 sites make the 192 steps.
    if (!bRootPro && nPocPat == 0) {
        for (int r = 0; r < 8; ++r)
            SetPocketRun(r, szPocVec.mid(4 * r, 4));
    } else if (ordered) {
        // An unknown walking pattern has no segment order: its steps examine nothing.
        for (int w = 0; w < 32; ++w) {
            // The teeth go in before the sites, since SetFurcationOrder reads each step's tooth to
            // decide whether its site is kept.
            for (int j = 0; j < 6; ++j)
                Pos6[6 * w + j].tooth = nOrder[w];
        }
        // Block i is the i-th group of eight teeth met on the walk, while the codes are stored by
        // segment: if segment 3 is met third, block 2 takes characters 36 to 47.
        for (int i = 0; i < 4; ++i) {
            if (bRootPro)
                SetFurcationOrder(i, segments[i], lVecPat);
            else
                SetPocketOrder6(i, segments[i], szPocVec.mid(12 * segments[i], 12));
        }
    }

    // With 16 characters or fewer the plaque order stays as it was. A full string has 32, four for
    // each of eight runs, and fills 64 entries, so a tooth can appear more than once.
    if (szPlaque.size() > 16) {
        for (int r = 0; r < 8; ++r)
            SetPlaqueRun(r, szPlaque.mid(4 * r, 4));
    }
}

bool CToothPosition::MakeToothOrder(qint32 lVecPat, bool bGap, std::array<int, 4> &segments)
{
    // On an unknown pattern nOrder keeps its former content, and the caller skips the site steps.
    if (lVecPat < 0 || lVecPat > 7)
        return false;
    const Pattern &pattern = kPatterns[lVecPat];
    segments = pattern.segments;
    const int length = bGap ? 15 : 16;
    for (int i = 0; i < length; ++i) {
        nOrder[i] = qint16(pathEntry(pattern.first, i, bGap));
        // The second path follows directly after the first: from index 16 for teeth, from 15 for
        // gaps.
        nOrder[length + i] = qint16(pathEntry(pattern.second, i, bGap));
    }
    // Two jaws have 30 gaps, which leaves the last two places unused; the searches recognise them
    // by -1.
    if (bGap) {
        nOrder[30] = -1;
        nOrder[31] = -1;
    }
    return true;
}

void CToothPosition::SetPocketOrder6(int block, int segment, const QString &codes)
{
    int site = 0;
    for (int j = 0; j < 6; ++j) {
        site = pairSite(codes, j, segment, site);
        // All eight teeth of the block share the site for step j. Block 1, tooth 2, step 3 is
        // written to 48 + 12 + 3 = 63.
        for (int q = 0; q < 8; ++q)
            Pos6[48 * block + 6 * q + j].site = qint16(site);
    }
}

void CToothPosition::SetPocketRun(int run, const QString &code)
{
    const Run r = parseRun(code);
    if (!r.valid)
        return; // an unknown code leaves its steps examining nothing
    for (int q = 0; q < 8; ++q) {
        const int tooth = r.teeth[q];
        for (int c = 0; c < 3; ++c) {
            const int m = r.kinds[c];
            Step &step = Pos6[24 * run + 3 * q + c];
            step.tooth = qint16(tooth);
            // A site kind that is switched off keeps its place in the order as -1, so the
            // positions of the other steps do not shift.
            step.site = m_pocketPosition[m] ? qint16(siteOf(tooth / 8, m)) : qint16(-1);
        }
    }
}

void CToothPosition::SetPlaqueRun(int run, const QString &code)
{
    const Run r = parseRun(code);
    if (!r.valid)
        return; // an unknown code leaves that part of the order as it was
    for (int q = 0; q < 8; ++q)
        nPlaqueOrder[8 * run + q] = qint16(r.teeth[q]);
}

void CToothPosition::SetFurcationOrder(int block, int segment, qint32 lVecPat)
{
    static const char *const kTables[4] = {
        "LDLCLMBDBCBMLMLCLDBMBCBDLDLCLMBDBCBMLMLCLDBMBCBD", // 0 and 4
        "LDLCLMBDBCBMLMLCLDBMBCBDLMLCLDBMBCBDLDLCLMBDBCBM", // 1 and 7
        "LMLCLDBMBCBDLDLCLMBDBCBMLMLCLDBMBCBDLDLCLMBDBCBM", // 2 and 6
        "LMLCLDBMBCBDLDLCLMBDBCBMLDLCLMBDBCBMLMLCLDBMBCBD", // 3 and 5
    };
    // Patterns that walk the same two paths in opposite order share a table, such as 1 (paths 1,
    // 4) and 7 (paths 4, 1). That works because the tables are cut by segment and not by block.
    static const int kTableOf[8] = {0, 1, 2, 3, 0, 3, 2, 1};
    const QString codes = QString::fromLatin1(kTables[kTableOf[lVecPat]]).mid(12 * segment, 12);
    int site = 0;
    for (int j = 0; j < 6; ++j) {
        site = pairSite(codes, j, segment, site);
        for (int q = 0; q < 8; ++q) {
            Step &step = Pos6[48 * block + 6 * q + j];
            const int tooth = step.tooth;
            bool kept = false;
            // The order may hold -1 for a tooth, so the range is checked before gFurcationKind is
            // indexed.
            if (tooth >= 0 && tooth < 32 && site >= 0) {
                // Only the furcation entrances of the tooth's root form.
                const int m = SiteCodeAtCell(segment, site);
                switch (gFurcationKind[tooth]) {
                case 3:
                    kept = m == 1 || m == 3 || m == 5;
                    break;
                case 21:
                    kept = m == 0 || m == 2;
                    break;
                case 22:
                    kept = m == 1 || m == 4;
                    break;
                default:
                    break;
                }
            }
            // Only the step is blanked; the variable site keeps its value, so a following unknown
            // pair still repeats the code and not the filter's result for one tooth.
            step.site = kept ? qint16(site) : qint16(-1);
        }
    }
}

// ---- Input test and moves ---------------------------------------------------------

bool CToothPosition::IsInputOK(qint16 nBuiStat) const
{
    // The first kind found in this order decides alone. A tooth marked both implant and missing is
    // judged as an implant: it is accepted if nDoStatus has 0x2000, even when missing teeth are
    // not admitted. A status with none of the four bits is accepted.
    for (const qint16 kind : {kImplant, kPontic, kOtherKind, kMissing}) {
        if (nBuiStat & kind)
            return (nDoStatus & kind) != 0;
    }
    return true;
}

bool CToothPosition::admits(int tooth) const
{
    // The range test comes first, so the -1 of unused entries and a tooth number of 32 are refused
    // without touching the array.
    return tooth >= 0 && tooth < 32 && IsInputOK(nBuiStatus[tooth]);
}

bool CToothPosition::admitsGap(int gap) const
{
    // The tooth after the gap is tested first.
    return admits(gap + 1) && admits(gap);
}

template<std::size_t N>
bool CToothPosition::searchUp(const std::array<qint16, N> &list, int start, bool gaps)
{
    const qint16 remembered = nNowTooth;
    // A negative start finds nothing instead of being raised to 0. A start past the end, as after
    // the last entry, skips the loop, and the position stays where it was.
    for (int i = qMax(start, 0); start >= 0 && i < int(N); ++i) {
        nNowTooth = list[i];
        // Unused places stand at the end of a gap order, so going up nothing can follow them.
        if (nNowTooth == -1)
            break;
        if (gaps ? admitsGap(nNowTooth) : admits(nNowTooth)) {
            nPrevTooth = remembered;
            nIndex1 = qint16(i);
            return true;
        }
    }
    nNowTooth = remembered;
    return false;
}

template<std::size_t N>
bool CToothPosition::searchDown(const std::array<qint16, N> &list, int start, bool gaps)
{
    const qint16 remembered = nNowTooth;
    for (int i = start; start < int(N) && i >= 0; --i) {
        nNowTooth = list[i];
        // Going down, the unused places come before the real entries and must be stepped over: a
        // start at 31 in a gap order reaches the first candidate at 29.
        if (nNowTooth == -1)
            continue;
        if (gaps ? admitsGap(nNowTooth) : admits(nNowTooth)) {
            nPrevTooth = remembered;
            nIndex1 = qint16(i);
            return true;
        }
    }
    nNowTooth = remembered;
    return false;
}

template<std::size_t N>
bool CToothPosition::searchTooth(const std::array<qint16, N> &list, int tooth, bool gaps)
{
    const qint16 remembered = nNowTooth;
    for (int i = 0; i < int(N); ++i) {
        nNowTooth = list[i];
        if (nNowTooth == -1)
            break;
        if (nNowTooth != tooth)
            continue;
        if (gaps ? admitsGap(nNowTooth) : admits(nNowTooth)) {
            nPrevTooth = remembered;
            nIndex1 = qint16(i);
            return true;
        }
        // Only the first entry with this tooth is tried. If it is not admitted the search fails,
        // even where the tooth occurs again later in the plaque order.
        break;
    }
    nNowTooth = remembered;
    return false;
}

bool CToothPosition::MoveFirst(int nStart)
{
    return searchUp(nOrder, nStart, false);
}

bool CToothPosition::MoveLast(int nStart)
{
    return searchDown(nOrder, nStart, false);
}

bool CToothPosition::Move(int nTooth)
{
    return searchTooth(nOrder, nTooth, false);
}

bool CToothPosition::MoveNext()
{
    // nIndex1 changes only on success, so calling again at the end of the list fails again without
    // moving further.
    return MoveFirst(nIndex1 + 1);
}

bool CToothPosition::MovePrev()
{
    return MoveLast(nIndex1 - 1);
}

bool CToothPosition::MoveFirstPlaque(int nStart)
{
    return searchUp(nPlaqueOrder, nStart, false);
}

bool CToothPosition::MoveLastPlaque(int nStart)
{
    return searchDown(nPlaqueOrder, nStart, false);
}

bool CToothPosition::MovePlaque(int nTooth)
{
    return searchTooth(nPlaqueOrder, nTooth, false);
}

bool CToothPosition::MoveNextPlaque()
{
    // Continues from the index left by the last successful tooth, gap or plaque move. After
    // switching lists, position with MoveFirstPlaque, MoveLastPlaque or MovePlaque first, or the
    // index refers to the other list.
    return MoveFirstPlaque(nIndex1 + 1);
}

bool CToothPosition::MovePrevPlaque()
{
    return MoveLastPlaque(nIndex1 - 1);
}

bool CToothPosition::MoveFirstGap(int nStart)
{
    // Reads nOrder entries as gap numbers, so the order must have been built by MakeMove with bGap
    // set.
    return searchUp(nOrder, nStart, true);
}

bool CToothPosition::MoveLastGap(int nStart)
{
    return searchDown(nOrder, nStart, true);
}

bool CToothPosition::MoveGap(int nTooth)
{
    return searchTooth(nOrder, nTooth, true);
}

bool CToothPosition::MoveNextGap()
{
    return MoveFirstGap(nIndex1 + 1);
}

bool CToothPosition::MovePrevGap()
{
    return MoveLastGap(nIndex1 - 1);
}

bool CToothPosition::MoveFirst6(int nStart)
{
    const qint16 tooth = nNowTooth;
    const qint16 pocket = nNowPocket;
    for (int i = qMax(nStart, 0); nStart >= 0 && i < 192; ++i) {
        nNowTooth = Pos6[i].tooth;
        if (Pos6[i].site == -1)
            continue;
        if (admits(nNowTooth)) {
            nPrevTooth = tooth;
            nPrevPocket = pocket;
            nNowPocket = Pos6[i].site;
            nIndex6 = qint16(i);
            return true;
        }
    }
    // When no step follows, the previous place is set to the current one. MoveLast6 differs here:
    // its failure leaves the previous place untouched.
    nNowTooth = tooth;
    nPrevTooth = nNowTooth;
    nPrevPocket = nNowPocket;
    return false;
}

bool CToothPosition::MoveLast6(int nStart)
{
    const qint16 tooth = nNowTooth;
    const qint16 pocket = nNowPocket;
    for (int i = nStart; nStart < 192 && i >= 0; --i) {
        nNowTooth = Pos6[i].tooth;
        if (Pos6[i].site == -1)
            continue;
        if (admits(nNowTooth)) {
            nPrevTooth = tooth;
            nPrevPocket = pocket;
            nNowPocket = Pos6[i].site;
            nIndex6 = qint16(i);
            return true;
        }
    }
    nNowTooth = tooth;
    return false;
}

bool CToothPosition::MoveNext6()
{
    return MoveFirst6(nIndex6 + 1);
}

bool CToothPosition::MovePrev6()
{
    return MoveLast6(nIndex6 - 1);
}

bool CToothPosition::moveToStep(int tooth, int site, bool anySite)
{
    const qint16 rememberedTooth = nNowTooth;
    const qint16 rememberedPocket = nNowPocket;
    for (int i = 0; i < 192; ++i) {
        nNowTooth = Pos6[i].tooth;
        // With anySite the wanted site always compares equal, so the first step of the tooth is
        // taken. nNowPocket then holds the requested site, which may differ from the site stored
        // in that step.
        nNowPocket = anySite ? qint16(site) : Pos6[i].site;
        if (nNowTooth != tooth || nNowPocket != site)
            continue;
        if (admits(nNowTooth)) {
            nPrevTooth = rememberedTooth;
            nPrevPocket = rememberedPocket;
            nIndex6 = qint16(i);
            return true;
        }
        break;
    }
    nNowTooth = rememberedTooth;
    nNowPocket = rememberedPocket;
    return false;
}

bool CToothPosition::Move66(int nToothIndex, int nPocketIndex)
{
    return moveToStep(nToothIndex, nPocketIndex, false);
}

bool CToothPosition::Move6(int nToothIndex, int nPocketIndex, bool nCheckPos)
{
    if (nPocketIndex < 0 || nPocketIndex > 5 || nToothIndex < 0 || nToothIndex > 31)
        return false;
    // The same site code on a tooth of another segment sits elsewhere in its cell.
    static const int kA[6] = {2, 1, 0, 5, 4, 3};
    // Each table is its own inverse, so moving there and back returns the original site: kA turns
    // 0 into 2 and 2 into 0.
    static const int kB[6] = {3, 4, 5, 0, 1, 2};
    static const int kC[6] = {5, 4, 3, 2, 1, 0};
    static const int *const kTables[4][4] = {
        {nullptr, kA, kB, kC}, {kA, nullptr, kC, kB}, {kB, kC, nullptr, kA}, {kC, kB, kA, nullptr}};
    // The source segment comes from the current tooth. If that is still -1 it is bounded to 0 and
    // counts as segment 0.
    const int from = qBound(0, int(nNowTooth), 31) / 8;
    const int to = nToothIndex / 8;
    // Going from tooth 3 to tooth 10 changes from segment 0 to 1, so kA applies and site 0 becomes
    // 2. Within one segment the table entry is null and the site is used as given.
    const int site = kTables[from][to] ? kTables[from][to][nPocketIndex] : nPocketIndex;
    return moveToStep(nToothIndex, site, nCheckPos);
}
