// The pocket-depth lines of a stage on the printed chart block.

#include "ChartSheetGeometry.h"
#include "ChartSheetLines.h"
#include "Printers.h"
#include "RecordingCanvas.h"

#include <QTest>

using platform::Canvas;
using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x008000;

struct AsPrinter
{
    explicit AsPrinter(Canvas &canvas) { platform::setPrinterForTests(&canvas); }
    ~AsPrinter() { platform::setPrinterForTests(nullptr); }
};

// One depth: tooth index, position j (0-2, left to right in its row) and
// row; the test places it on the stored site the records give that spot.
struct Depth
{
    int tooth;
    int row;
    int j;
    int value;
};

int storedSite(int t, int row, int j)
{
    // Left to right the sites run distal to mesial on the patient's right,
    // mesial to distal on the left; buccal rows 0 and 3, lingual 1 and 2.
    const bool right = (t % 16) < 8;
    const int buccal = row == 0 || row == 3;
    const int s = right ? 2 - j : j;
    return t * 6 + (buccal ? s : 3 + s);
}

TStageData stageWith(const QList<Depth> &depths)
{
    TStageData stage;
    stage.nExist = -1;
    for (const Depth &d : depths)
        stage.bPpd[size_t(storedSite(d.tooth, d.row, d.j))] = quint8(d.value);
    return stage;
}

QString point(double x, double y)
{
    return QString::number(x, 'f', 2) + u',' + QString::number(y, 'f', 2);
}

// "x,y-x,y" for lines and "dot x,y" for dots, in drawing order.
QStringList drawn(const RecordingCanvas &canvas)
{
    QStringList out;
    for (const Op &op : canvas.operations) {
        if (op.kind == Op::Line)
            out << point(op.x1, op.y1) + u'-' + point(op.x2, op.y2);
        else if (op.kind == Op::Circle)
            out << QStringLiteral("dot ") + point(op.x1, op.y1);
        else
            out << QStringLiteral("other");
    }
    return out;
}

QList<Depth> tooth(int t, int row, int a, int b, int c)
{
    return {{t, row, 0, a}, {t, row, 1, b}, {t, row, 2, c}};
}

} // namespace

Q_DECLARE_METATYPE(QList<Depth>)

