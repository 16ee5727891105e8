// The entry window's tooth grid: filling the cells from the row buffers and
// back, the tooth labels, the current row and its input-order cursor.

#include "DFrmInput.h"

#include "CExamData.h"
#include "Clock.h"
#include "ColorfulButton.h"
#include "EntryState.h"
#include "State.h"
#include "ToothButton.h"

#include <QLabel>
#include <QScopedValueRollback>

namespace {

constexpr quint32 kBlack = 0x000000;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kCursorGreen = 0x00FF00;
constexpr int kNoValue = -1;

bool isSixSiteMode(qint32 mode)
{
    return mode == 3 || mode == 5 || mode == 6 || mode == 9;
}

bool isGapMode(qint32 mode)
{
    return mode == 7 || mode == 8;
}

// A stored byte as the cell holds it, and back.
qint32 cellValue(quint8 stored)
{
    return stored == ExamNoValue ? kNoValue : qint32(stored);
}

quint8 storedValue(qint32 cell)
{
    return cell == kNoValue ? ExamNoValue : quint8(cell);
}

// Label background by tooth status; the first bit that is set decides.
quint32 statusColor(qint16 word)
{
    const quint16 bits = quint16(word);
    if (bits & ToothImplant)
        return 0x80FFFF;
    if (bits & ToothPontic)
        return 0xC0C0FF;
    if (bits & ToothOtherKind)
        return 0xE080E0;
    if (bits & ToothMissing)
        return 0xFF8080;
    return kWhite;
}

// Whether a row with this status mask takes input on a tooth of that status.
bool rowTakesTooth(qint16 word, qint16 mask)
{
    const quint16 bits = quint16(word);
    const quint16 allowed = quint16(mask);
    if (bits & ToothImplant)
        return allowed & ToothImplant;
    if (bits & ToothPontic)
        return allowed & ToothPontic;
    if (bits & ToothOtherKind)
        return allowed & ToothOtherKind;
    if (bits & ToothMissing)
        return allowed & ToothMissing;
    return true;
}

enum class CursorFamily { Teeth, Sites, Plaque, Gaps, None };

} // namespace

// ---- Cells from the buffers and back --------------------------------------------------------

void DFrmInput::ShowExamData()
{
    for (int r = 0; r < 4; ++r) {
        const qint32 mode = gSubExam[r] ? gSubExam[r]->lMode : 0;
        const CExamData &row = *gExamData[r];
        for (int t = 0; t < 32; ++t) {
            ToothButton *cell = Th[r * 32 + t];
            // No row keeps the mark of a cursor of the examination shown
            // before; the row set up next marks its own.
            cell->SetFocusItem(-1);
            cell->SetExamMode(mode);
            cell->Refresh();
            if (mode == 4) {
                // The faces not yet examined go first: the plaque bits leave them empty.
                if (row.bData[t] != ExamNoValue) {
                    cell->SetPlaqueUnTreat(row.bData[48 + t]);
                    cell->SetPlaqueData(row.bData[t]);
                } else {
                    cell->SetPlaqueUnTreat(15);
                    cell->SetPlaqueData(kNoValue);
                }
            } else if (isSixSiteMode(mode)) {
                const int quadrant = ToothQuadrant(t);
                for (int m = 0; m < 6; ++m) {
                    const int p = SiteCellPosition(quadrant, m);
                    const int site = SiteIndex(t, m);
                    cell->SetData(0, p, cellValue(row.bData[site]));
                    if (mode == 3) {
                        cell->SetData(1, p, cellValue(gExamData[9]->bData[site]));
                        cell->SetData(2, p, cellValue(gExamData[10]->bData[site]));
                    }
                }
                if (mode == 6)
                    cell->SetRoot(gFurcationKind[t]);
            } else {
                cell->SetData(0, 0, cellValue(row.bData[t]));
            }
            cell->Refresh();
        }
    }
    update();
    ShowToothLabels();
    EnableTeethByStatus();
}

