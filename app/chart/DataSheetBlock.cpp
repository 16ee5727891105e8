/*
 * Turns one examination stage into plain arrays and summary strings and draws them on gCanvas as a
 * block of 184 x 63 mm. MakeExamBlockData supplies the tooth rows, MakeExamSummaryFigures supplies
 * the table on the right, and DrawExamDataBlock places both. Teeth 0-15 form the upper half and
 * 16-31 the lower, so a row drawer maps column i to tooth i or i + 16, and site s of tooth t lies
 * at t * 6 + s. The drawers share the canvas's font, colours, fill style and scale mode, so what
 * one leaves set is still in force for the next.
 */
#include "DataSheetBlock.h"

#include "PeriodontalMeasures.h"
#include "CExamData.h"
#include "PictureBasicModule.h"
#include "SheetCanvas.h"
#include "State.h"
#include "VbCompat.h"

#include <QPolygon>

using platform::Canvas;

namespace {

// Colours are held as 0xBBGGRR with red in the lowest byte, so 0x0000FF is red and not blue.
constexpr quint32 kBlack = 0x000000;
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGrey = 13684944; // RGB 208, 208, 208
constexpr quint8 kNone = ExamNoValue;

// The P face is proportional and suits running text. The plain Gothic face has a fixed pitch, so
// digits and leading blanks line up in columns.
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kMincho = QStringLiteral("ＭＳ 明朝");

// Screen geometry of a block.
constexpr float kRow = 7.0f;
// Eleven summary rows share the height of nine tooth rows of 7 mm, so both parts of the block end
// on the same line.
constexpr float kPitch = 5.7272725f; // 63 / 11 in single precision

// Any byte from 0x80 to 0xFF counts as not recorded, while 0 is a recorded value. This differs
// from a comparison with kNone, which matches a single value.
bool noValue(quint8 v)
{
    return (v & 0x80) != 0;
}

// Looks the canvas up at each use instead of keeping a reference, so the drawers follow whatever
// gCanvas returns at that moment.
Canvas &cv()
{
    return gCanvas();
}

// Both lines pass their colour themselves, so they come out black whatever fore colour an earlier
// fill has left.
void diagonals(float left, float y, float cw, float rh)
{
    TryDrawingStep([&] { checkDrawing(cv().line(left, y, left + cw, y + rh, kBlack)); });
    TryDrawingStep([&] { checkDrawing(cv().line(left + cw, y, left, y + rh, kBlack)); });
}

// A text in a position box at no more than limit points: a fitted size above
// the limit prints at the limit without fitting.
void boundedText(float x, float y, float w, float h, float boundW, float boundH, const QString &text, float limit,
    quint32 color)
{
    // Fitting stays on when the measuring fails, so the text is still drawn. With a limit of 9, a
    // measured size of 11 turns fitting off and prints at 9, while a measured 7 keeps fitting on.
    bool fit = true;
    TryDrawingStep([&] {
        // The bounds are rounded to whole numbers for the measuring, so a third of an 8 mm cell,
        // 2.67, is measured as 3. They are separate from the position box because a caller may fit
        // to a wider area than it positions in.
        const double fitted = FitFontSize(platform::cLng(boundW), platform::cLng(boundH), text);
        if (fitted > limit) {
            checkSetting(cv().setFontSize(limit));
            fit = false;
        }
    });
    TryDrawingStep([&] { checkSetting(cv().setFontTransparent(true)); });
    TryDrawingStep([&] { DrawTextInBox(x, y, w, h, text, fit, limit, 2, color); });
}

// Takes its points in pixels, unlike the millimetres used for lines and boxes. It leaves a solid
// fill and the given fore colour set, so a caller has to reset both before it draws outlines.
void fillPolygon(const QPolygon &points, quint32 color)
{
    TryDrawingStep([&] { checkSetting(cv().setFillStyle(Canvas::vbFSSolid)); });
    TryDrawingStep([&] { checkSetting(cv().setFillColor(color)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(color)); });
    TryDrawingStep([&] { checkDrawing(cv().polygon(points)); });
}

} // namespace

// ---- Working data and figures -------------------------------------------------------

