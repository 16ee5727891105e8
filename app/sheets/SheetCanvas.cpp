/*
 * Holds the current measuring target and the drawing steps shared by preview and print. A scope
 * object redirects the target and puts the earlier one back, so nested scopes unwind in reverse
 * order. Refused canvas calls become exceptions here: the text routine lets them reach its caller,
 * while the cell and frame routines swallow them step by step.
 */
#include "SheetCanvas.h"

#include "PictureBasicModule.h"
#include "Printers.h"
#include "VbCompat.h"

namespace {

// Not owned: the canvas has to outlive the CanvasScope that points here. Null means the printer,
// which gCanvas looks up afresh on each call.
platform::Canvas *g_scoped = nullptr;

} // namespace

platform::Canvas &gCanvas()
{
    return g_scoped ? *g_scoped : platform::printer();
}

CanvasScope::CanvasScope(platform::Canvas &canvas)
    : m_previous(g_scoped)
{
    g_scoped = &canvas;
}

CanvasScope::~CanvasScope()
{
    g_scoped = m_previous;
}

void checkSetting(bool accepted)
{
    if (!accepted)
        throw platform::VbError {380, QStringLiteral("プロパティの値が不正です。")};
}

void checkDrawing(bool drawn)
{
    if (!drawn)
        throw platform::VbError {482, QStringLiteral("プリンタ エラーです。")};
}

void setSheetDrawingState(platform::Canvas &canvas)
{
    using platform::Canvas;
    TryDrawingStep([&] { canvas.setScaleMode(Canvas::vbMillimeters); });
    TryDrawingStep([&] { canvas.setForeColor(0); });
    TryDrawingStep([&] { canvas.setDrawWidth(1); });
    TryDrawingStep([&] { canvas.setDrawMode(Canvas::vbCopyPen); });
    TryDrawingStep([&] { canvas.setDrawStyle(Canvas::vbSolid); });
    TryDrawingStep([&] { canvas.setFillColor(0xFFFFFF); });
    TryDrawingStep([&] { canvas.setFillStyle(Canvas::vbFSTransparent); });
    TryDrawingStep([&] { canvas.setFontTransparent(true); });
    TryDrawingStep([&] { canvas.setFontName(QStringLiteral("ＭＳ Ｐゴシック")); });
    TryDrawingStep([&] { canvas.setFontSize(10.0f); });
}

void drawTextInBoxOn(platform::Canvas &canvas, float x, float y, float width, float height, const QString &text,
    bool fit, float size, qint16 align, quint32 color)
{
    // The size is set before the switch because both the alignment and the vertical centring
    // measure the text at the size in force.
    float remembered = 0.0f;
    if (fit) {
        remembered = canvas.fontSize();
        checkSetting(canvas.setFontSize(ChooseFontSize(width, text, size)));
    } else {
        checkSetting(canvas.setFontSize(size));
    }
    // For x = 10, width = 20 and a text 8 wide, the text starts at 10 for left, 22 for right and
    // 16 for centred. Any other align value keeps the current X.
    switch (align) {
    case 0:
        canvas.setCurrentX(x);
        break;
    case 1:
        canvas.setCurrentX(x + width - canvas.textWidth(text));
        break;
    case 2:
        canvas.setCurrentX(x + (width - canvas.textWidth(text)) / 2);
        break;
    default:
        break;
    }
    // A text higher than its box starts above y, by half the excess.
    canvas.setCurrentY(height > 0 ? y + (height - canvas.textHeight(text)) / 2 : y);
    checkSetting(canvas.setForeColor(color));
    if (!text.isEmpty())
        checkDrawing(canvas.printText(text, false));
    if (fit)
        checkSetting(canvas.setFontSize(remembered));
}

void drawCellEdges(platform::Canvas &canvas, float left, float top, float right, float bottom)
{
    TryDrawingStep([&] { checkSetting(canvas.setDrawWidth(1)); });
    TryDrawingStep([&] { checkDrawing(canvas.line(left, top, right, top, 0)); });
    TryDrawingStep([&] { checkDrawing(canvas.line(left, bottom, right, bottom, 0)); });
    TryDrawingStep([&] { checkDrawing(canvas.line(left, top, left, bottom, 0)); });
    TryDrawingStep([&] { checkDrawing(canvas.line(right, top, right, bottom, 0)); });
}

void drawCellBox(platform::Canvas &canvas, float left, float top, float right, float bottom)
{
    TryDrawingStep([&] { checkSetting(canvas.setDrawWidth(1)); });
    TryDrawingStep([&] { checkDrawing(canvas.box(left, top, right, bottom, 0)); });
}

void drawMidline(platform::Canvas &canvas, float x, float top, float bottom, int width)
{
    TryDrawingStep([&] { checkSetting(canvas.setDrawWidth(width)); });
    TryDrawingStep([&] { checkDrawing(canvas.line(x, top, x, bottom, 0)); });
    // A step of its own, so the width goes back to 1 even when the line fails. It is always 1, not
    // the width found on entry.
    TryDrawingStep([&] { checkSetting(canvas.setDrawWidth(1)); });
}

// The outline comes first and sets the thin width itself. With x = 10 and cells 10 wide it runs
// from 10 to 170, and the midline stands at 90, between the eighth and ninth cells.
void drawRowFrame(platform::Canvas &canvas, float x, float y, float cellWidth, float height, int midlineWidth)
{
    drawCellBox(canvas, x, y, x + 16 * cellWidth, y + height);
    drawMidline(canvas, x + 8 * cellWidth, y, y + height, midlineWidth);
}
