/*
 * Draws one jaw's sixteen furcation cells from left to right on the printer. For each tooth the
 * six site bytes are reordered into cell positions, 0 to 2 in the upper line and 3 to 5 in the
 * lower, and turned into numerals. A tooth with at least one value is then painted by its
 * furcation kind, a tooth with none is shaded whole. Within a cell grey areas come first, then
 * numerals, dividers and the outline, as later drawing covers earlier. The row's frame and midline
 * come last.
 */
#include "FurcationRowPrint.h"

#include "Canvas.h"
#include "CExamData.h"
#include "PictureBasicModule.h"
#include "PrintBasicModule.h"
#include "SheetCanvas.h"
#include "Printers.h"

#include <QPolygon>
#include <QString>

#include <cmath>

using platform::Canvas;

namespace {

constexpr quint32 kGrey = 0xD0D0D0;
constexpr quint32 kBlack = 0;
constexpr float kNumeralLimit = 8.0f;

// Tests bit 7 alone, so any byte from 128 to 255 counts as missing, not just 128.
bool isMissing(quint8 value)
{
    return (value & 0x80) != 0;
}

// A present value outside 1 to 3, such as 0, gives the same blank as a missing one; the two differ
// on paper because shading goes by isMissing, not by this text.
QString numeral(quint8 value)
{
    if (isMissing(value))
        return QStringLiteral(" ");
    switch (value) {
    case 1:
        return QStringLiteral("Ⅰ");
    case 2:
        return QStringLiteral("Ⅱ");
    case 3:
        return QStringLiteral("Ⅲ");
    default:
        return QStringLiteral(" ");
    }
}

// A numeral centred in its box, fitted on the bounds taken to whole
// millimetres (halves to even) and never above 8 points.
void printNumeral(float left, float top, float width, float height, float fitWidth, float fitHeight,
    const QString &text)
{
    Canvas &p = platform::printer();
    bool shrink = true;
    TryDrawingStep([&] {
        // The measured size only picks the mode. Above 8 the text is printed at exactly 8 without
        // fitting; otherwise, or when measuring fails, shrink stays true and PrintTextBox fits
        // again, with the box width as both bounds and 8 as the cap.
        const float fitted = float(FitFontSize(qint32(std::nearbyint(fitWidth)), qint32(std::nearbyint(fitHeight)), text));
        if (fitted > kNumeralLimit) {
            p.setFontSize(kNumeralLimit);
            shrink = false;
        }
    });
    TryDrawingStep([&] { PrintTextBox(left, top, width, height, text, shrink, kNumeralLimit, 2, kBlack, 0); });
}

void drawY(float cx, float y, float w, float h)
{
    Canvas &p = platform::printer();
    const float mx = cx + w / 2;
    // The arms meet a tenth of the height below the middle: with y = 10 and h = 10 the joint is at
    // 16, not 15. The polygons in drawThreeFurcations use the same point.
    const float my = y + h / 2 + h / 10;
    TryDrawingStep([&] { p.line(cx, y, mx, my, kBlack); });
    TryDrawingStep([&] { p.line(mx, my, cx + w, y, kBlack); });
    TryDrawingStep([&] { p.line(mx, my, mx, y + h, kBlack); });
}

// The cell of a tooth without any value: grey, with its kind's dividers.
void drawEmptyCell(float cx, float y, float w, float h, qint16 kind)
{
    Canvas &p = platform::printer();
    TryDrawingStep([&] { p.setForeColor(kGrey); });
    TryDrawingStep([&] { p.filledBox(cx, y, cx + w, y + h, kGrey); });
    TryDrawingStep([&] { p.setForeColor(kBlack); });
    switch (kind) {
    case 3:
        drawY(cx, y, w, h);
        break;
    case 22:
        TryDrawingStep([&] { p.line(cx, y + h / 2, cx + w, y + h / 2, kBlack); });
        break;
    case 21:
        TryDrawingStep([&] { p.line(cx + w / 2, y, cx + w / 2, y + h, kBlack); });
        break;
    default:
        break;
    }
}

void drawThreeFurcations(float cx, float y, float w, float h, const quint8 *v, const QString *text)
{
    Canvas &p = platform::printer();
    qint16 L = 0, C = 0, R = 0, T = 0, M = 0, B = 0;
    TryDrawingStep([&] { L = CanvasMmToPixelsX(cx); });
    TryDrawingStep([&] { C = CanvasMmToPixelsX(cx + w / 2); });
    TryDrawingStep([&] { R = CanvasMmToPixelsX(cx + w); });
    TryDrawingStep([&] { T = CanvasMmToPixelsY(y); });
    TryDrawingStep([&] { M = CanvasMmToPixelsY(y + h / 2 + h / 10); });
    TryDrawingStep([&] { B = CanvasMmToPixelsY(y + h); });
    // The polygon calls take no colour, so the grey has to be set on the canvas beforehand.
    // PrintTextBox sets the text colour back to black for the numerals.
    TryDrawingStep([&] { p.setFillStyle(Canvas::vbFSSolid); });
    TryDrawingStep([&] { p.setFillColor(kGrey); });
    TryDrawingStep([&] { p.setForeColor(kGrey); });
    // The Y divides the cell into three fields, each shaded by one position: 3 the left, 1 the
    // top, 5 the right.
    if (isMissing(v[3]))
        TryDrawingStep([&] { p.polygon(QPolygon({QPoint(L, T), QPoint(C, M), QPoint(C, B), QPoint(L, B)})); });
    if (isMissing(v[1]))
        TryDrawingStep([&] { p.polygon(QPolygon({QPoint(L, T), QPoint(C, M), QPoint(R, T)})); });
    if (isMissing(v[5]))
        TryDrawingStep([&] { p.polygon(QPolygon({QPoint(R, T), QPoint(C, M), QPoint(C, B), QPoint(R, B)})); });
    TryDrawingStep([&] { p.setFillStyle(Canvas::vbFSTransparent); });
    for (int s = 0; s < 3; ++s) {
        // Moves the outer columns a twelfth of the cell towards the centre. With w = 12 the three
        // boxes, each 4 wide, start at 1, 4 and 7 from the cell's left edge.
        const float d = s == 0 ? w / 12 : (s == 1 ? 0.0f : -w / 12);
        const float left = cx + float(s) * w / 3 + d;
        printNumeral(left, y, w / 3, h / 2, w / 3, h / 2, text[s]);
        printNumeral(left, y + h / 2, w / 3, h / 2, w / 3, h / 2, text[s + 3]);
    }
    drawY(cx, y, w, h);
}

void drawFilledCell(float cx, float y, float w, float h, qint16 kind, const quint8 *v, const QString *text)
{
    Canvas &p = platform::printer();
    switch (kind) {
    case 3:
        drawThreeFurcations(cx, y, w, h, v, text);
        break;
    case 22:
        // With two furcations one above the other only the middle column counts: position 1 is the
        // upper half, position 4 the lower.
        if (isMissing(v[1]))
            TryDrawingStep([&] { p.filledBox(cx, y, cx + w, y + h / 2, kGrey); });
        printNumeral(cx, y, w, h / 2, w, h / 2, text[1]);
        if (isMissing(v[4]))
            TryDrawingStep([&] { p.filledBox(cx, y + h / 2, cx + w, y + h, kGrey); });
        printNumeral(cx, y + h / 2, w, h / 2, w, h / 2, text[4]);
        TryDrawingStep([&] { p.line(cx, y + h / 2, cx + w, y + h / 2, kBlack); });
        break;
    case 21:
        if (isMissing(v[0]))
            TryDrawingStep([&] { p.filledBox(cx, y, cx + w / 2, y + h, kGrey); });
        if (isMissing(v[2]))
            TryDrawingStep([&] { p.filledBox(cx + w / 2, y, cx + w, y + h, kGrey); });
        for (int s = 0; s < 3; ++s) {
            const float d = s == 0 ? w / 12 : (s == 1 ? 0.0f : -w / 12);
            printNumeral(cx + float(s) * w / 3 + d, y, w / 3, h, w / 2, h, text[s]);
        }
        TryDrawingStep([&] { p.line(cx + w / 2, y, cx + w / 2, y + h, kBlack); });
        break;
    default:
        printNumeral(cx, y, w, h, w, h, text[4]);
        break;
    }
}

} // namespace

