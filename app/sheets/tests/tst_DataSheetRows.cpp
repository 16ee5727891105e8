/*
 * Checks rows of the data sheet on recording canvases: pocket depths, mobility, plaque and the
 * tooth grid. Most tests fill byte arrays for 32 teeth or 192 sites, set single bytes, print one
 * row and filter the operations to the first cell with cellOps. Line counts over the whole canvas
 * then confirm that the grid is complete whatever the cells hold. A depth, mobility or plaque byte
 * of 128 prints as grey, while a mobility of 0 is a real value and prints as a number.
 */
#include "DataSheetRows.h"

#include "AsPrinter.h"
#include "MetricCanvas.h"
#include "Printers.h"
#include "RecordingCanvas.h"

#include <QtTest>

#include <cmath>

using platform::Canvas;
using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

constexpr quint32 kGrey = 0xD0D0D0;
constexpr quint32 kRed = 0xFF;
constexpr quint32 kSuppuration = 0x00FFFF;

// The data sheet's 8 x 6.8 mm cells from 20, 0.
constexpr float kX = 20.0f, kY = 0.0f, kW = 8.0f, kH = 6.8f;

// A local std::array of bytes starts out uninitialised, so it is filled as a whole before a test
// changes single elements.
template <size_t N> std::array<quint8, N> filled(quint8 value)
{
    std::array<quint8, N> a;
    a.fill(value);
    return a;
}

// Compares the left and right sides and ignores the height. A vertical line on a border is in both
// neighbouring cells, which the line count in plaque relies on.
bool inCell(const Op &op, int column)
{
    const float left = kX + float(column) * kW;
    return op.mm.left() >= left - 1e-3 && op.mm.right() <= left + kW + 1e-3;
}

QList<Op> cellOps(const RecordingCanvas &canvas, Op::Kind kind, int column)
{
    QList<Op> out;
    for (const Op &op : canvas.ofKind(kind))
        if (inCell(op, column))
            out.append(op);
    return out;
}

// Device pixels at 600 dpi; a length of 0 counts as 1.
int px(float mm)
{
    // 20 mm gives 472.4, rounded to 472, and 28 mm gives 661.4, rounded to 661. The top edge at kY
    // = 0 becomes pixel 1, and the polygon corners in plaque depend on that.
    const int pixels = int(std::nearbyint(mm * 600.0 / 25.4));
    return pixels == 0 ? 1 : pixels;
}

// A text as high and as wide per character as the factor times its size.
class ProbeCanvas : public RecordingCanvas
{
public:
    explicit ProbeCanvas(float factor)
        : m_f(factor)
    {
        setScaleMode(vbMillimeters);
    }
    // Metrics that grow evenly with the font size make the fitted size predictable: at factor 0.8
    // one character of size 4 is 3.2 wide and 3.2 high.
    float textWidth(const QString &text) const override { return float(text.size()) * fontSize() * m_f; }
    float textHeight(const QString &) const override { return fontSize() * m_f; }

private:
    float m_f;
};

} // namespace

class tst_DataSheetRows : public QObject
{
    Q_OBJECT

private slots:
    void pocketSites_data();
    void pocketSites();
    void pocketFont_data();
    void pocketFont();
    void mobility_data();
    void mobility();
    void plaque_data();
    void plaque();
    void toothGrid();
    void jawAndGridOnly_data();
    void jawAndGridOnly();
    void failingStepsAreSkipped();
};

