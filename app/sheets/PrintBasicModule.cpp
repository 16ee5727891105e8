/*
 * Printer versions of the text, line and set-up helpers, which mostly pass on to the shared canvas
 * routines. The dashes of dotted lines are computed here, piece by piece, instead of being left to
 * the device's line style.
 */
#include "PrintBasicModule.h"

#include "Canvas.h"
#include "Printers.h"
#include "SheetCanvas.h"

#include <cmath>

using platform::Canvas;

namespace {

constexpr float kDashStep = 0.55f;

// Dashes along one axis from `from` to `to`: the odd pieces of step length,
// the last one cut at the end.
template <typename Draw> void drawDashes(float from, float to, Draw draw)
{
    // A length of 1.4 holds two whole steps (1.1) and a remainder, so there are three pieces:
    // dashes at 0 to 0.55 and 1.1 to 1.4, with a gap between. A zero or negative length gives no
    // pieces.
    const float length = to - from;
    qint64 pieces = qint64(std::floor(length / kDashStep));
    if (float(pieces) * kDashStep < length)
        ++pieces;
    float start = from;
    float end = from + kDashStep;
    for (qint64 i = 1; i <= pieces; ++i) {
        if (i % 2 == 1) {
            if (end > to)
                end = to;
            draw(start, end);
        }
        start = end;
        end = start + kDashStep;
    }
}

} // namespace

void InitPrinter()
{
    setSheetDrawingState(platform::printer());
}

void PrintTextBox(float X, float Y, float W, float H, const QString &Text, bool Shrink, float FontSize, qint16 Align,
    quint32 Color, qint16 Columns)
{
    Q_UNUSED(Columns);
    drawTextInBoxOn(platform::printer(), X, Y, W, H, Text, Shrink, FontSize, Align, Color);
}

void PrintLineStyled(float X1, float Y1, float X2, float Y2, quint32 Color)
{
    Canvas &p = platform::printer();
    if (p.drawStyle() != Canvas::vbDot) {
        checkDrawing(p.line(X1, Y1, X2, Y2, Color));
    } else if (X1 == X2) {
        // Checked first: a line of no length counts as vertical.
        drawDashes(Y1, Y2, [&](float a, float b) { checkDrawing(p.line(X1, a, X1, b, Color)); });
    } else if (Y1 == Y2) {
        drawDashes(X1, X2, [&](float a, float b) { checkDrawing(p.line(a, Y1, b, Y1, Color)); });
    } else {
        // A sloping line stays one call, drawn in the canvas's own dotted style.
        checkDrawing(p.line(X1, Y1, X2, Y2, Color));
    }
}

bool PrintBlankForPdf()
{
    try {
        if (platform::printer().deviceName() == platform::kPdfPrinterName)
            checkDrawing(gCanvas().printText(QStringLiteral(" "), false));
        return false;
    } catch (...) {
        // Any exception becomes true, so nothing is thrown to the print job.
        return true;
    }
}
