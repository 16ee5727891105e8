#include "PrintBasicModule.h"

#include "Canvas.h"
#include "Printers.h"

namespace {

// A step the printer refuses (no printer, a value it cannot take) is skipped;
// the remaining steps still run.
template<typename Step>
void tryStep(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

void InitPrinter()
{
    using platform::Canvas;
    Canvas &p = platform::printer();
    tryStep([&] { p.setScaleMode(Canvas::vbMillimeters); });
    tryStep([&] { p.setForeColor(0); });
    tryStep([&] { p.setDrawWidth(1); });
    tryStep([&] { p.setDrawMode(Canvas::vbCopyPen); });
    tryStep([&] { p.setDrawStyle(Canvas::vbSolid); });
    tryStep([&] { p.setFillColor(0xFFFFFF); });
    tryStep([&] { p.setFillStyle(Canvas::vbFSTransparent); });
    tryStep([&] { p.setFontTransparent(true); });
    tryStep([&] { p.setFontName(QStringLiteral("ＭＳ Ｐゴシック")); });
    tryStep([&] { p.setFontSize(10.0f); });
}
