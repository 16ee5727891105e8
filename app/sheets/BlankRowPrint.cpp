/*
 * Draws three kinds of row straight onto the shared printer canvas. Each function sets the pen and
 * font state it needs, walks sixteen columns from the left edge, fills or labels a cell before
 * outlining it, and closes with a frame around the row. The two jaw rows shift the column number
 * by 0 or 16 to reach their tooth's data. Canvas state is shared, so what one row leaves set, such
 * as the font name, carries over to the next.
 */
#include "BlankRowPrint.h"

#include "Canvas.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"

using platform::Canvas;

namespace {

constexpr quint32 kBlack = 0;
constexpr quint32 kLightGrey = 0xD0D0D0;
// Lowest entry that counts as no value: 127 is still a value, 128 to 255 are not.
constexpr quint8 kNoValue = 128;

Canvas &printer()
{
    return platform::printer();
}

// Scans the tooth's six consecutive entries and stops at the first real value; tooth 17 reads
// entries 102 to 107.
bool withoutValue(const FurcationValues &furcation, int tooth)
{
    for (int s = 0; s < 6; ++s) {
        if (furcation[size_t(tooth * 6 + s)] < kNoValue)
            return false;
    }
    return true;
}

// Each stroke is a step of its own, so when one stroke of a shape fails the others are still
// drawn.
void line(float x1, float y1, float x2, float y2)
{
    TryDrawingStep([&] { checkDrawing(printer().line(x1, y1, x2, y2, kBlack)); });
}

} // namespace

void PrintBlankMobilityRow(
    float left, float top, float cellWidth, float rowHeight, const ToothCaptions &captions, bool upperJaw)
{
    Canvas &p = printer();
    const int offset = upperJaw ? 0 : 16;
    // Read before the style is changed, so that the end of the function can put it back.
    const int fillStyle = p.fillStyle();
    TryDrawingStep([&] { checkSetting(p.setFillStyle(Canvas::vbFSTransparent)); });
    TryDrawingStep([&] { checkSetting(p.setFontTransparent(true)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setDrawWidth(1)); });
    for (int t = 0; t < 16; ++t) {
        const float x0 = left + float(t) * cellWidth;
        const QString &caption = captions[size_t(t + offset)];
        if (!caption.isEmpty()) {
            TryDrawingStep([&] { PrintTextBox(x0, top, cellWidth, rowHeight, caption, false, 8, 2, kBlack, 0); });
        } else {
            // Laid before the outline, which would otherwise be partly covered by the grey.
            TryDrawingStep([&] { checkDrawing(p.filledBox(x0, top, x0 + cellWidth, top + rowHeight, kLightGrey)); });
        }
        TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
        drawCellBox(p, x0, top, x0 + cellWidth, top + rowHeight);
    }
    drawRowFrame(p, left, top, cellWidth, rowHeight, 4);
    TryDrawingStep([&] { checkSetting(p.setFillStyle(fillStyle)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
}

void PrintBlankFurcationRow(float left, float top, float cellWidth, float rowHeight, const FurcationValues &furcation,
    bool upperJaw, const FurcationKinds &kinds)
{
    Canvas &p = printer();
    const float w = cellWidth;
    const float h = rowHeight;
    const int fillStyle = p.fillStyle();
    TryDrawingStep([&] { checkSetting(p.setFillStyle(Canvas::vbFSTransparent)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontName(QStringLiteral("ＭＳ ゴシック"))); });
    const int offset = upperJaw ? 0 : 16;
    for (int t = 0; t < 16; ++t) {
        const int tooth = t + offset;
        const float x0 = left + float(t) * w;
        // The grey goes down first and the dividing lines are drawn over it, so a tooth without
        // values still shows how its cell is split.
        if (withoutValue(furcation, tooth)) {
            TryDrawingStep([&] { checkSetting(p.setForeColor(kLightGrey)); });
            TryDrawingStep([&] { checkDrawing(p.filledBox(x0, top, x0 + w, top + h, kLightGrey)); });
            TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
        }
        // The split depends on the kind alone, not on the values; a kind other than 3, 21 or 22
        // leaves the cell undivided.
        switch (kinds[size_t(tooth)]) {
        case 3: {
            // A Y: one region on top, two below.
            const float fork = top + h / 2 + h / 10;
            line(x0, top, x0 + w / 2, fork);
            line(x0 + w / 2, fork, x0 + w, top);
            line(x0 + w / 2, fork, x0 + w / 2, top + h);
            break;
        }
        // One upright line, giving a left and a right half.
        case 21:
            line(x0 + w / 2, top, x0 + w / 2, top + h);
            break;
        // One level line, giving an upper and a lower half.
        case 22:
            line(x0, top + h / 2, x0 + w, top + h / 2);
            break;
        default:
            break;
        }
        drawCellBox(p, x0, top, x0 + w, top + h);
    }
    drawRowFrame(p, left, top, w, h, 4);
    TryDrawingStep([&] { checkSetting(p.setFillStyle(fillStyle)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
}

// Sets no font name, so the digits come out in the face already on the printer; after the
// furcation row that is the one set there.
void PrintBlankToothNumberRow(float left, float top, float cellWidth, float rowHeight, const ToothCaptions &toothNames)
{
    Canvas &p = printer();
    TryDrawingStep([&] { checkSetting(p.setFontTransparent(true)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(true)); });
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setDrawWidth(1)); });
    for (int t = 0; t < 16; ++t) {
        const float x0 = left + float(t) * cellWidth;
        TryDrawingStep(
            [&] { PrintTextBox(x0, top, cellWidth, rowHeight, toothNames[size_t(t)], false, 11, 2, kBlack, 0); });
        drawCellBox(p, x0, top, x0 + cellWidth, top + rowHeight);
    }
    drawRowFrame(p, left, top, cellWidth, rowHeight, 4);
    TryDrawingStep([&] { checkSetting(p.setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(p.setFontBold(false)); });
}
