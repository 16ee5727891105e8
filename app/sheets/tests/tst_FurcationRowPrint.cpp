#include "FurcationRowPrint.h"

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

// Which site each cell position shows, by quadrant.
constexpr int kOrder[4][6] = {{2, 1, 0, 5, 4, 3}, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {3, 4, 5, 0, 1, 2}};

// Every site without a value, every tooth without furcations.
FurcationValues noValues()
{
    FurcationValues v;
    v.fill(128);
    return v;
}

FurcationKinds noKinds()
{
    FurcationKinds k;
    k.fill(-1);
    return k;
}

void setPosition(FurcationValues &values, int tooth, int position, quint8 value)
{
    values[size_t(tooth * 6 + kOrder[tooth / 8][position])] = value;
}

int px(float mm)
{
    return int(std::nearbyint(mm * 600.0 / 25.4));
}

// The data sheet's row: 8 x 6.8 mm cells from 20, 13.6.
constexpr float kX = 20.0f, kY = 13.6f, kW = 8.0f, kH = 6.8f;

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

QStringList visibleTexts(const QList<Op> &texts)
{
    QStringList out;
    for (const Op &op : texts)
        if (!op.text.trimmed().isEmpty())
            out.append(op.text);
    return out;
}

// Float millimetres: equal within a thousandth.
bool near(const QRectF &a, const QRectF &b)
{
    return qAbs(a.left() - b.left()) < 1e-3 && qAbs(a.top() - b.top()) < 1e-3 && qAbs(a.right() - b.right()) < 1e-3
        && qAbs(a.bottom() - b.bottom()) < 1e-3;
}

} // namespace

// Bounds the fitting reads as the only thing that matters: a text is as high
// as (wide as) the factor times its size, the other metric nothing.
class ProbeCanvas : public RecordingCanvas
{
public:
    ProbeCanvas(float heightFactor, float widthFactor)
        : m_h(heightFactor)
        , m_w(widthFactor)
    {
        setScaleMode(vbMillimeters);
    }
    float textWidth(const QString &text) const override { return float(text.size()) * fontSize() * m_w; }
    float textHeight(const QString &) const override { return fontSize() * m_h; }

private:
    float m_h, m_w;
};

class tst_FurcationRowPrint : public QObject
{
    Q_OBJECT

private slots:
    void cellByKind_data();
    void cellByKind();
    void kindThreeRegions();
    void lowerJawReadsSecondHalf();
    void rowFrameAndState();
    void fitBoxes_data();
    void fitBoxes();
    void failingStepsAreSkipped();
};

void tst_FurcationRowPrint::cellByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("positionValues"); // pairs: position, value
    QTest::addColumn<int>("greyBoxes"); // filled grey boxes in the cell
    QTest::addColumn<QRectF>("greyBox"); // the first one, relative to the cell
    QTest::addColumn<int>("dividers"); // black lines inside the cell
    QTest::addColumn<int>("polygons");
    QTest::addColumn<QStringList>("numerals");

    const QRectF whole(0, 0, kW, kH);
    QTest::newRow("single root, no value: grey, no divider") << -1 << QList<int>() << 1 << whole << 0 << 0 << QStringList();
    QTest::newRow("three roots, no value: grey and the Y") << 3 << QList<int>() << 1 << whole << 3 << 0 << QStringList();
    QTest::newRow("two above each other, no value") << 22 << QList<int>() << 1 << whole << 1 << 0 << QStringList();
    QTest::newRow("two side by side, no value") << 21 << QList<int>() << 1 << whole << 1 << 0 << QStringList();
    QTest::newRow("three roots, top II: two lower areas grey")
        << 3 << QList<int> {1, 2} << 0 << QRectF() << 3 << 2 << QStringList {"Ⅱ"};
    QTest::newRow("three roots, all 0: blank and white")
        << 3 << QList<int> {1, 0, 3, 0, 5, 0} << 0 << QRectF() << 3 << 0 << QStringList();
    QTest::newRow("three roots, all 4: blank and white")
        << 3 << QList<int> {1, 4, 3, 4, 5, 4} << 0 << QRectF() << 3 << 0 << QStringList();
    QTest::newRow("above each other, lower III: upper half grey")
        << 22 << QList<int> {4, 3} << 1 << QRectF(0, 0, kW, kH / 2) << 1 << 0 << QStringList {"Ⅲ"};
    QTest::newRow("side by side, left I: right half grey")
        << 21 << QList<int> {0, 1} << 1 << QRectF(kW / 2, 0, kW / 2, kH) << 1 << 0 << QStringList {"Ⅰ"};
    QTest::newRow("single root shows position 4 only")
        << -1 << QList<int> {0, 1, 4, 3, 5, 2} << 0 << QRectF() << 0 << 0 << QStringList {"Ⅲ"};
}

