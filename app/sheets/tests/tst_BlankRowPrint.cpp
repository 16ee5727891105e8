/*
 * Prints the rows of a blank sheet block onto a recording canvas and checks what was drawn:
 * position, size, colour, pen width, font and order. A test puts the canvas in place of the
 * printer through AsPrinter, clears what the set-up recorded, calls the print functions and reads
 * the operations back, sorted to a cell by inColumn or columnOf. checkRowFrame holds the frame
 * that the three kinds of row share. The guard must exist before a print call and must not outlive
 * its canvas.
 */
#include "BlankRowPrint.h"

#include "PrintBasicModule.h"
#include "Printers.h"
#include "RecordingCanvas.h"

#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

constexpr quint32 kLightGrey = 0xD0D0D0;
// The blank block's rows: 9 mm columns from x 19 of a block at 25, 25.
constexpr float kX = 44.0f, kY = 62.5f, kW = 9.0f;

// Makes the canvas the printer for as long as this object lives. The canvas has to be declared
// first, so that it is destroyed after the guard has taken the pointer back.
struct AsPrinter
{
    explicit AsPrinter(Canvas &canvas)
    {
        platform::setPrinterForTests(&canvas);
        InitPrinter();
    }
    ~AsPrinter() { platform::setPrinterForTests(nullptr); }
};

bool near(double a, double b)
{
    return qAbs(a - b) < 1e-3;
}

// Uses the centre, because a left edge on a border could fall into the neighbouring cell: a centre
// at x 66.5 gives 22.5 / 9 = 2.5, cut to column 2.
int columnOf(const Op &op)
{
    return int((op.mm.center().x() - kX) / kW);
}

// Keeps operations whose whole width lies in the column, 62 to 71 for column 2. The row's outline
// is too wide and drops out, while a vertical line on a border belongs to both neighbours.
QList<Op> inColumn(const QList<Op> &ops, int column)
{
    QList<Op> out;
    for (const Op &op : ops) {
        const double left = kX + kW * column;
        if (op.mm.left() >= left - 1e-3 && op.mm.right() <= left + kW + 1e-3)
            out.append(op);
    }
    return out;
}

// Divider kinds by tooth index, 0-15 upper and 16-31 lower. The furcation tests expect a Y of
// three lines for kind 3, one vertical line for 21, one horizontal line for 22 and none for the -1
// that fills the rest. Changing an upper entry also changes the line count in
// failingStepsAreSkipped.
FurcationKinds kindsOfCore()
{
    FurcationKinds kinds;
    kinds.fill(-1);
    for (int t : {0, 1, 2, 13, 14, 15})
        kinds[size_t(t)] = 3;
    for (int t : {3, 4, 11, 12})
        kinds[size_t(t)] = 21;
    for (int t : {16, 17, 18, 29, 30, 31})
        kinds[size_t(t)] = 22;
    return kinds;
}

// The midline between the patient's right and left side: 4 pixels at column 8.
void checkRowFrame(const RecordingCanvas &printer, float h)
{
    int midlines = 0;
    for (const Op &op : printer.lines()) {
        // Column 8 starts at x 44 + 8 * 9 = 116. A line counts as the midline when it is vertical
        // there and spans the row's full height.
        if (near(op.x1, kX + 8 * kW) && near(op.x2, op.x1) && near(op.y1, kY) && near(op.y2, kY + h)) {
            ++midlines;
            QCOMPARE(op.drawWidth, 4);
        }
    }
    QCOMPARE(midlines, 1);
    const QList<Op> boxes = printer.ofKind(Op::Box);
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes.last().mm, QRectF(kX, kY, 16 * kW, h));
    // 16 cell boxes and the row's outline, all thin and black.
    QCOMPARE(boxes.size(), 17);
    for (const Op &op : boxes) {
        QCOMPARE(op.drawWidth, 1);
        QCOMPARE(op.color, 0u);
    }
    // The 4 pixel pen of the midline must not carry over into what is printed next.
    QCOMPARE(printer.drawWidth(), 1);
}

} // namespace

