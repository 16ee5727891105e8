#include "ChartSheetLines.h"

#include "Canvas.h"
#include "ChartSheetGeometry.h"
#include "PictureBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"

#include <QPointF>

namespace {

constexpr float kDotRadius = 0.5f;

// Position j (0-2, left to right) of tooth t in a row is one of the cell
// positions the records give each quadrant: the first three in the row at
// the top of the jaw's pair (upper buccal, lower lingual), the last three in
// the other; the window's strips place the sites alike.
int siteAt(int t, int row, int j)
{
    return t * ExamSitesPerTooth + SiteCodeAtCell(t / 8, ChartRootsAbove(row) ? j : 3 + j);
}

} // namespace

void PrintChartExamValues(const TStageData &stage, quint32 colour, qint16 slot, qint32 maxDepth)
{
    using platform::Canvas;
    if (stage.nExist == 0)
        return;
    const TChartGeometry &g = ChartGeometry;
    Canvas &p = platform::printer();

    const float hu = g.ChartWidth / 64.0f;
    const float vu = g.RootBandHeight / 13.0f;
    const qint16 lw = CanvasMmToPixelsX(0.3f);
    float offset = 0;
    if (slot == 0 || slot == 2)
        offset = -0.12f;
    else if (slot == 1 || slot == 3)
        offset = 0.12f;

    checkSetting(p.setDrawWidth(lw));
    checkSetting(p.setDrawStyle(Canvas::vbSolid));
    checkSetting(p.setFillStyle(Canvas::vbFSSolid));

    const auto depthAt = [&](int t, int row, int j) {
        int depth = stage.bPpd[size_t(siteAt(t, row, j))];
        if (maxDepth != -1 && depth != ExamNoValue && depth > maxDepth)
            depth = maxDepth;
        return depth;
    };

    for (int row = 0; row < 4; ++row) {
        const int firstTooth = row < 2 ? 0 : 16;
        const float base = g.ChartRowY[size_t(row)] + offset;
        const bool upwards = ChartRootsAbove(row);
        const auto pointAt = [&](int c, int j, int depth) {
            const float x = g.ChartLeft + float(c) * g.ChartColumnWidth + float(j + 1) * hu;
            const float y = upwards ? base - float(depth) * vu : base + float(depth) * vu;
            return QPointF(x, y);
        };

        // Lines: every valued site joined to the next one along the row; a
        // tooth without any value breaks the line.
        std::array<QPointF, 2> points;
        int count = 0;
        std::array<bool, 16> ended {};
        for (int c = 0; c < 16; ++c) {
            int missing = 0;
            for (int j = 0; j < 3; ++j) {
                const int depth = depthAt(firstTooth + c, row, j);
                if (depth != ExamNoValue) {
                    points[size_t(count)] = pointAt(c, j, depth);
                    ++count;
                } else if (++missing == 3) {
                    count = 0;
                }
                if (count == 2) {
                    checkSetting(p.setDrawWidth(lw));
                    checkDrawing(p.line(float(points[0].x()), float(points[0].y()), float(points[1].x()),
                        float(points[1].y()), colour));
                    points[0] = points[1];
                    count = 1;
                    ended[size_t(c)] = true;
                }
            }
        }

        // Dots: a tooth that no line reaches, nor its neighbours' lines.
        for (int c = 0; c < 16; ++c) {
            if (ended[size_t(c)] || (c > 0 && ended[size_t(c - 1)]) || (c < 15 && ended[size_t(c + 1)]))
                continue;
            for (int j = 0; j < 3; ++j) {
                const int depth = depthAt(firstTooth + c, row, j);
                if (depth == ExamNoValue)
                    continue;
                const QPointF at = pointAt(c, j, depth);
                checkSetting(p.setDrawWidth(1));
                checkSetting(p.setFillColor(colour));
                checkDrawing(p.circle(float(at.x()), float(at.y()), kDotRadius, colour));
                checkSetting(p.setDrawWidth(lw));
            }
        }
    }
    checkSetting(p.setFillStyle(Canvas::vbFSTransparent));
}
