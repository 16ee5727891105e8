/*
 * Checks the pocket part of the chart window by swapping its eight strips for recording canvases
 * and comparing the recorded operations with expected coordinates, colours and pen settings. The
 * tests fill stage records by hand, call one drawing method of the window and read back what
 * reached each strip. Strips 0 to 3 belong to the first half and 4 to 7 to the second, and within
 * a half they run upper buccal, upper palatal, lower lingual, lower buccal. The canvases have to
 * be in place before the drawing call, as they hold only what is drawn after that. The last test
 * draws whole halves and checks the order of the layers.
 */
#include "ChartWindowTesting.h"

#include <QTest>

using namespace platform;
using Op = RecordingCanvas::Operation;

namespace {

// Colours are held with red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue; yellow,
// as red plus green, is 0x00FFFF.
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x008000;
constexpr quint32 kBlue = 0xFF0000;
constexpr quint32 kMagenta = 0xFF00FF;
constexpr quint32 kYellow = 0x00FFFF;
constexpr quint32 kLight = 0xC0C0C0;
constexpr quint32 kDark = 0x707070;

QString num(float v)
{
    // Six significant digits hide float noise: 98.7f widened to double is about 98.699997 and
    // still prints as 98.7, so the expected texts can be written by hand.
    return QString::number(double(v), 'g', 6);
}

QString colorName(quint32 color)
{
    switch (color) {
    case kRed:
        return QStringLiteral("red");
    case kGreen:
        return QStringLiteral("green");
    case kBlue:
        return QStringLiteral("blue");
    case kMagenta:
        return QStringLiteral("magenta");
    case kYellow:
        return QStringLiteral("yellow");
    default:
        // An unlisted colour appears as its hex value, so a wrong colour shows up in the failed
        // comparison instead of passing under a wrong name.
        return QString::number(color, 16);
    }
}

// The pocket lines, dots and marks of every strip, one line each:
// "strip kind x1,y1 x2,y2 colour" (a circle: centre and radius).
QStringList drawn(const std::array<RecordingCanvas *, 8> &strips)
{
    QStringList out;
    for (int i = 0; i < 8; ++i) {
        // Operations keep the order in which they were recorded, so comparing the lists also
        // checks what lies on top. Other kinds, such as clearing or pictures, get no text here and
        // do not show in the comparison.
        for (const Op &op : strips[i]->operations) {
            const QString head = QStringLiteral("%1 ").arg(i);
            if (op.kind == Op::Line)
                out << head
                        + QStringLiteral("line %1,%2 %3,%4 %5")
                              .arg(num(op.x1), num(op.y1), num(op.x2), num(op.y2), colorName(op.color));
            else if (op.kind == Op::Circle)
                out << head
                        + QStringLiteral("dot %1,%2 r%3 %4")
                              .arg(num(op.x1), num(op.y1), num(op.radius), colorName(op.color));
            else if (op.kind == Op::FilledBox)
                out << head
                        + QStringLiteral("box %1,%2 %3,%4 %5")
                              .arg(num(op.x1), num(op.y1), num(op.x2), num(op.y2), colorName(op.color));
        }
    }
    return out;
}

// Depths of tooth t by stored site (0-5); -1 leaves a site empty.
void depths(TStageData &stage, int t, std::initializer_list<int> values)
{
    int s = 0;
    for (int v : values) {
        if (v >= 0)
            stage.bPpd[t * 6 + s] = quint8(v);
        // The site moves on even for -1, so {3, -1, 4} writes sites 0 and 2 and leaves 1 as it
        // was. Sites past the end of a short list stay untouched too; a seventh value would land
        // on the next tooth.
        ++s;
    }
}

void fullTeeth(TStageData &stage, std::initializer_list<int> teeth, int depth)
{
    for (int t : teeth)
        depths(stage, t, {depth, depth, depth, depth, depth, depth});
}

} // namespace

class tst_DFrmChartDRPocket : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::ChartFixture> m_fixture;