quint32 ToothCellColor(qint16 nStatus)
{
    // The first matching bit decides: a word with both 0x2000 and 0x8000 gets the light yellow
    // 0x80FFFF, and its 0x8000 bit has no effect. Changing the order of the tests changes the
    // colour of such teeth.
    const quint16 word = quint16(nStatus);
    if (word & 0x2000)
        return 0x80FFFF;
    if (word & 0x4000)
        return 0xC0C0FF;
    if (word & 0x1000)
        return 0xE080E0;
    if (word & 0x8000)
        return 0xFF8080;
    return 0xFFFFFF;
}

// Gathers what the tooth rows need in one place, so the preview and the printed sheet work from
// the same values. Names and colours are not stored in the stage but derived here from each
// tooth's status word.
ExamBlockData MakeExamBlockData(const TStageData &stage)
{
    ExamBlockData data;
    data.ppd = stage.bPpd;
    data.blood = stage.bBlood;
    data.hainou = stage.bHainou;
    data.furcation = stage.bFurcation;
    data.mobility = stage.bMobility;
    data.plaque = stage.bPlaque;
    data.plaqueUnTreat = stage.bPlaqueUnTreat;
    data.status = stage.nBui;
    for (int t = 0; t < ExamToothCount; ++t) {
        // Both name tables use the same tooth index, so bit 0x400 changes the text of a column and
        // not its position.
        data.names[t] = (quint16(stage.nBui[t]) & 0x400) ? gToothNameDeciduous[t] : gToothName[t];
        data.colors[t] = ToothCellColor(stage.nBui[t]);
    }
    return data;
}

// 12.34 becomes "12.3" with two blanks in front, and 1234.56 becomes "1234.6" with none. A longer
// text is returned whole, so a large sum widens the column instead of losing digits.
QString FormatAreaSum(double sum)
{
    const QString text = platform::vbFormat(sum, QStringLiteral("0.0"));
    return text.size() >= 6 ? text : QString(6 - text.size(), u' ') + text;
}

// Computes the figures in separate passes over the teeth: counts and depths first, then bleeding,
// then plaque. The area sums need both the depths and the bleeding array, so they come after the
// passes that fill them.
ExamSummaryFigures MakeExamSummaryFigures(const TStageData &stage)
{
    ExamSummaryFigures f;
    // Each class ends one below the next limit. Limits of 1, 4 and 6 would give the captions
    // 1-3mm, 4-5mm and 6mm以上.
    const qint32 g0 = gSubExam[0] ? gSubExam[0]->GradationPart(0) : 0;
    const qint32 g1 = gSubExam[0] ? gSubExam[0]->GradationPart(1) : 0;
    const qint32 g2 = gSubExam[0] ? gSubExam[0]->GradationPart(2) : 0;
    f.captions = {QStringLiteral("ステージ"), QStringLiteral("検査日"), QStringLiteral("現在歯数"),
        QStringLiteral("ｲﾝﾌﾟﾗﾝﾄ数"), QStringLiteral("PPD平均"), QStringLiteral("%1-%2mm").arg(g0).arg(g1 - 1),
        QStringLiteral("%1-%2mm").arg(g1).arg(g2 - 1), QStringLiteral("%1mm以上").arg(g2), QStringLiteral("BOP(+)率"),
        QString(), QStringLiteral("PCR")};

    f.values[0] = stage.szCommentDR;
    f.values[1] = platform::vbFormatDate(stage.dExamDate, QStringLiteral("yyyy/mm/dd"));

    int present = 0;
    int implants = 0;
    // Starts with all sites empty and takes over present teeth only, so depths still stored for an
    // absent tooth reach neither the pocket summary nor the area sums.
    ExamValues depths;
    depths.fill(kNone);
    for (int t = 0; t < ExamToothCount; ++t) {
        if (IsToothPresent(stage.nBui[t])) {
            ++present;
            for (int s = 0; s < ExamSitesPerTooth; ++s)
                depths[t * 6 + s] = stage.bPpd[t * 6 + s];
        }
        // Stands outside the presence test, so the implant count depends on this bit alone.
        if (quint16(stage.nBui[t]) & 0x2000)
            ++implants;
    }
    f.values[2] = QString::number(present);
    f.values[3] = QString::number(implants);

    QString total, mean, band1, band2, band3;
    MakePocketSummary(depths, qint16(g1), qint16(g2), 1, total, mean, band1, band2, band3);
    f.values[4] = mean + QStringLiteral("㎜(") + total + QStringLiteral("点)");
    f.values[5] = band1;
    f.values[6] = band2;
    f.values[7] = band3;

    int sites = 0;
    int positive = 0;
    ExamValues bleeding {};
    for (int t = 0; t < ExamToothCount; ++t) {
        if (!IsToothPresent(stage.nBui[t]))
            continue;
        for (int s = 0; s < ExamSitesPerTooth; ++s) {
            const int n = t * 6 + s;
            // A site without a depth is left out of the denominator as well, so the rate refers to
            // measured sites and not to six sites per tooth.
            if (stage.bPpd[n] == kNone)
                continue;
            ++sites;
            positive += stage.bBlood[n] == 1;
            bleeding[n] = stage.bBlood[n];
        }
    }
    // 5 bleeding sites out of 48 give "5 (10.4%)". Without a measured site the value stays empty,
    // which also avoids a division by zero.
    if (sites >= 1)
        f.values[8] = QStringLiteral("%1 (%2%)").arg(positive).arg(
            platform::vbFormat(positive * 100.0 / sites, QStringLiteral("#0.0")));

    ToothAreas pesa {};
    ToothAreas pisa {};
    CalcToothPesa(depths, bleeding, pesa, pisa);
    // The element behind the last tooth, at index ExamToothCount, carries the sum over the teeth.
    f.pisa = FormatAreaSum(pisa[ExamToothCount]);
    f.pesa = FormatAreaSum(pesa[ExamToothCount]);

    int faces = 0;
    int marked = 0;
    for (int t = 0; t < ExamToothCount; ++t) {
        if (!IsToothPresent(stage.nBui[t]) || noValue(stage.bPlaque[t]))
            continue;
        // Each tooth with a recorded plaque byte adds four faces, one for each of its low four
        // bits, so a byte of 5 marks two of them. 12 marked faces on 20 teeth give 12 * 100 / 80,
        // or "15.0%".
        faces += 4;
        for (quint8 bit : {1, 2, 4, 8})
            marked += (stage.bPlaque[t] & bit) != 0;
    }
    // With no face to count the text is a plain 0%, whereas the bleeding rate above stays empty in
    // the same situation.
    f.values[10] = faces >= 1 ? platform::vbFormat(marked * 100.0 / faces, QStringLiteral("#0.0")) + u'%'
                              : QStringLiteral("0%");
    return f;
}

