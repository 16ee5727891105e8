#pragma once

// The rows of the blank chart block on the printer page: mobility, furcation
// and tooth numbers, sixteen cells of one jaw each, left empty for the
// dentist's pen. Coordinates in millimetres, cells cellWidth x rowHeight from
// (left, top). A step the printer fails on is skipped.

#include "FurcationRowPrint.h"

#include <QString>

#include <array>

using ToothCaptions = std::array<QString, 32>;

// Each cell shows its tooth's caption in 8 points, centred; a cell with an
// empty caption is light grey. upperJaw picks tooth indices 0-15, else
// 16-31. The font name is the printer's current one.
void PrintBlankMobilityRow(
    float left, float top, float cellWidth, float rowHeight, const ToothCaptions &captions, bool upperJaw);

// The cells split by the tooth's furcation kind, grey where none of the
// tooth's six sites holds a value (128 and above); no text. Leaves the font
// name "ＭＳ ゴシック" set.
void PrintBlankFurcationRow(float left, float top, float cellWidth, float rowHeight, const FurcationValues &furcation,
    bool upperJaw, const FurcationKinds &kinds);

// The tooth digits of one jaw, left to right 8 to 1 and 1 to 8, bold 11
// points; names are the first sixteen of the core's tooth names.
void PrintBlankToothNumberRow(float left, float top, float cellWidth, float rowHeight, const ToothCaptions &toothNames);
