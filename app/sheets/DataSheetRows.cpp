/*
 * Draws the tooth grid and the mobility, pocket and plaque rows of a data sheet on the shared
 * printer canvas. Each function walks sixteen columns, paints a cell's content, then its edges,
 * and ends with the midline between columns 7 and 8. The three rows pick their jaw through a
 * common offset, while the grid shows both jaws, one above the other. The plaque row hands each
 * tooth that has a value to a helper that works partly in pixels and sets the scale back to
 * millimetres. Canvas calls run as separate steps, so a failed one does not stop the rest of the
 * row.
 */
#include "DataSheetRows.h"

#include "Canvas.h"
#include "CExamData.h"
#include "PictureBasicModule.h"
#include "PrintBasicModule.h"
#include "SheetCanvas.h"
#include "Printers.h"

#include <QPolygon>

#include <cmath>

using platform::Canvas;

namespace {

constexpr quint32 kGrey = 0xD0D0D0;
constexpr quint32 kRed = 0xFF;
constexpr quint32 kBlack = 0;
// Largest font size used for a pocket depth, however much room the cell has.
constexpr float kPpdLimit = 9.0f;

Canvas &page()
{
    return platform::printer();
}

// Only exactly -1, the Visual Basic True, selects the upper jaw; 1 counts as lower just as 0 does.
int jawOffset(qint16 upperJaw)
{
    return upperJaw == -1 ? 0 : 16;
}

} // namespace

void PrintToothGrid(float x, float y, float sx, float sy, const std::array<QString, 32> &labels,
    const std::array<quint32, 32> &colors)
{
    Canvas &p = page();
    int fillStyle = Canvas::vbFSTransparent;
    TryDrawingStep([&] { fillStyle = p.fillStyle(); });
    // At scale 1 a cell is 10 by 5 and the grid 160 by 10; sx = 0.5 gives cells 5 wide and a grid
    // 80 wide.
    const float cw = 10 * sx;
    const float rh = 5 * sy;
    TryDrawingStep([&] { p.setFontTransparent(true); });
    TryDrawingStep([&] { p.box(x, y, x + 160 * sx, y + 10 * sy, kBlack); });
    TryDrawingStep([&] { p.setFontBold(true); });
    for (int c = 0; c < 16; ++c) {
        const float left = x + float(c) * cw;
        const float right = x + float(c + 1) * cw;
        // Both backgrounds are painted before the labels, which they would otherwise hide. Column
        // 3 takes entry 3 above and entry 19 below.
        TryDrawingStep([&] { p.filledBox(left, y, right, y + rh, colors[size_t(c)]); });
        TryDrawingStep([&] { p.filledBox(left, y + rh, right, y + 2 * rh, colors[size_t(c + 16)]); });
        TryDrawingStep([&] { p.setFontName(QStringLiteral("ＭＳ Ｐゴシック")); });
        // The font follows the vertical scale alone: sy = 0.5 gives 6 points whatever sx is, so a
        // small sx leaves less room for the label.
        TryDrawingStep([&] { PrintTextBox(left, y, cw, rh, labels[size_t(c)], false, 12 * sy, 2, kBlack, 0); });
        TryDrawingStep([&] { PrintTextBox(left, y + rh, cw, rh, labels[size_t(c + 16)], false, 12 * sy, 2, kBlack, 0); });
        // The outlines are drawn with a transparent fill to keep colour and label visible. The
        // style found on entry comes back at the end of each pass, so the next column's
        // backgrounds start from it.
        TryDrawingStep([&] { p.setFillStyle(Canvas::vbFSTransparent); });
        TryDrawingStep([&] { p.box(left, y, right, y + rh, kBlack); });
        TryDrawingStep([&] { p.box(left, y + rh, right, y + 2 * rh, kBlack); });
        TryDrawingStep([&] { p.setFillStyle(fillStyle); });
    }
    drawMidline(p, x + 8 * cw, y, y + 2 * rh, 5);
    TryDrawingStep([&] { p.setFontBold(false); });
}