// ---- Rows -------------------------------------------------------------------------------

void DrawToothGrid(float x, float y, float sx, float sy, const std::array<QString, ExamToothCount> &names,
    const std::array<quint32, ExamToothCount> &colors)
{
    // Remembered before the first change, because every column switches to a transparent fill for
    // its outlines and then puts this style back.
    const int fillStyle = cv().fillStyle();
    TryDrawingStep([&] { checkSetting(cv().setFontTransparent(true)); });
    TryDrawingStep([&] { checkSetting(cv().setDrawWidth(1)); });
    TryDrawingStep([&] { checkDrawing(cv().box(x, y, x + 160 * sx, y + 10 * sy, kBlack)); });
    TryDrawingStep([&] { checkSetting(cv().setFontBold(true)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    for (int i = 0; i < 16; ++i) {
        // Positions are counted in units of a 160 x 10 grid and scaled by sx and sy. With 0.8 and
        // 0.7 a column is 8 mm wide, and its upper and lower cells are 3.5 mm high each.
        const float l = x + float(i) * 10 * sx;
        const float r = x + float(i + 1) * 10 * sx;
        const float m = y + 5 * sy;
        const float b = y + 10 * sy;
        // The coloured boxes come before the names, which they would otherwise paint over.
        TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, r, m, colors[i])); });
        TryDrawingStep([&] { checkDrawing(cv().filledBox(l, m, r, b, colors[i + 16])); });
        TryDrawingStep([&] { checkSetting(cv().setFontName(kPGothic)); });
        TryDrawingStep([&] { DrawTextInBox(l, y, r - l, m - y, names[i], false, 12 * sy, 2, kBlack); });
        TryDrawingStep([&] { DrawTextInBox(l, m, r - l, b - m, names[i + 16], false, 12 * sy, 2, kBlack); });
        // The outlines are drawn last and must not be filled, or they would cover the colour and
        // the name just drawn.
        TryDrawingStep([&] { checkSetting(cv().setFillStyle(Canvas::vbFSTransparent)); });
        TryDrawingStep([&] { checkDrawing(cv().box(l, y, r, m, kBlack)); });
        TryDrawingStep([&] { checkDrawing(cv().box(l, m, r, b, kBlack)); });
        TryDrawingStep([&] { checkSetting(cv().setFillStyle(fillStyle)); });
    }
    drawMidline(cv(), x + 80 * sx, y, y + 10 * sy, 2);
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(cv().setFontBold(false)); });
}

