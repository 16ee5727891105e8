#pragma once

// The rows of one examination block of the data sheet: the tooth-number
// grid, and per jaw the mobility, pocket-depth and plaque rows. They draw on
// the printer page in millimetres (pixel conversions and fitted sizes measure
// on gCanvas, the printer during a print job) and skip a step that fails.
// Column c shows tooth c of the upper jaw or 16 + c of the lower jaw; a byte
// with bit 7 set has no value.

#include <QString>
#include <QtGlobal>

#include <array>

using RowToothValues = std::array<quint8, 32>;
using RowSiteValues = std::array<quint8, 192>;

// Two rows of 16 labelled cells on their colours, 160 x 10 units scaled by
// sx and sy; labels and colours by tooth index.
void PrintToothGrid(float x, float y, float sx, float sy, const std::array<QString, 32> &labels,
    const std::array<quint32, 32> &colors);

// upperJaw -1 selects the upper jaw, any other value the lower one; a
// non-zero gridOnly draws only the cell edges and the midline.
void PrintMobilityRow(float x, float y, float w, float h, const RowToothValues &mobility, qint16 upperJaw,
    qint16 gridOnly);

// Six site boxes per tooth cell; bleeding (1) makes the number red,
// suppuration (1) puts suppurationColor behind it. The caller passes the
// colour the pocket-depth examination kind gives suppuration.
void PrintPocketRows(float x, float y, float w, float h, const RowSiteValues &ppd, const RowSiteValues &blood,
    const RowSiteValues &suppuration, qint16 upperJaw, qint16 gridOnly, quint32 suppurationColor);

// Face bits 1 top, 2 left, 4 right, 8 bottom: plaque faces red over
// unexamined faces grey.
void PrintPlaqueRow(float x, float y, float w, float h, const RowToothValues &plaque, const RowToothValues &untreated,
    qint16 upperJaw);

// The four face triangles of one tooth cell, painted in device pixels.
void PrintPlaqueMarks(float x, float y, float w, float h, qint16 plaque, qint16 untreated);
