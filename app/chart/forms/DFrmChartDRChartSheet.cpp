#include "DFrmChartDR.h"

#include "ChartSheetGeometry.h"
#include "ChartSheetLines.h"
#include "ChartSheetRows.h"
#include "FurcationRowPrint.h"
#include "LegendLine.h"
#include "PrintBasicModule.h"
#include "PrintSteps.h"
#include "Printers.h"
#include "SheetCanvas.h"
#include "StageSummary.h"
#include "State.h"

#include <QLabel>

using namespace printstep;

namespace {

constexpr float kColumnWidth = 9.0f;

struct Column
{
    float x; // from the summary's first column
    float width;
};
// Date, teeth, sites, bleeding, mean depth and the three depth classes.
constexpr Column kSummaryColumns[8] = {{0, 18}, {18, 13}, {31, 13}, {44, 18}, {62, 13}, {75, 18}, {93, 18}, {111, 18}};

struct Label
{
    const char *text;
    float top; // below the mobility row's top
    float height;
    float width;
    float size;
};

// Region and jaw names, left column.
constexpr Label kFirstColumn[] = {
    {"動揺度", 0, 4.5f, 7, 7},
    {"頬", 10.2f, 4.5f, 7, 8},
    {"側", 14.3f, 4.5f, 7, 8},
    {"上顎", 24.5f, 6, 7, 8},
    {"口", 34.0f, 4.5f, 7, 8},
    {"蓋", 38.3f, 4.5f, 7, 8},
    {"側", 42.6f, 4.5f, 7, 8},
    {"歯番", 50.5f, 5, 19, 8},
    {"舌", 61.2f, 4.5f, 7, 8},
    {"側", 65.1f, 4.5f, 7, 8},
    {"下顎", 75.5f, 6, 7, 8},
    {"頬", 86.2f, 4.5f, 7, 8},
    {"側", 90.1f, 4.5f, 7, 8},
    {"動揺度", 101.5f, 4.5f, 7, 7},
};

// Row names, second column.
constexpr Label kSecondColumn[] = {
    {"PPD", 9.5f, 4.5f, 7, 7},
    {"BOP", 16.7f, 4.5f, 7, 7},
    {"(+)", 19.2f, 4.5f, 7, 7},
    {"根分岐部", 23.1f, 6, 12, 7},
    {"病変", 25.6f, 6, 12, 7},
    {"BOP", 31.0f, 4.5f, 7, 7},
    {"(+)", 33.5f, 4.5f, 7, 7},
    {"PPD", 41.0f, 4.5f, 7, 7},
    {"PPD", 60.3f, 4.5f, 7, 7},
    {"BOP", 68.5f, 4.5f, 7, 7},
    {"(+)", 71.0f, 4.5f, 7, 7},
    {"根分岐部", 74.3f, 6, 12, 7},
    {"病変", 76.8f, 6, 12, 7},
    {"BOP", 81.5f, 4.5f, 7, 7},
    {"(+)", 84.0f, 4.5f, 7, 7},
    {"PPD", 92.2f, 4.5f, 7, 7},
};

// Depth scale beside each chart, "10", "6", "3", "0" from the top of the page
// down; fixed places next to the grid lines of those depths.
constexpr float kScaleTops[4][4] = {
    {6.2f, 10.12f, 13.06f, 16.0f},
    {46.3f, 42.18f, 39.24f, 36.3f},
    {57.1f, 61.02f, 63.96f, 67.1f},
    {97.0f, 93.18f, 90.24f, 87.3f},
};
const char *const kScaleTexts[4] = {"10", "6", "3", "0"};

} // namespace