// A table row states what the first cell shows for one reading at site 2. Six readings of 128
// merge into one grey cell. A single 129 greys its own site box and drops its marks too, which is
// why that row sets blood and pus to 1 and still expects no coloured box.
void tst_DataSheetRows::pocketSites_data()
{
    // Tooth 0 (first quadrant): its site 2 shows top left.
    QTest::addColumn<quint8>("others"); // the five other sites
    QTest::addColumn<quint8>("ppd"); // site 2
    QTest::addColumn<quint8>("blood");
    QTest::addColumn<quint8>("pus");
    QTest::addColumn<int>("greyBoxes");
    QTest::addColumn<int>("texts");
    QTest::addColumn<quint32>("textColor");
    QTest::addColumn<bool>("pusBox");

    QTest::newRow("all 128: one grey cell") << quint8(128) << quint8(128) << quint8(0) << quint8(0) << 1 << 0 << 0u << false;
    QTest::newRow("one site 129: grey site box only")
        << quint8(3) << quint8(129) << quint8(1) << quint8(1) << 1 << 5 << 0u << false;
    QTest::newRow("plain number") << quint8(3) << quint8(4) << quint8(0) << quint8(0) << 0 << 6 << 0u << false;
    QTest::newRow("bleeding: red") << quint8(3) << quint8(4) << quint8(1) << quint8(0) << 0 << 6 << kRed << false;
    QTest::newRow("suppuration: coloured box") << quint8(3) << quint8(4) << quint8(0) << quint8(1) << 0 << 6 << 0u << true;
    QTest::newRow("both") << quint8(3) << quint8(4) << quint8(1) << quint8(1) << 0 << 6 << kRed << true;
    // A flag of 128 is not zero and still marks nothing, so flags may not be tested for being
    // non-zero.
    QTest::newRow("128 flags mark nothing") << quint8(3) << quint8(4) << quint8(128) << quint8(128) << 0 << 6 << 0u << false;
}

void tst_DataSheetRows::pocketSites()
{
    QFETCH(quint8, others);
    QFETCH(quint8, ppd);
    QFETCH(quint8, blood);
    QFETCH(quint8, pus);
    QFETCH(int, greyBoxes);
    QFETCH(int, texts);
    QFETCH(quint32, textColor);
    QFETCH(bool, pusBox);

    auto depth = filled<192>(128);
    auto bleeding = filled<192>(0);
    auto suppuration = filled<192>(0);
    for (int s = 0; s < 6; ++s)
        depth[size_t(s)] = others;
    depth[2] = ppd;
    bleeding[2] = blood;
    suppuration[2] = pus;

    MetricCanvas printer;
    AsPrinter guard(printer);
    PrintPocketRows(kX, kY, kW, kH, depth, bleeding, suppuration, -1, 0, kSuppuration);

    int grey = 0, coloured = 0;
    // Limited to column 0, because the other 15 teeth of the jaw hold 128 and print grey cells of
    // their own.
    for (const Op &op : cellOps(printer, Op::FilledBox, 0)) {
        grey += op.color == kGrey;
        coloured += op.color == kSuppuration;
        if (op.color == kSuppuration)
            QCOMPARE(op.mm.topLeft(), QPointF(kX, kY));
    }
    QCOMPARE(grey, greyBoxes);
    QCOMPARE(coloured, pusBox ? 1 : 0);
    const QList<Op> numbers = cellOps(printer, Op::Text, 0);
    QCOMPARE(numbers.size(), texts);
    for (const Op &op : numbers) {
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ ゴシック"));
        // Site 2 is the top left box.
        const bool site2 = op.mm.center().x() < kX + kW / 3 && op.mm.center().y() < kY + kH / 2;
        // The other five numbers have to stay black, so the red for blood may not outlast its own
        // site.
        QCOMPARE(op.color, site2 ? textColor : 0u);
    }
}

// Two digits are not fitted by their own width: at factor 0.8 the value 10 expects the one-digit
// size less 0.5, 3.3 - 0.5 = 2.8. At factor 0.1 both values expect 9, so the 0.5 comes off before
// the cap is applied.
void tst_DataSheetRows::pocketFont_data()
{
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("value");
    QTest::addColumn<float>("size");

    // Factor 0.1 fits far above 9 in a 3 x 3 box.
    QTest::newRow("capped at 9") << 0.1f << 4 << 9.0f;
    QTest::newRow("two digits capped at 9") << 0.1f << 10 << 9.0f;
    // Factor 0.8: the fit stops at 4 (3.3 after the step back).
    QTest::newRow("one digit: fitted") << 0.8f << 4 << 3.3f;
    QTest::newRow("two digits: fitted less 0.5") << 0.8f << 10 << 2.8f;
}

