/*
 * Tests a drawing canvas modelled on Visual Basic: its properties, scales, text metrics and
 * drawing calls. Nearly all tests use a RecordingCanvas, which keeps each drawing as an operation
 * with its place in millimetres and each property change as a setting, so they compare numbers
 * instead of pixels. One test paints on a real image through ImageCanvas and counts dark pixels.
 * Coordinates passed in are in the current scale and the recorded rectangles are in millimetres,
 * so a row or test shows the conversion between the two. Setters and drawing calls return whether
 * they were accepted, and a refusal must leave the state as it was.
 */
#include "Canvas.h"
#include "RecordingCanvas.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

using platform::Canvas;
using platform::RecordingCanvas;

namespace {

// Sets and reads a property by its VB name, so the state cases can be rows.
bool setByName(Canvas &canvas, const QString &name, const QVariant &value)
{
    // Returns what the setter returns: true if the value was taken. The variant is converted to
    // the setter's own type first, so a row should hold a value that survives this, such as 9.4f
    // for a float.
    if (name == u"ScaleMode")
        return canvas.setScaleMode(value.toInt());
    if (name == u"ForeColor")
        return canvas.setForeColor(value.toUInt());
    if (name == u"DrawWidth")
        return canvas.setDrawWidth(value.toInt());
    if (name == u"DrawMode")
        return canvas.setDrawMode(value.toInt());
    if (name == u"DrawStyle")
        return canvas.setDrawStyle(value.toInt());
    if (name == u"FillColor")
        return canvas.setFillColor(value.toUInt());
    if (name == u"FillStyle")
        return canvas.setFillStyle(value.toInt());
    if (name == u"FontTransparent")
        return canvas.setFontTransparent(value.toBool());
    if (name == u"FontName")
        return canvas.setFontName(value.toString());
    if (name == u"FontSize")
        return canvas.setFontSize(value.toFloat());
    if (name == u"FontBold")
        return canvas.setFontBold(value.toBool());
    if (name == u"CurrentX")
        return canvas.setCurrentX(value.toFloat());
    if (name == u"CurrentY")
        return canvas.setCurrentY(value.toFloat());
    if (name == u"PaperSize")
        return canvas.setPaperSize(value.toInt());
    if (name == u"Orientation")
        return canvas.setOrientation(value.toInt());
    if (name == u"Copies")
        return canvas.setCopies(value.toInt());
    // A misspelt name in a row stops the whole run here, so it cannot pass for a refused value.
    // qFatal() does not return, so no return value is needed.
    qFatal("unknown property");
}

// Reads all the properties into a table and picks one. A name missing from the table gives an
// invalid variant, so a property added to setByName() needs an entry here too.
QVariant getByName(const Canvas &canvas, const QString &name)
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
        {QStringLiteral("FontBold"), canvas.fontBold()},
        {QStringLiteral("CurrentX"), canvas.currentX()},
        {QStringLiteral("CurrentY"), canvas.currentY()},
        {QStringLiteral("PaperSize"), canvas.paperSize()},
        {QStringLiteral("Orientation"), canvas.orientation()},
        {QStringLiteral("Copies"), canvas.copies()},
    };
    return all.value(name);
}

// Draws on an image at 10 pixels per millimetre.
class ImageCanvas : public platform::PainterCanvas
{
public:
    // The image is 500 pixels square, so 50 by 50 mm. It is filled white before painting starts,
    // because inkIn() counts whatever is dark.
    ImageCanvas()
        : image(500, 500, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        m_painter.begin(&image);
        // Lets the painting code work in millimetres: a point at 20 mm lands on pixel 200.
        // pixelsPerMm() has to give the same factor.
        m_painter.scale(10, 10);
    }
    ~ImageCanvas() override
    {
        // snapshot() may have ended the painter already. If not, it has to end while the image
        // still exists.
        if (m_painter.isActive())
            m_painter.end();
    }

    double pixelsPerMm() const override { return 10; }
    // Ends the painting, then hands out the image. From then on painter() returns null, so take
    // the snapshot after the last drawing.
    QImage snapshot()
    {
        m_painter.end();
        return image;
    }

    // Declared before the painter, so it is destroyed after it.
    QImage image;

protected:
    QPainter *painter() override { return m_painter.isActive() ? &m_painter : nullptr; }
    bool paintNewPage() override { return true; }
    bool paintEndDoc() override { return true; }

private:
    QPainter m_painter;
};

