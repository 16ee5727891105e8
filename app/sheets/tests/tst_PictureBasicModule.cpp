/*
 * Checks font fitting, millimetre conversion, boxed text and the drawing reset on canvases that
 * log what is done to them. The calls under test take no canvas argument, so a test prepares a
 * canvas, puts it in a CanvasScope and then calls; what was set before the scope is the earlier
 * state the checks compare with. MetricCanvas sizes text by plain arithmetic, so the expected
 * numbers can be worked out by hand. Qt Test runs a slot once for each row of its _data slot, with
 * fresh canvases.
 */
#include "PictureBasicModule.h"

#include "MetricCanvas.h"
#include "SheetCanvas.h"
#include "VbCompat.h"

#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;
using platform::VbError;

namespace {

// Keeps every size it is given up to its largest, and quietly stays there.
class ClampingCanvas : public MetricCanvas
{
public:
    // The caller gets the base class's answer for the clamped size, so reading the size back is
    // what shows that 60 became 50. A loop that grows the size can't count on a refusal here to
    // stop it.
    bool setFontSize(float points) override { return MetricCanvas::setFontSize(std::min(points, 50.0f)); }
};

// Differs from the sizes that fitting yields in the tables, such as 9, 5.7 and 3.3, so a size that
// was not put back fails the comparison.
constexpr float kEarlierSize = 11.0f;

bool near(double a, double b)
{
    return qAbs(a - b) < 1e-4;
}

} // namespace

class tst_PictureBasicModule : public QObject
{
    Q_OBJECT

private slots:
    void fitFontSize_data();
    void fitFontSize();
    void chooseFontSize_data();
    void chooseFontSize();
    void realFonts_data();
    void realFonts();
    void hugeBoundsEnd();
    void mmToPixels_data();
    void mmToPixels();
    void mmToPixelsOutOfRange();
    void drawTextInBox_data();
    void drawTextInBox();
    void boxHeightPlaysNoPartInTheSize_data();
    void boxHeightPlaysNoPartInTheSize();
    void resetCanvas_data();
    void resetCanvas();
};

// MetricCanvas makes a character half as wide as the whole points of the size, so "AB" is 4 wide
// at 4.5 points and 5 wide at 5.7. A width of 5 therefore takes 4.5, because at 5.7 the text would
// equal the bound.
void tst_PictureBasicModule::fitFontSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // "AB" is as wide as the whole points of its size; a line 0.8 of it high.
    QTest::newRow("width limits, equal is too wide") << 5 << 100 << "AB" << 4.5;
    QTest::newRow("width limits") << 6 << 100 << "AB" << 5.7;
    QTest::newRow("height limits") << 100 << 4 << "AB" << 4.5;
    QTest::newRow("nothing fits at 4") << 4 << 100 << "AB" << 3.3;
    // 3.3 is a floor and no promise that the text fits: a box without any room gets it too.
    QTest::newRow("no room at all") << 0 << 0 << "AB" << 3.3;
}

void tst_PictureBasicModule::fitFontSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, text);
    QFETCH(double, expected);
    MetricCanvas canvas;
    canvas.setFontSize(kEarlierSize);
    // The fit tries sizes on this very canvas, so it has to put the 11 back before it returns.
    CanvasScope scope(canvas);
    const double fitted = FitFontSize(width, height, text);
    QVERIFY2(near(fitted, expected), qPrintable(QString::number(fitted)));
    QCOMPARE(canvas.fontSize(), kEarlierSize);
    QVERIFY(canvas.operations.isEmpty());
}

// The width is rounded to a whole number before fitting, halves to the even neighbour: 4.5 becomes
// 4, where "AB" finds no size, and 5.5 becomes 6, which gives 5.7. The requested size is an upper
// limit for a text and the plain answer for an empty one.
void tst_PictureBasicModule::chooseFontSize_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("size");
    QTest::addColumn<double>("expected");
    QTest::newRow("capped at 9 in a wide box") << 100.0f << "AB" << 9.0f << 9.0;
    QTest::newRow("fitted below the cap") << 6.0f << "AB" << 9.0f << 5.7;
    QTest::newRow("nothing fits: 3.3") << 3.0f << "AB" << 9.0f << 3.3;
    QTest::newRow("width 4.5 rounds to 4") << 4.5f << "AB" << 9.0f << 3.3;
    QTest::newRow("width 5.5 rounds to 6") << 5.5f << "AB" << 9.0f << 5.7;
    // The width bounds the height as well: a narrow tall text.
    QTest::newRow("height bound is the width") << 4.0f << "A" << 72.0f << 4.5;
    QTest::newRow("empty text: requested size") << 50.0f << "" << 7.0f << 7.0;
    // A size of 0 or below counts as no request, and the answer is the size the canvas already
    // has.
    QTest::newRow("empty text, no size: current size") << 50.0f << "" << 0.0f << double(kEarlierSize);
    QTest::newRow("empty text, negative size: current size") << 50.0f << "" << -3.0f << double(kEarlierSize);
}

