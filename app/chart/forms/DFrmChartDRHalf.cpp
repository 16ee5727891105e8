/*
 * Shows the four stage records in the window's two halves: half 0 takes slots 0 and 1, half 1
 * takes slots 2 and 3. For each half the tooth pictures come first, because drawing them clears
 * the strips, then the grid, then each stage's depths, bleeding marks and summary. Mobility labels
 * combine both stages, while the furcation cells follow one deciding stage. The records must be
 * loaded beforehand; nothing here reads or changes them.
 */
#include "DFrmChartDR.h"

#include "StageSummary.h"
#include "CExamData.h"
#include "State.h"
#include "ToothButton.h"

#include <QLabel>

namespace {

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kGrey = 0xC0C0C0;

constexpr qint32 kFurcationMode = 6;

} // namespace

void DFrmChartDR::DrawChartHalves()
{
    for (qint16 half = 0; half < 2; ++half) {
        DrawToothImages(half);
        DrawPocketGrid(half);
        DispChartHalf(half);
    }
}

void DFrmChartDR::DispChartHalf(qint16 half)
{
    if (half < 0 || half > 1)
        return;
    // Drawn straight through: no other handler runs between the two stages.
    for (qint16 slot = qint16(2 * half); slot <= 2 * half + 1; ++slot) {
        DrawPocketChart(slot);
        DrawBleedingMarks(slot);
        DispStageSummary(slot);
    }

    const PpdClassLimits limits = PpdRowClassLimits();
    // The classes join without a gap: limits of 4 and 7 would give 1-3, 4-6 and 7 or more.
    LblGPH0[half]->setText(QStringLiteral("1-%1㎜").arg(limits.g1 - 1));
    LblGPH1[half]->setText(QStringLiteral("%1-%2㎜").arg(limits.g1).arg(limits.g2 - 1));
    LblGPH2[half]->setText(QStringLiteral("%1㎜以上").arg(limits.g2));

    const TStageData &a = tStage[2 * half];
    const TStageData &b = tStage[2 * half + 1];
    for (int t = 0; t < ExamToothCount; ++t) {
        // Both halves share one array, 32 labels each, so tooth 5 of half 1 is label 37.
        QLabel *label = LblMOB[half * 32 + t];
        label->setText(MobilityText(a, b, t));
        // Grey for a tooth missing in the half's first slot. A pontic is
        // white, whatever an earlier case left on the label.
        const quint16 word = quint16(a.nBui[t]);
        SetBackColor(label, (word & ToothMissing) && !(word & ToothPontic) ? kGrey : kWhite);
    }

    SetToothButtonColors(half);

    // The furcation cells follow the half's preferred stage.
    const TStageData *stage = DecidingStage(tStage, half);
    for (int t = 0; t < ExamToothCount; ++t) {
        ToothButton *cell = Th[half * 32 + t];
        cell->SetSystemType(1);
        cell->SetExamMode(kFurcationMode);
        cell->SetRoot(gFurcationKind[t]);
        if (stage) {
            cell->Refresh();
            const int q = t / 8;
            for (int s = 0; s < ExamSitesPerTooth; ++s) {
                const quint8 v = stage->bFurcation[t * ExamSitesPerTooth + s];
                // Sites are stored in one order and shown in another that depends on the quadrant
                // q; tooth 17 gives q = 2. A site without a value becomes -1, the same value an
                // absent stage gets.
                cell->SetData(0, SiteCellPosition(q, s), v == ExamNoValue ? -1 : qint32(v));
            }
        } else {
            // Every position gets the same value, so no site mapping is needed, and nothing of an
            // earlier case remains in the cells.
            for (int p = 0; p < ExamSitesPerTooth; ++p)
                cell->SetData(0, p, -1);
        }
        cell->Refresh();
    }
}

void DFrmChartDR::SetToothButtonColors(qint16 half)
{
    // Without the furcation settings the buttons keep the colours they have.
    if (half < 0 || half > 1 || !gSubExam[2])
        return;
    const CSubExam &furcation = *gSubExam[2];
    for (int t = 0; t < ExamToothCount; ++t) {
        ToothButton *cell = Th[half * 32 + t];
        for (int i = 0; i < 3; ++i)
            cell->SetGradationPart(i, furcation.GradationPart(i));
        for (int i = 0; i < 4; ++i) {
            cell->SetBrightness(i, furcation.Brightness(i));
            cell->SetValueColor(i, furcation.ValueColor(i));
        }
        cell->Refresh();
    }
}

void DFrmChartDR::DispStageSummary(qint16 slot)
{
    if (slot < 0 || slot > 3)
        return;
    // The leading :: reaches the free function; the plain name would find this member instead.
    const StageSummaryTexts texts = ::DispStageSummary(tStage[slot]);
    // An examination that is there but could not be read is not shown as
    // a stage without one.
    LblDate[slot]->setText(tStage[slot].bUnreadable ? QStringLiteral("読込不可") : texts.szDate);
    LblAll[slot]->setText(texts.szAll);
    LblPD[slot]->setText(texts.szPD);
    LblBlood[slot]->setText(texts.szBlood);
    LblAve[slot]->setText(texts.szAve);
    LblGP0[slot]->setText(texts.szGP0);
    LblGP1[slot]->setText(texts.szGP1);
    LblGP2[slot]->setText(texts.szGP2);
}
