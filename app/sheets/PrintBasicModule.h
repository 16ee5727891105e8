#pragma once

// Printer drawing primitives every printed sheet is built on. They draw on
// the printer object; the fitted font size is measured on gCanvas, which is
// the printer whenever a sheet prints. Coordinates are in the printer's scale
// unit (millimetres after InitPrinter), font sizes in points, colours
// &H00BBGGRR. Printer failures reach the caller as platform::VbError.

#include <QString>
#include <QtGlobal>

// Puts the printer object into the drawing state the sheets assume:
// millimetres, black, thin solid lines, no fill, transparent text,
// "ＭＳ Ｐゴシック" at 10 points. Paper, orientation, bold face and the
// current position stay as they are.
void InitPrinter();

// One text in a box on the printer: align 0 left, 1 right, 2 centred; a
// height above 0 centres the text vertically, else its top is on Y. With
// Shrink the size is fitted to the box width (FontSize the largest) and the
// printer's earlier size comes back afterwards. An empty (or null) text
// prints nothing but still sets size and colour. Columns is always 0: the
// text is drawn in one piece.
void PrintTextBox(float X, float Y, float W, float H, const QString &Text, bool Shrink, float FontSize, qint16 Align,
    quint32 Color, qint16 Columns);

// One line on the printer in its current width. While the line style is
// dotted, a vertical or horizontal line is drawn as dashes of 0.55 with gaps
// of 0.55 from the start point, the last cut at the end point (none when the
// end lies before the start); any other line is one line.
void PrintLineStyled(float X1, float Y1, float X2, float Y2, quint32 Color);

// When the printer is the PDF printer (its exact name), prints one blank on
// gCanvas, which opens the document. False when all went well, True on any
// error; the print jobs then skip their drawing.
bool PrintBlankForPdf();
