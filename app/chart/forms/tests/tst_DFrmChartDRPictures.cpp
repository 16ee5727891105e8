#include "ChartWindowTesting.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace platform;

namespace {

const QStringList kKinds = {
    QStringLiteral("b_h"), QStringLiteral("b_r"), QStringLiteral("l_h"), QStringLiteral("l_r"), QStringLiteral("imp")};
const QStringList kCorners = {QStringLiteral("TL"), QStringLiteral("TR"), QStringLiteral("BL"), QStringLiteral("BR")};

// A test picture: four plain quarters, each colour telling the picture's
// kind, its tooth and the quarter, so a probe shows which picture landed
// where, and whether mirrored or upside down.
QRgb quarterColor(int kind, int tooth, int corner)
{
    return qRgb(20 + 40 * kind, 30 + 60 * corner, 2 * tooth);
}

QString decode(QRgb pixel)
{
    if (pixel == qRgb(255, 255, 255))
        return QStringLiteral("white");
    const int kind = (qRed(pixel) - 20) / 40;
    const int corner = (qGreen(pixel) - 30) / 60;
    const int tooth = qBlue(pixel) / 2;
    if (pixel != quarterColor(kind, tooth, corner) || kind < 0 || kind > 4 || corner < 0 || corner > 3)
        return QStringLiteral("blend %1").arg(pixel, 8, 16);
    const QString name = kind == 4 ? QStringLiteral("imp") : QStringLiteral("%1_%2").arg(tooth).arg(kKinds[kind]);
    return name + u' ' + kCorners[corner];
}

void writePicture(const QString &folder, const QString &name)
{
    int kind = 4;
    int tooth = 0;
    if (name != QLatin1String("imp.gif")) {
        tooth = name.left(2).toInt();
        kind = int(kKinds.indexOf(name.mid(3, 3)));
    }
    const bool crown = kind == 0 || kind == 2;
    QImage picture(34, crown ? 31 : 63, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int w = picture.width() / 2 + 1;
    const int h = picture.height() / 2 + 1;
    painter.fillRect(0, 0, w, h, quarterColor(kind, tooth, 0));
    painter.fillRect(w, 0, picture.width(), h, quarterColor(kind, tooth, 1));
    painter.fillRect(0, h, w, picture.height(), quarterColor(kind, tooth, 2));
    painter.fillRect(w, h, picture.width(), picture.height(), quarterColor(kind, tooth, 3));
    painter.end();
    // Written as PNG under the GIF name: Qt writes no GIF, and the window
    // goes by the content.
    QVERIFY(picture.save(folder + u'/' + name, "PNG"));
}

void writeAllPictures(const QString &programFolder)
{
    const QString folder = programFolder + QStringLiteral("/BMP");
    QVERIFY(QDir().mkpath(folder));
    QStringList names = {QStringLiteral("imp.gif")};
    for (int t = 0; t < 32; ++t)
        names << gToothImageBH[t] << gToothImageBR[t] << gToothImageLH[t] << gToothImageLR[t];
    names.removeDuplicates();
    for (const QString &name : names)
        writePicture(folder, name);
}

// What a strip shows at (x, y) in its units.
QString probe(ChartStrip &strip, float x, float y)
{
    const QImage image = strip.image();
    const int px = int(x / ChartStrip::kScaleWidth * image.width());
    const int py = int((y - strip.scaleTop()) / ChartStrip::kScaleHeight * image.height());
    return decode(image.pixel(px, py));
}

// Probe points of column c: the left or right quarter of the picture, the
// upper or lower quarter of the band.
struct Probe
{
    int strip;
    int column;
    char side; // 'L' or 'R'
    char band; // 'c' crown, 'r' root
    char part; // 'T' upper, 'B' lower
};

QString probe(DFrmChartDR &window, int half, const Probe &p)
{
    ChartStrip &strip = *window.PicPocket[half * 4 + p.strip];
    const float x = 40.0f * p.column + (p.side == 'L' ? 10.0f : 30.0f);
    float top = 0.0f;
    float height = 130.0f;
    if (p.band == 'c') {
        top = (p.strip == 0 || p.strip == 2) ? 130.0f : -70.0f;
        height = 70.0f;
    }
    const float y = top + height * (p.part == 'T' ? 0.25f : 0.75f);
    return probe(strip, x, y);
}

QString probes(DFrmChartDR &window, int half, const QList<Probe> &points)
{
    QStringList out;
    for (const Probe &p : points)
        out << probe(window, half, p);
    return out.join(QStringLiteral(", "));
}

bool allWhite(ChartStrip &strip)
{
    const QImage image = strip.image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(QList<Probe>)

class tst_DFrmChartDRPictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::ChartFixture> m_fixture;

private slots:
    void init()
    {
        m_fixture = std::make_unique<charttest::ChartFixture>();
        writeAllPictures(m_fixture->folder.path());
    }
    void cleanup() { m_fixture.reset(); }

    void pictures_data()
    {
        QTest::addColumn<StageRecords>("stages");
        QTest::addColumn<int>("half");
        QTest::addColumn<QString>("damaged"); // a picture made unusable: "gone:name" or "garbage:name"
        QTest::addColumn<QList<Probe>>("points");
        QTest::addColumn<QString>("expected");

        using charttest::withSlots;
        const auto status = [](StageRecords stages, int slot, int t, int word) {
            stages[slot].nBui[t] = qint16(quint16(word));
            return stages;
        };
        // Tooth 17 (column 1): buccal crown and root, palatal crown and root.
        const QList<Probe> upper17
            = {{0, 1, 'L', 'c', 'T'}, {0, 1, 'L', 'r', 'T'}, {1, 1, 'L', 'c', 'T'}, {1, 1, 'L', 'r', 'T'}};
        const QString natural17 = QStringLiteral("17_b_h TL, 17_b_r TL, 17_l_h BL, 17_l_r BL");
        const QString missing17 = QStringLiteral("white, white, white, white");

        QTest::newRow("half 0: the first visit decides")
            << status(withSlots({0, 1}), 1, 1, ToothMissing) << 0 << QString() << upper17 << natural17;
        QTest::newRow("half 0: the end of initial therapy when alone")
            << status(withSlots({1}), 1, 1, ToothMissing) << 0 << QString() << upper17 << missing17;
        QTest::newRow("half 1: the latest SPT decides")
            << status(withSlots({2, 3}), 2, 1, ToothMissing) << 1 << QString() << upper17 << natural17;
        QTest::newRow("half 1: the move to SPT when alone")
            << status(withSlots({2}), 2, 1, ToothMissing) << 1 << QString() << upper17 << missing17;

        // Tooth 21 (column 8, x 320-360) shows 11's pictures mirrored.
        QTest::newRow("tooth 21 mirrored")
            << withSlots({0}) << 0 << QString()
            << QList<Probe> {{0, 8, 'L', 'c', 'T'}, {0, 8, 'R', 'c', 'T'}, {0, 8, 'L', 'r', 'B'}, {1, 8, 'R', 'r', 'T'}}
            << QStringLiteral("11_b_h TR, 11_b_h TL, 11_b_r BR, 11_l_r BL");
        QTest::newRow("tooth 11 as drawn")
            << withSlots({0}) << 0 << QString() << QList<Probe> {{0, 7, 'L', 'c', 'T'}, {0, 7, 'L', 'r', 'B'}}
            << QStringLiteral("11_b_h TL, 11_b_r BL");

        // The implant root upside down on the upper buccal strip, upright on
        // the palatal and the lower buccal strips; crowns as ever.
        const QList<Probe> implant17 = {{0, 1, 'L', 'c', 'T'}, {0, 1, 'L', 'r', 'T'}, {1, 1, 'L', 'r', 'T'}};
        const QString implantShown = QStringLiteral("17_b_h TL, imp BL, imp TL");
        QTest::newRow("upper implant") << status(withSlots({0}), 0, 1, ToothImplant) << 0 << QString() << implant17
                                       << implantShown;
        QTest::newRow("implant marked missing too")
            << status(withSlots({0}), 0, 1, ToothImplant | ToothMissing) << 0 << QString() << implant17 << implantShown;
        QTest::newRow("lower implant") << status(withSlots({0}), 0, 17, ToothImplant) << 0 << QString()
                                       << QList<Probe> {{2, 1, 'L', 'c', 'T'}, {2, 1, 'L', 'r', 'T'},
                                              {3, 1, 'L', 'c', 'T'}, {3, 1, 'L', 'r', 'T'}}
                                       << QStringLiteral("47_l_h BL, imp BL, 47_b_h TL, imp TL");
        QTest::newRow("lower natural tooth 36") << withSlots({0}) << 0 << QString()
                                                << QList<Probe> {{2, 13, 'L', 'c', 'T'}, {2, 13, 'L', 'r', 'T'},
                                                       {3, 13, 'L', 'c', 'T'}, {3, 13, 'L', 'r', 'T'}}
                                                << QStringLiteral("46_l_h BR, 46_l_r BR, 46_b_h TR, 46_b_r TR");

        QTest::newRow("pontic without roots")
            << status(withSlots({0}), 0, 1, ToothPontic | ToothMissing) << 0 << QString() << upper17
            << QStringLiteral("17_b_h TL, white, 17_l_h BL, white");
        QTest::newRow("deciduous tooth as its permanent place")
            << status(withSlots({0}), 0, 1, ToothDeciduous) << 0 << QString() << upper17 << natural17;

        // A picture that is missing or does not read leaves its cell white;
        // the next tooth is drawn on.
        const QList<Probe> roots16and15 = {{0, 2, 'L', 'r', 'T'}, {0, 2, 'L', 'c', 'T'}, {0, 3, 'L', 'r', 'T'}};
        QTest::newRow("missing picture") << withSlots({0}) << 0 << QStringLiteral("gone:16_b_r.gif") << roots16and15
                                         << QStringLiteral("white, 16_b_h TL, 14_b_r TL");
        QTest::newRow("unreadable picture") << withSlots({0}) << 0 << QStringLiteral("garbage:16_b_h.gif")
                                            << roots16and15 << QStringLiteral("16_b_r TL, white, 14_b_r TL");
    }
    void pictures()
    {
        QFETCH(StageRecords, stages);
        QFETCH(int, half);
        QFETCH(QString, damaged);
        QFETCH(QList<Probe>, points);
        QFETCH(QString, expected);

        if (!damaged.isEmpty()) {
            const QString file = m_fixture->folder.file(QStringLiteral("BMP/") + damaged.section(u':', 1));
            if (damaged.startsWith(QLatin1String("gone")))
                QVERIFY(QFile::remove(file));
            else {
                QFile garbage(file);
                QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
                garbage.write("GIF89a not a picture");
            }
        }
        DFrmChartDR window;
        window.tStage = stages;
        window.DrawToothImages(qint16(half));
        QCOMPARE(probes(window, half, points), expected);
        // The other half is left alone.
        QVERIFY(allWhite(*window.PicPocket[(1 - half) * 4]));
    }

    // A case with tooth 17 missing after one with all teeth, its lines and
    // marks: the column is white on both strips of its jaw, and the picture
    // holders keep the last tooth's pictures (38 shows those named for 48).
    void missingToothOverPreviousCase()
    {
        DFrmChartDR window;
        window.tStage = charttest::withSlots({0});
        window.DrawToothImages(0);
        const QList<Probe> column
            = {{0, 1, 'L', 'c', 'B'}, {0, 1, 'R', 'r', 'B'}, {1, 1, 'L', 'c', 'B'}, {1, 1, 'R', 'r', 'B'}};
        QCOMPARE(probes(window, 0, column), QStringLiteral("17_b_h BL, 17_b_r BR, 17_l_h TL, 17_l_r TR"));
        window.tStage[0].bPpd.fill(5);
        window.tStage[0].bBlood.fill(1);
        window.DrawPocketGrid(0);
        window.DispChartHalf(0);

        window.tStage[0].nBui[1] = qint16(ToothMissing);
        window.DrawToothImages(0);
        QCOMPARE(probes(window, 0, column), QStringLiteral("white, white, white, white"));
        QCOMPARE(decode(window.PicHeadF.pixel(0, 0)), QStringLiteral("48_b_h TL"));
        QCOMPARE(decode(window.PicRootB.pixel(33, 62)), QStringLiteral("48_l_r BR"));
    }

    // A half whose stages are both absent is cleared: pictures, grid, lines
    // and marks of the earlier case are gone.
    void halfWithoutStagesCleared()
    {
        DFrmChartDR window;
        window.tStage = charttest::withSlots({0, 1, 2, 3});
        for (TStageData &stage : window.tStage) {
            stage.bPpd.fill(3);
            stage.bBlood.fill(1);
        }
        window.DrawChartHalves();
        QVERIFY(!allWhite(*window.PicPocket[4]));

        window.tStage[2] = TStageData();
        window.tStage[3] = TStageData();
        window.DrawToothImages(1);
        for (int k = 4; k < 8; ++k)
            QVERIFY2(allWhite(*window.PicPocket[k]), qPrintable(QString::number(k)));
        QVERIFY(!allWhite(*window.PicPocket[0]));
    }
};

QTEST_MAIN(tst_DFrmChartDRPictures)
#include "tst_DFrmChartDRPictures.moc"
