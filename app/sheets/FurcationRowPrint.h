#pragma once

// The furcation row of one jaw on the printer page, for the chart sheet and
// the data sheet alike: sixteen tooth cells split by furcation kind, the
// degree of each furcation as a roman numeral, missing values shaded grey.

#include <QtGlobal>

#include <array>

// Furcation kinds by tooth index: 3 three furcations, 22 two one above the
// other, 21 two side by side, anything else none. The caller passes the
// core's table (the sheets sit below the core).
using FurcationKinds = std::array<qint16, 32>;
// One byte per site index (tooth index x 6 + site), 128 = no value.
using FurcationValues = std::array<quint8, 192>;

// Draws the row with its left edge at x and top at y (millimetres), columns w
// wide and h high; upperJaw picks teeth 0-15, else 16-31. Polygons and fitted
// sizes are measured on gCanvas, the printer during a print job. A step that
// fails is skipped.
void PrintFurcationRow(float x, float y, float w, float h, const FurcationValues &values, bool upperJaw,
    const FurcationKinds &kinds);
