#pragma once

// Measuring and text helpers of the data-sheet drawers. All of them work on
// gCanvas (the preview picture or the printer page). Lengths are in the
// canvas's scale units (millimetres), font sizes in points. A canvas failure
// ends the helper and reaches the caller as platform::VbError.

#include <QString>
#include <QtGlobal>

// The largest font size, less 0.1 before the canvas realises it, at which the
// text stays strictly below both bounds; 3.3 when it fits not even at 4. The
// canvas's font size is left as it was.
double FitFontSize(qint32 width, qint32 height, const QString &text);

// The font size for a text in a box of the width: the fitted size with the
// width (rounded, halves to even) as both bounds, capped at size. An empty
// text gives size, or the canvas's size when size is not above 0.
float ChooseFontSize(float width, const QString &text, float size);

// A length in millimetres in device pixels, rounded halves to even; 0 becomes
// 1 (a negative length stays negative). Out of the 16-bit range: VB error 6.
qint16 CanvasMmToPixelsX(float mm);
qint16 CanvasMmToPixelsY(float mm);

// One text in a box: align 0 left, 1 right, 2 centred; a height above 0
// centres it vertically, else its top is on y. With fit the size is fitted to
// the width (size the largest) and the earlier size comes back afterwards;
// without, size stays in force. The text is not clipped; an empty one prints
// nothing but still sets position, colour and size.
void DrawTextInBox(float x, float y, float width, float height, const QString &text, bool fit, float size, qint16 align,
    quint32 color);

// The canvas's default drawing state (see setSheetDrawingState); a setting
// that fails is skipped.
void ResetCanvas();
