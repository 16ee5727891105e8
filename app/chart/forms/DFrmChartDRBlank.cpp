#include "DFrmChartDR.h"

#include "ChartStrip.h"
#include "Clock.h"
#include "Common.h"
#include "PlayVoice.h"
#include "PrintBasicModule.h"
#include "PrintJobOutcome.h"
#include "PrintSteps.h"
#include "Printers.h"
#include "ProgramFolder.h"
#include "SheetCanvas.h"
#include "State.h"
#include "ToothButton.h"
#include "WaitCursor.h"

#include <QLabel>

using platform::Canvas;

namespace {

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kGrey = 0xC0C0C0;
constexpr qint32 kFurcationMode = 6;

// One copy of the form: title, form number, patient-number field, the two
// blank chart blocks and the supervising dentist's signature line.
void drawFormPage(DFrmChartDR &window)
{
    using namespace printstep;
    const float L = 10.0f;
    const float T = 10.0f;

    face(QStringLiteral("ＭＳ Ｐ明朝"));
    text(L + 45, T + 5, 100, 0, QStringLiteral("翠嶺会専門医　症例報告書"), 12, 0);
    face(QStringLiteral("ＭＳ 明朝"));
    text(L + 152, T, 25, 0, QStringLiteral("様式８"), 11, 1);
    text(L + 152, T + 5, 40, 0, QStringLiteral("患者番号"), 11, 0);
    penWidth(4);
    line(L + 150, T + 10, L + 178, T + 10);
    face(QStringLiteral("ＭＳ Ｐ明朝"));
    text(L + 102.5f, T + 262, 100, 0, QStringLiteral("指導医氏名"), 11, 0);
    text(L + 172.5f, T + 262, 100, 0, QStringLiteral("印"), 11, 0);
    penWidth(4);
    line(L + 102.5f, T + 267, L + 177.5f, T + 267);
    face(QStringLiteral("ＭＳ Ｐゴシック"));
    TryDrawingStep([&] { window.PrintBlankChartBlock(L + 15, T + 15, 0); });
    TryDrawingStep([&] { window.PrintBlankChartBlock(L + 15, T + 139, 1); });
}

// What the blank charts change on the window, kept while the form prints:
// the strips (set aside, the blank drawn on copies), the class headings, the
// mobility labels, the furcation cells and the picture holders. All of it
// comes back when the keeper goes, however the job ends, so the member sees
// the case as before and the sheets printed next read it as before.
class ShownCaseKeeper
{
public:
    explicit ShownCaseKeeper(DFrmChartDR &window)
        : m_window(window)
        , m_strips(window.PicPocket)
    {
        for (size_t half = 0; half < 2; ++half)
            m_headings[half]
                = {window.LblGPH0[half]->text(), window.LblGPH1[half]->text(), window.LblGPH2[half]->text()};
        for (size_t i = 0; i < window.LblMOB.size(); ++i) {
            const QLabel *label = window.LblMOB[i];
            m_mobility[i] = {label->text(), label->palette(), label->autoFillBackground()};
        }
        for (size_t i = 0; i < window.Th.size(); ++i)
            m_cells[i] = {window.Th[i]->record(), window.Th[i]->IsModified()};
        m_holders = {window.PicHeadF, window.PicRootF, window.PicHeadB, window.PicRootB};
    }

    ~ShownCaseKeeper()
    {
        DFrmChartDR &w = m_window;
        for (size_t half = 0; half < 2; ++half) {
            w.LblGPH0[half]->setText(m_headings[half][0]);
            w.LblGPH1[half]->setText(m_headings[half][1]);
            w.LblGPH2[half]->setText(m_headings[half][2]);
        }
        for (size_t i = 0; i < w.LblMOB.size(); ++i) {
            QLabel *label = w.LblMOB[i];
            label->setText(m_mobility[i].text);
            label->setPalette(m_mobility[i].palette);
            label->setAutoFillBackground(m_mobility[i].filled);
        }
        for (size_t i = 0; i < w.Th.size(); ++i)
            restoreCell(*w.Th[i], m_cells[i]);
        w.PicHeadF = m_holders[0];
        w.PicRootF = m_holders[1];
        w.PicHeadB = m_holders[2];
        w.PicRootB = m_holders[3];
    }

    ShownCaseKeeper(const ShownCaseKeeper &) = delete;
    ShownCaseKeeper &operator=(const ShownCaseKeeper &) = delete;

private:
    struct Label
    {
        QString text;
        QPalette palette;
        bool filled = false;
    };
    struct Cell
    {
        CellRecord record;
        bool modified = false;
    };

    // Everything the blank road sets on a cell, through the cell's own members.
    static void restoreCell(ToothButton &cell, const Cell &kept)
    {
        const CellRecord &r = kept.record;
        cell.SetExamMode(r.ExamMode);
        cell.SetRoot(r.Root);
        cell.SetModifiedFlag(kept.modified);
        // The values first: emptying one empties its flags too.
        for (int p = 0; p < ExamSitesPerTooth; ++p)
            cell.SetData(0, p, r.Data[0][p]);
        for (int layer = 1; layer < 4; ++layer) {
            for (int p = 0; p < ExamSitesPerTooth; ++p)
                cell.SetData(layer, p, r.Data[layer][p]);
        }
        for (int i = 0; i < 3; ++i)
            cell.SetGradationPart(i, r.GradationPart[i]);
        for (int i = 0; i < 4; ++i) {
            cell.SetBrightness(i, r.Brightness[i]);
            cell.SetValueColor(i, r.ValueColor[i]);
        }
        cell.Refresh();
    }