class tst_BlankRowPrint : public QObject
{
    Q_OBJECT

private slots:
    void mobilityRow_data();
    void mobilityRow();
    void furcationRow_data();
    void furcationRow();
    void toothNumberRow();
    void failingStepsAreSkipped();
};

// Teeth are numbered 0-31 across both jaws, but the grey column counts within the printed jaw, so
// tooth 31 in the lower row expects column 15. Tooth 2 does not belong to the lower row and
// expects no grey there.
void tst_BlankRowPrint::mobilityRow_data()
{
    QTest::addColumn<bool>("upperJaw");
    QTest::addColumn<int>("emptyTooth"); // tooth index with an empty caption; -1 none
    QTest::addColumn<QString>("emptyText"); // what that caption holds
    QTest::addColumn<int>("greyColumn"); // -1 none

    QTest::newRow("upper, all arrows") << true << -1 << QString() << -1;
    QTest::newRow("lower, all arrows") << false << -1 << QString() << -1;
    QTest::newRow("upper, 16 empty: grey, no text") << true << 2 << QString() << 2;
    QTest::newRow("lower, 38 empty: grey") << false << 31 << QString() << 15;
    QTest::newRow("lower jaw ignores upper empties") << false << 2 << QString() << -1;
    QTest::newRow("a blank is a caption: no grey") << true << 5 << QStringLiteral(" ") << -1;
}

void tst_BlankRowPrint::mobilityRow()
{
    QFETCH(bool, upperJaw);
    QFETCH(int, emptyTooth);
    QFETCH(QString, emptyText);
    QFETCH(int, greyColumn);

    ToothCaptions captions;
    // The jaws get different arrows, so a caption taken from the wrong jaw fails the text
    // comparison.
    for (int t = 0; t < 32; ++t)
        captions[size_t(t)] = t < 16 ? QStringLiteral("→") : QStringLiteral("⇒");
    if (emptyTooth >= 0)
        captions[size_t(emptyTooth)] = emptyText;

    RecordingCanvas printer;
    AsPrinter guard(printer);
    // Solid fill and bold type are set beforehand so that the checks can tell what the row
    // changes: the fill has to come back solid, bold has to be off in the arrows and afterwards.
    printer.setFillStyle(Canvas::vbFSSolid);
    printer.setFontName(QStringLiteral("ＭＳ Ｐゴシック"));
    printer.setFontBold(true);
    printer.clear();
    PrintBlankMobilityRow(kX, kY, kW, 4.5f, captions, upperJaw);

    const QString arrow = upperJaw ? QStringLiteral("→") : QStringLiteral("⇒");
    int arrows = 0;
    for (const Op &op : printer.texts()) {
        if (op.text.trimmed().isEmpty())
            continue;
        QCOMPARE(op.text, arrow);
        QCOMPARE(op.fontSize, 8.0f);
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
        QVERIFY(!op.fontBold);
        // Centred in its cell both ways.
        const int c = columnOf(op);
        QVERIFY(qAbs(op.mm.center().x() - (kX + kW * c + kW / 2)) < 1e-3);
        QVERIFY(qAbs(op.mm.center().y() - (kY + 2.25)) < 1e-3);
        ++arrows;
    }
    const QList<Op> filled = printer.ofKind(Op::FilledBox);
    // True when the changed caption belongs to the printed jaw; -1 lies outside both. In the upper
    // row, tooth 5 holding a blank gives 15 arrows but 16 texts, and tooth 2 holding an empty
    // string gives 15 of each.
    const bool ownJaw = emptyTooth >= (upperJaw ? 0 : 16) && emptyTooth < (upperJaw ? 16 : 32);
    QCOMPARE(arrows, ownJaw ? 15 : 16);
    // A caption of blanks is printed, not greyed.
    QCOMPARE(int(printer.texts().size()), ownJaw && emptyText.isEmpty() ? 15 : 16);
    QCOMPARE(filled.size(), greyColumn >= 0 ? 1 : 0);
    if (greyColumn >= 0) {
        QCOMPARE(filled.first().color, kLightGrey);
        QCOMPARE(filled.first().mm, QRectF(kX + kW * greyColumn, kY, kW, 4.5));
        QVERIFY(inColumn(printer.texts(), greyColumn).isEmpty());
    }
    checkRowFrame(printer, 4.5f);
    // The fill style comes back; the face stays.
    QCOMPARE(printer.fillStyle(), int(Canvas::vbFSSolid));
    QCOMPARE(printer.foreColor(), 0u);
    QVERIFY(!printer.fontBold());
}