void tst_PictureBasicModule::chooseFontSize()
{
    QFETCH(float, width);
    QFETCH(QString, text);
    QFETCH(float, size);
    QFETCH(double, expected);
    MetricCanvas canvas;
    canvas.setFontSize(kEarlierSize);
    CanvasScope scope(canvas);
    const float chosen = ChooseFontSize(width, text, size);
    QVERIFY2(near(chosen, expected), qPrintable(QString::number(chosen)));
    QCOMPARE(canvas.fontSize(), kEarlierSize);
}

// Real faces have their own metrics, so the rows stay far from any limit: "12" at 9 points takes
// about 3 mm of 20, and five full-width characters at 4 points need about 7 mm where 1 is given.
void tst_PictureBasicModule::realFonts_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<float>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("short text, wide box: 9") << "ＭＳ ゴシック" << 20.0f << "12" << 9.0;
    QTest::newRow("too narrow even at 4: 3.3") << "ＭＳ Ｐゴシック" << 1.0f << "歯周病検査" << 3.3;
}

void tst_PictureBasicModule::realFonts()
{
    QFETCH(QString, face);
    QFETCH(float, width);
    QFETCH(QString, text);
    QFETCH(double, expected);
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setFontName(face);
    canvas.setFontSize(kEarlierSize);
    CanvasScope scope(canvas);
    QVERIFY(near(ChooseFontSize(width, text, 9.0f), expected));
    QCOMPARE(canvas.fontSize(), kEarlierSize);
}

// Two billion is near the top of a 32-bit int and no text gets that large, so something other than
// the bounds has to end the search.
void tst_PictureBasicModule::hugeBoundsEnd()
{
    // A canvas that refuses the next size: the fit fails, as a refused size does.
    RecordingCanvas refusing;
    refusing.setScaleMode(Canvas::vbMillimeters);
    {
        CanvasScope scope(refusing);
        QVERIFY_THROWS_EXCEPTION(VbError, FitFontSize(2000000000, 2000000000, QStringLiteral("A")));
    }
    QVERIFY(!refusing.settings.last().accepted);

    // A canvas that keeps a size no larger than before: the fit still ends.
    ClampingCanvas clamping;
    clamping.setFontSize(kEarlierSize);
    CanvasScope scope(clamping);
    // The result lies 0.7 below the clamp of 50, just as 3.3 lies 0.7 below the 4 at which nothing
    // fits.
    QVERIFY(near(FitFontSize(2000000000, 2000000000, QStringLiteral("A")), 49.3));
    QCOMPARE(clamping.fontSize(), kEarlierSize);
}

// A millimetre is 600 / 25.4 = 23.62 pixels, so 0.3 mm is 7.09 and gives 7. A result that rounds
// to 0 becomes 1 whatever the sign of the input; other negative results keep their sign.
void tst_PictureBasicModule::mmToPixels_data()
{
    QTest::addColumn<float>("mm");
    QTest::addColumn<int>("pixels");
    // 600 dots per inch.
    QTest::newRow("0 gives 1") << 0.0f << 1;
    QTest::newRow("under half a pixel gives 1") << 0.02f << 1;
    QTest::newRow("0.3 mm") << 0.3f << 7;
    QTest::newRow("10 mm") << 10.0f << 236;
    QTest::newRow("-10 mm stays negative") << -10.0f << -236;
    QTest::newRow("a small negative rounds to 0, gives 1") << -0.01f << 1;
    // 1.5 pixels and 2.5 pixels: halves to the even neighbour.
    QTest::newRow("1.5 px to 2") << float(1.5 * 25.4 / 600) << 2;
    QTest::newRow("2.5 px to 2") << float(2.5 * 25.4 / 600) << 2;
}