// Dark pixels inside the rectangle (image pixels).
int inkIn(const QImage &image, const QRect &rect)
{
    int count = 0;
    // Cut to the image so that pixel() is not asked for a point outside. bottom() and right() of a
    // QRect are the last pixels inside, hence the <= in the loops.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Black and dark grey count as ink; the pale edge pixels of smoothed lines and letters
            // do not.
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

} // namespace

// The class has no fields. Each test builds its own canvas, so nothing carries over from one test
// or row to the next.
class tst_Canvas : public QObject
{
    Q_OBJECT

private slots:
    void stateRoundTrip_data();
    void stateRoundTrip();
    void refusedValuesKeepState_data();
    void refusedValuesKeepState();
    void scaleChangeKeepsPosition();
    void fontNameMapping_data();
    void fontNameMapping();
    void metricsInMillimetres();
    void printAdvancesPosition();
    void recordsLineAndText();
    void painterDrawsWhereAsked();
    void drawingsAreRecorded_data();
    void drawingsAreRecorded();
    void userScale();
    void circleStaysRoundOnAUserScale();
    void scaleModeReplacesUserScale();
    void refusedScaleKeepsState_data();
    void refusedScaleKeepsState();
    void clsClearsAndHomes();
};

void tst_Canvas::stateRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("millimetres") << "ScaleMode" << QVariant(6);
    QTest::newRow("pixels") << "ScaleMode" << QVariant(3);
    QTest::newRow("fore colour") << "ForeColor" << QVariant(0xD0D0D0u);
    QTest::newRow("draw width") << "DrawWidth" << QVariant(3);
    QTest::newRow("draw mode") << "DrawMode" << QVariant(7);
    QTest::newRow("dotted") << "DrawStyle" << QVariant(2);
    QTest::newRow("fill colour") << "FillColor" << QVariant(0xFFFFFFu);
    QTest::newRow("fill solid") << "FillStyle" << QVariant(0);
    QTest::newRow("opaque text") << "FontTransparent" << QVariant(false);
    QTest::newRow("font name") << "FontName" << QVariant(QStringLiteral("ＭＳ ゴシック"));
    QTest::newRow("fractional size") << "FontSize" << QVariant(9.4f);
    QTest::newRow("bold") << "FontBold" << QVariant(true);
    // Position values may be negative and fractional. Both numbers here are exact in a float, so
    // they can be compared without a tolerance.
    QTest::newRow("x") << "CurrentX" << QVariant(-12.5f);
    QTest::newRow("y") << "CurrentY" << QVariant(287.25f);
    QTest::newRow("A3") << "PaperSize" << QVariant(8);
    QTest::newRow("landscape") << "Orientation" << QVariant(2);
    QTest::newRow("copies") << "Copies" << QVariant(3);
}

void tst_Canvas::stateRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    RecordingCanvas canvas;
    QVERIFY(setByName(canvas, name, value));
    QCOMPARE(getByName(canvas, name), value);
}

void tst_Canvas::refusedValuesKeepState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    // A user scale cannot be chosen by its number; setScale() is the way to it, as userScale()
    // shows.
    QTest::newRow("user scale") << "ScaleMode" << QVariant(0);
    QTest::newRow("character scale") << "ScaleMode" << QVariant(4);
    // In Visual Basic the top bit marks an index into the system colours and not an RGB value, so
    // it must not be stored as a colour.
    QTest::newRow("system colour") << "ForeColor" << QVariant(0x80000008u);
    QTest::newRow("zero width") << "DrawWidth" << QVariant(0);
    QTest::newRow("draw mode 17") << "DrawMode" << QVariant(17);
    QTest::newRow("draw style 7") << "DrawStyle" << QVariant(7);
    QTest::newRow("fill style 8") << "FillStyle" << QVariant(8);
    QTest::newRow("empty font") << "FontName" << QVariant(QString());
    QTest::newRow("size 0") << "FontSize" << QVariant(0.0f);
    QTest::newRow("negative size") << "FontSize" << QVariant(-1.0f);
    QTest::newRow("orientation 3") << "Orientation" << QVariant(3);
    QTest::newRow("no copies") << "Copies" << QVariant(0);
}

