#pragma once

#include <QtGlobal>

// Everything one tooth cell knows: the values of its positions and the
// settings the host gives it. Nothing of it outlives the cell; the host sets
// kind, colours and values each time it shows an examination. Colours are
// Windows colour values 0x00BBGGRR.
struct CellRecord
{
    // Layer 0 the value of each position; layers 1-3 flags drawn over it
    // (the host uses 1 for bleeding, 2 for suppuration, 3 for a dot); -1 empty.
    qint32 Data[4][6];
    // 1 = plaque face not examined; 0-3 the faces, 4 the centre area, 5 unused.
    qint32 UnTreat[6];
    // 0 text, 1 text with the layer-1 flag, 2 background with the layer-2
    // flag, 3 the layer-3 dot.
    qint32 ValueColor[4] = {0x000000, 0x0000FF, 0xC0FFFF, 0x000000};
    // Grey levels ORed into the text colour by grade.
    qint32 Brightness[4] = {0xE0E0E0, 0x909090, 0x404040, 0x000000};
    qint32 GradationPart[3] = {4, 8, 12};
    // Per position: index into CompValueColor of a comparison strip, -1 none.
    qint32 CompData[6];
    qint32 CompValueColor[2] = {0x00FF00, 0x0000FF};
    qint16 UsePosition[6];
    qint32 ToothIndex = 0;
    qint32 FocusItem = -1;
    // 3 three roots, 21 two roots side by side, 22 two roots one above the other.
    qint16 Root = -1;
    qint32 ExamMode = -1;
    qint32 ExamIndex = 0;
    qint32 Enabled = 1;
    // 1: faces and positions have a not-examined state apart from "none".
    qint32 SystemType = 0;

    CellRecord()
    {
        for (auto &layer : Data) {
            for (qint32 &value : layer)
                value = -1;
        }
        for (int p = 0; p < 6; ++p) {
            UnTreat[p] = 0;
            CompData[p] = -1;
            UsePosition[p] = 1;
        }
    }
};
