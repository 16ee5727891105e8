#pragma once

// The section rows of a chart-sheet block on the printer page: the bleeding
// and suppuration marks of one stage beside the reference lines, the row of
// tooth digits between the jaws, and the mobility row of one jaw. Millimetres
// on the page, line widths in device pixels, colours &H00BBGGRR. Column c
// shows tooth c of the upper jaw or 16 + c of the lower jaw.

#include <QString>
#include <QtGlobal>

#include <array>

using ChartToothStatus = std::array<qint16, 32>;
using ChartSiteValues = std::array<quint8, 192>;
using ChartToothTexts = std::array<QString, 32>;

// One stage's marks: in each tooth column three cells 2.25 wide from
// x + c w + 1.125, each site on the side the records place it by quadrant.
// The first stage of a half (slot 0 or 2) lies 0.25 from the reference
// lines, the second (1 or 3) 1.8; y1 and y3 have their marks below, y2 and y4
// above. Suppuration (1) a yellow box, bleeding (1) a dot of the colour over
// it; missing and pontic teeth get none. Any other slot draws nothing and
// changes no setting. The first printer failure ends the drawing and reaches
// the caller.
void PrintBleedingMarks(float x, float y1, float y2, float y3, float y4, float w, const ChartToothStatus &toothStatus,
    const ChartSiteValues &bop, const ChartSiteValues &suppuration, qint16 stageSlot, quint32 bopColour);

// The sixteen digits of tooth indices 0-15, bold 11 points, in outlined
// cells with the midline; the caller passes the core's tooth names. A step
// that fails is skipped.
void PrintToothNumberRow(float x, float y, float w, float h, const ChartToothTexts &toothNames);

// One jaw's mobility texts (0-15 upper, 16-31 lower) centred at 10 points;
// only an empty text gives a grey cell. The fill style found is restored. A
// step that fails is skipped.
void PrintChartMobilityRow(float x, float y, float w, float h, const ChartToothTexts &texts, bool upperJaw);