void PrintMobilityRow(float x, float y, float w, float h, const RowToothValues &mobility, qint16 upperJaw,
    qint16 gridOnly)
{
    Canvas &p = page();
    TryDrawingStep([&] { p.setScaleMode(Canvas::vbMillimeters); });
    TryDrawingStep([&] { p.setFontName(QStringLiteral("ＭＳ ゴシック")); });
    const int offset = jawOffset(upperJaw);
    for (int c = 0; c < 16; ++c) {
        const quint8 value = mobility[size_t(c + offset)];
        if (gridOnly == 0) {
            // The high bit marks a tooth without a value, so 128 to 255 give grey; 0 is a real
            // value and prints as a digit.
            if (value & 0x80)
                TryDrawingStep([&] { p.filledBox(x + float(c) * w, y, x + float(c + 1) * w, y + h, kGrey); });
            else
                TryDrawingStep([&] { PrintTextBox(x + float(c) * w, y + h / 6, w, 0, QString::number(value), false, 12, 2, kBlack, 0); });
        }
        // Drawn outside the gridOnly test, so an empty form gets the same edges as a filled one.
        drawCellEdges(p, x + float(c) * w, y, x + float(c + 1) * w, y + h);
    }
    drawMidline(p, x + 8 * w, y, y + h, 5);
}

// Splits each tooth cell into three columns and two rows, one part per site. A nonzero gridOnly
// leaves out depths and colours but keeps edges and midline.
void PrintPocketRows(float x, float y, float w, float h, const RowSiteValues &ppd, const RowSiteValues &blood,
    const RowSiteValues &suppuration, qint16 upperJaw, qint16 gridOnly, quint32 suppurationColor)
{
    Canvas &p = page();
    TryDrawingStep([&] { p.setScaleMode(Canvas::vbMillimeters); });
    TryDrawingStep([&] { p.setFontName(QStringLiteral("ＭＳ ゴシック")); });
    TryDrawingStep([&] { p.setFontTransparent(true); });
    const int offset = jawOffset(upperJaw);
    // The font fitting gets whole millimetres. Under the default rounding mode halves go to the
    // even number: w = 10 gives 3, and h = 5 gives 2, not 3.
    const qint32 w3 = qint32(std::nearbyint(w / 3));
    const qint32 h2 = qint32(std::nearbyint(h / 2));
    for (int c = 0; c < 16; ++c) {
        const int t = c + offset;
        const int q = t / 8;
        const float cx = x + float(c) * w;
        if (gridOnly == 0) {
            bool allMissing = true;
            // One grey box replaces the six parts only if all six depths are exactly 128; other
            // mixtures are settled part by part below.
            for (int s = 0; s < 6; ++s)
                allMissing = allMissing && ppd[size_t(t * 6 + s)] == 128;
            if (allMissing) {
                TryDrawingStep([&] { p.filledBox(cx, y, cx + w, y + h, kGrey); });
            } else {
                for (int j = 0; j < 3; ++j) {
                    for (int k = 0; k < 2; ++k) {
                        // Positions 0 to 2 are the upper row and 3 to 5 the lower, so j = 2 with k
                        // = 1 is position 5. The quadrant decides which site belongs there.
                        const size_t i = size_t(t * 6 + SiteCodeAtCell(q, j + 3 * k));
                        const float left = cx + (w / 3) * float(j);
                        const float top = y + (float(k) * h) / 2;
                        const float right = cx + (w / 3) * float(j + 1);
                        const float bottom = y + (h / 2) * float(k + 1);
                        // A site without a depth ends here, so its blood and suppuration values
                        // are not shown.
                        if (ppd[i] & 0x80) {
                            TryDrawingStep([&] { p.filledBox(left, top, right, bottom, kGrey); });
                            continue;
                        }
                        const QString text = QString::number(ppd[i]);
                        // The colour goes under the number, which is then printed with a
                        // transparent background.
                        if (suppuration[i] == 1)
                            TryDrawingStep([&] { p.filledBox(left, top, right, bottom, suppurationColor); });
                        const quint32 color = blood[i] == 1 ? kRed : kBlack;
                        float size = 0;
                        bool fit = false;
                        TryDrawingStep([&] {
                            // Sizes above 9 are cut to 9 without fitting. At 8, a single digit
                            // keeps 8 and asks for fitting, while a two-digit depth drops to 7.5.
                            size = float(FitFontSize(w3, h2, text));
                            if (size > kPpdLimit) {
                                size = kPpdLimit;
                            } else if (text.size() == 1) {
                                fit = true;
                            } else {
                                size -= 0.5f;
                            }
                        });
                        TryDrawingStep([&] { p.setFontTransparent(true); });
                        TryDrawingStep([&] { PrintTextBox(left, top, w / 3, h / 2, text, fit, size, 2, color, 0); });
                    }
                }
            }
        }
        drawCellEdges(p, x + float(c) * w, y, x + float(c + 1) * w, y + h);
    }
    drawMidline(p, x + 8 * w, y, y + h, 5);
}

