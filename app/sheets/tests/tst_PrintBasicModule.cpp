/*
 * Checks the printer set-up, boxed text, styled lines and the blank for a PDF printer by making a
 * recording canvas the printer object. InitPrinter runs through initOn, which lends the canvas for
 * one call; the other calls run under an AsPrinter guard, which makes the canvas gCanvas as well.
 * Where a test counts settings it clears the log first, so that it sees just what the call did.
 * Failures end in three ways: InitPrinter goes on to the next step, PrintTextBox lets the error
 * out, and PrintBlankForPdf returns true.
 */
#include "PrintBasicModule.h"

#include "AsPrinter.h"
#include "MetricCanvas.h"
#include "Printers.h"
#include "RecordingCanvas.h"
#include "SheetCanvas.h"
#include "VbCompat.h"

#include <QLineF>
#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;

namespace {

// QVariant lets numbers, colours, a bool, a font name and a float share one list.
struct Expected
{
    // Converted with fromLatin1 and looked up in stateOf, so it must be plain ASCII and spelled as
    // it is there.
    const char *name;
    QVariant value;
};

// The ten settings, in the order they are made.
const QList<Expected> &initSettings()
{
    // Static, so that references into the list outlive the call. One test compares by index, which
    // makes the order part of what is checked.
    static const QList<Expected> settings = {
        {"ScaleMode", 6},
        {"ForeColor", 0u},
        {"DrawWidth", 1},
        {"DrawMode", 13},
        {"DrawStyle", 0},
        {"FillColor", 0xFFFFFFu},
        {"FillStyle", 1},
        {"FontTransparent", true},
        {"FontName", QStringLiteral("ＭＳ Ｐゴシック")},
        {"FontSize", 10.0f},
    };
    return settings;
}

// A printer far from the sheets' state: twips, red, thick dotted lines,
// solid black fill, opaque bold Mincho at 20 points, A3 landscape.
void dirty(RecordingCanvas &canvas)
{
    // The ten settings up to the font size all differ from initSettings, so a step that
    // InitPrinter left out would show.
    canvas.setScaleMode(Canvas::vbTwips);
    canvas.setForeColor(0xFF);
    canvas.setDrawWidth(5);
    canvas.setDrawMode(7);
    canvas.setDrawStyle(Canvas::vbDot);
    canvas.setFillColor(0);
    canvas.setFillStyle(Canvas::vbFSSolid);
    canvas.setFontTransparent(false);
    canvas.setFontName(QStringLiteral("ＭＳ 明朝"));
    canvas.setFontSize(20);
    canvas.setFontBold(true);
    canvas.setPaperSize(8);
    canvas.setOrientation(Canvas::vbPRORLandscape);
    canvas.setCurrentX(1440);
    canvas.setCurrentY(2880);
    // Empties the log but keeps the state.
    canvas.clear();
}

// Reads the value the canvas really holds, where the log tells what was asked for. An unknown name
// gives an invalid QVariant, and two of those compare equal, so the table must cover all the names
// in initSettings.
QVariant stateOf(const Canvas &canvas, const QString &name)
{
    const QHash<QString, QVariant> all = {
        {QStringLiteral("ScaleMode"), canvas.scaleMode()},
        {QStringLiteral("ForeColor"), canvas.foreColor()},
        {QStringLiteral("DrawWidth"), canvas.drawWidth()},
        {QStringLiteral("DrawMode"), canvas.drawMode()},
        {QStringLiteral("DrawStyle"), canvas.drawStyle()},
        {QStringLiteral("FillColor"), canvas.fillColor()},
        {QStringLiteral("FillStyle"), canvas.fillStyle()},
        {QStringLiteral("FontTransparent"), canvas.fontTransparent()},
        {QStringLiteral("FontName"), canvas.fontName()},
        {QStringLiteral("FontSize"), canvas.fontSize()},
    };
    return all.value(name);
}

// InitPrinter on the canvas as the printer object.
void initOn(RecordingCanvas &canvas)
{
    // The canvas is only lent: nullptr takes it away again before the caller's local canvas goes
    // out of scope.
    platform::setPrinterForTests(&canvas);
    InitPrinter();
    platform::setPrinterForTests(nullptr);
}

// Makes the canvas the printer object for the life of the guard.
constexpr float kEarlierSize = 11.0f;

} // namespace

