#include "PictureBasicModule.h"

#include "SheetCanvas.h"
#include "VbCompat.h"

using platform::Canvas;

namespace {

// More than enough to climb from 4 points to the largest size a canvas takes.
// A canvas that quietly keeps a size no larger than asked would otherwise
// hold the loop forever.
constexpr int kMaxFitSteps = 4000;

} // namespace

double FitFontSize(qint32 width, qint32 height, const QString &text)
{
    Canvas &canvas = gCanvas();
    const float remembered = canvas.fontSize();
    checkSetting(canvas.setFontSize(4.0f));
    for (int step = 0; step < kMaxFitSteps; ++step) {
        const bool fitsHeight = canvas.textHeight(text) < height;
        const bool fitsWidth = canvas.textWidth(text) < width;
        if (!fitsHeight || !fitsWidth)
            break;
        checkSetting(canvas.setFontSize(float(double(canvas.fontSize()) + 0.6)));
    }
    checkSetting(canvas.setFontSize(float(double(canvas.fontSize()) - 0.7)));
    const double fitted = canvas.fontSize();
    checkSetting(canvas.setFontSize(remembered));
    return fitted;
}

float ChooseFontSize(float width, const QString &text, float size)
{
    if (text.isEmpty())
        return size > 0 ? size : gCanvas().fontSize();
    // The width bounds the height too: in a wide box the requested size caps it.
    const qint32 bound = platform::cLng(width);
    const float fitted = float(FitFontSize(bound, bound, text));
    return fitted > size ? size : fitted;
}

qint16 CanvasMmToPixelsX(float mm)
{
    const float pixels = float(gCanvas().scaleX(mm, Canvas::vbMillimeters, Canvas::vbPixels));
    const qint16 rounded = platform::cInt(pixels);
    return rounded == 0 ? 1 : rounded;
}

qint16 CanvasMmToPixelsY(float mm)
{
    const float pixels = float(gCanvas().scaleY(mm, Canvas::vbMillimeters, Canvas::vbPixels));
    const qint16 rounded = platform::cInt(pixels);
    return rounded == 0 ? 1 : rounded;
}

void DrawTextInBox(
    float x, float y, float width, float height, const QString &text, bool fit, float size, qint16 align, quint32 color)
{
    drawTextInBoxOn(gCanvas(), x, y, width, height, text, fit, size, align, color);
}

void ResetCanvas()
{
    setSheetDrawingState(gCanvas());
}