void PrintPlaqueRow(float x, float y, float w, float h, const RowToothValues &plaque, const RowToothValues &untreated,
    qint16 upperJaw)
{
    Canvas &p = page();
    TryDrawingStep([&] { p.setScaleMode(Canvas::vbMillimeters); });
    TryDrawingStep([&] { p.setDrawWidth(1); });
    const int offset = jawOffset(upperJaw);
    for (int c = 0; c < 16; ++c) {
        const int t = c + offset;
        const float left = x + float(c) * w;
        const float right = x + float(c + 1) * w;
        // A tooth without a value gets grey with both diagonals, and its untreated bits are
        // ignored.
        if (plaque[size_t(t)] & 0x80) {
            TryDrawingStep([&] { p.filledBox(left, y, right, y + h, kGrey); });
            TryDrawingStep([&] { p.line(left, y, right, y + h, kBlack); });
            TryDrawingStep([&] { p.line(right, y, left, y + h, kBlack); });
        } else {
            TryDrawingStep([&] { PrintPlaqueMarks(left, y, w, h, qint16(plaque[size_t(t)]), qint16(untreated[size_t(t)])); });
        }
        drawCellEdges(p, x + float(c) * w, y, x + float(c + 1) * w, y + h);
    }
    drawMidline(p, x + 8 * w, y, y + h, 5);
}

// Divides the cell by its diagonals into four triangles that meet in the centre and colours those
// whose bits are set. The diagonals are drawn even when no bit is set.
void PrintPlaqueMarks(float x, float y, float w, float h, qint16 plaque, qint16 untreated)
{
    Canvas &p = page();
    TryDrawingStep([&] { p.setFillStyle(Canvas::vbFSSolid); });
    // QPolygon holds integer points, so corners and centre are converted to pixels first; a
    // conversion that fails leaves its coordinate at 0.
    qint16 L = 0, R = 0, T = 0, B = 0, CX = 0, CY = 0;
    TryDrawingStep([&] { L = CanvasMmToPixelsX(x); });
    TryDrawingStep([&] { R = CanvasMmToPixelsX(x + w); });
    TryDrawingStep([&] { T = CanvasMmToPixelsY(y); });
    TryDrawingStep([&] { B = CanvasMmToPixelsY(y + h); });
    TryDrawingStep([&] { CX = CanvasMmToPixelsX(x + w / 2); });
    TryDrawingStep([&] { CY = CanvasMmToPixelsY(y + h / 2); });
    // Bit 1 is the top triangle, 2 the left, 4 the right and 8 the bottom, so a value of 5 colours
    // top and right.
    const struct
    {
        qint16 bit;
        QPolygon points;
    } faces[] = {
        {1, QPolygon({QPoint(L, T), QPoint(CX, CY), QPoint(R, T)})},
        {2, QPolygon({QPoint(L, T), QPoint(CX, CY), QPoint(L, B)})},
        {4, QPolygon({QPoint(R, T), QPoint(CX, CY), QPoint(R, B)})},
        {8, QPolygon({QPoint(L, B), QPoint(CX, CY), QPoint(R, B)})},
    };
    for (const auto &face : faces) {
        // Grey is painted first and red second, so a face set in both values ends up red.
        for (const auto &[bits, color] : {std::pair {untreated, kGrey}, std::pair {plaque, kRed}}) {
            if ((bits & face.bit) == 0)
                continue;
            TryDrawingStep([&] { p.setFillColor(color); });
            TryDrawingStep([&] { p.setForeColor(color); });
            TryDrawingStep([&] { p.polygon(face.points); });
        }
    }
    // The diagonals are given in millimetres, so the scale must be set before them; coming last,
    // they stay visible over the triangles.
    TryDrawingStep([&] { p.setScaleMode(Canvas::vbMillimeters); });
    TryDrawingStep([&] { p.line(x, y, x + w, y + h, kBlack); });
    TryDrawingStep([&] { p.line(x + w, y, x, y + h, kBlack); });
    TryDrawingStep([&] { p.setFillStyle(Canvas::vbFSTransparent); });
}