void tst_Canvas::refusedValuesKeepState()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    RecordingCanvas canvas;
    // Read from the same canvas before the attempt, so the test does not depend on what the
    // defaults are.
    const QVariant before = getByName(canvas, name);
    QVERIFY(!setByName(canvas, name, value));
    QCOMPARE(getByName(canvas, name), before);
}

void tst_Canvas::scaleChangeKeepsPosition()
{
    RecordingCanvas canvas;
    QVERIFY(canvas.setScaleMode(Canvas::vbMillimeters));
    canvas.setCurrentX(25.4f);
    canvas.setCurrentY(12.7f);
    QVERIFY(canvas.setScaleMode(Canvas::vbTwips));
    // 25.4 mm is one inch, which is 1440 twips; 12.7 mm is half of it, 720. The numbers change
    // with the unit so that the spot on the page stays.
    QCOMPARE(canvas.currentX(), 1440.0f);
    QCOMPARE(canvas.currentY(), 720.0f);
    QVERIFY(canvas.setScaleMode(Canvas::vbPixels));
    // Still the same inch, now in pixels, although the position has been through twips: the two
    // changes must not add a visible rounding error.
    QCOMPARE(canvas.currentX(), float(25.4 * canvas.pixelsPerMm()));
    // scaleX() and scaleY() convert a length between two named units, whatever scale is set: 10 mm
    // are 1 cm.
    QCOMPARE(canvas.scaleX(10, Canvas::vbMillimeters, Canvas::vbCentimeters), 1.0);
    QCOMPARE(canvas.scaleY(10, Canvas::vbMillimeters, Canvas::vbCentimeters), 1.0);
}

void tst_Canvas::fontNameMapping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::newRow("P gothic") << "ＭＳ Ｐゴシック"
                              << "IPAPGothic";
    QTest::newRow("gothic") << "ＭＳ ゴシック"
                            << "IPAGothic";
    QTest::newRow("mincho") << "ＭＳ 明朝"
                            << "IPAMincho";
    QTest::newRow("P mincho") << "ＭＳ Ｐ明朝"
                              << "IPAPMincho";
}

void tst_Canvas::fontNameMapping()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    RecordingCanvas canvas;
    QVERIFY(canvas.setFontName(name));
    QCOMPARE(canvas.fontName(), name); // the program reads back its own name
    // QFontInfo reports the font actually found and not the one asked for, so this also needs the
    // IPA fonts installed on the machine.
    QCOMPARE(QFontInfo(canvas.referenceFont()).family(), family);
}

void tst_Canvas::metricsInMillimetres()
{
    const QString text = QStringLiteral("歯周病 Exam 12");
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setFontName(QStringLiteral("ＭＳ Ｐゴシック"));
    canvas.setFontSize(10);
    const float width10 = canvas.textWidth(text);
    const float height10 = canvas.textHeight(text);
    // A 10 point line is about 3.5 mm of em plus a little.
    QVERIFY2(height10 > 3.3f && height10 < 5.0f, qPrintable(QString::number(height10)));
    QVERIFY(width10 > 10.0f && width10 < 40.0f);
    // Empty text has no width but keeps the height of one line.
    QCOMPARE(canvas.textWidth(QString()), 0.0f);
    QCOMPARE(canvas.textHeight(QString()), height10);
    // The pair \r\n counts as one line break; counted as two it would give three lines.
    QCOMPARE(canvas.textHeight(QStringLiteral("a\r\nb")), 2 * height10);

    canvas.setFontSize(20);
    // Twice the size must give twice the width almost exactly. Metrics rounded to whole pixels at
    // each size would miss this narrow tolerance.
    QVERIFY(qAbs(canvas.textWidth(text) - 2 * width10) < 0.001f);
    QVERIFY(qAbs(canvas.textHeight(text) - 2 * height10) < 0.001f);

    canvas.setScaleMode(Canvas::vbTwips);
    // The width is still that of 20 points, now times 1440 / 25.4, about 56.7 twips per
    // millimetre. The tolerance is wider because the numbers are larger.
    QVERIFY(qAbs(canvas.textWidth(text) - 2 * width10 * 1440 / 25.4f) < 0.1f);
}