// Describes one cell per table row. A cell is expected grey when its six bytes are all 128 or all
// 200; a single 2 among them, or bytes of 0, leave it white. The dividers depend on the tooth and
// not on the values.
void tst_BlankRowPrint::furcationRow_data()
{
    QTest::addColumn<bool>("upperJaw");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("siteWithValue"); // -1 none
    QTest::addColumn<int>("fill"); // what every other byte holds
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QList<QLineF>>("dividers"); // relative to the cell

    const float w = kW, h = 6.0f;
    // In a 9 by 6 cell the Y meets at (4.5, 3.6). The order of the lines matters, since the test
    // compares them one by one.
    const QList<QLineF> y
        = {QLineF(0, 0, w / 2, h * 0.6), QLineF(w / 2, h * 0.6, w, 0), QLineF(w / 2, h * 0.6, w / 2, h)};
    const QList<QLineF> sideBySide = {QLineF(w / 2, 0, w / 2, h)};
    const QList<QLineF> aboveEachOther = {QLineF(0, h / 2, w, h / 2)};

    QTest::newRow("18 without values: grey under the Y") << true << 0 << -1 << 128 << true << y;
    QTest::newRow("18 with one value: white under the Y") << true << 0 << 4 << 128 << false << y;
    QTest::newRow("14 without values: grey, split sideways") << true << 4 << -1 << 128 << true << sideBySide;
    QTest::newRow("23 without values: grey, no divider") << true << 10 << -1 << 128 << true << QList<QLineF>();
    QTest::newRow("48 bytes above 128: grey, split across") << false << 0 << -1 << 200 << true << aboveEachOther;
    QTest::newRow("36 without values: grey, split across") << false << 13 << -1 << 128 << true << aboveEachOther;
    QTest::newRow("never loaded (all 0): white") << true << 0 << -1 << 0 << false << y;
    QTest::newRow("never loaded, lower molar: white") << false << 15 << -1 << 0 << false << aboveEachOther;
    QTest::newRow("45 with a value: white, box only") << false << 3 << 0 << 128 << false << QList<QLineF>();
}