void tst_DataSheetRows::pocketFont()
{
    QFETCH(float, factor);
    QFETCH(int, value);
    QFETCH(float, size);

    auto depth = filled<192>(128);
    depth[0] = quint8(value);
    ProbeCanvas printer(factor);
    AsPrinter guard(printer);
    PrintPocketRows(kX, kY, kW, kH, depth, filled<192>(0), filled<192>(0), -1, 0, kSuppuration);
    const QList<Op> texts = printer.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(qAbs(texts.first().fontSize - size) < 1e-3, qPrintable(QString::number(texts.first().fontSize)));
}

// 0 has to print as a number; 128 is the byte that leaves the cell grey and without text.
void tst_DataSheetRows::mobility_data()
{
    QTest::addColumn<quint8>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("greyBoxes");

    QTest::newRow("0 prints 0") << quint8(0) << "0" << 0;
    QTest::newRow("2") << quint8(2) << "2" << 0;
    QTest::newRow("128 grey") << quint8(128) << QString() << 1;
}

void tst_DataSheetRows::mobility()
{
    QFETCH(quint8, value);
    QFETCH(QString, text);
    QFETCH(int, greyBoxes);

    auto values = filled<32>(0);
    values[0] = value;
    MetricCanvas printer;
    AsPrinter guard(printer);
    PrintMobilityRow(kX, kY, kW, kH, values, -1, 0);
    QCOMPARE(cellOps(printer, Op::FilledBox, 0).size(), greyBoxes);
    const QList<Op> texts = cellOps(printer, Op::Text, 0);
    QCOMPARE(texts.size(), text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        QCOMPARE(texts.first().text, text);
        QCOMPARE(texts.first().fontSize, 12.0f);
        // The text starts a sixth of the cell height down, at 6.8 / 6 = 1.133.
        QVERIFY(qAbs(texts.first().y1 - (kY + kH / 6)) < 1e-4);
    }
    // Four edges per cell, then the 5 px midline.
    QCOMPARE(printer.lines().size(), 16 * 4 + 1);
    QCOMPARE(printer.lines().last().drawWidth, 5);
}

// Both bytes are bit sets over four faces: 1 top, 2 left, 4 right, 8 bottom. The faces are painted
// in that order, grey for an unexamined bit before red for a plaque bit. Plaque 9 with untreated
// 15 therefore gives six polygons: grey and red on face 1, grey on 2 and on 4, grey and red on 8.
// The value 128 is not a set of faces; it makes a grey cell without polygons.
void tst_DataSheetRows::plaque_data()
{
    QTest::addColumn<quint8>("plaque");
    QTest::addColumn<quint8>("untreated");
    QTest::addColumn<QList<quint32>>("polygons"); // colours in painting order
    QTest::addColumn<QList<int>>("faces"); // face bit of each polygon
    QTest::addColumn<int>("greyBoxes");

    QTest::newRow("128: grey and crossed") << quint8(128) << quint8(0) << QList<quint32>() << QList<int>() << 1;
    QTest::newRow("all unexamined: four grey")
        << quint8(0) << quint8(15) << QList<quint32> {kGrey, kGrey, kGrey, kGrey} << QList<int> {1, 2, 4, 8} << 0;
    QTest::newRow("top and bottom red over grey") << quint8(9) << quint8(15)
                                                  << QList<quint32> {kGrey, kRed, kGrey, kGrey, kGrey, kRed}
                                                  << QList<int> {1, 1, 2, 4, 8, 8} << 0;
}

