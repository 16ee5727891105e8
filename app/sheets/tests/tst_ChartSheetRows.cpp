/*
 * Checks rows of the chart sheet by printing them onto recording canvases: the bleeding and
 * suppuration marks beside the chart's reference lines, the tooth numbers and the mobility texts.
 * For the marks, marksDrawn turns the recorded operations into short strings with positions, so a
 * table row can state the whole expected drawing in order. The other two rows are checked
 * operation by operation. The tests also read pen width, fill and font after the call, because
 * that state stays on the printer for whatever prints next.
 */
#include "ChartSheetRows.h"

#include "AsPrinter.h"
#include "CExamData.h"
#include "MetricCanvas.h"
#include "Printers.h"
#include "RecordingCanvas.h"

#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

constexpr quint32 kGrey = 0xD0D0D0;
// Red is the lowest byte and blue the highest, so 0x00FFFF is red plus green, which is yellow.
constexpr quint32 kYellow = 0x00FFFF;
constexpr quint32 kGreen = 0x008000;

// The marks' reference lines and columns of the tests.
constexpr float kX = 20, kY1 = 30, kY2 = 50, kY3 = 80, kY4 = 100, kW = 9;

QString at(double x, double y)
{
    return QString::number(x, 'f', 3) + u' ' + QString::number(y, 'f', 3);
}

// What the marks drew, in order: "box x y" (top-left corner of a yellow box)
// and "dot x y" (centre of a dot).
QStringList marksDrawn(const RecordingCanvas &canvas)
{
    QStringList out;
    // Whatever is not a yellow box or a green dot of radius 0.6, filled in its own colour, becomes
    // "other" and makes the comparison fail, so stray lines or texts are noticed too.
    for (const Op &op : canvas.operations) {
        if (op.kind == Op::FilledBox && op.color == kYellow)
            out << QStringLiteral("box ") + at(op.mm.left(), op.mm.top());
        else if (op.kind == Op::Circle && op.color == kGreen && op.fillColor == kGreen && op.fillStyle == 0
            && qAbs(op.radius - 0.6f) < 1e-6f)
            out << QStringLiteral("dot ") + at(op.x1, op.y1);
        else
            out << QStringLiteral("other");
    }
    return out;
}

// The digits repeat for both jaws, 8 down to 1 and then 1 up to 8: t = 9 and t = 25 both give 2.
ChartToothTexts digits()
{
    ChartToothTexts names;
    for (int t = 0; t < 32; ++t)
        names[size_t(t)] = QString::number((t % 16) < 8 ? 8 - (t % 8) : (t % 8) + 1);
    return names;
}

} // namespace

class tst_ChartSheetRows : public QObject
{
    Q_OBJECT

private slots:
    void bleedingMarks_data();
    void bleedingMarks();
    void marksOfAnotherSlotDrawNothing_data();
    void marksOfAnotherSlotDrawNothing();
    void marksLeaveTheirState();
    void toothNumberRow();
    void mobilityRow_data();
    void mobilityRow();
    void mobilityRowRestoresFill();
};