void DrawMobilityRow(float x, float y, float cw, float rh, const ToothValues &mobility, bool upper)
{
    TryDrawingStep([&] { checkSetting(cv().setScaleMode(Canvas::vbMillimeters)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(cv().setFontName(kGothic)); });
    for (int i = 0; i < 16; ++i) {
        const int t = upper ? i : i + 16;
        const float l = x + float(i) * cw;
        // A recorded 0 is printed as the digit 0; only a missing value turns the cell grey.
        if (noValue(mobility[t]))
            TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, l + cw, y + rh, kGrey)); });
        else
            TryDrawingStep(
                [&] { DrawTextInBox(l, y + rh / 6, cw, 0, QString::number(mobility[t]), false, 12, 2, kBlack); });
        drawCellEdges(cv(), l, y, l + cw, y + rh);
    }
    drawMidline(cv(), x + 8 * cw, y, y + rh, 2);
}

void DrawPocketRows(float x, float y, float cw, float rh, const ExamValues &ppd, const ExamValues &blood,
    const ExamValues &hainou, bool upper)
{
    // Fetched once for the whole row. Without a first sub-examination there is no colour table to
    // ask, so black is used.
    const quint32 suppuration = gSubExam[0] ? quint32(gSubExam[0]->GetColorByValue(0, 2)) : kBlack;
    TryDrawingStep([&] { checkSetting(cv().setScaleMode(Canvas::vbMillimeters)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(cv().setFontName(kGothic)); });
    TryDrawingStep([&] { checkSetting(cv().setFontTransparent(true)); });
    for (int i = 0; i < 16; ++i) {
        const int t = upper ? i : i + 16;
        const int q = t / 8;
        const float l = x + float(i) * cw;
        // One grey box replaces the six small ones only if all six depths equal kNone exactly.
        // Otherwise each site is judged on its own with noValue.
        bool allEmpty = true;
        for (int s = 0; s < 6; ++s)
            allEmpty = allEmpty && ppd[t * 6 + s] == kNone;
        if (allEmpty) {
            TryDrawingStep([&] { checkSetting(cv().setForeColor(kGrey)); });
            TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, l + cw, y + rh, kGrey)); });
        } else {
            for (int c = 0; c < 3; ++c) {
                for (int r = 0; r < 2; ++r) {
                    const float bl = l + float(c) * cw / 3;
                    const float bt = y + float(r) * rh / 2;
                    // SiteCodeAtCell turns a place in the cell, counted 0-2 above and 3-5 below,
                    // into the site's index for that quadrant. Column 9 of the upper row is tooth
                    // 9 in quadrant 1, so its lower right place reads 54 + SiteCodeAtCell(1, 5).
                    const int n = t * 6 + SiteCodeAtCell(q, c + 3 * r);
                    QString text;
                    quint32 color = kBlack;
                    if (noValue(ppd[n])) {
                        TryDrawingStep([&] { checkDrawing(cv().filledBox(bl, bt, bl + cw / 3, bt + rh / 2, kGrey)); });
                        text = QStringLiteral(" ");
                    } else {
                        text = QString::number(ppd[n]);
                        // Suppuration colours the background and bleeding colours the digit, so
                        // one site can show both. The background has to be painted before the
                        // digit.
                        if (hainou[n] == 1)
                            TryDrawingStep(
                                [&] { checkDrawing(cv().filledBox(bl, bt, bl + cw / 3, bt + rh / 2, suppuration)); });
                        color = blood[n] == 1 ? kRed : kBlack;
                    }
                    boundedText(bl, bt, cw / 3, rh / 2, cw / 3, rh / 2, text, 9, color);
                }
            }
        }
        drawCellEdges(cv(), l, y, l + cw, y + rh);
    }
    drawMidline(cv(), x + 8 * cw, y, y + rh, 2);
}