void tst_DataSheetRows::plaque()
{
    QFETCH(quint8, plaque);
    QFETCH(quint8, untreated);
    QFETCH(QList<quint32>, polygons);
    QFETCH(QList<int>, faces);
    QFETCH(int, greyBoxes);

    auto marks = filled<32>(0);
    auto open = filled<32>(0);
    marks[0] = plaque;
    open[0] = untreated;
    MetricCanvas printer;
    AsPrinter guard(printer);
    PrintPlaqueRow(kX, kY, kW, kH, marks, open, -1);

    const int L = px(kX), R = px(kX + kW), T = px(kY), B = px(kY + kH);
    const int CX = px(kX + kW / 2), CY = px(kY + kH / 2);
    // A face is the triangle between two corners and the cell's centre, in device pixels, unlike
    // the millimetres of boxes and lines. The top face here runs (472, 1), (567, 80), (661, 1).
    const QHash<int, QPolygon> shapes = {
        {1, QPolygon({QPoint(L, T), QPoint(CX, CY), QPoint(R, T)})},
        {2, QPolygon({QPoint(L, T), QPoint(CX, CY), QPoint(L, B)})},
        {4, QPolygon({QPoint(R, T), QPoint(CX, CY), QPoint(R, B)})},
        {8, QPolygon({QPoint(L, B), QPoint(CX, CY), QPoint(R, B)})},
    };
    // The other 31 teeth hold 0 in both arrays and paint no faces, so the whole canvas can be
    // searched.
    const QList<Op> painted = printer.ofKind(Op::Polygon);
    QCOMPARE(painted.size(), polygons.size());
    for (int i = 0; i < painted.size(); ++i) {
        QCOMPARE(painted[i].color, polygons[i]);
        QCOMPARE(painted[i].fillColor, polygons[i]);
        QCOMPARE(painted[i].fillStyle, int(Canvas::vbFSSolid));
        QCOMPARE(painted[i].points, shapes.value(faces[i]));
    }
    QCOMPARE(cellOps(printer, Op::FilledBox, 0).size(), greyBoxes);
    // Both diagonals cross the cell either way, then its four edges (and the
    // next cell's left edge on its border).
    const QList<Op> lines = cellOps(printer, Op::Line, 0);
    QCOMPARE(lines.size(), 7);
    QCOMPARE(QLineF(lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2), QLineF(kX, kY, kX + kW, kY + kH));
    // The polygons need a solid fill; left on, it would also fill boxes meant as outlines.
    QCOMPARE(printer.fillStyle(), int(Canvas::vbFSTransparent));
}

void tst_DataSheetRows::toothGrid()
{
    std::array<QString, 32> labels;
    std::array<quint32, 32> colors;
    for (int t = 0; t < 32; ++t) {
        labels[size_t(t)] = QString::number(t);
        colors[size_t(t)] = 0xFFFFFF;
    }
    labels[3] = QStringLiteral("D");
    colors[3] = 0x80FFFF;
    colors[19] = 0xFF8080;
    MetricCanvas printer;
    AsPrinter guard(printer);
    // The sizes go in as a tenth of the millimetres: 0.8 by 0.68 gives cells 8 wide and 6.8 high,
    // half that height for each jaw. The font size expected is 12 * 0.68 = 8.16.
    PrintToothGrid(kX, kY, 0.8f, 0.68f, labels, colors);

    const QList<Op> texts = printer.texts();
    QCOMPARE(texts.size(), 32);
    for (const Op &op : texts) {
        QVERIFY(qAbs(op.fontSize - 8.16f) < 1e-4);
        QVERIFY(op.fontBold);
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
    }
    // Printing goes column by column, the upper tooth before the lower, so column 3 has index 2 *
    // 3 = 6 for tooth 3 and 7 for tooth 19.
    const QList<Op> fills = printer.ofKind(Op::FilledBox);
    QCOMPARE(fills.size(), 32);
    // Column 3: the deciduous letter on the implant colour; below it tooth 19.
    QCOMPARE(fills[6].color, 0x80FFFFu);
    QCOMPARE(fills[7].color, 0xFF8080u);
    QVERIFY(qAbs(fills[6].mm.height() - 3.4) < 1e-4);
    const Op d = texts[6];
    QCOMPARE(d.text, QStringLiteral("D"));
    QVERIFY(qAbs(d.mm.center().x() - (kX + 3.5 * 8)) < 1e-3);
    QVERIFY(qAbs(d.mm.center().y() - (kY + 1.7)) < 1e-3);
    const Op midline = printer.lines().last();
    QCOMPARE(midline.drawWidth, 5);
    QVERIFY(qAbs(midline.y2 - midline.y1 - 6.8f) < 1e-4);
    QVERIFY(!printer.fontBold());
    QCOMPARE(printer.drawWidth(), 1);
}

