/*
 * Checks the pictures that bitmap returns by number and the scaler stretchBlackOnWhite. The
 * pictures are tested for size and for the presence of black, the tint also for its exact colour.
 * The scaler gets small images drawn in the test itself, so its results can be worked out by hand.
 * Comparisons of raw pixels mask off the alpha byte.
 */
#include "CellBitmaps.h"

#include <QTest>

using namespace CellBitmaps;

class tst_CellBitmaps : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("hasBlack");
        QTest::newRow("toolbox") << int(IDB_TOOLBOX) << QSize(16, 15) << true;
        QTest::newRow("check mark") << int(IDB_CHECK) << QSize(32, 32) << true;
        QTest::newRow("dash") << int(IDB_DASH) << QSize(32, 32) << true;
        QTest::newRow("tint") << int(IDB_TINT) << QSize(32, 32) << false;
    }

    void pictures()
    {
        QFETCH(int, id);
        QFETCH(QSize, size);
        QFETCH(bool, hasBlack);
        const QImage image = bitmap(id);
        QCOMPARE(image.size(), size);
        bool black = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                black = black || (image.pixel(x, y) & 0xFFFFFF) == 0;
        }
        QCOMPARE(black, hasBlack);
    }

    void tintKeepsGreenAndBlue()
    {
        const QImage tint = bitmap(IDB_TINT);
        QCOMPARE(tint.pixelColor(0, 0), QColor(128, 255, 255));
        QCOMPARE(tint.pixelColor(31, 31), QColor(128, 255, 255));
    }

    void unknownIdIsNull() { QVERIFY(bitmap(202).isNull()); }

    // A one-pixel dash must not vanish when the picture is shrunk into a small site.
    void shrinkingKeepsThinStrokes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("quarter") << QSize(8, 8);
        QTest::newRow("odd") << QSize(11, 7);
        QTest::newRow("one pixel high") << QSize(10, 1);
    }

    void shrinkingKeepsThinStrokes()
    {
        QFETCH(QSize, size);
        QImage line(32, 32, QImage::Format_RGB32);
        line.fill(Qt::white);
        // The line covers columns 4 to 27 of row 17. At width 8 each result column takes 4 source
        // columns: column 0 takes 0 to 3 and has to stay white, the middle column 4 takes 16 to 19
        // and has to be black.
        for (int x = 4; x < 28; ++x)
            line.setPixel(x, 17, qRgb(0, 0, 0));
        const QImage small = stretchBlackOnWhite(line, size);
        QCOMPARE(small.size(), size);
        int blackRows = 0;
        for (int y = 0; y < small.height(); ++y) {
            if ((small.pixel(small.width() / 2, y) & 0xFFFFFF) == 0)
                ++blackRows;
        }
        QCOMPARE(blackRows, 1);
        QCOMPARE(small.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    }

    void enlargingRepeatsPixels()
    {
        QImage dot(2, 2, QImage::Format_RGB32);
        dot.fill(Qt::white);
        dot.setPixel(1, 1, qRgb(0, 0, 0));
        const QImage big = stretchBlackOnWhite(dot, QSize(4, 4));
        // Doubling takes big pixel (x, y) from dot pixel (x / 2, y / 2): (2, 2) and (3, 3) come
        // from the black (1, 1), and (1, 1) comes from the white (0, 0).
        QCOMPARE(big.pixel(3, 3) & 0xFFFFFF, 0u);
        QCOMPARE(big.pixel(2, 2) & 0xFFFFFF, 0u);
        QCOMPARE(big.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    }
};

QTEST_MAIN(tst_CellBitmaps)
#include "tst_CellBitmaps.moc"