// Marks sit at a quarter, half and three quarters of the 9 mm column; tooth 1 starts at x 29, so
// its first is at 31.25 and its middle one at 33.5. Upper buccal and lower lingual marks lie below
// their line, palatal and lower buccal ones above. A dot is the centre of a 1.8 mm high box: 30 +
// 0.25 + 0.9 = 31.15 in the first stage, 30 + 1.8 + 0.9 = 32.7 in the second.
void tst_ChartSheetRows::bleedingMarks_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("tooth");
    QTest::addColumn<int>("statusWord");
    QTest::addColumn<int>("site"); // stored site 0-5 of the tooth
    QTest::addColumn<int>("bleeding");
    QTest::addColumn<int>("suppuration");
    QTest::addColumn<QStringList>("expected");

    // Tooth 17 (column 1), site 2 (its mesial buccal site) is the first cell
    // under the upper buccal line; the first stage 0.25 from it, the second 1.8.
    QTest::newRow("17 buccal, first stage") << 0 << 1 << 0 << 2 << 1 << 0 << QStringList {"dot 31.250 31.150"};
    QTest::newRow("17 buccal, second stage") << 1 << 1 << 0 << 2 << 1 << 0 << QStringList {"dot 31.250 32.700"};
    QTest::newRow("half 1 places as half 0") << 3 << 1 << 0 << 2 << 1 << 0 << QStringList {"dot 31.250 32.700"};
    QTest::newRow("17 palatal middle site above the palatal line")
        << 0 << 1 << 0 << 4 << 1 << 0 << QStringList {"dot 33.500 48.850"};
    QTest::newRow("second stage's marks 1.8 from the line")
        << 1 << 1 << 0 << 4 << 1 << 0 << QStringList {"dot 33.500 47.300"};
    // The site order is mirrored between the quadrants: tooth 1 shows site 2 first, tooth 8 site
    // 0. Column 8 starts at 92, hence 92 + 2.25 = 94.25.
    QTest::newRow("21 distal buccal site first in its column")
        << 0 << 8 << 0 << 0 << 1 << 0 << QStringList {"dot 94.250 31.150"};
    QTest::newRow("47 lingual under the lower lingual line")
        << 0 << 17 << 0 << 5 << 1 << 0 << QStringList {"dot 31.250 81.150"};
    // Tooth 29 is column 13 of the lower jaw, which starts at 137. Site 2 comes last there, so x
    // is 137 + 6.75 = 143.75, and y is 100 - 0.25 - 0.9 = 98.85.
    QTest::newRow("36 buccal over the lower buccal line")
        << 0 << 29 << 0 << 2 << 1 << 0 << QStringList {"dot 143.750 98.850"};
    // The box is 2.25 mm wide around the dot's centre, so its left edge is 31.25 - 1.125 = 30.125.
    QTest::newRow("suppuration alone: the yellow box")
        << 0 << 1 << 0 << 2 << 0 << 1 << QStringList {"box 30.125 30.250"};
    QTest::newRow("both: the dot over the box")
        << 0 << 1 << 0 << 2 << 1 << 1 << QStringList {"box 30.125 30.250", "dot 31.250 31.150"};
    QTest::newRow("missing tooth: none") << 0 << 1 << int(ToothMissing) << 2 << 1 << 1 << QStringList();
    QTest::newRow("pontic: none") << 0 << 1 << int(ToothPontic) << 2 << 1 << 1 << QStringList();
    QTest::newRow("implant: marked") << 0 << 1 << int(ToothImplant) << 2 << 1 << 0 << QStringList {"dot 31.250 31.150"};
    QTest::newRow("deciduous: marked") << 0 << 1 << int(ToothDeciduous) << 2 << 1 << 0
                                       << QStringList {"dot 31.250 31.150"};
    // Neither 2 nor 128 may draw anything; a test for non-zero would mark both.
    QTest::newRow("only 1 marks") << 0 << 1 << 0 << 2 << 2 << 128 << QStringList();
}

void tst_ChartSheetRows::bleedingMarks()
{
    QFETCH(int, slot);
    QFETCH(int, tooth);
    QFETCH(int, statusWord);
    QFETCH(int, site);
    QFETCH(int, bleeding);
    QFETCH(int, suppuration);
    QFETCH(QStringList, expected);

    ChartToothStatus status {};
    // Going through quint16 keeps the bit pattern of a status flag even if it uses the top bit,
    // where the value exceeds the positive range of qint16.
    status[size_t(tooth)] = qint16(quint16(statusWord));
    ChartSiteValues bop;
    bop.fill(0);
    ChartSiteValues pus;
    // The untouched sites hold 0 in one array and 128 in the other. Neither value draws a mark, so
    // the list shows the tested site alone.
    pus.fill(128);
    bop[size_t(tooth * 6 + site)] = quint8(bleeding);
    pus[size_t(tooth * 6 + site)] = quint8(suppuration);

    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    AsPrinter printer(canvas);
    PrintBleedingMarks(kX, kY1, kY2, kY3, kY4, kW, status, bop, pus, qint16(slot), kGreen);
    QCOMPARE(marksDrawn(canvas), expected);
    for (const Op &op : canvas.ofKind(Op::FilledBox))
        QVERIFY(qAbs(op.mm.width() - 2.25) < 1e-4 && qAbs(op.mm.height() - 1.8) < 1e-4);
}

