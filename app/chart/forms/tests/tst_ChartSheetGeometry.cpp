// The chart block's geometry and its millimetre grid on a recording printer.

#include "ChartSheetGeometry.h"
#include "Printers.h"
#include "RecordingCanvas.h"
#include "VbCompat.h"

#include <QMap>
#include <QTest>

using platform::Canvas;
using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

Q_DECLARE_METATYPE(QList<float>)

namespace {

struct AsPrinter
{
    explicit AsPrinter(Canvas &canvas) { platform::setPrinterForTests(&canvas); }
    ~AsPrinter() { platform::setPrinterForTests(nullptr); }
};

// The block at (25, 25): chart from x 44, reference lines at 55.5, 75.5,
// 106.5 and 126.5.
void blockGeometry()
{
    SetChartGeometry(44, 42.5, 1, 0, 13, 33, 64, 84, 144, 13, 7);
}

QString colourAndStyle(const Op &op)
{
    QString colour = QStringLiteral("other");
    if (op.color == 0)
        colour = QStringLiteral("black");
    else if (op.color == 0x707070)
        colour = QStringLiteral("dark");
    else if (op.color == 0xC0C0C0)
        colour = QStringLiteral("light");
    return colour + (op.drawStyle == Canvas::vbDot ? QStringLiteral(" dotted") : QStringLiteral(" solid"));
}

// The grid's lines put together again from their dashes: "v x" or "h y"
// (millimetres, two decimals) to colour and style, in drawing order.
struct GridLine
{
    QString key;
    QString look;
    double from, to; // extent along the line
};

QList<GridLine> gridLines(const RecordingCanvas &canvas)
{
    QList<GridLine> out;
    for (const Op &op : canvas.lines()) {
        const bool vertical = op.x1 == op.x2;
        const QString key = (vertical ? QStringLiteral("v ") : QStringLiteral("h "))
            + QString::number(vertical ? op.x1 : op.y1, 'f', 2);
        const double from = vertical ? op.mm.top() : op.mm.left();
        const double to = vertical ? op.mm.bottom() : op.mm.right();
        if (!out.isEmpty() && out.last().key == key && out.last().look == colourAndStyle(op)) {
            out.last().to = to;
            continue;
        }
        out.append({key, colourAndStyle(op), from, to});
    }
    return out;
}

} // namespace