    DFrmChartDR &m_window;
    StripsAside m_strips;
    std::array<std::array<QString, 3>, 2> m_headings;
    std::array<Label, 64> m_mobility;
    std::array<Cell, 64> m_cells;
    std::array<QImage, 4> m_holders;
};

} // namespace

void DFrmChartDR::BtnBlankPrint_Click()
{
    PlayVoice(QStringLiteral("click1.wav"));
    if (!SelectPrinter())
        return;
    Canvas &p = platform::printer();
    // The dialog's copies are drawn here, page by page; the device prints each
    // page once, or every copy would come out that many times over.
    const qint16 copies = qint16(p.copies());
    TryDrawingStep([&] { checkSetting(p.setCopies(1)); });

    {
        WaitCursor wait;
        ShownCaseKeeper keeper(*this);
        for (qint16 half = 0; half < 2; ++half) {
            TryDrawingStep([&] { DrawBlankToothImages(half); });
            TryDrawingStep([&] { DrawPocketGrid(half); });
            TryDrawingStep([&] { SetBlankHalfLabels(half); });
        }
        repaint();

        TryDrawingStep([] { InitPrinter(); });
        for (qint16 k = 1; k <= copies; ++k) {
            drawFormPage(*this);
            if (k < copies)
                TryDrawingStep([&] { checkDrawing(p.newPage()); });
        }
        TryDrawingStep([&] { p.endDoc(); });
        platform::doEvents();
    }
    // The case is on show again behind the closing message.
    repaint();
    ReportPrintOutcome();
}

void DFrmChartDR::DrawBlankToothImages(qint16 half)
{
    if (half < 0 || half > 1)
        return;
    std::array<Canvas *, 4> strip {};
    for (int k = 0; k < 4; ++k)
        strip[size_t(k)] = &PicPocket[size_t(half * 4 + k)]->canvas();
    auto shown = [&] {
        for (int k = 0; k < 4; ++k)
            PicPocket[size_t(half * 4 + k)]->update();
    };

    for (int t = 0; t < ExamToothCount; ++t) {
        const QString names[4] = {gToothImageBH[t], gToothImageBR[t], gToothImageLH[t], gToothImageLR[t]};
        QImage *holders[4] = {&PicHeadF, &PicRootF, &PicHeadB, &PicRootB};
        for (int i = 0; i < 4; ++i) {
            const QImage picture = loadPicture(platform::appFile(QStringLiteral("\\BMP\\") + names[i]));
            // A picture that cannot be loaded ends the painting: the teeth
            // after it keep what they showed.
            if (picture.isNull()) {
                shown();
                return;
            }
            *holders[i] = picture;
        }

        const bool mirrored = (t % 16) >= 8;
        const int c = t % 16;
        if (t < 16) {
            PaintStripColumn(*strip[0], PicHeadF, c, 130, 200, mirrored, false);
            PaintStripColumn(*strip[1], PicHeadB, c, -70, 0, mirrored, true);
            PaintStripColumn(*strip[0], PicRootF, c, 0, 130, mirrored, false);
            PaintStripColumn(*strip[1], PicRootB, c, 0, 130, mirrored, true);
        } else {
            PaintStripColumn(*strip[2], PicHeadB, c, 130, 200, mirrored, true);
            PaintStripColumn(*strip[3], PicHeadF, c, -70, 0, mirrored, false);
            PaintStripColumn(*strip[2], PicRootB, c, 0, 130, mirrored, true);
            PaintStripColumn(*strip[3], PicRootF, c, 0, 130, mirrored, false);
        }
    }
    shown();
}

void DFrmChartDR::SetBlankHalfLabels(qint16 half)
{
    if (half < 0 || half > 1 || !gSubExam[0])
        return;
    const qint16 g1 = qint16(gSubExam[0]->GradationPart(1));
    const qint16 g2 = qint16(gSubExam[0]->GradationPart(2));
    LblGPH0[size_t(half)]->setText(QStringLiteral("1-%1㎜").arg(g1 - 1));
    LblGPH1[size_t(half)]->setText(QStringLiteral("%1-%2㎜").arg(g1).arg(g2 - 1));
    LblGPH2[size_t(half)]->setText(QStringLiteral("%1㎜以上").arg(g2));

    // The half's first slot tells which teeth are missing.
    const TStageData &first = tStage[half == 0 ? 0 : 2];
    for (int t = 0; t < ExamToothCount; ++t) {
        QLabel *label = LblMOB[size_t(half * 32 + t)];
        label->setText(QStringLiteral("→"));
        const quint16 word = quint16(first.nBui[t]);
        if (word & ToothPontic)
            continue;
        SetBackColor(label, (word & ToothMissing) ? kGrey : kWhite);
    }

    SetToothButtonColors(half);

    // The furcation cells of both halves show the first visit, the stage the
    // printed form greys its furcation rows by.
    const TStageData &furcation = tStage[0];
    for (int t = 0; t < ExamToothCount; ++t) {
        ToothButton *cell = Th[size_t(half * 32 + t)];
        const int q = t / 8;
        cell->SetExamMode(kFurcationMode);
        cell->SetRoot(gFurcationKind[t]);
        cell->Refresh();
        for (int s = 0; s < ExamSitesPerTooth; ++s) {
            const quint8 v = furcation.bFurcation[t * ExamSitesPerTooth + s];
            cell->SetData(0, SiteCellPosition(q, s), v == ExamNoValue ? -1 : qint32(v));
        }
        cell->Refresh();
    }
}