void tst_ChartSheetRows::marksOfAnotherSlotDrawNothing_data()
{
    QTest::addColumn<int>("slot");
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
}

// Another slot neither draws nor touches a setting.
void tst_ChartSheetRows::marksOfAnotherSlotDrawNothing()
{
    QFETCH(int, slot);
    ChartToothStatus status {};
    ChartSiteValues ones;
    // Every site asks for both marks, so it is the slot that keeps the canvas empty.
    ones.fill(1);
    RecordingCanvas canvas;
    AsPrinter printer(canvas);
    PrintBleedingMarks(kX, kY1, kY2, kY3, kY4, kW, status, ones, ones, qint16(slot), kGreen);
    QVERIFY(canvas.operations.isEmpty());
    QVERIFY(canvas.settings.isEmpty());
}

// Every site of every tooth: 192 boxes and dots, in the four passes; the
// marks leave width 3, solid lines, no fill and the dots' colour.
void tst_ChartSheetRows::marksLeaveTheirState()
{
    ChartToothStatus status {};
    ChartSiteValues ones;
    ones.fill(1);
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    // A dotted pen beforehand shows that the marks choose solid lines themselves.
    canvas.setDrawStyle(Canvas::vbDot);
    AsPrinter printer(canvas);
    PrintBleedingMarks(kX, kY1, kY2, kY3, kY4, kW, status, ones, ones, 0, kGreen);
    QCOMPARE(canvas.ofKind(Op::FilledBox).size(), 192);
    QCOMPARE(canvas.ofKind(Op::Circle).size(), 192);
    const QList<Op> boxes = canvas.ofKind(Op::FilledBox);
    // Upper buccal row left to right, then the palatal row, then the lower jaw.
    QCOMPARE(at(boxes[0].mm.left(), boxes[0].mm.top()), QStringLiteral("21.125 30.250"));
    QCOMPARE(at(boxes[47].mm.left(), boxes[47].mm.top()), QStringLiteral("160.625 30.250"));
    QCOMPARE(at(boxes[48].mm.left(), boxes[48].mm.top()), QStringLiteral("21.125 47.950"));
    QCOMPARE(at(boxes[96].mm.left(), boxes[96].mm.top()), QStringLiteral("21.125 80.250"));
    QCOMPARE(at(boxes[191].mm.left(), boxes[191].mm.top()), QStringLiteral("160.625 97.950"));
    for (const Op &op : canvas.operations) {
        QCOMPARE(op.drawWidth, 3);
        QCOMPARE(op.drawStyle, int(Canvas::vbSolid));
    }
    QCOMPARE(canvas.drawWidth(), 3);
    QCOMPARE(canvas.fillStyle(), int(Canvas::vbFSTransparent));
    QCOMPARE(canvas.fillColor(), kGreen);
}

void tst_ChartSheetRows::toothNumberRow()
{
    MetricCanvas canvas;
    canvas.setFontBold(false);
    AsPrinter printer(canvas);
    PrintToothNumberRow(19, 63.5, 9, 5, digits());

    QStringList texts;
    for (const Op &op : canvas.texts()) {
        texts << op.text;
        QVERIFY(op.fontBold);
        QCOMPARE(op.fontSize, 11.0f);
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(op.color, 0u);
    }
    QCOMPARE(texts.join(QString()), QStringLiteral("8765432112345678"));
    // Centred in its cell: cell 9 ("2") from 100 to 109.
    const Op two = canvas.texts()[9];
    QVERIFY(qAbs(two.mm.center().x() - 104.5) < 1e-3);
    QVERIFY(qAbs(two.mm.center().y() - 66.0) < 1e-3);

    const QList<Op> boxes = canvas.ofKind(Op::Box);
    QCOMPARE(boxes.size(), 17);
    QCOMPARE(boxes.last().mm, QRectF(19, 63.5, 144, 5));
    const QList<Op> lines = canvas.lines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].drawWidth, 5);
    // The midline stands after eight cells, at 19 + 72 = 91, and is recorded as a rectangle
    // without width.
    QCOMPARE(lines[0].mm, QRectF(91, 63.5, 0, 5));
    QCOMPARE(canvas.drawWidth(), 1);
    QVERIFY(!canvas.fontBold());
}