class tst_ChartSheetGeometry : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<QList<float>>("arguments"); // the eleven of SetChartGeometry
        QTest::addColumn<QList<float>>(
            "expected"); // left, rows 0-3, width, column, root band, picture w, inset, root h, crown h

        QTest::newRow("the block") << QList<float> {44, 42.5, 1, 0, 13, 33, 64, 84, 144, 13,
            7} << QList<float> {44, 55.5, 75.5, 106.5, 126.5, 144, 9, 13, 7.015873f, 0.992063f, 13.0f, 6.396826f};
        QTest::newRow("width 96: pictures as wide as a column") << QList<float> {44, 42.5, 1, 0, 13, 33, 64, 84, 96, 13,
            7} << QList<float> {44, 55.5, 75.5, 106.5, 126.5, 96, 6, 13, 6, 0, 11.117646f, 5.470588f};
        QTest::newRow("crown band 5: the crowns decide") << QList<float> {44, 42.5, 1, 0, 13, 33, 64, 84, 144, 13,
            5} << QList<float> {44, 55.5, 75.5, 106.5, 126.5, 144, 9, 13, 5.483871f, 1.758065f, 10.16129f, 5.0f};
        QTest::newRow("scale 2: all but the origin doubles") << QList<float> {44, 42.5, 2, 1, 13, 33, 64, 84, 144, 13,
            7} << QList<float> {46, 68.5, 108.5, 170.5, 210.5, 288, 18, 26, 14.031746f, 1.984127f, 26.0f, 12.793651f};
    }
    void geometry()
    {
        QFETCH(QList<float>, arguments);
        QFETCH(QList<float>, expected);
        const QList<float> &a = arguments;
        SetChartGeometry(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
        const TChartGeometry &g = ChartGeometry;
        const QList<float> actual = {g.ChartLeft, g.ChartRowY[0], g.ChartRowY[1], g.ChartRowY[2], g.ChartRowY[3],
            g.ChartWidth, g.ChartColumnWidth, g.RootBandHeight, g.PictureWidth, g.PictureInset, g.RootPictureHeight,
            g.CrownPictureHeight};
        for (int i = 0; i < actual.size(); ++i)
            QVERIFY2(qAbs(actual[i] - expected[i]) < 2e-6f * qMax(1.0f, qAbs(expected[i])),
                qPrintable(QStringLiteral("field %1: %2").arg(i).arg(double(actual[i]), 0, 'f', 7)));
    }

    // One row's 76 lines over its root band, by colour and style, at 0.2 mm.
    void rowGrid_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("reference");
        QTest::addColumn<int>("towards"); // -1 the band above the reference line, 1 below
        QTest::newRow("upper buccal") << 0 << 55.5 << -1;
        QTest::newRow("upper lingual") << 1 << 75.5 << 1;
        QTest::newRow("lower lingual") << 2 << 106.5 << -1;
        QTest::newRow("lower buccal") << 3 << 126.5 << 1;
    }
    void rowGrid()
    {
        QFETCH(int, row);
        QFETCH(double, reference);
        QFETCH(int, towards);
        blockGeometry();
        RecordingCanvas canvas;
        canvas.setScaleMode(Canvas::vbMillimeters);
        AsPrinter printer(canvas);
        qint16 rows[4] = {0, 0, 0, 0};
        rows[row] = 1;
        PrintChartGrid(rows[0], rows[1], rows[2], rows[3]);

        const QList<GridLine> lines = gridLines(canvas);
        QCOMPARE(lines.size(), 76);
        const double top = towards < 0 ? reference - 13 : reference;
        for (int i = 1; i <= 63; ++i) {
            const GridLine &line = lines[i - 1];
            QCOMPARE(line.key, QStringLiteral("v ") + QString::number(44 + 2.25 * i, 'f', 2));
            QCOMPARE(line.look, i % 4 == 0 ? QStringLiteral("light solid") : QStringLiteral("light dotted"));
            // A dotted line's last dash may end a gap short of the band's edge.
            QVERIFY(qAbs(line.from - top) < 1e-4 && line.to > top + 13 - 0.56 && line.to < top + 13 + 1e-4);
        }
        // By distance from the reference line; drawn from the far side in
        // where the roots stand above it.
        const QStringList looks = {"black solid", "light dotted", "light solid", "dark dotted", "light solid",
            "light dotted", "dark dotted", "light dotted", "light solid", "light dotted", "dark dotted", "light dotted",
            "light solid"};
        for (int d = 0; d <= 12; ++d) {
            const GridLine &line = lines[63 + (towards < 0 ? 12 - d : d)];
            QCOMPARE(line.key, QStringLiteral("h ") + QString::number(reference + towards * d, 'f', 2));
            QCOMPARE(line.look, looks[d]);
            QVERIFY(qAbs(line.from - 44) < 1e-4 && line.to > 188 - 0.56 && line.to < 188 + 1e-4);
        }
        // 0.2 mm at 600 dpi.
        for (const Op &op : canvas.lines())
            QCOMPARE(op.drawWidth, 5);
        QCOMPARE(canvas.drawStyle(), int(Canvas::vbSolid));
    }

    // Only a row whose argument is 1 gets its grid.
    void rowsChosen()
    {
        blockGeometry();
        RecordingCanvas canvas;
        canvas.setScaleMode(Canvas::vbMillimeters);
        AsPrinter printer(canvas);
        PrintChartGrid(1, 0, 1, 2);
        const QList<GridLine> lines = gridLines(canvas);
        QCOMPARE(lines.size(), 152);
        for (const Op &op : canvas.lines()) {
            const bool row0 = op.mm.top() >= 42.5 - 1e-4 && op.mm.bottom() <= 55.5 + 1e-4;
            const bool row2 = op.mm.top() >= 93.5 - 1e-4 && op.mm.bottom() <= 106.5 + 1e-4;
            QVERIFY(row0 || row2);
        }
        QCOMPARE(lines[75].key, QStringLiteral("h 55.50"));
        QCOMPARE(lines[151].key, QStringLiteral("h 106.50"));
    }

    // A failing line ends the grid and reaches the caller.
    void failureEndsTheGrid()
    {
        blockGeometry();
        RecordingCanvas canvas;
        canvas.refused << QStringLiteral("Line");
        AsPrinter printer(canvas);
        QVERIFY_THROWS_EXCEPTION(platform::VbError, PrintChartGrid(1, 1, 1, 1));
        QCOMPARE(canvas.settings.size(), 2); // the width, the first line's style
    }
};

QTEST_MAIN(tst_ChartSheetGeometry)
#include "tst_ChartSheetGeometry.moc"
