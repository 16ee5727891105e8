#pragma once

// Where the chart of a printed chart-sheet block lies: four rows of sixteen
// tooth columns (0 upper buccal, 1 upper lingual, 2 lower lingual, 3 lower
// buccal), each with a root band on one side of its reference line and a
// crown band on the other. One block sets it; its pictures, grid and
// pocket-depth lines read it. Millimetres on the printer page, in single
// precision as the printed positions are computed.

#include <QtGlobal>

#include <array>

struct TChartGeometry
{
    float ChartLeft = 0; // left edge of tooth column 0
    std::array<float, 4> ChartRowY {}; // reference line of each row
    float ChartWidth = 0; // the sixteen columns together
    float ChartColumnWidth = 0;
    float RootBandHeight = 0; // also the depth range of grid and lines
    float PictureWidth = 0;
    float PictureInset = 0; // from a column's left edge to its pictures
    float RootPictureHeight = 0;
    float CrownPictureHeight = 0;
};

// The block being printed; kept until the next block sets it.
extern TChartGeometry ChartGeometry;

// Width to height of the tooth pictures as they are drawn.
inline constexpr float RootAspect = 34.0f / 63.0f;
inline constexpr float CrownAspect = 34.0f / 31.0f;

// Rows 0 and 2 have their roots above the reference line, 1 and 3 below.
inline bool ChartRootsAbove(int row)
{
    return row == 0 || row == 2;
}

// Offsets, width and bands count in scale; the origin does not. Pictures
// take the widest width at which a root fits the root band and a crown the
// crown band, centred in their columns, never wider than a column.
void SetChartGeometry(float originX, float originY, float scale, float offsetX, float rowOffset0, float rowOffset1,
    float rowOffset2, float rowOffset3, float width, float rootBand, float crownBand);

// The millimetre grid over the root band of each row whose argument is 1,
// through PrintLineStyled at 0.2 mm: light grey tooth borders (solid) and
// site positions (dotted), a line each unit from the black reference line,
// 3, 6 and 10 dark grey and dotted. The first printer failure ends it and
// reaches the caller.
void PrintChartGrid(qint16 row0, qint16 row1, qint16 row2, qint16 row3);
