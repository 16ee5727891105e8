/*
 * Prints one blank chart block, a form whose figures are left to be written by hand, at a given
 * corner in millimetres. It reads headings, captions, mobility texts and strip pictures from the
 * window's controls, so the blank charts must be on the window before the call, as
 * BtnBlankPrint_Click arranges. The summary table comes first, then the strips and tooth rows from
 * top to bottom, then the frame and the labels. Font face and pen width carry over from step to
 * step, so each group sets its own before drawing.
 */
#include "DFrmChartDR.h"

#include "BlankRowPrint.h"
#include "ChartStrip.h"
#include "LegendLine.h"
#include "PrintSteps.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"
#include "State.h"

#include <QLabel>

using namespace printstep;

namespace {

// The sizes depend on each other: 19 for the label columns plus 16 cells of 9 gives the width of
// 163. The bands under the 13 high table, 4.5 + 20 + 6 + 20 + 5 + 20 + 6 + 20 + 4.5, bring the
// height to 119. Changing one band means moving all offsets below it.
constexpr float kWidth = 163.0f;
constexpr float kHeight = 119.0f;
constexpr float kTeethLeft = 19.0f;
constexpr float kCellWidth = 9.0f;

const QString kLabelFace = QStringLiteral("ＭＳ Ｐゴシック");
// The gap between the brackets is the room for the handwritten figure.
const QString kPercent = QStringLiteral("(      %)");

struct BoxText
{
    const char *text; // nullptr: the half's mobility heading
    float x, y, w, h, points;
};

// The label column, centred in their boxes: the side of each strip stacked
// character by character, the jaw in the furcation rows, the row names.
const BoxText kLabels[] = {
    {"MOB", 0, 13, 7, 4.5f, 9},
    {"頬", 0, 23.2f, 7, 4.5f, 9},
    {"側", 0, 27.3f, 7, 4.5f, 9},
    {"上顎", 0, 37.5f, 7, 6, 9},
    {"口", 0, 47, 7, 4.5f, 9},
    {"蓋", 0, 51.3f, 7, 4.5f, 9},
    {"側", 0, 55.6f, 7, 4.5f, 9},
    {"歯番", 0, 63.5f, 19, 5, 9},
    {"舌", 0, 74.2f, 7, 4.5f, 9},
    {"側", 0, 78.1f, 7, 4.5f, 9},
    {"下顎", 0, 88.5f, 7, 6, 9},
    {"頬", 0, 99.2f, 7, 4.5f, 9},
    {"側", 0, 103.1f, 7, 4.5f, 9},
    {"MOB", 0, 114.5f, 7, 4.5f, 9},
    {nullptr, 7, 13, 12, 4.5f, 9},
    {nullptr, 7, 114.5f, 12, 4.5f, 9},
    {"PD", 7, 22.5f, 7, 4.5f, 9},
    {"BOP", 7, 31.2f, 7, 4.5f, 9},
    {"Furcation", 7, 37.5f, 12, 6, 7},
    {"BOP", 7, 45, 7, 4.5f, 9},
    {"PD", 7, 54, 7, 4.5f, 9},
    {"PD", 7, 73.3f, 7, 4.5f, 9},
    {"BOP", 7, 82.5f, 7, 4.5f, 9},
    {"Furcation", 7, 88.5f, 12, 6, 7},
    {"BOP", 7, 96, 7, 4.5f, 9},
    {"PD", 7, 105.2f, 7, 4.5f, 9},
};

// The depth scale beside the strips, right-aligned in 8 points.
const std::pair<const char *, float> kScaleMarks[]
    = {{"10", 19.2f}, {"0", 29}, {"0", 49.3f}, {"10", 59.3f}, {"10", 70.1f}, {"0", 80.1f}, {"0", 100.3f}, {"10", 110}};

// A label that does not exist prints as empty text.
QString caption(const QLabel *label)
{
    return label ? label->text() : QString();
}

} // namespace