void tst_FurcationRowPrint::cellByKind()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, positionValues);
    QFETCH(int, greyBoxes);
    QFETCH(QRectF, greyBox);
    QFETCH(int, dividers);
    QFETCH(int, polygons);
    QFETCH(QStringList, numerals);

    FurcationValues values = noValues();
    for (int i = 0; i + 1 < positionValues.size(); i += 2)
        setPosition(values, 0, positionValues[i], quint8(positionValues[i + 1]));
    FurcationKinds kinds = noKinds();
    kinds[0] = qint16(kind);

    MetricCanvas printer;
    AsPrinter guard(printer);
    PrintFurcationRow(kX, kY, kW, kH, values, true, kinds);

    const QList<Op> boxes = cellOps(printer, Op::FilledBox, 0);
    QCOMPARE(boxes.size(), greyBoxes);
    for (const Op &op : boxes)
        QCOMPARE(op.color, kGrey);
    if (greyBoxes > 0)
        QVERIFY(near(boxes.first().mm.translated(-kX, -kY), greyBox));

    // The cell's own lines; the row's midline lies on column 8.
    const QList<Op> lines = cellOps(printer, Op::Line, 0);
    QCOMPARE(lines.size(), dividers);
    for (const Op &op : lines)
        QCOMPARE(op.color, 0u);
    QCOMPARE(printer.ofKind(Op::Polygon).size(), polygons);
    QCOMPARE(visibleTexts(cellOps(printer, Op::Text, 0)), numerals);
    for (const Op &op : cellOps(printer, Op::Text, 0))
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ 明朝"));
    // Each cell has its black outline.
    QCOMPARE(cellOps(printer, Op::Box, 0).size(), 1);
}

void tst_FurcationRowPrint::kindThreeRegions()
{
    // Position 1 only: the lower left and lower right areas are filled, in
    // that order, and the Y is drawn over them.
    FurcationValues values = noValues();
    setPosition(values, 0, 1, 2);
    FurcationKinds kinds = noKinds();
    kinds[0] = 3;
    MetricCanvas printer;
    AsPrinter guard(printer);
    PrintFurcationRow(kX, kY, kW, kH, values, true, kinds);

    const int L = px(kX), C = px(kX + kW / 2), R = px(kX + kW);
    const int T = px(kY), M = px(kY + kH / 2 + kH / 10), B = px(kY + kH);
    const QList<Op> polygons = printer.ofKind(Op::Polygon);
    QCOMPARE(polygons.size(), 2);
    QCOMPARE(polygons[0].points, QPolygon({QPoint(L, T), QPoint(C, M), QPoint(C, B), QPoint(L, B)}));
    QCOMPARE(polygons[1].points, QPolygon({QPoint(R, T), QPoint(C, M), QPoint(C, B), QPoint(R, B)}));
    for (const Op &op : polygons) {
        QCOMPARE(op.color, kGrey);
        QCOMPARE(op.fillColor, kGrey);
        QCOMPARE(op.fillStyle, int(Canvas::vbFSSolid));
    }
    // The Y comes after the polygons.
    int lastPolygon = -1, firstLine = -1;
    for (int i = 0; i < printer.operations.size(); ++i) {
        const Op &op = printer.operations[i];
        if (op.kind == Op::Polygon)
            lastPolygon = i;
        if (op.kind == Op::Line && firstLine < 0)
            firstLine = i;
    }
    QVERIFY(firstLine > lastPolygon);

    // "Ⅱ" sits in the top middle box.
    const QList<Op> texts = cellOps(printer, Op::Text, 0);
    QCOMPARE(texts.size(), 6);
    const Op two = *std::find_if(texts.begin(), texts.end(), [](const Op &op) { return op.text == "Ⅱ"; });
    QVERIFY(two.mm.center().x() > kX + kW / 3 && two.mm.center().x() < kX + 2 * kW / 3);
    QVERIFY(two.mm.center().y() < kY + kH / 2);
}

void tst_FurcationRowPrint::lowerJawReadsSecondHalf()
{
    // Tooth 31 is the last column of the lower row; its position 4 is site 1.
    FurcationValues values = noValues();
    setPosition(values, 31, 4, 1);
    setPosition(values, 15, 4, 2);
    MetricCanvas printer;
    AsPrinter guard(printer);
    PrintFurcationRow(kX, kY, kW, kH, values, false, noKinds());
    QCOMPARE(visibleTexts(cellOps(printer, Op::Text, 15)), QStringList {"Ⅰ"});
    QCOMPARE(printer.ofKind(Op::FilledBox).size(), 15);
    QCOMPARE(values[31 * 6 + 1], quint8(1));
}