void tst_PictureBasicModule::mmToPixels()
{
    QFETCH(float, mm);
    QFETCH(int, pixels);
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    CanvasScope scope(canvas);
    QCOMPARE(int(CanvasMmToPixelsX(mm)), pixels);
    QCOMPARE(int(CanvasMmToPixelsY(mm)), pixels);

    // A user scale of the canvas changes nothing of a millimetre.
    canvas.area = QSizeF(100, 50);
    // The 100 mm wide area now counts 640 units, about 0.16 mm each. A conversion that went
    // through the canvas's own scale would give other numbers from here on.
    canvas.setScale(0, 0, 640, 200);
    QCOMPARE(int(CanvasMmToPixelsX(mm)), pixels);
    QCOMPARE(int(CanvasMmToPixelsY(mm)), pixels);
}

// 2000 mm is 47244 pixels, above the 32767 that a 16-bit Integer holds, and raises Visual Basic's
// error 6, Overflow, instead of wrapping to a negative number.
void tst_PictureBasicModule::mmToPixelsOutOfRange()
{
    RecordingCanvas canvas;
    CanvasScope scope(canvas);
    try {
        CanvasMmToPixelsX(2000.0f);
        QFAIL("no error");
    } catch (const VbError &error) {
        QCOMPARE(error.number, 6);
    }
}

// In printed rows "at" is where the text starts; in the others it is the position the call leaves
// behind.
void tst_PictureBasicModule::drawTextInBox_data()
{
    QTest::addColumn<float>("height");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<float>("size");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<float>("printedSize");
    QTest::addColumn<float>("sizeAfter");
    // Box at x 10, y 20, 30 wide; at 3.75 points "ABCD" is 6 wide and 3 high.
    const QString wide = QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"); // 31.5 wide
    QTest::newRow("height 0: top on y") << 0.0f << "ABCD" << false << 3.75f << 0 << true << QPointF(10, 20) << 3.75f
                                        << 3.75f;
    QTest::newRow("height 7, 3 mm line: y + 2")
        << 7.0f << "ABCD" << false << 3.75f << 0 << true << QPointF(10, 22) << 3.75f << 3.75f;
    // Right is 10 + 30 - 6 = 34, and centred is 10 + (30 - 6) / 2 = 22.
    QTest::newRow("right") << 0.0f << "ABCD" << false << 3.75f << 1 << true << QPointF(34, 20) << 3.75f << 3.75f;
    QTest::newRow("centred") << 0.0f << "ABCD" << false << 3.75f << 2 << true << QPointF(22, 20) << 3.75f << 3.75f;
    // An alignment other than 0, 1 or 2 leaves x where it was, at the 99 the test sets beforehand.
    QTest::newRow("other alignment keeps x")
        << 0.0f << "ABCD" << false << 3.75f << 3 << true << QPointF(99, 20) << 3.75f << 3.75f;
    QTest::newRow("wider than the box, right: starts left of x")
        << 0.0f << wide << false << 3.75f << 1 << true << QPointF(8.5, 20) << 3.75f << 3.75f;
    QTest::newRow("fit: earlier size back")
        << 0.0f << "ABCD" << true << 9.0f << 0 << true << QPointF(10, 20) << 9.0f << kEarlierSize;
    // Ten characters are 25 wide at 5.7 points but 30, the full box, at 6, so the 9 asked for is
    // cut to 5.7.
    QTest::newRow("fit narrows the size")
        << 0.0f << "ABCDEFGHIJ" << true << 9.0f << 0 << true << QPointF(10, 20) << 5.7f << kEarlierSize;
    // A text width of 0 centres on 10 + 30 / 2 = 25, and the 3 mm line still counts for y.
    QTest::newRow("empty: nothing printed, size kept")
        << 7.0f << "" << false << 3.75f << 2 << false << QPointF(25, 22) << 0.0f << 3.75f;
    QTest::newRow("null: nothing printed")
        << 0.0f << QString() << false << 8.0f << 0 << false << QPointF(10, 20) << 0.0f << 8.0f;
    QTest::newRow("empty, fit: earlier size back")
        << 0.0f << "" << true << 9.0f << 1 << false << QPointF(40, 20) << 0.0f << kEarlierSize;
}