class tst_ChartSheetLines : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The block at (25, 25): chart from x 44, reference lines at 55.5,
        // 75.5, 106.5 and 126.5; sites at 2.25, 4.5 and 6.75 in a 9 mm column.
        SetChartGeometry(44, 42.5, 1, 0, 13, 33, 64, 84, 144, 13, 7);
    }

    void lines_data()
    {
        QTest::addColumn<QList<Depth>>("depths");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("maxDepth");
        QTest::addColumn<QStringList>("expected");

        // Teeth 18, 17, 16 on the upper buccal row; slot 0 plots 0.12 higher.
        QTest::newRow("3, 128, 5 bridged")
            << (tooth(0, 0, 2, 2, 2) + tooth(1, 0, 3, 128, 5) + tooth(2, 0, 2, 2, 2)) << 0 << 13
            << QStringList {"46.25,53.38-48.50,53.38", "48.50,53.38-50.75,53.38", "50.75,53.38-55.25,52.38",
                   "55.25,52.38-59.75,50.38", "59.75,50.38-64.25,53.38", "64.25,53.38-66.50,53.38",
                   "66.50,53.38-68.75,53.38"};
        QTest::newRow("an empty tooth breaks the line")
            << (tooth(0, 0, 2, 2, 2) + tooth(2, 0, 2, 2, 2)) << 0 << 13
            << QStringList {"46.25,53.38-48.50,53.38", "48.50,53.38-50.75,53.38", "64.25,53.38-66.50,53.38",
                   "66.50,53.38-68.75,53.38"};
        QTest::newRow("a lone site: a dot")
            << QList<Depth> {{5, 0, 1, 4}} << 0 << 13 << QStringList {"dot 93.50,51.38"};
        QTest::newRow("a lone site at a line's end: none")
            << (QList<Depth> {{3, 0, 2, 4}} + tooth(4, 0, 2, 2, 2)) << 0 << 13
            << QStringList {"77.75,51.38-82.25,53.38", "82.25,53.38-84.50,53.38", "84.50,53.38-86.75,53.38"};
        QTest::newRow("two lone sites a tooth apart: two dots") << QList<Depth> {{3, 0, 2, 4}, {5, 0, 0, 1}} << 0 << 13
                                                                << QStringList {"dot 77.75,51.38", "dot 91.25,54.38"};
        QTest::newRow("14 drawn at 13") << QList<Depth> {{0, 0, 0, 14}} << 0 << 13 << QStringList {"dot 46.25,42.38"};
        QTest::newRow("no limit: 14 beyond the grid")
            << QList<Depth> {{0, 0, 0, 14}} << 0 << -1 << QStringList {"dot 46.25,41.38"};
        QTest::newRow("0 on the reference line")
            << QList<Depth> {{0, 0, 0, 0}} << 1 << 13 << QStringList {"dot 46.25,55.62"};
        QTest::newRow("slot 2 above") << QList<Depth> {{0, 0, 0, 3}} << 2 << 13 << QStringList {"dot 46.25,52.38"};
        QTest::newRow("slot 3 below") << QList<Depth> {{0, 0, 0, 3}} << 3 << 13 << QStringList {"dot 46.25,52.62"};
        QTest::newRow("another slot: no offset")
            << QList<Depth> {{0, 0, 0, 3}} << 7 << 13 << QStringList {"dot 46.25,52.50"};
        // Each row grows away from its reference line into its root band.
        QTest::newRow("upper lingual downwards")
            << QList<Depth> {{9, 1, 2, 4}} << 0 << 13 << QStringList {"dot 131.75,79.38"};
        QTest::newRow("lower lingual upwards")
            << QList<Depth> {{16, 2, 0, 4}} << 0 << 13 << QStringList {"dot 46.25,102.38"};
        QTest::newRow("lower buccal downwards")
            << QList<Depth> {{31, 3, 1, 4}} << 0 << 13 << QStringList {"dot 183.50,130.38"};
        QTest::newRow("across the midline")
            << (tooth(7, 0, 1, 1, 1) + tooth(8, 0, 1, 1, 1)) << 0 << 13
            << QStringList {"109.25,54.38-111.50,54.38", "111.50,54.38-113.75,54.38", "113.75,54.38-118.25,54.38",
                   "118.25,54.38-120.50,54.38", "120.50,54.38-122.75,54.38"};
        QTest::newRow("nothing without values") << QList<Depth>() << 0 << 13 << QStringList();
    }
    void lines()
    {
        QFETCH(QList<Depth>, depths);
        QFETCH(int, slot);
        QFETCH(int, maxDepth);
        QFETCH(QStringList, expected);

        RecordingCanvas canvas;
        canvas.setScaleMode(Canvas::vbMillimeters);
        AsPrinter printer(canvas);
        PrintChartExamValues(stageWith(depths), kRed, qint16(slot), maxDepth);
        QCOMPARE(drawn(canvas), expected);
        for (const Op &op : canvas.operations) {
            QCOMPARE(op.color, kRed);
            // 0.3 mm at 600 dpi for lines; a dot's 0.5 mm radius, outlined
            // in a pixel and filled in the colour.
            if (op.kind == Op::Line) {
                QCOMPARE(op.drawWidth, 7);
                QCOMPARE(op.drawStyle, int(Canvas::vbSolid));
            } else {
                QCOMPARE(op.radius, 0.5f);
                QCOMPARE(op.drawWidth, 1);
                QCOMPARE(op.fillStyle, int(Canvas::vbFSSolid));
                QCOMPARE(op.fillColor, kRed);
            }
        }
        QCOMPARE(canvas.drawWidth(), 7);
        QCOMPARE(canvas.fillStyle(), int(Canvas::vbFSTransparent));
    }

    // The two stages of a block with equal depths: parallel lines 0.24 apart,
    // each in its own colour.
    void twoStagesApart()
    {
        const QList<Depth> depths = tooth(0, 0, 3, 3, 3);
        RecordingCanvas canvas;
        canvas.setScaleMode(Canvas::vbMillimeters);
        AsPrinter printer(canvas);
        PrintChartExamValues(stageWith(depths), kRed, 0, 13);
        PrintChartExamValues(stageWith(depths), kGreen, 1, 13);
        const QList<Op> lines = canvas.lines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].color, kRed);
        QCOMPARE(lines[2].color, kGreen);
        QVERIFY(qAbs((lines[2].y1 - lines[0].y1) - 0.24f) < 1e-4f);
    }

    void absentStageDrawsNothing()
    {
        TStageData stage = stageWith(tooth(0, 0, 3, 3, 3));
        stage.nExist = 0;
        RecordingCanvas canvas;
        AsPrinter printer(canvas);
        PrintChartExamValues(stage, kRed, 0, 13);
        QVERIFY(canvas.operations.isEmpty());
        QVERIFY(canvas.settings.isEmpty());
    }
};

QTEST_MAIN(tst_ChartSheetLines)
#include "tst_ChartSheetLines.moc"