class tst_PrintBasicModule : public QObject
{
    Q_OBJECT

private slots:
    void initPrinterSetsTheTenSettings();
    void initPrinterLeavesTheRest();
    void failedStepDoesNotStopTheOthers_data();
    void failedStepDoesNotStopTheOthers();
    void printTextBox_data();
    void printTextBox();
    void printTextBoxErrorsReachTheCaller();
    void printLineStyled_data();
    void printLineStyled();
    void printBlankForPdf_data();
    void printBlankForPdf();
};

void tst_PrintBasicModule::initPrinterSetsTheTenSettings()
{
    RecordingCanvas canvas;
    dirty(canvas);
    initOn(canvas);

    // Catches an extra or a missing setting before the loop takes log entries by index.
    QCOMPARE(canvas.settings.size(), initSettings().size());
    for (int i = 0; i < initSettings().size(); ++i) {
        const Expected &expected = initSettings().at(i);
        const RecordingCanvas::Setting &made = canvas.settings.at(i);
        QCOMPARE(made.name, QString::fromLatin1(expected.name));
        QCOMPARE(made.value, expected.value);
        QVERIFY(made.accepted);
        QCOMPARE(stateOf(canvas, made.name), expected.value);
    }
    QVERIFY(canvas.operations.isEmpty());
}

// InitPrinter is no full reset: bold, paper and orientation stay as they were, so a caller that
// needs them otherwise has to set them itself.
void tst_PrintBasicModule::initPrinterLeavesTheRest()
{
    RecordingCanvas canvas;
    dirty(canvas);
    initOn(canvas);

    QCOMPARE(canvas.paperSize(), 8);
    QCOMPARE(canvas.orientation(), int(Canvas::vbPRORLandscape));
    QVERIFY(canvas.fontBold());
    // The position stays on the same spot of the page, now read in millimetres.
    QCOMPARE(canvas.currentX(), 25.4f);
    QCOMPARE(canvas.currentY(), 50.8f);
}

// The rows cover the first step, the last and some between, with both refusals and errors.
void tst_PrintBasicModule::failedStepDoesNotStopTheOthers_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("throws");
    QTest::newRow("font name refused") << "FontName" << false;
    QTest::newRow("font name throws") << "FontName" << true;
    QTest::newRow("scale throws") << "ScaleMode" << true;
    QTest::newRow("fill style refused") << "FillStyle" << false;
    QTest::newRow("font size throws") << "FontSize" << true;
}

void tst_PrintBasicModule::failedStepDoesNotStopTheOthers()
{
    QFETCH(QString, failing);
    QFETCH(bool, throws);
    RecordingCanvas canvas;
    dirty(canvas);
    // A twin with the same state that InitPrinter never touches; it supplies the value a failed
    // setting must still have.
    RecordingCanvas before;
    dirty(before);
    (throws ? canvas.throwing : canvas.refused).append(failing);
    initOn(canvas);

    // Failed tries are logged as well, so the count stays at ten.
    QCOMPARE(canvas.settings.size(), initSettings().size());
    for (const Expected &expected : initSettings()) {
        const QString name = QString::fromLatin1(expected.name);
        if (name == failing)
            QCOMPARE(stateOf(canvas, name), stateOf(before, name));
        else
            QCOMPARE(stateOf(canvas, name), expected.value);
    }
}

