/*
 * Lays out the printed chart block and draws its grid. SetChartGeometry works out the measures and
 * keeps them in the shared ChartGeometry, which PrintChartGrid only reads. It must therefore run
 * first for each block, or the grid falls where the block before it lay.
 */
#include "ChartSheetGeometry.h"

#include "Canvas.h"
#include "PictureBasicModule.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"

TChartGeometry ChartGeometry;

namespace {

constexpr quint32 kLightGrey = 0xC0C0C0; // RGB(192, 192, 192)
constexpr quint32 kDarkGrey = 0x707070; // RGB(112, 112, 112)
constexpr quint32 kBlack = 0;

void gridLine(float x1, float y1, float x2, float y2, quint32 color, int style)
{
    checkSetting(platform::printer().setDrawStyle(style));
    PrintLineStyled(x1, y1, x2, y2, color);
}

} // namespace

void SetChartGeometry(float originX, float originY, float scale, float offsetX, float rowOffset0, float rowOffset1,
    float rowOffset2, float rowOffset3, float width, float rootBand, float crownBand)
{
    TChartGeometry &g = ChartGeometry;
    g.ChartLeft = originX + offsetX * scale;
    g.ChartRowY = {originY + rowOffset0 * scale, originY + rowOffset1 * scale, originY + rowOffset2 * scale,
        originY + rowOffset3 * scale};
    g.ChartWidth = width * scale;
    g.ChartColumnWidth = g.ChartWidth / 16.0f;
    g.RootBandHeight = rootBand * scale;
    const float crownBandHeight = crownBand * scale;
    const float rootFit = g.RootBandHeight * RootAspect;
    const float crownFit = crownBandHeight * CrownAspect;
    // The smaller fit wins so that both pictures stay in their bands: bands of 13 and 6 mm allow
    // widths of 7.02 and 6.58 mm, so 6.58 is taken, and 10 mm columns then leave an inset of 1.71
    // mm.
    g.PictureWidth = rootFit < crownFit ? rootFit : crownFit;
    if (g.ChartColumnWidth < g.PictureWidth) {
        g.PictureWidth = g.ChartColumnWidth;
        g.PictureInset = 0;
    } else {
        g.PictureInset = (g.ChartColumnWidth - g.PictureWidth) / 2.0f;
    }
    // The heights follow from the final width, after the column limit, so narrowed pictures keep
    // their proportions.
    g.RootPictureHeight = g.PictureWidth / RootAspect;
    g.CrownPictureHeight = g.PictureWidth / CrownAspect;
}

void PrintChartGrid(qint16 row0, qint16 row1, qint16 row2, qint16 row3)
{
    using platform::Canvas;
    const TChartGeometry &g = ChartGeometry;
    const qint16 rows[4] = {row0, row1, row2, row3};
    for (int r = 0; r < 4; ++r) {
        if (rows[r] != 1)
            continue;
        const bool above = ChartRootsAbove(r);
        const float top = above ? g.ChartRowY[size_t(r)] - g.RootBandHeight : g.ChartRowY[size_t(r)];
        // Four parts to a tooth column and 13 depth units to the band; the loops below leave out
        // the outer edges, parts 0 and 64 and unit 13.
        const float hu = g.ChartWidth / 64.0f;
        const float vu = g.RootBandHeight / 13.0f;
        checkSetting(platform::printer().setDrawWidth(CanvasMmToPixelsX(0.2f)));

        // Tooth borders solid; the three site positions of each tooth dotted.
        for (int i = 1; i <= 63; ++i) {
            const float x = g.ChartLeft + float(i) * hu;
            gridLine(x, top, x, top + g.RootBandHeight, kLightGrey, i % 4 == 0 ? Canvas::vbSolid : Canvas::vbDot);
        }
        // From the far edge in towards the reference line in the rows whose
        // roots stand above it, outwards in the others.
        for (int k = 0; k <= 12; ++k) {
            // d is the distance from the reference line in units, so both kinds of row are drawn
            // down the page: k = 0 is unit 12 where roots stand above, and the line itself
            // elsewhere.
            const int d = above ? 12 - k : k;
            quint32 color = kLightGrey;
            int style = d % 2 == 0 ? Canvas::vbSolid : Canvas::vbDot;
            if (d == 0) {
                color = kBlack;
                style = Canvas::vbSolid;
            } else if (d == 3 || d == 6 || d == 10) {
                // Units 6 and 10 are even and would be solid; this branch makes them dotted like
                // 3.
                color = kDarkGrey;
                style = Canvas::vbDot;
            }
            const float y = above ? g.ChartRowY[size_t(r)] - float(d) * vu : g.ChartRowY[size_t(r)] + float(d) * vu;
            gridLine(g.ChartLeft, y, g.ChartLeft + g.ChartWidth, y, color, style);
        }
    }
}