void DFrmInput::CollectToothValues()
{
    for (int r = 0; r < 4; ++r) {
        CExamData &row = *gExamData[r];
        for (int t = 0; t < 32; ++t) {
            const ToothButton *cell = Th[r * 32 + t];
            const qint32 mode = cell->ExamMode();
            if (isSixSiteMode(mode)) {
                const int quadrant = ToothQuadrant(t);
                for (int m = 0; m < 6; ++m) {
                    const int p = SiteCellPosition(quadrant, m);
                    const int site = SiteIndex(t, m);
                    row.bData[site] = storedValue(cell->Data(0, p));
                    if (mode == 3) {
                        gExamData[9]->bData[site] = storedValue(cell->Data(1, p));
                        gExamData[10]->bData[site] = storedValue(cell->Data(2, p));
                    }
                }
            } else if (mode == 4) {
                const qint32 faces = cell->PlaqueData();
                if (faces == kNoValue) {
                    row.bData[t] = ExamNoValue;
                    row.bData[48 + t] = 15;
                } else {
                    row.bData[t] = quint8(faces);
                    row.bData[48 + t] = quint8(cell->PlaqueUnTreat());
                }
            } else {
                row.bData[t] = storedValue(cell->Data(0, 0));
            }
        }
    }
}

// ---- Labels and enabled cells ---------------------------------------------------------------

void DFrmInput::ShowToothLabels()
{
    for (int r = 0; r < 4; ++r) {
        for (int t = 0; t < 32; ++t)
            HighlightToothLabel(r, t);
    }
}

void DFrmInput::HighlightToothLabel(int r, int t)
{
    if (r < 0 || r > 3 || t < 0 || t > 31)
        return;
    const qint16 word = nToothStatus[t];
    QLabel *label = LblTh[r * 32 + t];
    label->setText((quint16(word) & ToothDeciduous) ? gToothNameDeciduous[t] : gToothName[t]);
    setLabelColors(label, kBlack, statusColor(word));
}

void DFrmInput::EnableTeethByStatus()
{
    const QScopedValueRollback<bool> switching(m_switchingCells, true);
    for (int r = 0; r < 4; ++r) {
        const qint16 mask = gSubExam[r] ? gSubExam[r]->nStatus : 0;
        for (int t = 0; t < 32; ++t)
            Th[r * 32 + t]->SetEnabled(rowTakesTooth(nToothStatus[t], mask));
    }
}

void DFrmInput::EnableAllTeeth(bool bEnabled)
{
    const QScopedValueRollback<bool> switching(m_switchingCells, true);
    for (ToothButton *cell : Th)
        cell->SetEnabled(bEnabled);
}

// ---- Cursor mark ---------------------------------------------------------------------------

bool DFrmInput::inGapRow(int r) const
{
    return gSubExam[r] && isGapMode(gSubExam[r]->lMode);
}

void DFrmInput::HighlightToothLabels(int r, int t)
{
    if (r < 0 || r > 3 || t < 0 || t > 31)
        return;
    // The tooth name in its status colour on green.
    for (int i : {t, inGapRow(r) ? t + 1 : -1}) {
        if (i < 0 || i > 31)
            continue;
        QLabel *label = LblTh[r * 32 + i];
        setLabelColors(label, labelBackColor(label), kCursorGreen);
    }
    ToothButton *cell = Th[r * 32 + t];
    cell->SetFocusItem(gToothPosition[r]->nNowPocket);
    cell->Refresh();
}

void DFrmInput::FocusCursorSite(int r, int t)
{
    if (r < 0 || r > 3 || t < 0 || t > 31)
        return;
    HighlightToothLabel(r, t);
    if (inGapRow(r))
        HighlightToothLabel(r, t + 1);
    ToothButton *cell = Th[r * 32 + t];
    cell->SetFocusItem(-1);
    cell->Refresh();
}

// ---- Row set-up ----------------------------------------------------------------------------

