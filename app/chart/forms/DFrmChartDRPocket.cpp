#include "DFrmChartDR.h"

#include "ChartStrip.h"
#include "LegendLine.h"
#include "StageSummary.h"
#include "State.h"

#include <QPointF>

namespace {

constexpr quint32 kGridLight = 0xC0C0C0; // RGB(192, 192, 192)
constexpr quint32 kGridDark = 0x707070; // RGB(112, 112, 112)
constexpr quint32 kZeroLine = 0x000000;
constexpr quint32 kSuppuration = 0x00FFFF; // yellow

// One row of a stage: the strip it is drawn on, its teeth and the sites it
// shows. Each strip shows the sites of its own side: buccal (0-2) on both
// buccal strips, palatal and lingual (3-5) on the other two.
struct ChartRow
{
    int strip;
    int firstTooth;
    int siteBase;
    bool zeroAtBottom; // the gingival line at y 130, depths upwards
};
constexpr std::array<ChartRow, 4> kRows = {{
    {0, 0, 0, true}, // upper buccal
    {1, 0, 3, false}, // upper palatal
    {2, 16, 3, true}, // lower lingual
    {3, 16, 0, false}, // lower buccal
}};

// The site at position p (0-2, left to right) of tooth t in a row: distal to
// mesial on the patient's right side, mesial to distal on the left, as the
// teeth stand on the strip.
int siteAt(int t, int siteBase, int p)
{
    const bool rightSide = (t % 16) < 8;
    return t * ExamSitesPerTooth + siteBase + (rightSide ? 2 - p : p);
}

bool present(const TStageData &stage)
{
    return stage.nExist != 0;
}

} // namespace

void DFrmChartDR::DrawPocketGrid(qint16 half)
{
    if (half < 0 || half > 1)
        return;
    for (int k = 0; k < 4; ++k) {
        platform::Canvas &canvas = PicPocket[half * 4 + k]->canvas();
        canvas.setDrawWidth(1);
        // The borders between teeth solid, the site columns dotted.
        for (int i = 1; i <= 63; ++i) {
            canvas.setDrawStyle(i % 4 == 0 ? platform::Canvas::vbSolid : platform::Canvas::vbDot);
            canvas.line(float(10 * i), 0.0f, float(10 * i), 130.0f, kGridLight);
        }
        // One line a millimetre; 3, 6 and 10 mm stand out.
        const bool zeroAtBottom = k == 0 || k == 2;
        const float right = canvas.scaleWidth();
        for (int j = zeroAtBottom ? 1 : 0; j <= (zeroAtBottom ? 13 : 12); ++j) {
            const int depth = zeroAtBottom ? 13 - j : j;
            quint32 color = kGridLight;
            int style = depth % 2 == 0 ? platform::Canvas::vbSolid : platform::Canvas::vbDot;
            if (depth == 3 || depth == 6 || depth == 10) {
                color = kGridDark;
                style = platform::Canvas::vbDot;
            }
            canvas.setDrawStyle(style);
            canvas.line(0.0f, float(10 * j), right, float(10 * j), color);
        }
        canvas.setDrawStyle(platform::Canvas::vbSolid);
        const float zero = zeroAtBottom ? 130.0f : 0.0f;
        canvas.line(0.0f, zero, right, zero, kZeroLine);
        PicPocket[half * 4 + k]->update();
    }
}

void DFrmChartDR::DrawPocketChart(qint16 stage)
{
    if (stage < 0 || stage > 3 || !present(tStage[stage]))
        return;
    const TStageData &data = tStage[stage];
    const quint32 color = LineChart[stage]->BorderColor();
    const int first = 4 * (stage / 2);
    // The first stage of a half lies 1.3 units deeper, the second 1.4 shallower.
    const bool firstOfHalf = stage % 2 == 0;
    const float d1 = firstOfHalf ? -1.3f : 1.4f;
    const float d2 = firstOfHalf ? 1.3f : -1.4f;

    for (int k = 0; k < 4; ++k) {
        platform::Canvas &canvas = PicPocket[first + k]->canvas();
        canvas.setDrawWidth(2);
        canvas.setDrawStyle(platform::Canvas::vbSolid);
        canvas.setFillStyle(platform::Canvas::vbFSSolid);
    }

    for (const ChartRow &row : kRows) {
        platform::Canvas &canvas = PicPocket[first + row.strip]->canvas();
        // Neighbouring positions that both hold a depth are joined, across
        // teeth and the midline; any gap breaks the line.
        std::array<QPointF, 2> buffer;
        int n = 0;
        int m = 0;
        for (int c = 0; c < 16; ++c) {
            const int t = row.firstTooth + c;
            const bool counted = IsStageToothCounted(data, t, gCountImplants);
            for (int p = 0; p < 3; ++p) {
                const quint8 v = counted ? data.bPpd[siteAt(t, row.siteBase, p)] : ExamNoValue;
                if (v == ExamNoValue) {
                    n = 0;
                    continue;
                }
                const float x = float(40 * c + 10 + 10 * p);
                const float y = row.zeroAtBottom ? 130.0f - 10.0f * float(v) + d1 : 10.0f * float(v) + d2;
                buffer[n] = QPointF(x, y);
                ++n;
                ++m;
                if (n == 2) {
                    canvas.line(
                        float(buffer[0].x()), float(buffer[0].y()), float(buffer[1].x()), float(buffer[1].y()), color);
                    buffer[0] = buffer[1];
                    n = 1;
                }
            }
        }
        // A row with a single depth shows it as a dot.
        if (m == 1) {
            canvas.setDrawWidth(1);
            canvas.setFillColor(color);
            canvas.circle(float(buffer[0].x()), float(buffer[0].y()), 2.32f, color);
            canvas.setDrawWidth(2);
        }
        PicPocket[first + row.strip]->update();
    }
}

void DFrmChartDR::DrawBleedingMarks(qint16 stage)
{
    if (stage < 0 || stage > 3 || !present(tStage[stage]))
        return;
    const TStageData &data = tStage[stage];
    const quint32 color = LineChart[stage]->BorderColor();
    const int first = 4 * (stage / 2);
    const int place = stage % 2;

    for (int k = 0; k < 4; ++k) {
        platform::Canvas &canvas = PicPocket[first + k]->canvas();
        canvas.setDrawWidth(1);
        canvas.setDrawStyle(platform::Canvas::vbSolid);
        canvas.setFillStyle(platform::Canvas::vbFSSolid);
    }

    for (const ChartRow &row : kRows) {
        platform::Canvas &canvas = PicPocket[first + row.strip]->canvas();
        // Over the crowns next to the gingival line, the second stage one
        // row further towards the biting edge.
        const float y0 = row.zeroAtBottom ? 130.0f + 15.0f * float(place) : -15.0f - 15.0f * float(place);
        for (int c = 0; c < 16; ++c) {
            const int t = row.firstTooth + c;
            if (!IsStageToothCounted(data, t, gCountImplants))
                continue;
            for (int p = 0; p < 3; ++p) {
                const int site = siteAt(t, row.siteBase, p);
                const float x0 = float(40 * c + 10 * p + 5);
                if (data.bHainou[site] == 1)
                    canvas.filledBox(x0, y0 + 0.5f, x0 + 10.0f, y0 + 13.5f, kSuppuration);
                if (data.bBlood[site] == 1) {
                    canvas.setFillColor(color);
                    canvas.setFillStyle(platform::Canvas::vbFSSolid);
                    canvas.circle(x0 + 5.0f, y0 + 7.0f, 2.5f, color);
                }
            }
        }
        PicPocket[first + row.strip]->update();
    }
}
