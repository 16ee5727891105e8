/*
 * Draws a stage on the printer from the same working data and summary figures as the preview, but
 * with its own measures and row printers. PrintExamDataBlock places the rows, the tooth grid, the
 * summary and then the lines. Its steps are separate, so a refused one does not stop the rest,
 * while PrintExamSummary lets a failure through to its caller.
 */
#include "DataSheetPrint.h"

#include "DataSheetBlock.h"
#include "DataSheetRows.h"
#include "FurcationRowPrint.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "SheetCanvas.h"
#include "State.h"
#include "VbCompat.h"

using platform::Canvas;

namespace {

constexpr quint32 kBlack = 0;

// Block geometry in millimetres.
constexpr float kRowHeight = 6.8f;
constexpr float kColumn = 8.0f;
constexpr float kBlockWidth = 187.0f;
// Nine rows of 6.8 mm make up this height; changing one of the two without the other would pull
// the frame away from the rows.
constexpr float kBlockHeight = 61.2f;
constexpr float kSummaryLeft = 148.0f;
// Eleven summary rows divide the same 61.2 mm, so their lines do not coincide with those of the
// tooth rows.
constexpr float kSummaryPitch = 5.5636363f; // 61.2 / 11 in single precision

const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");

Canvas &page()
{
    return platform::printer();
}

// A black text with its top-left corner at (x, y) in a box w wide.
void printLeft(float x, float y, float w, const QString &text, float size)
{
    PrintTextBox(x, y, w, 0, text, false, size, 0, kBlack, 0);
}

} // namespace

// Used for line widths, where the lower bound of one pixel keeps a thin line from rounding to
// nothing. At 600 dpi, 0.3 mm is 7.09 pixels and gives 7.
qint16 PrinterMmToPixels(float mm)
{
    const float pixels = float(page().scaleX(mm, Canvas::vbMillimeters, Canvas::vbPixels));
    const qint16 rounded = platform::cInt(pixels);
    return rounded == 0 ? 1 : rounded;
}

void PrintExamSummary(float left, float top, const TStageData &stage)
{
    if (stage.nExist != -1)
        return;
    const ExamSummaryFigures f = MakeExamSummaryFigures(stage);
    for (int i = 0; i < 11; ++i) {
        const float rowTop = top + kSummaryPitch * float(i);
        checkSetting(gCanvas().setFontName(kPGothic));
        if (i != 9) {
            checkSetting(page().setFontName(kPGothic));
            printLeft(left + 0.7f, rowTop + 1.4f, 15, f.captions[i], 8);
            // The first value is free text in the proportional face; the figures below it use the
            // fixed pitch.
            checkSetting(page().setFontName(i == 0 ? kPGothic : kGothic));
            printLeft(left + 16, rowTop + 1.4f, 24, f.values[i], 9);
            continue;
        }
        checkSetting(page().setFontName(kGothic));
        // The sums carry leading blanks up to six characters, which take the width of digits in
        // the fixed-pitch face, so the unit can start at a fixed distance.
        for (const auto &[name, sum, offset] :
            {std::tuple(QStringLiteral("PISA"), f.pisa, 0.1f), std::tuple(QStringLiteral("PESA"), f.pesa, 2.7f)}) {
            printLeft(left + 0.7f, rowTop + offset, 15, name, 8);
            printLeft(left + 16, rowTop + offset, 24, sum, 8.5f);
            // mm² as two letters and a small raised 2 on the same top.
            printLeft(left + 25.6f, rowTop + offset, 24, QStringLiteral("m"), 8.5f);
            printLeft(left + 27.3f, rowTop + offset, 24, QStringLiteral("m"), 8.5f);
            printLeft(left + 29.1f, rowTop + offset, 24, QStringLiteral("2"), 4);
        }
    }
}

