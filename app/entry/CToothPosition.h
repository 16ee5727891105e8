#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The input-order cursor of one row of the entry grid: it turns the examiner's
// order settings into the walking order of teeth, sites, plaque faces and gaps,
// and walks them, skipping teeth the row does not take input for.
class CToothPosition
{
public:
    // Public fields
    qint16 nPrevPocket = 0;
    qint16 nNowPocket = 0;
    qint16 nPrevTooth = 0;
    qint16 nNowTooth = 0;
    qint16 nDoStatus = 0; // tooth-status bits the row still takes input for
    qint16 nPocketPattern = 0;
    QString szPocketVector;
    qint16 nIndex6 = 0;
    qint16 nIndex1 = 0;

    // Teeth
    bool MoveFirst(int nStart = 0);
    bool MoveLast(int nStart = 31);
    bool Move(int nTooth);
    bool MoveNext();
    bool MovePrev();
    // Plaque faces
    bool MoveFirstPlaque(int nStart = 0);
    bool MoveLastPlaque(int nStart = 63);
    bool MovePlaque(int nTooth);
    bool MoveNextPlaque();
    bool MovePrevPlaque();
    // Gaps between neighbouring teeth
    bool MoveFirstGap(int nStart = 0);
    bool MoveLastGap(int nStart = 31);
    bool MoveGap(int nTooth);
    bool MoveNextGap();
    bool MovePrevGap();
    // Sites
    bool MoveFirst6(int nStart = 0);
    bool MoveLast6(int nStart = 191);
    bool Move6(int nToothIndex, int nPocketIndex, bool nCheckPos);
    bool Move66(int nToothIndex, int nPocketIndex);
    bool MoveNext6();
    bool MovePrev6();

    // Site kind m (0 BM .. 5 LD) is probed; indexes outside 0-5 throw std::out_of_range.
    void setBPocketPosition(int nIndex, bool bValue);
    bool bPocketPosition(int nIndex) const;
    qint16 nPos6Tooth(int nIndex) const;
    qint16 nPos6Pocket(int nIndex) const;
    void setNBuiStatus(int nIndex, qint16 nValue);

    void MakeMove(qint32 lVecPat, qint16 nPocPat, const QString &szPocVec, bool bRootPro = false, bool bGap = false,
                  const QString &szPlaque = QString());
    bool IsInputOK(qint16 nBuiStat) const;

    // The lists as built, for the grid and for tests.
    const std::array<qint16, 32> &order() const { return nOrder; }
    const std::array<qint16, 64> &plaqueOrder() const { return nPlaqueOrder; }

private:
    struct Step
    {
        qint16 tooth = 0;
        qint16 site = 0;
    };

    bool MakeToothOrder(qint32 lVecPat, bool bGap, std::array<int, 4> &segments);
    void SetPocketOrder6(int block, int segment, const QString &codes);
    void SetPocketRun(int run, const QString &code);
    void SetPlaqueRun(int run, const QString &code);
    void SetFurcationOrder(int block, int segment, qint32 lVecPat);

    bool admits(int tooth) const;
    bool admitsGap(int gap) const;
    template<std::size_t N>
    bool searchUp(const std::array<qint16, N> &list, int start, bool gaps);
    template<std::size_t N>
    bool searchDown(const std::array<qint16, N> &list, int start, bool gaps);
    template<std::size_t N>
    bool searchTooth(const std::array<qint16, N> &list, int tooth, bool gaps);
    bool moveToStep(int tooth, int site, bool anySite);

    std::array<bool, 6> m_pocketPosition = {};
    std::array<qint16, 32> nBuiStatus = {};
    std::array<Step, 192> Pos6 = {};
    std::array<qint16, 32> nOrder = {};
    std::array<qint16, 64> nPlaqueOrder = {};
};
