#include "Canvas.h"
#include "RecordingCanvas.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;

namespace {

// Sets and reads a property by its VB name, so the state cases can be rows.
bool setByName(Canvas &canvas, const QString &name, const QVariant &value)
{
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
    qFatal("unknown property");
}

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
    ImageCanvas()
        : image(500, 500, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        m_painter.begin(&image);
        m_painter.scale(10, 10);
    }
    ~ImageCanvas() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    double pixelsPerMm() const override { return 10; }
    QImage snapshot()
    {
        m_painter.end();
        return image;
    }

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
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

} // namespace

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
    QTest::newRow("user scale") << "ScaleMode" << QVariant(0);
    QTest::newRow("character scale") << "ScaleMode" << QVariant(4);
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
    QCOMPARE(canvas.currentX(), 1440.0f);
    QCOMPARE(canvas.currentY(), 720.0f);
    QVERIFY(canvas.setScaleMode(Canvas::vbPixels));
    QCOMPARE(canvas.currentX(), float(25.4 * canvas.pixelsPerMm()));
    QCOMPARE(canvas.scaleLength(10, Canvas::vbMillimeters, Canvas::vbCentimeters), 1.0);
}

void tst_Canvas::fontNameMapping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::newRow("P gothic") << "ＭＳ Ｐゴシック" << "IPAPGothic";
    QTest::newRow("gothic") << "ＭＳ ゴシック" << "IPAGothic";
    QTest::newRow("mincho") << "ＭＳ 明朝" << "IPAMincho";
    QTest::newRow("P mincho") << "ＭＳ Ｐ明朝" << "IPAPMincho";
}

void tst_Canvas::fontNameMapping()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    RecordingCanvas canvas;
    QVERIFY(canvas.setFontName(name));
    QCOMPARE(canvas.fontName(), name); // the program reads back its own name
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
    QCOMPARE(canvas.textWidth(QString()), 0.0f);
    QCOMPARE(canvas.textHeight(QString()), height10);
    QCOMPARE(canvas.textHeight(QStringLiteral("a\r\nb")), 2 * height10);

    canvas.setFontSize(20);
    QVERIFY(qAbs(canvas.textWidth(text) - 2 * width10) < 0.001f);
    QVERIFY(qAbs(canvas.textHeight(text) - 2 * height10) < 0.001f);

    canvas.setScaleMode(Canvas::vbTwips);
    QVERIFY(qAbs(canvas.textWidth(text) - 2 * width10 * 1440 / 25.4f) < 0.1f);
}

void tst_Canvas::printAdvancesPosition()
{
    RecordingCanvas canvas;
    canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setCurrentX(30);
    canvas.setCurrentY(40);
    const QString text = QStringLiteral("ABC");
    QVERIFY(canvas.printText(text, false));
    QCOMPARE(canvas.currentX(), 30 + canvas.textWidth(text));
    QCOMPARE(canvas.currentY(), 40.0f);
    QVERIFY(canvas.printText(text));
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
    QCOMPARE(text.x2, 15 + canvas.textWidth(QStringLiteral("右上")));
    QCOMPARE(text.color, 0xFFu);
    QCOMPARE(text.fontName, QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(text.fontSize, 12.0f);
    QVERIFY(text.fontBold);
    QCOMPARE(text.scaleMode, int(Canvas::vbMillimeters));

    QCOMPARE(canvas.settings.first().name, QStringLiteral("ScaleMode"));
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
    const QRect box(200, 200, qCeil(canvas.textWidth(text) * 10), qCeil(canvas.textHeight(text) * 10));
    QVERIFY(canvas.printText(text));
    const QImage image = canvas.snapshot();

    QVERIFY(inkIn(image, QRect(60, 96, 380, 8)) > 380 * 6);
    QCOMPARE(inkIn(image, QRect(60, 110, 380, 10)), 0);
    QVERIFY(inkIn(image, box) > box.width() * box.height() / 4);
    QCOMPARE(inkIn(image, QRect(0, 120, 500, 79)), 0);
    QCOMPARE(inkIn(image, QRect(box.right() + 2, 150, 100, 200)), 0);
}

QTEST_MAIN(tst_Canvas)
#include "tst_Canvas.moc"