// An empty text turns the cell grey, while blanks are printed like any text, so the row may not
// trim a text before it decides.
void tst_ChartSheetRows::mobilityRow_data()
{
    QTest::addColumn<bool>("upperJaw");
    QTest::addColumn<int>("tooth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed"); // the cell's text, "" when none
    QTest::addColumn<bool>("grey");

    QTest::newRow("upper: a value pair") << true << 3 << QStringLiteral("1→0") << QStringLiteral("1→0") << false;
    QTest::newRow("upper: empty is grey") << true << 3 << QString() << QString() << true;
    QTest::newRow("upper: blanks print, not grey")
        << true << 3 << QStringLiteral("   ") << QStringLiteral("   ") << false;
    QTest::newRow("lower: tooth 19 in column 3")
        << false << 19 << QStringLiteral(" →2") << QStringLiteral(" →2") << false;
    QTest::newRow("lower: empty is grey") << false << 19 << QString() << QString() << true;
}

void tst_ChartSheetRows::mobilityRow()
{
    QFETCH(bool, upperJaw);
    QFETCH(int, tooth);
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QFETCH(bool, grey);

    // Every other tooth has a value, the other jaw's texts are apart.
    ChartToothTexts texts;
    texts.fill(QStringLiteral("0→0"));
    // Marks the jaw that is not printed, 16-31 for the upper row and 0-15 for the lower one; its
    // text must not appear.
    for (int t = upperJaw ? 16 : 0; t < (upperJaw ? 32 : 16); ++t)
        texts[size_t(t)] = QStringLiteral("other jaw");
    texts[size_t(tooth)] = text;

    MetricCanvas canvas;
    AsPrinter printer(canvas);
    PrintChartMobilityRow(19, 13, 9, 4.5, texts, upperJaw);

    // Teeth 3 and 19 both fall in column 3, x 46 to 55, so one rectangle serves all table rows.
    const QRectF cell(19 + 9 * 3, 13, 9, 4.5);
    QString inCell;
    for (const Op &op : canvas.texts()) {
        QVERIFY(op.text != QLatin1String("other jaw"));
        QCOMPARE(op.fontSize, 10.0f);
        QVERIFY(!op.fontBold);
        if (cell.contains(op.mm.center()))
            inCell = op.text;
    }
    QCOMPARE(canvas.texts().size(), grey ? 15 : 16);
    QCOMPARE(inCell, printed);
    const QList<Op> filled = canvas.ofKind(Op::FilledBox);
    QCOMPARE(filled.size(), grey ? 1 : 0);
    if (grey) {
        QCOMPARE(filled[0].mm, cell);
        QCOMPARE(filled[0].color, kGrey);
    }
    const QList<Op> lines = canvas.lines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].drawWidth, 5);
    QCOMPARE(lines[0].mm, QRectF(91, 13, 0, 4.5));
    QCOMPARE(canvas.ofKind(Op::Box).size(), 17);
}

// The row draws its cells unfilled and gives back the fill style it found.
void tst_ChartSheetRows::mobilityRowRestoresFill()
{
    // The texts start out empty, so all 16 upper cells go grey, which gives the 16 filled boxes
    // below.
    ChartToothTexts texts;
    MetricCanvas canvas;
    canvas.setFillStyle(Canvas::vbFSSolid);
    AsPrinter printer(canvas);
    PrintChartMobilityRow(19, 13, 9, 4.5, texts, true);
    // With the solid fill left on, a box meant as an outline would be painted over as an area.
    for (const Op &op : canvas.ofKind(Op::Box))
        QCOMPARE(op.fillStyle, int(Canvas::vbFSTransparent));
    QCOMPARE(canvas.fillStyle(), int(Canvas::vbFSSolid));
    QCOMPARE(canvas.ofKind(Op::FilledBox).size(), 16);
    QCOMPARE(canvas.drawWidth(), 1);
    QCOMPARE(canvas.foreColor(), 0u);
}

QTEST_MAIN(tst_ChartSheetRows)
#include "tst_ChartSheetRows.moc"