// Where nothing is printed, "at" is the position left behind. A height above 0 centres the line,
// 20 + (10 - 4) / 2 = 23, while 0 and below keep its top on Y. The size afterwards is the
// requested one, or the earlier 11 with Shrink.
void tst_PrintBasicModule::printTextBox_data()
{
    QTest::addColumn<float>("height");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shrink");
    QTest::addColumn<float>("size");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<float>("printedSize");
    QTest::addColumn<float>("sizeAfter");
    // Box at X 10, Y 20, 30 wide. At 5 points "ABCD" is 10 wide and 4 high
    // (see MetricCanvas).
    QTest::newRow("H 0: top at Y") << 0.0f << "ABCD" << false << 5.0f << 0 << true << QPointF(10, 20) << 5.0f << 5.0f;
    QTest::newRow("H -1: top at Y") << -1.0f << "ABCD" << false << 5.0f << 0 << true << QPointF(10, 20) << 5.0f << 5.0f;
    QTest::newRow("H 10, 4 high: Y + 3") << 10.0f << "ABCD" << false << 5.0f << 0 << true << QPointF(10, 23) << 5.0f
                                         << 5.0f;
    // Right is 10 + 30 - 10 = 30, and centred is 10 + (30 - 10) / 2 = 20.
    QTest::newRow("right") << 0.0f << "ABCD" << false << 5.0f << 1 << true << QPointF(30, 20) << 5.0f << 5.0f;
    QTest::newRow("centred") << 0.0f << "ABCD" << false << 5.0f << 2 << true << QPointF(20, 20) << 5.0f << 5.0f;
    QTest::newRow("other alignment keeps x")
        << 0.0f << "ABCD" << false << 5.0f << 7 << true << QPointF(99, 20) << 5.0f << 5.0f;
    // Sixteen characters at 5 points are 40 wide, and 10 + 30 - 40 = 0; the text is not moved back
    // into the box.
    QTest::newRow("wide, right: starts left of X")
        << 0.0f << "ABCDEFGHIJKLMNOP" << false << 5.0f << 1 << true << QPointF(0, 20) << 5.0f << 5.0f;
    QTest::newRow("Shrink, short text: FontSize, size restored")
        << 0.0f << "ABCD" << true << 9.0f << 0 << true << QPointF(10, 20) << 9.0f << kEarlierSize;
    // At 6 points the ten characters would be 30 wide, which fills the box and counts as too wide;
    // at 5.7 they are 25.
    QTest::newRow("Shrink, long text: fitted, size restored")
        << 0.0f << "ABCDEFGHIJ" << true << 9.0f << 0 << true << QPointF(10, 20) << 5.7f << kEarlierSize;
    // The position still moves, to 10 + 30 / 2 = 25 and 20 + 3 = 23, although no text follows.
    QTest::newRow("empty: nothing, size and colour set")
        << 10.0f << "" << false << 5.0f << 2 << false << QPointF(25, 23) << 0.0f << 5.0f;
    QTest::newRow("null: nothing") << 0.0f << QString() << false << 6.0f << 0 << false << QPointF(10, 20) << 0.0f
                                   << 6.0f;
    QTest::newRow("empty, Shrink: size restored")
        << 0.0f << "" << true << 9.0f << 0 << false << QPointF(10, 20) << 0.0f << kEarlierSize;
}

void tst_PrintBasicModule::printTextBox()
{
    QFETCH(float, height);
    QFETCH(QString, text);
    QFETCH(bool, shrink);
    QFETCH(float, size);
    QFETCH(int, align);
    QFETCH(bool, printed);
    QFETCH(QPointF, at);
    QFETCH(float, printedSize);
    QFETCH(float, sizeAfter);
    MetricCanvas printer;
    printer.setFontSize(kEarlierSize);
    printer.setCurrentX(99);
    AsPrinter guard(printer);
    PrintTextBox(10, 20, 30, height, text, shrink, size, qint16(align), 0xFF, 0);

    QCOMPARE(printer.foreColor(), 0xFFu);
    QVERIFY(qAbs(printer.fontSize() - sizeAfter) < 1e-4f);
    QCOMPARE(printer.texts().size(), printed ? 1 : 0);
    if (printed) {
        const RecordingCanvas::Operation op = printer.texts().first();
        QCOMPARE(op.text, text);
        QCOMPARE(QPointF(op.x1, op.y1), at);
        // Taken from the logged text, since with Shrink the printer itself is already back at 11.
        QVERIFY2(qAbs(op.fontSize - printedSize) < 1e-4f, qPrintable(QString::number(op.fontSize)));
        QCOMPARE(op.color, 0xFFu);
    } else {
        QCOMPARE(QPointF(printer.currentX(), printer.currentY()), at);
    }
}

