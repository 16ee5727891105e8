/*
 * Draws on an ImageCanvas and then reads single pixels of the resulting QImage to check colours,
 * sizes and pixel ratio. Places come in three units: millimetres for the sample page, screen
 * pixels after setScaleMode, and device pixels in the image, which are screen pixels times the
 * ratio. The helpers at the top convert between them. Tests with a _data slot run once for each of
 * its rows, on a fresh canvas.
 */
#include "ImageCanvas.h"

#include "CanvasSamplePage.h"
#include "Color.h"

#include <QtTest>

using platform::Canvas;
using platform::ImageCanvas;

namespace {

constexpr qreal kRatio = 2.0;

// The colour of the image at a place in millimetres.
QRgb at(const QImage &image, double xMm, double yMm)
{
    // QImage::pixel counts device pixels, so the ratio has to be part of the factor: at ratio 2 a
    // millimetre is about 7.56 pixels, and x = 102 mm gives 771.02, cut to column 771.
    const double perMm = 96.0 / 25.4 * image.devicePixelRatio();
    return image.pixel(int(xMm * perMm), int(yMm * perMm));
}

QRgb rgbOf(quint32 vbColor)
{
    return platform::vbColor(vbColor).rgb();
}

// An A4 page of screen pixels.
QSize a4Pixels()
{
    return QSize(qRound(210 * 96 / 25.4), qRound(297 * 96 / 25.4));
}

} // namespace

class tst_ImageCanvas : public QObject
{
    Q_OBJECT

private slots:
    void samplePage_data();
    void samplePage();
    void screenPixelsOnASharperImage();
    void clsClearsToWhite();
    void picturesFillWholePixels();
    void copyOfAPicture_data();
    void copyOfAPicture();
};

void tst_ImageCanvas::samplePage_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<quint32>("color");
    QTest::newRow("box filled while fill style solid") << sample::kSolidBoxX << sample::kSolidBoxY << sample::kGrey;
    // The u suffix matters: the column holds quint32, and QTest rejects a value of another type
    // such as int.
    QTest::newRow("box with transparent fill") << sample::kHollowBoxX << sample::kHollowBoxY << 0xFFFFFFu;
    QTest::newRow("filled box") << sample::kFilledBoxX << sample::kFilledBoxY << sample::kRed;
    QTest::newRow("circle") << sample::kCircleX << sample::kCircleY << sample::kBlue;
    QTest::newRow("polygon") << sample::kPolygonX << sample::kPolygonY << sample::kGreen;
    QTest::newRow("outside the polygon") << 102.0 << 105.0 << 0xFFFFFFu;
    QTest::newRow("mirrored picture, left") << sample::kMirroredLeftX << sample::kMirroredY << sample::kBlue;
    QTest::newRow("mirrored picture, right") << sample::kMirroredRightX << sample::kMirroredY << sample::kRed;
}

void tst_ImageCanvas::samplePage()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(quint32, color);
    ImageCanvas canvas(a4Pixels(), kRatio);
    QVERIFY(sample::draw(canvas));
    const QImage image = canvas.image();
    QCOMPARE(image.size(), a4Pixels() * kRatio);
    QCOMPARE(at(image, x, y), rgbOf(color));

    // The page for a person to look at.
    if (QTest::currentDataTag() == QByteArray("box filled while fill style solid")) {
        // The tag test lets one data row write the file, so the page is saved once and not again
        // for every colour checked.
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/ImageCanvas-sample.png");
        QVERIFY(image.save(path));
    }
}

void tst_ImageCanvas::screenPixelsOnASharperImage()
{
    ImageCanvas canvas(QSize(200, 100), kRatio);
    QCOMPARE(canvas.areaMm().width(), 200 * 25.4 / 96);
    QVERIFY(canvas.setScaleMode(Canvas::vbPixels));
    QCOMPARE(canvas.scaleWidth(), 200.0f);
    // A one-pixel line over screen row 10 covers two rows of the image.
    QVERIFY(canvas.line(0, 10.5f, 200, 10.5f, 0));
    const QImage image = canvas.image();
    QCOMPARE(image.devicePixelRatio(), kRatio);
    QCOMPARE(qGray(image.pixel(50, 20)), 0);
    QCOMPARE(qGray(image.pixel(50, 21)), 0);
    // Rows 19 and 22 lie just outside the line, which runs from screen row 10 to 11 and so fills
    // image rows 20 and 21; a blurred or shifted line would show here.
    QCOMPARE(qGray(image.pixel(50, 19)), 255);
    QCOMPARE(qGray(image.pixel(50, 22)), 255);
    QVERIFY(!canvas.newPage());
}

