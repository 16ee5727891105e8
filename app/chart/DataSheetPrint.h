#pragma once

// One examination stage as a block of the printed data sheet: its rows around
// the tooth-number grid, the labels, the summary table and the frame lines,
// drawn on the printer in millimetres. The chart window's preview draws the
// same block through DrawExamDataBlock (DataSheetBlock.h).

#include "StageRecords.h"

#include <QtGlobal>

// Draws one block, 187 x 61.2 mm, with its top-left corner at (left, top). It
// does not look at nExist: the data sheet draws present stages only. A step
// the printer refuses is skipped; the line width is left at the outer frames'.
void PrintExamDataBlock(float left, float top, const TStageData &stage);

// The summary table's captions and values (the block draws its lines), with
// its top-left corner at (left, top); nothing for an absent stage. A failure
// ends the summary and reaches the caller as platform::VbError.
void PrintExamSummary(float left, float top, const TStageData &stage);

// A length in millimetres in the printer's horizontal pixels, halves to even;
// 0 becomes 1.
qint16 PrinterMmToPixels(float mm);