// Rows mirror each other around row 4, as in the preview. The labels on the left take 20 mm, the
// sixteen columns of 8 mm reach to 148 mm, and the summary fills the remaining 39 mm.
void PrintExamDataBlock(float left, float top, const TStageData &stage)
{
    Canvas &p = page();
    const float x0 = left;
    const float y0 = top;
    const float cx = x0 + 20;
    const ExamBlockData d = MakeExamBlockData(stage);
    const auto rowTop = [&](int row) { return y0 + kRowHeight * float(row); };

    const quint32 suppurationColor = gSubExam[0] ? quint32(gSubExam[0]->GetColorByValue(0, 2)) : kBlack;

    // Sets the font once for both rows of a pair. The letters drawn afterwards rely on it, so they
    // have to follow their labels before a row printer runs.
    const auto labels = [&](const QString &text, int upperRow, int lowerRow) {
        TryDrawingStep([&] { p.setFontName(kPGothic); });
        for (int row : {upperRow, lowerRow})
            TryDrawingStep([&] { printLeft(x0 + 1, rowTop(row) + 2, 20, text, 8); });
    };
    const auto letters = [&](int row, const QString &upper, const QString &lower) {
        TryDrawingStep([&] { printLeft(x0 + 17, rowTop(row) + 0.2f, 20, upper, 8); });
        TryDrawingStep([&] { printLeft(x0 + 17, rowTop(row) + 3.4f, 20, lower, 8); });
    };

    labels(QStringLiteral("PCR"), 0, 8);
    // These row printers take the upper flag as a Visual Basic truth value: -1 for teeth 0-15 and
    // 0 for teeth 16-31. PrintFurcationRow takes a C++ bool instead.
    PrintPlaqueRow(cx, rowTop(0), kColumn, kRowHeight, d.plaque, d.plaqueUnTreat, -1);
    PrintPlaqueRow(cx, rowTop(8), kColumn, kRowHeight, d.plaque, d.plaqueUnTreat, 0);
    labels(QStringLiteral("動揺度"), 1, 7);
    PrintMobilityRow(cx, rowTop(1), kColumn, kRowHeight, d.mobility, -1, 0);
    PrintMobilityRow(cx, rowTop(7), kColumn, kRowHeight, d.mobility, 0, 0);
    labels(QStringLiteral("根分岐部病変"), 2, 6);
    PrintFurcationRow(cx, rowTop(2), kColumn, kRowHeight, d.furcation, true, gFurcationKind);
    PrintFurcationRow(cx, rowTop(6), kColumn, kRowHeight, d.furcation, false, gFurcationKind);
    labels(QStringLiteral("PPD"), 3, 5);
    letters(3, QStringLiteral("B"), QStringLiteral("P"));
    letters(5, QStringLiteral("L"), QStringLiteral("B"));
    PrintPocketRows(cx, rowTop(3), kColumn, kRowHeight, d.ppd, d.blood, d.hainou, -1, 0, suppurationColor);
    PrintPocketRows(cx, rowTop(5), kColumn, kRowHeight, d.ppd, d.blood, d.hainou, 0, 0, suppurationColor);

    // The factor 0.68 makes the ten units of the grid 6.8 mm high, exactly one row, and 0.8 gives
    // columns of 8 mm.
    PrintToothGrid(cx, rowTop(4), 0.8f, 0.68f, d.names, d.colors);

    // A failing summary ends there; the lines below still frame the block.
    TryDrawingStep([&] { PrintExamSummary(x0 + kSummaryLeft, y0, stage); });

    // Back to a single pixel for the inner lines, whatever width the steps before have left.
    TryDrawingStep([&] { p.setDrawWidth(1); });
    for (int r = 0; r <= 8; ++r)
        TryDrawingStep([&] { checkDrawing(p.line(x0, rowTop(r), x0 + 20, rowTop(r), kBlack)); });
    for (int r = 0; r <= 10; ++r) {
        const float ry = y0 + kSummaryPitch * float(r);
        TryDrawingStep([&] { checkDrawing(p.line(x0 + kSummaryLeft, ry, x0 + kBlockWidth, ry, kBlack)); });
    }
    // The divider lies 15.3 mm into the summary, just before the values, which start at 16 mm.
    TryDrawingStep([&] { checkDrawing(p.line(x0 + 163.3f, y0, x0 + 163.3f, y0 + kBlockHeight, kBlack)); });

    // The width is converted from millimetres, so the frames look equally heavy at any printer
    // resolution.
    TryDrawingStep([&] { p.setDrawWidth(PrinterMmToPixels(0.3f)); });
    TryDrawingStep([&] { checkDrawing(p.box(x0, y0, x0 + kBlockWidth, y0 + kBlockHeight, kBlack)); });
    TryDrawingStep([&] { p.setDrawWidth(PrinterMmToPixels(0.3f)); });
    TryDrawingStep([&] { checkDrawing(p.box(cx, y0, x0 + kSummaryLeft, y0 + kBlockHeight, kBlack)); });
}