void tst_ImageCanvas::clsClearsToWhite()
{
    ImageCanvas canvas(QSize(50, 50));
    canvas.setScaleMode(Canvas::vbPixels);
    QVERIFY(canvas.filledBox(0, 0, 50, 50, 0));
    // Moved off zero first, so that the later check shows cls resetting the drawing position as
    // well as the pixels.
    canvas.setCurrentX(20);
    QVERIFY(canvas.cls());
    QCOMPARE(canvas.currentX(), 0.0f);
    const QImage image = canvas.image();
    QCOMPARE(image.pixel(25, 25), qRgb(255, 255, 255));
}

// A picture fills whole device pixels, also where its edges fall between
// them: no pixel is a blend of the picture and what lay below.
void tst_ImageCanvas::picturesFillWholePixels()
{
    ImageCanvas canvas(QSize(545, 95), kRatio);
    // Gives 1090 device pixels to 640 units, about 1.7 each, so a picture 40 units wide spans 68.1
    // pixels and its edges miss the pixel grid.
    QVERIFY(canvas.setScale(0, 0, 640, 200));
    QImage black(34, 63, QImage::Format_RGB32);
    black.fill(Qt::black);
    for (int c = 0; c < 16; c += 2)
        QVERIFY(canvas.paintPicture(black, 40.0f * c + 0.3f, 0.2f, 40, 130));
    const QImage image = canvas.image();
    int blackPixels = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y : {0, 1, 60}) {
            const int grey = qGray(image.pixel(x, y));
            QVERIFY2(grey == 0 || grey == 255, qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(grey)));
            blackPixels += grey == 0;
        }
    }
    // Guards against a pass on an empty canvas: eight pictures of about 68 columns, read in three
    // rows, give some 1600 black pixels against a width of 1090.
    QVERIFY(blackPixels > image.width());
}

// A canvas started from a picture shows that picture at its size and pixel
// ratio; drawing on it leaves the picture as it was. A null picture gives a
// white pixel.
void tst_ImageCanvas::copyOfAPicture_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("strip at twice the screen") << QSize(545, 95) << kRatio;
    QTest::newRow("screen pixels") << QSize(40, 30) << 1.0;
    QTest::newRow("null picture") << QSize() << 1.0;
}

void tst_ImageCanvas::copyOfAPicture()
{
    QFETCH(QSize, screen);
    QFETCH(qreal, ratio);
    QImage picture;
    if (screen.isValid()) {
        ImageCanvas drawn(screen, ratio);
        QVERIFY(drawn.setScaleMode(Canvas::vbPixels));
        QVERIFY(drawn.filledBox(2, 2, 12, 12, 0x0000FF));
        picture = drawn.image();
    }
    // A deep copy: a plain assignment would share its pixels with picture, and a write into that
    // shared memory would change both and go unseen.
    const QImage before = picture.copy();

    ImageCanvas copy(picture);
    // A null picture counts as one screen pixel, 25.4 / 96 = 0.26 mm wide and high.
    QCOMPARE(copy.areaMm(), QSizeF(screen.isValid() ? screen : QSize(1, 1)) / (96.0 / 25.4));
    if (screen.isValid())
        QCOMPARE(copy.image(), picture);
    else
        QCOMPARE(copy.image().pixel(0, 0), qRgb(255, 255, 255));
    QVERIFY(copy.setScaleMode(Canvas::vbPixels));
    QVERIFY(copy.filledBox(0, 0, 20, 20, 0x00FF00));
    QCOMPARE(qGreen(copy.image().pixel(0, 0)), 255);
    QCOMPARE(picture, before);
    QCOMPARE(copy.image().devicePixelRatio(), screen.isValid() ? ratio : 1.0);
}

QTEST_MAIN(tst_ImageCanvas)
#include "tst_ImageCanvas.moc"