// Unlike InitPrinter, PrintTextBox does not carry on after a failed step, so its callers have to
// expect a VbError.
void tst_PrintBasicModule::printTextBoxErrorsReachTheCaller()
{
    MetricCanvas printer;
    AsPrinter guard(printer);
    printer.refused.append(QStringLiteral("Print"));
    QVERIFY_THROWS_EXCEPTION(platform::VbError, PrintTextBox(0, 0, 10, 0, QStringLiteral("A"), false, 9, 0, 0, 0));
    // Replaces the list, so Print works again and the font size is what fails.
    printer.refused = QStringList {QStringLiteral("FontSize")};
    QVERIFY_THROWS_EXCEPTION(platform::VbError, PrintTextBox(0, 0, 10, 0, QStringLiteral("A"), false, 9, 0, 0, 0));
}

// A dotted line running right or down is built from pieces 0.55 long that start 1.1 apart. From 10
// to 12 these start at 10 and 11.1; the next would start at 12.2, past the end.
void tst_PrintBasicModule::printLineStyled_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QLineF>("asked");
    QTest::addColumn<QList<QLineF>>("drawn");
    const int dotted = Canvas::vbDot;
    const int solid = Canvas::vbSolid;
    QTest::newRow("dotted, length 2.0") << dotted << QLineF(10, 5, 12, 5)
                                        << QList<QLineF> {{10, 5, 10.55, 5}, {11.1, 5, 11.65, 5}};
    // The last piece is cut at the end of the line, at 11.2 instead of 11.65.
    QTest::newRow("dotted, length 1.2") << dotted << QLineF(10, 5, 11.2, 5)
                                        << QList<QLineF> {{10, 5, 10.55, 5}, {11.1, 5, 11.2, 5}};
    QTest::newRow("dotted, length 0.55") << dotted << QLineF(10, 5, 10.55, 5) << QList<QLineF> {{10, 5, 10.55, 5}};
    QTest::newRow("dotted, length 0") << dotted << QLineF(10, 5, 10, 5) << QList<QLineF> {};
    QTest::newRow("dotted, vertical 2.0")
        << dotted << QLineF(3, 40, 3, 42) << QList<QLineF> {{3, 40, 3, 40.55}, {3, 41.1, 3, 41.65}};
    // Pieces are laid towards growing coordinates, so a dotted line that runs up or left draws
    // nothing; the smaller coordinate has to come first.
    QTest::newRow("dotted, vertical upwards") << dotted << QLineF(3, 42, 3, 40) << QList<QLineF> {};
    QTest::newRow("dotted, horizontal leftwards") << dotted << QLineF(12, 5, 10, 5) << QList<QLineF> {};
    // A slanting line is not split and goes out whole in the printer's dotted style.
    QTest::newRow("dotted, slanting") << dotted << QLineF(10, 5, 20, 8) << QList<QLineF> {{10, 5, 20, 8}};
    QTest::newRow("solid, horizontal") << solid << QLineF(10, 5, 12, 5) << QList<QLineF> {{10, 5, 12, 5}};
    QTest::newRow("solid, slanting") << solid << QLineF(10, 5, 20, 8) << QList<QLineF> {{10, 5, 20, 8}};
    QTest::newRow("solid, backwards") << solid << QLineF(12, 5, 10, 5) << QList<QLineF> {{12, 5, 10, 5}};
}