void tst_FurcationRowPrint::rowFrameAndState()
{
    MetricCanvas printer;
    printer.setFillStyle(Canvas::vbFSSolid);
    printer.setFontBold(true);
    printer.setDrawWidth(3);
    AsPrinter guard(printer);
    PrintFurcationRow(kX, kY, kW, kH, noValues(), true, noKinds());

    const QList<Op> boxes = printer.ofKind(Op::Box);
    QCOMPARE(boxes.size(), 17);
    QVERIFY(near(boxes.last().mm, QRectF(kX, kY, 16 * kW, kH)));
    const Op midline = printer.lines().last();
    QCOMPARE(midline.drawWidth, 5);
    QCOMPARE(QLineF(midline.x1, midline.y1, midline.x2, midline.y2), QLineF(kX + 8 * kW, kY, kX + 8 * kW, kY + kH));
    QCOMPARE(printer.drawWidth(), 1);
    QCOMPARE(printer.fillStyle(), int(Canvas::vbFSSolid));
    QCOMPARE(printer.fontBold(), false);
    QCOMPARE(printer.foreColor(), 0u);
    QCOMPARE(printer.fontName(), QStringLiteral("ＭＳ 明朝"));
    // The cell outlines are drawn transparent.
    QCOMPARE(boxes.first().fillStyle, int(Canvas::vbFSTransparent));
}

void tst_FurcationRowPrint::fitBoxes_data()
{
    // A numeral whose fitted size passes 8 prints at exactly 8 points, else
    // shrunk to its box: the probe metrics put the limit between the bounds.
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<int>("kind");
    QTest::addColumn<float>("heightFactor");
    QTest::addColumn<float>("widthFactor");
    QTest::addColumn<bool>("atEight");

    // Height 0.75 x size: 7 mm lets it pass 8, 6 mm does not.
    QTest::newRow("data sheet, side by side: 7 high") << 8.0f << 6.8f << 21 << 0.75f << 0.0f << true;
    QTest::newRow("chart sheet, side by side: 6 high") << 9.0f << 6.0f << 21 << 0.75f << 0.0f << false;
    // Width 0.5 x size: 4 mm stays below, 5 mm would pass.
    QTest::newRow("chart sheet, side by side: 4.5 goes to 4 wide") << 9.0f << 6.0f << 21 << 0.0f << 0.5f << false;
    // Width and height 0.4 x size: 3 mm stays below (6.9), 4 mm would pass.
    QTest::newRow("data sheet, three roots: 3 x 3") << 8.0f << 6.8f << 3 << 0.4f << 0.4f << false;
    QTest::newRow("chart sheet, three roots: 3 x 3") << 9.0f << 6.0f << 3 << 0.4f << 0.4f << false;
    QTest::newRow("chart sheet, single root: 9 x 6") << 9.0f << 6.0f << -1 << 0.4f << 0.4f << true;
}

void tst_FurcationRowPrint::fitBoxes()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QFETCH(int, kind);
    QFETCH(float, heightFactor);
    QFETCH(float, widthFactor);
    QFETCH(bool, atEight);

    FurcationValues values = noValues();
    for (int p = 0; p < 6; ++p)
        setPosition(values, 0, p, 2);
    FurcationKinds kinds = noKinds();
    kinds[0] = qint16(kind);
    ProbeCanvas printer(heightFactor, widthFactor);
    AsPrinter guard(printer);
    PrintFurcationRow(0, 0, w, h, values, true, kinds);

    QList<Op> twos;
    for (const Op &op : printer.texts())
        if (op.text == "Ⅱ")
            twos.append(op);
    QVERIFY(!twos.isEmpty());
    for (const Op &op : twos)
        QCOMPARE(op.fontSize == 8.0f, atEight);
}

void tst_FurcationRowPrint::failingStepsAreSkipped()
{
    // A printer that fails on polygons and texts still gets every cell,
    // the frame and the midline.
    FurcationValues values = noValues();
    setPosition(values, 0, 1, 2);
    FurcationKinds kinds = noKinds();
    kinds[0] = 3;
    MetricCanvas printer;
    printer.throwing = QStringList {QStringLiteral("Polygon"), QStringLiteral("Print")};
    AsPrinter guard(printer);
    PrintFurcationRow(kX, kY, kW, kH, values, true, kinds);
    QCOMPARE(printer.ofKind(Op::Box).size(), 17);
    QCOMPARE(printer.lines().last().drawWidth, 5);
    QCOMPARE(printer.drawWidth(), 1);
    QCOMPARE(printer.fillStyle(), int(Canvas::vbFSTransparent));
}

QTEST_MAIN(tst_FurcationRowPrint)
#include "tst_FurcationRowPrint.moc"