void DFrmChartDR::PrintBlankChartBlock(float left, float top, qint16 half)
{
    if (half < 0 || half > 1)
        return;
    const float X = left;
    const float Y = top;

    ToothCaptions mobility;
    // Half 1 reads labels 32 to 63, so its tooth 5 comes from label 37.
    for (int i = 0; i < 32; ++i)
        mobility[size_t(i)] = caption(LblMOB[size_t(half * 32 + i)]);
    // Both halves take their grey cells from the first visit.
    const FurcationValues furcation = tStage[0].bFurcation;
    FurcationKinds kinds;
    // std::copy does not check the target's size, so the global tables must not hold more entries
    // than the local arrays.
    std::copy(gFurcationKind.begin(), gFurcationKind.end(), kinds.begin());
    ToothCaptions toothNames;
    std::copy(gToothName.begin(), gToothName.end(), toothNames.begin());

    // The summary table: headings, and per stage its colour, caption and
    // units, the figures left for the pen.
    face(kLabelFace);
    // Each place is the column's left offset and its width. They join without gaps, from 34 + 18 =
    // 52 up to 145 + 18 = 163, the block's right edge, and must agree with the vertical rules
    // drawn below.
    const std::pair<QString, std::pair<float, float>> headings[] = {
        {QStringLiteral("検査日"), {34, 18}},
        {QStringLiteral("総歯数"), {52, 13}},
        {QStringLiteral("PD総数"), {65, 13}},
        {QStringLiteral("出血"), {78, 18}},
        {QStringLiteral("PD平均"), {96, 13}},
        {caption(LblGPH0[size_t(half)]), {109, 18}},
        {caption(LblGPH1[size_t(half)]), {127, 18}},
        {caption(LblGPH2[size_t(half)]), {145, 18}},
    };
    for (const auto &[heading, place] : headings)
        text(X + place.first, Y + 0.2f, place.second, 0, heading, 9, 2);

    for (int j = 0; j < 2; ++j) {
        // The second stage of half 1, for example, is slot 3, with its colour line at Y + 10.5 and
        // its texts at Y + 9.
        const int slot = half * 2 + j;
        const float legendY = Y + 5.5f + 5.0f * float(j);
        const float rowY = Y + 4.0f + 5.0f * float(j);
        penWidth(10);
        TryDrawingStep([&] {
            const LegendLine *legend = LineChart[size_t(slot)];
            // Leaves the step by an exception, as a failed drawing does, before the null pointer
            // could be used.
            if (!legend)
                throw 0;
            checkDrawing(platform::printer().line(X + 1, legendY, X + 6, legendY, legend->BorderColor()));
        });
        penWidth(1);
        text(X + 7, rowY, 30, 0, caption(LblStage[size_t(slot)]), 9, 0);
        text(X + 52, rowY, 12.5f, 0, QStringLiteral("歯"), 9, 1);
        face(kLabelFace);
        // Right-aligned in a box half a millimetre narrower than the column, which keeps the text
        // off the rule at 96.
        text(X + 78, rowY, 17.5f, 0, kPercent, 9, 1);
        text(X + 96, rowY, 12.5f, 0, QStringLiteral("㎜"), 9, 1);
        for (float x : {109.0f, 127.0f, 145.0f})
            text(X + x, rowY, 17.5f, 0, kPercent, 9, 1);
    }

    penWidth(5);
    box(X, Y, X + kWidth, Y + 13);
    penWidth(3);
    line(X, Y + 3.4f, X + kWidth, Y + 3.4f);
    penWidth(1);
    line(X, Y + 8.2f, X + kWidth, Y + 8.2f);
    for (float x : {34.0f, 52.0f, 65.0f, 78.0f, 96.0f, 109.0f, 127.0f, 145.0f})
        line(X + x, Y, X + x, Y + 13);

    // The chart area: each strip as the window shows it, stretched to its band.
    const float rowsLeft = X + kTeethLeft;
    auto strip = [&](int k, float y) {
        TryDrawingStep([&] {
            ChartStrip *picture = PicPocket[size_t(half * 4 + k)];
            if (!picture)
                throw 0;
            // The picture is stretched to 144 by 20 millimetres whatever its pixel size, so the 16
            // tooth columns fall on the 9 millimetre cells of the rows between the strips.
            checkDrawing(platform::printer().paintPicture(picture->image(), rowsLeft, Y + y, 16 * kCellWidth, 20));
        });
        // Outside the guarded step, so the band gets its outline even when its picture fails.
        penWidth(1);
        box(rowsLeft, Y + y, X + kWidth, Y + y + 20);
    };
    // Rows and strips follow the bands downward, each starting where the one before ends. The flag
    // is true for the upper jaw's rows and false for the lower's.
    TryDrawingStep([&] { PrintBlankMobilityRow(rowsLeft, Y + 13, kCellWidth, 4.5f, mobility, true); });
    strip(0, 17.5f);
    TryDrawingStep([&] { PrintBlankFurcationRow(rowsLeft, Y + 37.5f, kCellWidth, 6, furcation, true, kinds); });
    strip(1, 43.5f);
    TryDrawingStep([&] { PrintBlankToothNumberRow(rowsLeft, Y + 63.5f, kCellWidth, 5, toothNames); });
    strip(2, 68.5f);
    TryDrawingStep([&] { PrintBlankFurcationRow(rowsLeft, Y + 88.5f, kCellWidth, 6, furcation, false, kinds); });
    strip(3, 94.5f);
    TryDrawingStep([&] { PrintBlankMobilityRow(rowsLeft, Y + 114.5f, kCellWidth, 4.5f, mobility, false); });

    // The frame.
    penWidth(5);
    // Drawn after the strips, so that the rules lie over the edges of the pictures.
    box(X, Y, X + kWidth, Y + kHeight);
    penWidth(3);
    for (float y : {13.0f, 17.5f, 63.5f, 68.5f, 114.5f})
        line(X, Y + y, X + kWidth, Y + y);
    line(X + kTeethLeft, Y + 13, X + kTeethLeft, Y + kHeight);
    penWidth(2);
    for (float y : {37.5f, 43.5f, 88.5f, 94.5f})
        line(X, Y + y, X + kTeethLeft, Y + y);
    // Broken between 63.5 and 68.5, where the tooth-number label takes the full 19 millimetres.
    line(X + 7, Y + 13, X + 7, Y + 63.5f);
    line(X + 7, Y + 68.5f, X + 7, Y + kHeight);
    // The scale column exists only beside the four strips; in the mobility and furcation rows the
    // label runs from 7 to 19 across it.
    for (const auto &[from, to] : {std::pair {17.5f, 37.5f}, {43.5f, 63.5f}, {68.5f, 88.5f}, {94.5f, 114.5f}})
        line(X + 14, Y + from, X + 14, Y + to);

    face(kLabelFace);
    const QString heading = caption(LblMOBH[size_t(half)]);
    for (const BoxText &label : kLabels) {
        const QString s = label.text ? QString::fromUtf8(label.text) : heading;
        text(X + label.x, Y + label.y, label.w, label.h, s, label.points, 2);
    }
    // Zero stands on the crown side of each strip, so the order turns from one to the next: 10
    // above 0 in the first strip, 0 above 10 in the second.
    for (const auto &[mark, y] : kScaleMarks)
        text(X + 14, Y + y, 4.4f, 0, QString::fromUtf8(mark), 8, 1);
}
