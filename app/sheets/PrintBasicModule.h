#pragma once

// Printer drawing primitives every printed sheet is built on.

// Puts the printer object into the drawing state the sheets assume:
// millimetres, black, thin solid lines, no fill, transparent text,
// "ＭＳ Ｐゴシック" at 10 points. Paper, orientation, bold face and the
// current position stay as they are.
void InitPrinter();