void tst_Canvas::printAdvancesPosition()
{
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setCurrentX(30);
    canvas.setCurrentY(40);
    const QString text = QStringLiteral("ABC");
    // With false the line stays open, like a Print ending in a semicolon in Visual Basic: x moves
    // on by the width of the text and y stays.
    QVERIFY(canvas.printText(text, false));
    QCOMPARE(canvas.currentX(), 30 + canvas.textWidth(text));
    QCOMPARE(canvas.currentY(), 40.0f);
    QVERIFY(canvas.printText(text));
    // Closing the line goes back to x = 0, not to the 30 where printing began, and down by one
    // line height.
    QCOMPARE(canvas.currentX(), 0.0f);
    QCOMPARE(canvas.currentY(), 40 + canvas.textHeight(text));
}

void tst_Canvas::recordsLineAndText()
{
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setDrawWidth(3);
    canvas.setDrawStyle(Canvas::vbDot);
    canvas.setForeColor(0xFF);
    canvas.setFontName(QStringLiteral("ＭＳ ゴシック"));
    canvas.setFontSize(12);
    canvas.setFontBold(true);
    // The colour passed here applies to this line alone. ForeColor stays 0xFF, which the text
    // below is recorded with.
    QVERIFY(canvas.line(10, 20, 110, 20.5f, 0xD0D0D0));
    canvas.setCurrentX(15);
    canvas.setCurrentY(25);
    QVERIFY(canvas.printText(QStringLiteral("右上")));

    QCOMPARE(canvas.operations.size(), 2);
    const RecordingCanvas::Operation line = canvas.lines().value(0);
    QCOMPARE(line.kind, RecordingCanvas::Operation::Line);
    QCOMPARE(QList<float>({line.x1, line.y1, line.x2, line.y2}), QList<float>({10, 20, 110, 20.5f}));
    QCOMPARE(line.color, 0xD0D0D0u);
    QCOMPARE(line.drawWidth, 3);
    QCOMPARE(line.drawStyle, int(Canvas::vbDot));

    const RecordingCanvas::Operation text = canvas.texts().value(0);
    QCOMPARE(text.text, QStringLiteral("右上"));
    QCOMPARE(text.x1, 15.0f);
    QCOMPARE(text.y1, 25.0f);
    // x2 is where the text ends, so a recorded text tells its extent as well as its start.
    QCOMPARE(text.x2, 15 + canvas.textWidth(QStringLiteral("右上")));
    QCOMPARE(text.color, 0xFFu);
    QCOMPARE(text.fontName, QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(text.fontSize, 12.0f);
    QVERIFY(text.fontBold);
    QCOMPARE(text.scaleMode, int(Canvas::vbMillimeters));

    QCOMPARE(canvas.settings.first().name, QStringLiteral("ScaleMode"));
    // Nine setter calls: seven before the line and then CurrentX and CurrentY. The moves of the
    // position by line() and printText() are not settings and must not be counted.
    QCOMPARE(canvas.settings.size(), 9);
}

void tst_Canvas::painterDrawsWhereAsked()
{
    ImageCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setDrawWidth(10); // 1 mm at 10 pixels per millimetre
    canvas.setFontName(QStringLiteral("ＭＳ ゴシック"));
    canvas.setFontSize(20);
    QVERIFY(canvas.line(5, 10, 45, 10, 0));
    canvas.setCurrentX(20);
    canvas.setCurrentY(20);
    const QString text = QStringLiteral("■■");
    // The position is the top left corner of the text: 20 mm is pixel 200. The size is rounded up
    // so that the box covers the last partly filled pixel.
    const QRect box(200, 200, qCeil(canvas.textWidth(text) * 10), qCeil(canvas.textHeight(text) * 10));
    QVERIFY(canvas.printText(text));
    const QImage image = canvas.snapshot();

    // The line runs from pixel 50 to 450 and, 10 pixels wide, from about 95 to 105. The area
    // checked stays inside its ends and edges, and 6 of its 8 rows' worth of pixels must be dark.
    QVERIFY(inkIn(image, QRect(60, 96, 380, 8)) > 380 * 6);
    QCOMPARE(inkIn(image, QRect(60, 110, 380, 10)), 0);
    // The text is made of solid squares, so even with the space around them at least a quarter of
    // the box must be dark.
    QVERIFY(inkIn(image, box) > box.width() * box.height() / 4);
    // Rows 120 to 198, between line and text, must be empty. Text placed with its baseline on y =
    // 200 would reach into them.
    QCOMPARE(inkIn(image, QRect(0, 120, 500, 79)), 0);
    QCOMPARE(inkIn(image, QRect(box.right() + 2, 150, 100, 200)), 0);
}

using Kind = RecordingCanvas::Operation::Kind;

// Each row holds a drawing call and what it must leave behind. "mm" is the rectangle with its
// sides in order, whichever way the call gave them; "mirrored" and "flipped" keep the direction of
// a picture.
void tst_Canvas::drawingsAreRecorded_data()
{
    QTest::addColumn<int>("fillStyle");
    QTest::addColumn<std::function<bool(Canvas &)>>("draw");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRectF>("mm");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<bool>("flipped");
    QTest::addColumn<QPointF>("endsAt"); // the position afterwards

    // The size of the picture differs from the size it is painted at; the expected rectangle comes
    // from the call.
    const QImage picture(40, 20, QImage::Format_RGB32);
    QTest::newRow("box, fill solid") << 0 << std::function<bool(Canvas &)>([](Canvas &c) {
        return c.box(10, 20, 30, 25, 0);
    }) << int(Kind::Box) << QRectF(10, 20, 20, 5)
                                     << false << false << QPointF(30, 25);
    // The corners are given from bottom right to top left. The rectangle is the same as in the row
    // above, but the position ends on the second corner given, (10, 20).
    QTest::newRow("box, fill transparent")
        << 1 << std::function<bool(Canvas &)>([](Canvas &c) { return c.box(30, 25, 10, 20, 0); }) << int(Kind::Box)
        << QRectF(10, 20, 20, 5) << false << false << QPointF(10, 20);
    QTest::newRow("filled box") << 1 << std::function<bool(Canvas &)>([](Canvas &c) {
        return c.filledBox(1, 2, 3, 4, 0xFF);
    }) << int(Kind::FilledBox) << QRectF(1, 2, 2, 2)
                                << false << false << QPointF(3, 4);
    // The rectangle is the one around the circle: 50 - 2.5 = 47.5 and 60 - 2.5 = 57.5, with sides
    // of 5. The position ends at the centre.
    QTest::newRow("circle") << 0
                            << std::function<bool(Canvas &)>([](Canvas &c) { return c.circle(50, 60, 2.5f, 0xFF); })
                            << int(Kind::Circle) << QRectF(47.5, 57.5, 5, 5) << false << false << QPointF(50, 60);
    // Painting a picture leaves the position alone, so it is still at the start.
    QTest::newRow("picture") << 1 << std::function<bool(Canvas &)>([picture](Canvas &c) {
        return c.paintPicture(picture, 10, 10, 34, 31);
    }) << int(Kind::Picture) << QRectF(10, 10, 34, 31)
                             << false << false << QPointF(0, 0);
    // A negative width runs leftwards from x: 44 - 34 = 10, so the picture covers 10 to 44 and is
    // recorded as mirrored.
    QTest::newRow("picture mirrored") << 1 << std::function<bool(Canvas &)>([picture](Canvas &c) {
        return c.paintPicture(picture, 44, 10, -34, 31);
    }) << int(Kind::Picture) << QRectF(10, 10, 34, 31)
                                      << true << false << QPointF(0, 0);
    // The same for the height: from 73 up to 73 - 63 = 10, recorded as flipped.
    QTest::newRow("picture flipped") << 1 << std::function<bool(Canvas &)>([picture](Canvas &c) {
        return c.paintPicture(picture, 10, 73, 34, -63);
    }) << int(Kind::Picture) << QRectF(10, 10, 34, 63)
                                     << false << true << QPointF(0, 0);
    QTest::newRow("picture turned") << 1 << std::function<bool(Canvas &)>([picture](Canvas &c) {
        return c.paintPicture(picture, 44, 73, -34, -63);
    }) << int(Kind::Picture) << QRectF(10, 10, 34, 63)
                                    << true << true << QPointF(0, 0);
    // 10 pixels per millimetre on this canvas.
    QTest::newRow("polygon in device pixels") << 0 << std::function<bool(Canvas &)>([](Canvas &c) {
        return c.polygon(QPolygon({QPoint(100, 200), QPoint(300, 200), QPoint(200, 250)}));
    }) << int(Kind::Polygon) << QRectF(10, 20, 20, 5)
                                              << false << false << QPointF(0, 0);
}

void tst_Canvas::drawingsAreRecorded()
{
    QFETCH(int, fillStyle);
    QFETCH(std::function<bool(Canvas &)>, draw);
    QFETCH(int, kind);
    QFETCH(QRectF, mm);
    QFETCH(bool, mirrored);
    QFETCH(bool, flipped);
    QFETCH(QPointF, endsAt);
    RecordingCanvas canvas;
    // The polygon is given in device pixels, so its place in millimetres depends on this: pixel
    // 100 is 10 mm.
    canvas.devicePixelsPerMm = 10;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setFillColor(0xD0D0D0);
    canvas.setFillStyle(fillStyle);
    canvas.setForeColor(0x008000);
    QVERIFY(draw(canvas));

    QCOMPARE(canvas.operations.size(), 1);
    const RecordingCanvas::Operation op = canvas.operations.first();
    QCOMPARE(int(op.kind), kind);
    QCOMPARE(op.mm, mm);
    QCOMPARE(op.mirrored, mirrored);
    QCOMPARE(op.flipped, flipped);
    QCOMPARE(op.fillStyle, fillStyle);
    QCOMPARE(op.fillColor, 0xD0D0D0u);
    QCOMPARE(QPointF(canvas.currentX(), canvas.currentY()), endsAt);

    // A canvas refuses the drawings named in this list. All five names are added so that the same
    // check fits each row; the second call must return false and record nothing.
    canvas.refused.append(QStringLiteral("Box"));
    canvas.refused.append(QStringLiteral("FilledBox"));
    canvas.refused.append(QStringLiteral("Circle"));
    canvas.refused.append(QStringLiteral("PaintPicture"));
    canvas.refused.append(QStringLiteral("Polygon"));
    QVERIFY(!draw(canvas));
    QCOMPARE(canvas.operations.size(), 1);
}

void tst_Canvas::userScale()
{
    // A chart strip: 640 by 200 units over 100 by 50 millimetres.
    RecordingCanvas canvas;
    // Size of the drawing area in millimetres. With the scale below, one unit is 100 / 640 =
    // 0.15625 mm across and 50 / 200 = 0.25 mm down.
    canvas.area = QSizeF(100, 50);
    QVERIFY(canvas.setScale(0, 0, 640, 200));
    QCOMPARE(canvas.scaleMode(), int(Canvas::vbUser));
    QCOMPARE(canvas.scaleWidth(), 640.0f);
    QCOMPARE(canvas.scaleHeight(), 200.0f);
    QVERIFY(canvas.line(320, 100, 640, 200, 0));
    // (320, 100) is the middle of the area, 50 and 25 mm; (640, 200) is its far corner, 100 and 50
    // mm.
    QCOMPARE(canvas.lines().first().mm, QRectF(50, 25, 50, 25));
    // 64 × 0.15625 and 40 × 0.25 both give 10 mm; the axes must not share one factor.
    QCOMPARE(canvas.scaleX(64, Canvas::vbUser, Canvas::vbMillimeters), 10.0);
    QCOMPARE(canvas.scaleY(40, Canvas::vbUser, Canvas::vbMillimeters), 10.0);

    // An origin away from zero, y growing upwards.
    QVERIFY(canvas.setScale(-10, 130, 90, -20));
    // Across, 100 units cover 100 mm. Down, 130 to -20 is 150 units over 50 mm, 3 per millimetre.
    // So x 40 lies 50 mm from the left edge and y 55 lies 75 / 3 = 25 mm from the top.
    QVERIFY(canvas.box(-10, 130, 40, 55, 0));
    QCOMPARE(canvas.ofKind(Kind::Box).first().mm, QRectF(0, 0, 50, 25));
    canvas.setFontName(QStringLiteral("ＭＳ ゴシック"));
    RecordingCanvas inMm;
    inMm.setScaleMode(Canvas::vbMillimeters);
    inMm.setFontName(QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(canvas.textWidth(QStringLiteral("12")), inMm.textWidth(QStringLiteral("12")) * 100 / 100);
    // The height is negative because y grows upwards: a line of text going down the page lowers y,
    // by 3 units per millimetre. Adding textHeight() to y therefore still leads to the next line.
    QCOMPARE(canvas.textHeight(QStringLiteral("12")), -inMm.textHeight(QStringLiteral("12")) * 150 / 50);
}

void tst_Canvas::circleStaysRoundOnAUserScale()
{
    RecordingCanvas canvas;
    canvas.area = QSizeF(100, 50);
    QVERIFY(canvas.setScale(0, 0, 640, 200));
    canvas.setFillStyle(Canvas::vbFSSolid);
    // Radius 16 horizontal units: 2.5 mm, along both axes.
    QVERIFY(canvas.circle(320, 100, 16, 0xFF));
    const RecordingCanvas::Operation circle = canvas.ofKind(Kind::Circle).first();
    // The centre is at 50 and 25 mm. Taken in vertical units the radius would be 16 × 0.25 = 4 mm
    // and the shape an ellipse.
    QCOMPARE(circle.mm, QRectF(47.5, 22.5, 5, 5));
    // The radius is recorded as it was passed, in units of the scale, while the rectangle is in
    // millimetres.
    QCOMPARE(circle.radius, 16.0f);
}

void tst_Canvas::scaleModeReplacesUserScale()
{
    RecordingCanvas canvas;
    canvas.area = QSizeF(100, 50);
    QVERIFY(canvas.setScale(100, 100, 740, 300));
    // 420 is 320 of 640 units from the left edge at 100, and 200 is 100 of 200 units from the top:
    // the middle of the area.
    canvas.setCurrentX(420);
    canvas.setCurrentY(200);
    QVERIFY(canvas.setScaleMode(Canvas::vbMillimeters));
    QCOMPARE(canvas.scaleMode(), int(Canvas::vbMillimeters));
    // A fixed unit also drops the user origin of 100, so coordinates count from the corner again.
    QCOMPARE(canvas.scaleLeft(), 0.0f);
    QCOMPARE(canvas.scaleTop(), 0.0f);
    QCOMPARE(canvas.scaleWidth(), 100.0f);
    QCOMPARE(canvas.scaleHeight(), 50.0f);
    // The position stays on its spot of the picture.
    QCOMPARE(canvas.currentX(), 50.0f);
    QCOMPARE(canvas.currentY(), 25.0f);
    QVERIFY(canvas.line(10, 10, 20, 10, 0));
    QCOMPARE(canvas.lines().first().mm, QRectF(10, 10, 10, 0));
    QCOMPARE(canvas.settings.first().name, QStringLiteral("Scale"));
    // The scale is recorded as one setting holding the four corner values in the order of the
    // call.
    QCOMPARE(canvas.settings.first().value, QVariant(QVariantList {100.0f, 100.0f, 740.0f, 300.0f}));
}

void tst_Canvas::refusedScaleKeepsState_data()
{
    QTest::addColumn<QRectF>("scale");
    // Both corners share x = 5 here, and y = 7 in the next row. A scale with no extent gives no
    // factor to convert with, so it has to be refused.
    QTest::newRow("no width") << QRectF(QPointF(5, 0), QPointF(5, 100));
    QTest::newRow("no height") << QRectF(QPointF(0, 7), QPointF(640, 7));
}

void tst_Canvas::refusedScaleKeepsState()
{
    QFETCH(QRectF, scale);
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    QVERIFY(!canvas.setScale(scale.left(), scale.top(), scale.right(), scale.bottom()));
    QCOMPARE(canvas.scaleMode(), int(Canvas::vbMillimeters));
    // Still the width a canvas has in millimetres when no area is set, so the refused call has not
    // touched the extent either.
    QCOMPARE(canvas.scaleWidth(), 210.0f);
}

void tst_Canvas::clsClearsAndHomes()
{
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setCurrentX(12);
    canvas.setCurrentY(34);
    QVERIFY(canvas.cls());
    // Clearing is itself recorded as an operation, so a canvas with nothing drawn on it holds one
    // entry afterwards.
    QCOMPARE(canvas.operations.size(), 1);
    QCOMPARE(canvas.operations.first().kind, Kind::Cls);
    QCOMPARE(canvas.currentX(), 0.0f);
    QCOMPARE(canvas.currentY(), 0.0f);
}

QTEST_MAIN(tst_Canvas)
#include "tst_Canvas.moc"