void tst_PictureBasicModule::drawTextInBox()
{
    QFETCH(float, height);
    QFETCH(QString, text);
    QFETCH(bool, fit);
    QFETCH(float, size);
    QFETCH(int, align);
    QFETCH(bool, printed);
    QFETCH(QPointF, at);
    QFETCH(float, printedSize);
    QFETCH(float, sizeAfter);
    MetricCanvas canvas;
    canvas.setFontSize(kEarlierSize);
    canvas.setCurrentX(99);
    canvas.setForeColor(0);
    CanvasScope scope(canvas);
    DrawTextInBox(10, 20, 30, height, text, fit, size, qint16(align), 0xFF);

    QCOMPARE(canvas.foreColor(), 0xFFu);
    QVERIFY(near(canvas.fontSize(), sizeAfter));
    QCOMPARE(canvas.texts().size(), printed ? 1 : 0);
    if (printed) {
        const RecordingCanvas::Operation op = canvas.texts().first();
        QCOMPARE(op.text, text);
        QCOMPARE(QPointF(op.x1, op.y1), at);
        QVERIFY2(near(op.fontSize, printedSize), qPrintable(QString::number(op.fontSize)));
        QCOMPARE(op.color, 0xFFu);
        // The position follows the text, with no line break.
        QCOMPARE(canvas.currentY(), op.y1);
        QCOMPARE(canvas.currentX(), op.x2);
    } else {
        QCOMPARE(QPointF(canvas.currentX(), canvas.currentY()), at);
    }
}

void tst_PictureBasicModule::boxHeightPlaysNoPartInTheSize_data()
{
    QTest::addColumn<float>("height");
    QTest::newRow("no height") << 0.0f;
    QTest::newRow("low box") << 1.0f;
    QTest::newRow("tall box") << 100.0f;
}

// The width of 6 alone sets the size. A line at 5.7 points is 4.56 high, so in the box of height 1
// it sticks out and is not made smaller.
void tst_PictureBasicModule::boxHeightPlaysNoPartInTheSize()
{
    QFETCH(float, height);
    MetricCanvas canvas;
    CanvasScope scope(canvas);
    DrawTextInBox(0, 0, 6, height, QStringLiteral("AB"), true, 72, 0, 0);
    QVERIFY(near(canvas.texts().first().fontSize, 5.7));
}

// A refused setting and one that throws must both leave the reset running to its end.
void tst_PictureBasicModule::resetCanvas_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("throws");
    QTest::newRow("all taken") << QString() << false;
    QTest::newRow("scale mode refused") << "ScaleMode" << false;
    QTest::newRow("font name refused") << "FontName" << false;
    QTest::newRow("draw width throws") << "DrawWidth" << true;
}

void tst_PictureBasicModule::resetCanvas()
{
    QFETCH(QString, failing);
    QFETCH(bool, throws);
    RecordingCanvas canvas;
    canvas.area = QSizeF(100, 50);
    canvas.setScale(0, 0, 210, 455); // the preview's user scale, replaced
    canvas.setDrawWidth(3);
    canvas.setFontName(QStringLiteral("ＭＳ 明朝"));
    // Empties the log, so that it later holds just what ResetCanvas sets. Failed tries are logged
    // too, which is why one order serves all rows.
    canvas.clear();
    (throws ? canvas.throwing : canvas.refused).append(failing);
    CanvasScope scope(canvas);
    ResetCanvas();

    const QStringList order = {"ScaleMode", "ForeColor", "DrawWidth", "DrawMode", "DrawStyle", "FillColor", "FillStyle",
        "FontTransparent", "FontName", "FontSize"};
    QStringList made;
    for (const RecordingCanvas::Setting &setting : canvas.settings)
        made.append(setting.name);
    QCOMPARE(made, order);
    // A failed step leaves the earlier value behind: the user scale, width 3 or Mincho.
    QCOMPARE(canvas.scaleMode(), failing == u"ScaleMode" ? int(Canvas::vbUser) : int(Canvas::vbMillimeters));
    QCOMPARE(canvas.drawWidth(), failing == u"DrawWidth" ? 3 : 1);
    QCOMPARE(
        canvas.fontName(), failing == u"FontName" ? QStringLiteral("ＭＳ 明朝") : QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(canvas.fillColor(), 0xFFFFFFu);
    QCOMPARE(canvas.fillStyle(), int(Canvas::vbFSTransparent));
    QCOMPARE(canvas.fontSize(), 10.0f);
    // In millimetres the width is that of the area, 100, and no longer the 210 units of the user
    // scale.
    if (failing != u"ScaleMode")
        QCOMPARE(canvas.scaleWidth(), 100.0f);
}

QTEST_MAIN(tst_PictureBasicModule)
#include "tst_PictureBasicModule.moc"