// Splits the cell at its centre into four triangles, in bit order top, left, right and bottom.
// Bits in unTreat take precedence: plaque 9 with unTreat 8 gives a red top and a grey bottom.
void DrawPlaqueMarks(float x, float y, float cw, float rh, quint8 plaque, quint8 unTreat)
{
    TryDrawingStep([&] { checkSetting(cv().setFillStyle(Canvas::vbFSSolid)); });
    qint16 x0 = 0, x1 = 0, xc = 0, y0 = 0, y1 = 0, yc = 0;
    // The corners and the centre are converted once and shared by the four triangles, so
    // neighbours meet on the same pixels despite the rounding.
    TryDrawingStep([&] { x0 = CanvasMmToPixelsX(x); });
    TryDrawingStep([&] { x1 = CanvasMmToPixelsX(x + cw); });
    TryDrawingStep([&] { xc = CanvasMmToPixelsX(x + cw / 2); });
    TryDrawingStep([&] { y0 = CanvasMmToPixelsY(y); });
    TryDrawingStep([&] { y1 = CanvasMmToPixelsY(y + rh); });
    TryDrawingStep([&] { yc = CanvasMmToPixelsY(y + rh / 2); });
    const std::array<QPolygon, 4> faces = {
        QPolygon({QPoint(x0, y0), QPoint(xc, yc), QPoint(x1, y0)}),
        QPolygon({QPoint(x0, y0), QPoint(xc, yc), QPoint(x0, y1)}),
        QPolygon({QPoint(x1, y0), QPoint(xc, yc), QPoint(x1, y1)}),
        QPolygon({QPoint(x0, y1), QPoint(xc, yc), QPoint(x1, y1)}),
    };
    for (int f = 0; f < 4; ++f) {
        const quint8 bit = quint8(1 << f);
        if (unTreat & bit)
            fillPolygon(faces[f], kGrey);
        else if (plaque & bit)
            fillPolygon(faces[f], kRed);
    }
    TryDrawingStep([&] { checkSetting(cv().setScaleMode(Canvas::vbMillimeters)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    // Drawn after the fills, which would otherwise hide the lines between the faces.
    diagonals(x, y, cw, rh);
    // fillPolygon leaves a solid fill behind; resetting it keeps later boxes from being filled.
    TryDrawingStep([&] { checkSetting(cv().setFillStyle(Canvas::vbFSTransparent)); });
}

void DrawPlaqueRow(float x, float y, float cw, float rh, const ToothValues &plaque, const ToothValues &unTreat,
    bool upper)
{
    TryDrawingStep([&] { checkSetting(cv().setScaleMode(Canvas::vbMillimeters)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    for (int i = 0; i < 16; ++i) {
        const int t = upper ? i : i + 16;
        const float l = x + float(i) * cw;
        if (noValue(plaque[t])) {
            TryDrawingStep([&] { checkSetting(cv().setForeColor(kGrey)); });
            TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, l + cw, y + rh, kGrey)); });
            TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
            // An empty cell keeps its diagonals, so the four faces remain visible on the grey.
            diagonals(l, y, cw, rh);
        } else {
            DrawPlaqueMarks(l, y, cw, rh, plaque[t], unTreat[t]);
        }
        drawCellEdges(cv(), l, y, l + cw, y + rh);
    }
    drawMidline(cv(), x + 8 * cw, y, y + rh, 2);
}

// Divides each cell according to gFurcationKind: 3 gives three areas, 22 an upper and a lower
// half, 21 a left and a right half, and any other kind one undivided field. It does not set the
// scale mode, so the canvas must already be in millimetres, as the mobility rows leave it.
void DrawFurcationRow(float x, float y, float cw, float rh, const ExamValues &furcation, bool upper)
{
    const int fillStyle = cv().fillStyle();
    TryDrawingStep([&] { checkSetting(cv().setFillStyle(Canvas::vbFSTransparent)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(cv().setFontName(kMincho)); });
    // Moves the outer labels towards the middle of the cell, by 0.67 mm in an 8 mm cell, and
    // leaves the centre one in place.
    const std::array<float, 3> shift = {cw / 12, 0.0f, -cw / 12};
    for (int i = 0; i < 16; ++i) {
        const int t = upper ? i : i + 16;
        const int q = t / 8;
        const float l = x + float(i) * cw;
        std::array<bool, 6> empty {};
        std::array<QString, 6> label;
        bool allEmpty = true;
        for (int k = 0; k < 6; ++k) {
            // Labels and empty flags are kept by place in the cell and not by site code, so the
            // drawing below needs no knowledge of the quadrant.
            const quint8 v = furcation[t * 6 + SiteCodeAtCell(q, k)];
            empty[k] = noValue(v);
            allEmpty = allEmpty && empty[k];
            // A recorded 0 gives a blank label but does not count as empty, so its area stays
            // white, while a missing value is shown by grey.
            label[k] = v == 1 ? QStringLiteral("Ⅰ") : v == 2 ? QStringLiteral("Ⅱ") : v == 3 ? QStringLiteral("Ⅲ")
                                                                                           : QStringLiteral(" ");
            if (empty[k])
                label[k] = QStringLiteral(" ");
        }
        const qint16 kind = gFurcationKind[t];
        const auto molarLines = [&] {
            const float mx = l + cw / 2;
            // The upper lines meet at 0.6 of the row height, 4.2 mm down in a 7 mm row. The grey
            // polygons use the same point, so a change here has to be made there too.
            const float my = y + rh / 2 + rh / 10;
            TryDrawingStep([&] { checkDrawing(cv().line(l, y, mx, my, kBlack)); });
            TryDrawingStep([&] { checkDrawing(cv().line(mx, my, l + cw, y, kBlack)); });
            TryDrawingStep([&] { checkDrawing(cv().line(l + cw, y, mx, y + rh, kBlack)); });
        };
        // Shared by the empty cells, which show the division of their kind on the grey as well.
        const auto divisions = [&] {
            if (kind == 3)
                molarLines();
            else if (kind == 22)
                TryDrawingStep([&] { checkDrawing(cv().line(l, y + rh / 2, l + cw, y + rh / 2, kBlack)); });
            else if (kind == 21)
                TryDrawingStep([&] { checkDrawing(cv().line(l + cw / 2, y, l + cw / 2, y + rh, kBlack)); });
        };
        if (allEmpty) {
            TryDrawingStep([&] { checkSetting(cv().setForeColor(kGrey)); });
            TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, l + cw, y + rh, kGrey)); });
            TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
            divisions();
        } else if (kind == 3) {
            qint16 xl = 0, xm = 0, xr = 0, yt = 0, yc = 0, yb = 0;
            TryDrawingStep([&] { xl = CanvasMmToPixelsX(l); });
            TryDrawingStep([&] { xm = CanvasMmToPixelsX(l + cw / 2); });
            TryDrawingStep([&] { xr = CanvasMmToPixelsX(l + cw); });
            TryDrawingStep([&] { yt = CanvasMmToPixelsY(y); });
            TryDrawingStep([&] { yc = CanvasMmToPixelsY(y + rh / 2 + rh / 10); });
            TryDrawingStep([&] { yb = CanvasMmToPixelsY(y + rh); });
            // The grey of each area depends on one place: lower left for the left area, upper
            // middle for the top and lower right for the right. The other three places affect only
            // their own labels.
            if (empty[3])
                fillPolygon(QPolygon({QPoint(xl, yt), QPoint(xm, yc), QPoint(xm, yb), QPoint(xl, yb)}), kGrey);
            if (empty[1])
                fillPolygon(QPolygon({QPoint(xl, yt), QPoint(xm, yc), QPoint(xr, yt)}), kGrey);
            if (empty[5])
                fillPolygon(QPolygon({QPoint(xr, yt), QPoint(xm, yc), QPoint(xm, yb), QPoint(xr, yb)}), kGrey);
            // Ends the solid fill left by fillPolygon, so that the cell outline drawn below does
            // not cover the labels.
            TryDrawingStep([&] { checkSetting(cv().setFillStyle(Canvas::vbFSTransparent)); });
            TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
            for (int c = 0; c < 3; ++c) {
                const float bl = l + float(c) * cw / 3 + shift[c];
                boundedText(bl, y, cw / 3, rh / 2, cw / 3, rh / 2, label[c], 8, kBlack);
                boundedText(bl, y + rh / 2, cw / 3, rh / 2, cw / 3, rh / 2, label[c + 3], 8, kBlack);
            }
            molarLines();
        } else if (kind == 22) {
            // The two halves use the middle places, 1 above and 4 below. Each is greyed before its
            // label and the dividing line come last.
            if (empty[1])
                TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, l + cw, y + rh / 2, kGrey)); });
            boundedText(l, y, cw, rh / 2, cw, rh / 2, label[1], 8, kBlack);
            if (empty[4])
                TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y + rh / 2, l + cw, y + rh, kGrey)); });
            boundedText(l, y + rh / 2, cw, rh / 2, cw, rh / 2, label[4], 8, kBlack);
            TryDrawingStep([&] { checkDrawing(cv().line(l, y + rh / 2, l + cw, y + rh / 2, kBlack)); });
        } else if (kind == 21) {
            if (empty[0])
                TryDrawingStep([&] { checkDrawing(cv().filledBox(l, y, l + cw / 2, y + rh, kGrey)); });
            if (empty[2])
                TryDrawingStep([&] { checkDrawing(cv().filledBox(l + cw / 2, y, l + cw, y + rh, kGrey)); });
            // Labels are positioned in thirds of the cell but fitted to half of it, since each
            // side is half a cell wide. Only places 0-2 are shown for this kind.
            for (int c = 0; c < 3; ++c)
                boundedText(l + float(c) * cw / 3 + shift[c], y, cw / 3, rh, cw / 2, rh, label[c], 8, kBlack);
            TryDrawingStep([&] { checkDrawing(cv().line(l + cw / 2, y, l + cw / 2, y + rh, kBlack)); });
        } else {
            // An undivided field shows the lower middle place alone, and it turns grey only when
            // all six places are empty.
            boundedText(l, y, cw, rh, cw, rh, label[4], 8, kBlack);
        }
        drawCellBox(cv(), l, y, l + cw, y + rh);
    }
    drawRowFrame(cv(), x, y, cw, rh, 2);
    // Puts back the style found on entry, since the cells may have left it transparent.
    TryDrawingStep([&] { checkSetting(cv().setFillStyle(fillStyle)); });
    TryDrawingStep([&] { checkSetting(cv().setForeColor(kBlack)); });
    TryDrawingStep([&] { checkSetting(cv().setFontBold(false)); });
}