private slots:
    // Qt Test runs this before each data row as well, so no row sees the files or state of the one
    // before. The windows are locals of the test functions and are gone before cleanup() drops the
    // fixture.
    void init() { m_fixture = std::make_unique<charttest::ChartFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void grid_data()
    {
        QTest::addColumn<int>("half");
        QTest::addColumn<int>("k");
        // The y of depth 0. Depth grows away from it at 10 units per mm: upwards from 130 on
        // strips 0 and 2, downwards from 0 on strips 1 and 3.
        QTest::addColumn<float>("zero");
        QTest::addColumn<QList<float>>("dark");
        QTest::addColumn<float>("none"); // the depth of 13 mm

        // The dark lines are depths 3, 6 and 10: from zero at 130 these give y 100, 70 and 30,
        // from zero at 0 they give 30, 60 and 100.
        QTest::newRow("upper buccal") << 0 << 0 << 130.0f << QList<float> {100, 70, 30} << 0.0f;
        QTest::newRow("upper palatal") << 0 << 1 << 0.0f << QList<float> {30, 60, 100} << 130.0f;
        QTest::newRow("lower lingual") << 0 << 2 << 130.0f << QList<float> {100, 70, 30} << 0.0f;
        QTest::newRow("lower buccal, second half") << 1 << 3 << 0.0f << QList<float> {30, 60, 100} << 130.0f;
    }
    void grid()
    {
        QFETCH(int, half);
        QFETCH(int, k);
        QFETCH(float, zero);
        QFETCH(QList<float>, dark);
        QFETCH(float, none);

        DFrmChartDR window;
        const auto strips = charttest::recordStrips(window);
        RecordingCanvas &canvas = *strips[half * 4 + k];
        // A pen left thick and dotted by earlier drawing must not reach the grid, so the test
        // starts from one; the checks at the end want it back at width 1 and solid.
        canvas.setDrawWidth(2);
        canvas.setDrawStyle(Canvas::vbDot);
        window.DrawPocketGrid(qint16(half));

        const QList<Op> lines = canvas.lines();
        // 63 verticals, 13 depth lines and the zero line, in that order; the index ranges below
        // rest on it.
        QCOMPARE(lines.size(), 63 + 13 + 1);
        for (int i = 1; i <= 63; ++i) {
            const Op &v = lines[i - 1];
            QCOMPARE(QList<float>({v.x1, v.y1, v.x2, v.y2}), QList<float>({10.0f * i, 0, 10.0f * i, 130}));
            QCOMPARE(v.color, kLight);
            QCOMPARE(v.drawWidth, 1);
            // Every fourth vertical is solid because a tooth's column is 40 units wide: x 40 is a
            // boundary between teeth, x 50 lies inside one.
            QCOMPARE(v.drawStyle, i % 4 == 0 ? Canvas::vbSolid : Canvas::vbDot);
        }
        for (int j = 63; j < 76; ++j) {
            const Op &h = lines[j];
            QCOMPARE(h.x1, 0.0f);
            QCOMPARE(h.x2, 640.0f);
            QVERIFY(h.y1 != none);
            // Whole millimetres from the zero line, which decide solid or dotted: y 80 with zero
            // at 130 is depth 5, odd and so dotted.
            const int depth = int(qAbs(h.y1 - zero) / 10);
            // The exact float comparison holds because the expected positions are whole numbers.
            // The dark lines are dotted whatever their depth, so 6 and 10 need this branch before
            // the even and odd rule.
            if (dark.contains(h.y1)) {
                QCOMPARE(h.color, kDark);
                QCOMPARE(h.drawStyle, Canvas::vbDot);
            } else {
                QCOMPARE(h.color, kLight);
                QCOMPARE(h.drawStyle, depth % 2 == 0 ? Canvas::vbSolid : Canvas::vbDot);
            }
        }
        // The zero line comes last, so that its solid black lies over the grey lines.
        const Op &zeroLine = lines.last();
        QCOMPARE(QList<float>({zeroLine.y1, zeroLine.y2}), QList<float>({zero, zero}));
        QCOMPARE(zeroLine.color, 0u);
        QCOMPARE(zeroLine.drawStyle, Canvas::vbSolid);
        QCOMPARE(canvas.drawWidth(), 1);
        QCOMPARE(canvas.drawStyle(), int(Canvas::vbSolid));
        // The grid neither clears nor draws anything else, on no other strip.
        QCOMPARE(canvas.operations.size(), lines.size());
        // Integer division gives the half a strip belongs to: all four strips of the drawn half
        // carry the full grid and the other four nothing.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(strips[i]->lines().size(), i / 4 == half ? lines.size() : 0);
    }

    void lines_data()
    {
        QTest::addColumn<StageRecords>("stages");
        QTest::addColumn<int>("implants");
        QTest::addColumn<QStringList>("expected");

        using charttest::withSlots;
        // Tooth 18 is column 0; its sites run distal to mesial: 2, 1, 0 at x 10, 20, 30.
        StageRecords lone = withSlots({0});
        // Site 0 of column 0 lies at x 30. Depth 3 gives y 130 - 30 = 100, and the first stage is
        // shifted 1.3 units deeper, to 98.7.
        depths(lone[0], 0, {3});
        QTest::newRow("a lone value: a dot") << lone << 0 << QStringList {"0 dot 30,98.7 r2.32 red"};

        StageRecords gap = withSlots({0});
        // Sites 0 and 2 have values and site 1 has none. Neither has a neighbour to join, yet no
        // dots appear either: the dot is for a value that stands alone on its strip.
        depths(gap[0], 0, {3, -1, 4});
        QTest::newRow("two values with a gap: nothing") << gap << 0 << QStringList();

        StageRecords zero = withSlots({0});
        // Depth 0 is a real value and gets a line; it must not be taken for an empty site.
        depths(zero[0], 0, {0, 0});
        QTest::newRow("depth 0, first stage") << zero << 0 << QStringList {"0 line 20,128.7 30,128.7 red"};

        StageRecords second = withSlots({3});
        // Slot 3 is the second stage of the second half, so it draws on strip 4. A second stage is
        // shifted 1.4 units the shallow way: 130 + 1.4 = 131.4.
        depths(second[3], 0, {0, 0});
        QTest::newRow("depth 0, second stage of the second half")
            << second << 0 << QStringList {"4 line 20,131.4 30,131.4 magenta"};

        StageRecords equal = withSlots({0, 1});
        // Both stages have the same depths, so without the shifts one line would cover the other.
        // Buccal depth 4 is y 90, drawn at 88.7 and 91.4; lingual depth 5 is y 50, drawn at 51.3
        // and 48.6, as depth runs downwards there.
        depths(equal[0], 0, {-1, 4, 4, -1, 5, 5});
        depths(equal[1], 0, {-1, 4, 4, -1, 5, 5});
        QTest::newRow("equal depths 2.7 apart, the first deeper")
            << equal << 0
            << QStringList {"0 line 10,88.7 20,88.7 red", "0 line 10,91.4 20,91.4 green", "1 line 10,51.3 20,51.3 red",
                   "1 line 10,48.6 20,48.6 green"};

        StageRecords midline = withSlots({2});
        // The mesial site turns towards the midline on both sides: tooth 7 has it at 7 * 40 + 30 =
        // 310, tooth 8 at 8 * 40 + 10 = 330. The line therefore joins site 0 to site 0.
        depths(midline[2], 7, {2});
        depths(midline[2], 8, {2});
        QTest::newRow("11 joins 21") << midline << 0 << QStringList {"4 line 310,108.7 330,108.7 blue"};

        const auto breakAt = [](qint16 word) {
            StageRecords stages = withSlots({0});
            fullTeeth(stages[0], {0, 1, 2}, 3);
            stages[0].nBui[1] = word;
            return stages;
        };
        // The middle tooth would have its sites at x 50, 60 and 70. Its depths are still stored,
        // but nothing is drawn there, and no line bridges the gap from 30 to 90.
        const QStringList broken = {"0 line 10,98.7 20,98.7 red", "0 line 20,98.7 30,98.7 red",
            "0 line 90,98.7 100,98.7 red", "0 line 100,98.7 110,98.7 red", "1 line 10,31.3 20,31.3 red",
            "1 line 20,31.3 30,31.3 red", "1 line 90,31.3 100,31.3 red", "1 line 100,31.3 110,31.3 red"};
        QTest::newRow("missing tooth: a break") << breakAt(qint16(ToothMissing)) << 0 << broken;
        QTest::newRow("pontic: a break") << breakAt(qint16(ToothPontic)) << 0 << broken;
        QTest::newRow("implant, not counted: a break") << breakAt(qint16(ToothImplant)) << 0 << broken;
        QStringList joined;
        // The nine site positions of three neighbouring teeth give eight joined pieces per strip,
        // including those from tooth to tooth, such as 30 to 50.
        const QList<int> xs = {10, 20, 30, 50, 60, 70, 90, 100, 110};
        for (int strip = 0; strip < 2; ++strip) {
            for (int i = 0; i + 1 < xs.size(); ++i)
                joined << QStringLiteral("%1 line %2,%3 %4,%3 red")
                              .arg(strip)
                              .arg(xs[i])
                              .arg(QLatin1String(strip == 0 ? "98.7" : "31.3"))
                              .arg(xs[i + 1]);
        }
        QTest::newRow("implant, counted: joined") << breakAt(qint16(ToothImplant)) << 1 << joined;

        // Buccal site 0 (mesial) and lingual site 5 (distal) of one tooth per
        // quadrant: each on the strip of its own side, the mesial site towards
        // the midline.
        const auto sides = [](int t) {
            StageRecords stages = withSlots({0});
            // The two depths differ so that a swap of sides shows. For tooth 3, depth 2 lies at x
            // 150 on the buccal strip (110 - 1.3 = 108.7) and depth 5 at x 130 on the palatal one
            // (50 + 1.3 = 51.3).
            depths(stages[0], t, {2, -1, -1, -1, -1, 5});
            return stages;
        };
        QTest::newRow("tooth 15") << sides(3) << 0
                                  << QStringList {"0 dot 150,108.7 r2.32 red", "1 dot 130,51.3 r2.32 red"};
        QTest::newRow("tooth 25") << sides(12) << 0
                                  << QStringList {"0 dot 490,108.7 r2.32 red", "1 dot 510,51.3 r2.32 red"};
        QTest::newRow("tooth 45") << sides(19) << 0
                                  << QStringList {"2 dot 130,78.7 r2.32 red", "3 dot 150,21.3 r2.32 red"};
        QTest::newRow("tooth 35") << sides(28) << 0
                                  << QStringList {"2 dot 510,78.7 r2.32 red", "3 dot 490,21.3 r2.32 red"};
    }
    void lines()
    {
        QFETCH(StageRecords, stages);
        QFETCH(int, implants);
        QFETCH(QStringList, expected);

        DFrmChartDR window;
        const auto strips = charttest::recordStrips(window);
        window.tStage = stages;
        // This is a global, so every row sets it and does not depend on what an earlier row left.
        gCountImplants = qint16(implants);
        // All four slots are drawn in every row, so slots the row did not fill are also shown to
        // draw nothing.
        for (qint16 slot = 0; slot < 4; ++slot)
            window.DrawPocketChart(slot);

        QCOMPARE(drawn(strips), expected);
        for (RecordingCanvas *canvas : strips) {
            for (const Op &op : canvas->operations) {
                if (op.kind == Op::Line) {
                    QCOMPARE(op.drawWidth, 2);
                    QCOMPARE(op.drawStyle, Canvas::vbSolid);
                } else {
                    // A dot: thin, filled in the line's colour, round.
                    QCOMPARE(op.kind, Op::Circle);
                    QCOMPARE(op.drawWidth, 1);
                    QCOMPARE(op.fillColor, op.color);
                    QCOMPARE(op.fillStyle, Canvas::vbFSSolid);
                    QCOMPARE(op.mm.width(), op.mm.height());
                }
            }
            // Dots are drawn at width 1, but the strip must end at width 2 even when a dot was the
            // last thing on it.
            if (!canvas->operations.isEmpty())
                QCOMPARE(canvas->drawWidth(), 2);
        }
    }

    void marks_data()
    {
        QTest::addColumn<StageRecords>("stages");
        QTest::addColumn<QStringList>("expected");

        using charttest::withSlots;
        // BOP and suppuration at buccal site 0 and lingual site 3 of a tooth
        // of the right side: position 2, x 25 to 35 in its column.
        const auto marked = [](std::initializer_list<int> slotList, int t, quint8 blood, quint8 pus) {
            StageRecords stages = withSlots(slotList);
            for (int slot : slotList) {
                // One site from each side of the tooth, so each mark is expected on both strips of
                // the jaw.
                for (int s : {0, 3}) {
                    stages[slot].bBlood[t * 6 + s] = blood;
                    stages[slot].bHainou[t * 6 + s] = pus;
                }
            }
            return stages;
        };
        // The box comes before its dot, or the yellow would cover it. Marks lie beyond the zero
        // line, outside the grid: first stage centred at 137 or -8, second stage 15 units further
        // out at 152 or -23.
        QTest::newRow("first and second stage, upper")
            << marked({0, 1}, 0, 1, 1)
            << QStringList {"0 box 25,130.5 35,143.5 yellow", "0 dot 30,137 r2.5 red", "0 box 25,145.5 35,158.5 yellow",
                   "0 dot 30,152 r2.5 green", "1 box 25,-14.5 35,-1.5 yellow", "1 dot 30,-8 r2.5 red",
                   "1 box 25,-29.5 35,-16.5 yellow", "1 dot 30,-23 r2.5 green"};
        QTest::newRow("lower teeth, second half") << marked({2, 3}, 16, 1, 0)
                                                  << QStringList {"6 dot 30,137 r2.5 blue", "6 dot 30,152 r2.5 magenta",
                                                         "7 dot 30,-8 r2.5 blue", "7 dot 30,-23 r2.5 magenta"};
        // Tooth 17 is column 1 of the lower jaw: its site lies at 40 + 30 = 70, so the box runs
        // from 65 to 75.
        QTest::newRow("suppuration alone")
            << marked({0}, 17, 0, 1) << QStringList {"2 box 65,130.5 75,143.5 yellow", "3 box 65,-14.5 75,-1.5 yellow"};
        QTest::newRow("no bleeding, no suppuration") << marked({0, 1}, 0, 0, 0) << QStringList();
        // A stored 128 draws no mark, so a plain test for nonzero would be wrong here.
        QTest::newRow("no values") << marked({0, 1}, 0, 128, 128) << QStringList();
        StageRecords missing = marked({0}, 0, 1, 1);
        // The bleeding and suppuration values stay set; the tooth's state alone must suppress the
        // marks. The next row does the same through the stage's nExist.
        missing[0].nBui[0] = qint16(ToothMissing);
        QTest::newRow("missing tooth: no marks") << missing << QStringList();
        StageRecords absent = marked({0}, 0, 1, 1);
        absent[0].nExist = 0;
        QTest::newRow("absent stage: nothing") << absent << QStringList();
    }
    void marks()
    {
        QFETCH(StageRecords, stages);
        QFETCH(QStringList, expected);

        DFrmChartDR window;
        const auto strips = charttest::recordStrips(window);
        window.tStage = stages;
        for (qint16 slot = 0; slot < 4; ++slot)
            window.DrawBleedingMarks(slot);

        QCOMPARE(drawn(strips), expected);
        for (RecordingCanvas *canvas : strips) {
            for (const Op &op : canvas->operations) {
                QCOMPARE(op.drawWidth, 1);
                if (op.kind == Op::Circle) {
                    QCOMPARE(op.fillColor, op.color);
                    QCOMPARE(op.fillStyle, Canvas::vbFSSolid);
                    QCOMPARE(op.mm.width(), op.mm.height());
                }
            }
        }
    }

    // On a strip: the pictures, the grid, then per stage its lines and marks.
    void layerOrder()
    {
        DFrmChartDR window;
        const auto strips = charttest::recordStrips(window);
        window.tStage = charttest::withSlots({0, 1});
        for (int slot : {0, 1}) {
            fullTeeth(window.tStage[slot], {0, 1}, 3);
            // Bleeding at one buccal site and suppuration at another put both a dot and a box on
            // strip 0.
            window.tStage[slot].bBlood[0] = 1;
            window.tStage[slot].bHainou[1] = 1;
        }
        window.DrawChartHalves();

        QStringList layers;
        QString stage; // the colour of the last stage whose lines were drawn
        for (const Op &op : strips[0]->operations) {
            QString layer;
            if (op.kind == Op::Cls) {
                layer = QStringLiteral("cleared");
            } else if (op.kind == Op::Picture) {
                // Grid and pocket lines are both plain lines; only the pen width, 1 against 2,
                // tells them apart.
                layer = QStringLiteral("pictures");
            } else if (op.kind == Op::Line && op.drawWidth == 1) {
                layer = QStringLiteral("grid");
            } else if (op.kind == Op::Line) {
                stage = colorName(op.color);
                layer = QStringLiteral("lines ") + stage;
            } else {
                // A box is yellow in either stage, so marks are named after the lines drawn last.
                // A dot has its stage's colour, which shows that the marks follow their own
                // stage's lines.
                if (op.kind == Op::Circle)
                    QCOMPARE(colorName(op.color), stage);
                layer = QStringLiteral("marks ") + stage;
            }
            // Runs of one layer shrink to a single entry. A layer that is taken up again later
            // adds a second entry, so mixed layers fail the comparison.
            if (layers.isEmpty() || layers.last() != layer)
                layers << layer;
        }
        QCOMPARE(layers,
            QStringList({"cleared", "pictures", "grid", "lines red", "marks red", "lines green", "marks green"}));
    }
};

QTEST_MAIN(tst_DFrmChartDRPocket)
#include "tst_DFrmChartDRPocket.moc"