void tst_BlankRowPrint::furcationRow()
{
    QFETCH(bool, upperJaw);
    QFETCH(int, column);
    QFETCH(int, siteWithValue);
    QFETCH(int, fill);
    QFETCH(bool, grey);
    QFETCH(QList<QLineF>, dividers);

    const int tooth = column + (upperJaw ? 0 : 16);
    FurcationValues values;
    values.fill(quint8(fill));
    if (siteWithValue >= 0)
        values[size_t(tooth * 6 + siteWithValue)] = 2;

    RecordingCanvas printer;
    AsPrinter guard(printer);
    printer.setFillStyle(Canvas::vbFSSolid);
    printer.clear();
    PrintBlankFurcationRow(kX, kY, kW, 6, values, upperJaw, kindsOfCore());

    const float x0 = kX + kW * column;
    const QList<Op> filled = inColumn(printer.ofKind(Op::FilledBox), column);
    QCOMPARE(filled.size(), grey ? 1 : 0);
    if (grey) {
        QCOMPARE(filled.first().color, kLightGrey);
        QCOMPARE(filled.first().mm, QRectF(x0, kY, kW, 6));
    }
    // The dividers, black and thin, drawn over the grey.
    QList<QLineF> drawn;
    int greyAt = -1;
    int firstLineAt = -1;
    for (int i = 0; i < printer.operations.size(); ++i) {
        const Op &op = printer.operations[i];
        if (inColumn({op}, column).isEmpty())
            continue;
        if (op.kind == Op::FilledBox)
            greyAt = i;
        // The midline lies on the border of columns 7 and 8, so inColumn accepts it for either and
        // it would otherwise count as a divider there.
        if (op.kind != Op::Line || (near(op.x1, kX + 8 * kW) && near(op.x2, op.x1)))
            continue; // not a divider, or the midline
        if (firstLineAt < 0)
            firstLineAt = i;
        QCOMPARE(op.color, 0u);
        QCOMPARE(op.drawWidth, 1);
        drawn.append(QLineF(op.x1 - x0, op.y1 - kY, op.x2 - x0, op.y2 - kY));
    }
    QCOMPARE(drawn.size(), dividers.size());
    for (int i = 0; i < drawn.size(); ++i) {
        QVERIFY2(near(drawn[i].x1(), dividers[i].x1()) && near(drawn[i].y1(), dividers[i].y1())
                && near(drawn[i].x2(), dividers[i].x2()) && near(drawn[i].y2(), dividers[i].y2()),
            qPrintable(QStringLiteral("divider %1").arg(i)));
    }
    // A grey box painted later would cover the dividers, so its index has to be the smaller one.
    if (grey && firstLineAt >= 0)
        QVERIFY(greyAt < firstLineAt);
    QVERIFY(printer.texts().isEmpty());
    checkRowFrame(printer, 6);
    QCOMPARE(printer.fontName(), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(printer.fillStyle(), int(Canvas::vbFSSolid));
    QCOMPARE(printer.foreColor(), 0u);
}

void tst_BlankRowPrint::toothNumberRow()
{
    ToothCaptions names;
    // The upper jaw reads 8 to 1, then 1 to 8. The lower jaw holds 99, which would show up in the
    // joined digits if the row took a name from there.
    for (int t = 0; t < 32; ++t)
        names[size_t(t)] = QString::number(t < 8 ? 8 - t : (t < 16 ? t - 7 : 99));
    RecordingCanvas printer;
    AsPrinter guard(printer);
    printer.setFontName(QStringLiteral("ＭＳ ゴシック"));
    printer.clear();
    PrintBlankToothNumberRow(kX, kY, kW, 5, names);

    QStringList digits;
    for (const Op &op : printer.texts()) {
        digits << op.text;
        QCOMPARE(op.fontSize, 11.0f);
        QVERIFY(op.fontBold);
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ ゴシック"));
        QVERIFY(qAbs(op.mm.center().x() - (kX + kW * columnOf(op) + kW / 2)) < 1e-3);
        QVERIFY(qAbs(op.mm.center().y() - (kY + 2.5)) < 1e-3);
    }
    QCOMPARE(digits.join(QString()), QStringLiteral("8765432112345678"));
    checkRowFrame(printer, 5);
    QVERIFY(!printer.fontBold());
}

void tst_BlankRowPrint::failingStepsAreSkipped()
{
    // A printer that refuses grey boxes and fails on texts still gets every
    // cell's outline and the midline.
    ToothCaptions captions;
    // The other captions stay empty, so the mobility row meets both failures: a text that throws
    // at tooth 0 and refused grey boxes at the other 15 upper teeth.
    captions[0] = QStringLiteral("→");
    FurcationValues values;
    values.fill(128);
    RecordingCanvas printer;
    AsPrinter guard(printer);
    printer.refused << QStringLiteral("FilledBox");
    printer.throwing << QStringLiteral("Print");
    printer.clear();
    PrintBlankMobilityRow(kX, kY, kW, 4.5f, captions, true);
    PrintBlankFurcationRow(kX, kY + 20, kW, 6, values, true, kindsOfCore());
    PrintBlankToothNumberRow(kX, kY + 40, kW, 5, captions);
    QCOMPARE(printer.ofKind(Op::Box).size(), 3 * 17);
    QVERIFY(printer.texts().isEmpty());
    QVERIFY(printer.ofKind(Op::FilledBox).isEmpty());
    // Three midlines, six upper teeth of kind 3 with three lines each and four of kind 21 with
    // one: 3 + 18 + 4 = 25.
    QCOMPARE(printer.lines().size(), 3 + 6 * 3 + 4 * 1);
}

QTEST_MAIN(tst_BlankRowPrint)
#include "tst_BlankRowPrint.moc"