// ---- Block and summary ------------------------------------------------------------------

void DrawExamSummary(float left, float top, const TStageData &stage)
{
    // -1 is the Visual Basic True, so any other value counts as absent.
    if (stage.nExist != -1)
        return;
    // One try surrounds the whole table, so the first failure leaves out the remaining rows while
    // those already drawn stay.
    try {
        const ExamSummaryFigures f = MakeExamSummaryFigures(stage);
        const auto text = [](float x, float y, float w, const QString &s, float size) {
            DrawTextInBox(x, y, w, 0, s, false, size, 0, kBlack);
        };
        for (int i = 0; i < 11; ++i) {
            const float rowTop = top + kPitch * float(i);
            checkSetting(cv().setFontName(kPGothic));
            if (i != 9) {
                text(left + 1, rowTop + 1.7f, 13, f.captions[i], 7);
            } else {
                checkSetting(cv().setFontName(kGothic));
                text(left + 1, rowTop + 0.4f, 13, QStringLiteral("PISA"), 7);
                text(left + 1, rowTop + 2.9f, 13, QStringLiteral("PESA"), 7);
            }
            // The first value is free text and gets the proportional face. The others are figures
            // and get the fixed pitch.
            checkSetting(cv().setFontName(i == 0 ? kPGothic : kGothic));
            if (i != 9) {
                text(left + 14, rowTop + 1.7f, 23, f.values[i], 8);
            } else {
                // Two lines share this row at different offsets. The sums are padded to six
                // characters, so in the fixed-pitch face the unit can stand at a fixed distance,
                // with a small 2 as its exponent.
                for (const auto &[sum, offset] : {std::pair(f.pisa, 0.4f), std::pair(f.pesa, 2.9f)}) {
                    text(left + 14, rowTop + offset, 23, sum, 8);
                    text(left + 23.6f, rowTop + offset, 23, QStringLiteral("mm"), 8);
                    text(left + 26.8f, rowTop + offset, 23, QStringLiteral("2"), 4);
                }
            }
        }
    } catch (const platform::VbError &) {
        // The summary ends; the block goes on with its lines.
    } catch (const std::exception &) {
    }
}