void PrintFurcationRow(float x, float y, float w, float h, const FurcationValues &values, bool upperJaw,
    const FurcationKinds &kinds)
{
    Canvas &p = platform::printer();
    // Transparent is what the row restores at the end if the current style can't be read.
    int fillStyle = Canvas::vbFSTransparent;
    TryDrawingStep([&] { fillStyle = p.fillStyle(); });
    TryDrawingStep([&] { p.setFillStyle(Canvas::vbFSTransparent); });
    TryDrawingStep([&] { p.setForeColor(kBlack); });
    TryDrawingStep([&] { p.setFontName(QStringLiteral("ＭＳ 明朝")); });
    const int base = upperJaw ? 0 : 16;
    for (int i = 0; i < 16; ++i) {
        const int t = i + base;
        const float cx = x + float(i) * w;
        quint8 v[6];
        QString text[6];
        bool anyValue = false;
        for (int pos = 0; pos < 6; ++pos) {
            // Six bytes per tooth, and t / 8 is the quadrant, 0 to 3. The second lower cell is t =
            // 17, so its bytes start at 102 and its quadrant is 2.
            v[pos] = values[size_t(t * 6 + SiteCodeAtCell(t / 8, pos))];
            text[pos] = numeral(v[pos]);
            anyValue = anyValue || !isMissing(v[pos]);
        }
        if (anyValue)
            drawFilledCell(cx, y, w, h, kinds[size_t(t)], v, text);
        else
            drawEmptyCell(cx, y, w, h, kinds[size_t(t)]);
        drawCellBox(p, cx, y, cx + w, y + h);
    }
    drawRowFrame(p, x, y, w, h, 5);
    // Only the fill style returns to its earlier value; colour and bold go to fixed values, and
    // the font name set above stays in force.
    TryDrawingStep([&] { p.setFillStyle(fillStyle); });
    TryDrawingStep([&] { p.setForeColor(kBlack); });
    TryDrawingStep([&] { p.setFontBold(false); });
}
