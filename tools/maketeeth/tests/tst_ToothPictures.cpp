#include "GifWriter.h"
#include "State.h"
#include "ToothPictures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace toothpictures;

namespace {

// The share of the picture's rows, from the top, above its first drawn pixel
// in the middle column band; tells which way up a tooth stands.
int firstDrawnRow(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return y;
    return -1;
}

int lastDrawnRow(const QImage &image)
{
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return y;
    return -1;
}

} // namespace

class tst_ToothPictures : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedPictureIsWritten()
    {
        QTemporaryDir folder;
        QVERIFY(writeAll(folder.path()).isEmpty());
        InitToothImageNames();
        QStringList expected;
        for (const auto *table : {&gToothImageBH, &gToothImageBR, &gToothImageLH, &gToothImageLR})
            for (const QString &name : *table)
                expected << name;
        expected << QStringLiteral("imp.gif");
        for (const QString &name : expected) {
            QImage picture(QDir(folder.path()).filePath(name));
            QVERIFY2(!picture.isNull(), qPrintable(name));
            const bool crown = name.endsWith(QLatin1String("_h.gif"));
            QCOMPARE(picture.size(), QSize(kWidth, crown ? kCrownHeight : kRootHeight));
            // Each holds a tooth on white, not an empty picture.
            QVERIFY2(firstDrawnRow(picture) >= 0, qPrintable(name));
            QCOMPARE(picture.pixelColor(0, picture.height() / 2), QColor(Qt::white));
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), pictureNames().size());
    }

    void picturesStandAsInTheMouth_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("touchesTop");    // drawn from the picture's top edge
        QTest::addColumn<bool>("touchesBottom"); // drawn to its bottom edge
        // Necks meet the crown's neck, the free end lies inside the picture.
        QTest::newRow("upper crown: neck up") << "11_b_h.gif" << true << false;
        QTest::newRow("upper root: neck down") << "16_b_r.gif" << false << true;
        QTest::newRow("lower crown: neck down") << "46_l_h.gif" << false << true;
        QTest::newRow("lower root: neck up") << "43_b_r.gif" << true << false;
        QTest::newRow("implant: head up") << "imp.gif" << true << false;
    }
    void picturesStandAsInTheMouth()
    {
        QFETCH(QString, name);
        QFETCH(bool, touchesTop);
        QFETCH(bool, touchesBottom);
        const QImage picture = pictureFor(name);
        QVERIFY(!picture.isNull());
        QCOMPARE(firstDrawnRow(picture) <= 2, touchesTop);
        QCOMPARE(lastDrawnRow(picture) >= picture.height() - 3, touchesBottom);
    }

    void unknownNamesDrawNothing()
    {
        QVERIFY(pictureFor(QStringLiteral("21_b_h.gif")).isNull()); // left side: the chart mirrors 11
        QVERIFY(pictureFor(QStringLiteral("16_x_h.gif")).isNull());
        QVERIFY(pictureFor(QStringLiteral("16_b_h.png")).isNull());
    }
};

QTEST_GUILESS_MAIN(tst_ToothPictures)
#include "tst_ToothPictures.moc"