// The jaw flag follows the Visual Basic convention in which True is -1: the value 1 expects the
// lower jaw, so the flag may not be read as zero or non-zero. The grid flag is given as 1 and does
// switch the contents off.
void tst_DataSheetRows::jawAndGridOnly_data()
{
    QTest::addColumn<int>("upperJaw");
    QTest::addColumn<int>("gridOnly");
    QTest::addColumn<QString>("firstText");

    QTest::newRow("-1: upper jaw") << -1 << 0 << "1";
    QTest::newRow("1: lower jaw") << 1 << 0 << "2";
    QTest::newRow("grid only") << -1 << 1 << QString();
}

void tst_DataSheetRows::jawAndGridOnly()
{
    QFETCH(int, upperJaw);
    QFETCH(int, gridOnly);
    QFETCH(QString, firstText);

    // Column 0 has a different value in each jaw and the rest is 128, so the single text that
    // prints tells which jaw was read.
    auto values = filled<32>(128);
    values[0] = 1;
    values[16] = 2;
    auto depth = filled<192>(128);
    depth[0] = 1;
    depth[16 * 6 + 5] = 2; // tooth 16 shows its site 5 top left
    for (int row = 0; row < 2; ++row) {
        MetricCanvas printer;
        AsPrinter guard(printer);
        if (row == 0)
            PrintMobilityRow(kX, kY, kW, kH, values, qint16(upperJaw), qint16(gridOnly));
        else
            PrintPocketRows(kX, kY, kW, kH, depth, filled<192>(0), filled<192>(0), qint16(upperJaw), qint16(gridOnly), 0);
        const QList<Op> texts = printer.texts();
        if (firstText.isEmpty()) {
            // Grid only leaves out the grey as well, although nearly all the values are 128.
            QVERIFY(texts.isEmpty());
            QVERIFY(printer.ofKind(Op::FilledBox).isEmpty());
        } else {
            QCOMPARE(texts.size(), 1);
            QCOMPARE(texts.first().text, firstText);
            QVERIFY(inCell(texts.first(), 0));
        }
        QCOMPARE(printer.lines().size(), 16 * 4 + 1);
    }
}

void tst_DataSheetRows::failingStepsAreSkipped()
{
    // Polygons and texts that fail leave the rest of the rows in place.
    MetricCanvas printer;
    printer.throwing = QStringList {QStringLiteral("Polygon"), QStringLiteral("Print")};
    AsPrinter guard(printer);
    PrintPlaqueRow(kX, kY, kW, kH, filled<32>(0), filled<32>(15), -1);
    // Two diagonals and four edges for 16 cells plus the midline make 97 lines, although each
    // polygon call throws.
    QCOMPARE(printer.lines().size(), 16 * (2 + 4) + 1);
    // The fill style has to be reset even when the call that needed it has thrown.
    QCOMPARE(printer.fillStyle(), int(Canvas::vbFSTransparent));
    // The canvas is used twice, so the lines of the first row have to go before the second count.
    printer.clear();
    PrintPocketRows(kX, kY, kW, kH, filled<192>(3), filled<192>(0), filled<192>(0), -1, 0, 0);
    QCOMPARE(printer.lines().size(), 16 * 4 + 1);
    // The pen has to end at 1 after the thick midline, also in a row whose texts failed.
    QCOMPARE(printer.drawWidth(), 1);
}

QTEST_MAIN(tst_DataSheetRows)
#include "tst_DataSheetRows.moc"