void DFrmInput::SetupExamRow(qint32 nID, bool bMoveFirst)
{
    const qint16 displayRow = GetRowBySubExam(nID);
    // A kind that no grid row shows has nothing to set up.
    if (displayRow < 1 || displayRow > 4 || !gCharge)
        return;
    nCurrentRow = qint16(displayRow - 1);
    nSubExamID = nID;
    const CSubExam &kind = *gSubExam[nCurrentRow];
    nExamMode = kind.lMode;

    CToothPosition &cursor = *gToothPosition[nCurrentRow];
    cursor.nDoStatus = kind.nStatus;
    for (int m = 0; m < 6; ++m)
        cursor.setBPocketPosition(m, gCharge->PocketPosition(m) != 0);
    for (int t = 0; t < 32; ++t)
        cursor.setNBuiStatus(t, nToothStatus[t]);
    const CCharge &charge = *gCharge;
    switch (nExamMode) {
    case 6:
        cursor.MakeMove(charge.VectorPattern, charge.PocketPattern, charge.PocketVector, true);
        break;
    case 7:
    case 8:
        cursor.MakeMove(charge.VectorPattern, charge.PocketPattern, charge.PocketVector, false, true);
        break;
    case 4:
        cursor.MakeMove(
            charge.VectorPattern, charge.PocketPattern, charge.PocketVector, false, false, charge.szPlaquePattern);
        break;
    default:
        cursor.MakeMove(charge.VectorPattern, charge.PocketPattern, charge.PocketVector);
        break;
    }

    if (bMoveFirst)
        CursorFirst(nCurrentRow);
    Th[nCurrentRow * 32 + cursor.nNowTooth]->Refresh();

    // The input buttons that suit the row's kind; other kinds leave them as they are.
    int firstValue = -1;
    int lastValue = -1;
    bool flags = false;
    bool plaque = false;
    bool furcation = false;
    switch (nExamMode) {
    case 1:
        firstValue = 0;
        lastValue = 3;
        break;
    case 3:
        firstValue = 1;
        lastValue = 16;
        flags = true;
        break;
    case 4:
        plaque = true;
        break;
    case 6:
        firstValue = 1;
        lastValue = 3;
        furcation = true;
        break;
    default:
        return;
    }
    for (int i = 0; i < 17; ++i)
        CmdVal[i]->setEnabled(i >= firstValue && i <= lastValue);
    for (ColorfulButton *button : CmdPL)
        button->setEnabled(plaque);
    for (ColorfulButton *button : {CmdBlood, CmdBloodMode, CmdHainou, CmdHainouMode})
        button->setEnabled(flags);
    CmdFurcationNone->setEnabled(furcation);
}

// ---- Cursor moves --------------------------------------------------------------------------

namespace {

CursorFamily familyOf(qint32 mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2:
        return CursorFamily::Teeth;
    case 3:
    case 5:
    case 6:
    case 9:
        return CursorFamily::Sites;
    case 4:
        // Plaque runs in the order by faces only when one is set.
        return gCharge && gCharge->szPlaquePattern.size() > 16 ? CursorFamily::Plaque : CursorFamily::Teeth;
    case 7:
    case 8:
        return CursorFamily::Gaps;
    default:
        return CursorFamily::None;
    }
}

} // namespace

void DFrmInput::markCursorMove(int r)
{
    const CToothPosition &cursor = *gToothPosition[r];
    FocusCursorSite(r, cursor.nPrevTooth);
    HighlightToothLabels(r, cursor.nNowTooth);
}

namespace {

enum class CursorStep { First, Last, Next, Prev };

// Moves the cursor one step in the family a row walks; false when it did not
// move or the row walks nothing.
bool moveInFamily(CToothPosition &cursor, CursorFamily family, CursorStep step)
{
    using Move = bool (*)(CToothPosition &);
    static const Move moves[4][4] = {
        {[](CToothPosition &c) { return c.MoveFirst(); }, [](CToothPosition &c) { return c.MoveLast(); },
            [](CToothPosition &c) { return c.MoveNext(); }, [](CToothPosition &c) { return c.MovePrev(); }},
        {[](CToothPosition &c) { return c.MoveFirst6(); }, [](CToothPosition &c) { return c.MoveLast6(); },
            [](CToothPosition &c) { return c.MoveNext6(); }, [](CToothPosition &c) { return c.MovePrev6(); }},
        {[](CToothPosition &c) { return c.MoveFirstPlaque(); }, [](CToothPosition &c) { return c.MoveLastPlaque(); },
            [](CToothPosition &c) { return c.MoveNextPlaque(); }, [](CToothPosition &c) { return c.MovePrevPlaque(); }},
        {[](CToothPosition &c) { return c.MoveFirstGap(); }, [](CToothPosition &c) { return c.MoveLastGap(); },
            [](CToothPosition &c) { return c.MoveNextGap(); }, [](CToothPosition &c) { return c.MovePrevGap(); }},
    };
    if (family == CursorFamily::None)
        return false;
    return moves[int(family)][int(step)](cursor);
}

} // namespace

void DFrmInput::CursorFirst(int r)
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return;
    if (moveInFamily(*gToothPosition[r], familyOf(gSubExam[r]->lMode), CursorStep::First))
        markCursorMove(r);
}

void DFrmInput::CursorLast(int r)
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return;
    if (moveInFamily(*gToothPosition[r], familyOf(gSubExam[r]->lMode), CursorStep::Last))
        markCursorMove(r);
}