void tst_PrintBasicModule::printLineStyled()
{
    QFETCH(int, style);
    QFETCH(QLineF, asked);
    QFETCH(QList<QLineF>, drawn);
    RecordingCanvas printer;
    printer.setScaleMode(Canvas::vbMillimeters);
    printer.setDrawStyle(style);
    printer.setDrawWidth(2);
    // Removes the set-up from the log, which the last check expects to be empty.
    printer.clear();
    AsPrinter guard(printer);
    PrintLineStyled(float(asked.x1()), float(asked.y1()), float(asked.x2()), float(asked.y2()), 0x008000);

    const QList<RecordingCanvas::Operation> lines = printer.lines();
    QCOMPARE(lines.size(), drawn.size());
    for (int i = 0; i < drawn.size(); ++i) {
        const RecordingCanvas::Operation &line = lines.at(i);
        const QLineF got(line.x1, line.y1, line.x2, line.y2);
        QVERIFY2(qAbs(got.x1() - drawn[i].x1()) < 1e-4 && qAbs(got.y1() - drawn[i].y1()) < 1e-4
                && qAbs(got.x2() - drawn[i].x2()) < 1e-4 && qAbs(got.y2() - drawn[i].y2()) < 1e-4,
            qPrintable(QStringLiteral("%1,%2 - %3,%4").arg(got.x1()).arg(got.y1()).arg(got.x2()).arg(got.y2())));
        QCOMPARE(line.color, 0x008000u);
        // Each piece takes the printer's own width and style.
        QCOMPARE(line.drawWidth, 2);
        QCOMPARE(line.drawStyle, style);
    }
    // No setting of the printer changes.
    QVERIFY(printer.settings.isEmpty());
}

// The result is true for an error and false otherwise, also when the printer needed no blank.
void tst_PrintBasicModule::printBlankForPdf_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("result");
    QTest::newRow("PDF printer") << "Microsoft Print to PDF" << QString() << true << false;
    // The device name has to match in full, letter case included.
    QTest::newRow("other case") << "microsoft print to PDF" << QString() << false << false;
    QTest::newRow("with a suffix") << "Microsoft Print to PDF (1)" << QString() << false << false;
    QTest::newRow("another printer") << "Office" << QString() << false << false;
    QTest::newRow("blank refused") << "Microsoft Print to PDF"
                                   << "Print" << false << true;
}

void tst_PrintBasicModule::printBlankForPdf()
{
    QFETCH(QString, device);
    QFETCH(QString, failing);
    QFETCH(bool, blank);
    QFETCH(bool, result);
    RecordingCanvas printer;
    printer.setDeviceName(device);
    printer.refused.append(failing);
    printer.setCurrentX(12);
    printer.setCurrentY(34);
    AsPrinter guard(printer);
    QCOMPARE(PrintBlankForPdf(), result);
    QCOMPARE(printer.texts().size(), blank ? 1 : 0);
    if (blank) {
        QCOMPARE(printer.texts().first().text, QStringLiteral(" "));
        // The blank goes out at the current position, which the call does not move first.
        QCOMPARE(printer.texts().first().x1, 12.0f);
        QCOMPARE(printer.texts().first().y1, 34.0f);
    }

    // The blank goes to gCanvas; a canvas throwing there is an error too.
    RecordingCanvas other;
    other.throwing.append(QStringLiteral("Print"));
    // From here gCanvas is the throwing canvas, while the device name still comes from the first
    // one, the printer object.
    CanvasScope scope(other);
    // Either flag means that the device name matched, so the call tries to print, fails on the
    // other canvas and returns true. In the remaining rows it prints nothing and returns false.
    QCOMPARE(PrintBlankForPdf(), blank || result);
    QCOMPARE(printer.texts().size(), blank ? 1 : 0);
}

QTEST_MAIN(tst_PrintBasicModule)
#include "tst_PrintBasicModule.moc"
