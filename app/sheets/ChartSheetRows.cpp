/*
 * Draws the bleeding and suppuration marks, the tooth digits and the mobility texts of a chart
 * block on the shared printer canvas. The marks are made in two stages: site values are first
 * rearranged from record order into cell order, then four passes draw them, one along each
 * reference line. The two text rows share another pattern, in which settings come first, then
 * sixteen cells with their outlines, then the frame and a reset. They wrap their own canvas calls
 * in separate steps, while the marks do not, so the two styles of error handling should not be
 * mixed.
 */
#include "ChartSheetRows.h"

#include "Canvas.h"
#include "CExamData.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"

using platform::Canvas;

namespace {

constexpr quint32 kBlack = 0;
constexpr quint32 kGrey = 0xD0D0D0;
// Red is the low byte, so this is full red plus full green.
constexpr quint32 kYellow = 0x00FFFF;

// Three marks take 6.75, which with the margin of 1.125 on both sides fills a column 9 wide.
constexpr float kMarkWidth = 2.25f;
constexpr float kMarkHeight = 1.8f;
constexpr float kMarkMargin = 1.125f;
// The dot is 1.2 across in a box 1.8 high, so a yellow rim of 0.3 stays visible above and below
// it.
constexpr float kDotRadius = 0.6f;

} // namespace

void PrintBleedingMarks(float x, float y1, float y2, float y3, float y4, float w, const ChartToothStatus &toothStatus,
    const ChartSiteValues &bop, const ChartSiteValues &suppuration, qint16 stageSlot, quint32 bopColour)
{
    // Gap between a reference line and the nearer edge of its marks.
    float d = 0;
    if (stageSlot == 0 || stageSlot == 2)
        d = 0.25f;
    else if (stageSlot == 1 || stageSlot == 3)
        d = 1.8f;
    else
        return;

    Canvas &p = platform::printer();
    checkSetting(p.setDrawWidth(3));
    checkSetting(p.setDrawStyle(Canvas::vbSolid));
    checkSetting(p.setFillStyle(Canvas::vbFSSolid));

    // Cell position pos (0-2 the row nearer the top of the jaw's pair of
    // rows, 3-5 the other) of each tooth; a missing tooth or pontic keeps no
    // value, whatever its layers hold.
    std::array<std::array<quint8, 6>, 32> bleeding;
    std::array<std::array<quint8, 6>, 32> pus;
    for (int t = 0; t < 32; ++t) {
        bleeding[size_t(t)].fill(ExamNoValue);
        pus[size_t(t)].fill(ExamNoValue);
        // The status is a set of flags, so it is tested bit by bit; either of the two flags is
        // enough to leave the tooth out.
        const quint16 word = quint16(toothStatus[size_t(t)]);
        if (word & (ToothMissing | ToothPontic))
            continue;
        for (int pos = 0; pos < 6; ++pos) {
            // t / 8 is the quadrant, 0 to 3, and the tooth's six entries start at t * 6. Tooth 9
            // lies in quadrant 1 and its entries start at 54.
            const size_t site = size_t(t * 6 + SiteCodeAtCell(t / 8, pos));
            bleeding[size_t(t)][size_t(pos)] = bop[site];
            pus[size_t(t)][size_t(pos)] = suppuration[site];
        }
    }

    // One row of marks: its first tooth, the first of its three cell positions and the top edge of
    // its boxes.
    struct Pass
    {
        int firstTooth;
        int firstPos;
        float top;
    };
    // Marks above a line need their own height taken off as well, since top is the upper edge:
    // with y2 at 50 and d at 0.25 the box runs from 47.95 to 49.75.
    const Pass passes[4] = {
        {0, 0, y1 + d},
        {0, 3, y2 - d - kMarkHeight},
        {16, 0, y3 + d},
        {16, 3, y4 - d - kMarkHeight},
    };
    for (const Pass &pass : passes) {
        for (int t = pass.firstTooth; t < pass.firstTooth + 16; ++t) {
            for (int c = 0; c < 3; ++c) {
                const int pos = pass.firstPos + c;
                // t % 16 brings lower teeth back to columns 0 to 15. With w at 9, tooth 18 and c =
                // 1 give x + 18 + 2.25 + 1.125, that is x + 21.375.
                const float left = x + float(t % 16) * w + float(c) * kMarkWidth + kMarkMargin;
                const float top = pass.top;
                // The box must come before the dot, or it would cover the dot at a site that has
                // both.
                if (pus[size_t(t)][size_t(pos)] == 1) {
                    checkSetting(p.setFillStyle(Canvas::vbFSSolid));
                    checkDrawing(p.filledBox(left, top, left + kMarkWidth, top + kMarkHeight, kYellow));
                }
                if (bleeding[size_t(t)][size_t(pos)] == 1) {
                    checkSetting(p.setFillColor(bopColour));
                    checkSetting(p.setFillStyle(Canvas::vbFSSolid));
                    checkDrawing(p.circle(left + kMarkWidth / 2, top + kMarkHeight / 2, kDotRadius, bopColour));
                }
            }
        }
    }
    // The fill style ends as transparent, not as it was found, and the draw width stays at 3; the
    // text rows below set their own width of 1.
    checkSetting(p.setFillStyle(Canvas::vbFSTransparent));
}

void PrintToothNumberRow(float x, float y, float w, float h, const ChartToothTexts &toothNames)
{
    Canvas &p = platform::printer();
    TryDrawingStep([&] { checkSetting(p.setFontTransparent(true)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(true)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontName(QStringLiteral("ＭＳ Ｐゴシック"))); });
    TryDrawingStep([&] { checkSetting(p.setDrawWidth(1)); });
    for (int i = 0; i < 16; ++i) {
        TryDrawingStep(
            [&] { PrintTextBox(x + float(i) * w, y, w, h, toothNames[size_t(i)], false, 11, 2, kBlack, 0); });
        // The right edge is computed just as the next cell's left edge is, so neighbouring cells
        // meet without rounding gaps.
        drawCellBox(p, x + float(i) * w, y, x + float(i + 1) * w, y + h);
    }
    drawRowFrame(p, x, y, w, h, 5);
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
}

void PrintChartMobilityRow(float x, float y, float w, float h, const ChartToothTexts &texts, bool upperJaw)
{
    Canvas &p = platform::printer();
    const int base = upperJaw ? 0 : 16;
    // Stands in when the style cannot be read, so the reset at the end then sets transparent.
    int fillStyle = Canvas::vbFSTransparent;
    TryDrawingStep([&] { fillStyle = p.fillStyle(); });
    TryDrawingStep([&] { checkSetting(p.setFillStyle(Canvas::vbFSTransparent)); });
    TryDrawingStep([&] { checkSetting(p.setFontTransparent(true)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontName(QStringLiteral("ＭＳ Ｐゴシック"))); });
    TryDrawingStep([&] { checkSetting(p.setDrawWidth(1)); });
    for (int i = 0; i < 16; ++i) {
        const QString &s = texts[size_t(i + base)];
        const float left = x + float(i) * w;
        if (!s.isEmpty()) {
            TryDrawingStep([&] { PrintTextBox(left, y, w, h, s, false, 10, 2, kBlack, 0); });
        } else {
            // Only the empty text greys the cell; blanks print as they stand.
            TryDrawingStep([&] { checkDrawing(p.filledBox(left, y, left + w, y + h, kGrey)); });
            TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
        }
        drawCellBox(p, x + float(i) * w, y, x + float(i + 1) * w, y + h);
    }
    drawRowFrame(p, x, y, w, h, 5);
    TryDrawingStep([&] { checkSetting(p.setFillStyle(fillStyle)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
}