bool DFrmInput::CursorNext(int r)
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return false;
    const CursorFamily family = familyOf(gSubExam[r]->lMode);
    if (moveInFamily(*gToothPosition[r], family, CursorStep::Next)) {
        markCursorMove(r);
        return true;
    }
    // At the end of the PCR row the last faces stay in view a moment before
    // the caller moves on.
    if (gSubExam[r]->lMode == 4)
        platform::waitMs(family == CursorFamily::Plaque ? 690 : 950);
    return false;
}

void DFrmInput::CursorPrev(int r)
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return;
    if (moveInFamily(*gToothPosition[r], familyOf(gSubExam[r]->lMode), CursorStep::Prev))
        markCursorMove(r);
}

bool DFrmInput::cursorAtRowEnd(int r) const
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return true;
    // A copy walks, so nothing moves on screen and the PCR row does not pause.
    CToothPosition probe = *gToothPosition[r];
    return !moveInFamily(probe, familyOf(gSubExam[r]->lMode), CursorStep::Next);
}

bool DFrmInput::CursorMoveTo(int r, int nTooth, int nSite)
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return false;
    CToothPosition &cursor = *gToothPosition[r];
    bool moved = false;
    switch (familyOf(gSubExam[r]->lMode)) {
    case CursorFamily::Teeth:
        moved = cursor.Move(nTooth);
        break;
    case CursorFamily::Sites:
        // Without a site the cursor keeps its place in the cell, as it stands.
        moved = cursor.Move66(nTooth, nSite < 0 ? cursor.nNowPocket : nSite);
        break;
    case CursorFamily::Plaque:
        moved = cursor.MovePlaque(nTooth);
        break;
    case CursorFamily::Gaps:
        moved = cursor.MoveGap(nTooth);
        break;
    case CursorFamily::None:
        break;
    }
    if (moved)
        markCursorMove(r);
    return moved;
}

DFrmInput::GridCursor DFrmInput::gridCursor() const
{
    const CToothPosition *cursor = gToothPosition[nCurrentRow].get();
    if (!cursor)
        return GridCursor();
    return GridCursor {nCurrentRow, cursor->nNowTooth, cursor->nNowPocket, nAdvancePending};
}

void DFrmInput::restoreGridCursor(const GridCursor &cursor)
{
    if (cursor.row < 0 || cursor.row > 3 || cursor.tooth < 0 || !gSubExam[cursor.row] || !gToothPosition[cursor.row]
        || !gToothPosition[nCurrentRow])
        return;
    if (cursor.row != nCurrentRow) {
        FocusCursorSite(nCurrentRow, gToothPosition[nCurrentRow]->nNowTooth);
        SetupExamRow(gSubExam[cursor.row]->ID, false);
    }
    // A place the order no longer holds leaves the cursor where the load put it.
    if (CursorMoveTo(cursor.row, cursor.tooth, cursor.site))
        nAdvancePending = cursor.advance;
}

// ---- Cell events ---------------------------------------------------------------------------

void DFrmInput::Th_ClickData(int Index, qint16 nPosition)
{
    if (Index < 0 || Index > 127)
        return;
    const int row = Index / 32;
    const int t = Index % 32;
    ToothButton *cell = Th[Index];
    const qint32 mode = cell->ExamMode();
    // A number in the patient box other than the patient on show is settled
    // first; a refused one leaves the patient on show untouched.
    if (!settleGridNumber())
        return;
    if (nBloodMode != 1 && nHainouMode != 1) {
        if (row != nCurrentRow) {
            FocusCursorSite(nCurrentRow, gToothPosition[nCurrentRow]->nNowTooth);
            if (gSubExam[row])
                SetupExamRow(gSubExam[row]->ID, false);
        }
        const bool moved = isSixSiteMode(mode) ? CursorMoveTo(row, t, nPosition) : CursorMoveTo(row, t);
        if (!moved)
            return;
        if (mode == 4)
            bModified = true; // the cell has already turned the face under the pointer
        nAdvancePending = 0;
        return;
    }
    // Bulk bleeding or suppuration: a click turns the site's flags; the cursor stays.
    if (mode != 3 || nPosition < 0 || nPosition > 5)
        return;
    if (cell->Data(0, nPosition) != kNoValue) {
        if (nBloodMode == 1)
            cell->SetData(1, nPosition, cell->Data(1, nPosition) == 1 ? 0 : 1);
        if (nHainouMode == 1)
            cell->SetData(2, nPosition, cell->Data(2, nPosition) == 1 ? 0 : 1);
    }
    cell->Refresh();
}

void DFrmInput::Th_GotFocus(int)
{
    CheckRequiredFields();
}