void DFrmChartDR::PrintChartBlock(float left, float top, qint16 half)
{
    if (half < 0 || half > 1)
        return;
    const int first = 2 * half;

    // The half as the window shows it for the case: the mobility texts of
    // its labels, made afresh from the stages since the blank form leaves
    // arrows on the labels, and the pictures and furcation of its deciding
    // stage (the earlier stage of half 0, the later of half 1), falling back
    // to an absent stage's empty record.
    ChartToothTexts mobility;
    for (int t = 0; t < 32; ++t)
        mobility[size_t(t)] = MobilityText(tStage[size_t(first)], tStage[size_t(first + 1)], t);
    const TStageData *deciding = DecidingStage(tStage, half);
    const TStageData &pictureStage = deciding ? *deciding : tStage[half == 0 ? 0 : 3];
    const FurcationValues furcation = pictureStage.bFurcation;
    const ToothStatusWords pictureStatus = pictureStage.nBui;

    const auto caption = [&](const auto &labels, int index) {
        QString s;
        TryDrawingStep([&] { s = labels.at(size_t(index))->text(); });
        return s;
    };

    // Summary table: headings, then one row per stage of the half.
    const float x0 = left + 34;
    face(QStringLiteral("ＭＳ Ｐゴシック"));
    const QString headings[8]
        = {QStringLiteral("検査日"), QStringLiteral("現在歯数"), QStringLiteral("PPD総数"), QStringLiteral("BOP(+)率"),
            QStringLiteral("PPD平均"), caption(LblGPH0, half), caption(LblGPH1, half), caption(LblGPH2, half)};
    for (int i = 0; i < 8; ++i)
        text(x0 + kSummaryColumns[i].x, top + 0.2f, kSummaryColumns[i].width, 0, headings[i], 8, 2);

    std::array<quint32, 4> colour {};
    for (int k = 0; k < 4; ++k)
        TryDrawingStep([&] { colour[size_t(k)] = LineChart.at(size_t(k))->BorderColor(); });
    for (int i = 0; i < 2; ++i) {
        const int k = first + i;
        const float y = top + 5.5f + 5.0f * float(i);
        penWidth(15);
        line(left + 1, y, left + 6, y, colour[size_t(k)]);
        penWidth(1);
        const float textTop = top + 4.0f + 5.0f * float(i);
        text(left + 7, textTop, 30, 0, caption(LblStage, k), 9, 0);
        const QString figures[8] = {caption(LblDate, k), caption(LblAll, k), caption(LblPD, k), caption(LblBlood, k),
            caption(LblAve, k), caption(LblGP0, k), caption(LblGP1, k), caption(LblGP2, k)};
        for (int c = 0; c < 8; ++c)
            text(x0 + kSummaryColumns[c].x, textTop, kSummaryColumns[c].width, 0, figures[c], 9, 2);
    }

    penWidth(8);
    box(left, top, left + 163, top + 13);
    penWidth(4);
    line(left, top + 3.4f, left + 163, top + 3.4f);
    penWidth(1);
    line(left, top + 8.2f, left + 163, top + 8.2f);
    for (float x : {34.0f, 52.0f, 65.0f, 78.0f, 96.0f, 109.0f, 127.0f, 145.0f})
        line(left + x, top, left + x, top + 13);

    // The chart: pictures, grid over them, both stages' depth lines over
    // that; the window's own crowns are refreshed alongside.
    const float cx = left + 19;
    TryDrawingStep([&] { SetChartGeometry(cx, top + 17.5f, 1, 0, 13, 33, 64, 84, 144, 13, 7); });
    TryDrawingStep([&] { PrintToothPictures(pictureStatus, 3, 3, 3, 3); });
    TryDrawingStep([&] { PrintChartGrid(1, 1, 1, 1); });
    for (int k = first; k <= first + 1; ++k)
        TryDrawingStep([&] { PrintChartExamValues(tStage[k], colour[size_t(k)], qint16(k), 13); });
    TryDrawingStep([&] { DrawStageToothImages(half); });

    // The rows between and around the charts.
    float y = top + 13;
    TryDrawingStep([&] { PrintChartMobilityRow(cx, y, kColumnWidth, 4.5f, mobility, true); });
    y += 4.5f;
    penWidth(1);
    box(cx, y, cx + 144, y + 20);
    y += 20;
    TryDrawingStep([&] { PrintFurcationRow(cx, y, kColumnWidth, 6, furcation, true, gFurcationKind); });
    y += 6;
    penWidth(1);
    box(cx, y, cx + 144, y + 20);
    y += 20;
    TryDrawingStep([&] { PrintToothNumberRow(cx, y, kColumnWidth, 5, gToothName); });
    y += 5;
    penWidth(1);
    box(cx, y, cx + 144, y + 20);
    y += 20;
    TryDrawingStep([&] { PrintFurcationRow(cx, y, kColumnWidth, 6, furcation, false, gFurcationKind); });
    y += 6;
    penWidth(1);
    box(cx, y, cx + 144, y + 20);
    y += 20;
    TryDrawingStep([&] { PrintChartMobilityRow(cx, y, kColumnWidth, 4.5f, mobility, false); });

    // Marks of each stage that has an examination, on the window's strips
    // and on the page.
    for (int k = first; k <= first + 1; ++k) {
        if (tStage[k].nExist != -1)
            continue;
        TryDrawingStep([&] { DrawBleedingMarks(qint16(k)); });
        const TStageData &stage = tStage[k];
        TryDrawingStep([&] {
            PrintBleedingMarks(cx, top + 30.5f, top + 50.5f, top + 81.5f, top + 101.5f, kColumnWidth, stage.nBui,
                stage.bBlood, stage.bHainou, qint16(k), colour[size_t(k)]);
        });
    }

    // Block frame over the contents.
    penWidth(8);
    box(left, top, left + 163, top + 119);
    y = top + 13;
    penWidth(4);
    for (float d : {0.0f, 4.5f, 50.5f, 55.5f, 101.5f})
        line(left, y + d, left + 163, y + d);
    line(left + 19, y, left + 19, y + 106);
    penWidth(2);
    for (float d : {24.5f, 30.5f, 75.5f, 81.5f})
        line(left, y + d, left + 19, y + d);
    line(left + 7, y, left + 7, y + 50.5f);
    line(left + 7, y + 55.5f, left + 7, y + 106);
    const float rowNames[4][2] = {{4.5f, 24.5f}, {30.5f, 50.5f}, {55.5f, 75.5f}, {81.5f, 101.5f}};
    for (const auto &span : rowNames)
        line(left + 14, y + span[0], left + 14, y + span[1]);

    // Row labels, the mobility heading, the depth scale.
    face(QStringLiteral("ＭＳ Ｐゴシック"));
    for (const Label &label : kFirstColumn)
        text(left, y + label.top, label.width, label.height, QString::fromUtf8(label.text), label.size, 2);
    const QString heading = caption(LblMOBH, half);
    text(left + 7, y, 12, 4.5f, heading, 8, 2);
    text(left + 7, y + 101.5f, 12, 4.5f, heading, 8, 2);
    for (const Label &label : kSecondColumn)
        text(left + 7, y + label.top, label.width, label.height, QString::fromUtf8(label.text), label.size, 2);
    for (const auto &chart : kScaleTops) {
        for (int i = 0; i < 4; ++i)
            text(left + 14, y + chart[i], 4.4f, 0, QString::fromLatin1(kScaleTexts[i]), 7, 1);
    }
}
