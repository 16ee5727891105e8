/*
 * Encodes indexed images, reads them back with Qt's own GIF reader and compares size and pixels.
 * The images are generated, from one pixel up to noise in 256 colours. Input that the encoder must
 * refuse is tested separately.
 */
#include "GifWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>

namespace {

QImage indexedImage(int width, int height, int colors, bool noisy)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> table;
    // Blue differs for each index up to 255, so no two entries are the same colour and a wrong
    // index shows up as a wrong pixel.
    for (int i = 0; i < colors; ++i)
        table << qRgb(i * 37 % 256, i * 91 % 256, 255 - i);
    image.setColorTable(table);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, noisy ? random.bounded(colors) : (x / 5 + y / 3) % colors);
    return image;
}

QImage decode(const QByteArray &data)
{
    // The buffer is not opened here; QImageReader opens a closed device for reading itself.
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "gif");
    return reader.read();
}

} // namespace

class tst_GifWriter : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("one pixel, one colour") << indexedImage(1, 1, 1, false);
        QTest::newRow("two colours") << indexedImage(9, 4, 2, false);
        QTest::newRow("stripes, 5 colours") << indexedImage(102, 93, 5, false);
        // Noise fills the 4096-entry code table many times over: the table must
        // start over with a clear code exactly as a reader expects.
        QTest::newRow("noise, 256 colours") << indexedImage(300, 200, 256, true);
        QTest::newRow("noise, 3 colours") << indexedImage(257, 129, 3, true);
    }
    void roundTrip()
    {
        QFETCH(QImage, image);
        const QByteArray data = gif::encode(image);
        QVERIFY(data.startsWith("GIF89a"));
        QVERIFY(data.endsWith(';'));
        const QImage read = decode(data);
        QCOMPARE(read.size(), image.size());
        // Compares colours rather than indices, so the reader may order its palette differently.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (read.pixel(x, y) != image.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    }

    void refusesWhatItCannotWrite()
    {
        QVERIFY(gif::encode(QImage(4, 4, QImage::Format_RGB32)).isEmpty());
        QVERIFY(gif::encode(QImage()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_GifWriter)
#include "tst_GifWriter.moc"