// Stacks nine rows of 7 mm that mirror each other around the tooth grid in row 4: pocket depths
// next to it, then furcation, mobility and plaque outwards. The dividing lines and frames come
// last, on top of the cells.
void DrawExamDataBlock(float left, float top, const TStageData &stage)
{
    const float x0 = left;
    const float y0 = top;
    const ExamBlockData d = MakeExamBlockData(stage);

    // Row 4 starts at 28 mm. The factors 0.8 and 0.7 make the grid 128 x 7 mm, so its columns
    // match the 8 mm cells of the other rows and it ends at 148 mm, where the summary begins.
    DrawToothGrid(x0 + 20, y0 + 28, 0.8f, 0.7f, d.names, d.colors);

    const float cx = x0 + 20;
    const auto rowTop = [&](int row) { return y0 + kRow * float(row); };
    const auto label = [&](int row, const QString &text) {
        TryDrawingStep([&] { DrawTextInBox(x0 + 1, rowTop(row) + 2, 20, 0, text, false, 8, 0, kBlack); });
    };
    // The two letters stand beside the upper and lower halves of a pocket row, whose sites are
    // drawn in two lines of 3.5 mm.
    const auto letters = [&](int row, const QString &upper, const QString &lower) {
        TryDrawingStep([&] { DrawTextInBox(x0 + 17, rowTop(row) + 0.6f, 20, 0, upper, false, 8, 0, kBlack); });
        TryDrawingStep([&] { DrawTextInBox(x0 + 17, rowTop(row) + 3.8f, 20, 0, lower, false, 8, 0, kBlack); });
    };
    // Repeated before each group of labels, because the mobility, furcation and pocket rows switch
    // to another face.
    const auto font = [&] { TryDrawingStep([&] { checkSetting(cv().setFontName(kPGothic)); }); };

    font();
    label(0, QStringLiteral("PCR"));
    label(8, QStringLiteral("PCR"));
    DrawPlaqueRow(cx, rowTop(0), 8, kRow, d.plaque, d.plaqueUnTreat, true);
    DrawPlaqueRow(cx, rowTop(8), 8, kRow, d.plaque, d.plaqueUnTreat, false);
    font();
    label(1, QStringLiteral("動揺度"));
    label(7, QStringLiteral("動揺度"));
    DrawMobilityRow(cx, rowTop(1), 8, kRow, d.mobility, true);
    DrawMobilityRow(cx, rowTop(7), 8, kRow, d.mobility, false);
    font();
    label(2, QStringLiteral("根分岐部病変"));
    label(6, QStringLiteral("根分岐部病変"));
    DrawFurcationRow(cx, rowTop(2), 8, kRow, d.furcation, true);
    DrawFurcationRow(cx, rowTop(6), 8, kRow, d.furcation, false);
    font();
    label(3, QStringLiteral("PPD"));
    letters(3, QStringLiteral("B"), QStringLiteral("P"));
    label(5, QStringLiteral("PPD"));
    letters(5, QStringLiteral("L"), QStringLiteral("B"));
    DrawPocketRows(cx, rowTop(3), 8, kRow, d.ppd, d.blood, d.hainou, true);
    DrawPocketRows(cx, rowTop(5), 8, kRow, d.ppd, d.blood, d.hainou, false);

    DrawExamSummary(x0 + 148, y0, stage);

    TryDrawingStep([&] { checkSetting(cv().setDrawWidth(1)); });
    for (int r = 0; r <= 8; ++r)
        TryDrawingStep([&] { checkDrawing(cv().line(x0, rowTop(r), x0 + 20, rowTop(r), kBlack)); });
    // The last line lies at 57.3 mm; the bottom of the eleventh row is closed by the outer frame.
    for (int r = 0; r <= 10; ++r) {
        const float ry = y0 + kPitch * float(r);
        TryDrawingStep([&] { checkDrawing(cv().line(x0 + 148, ry, x0 + 184, ry, kBlack)); });
    }
    TryDrawingStep([&] { checkDrawing(cv().line(x0 + 161, y0, x0 + 161, y0 + 63, kBlack)); });

    // The frames are drawn after the thin lines so that the heavier stroke covers their ends.
    TryDrawingStep([&] { checkSetting(cv().setDrawWidth(2)); });
    TryDrawingStep([&] { checkDrawing(cv().box(x0, y0, x0 + 184, y0 + 63, kBlack)); });
    TryDrawingStep([&] { checkDrawing(cv().box(x0 + 20, y0, x0 + 148, y0 + 63, kBlack)); });
}
