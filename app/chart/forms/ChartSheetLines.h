#pragma once

// The pocket-depth lines of one stage on the printed chart block, on the
// grid of ChartGeometry.

#include "StageRecords.h"

#include <QtGlobal>

// In each of the four rows a line in the colour through the depths of the
// row's sites from left to right, bridging sites without a value and broken
// by a tooth with none; a valued site that no line reaches gets a 0.5 mm
// dot. Each site on the side of its tooth the records place it by quadrant.
// Slots 0 and 2 plot 0.12 mm higher on the page, 1 and 3 0.12 mm lower, so
// the two stages of a block stay apart where their depths agree. Depths beyond
// maxDepth are drawn at it (-1: no limit). An absent stage draws nothing.
// The first printer failure ends it and reaches the caller.
void PrintChartExamValues(const TStageData &stage, quint32 colour, qint16 slot, qint32 maxDepth);
