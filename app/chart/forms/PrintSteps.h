#pragma once

// The chart window's printing steps on the printer, one canvas call each and
// in black unless told: a step the printer refuses is skipped, so the steps
// after it still print.

#include "PrintBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"

#include <QString>

namespace printstep {

inline void face(const QString &name)
{
    TryDrawingStep([&] { checkSetting(platform::printer().setFontName(name)); });
}

inline void penWidth(int pixels)
{
    TryDrawingStep([&] { checkSetting(platform::printer().setDrawWidth(pixels)); });
}

inline void text(float x, float y, float w, float h, const QString &s, float points, qint16 align)
{
    TryDrawingStep([&] { PrintTextBox(x, y, w, h, s, false, points, align, 0, 0); });
}

inline void line(float x1, float y1, float x2, float y2, quint32 color = 0)
{
    TryDrawingStep([&] { checkDrawing(platform::printer().line(x1, y1, x2, y2, color)); });
}

inline void box(float x1, float y1, float x2, float y2)
{
    TryDrawingStep([&] { checkDrawing(platform::printer().box(x1, y1, x2, y2, 0)); });
}

} // namespace printstep
