#pragma once

#include "Canvas.h"

#include <QString>

// The drawing target the data-sheet drawers measure and draw on. It is the
// printer object from start-up on, so a sheet printed before any preview
// still measures on the printer; only a CanvasScope points it elsewhere.
platform::Canvas &gCanvas();

// Points gCanvas at another canvas (the chart window's preview picture) for
// as long as it lives. The earlier target comes back however the drawing
// ends, also when a drawer fails with an exception.
class CanvasScope
{
public:
    explicit CanvasScope(platform::Canvas &canvas);
    ~CanvasScope();
    CanvasScope(const CanvasScope &) = delete;
    CanvasScope &operator=(const CanvasScope &) = delete;

private:
    platform::Canvas *m_previous;
};

// A canvas call that did not take, raised as VB raises it: a refused property
// value (380) or a drawing the device could not do (482).
void checkSetting(bool accepted);
void checkDrawing(bool drawn);

// The drawing state every sheet and preview starts from: millimetres, black,
// thin solid lines, white transparent fill, transparent text, "ＭＳ Ｐゴシック"
// at 10 points. Each step is tried even when an earlier one failed.
void setSheetDrawingState(platform::Canvas &canvas);

// One text in a box on the canvas, as PrintTextBox and DrawTextInBox place
// it; the fitted size is measured on gCanvas.
void drawTextInBoxOn(platform::Canvas &canvas, float x, float y, float width, float height, const QString &text,
    bool fit, float size, qint16 align, quint32 color);

// The pieces of a row of 16 tooth cells, drawn in black, each step tried on
// its own. A cell's four edges as thin lines, or its outline as a thin box:
void drawCellEdges(platform::Canvas &canvas, float left, float top, float right, float bottom);
void drawCellBox(platform::Canvas &canvas, float left, float top, float right, float bottom);
// The thick line at x between the patient's right and left side; the width
// goes back to thin after it.
void drawMidline(platform::Canvas &canvas, float x, float top, float bottom, int width);
// The row's outline as a thin box and its midline.
void drawRowFrame(platform::Canvas &canvas, float x, float y, float cellWidth, float height, int midlineWidth);

// Runs one drawing step of a sheet: a step the canvas refuses or fails on is
// skipped, so the steps after it still draw.
template <typename Step> void TryDrawingStep(Step step)
{
    try {
        step();
    } catch (...) {
    }
}
