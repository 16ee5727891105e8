/*
 * Checks the data sheet's drawing functions by what they put on a canvas that records operations
 * instead of printing. Before each test a fresh recording canvas becomes the drawing target, the
 * code under test draws on it, and the helpers pick out texts and fills by the cell in which they
 * start. Expected positions follow from the arguments in millimetres, with the tooth number modulo
 * 16 as the column. Some tests skip the canvas and check the prepared names, colours and summary
 * figures directly.
 */
#include "DataSheetBlock.h"

#include "Fonts.h"
#include "PictureBasicModule.h"
#include "RecordingCanvas.h"
#include "SheetCanvas.h"
#include "State.h"

#include <QTest>

#include <memory>

using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

// The same byte three times, 0xD0D0D0, so the byte order does not matter; the red below sits in
// the lowest byte.
constexpr quint32 kGrey = 13684944;
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kBlack = 0;

// A stage with every value empty.
TStageData emptyStage()
{
    TStageData stage;
    // -1 marks the stage as present. A default-constructed stage counts as absent, which the end
    // of block() relies on.
    stage.nExist = -1;
    stage.dExamDate = QDateTime(QDate(2023, 4, 10), QTime(0, 0));
    stage.szCommentDR = QStringLiteral("初診時");
    return stage;
}

// Tests only the start point, with a tolerance of 0.01. For left 20 and width 8 it accepts x from
// just above 19.99 to just below 27.99, so something starting at 28 belongs to the next tooth.
bool inCell(const Op &op, float left, float top, float cw = 8, float rh = 7)
{
    // Where the operation starts; the next cell's left edge is not this cell.
    return op.x1 > left - 0.01f && op.x1 < left + cw - 0.01f && op.y1 > top - 0.01f && op.y1 < top + rh - 0.01f;
}

// Keeps drawing order and drops blank texts, so an empty list means that nothing readable starts
// in the cell.
QStringList textsIn(const RecordingCanvas &canvas, float left, float top)
{
    QStringList found;
    for (const Op &op : canvas.texts()) {
        if (inCell(op, left, top) && !op.text.trimmed().isEmpty())
            found << op.text;
    }
    return found;
}

// The colour must match exactly. The fills of single sites start inside their tooth's cell too, so
// the size of the result tells one whole grey cell from five grey sites.
QList<Op> fillsIn(const RecordingCanvas &canvas, float left, float top, quint32 color)
{
    QList<Op> found;
    for (const Op &op : canvas.ofKind(Op::FilledBox)) {
        if (inCell(op, left, top) && op.color == color)
            found << op;
    }
    return found;
}

} // namespace

class tst_DataSheetBlock : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingCanvas> m_canvas;
    std::unique_ptr<CanvasScope> m_scope;

private slots:
    void initTestCase()
    {
        platform::installFontSubstitutions();
        InitToothNames();
        InitFurcationKinds();
    }
    void init()
    {
        m_canvas = std::make_unique<RecordingCanvas>();
        // 96 dots per inch, about 3.78 pixels per millimetre. Positions are compared in
        // millimetres but line widths in pixels.
        m_canvas->devicePixelsPerMm = 96.0 / 25.4;
        m_scope = std::make_unique<CanvasScope>(*m_canvas);
        ResetCanvas();
        gSubExam[0] = std::make_unique<CSubExam>();
        // The depth classes start at 1, 4 and 7. emptyFigures() expects its captions from these
        // numbers: each class ends one below the next start, and the last is open.
        gSubExam[0]->setGradationPart(0, 1);
        gSubExam[0]->setGradationPart(1, 4);
        gSubExam[0]->setGradationPart(2, 7);
    }
    void cleanup()
    {
        // The scope was built on the canvas, so it has to go first.
        m_scope.reset();
        m_canvas.reset();
        gSubExam[0].reset();
    }

    // Probing depths: which texts and fills a tooth's cell shows.
    void pocketRow_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<int>("tooth");
        QTest::addColumn<QList<int>>("sites"); // site, depth, bleeding, suppuration
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("greyFills");
        QTest::addColumn<quint32>("textColor");
        QTest::addColumn<bool>("suppurationFill");
        QTest::newRow("no depth: one grey cell") << true << 3 << QList<int> {} << QStringList {} << 1 << kBlack << false;
        // A tooth has six sites: one depth leaves five of them grey, while a tooth without any
        // depth gets a single grey fill.
        QTest::newRow("one value among five grey sites")
            << true << 9 << QList<int> {2, 5, 0, 0} << QStringList {"5"} << 5 << kBlack << false;
        QTest::newRow("red 4 on the suppuration colour")
            << true << 9 << QList<int> {0, 4, 1, 1} << QStringList {"4"} << 5 << kRed << true;
        QTest::newRow("black 4 without bleeding")
            << true << 9 << QList<int> {0, 4, 0, 1} << QStringList {"4"} << 5 << kBlack << true;
        QTest::newRow("lower jaw row") << false << 20 << QList<int> {1, 6, 0, 0} << QStringList {"6"} << 5 << kBlack
                                       << false;
    }
    void pocketRow()
    {
        QFETCH(bool, upper);
        QFETCH(int, tooth);
        QFETCH(QList<int>, sites);
        QFETCH(QStringList, texts);
        QFETCH(int, greyFills);
        QFETCH(quint32, textColor);
        QFETCH(bool, suppurationFill);
        ExamValues ppd, blood {}, hainou {};
        ppd.fill(ExamNoValue);
        // Each group of four describes one site. A list of four runs the body once, an empty list
        // not at all, which leaves every depth at no value.
        for (int i = 0; i + 3 < sites.size() + 1 && i < sites.size(); i += 4) {
            ppd[tooth * 6 + sites[i]] = quint8(sites[i + 1]);
            blood[tooth * 6 + sites[i]] = quint8(sites[i + 2]);
            hainou[tooth * 6 + sites[i]] = quint8(sites[i + 3]);
        }
        DrawPocketRows(20, 21, 8, 7, ppd, blood, hainou, upper);
        // Both jaws use columns 0 to 15: tooth 20 is column 4, so its cell starts at 20 + 32 = 52.
        const float left = 20 + 8 * float(tooth % 16);
        QCOMPARE(textsIn(*m_canvas, left, 21), texts);
        QCOMPARE(fillsIn(*m_canvas, left, 21, kGrey).size(), greyFills);
        // Asked from the same object the drawing code can use, so the test does not fix the
        // colour's number.
        const quint32 suppuration = quint32(gSubExam[0]->GetColorByValue(0, 2));
        QCOMPARE(!fillsIn(*m_canvas, left, 21, suppuration).isEmpty(), suppurationFill);
        for (const Op &op : m_canvas->texts()) {
            // The size limit holds for every text in the row, the colour only for the tooth under
            // test.
            QVERIFY(op.fontSize <= 9.0f);
            if (inCell(op, left, 21) && !op.text.trimmed().isEmpty())
                QCOMPARE(op.color, textColor);
        }
        // The midline between the eighth and ninth tooth, 2 pixels.
        bool midline = false;
        // Eight cells of 8 mm after the left edge at 20 give x = 84.
        for (const Op &op : m_canvas->lines())
            midline = midline || (qFuzzyCompare(op.x1, 84.0f) && qFuzzyCompare(op.x2, 84.0f) && op.drawWidth == 2);
        QVERIFY(midline);
    }

    // In wide positions the fitted size passes 9: the depth prints at 9,
    // without fitting.
    void pocketSizeCapped()
    {
        ExamValues ppd, none {};
        ppd.fill(ExamNoValue);
        ppd[2] = 5;
        DrawPocketRows(0, 0, 24, 14, ppd, none, none, true);
        // A 24 by 14 cell gives each site 8 by 7. This check proves that fitting alone would
        // exceed 9, so the size found below comes from the cap.
        QVERIFY(FitFontSize(8, 7, QStringLiteral("5")) > 9.0);
        const QList<Op> texts = m_canvas->texts();
        bool found = false;
        for (const Op &op : texts) {
            if (op.text == QStringLiteral("5")) {
                QCOMPARE(op.fontSize, 9.0f);
                found = true;
            }
        }
        QVERIFY(found);
    }

    // The top-left position of a cell shows its quadrant's first site.
    void topLeftSite_data()
    {
        QTest::addColumn<int>("tooth");
        QTest::addColumn<int>("site");
        // The order of sites is mirrored at the midline: site 2 against 0 in the upper jaw, 5
        // against 3 in the lower.
        QTest::newRow("quadrant 0") << 2 << 2;
        QTest::newRow("quadrant 1") << 10 << 0;
        QTest::newRow("quadrant 2") << 18 << 5;
        QTest::newRow("quadrant 3") << 26 << 3;
    }
    void topLeftSite()
    {
        QFETCH(int, tooth);
        QFETCH(int, site);
        ExamValues ppd, none {};
        ppd.fill(ExamNoValue);
        ppd[tooth * 6 + site] = 7;
        // A different depth on the following site, wrapping from 5 to 0 within the tooth, keeps
        // the 7 unique.
        ppd[tooth * 6 + (site + 1) % 6] = 2;
        DrawPocketRows(0, 0, 8, 7, ppd, none, none, tooth < 16);
        const float left = 8 * float(tooth % 16);
        for (const Op &op : m_canvas->texts()) {
            // A site takes a third of the width and half the height. The shift of 0.01 keeps a
            // start point on the edge inside despite rounding.
            if (op.text == QStringLiteral("7"))
                QVERIFY(QRectF(left, 0, 8.0 / 3, 3.5).contains(QPointF(op.x1 + 0.01, op.y1 + 0.01)));
        }
    }

    void plaqueRow_data()
    {
        QTest::addColumn<int>("plaque");
        QTest::addColumn<int>("unTreat");
        QTest::addColumn<int>("redTriangles");
        QTest::addColumn<int>("greyTriangles");
        QTest::addColumn<int>("greyCells");
        QTest::newRow("no value: grey cross") << 128 << 0 << 0 << 0 << 1;
        // Each bit is one face. 1 and 8 give two red triangles, and the 2 in the second value
        // gives one grey.
        QTest::newRow("top and bottom, left not examined") << (1 | 8) << 2 << 2 << 1 << 0;
        // The same bit in both values: grey wins and no red is drawn.
        QTest::newRow("not examined over plaque") << 2 << 2 << 0 << 1 << 0;
    }
    void plaqueRow()
    {
        QFETCH(int, plaque);
        QFETCH(int, unTreat);
        QFETCH(int, redTriangles);
        QFETCH(int, greyTriangles);
        QFETCH(int, greyCells);
        ToothValues faces, open {};
        // Zero means examined without plaque, unlike 128. The other teeth therefore add no
        // triangles, and the counts below can span the whole row.
        faces.fill(0);
        faces[4] = quint8(plaque);
        open[4] = quint8(unTreat);
        DrawPlaqueRow(0, 0, 8, 7, faces, open, true);
        int red = 0, grey = 0;
        for (const Op &op : m_canvas->ofKind(Op::Polygon)) {
            QCOMPARE(op.points.size(), 3);
            red += op.fillColor == kRed && op.fillStyle == 0;
            grey += op.fillColor == kGrey && op.fillStyle == 0;
        }
        QCOMPARE(red, redTriangles);
        QCOMPARE(grey, greyTriangles);
        QCOMPARE(fillsIn(*m_canvas, 32, 0, kGrey).size(), greyCells);
        int diagonals = 0;
        for (const Op &op : m_canvas->lines())
            diagonals += inCell(op, 32, 0) && op.x1 != op.x2 && op.y1 != op.y2;
        // The cross is drawn in every case, with or without a value.
        QCOMPARE(diagonals, 2);
    }

    void furcationRow()
    {
        ExamValues grades;
        grades.fill(ExamNoValue);
        grades[0 * 6 + 1] = 2; // upper molar, the site at the top position
        DrawFurcationRow(0, 0, 8, 7, grades, true);
        QCOMPARE(textsIn(*m_canvas, 0, 0), QStringList {QStringLiteral("Ⅱ")});
        int grey = 0;
        for (const Op &op : m_canvas->ofKind(Op::Polygon))
            grey += op.fillColor == kGrey;
        // Counted over the whole row, so teeth without a grade must not add grey polygons.
        QCOMPARE(grey, 2); // left and right areas
        // An incisor: a plain grey cell, no text.
        QCOMPARE(fillsIn(*m_canvas, 56, 0, kGrey).size(), 1);
        QVERIFY(textsIn(*m_canvas, 56, 0).isEmpty());
        for (const Op &op : m_canvas->texts())
            QVERIFY(op.fontSize <= 8.0f);
    }

    void mobilityRow()
    {
        ToothValues mobility;
        mobility.fill(ExamNoValue);
        // Tooth 16 is the first of the lower jaw, column 0. Grade 0 is a real value and prints as
        // "0"; its neighbour without a value turns grey.
        mobility[16] = 0;
        DrawMobilityRow(0, 0, 8, 7, mobility, false);
        QCOMPARE(textsIn(*m_canvas, 0, 0), QStringList {QStringLiteral("0")});
        QCOMPARE(fillsIn(*m_canvas, 0, 0, kGrey).size(), 0);
        QCOMPARE(fillsIn(*m_canvas, 8, 0, kGrey).size(), 1);
    }

    void toothGrid()
    {
        TStageData stage = emptyStage();
        // Both bits are set to show that the implant colour wins. The cast keeps the bit pattern,
        // as 0xA000 is beyond the positive range of 16 bits.
        stage.nBui[0] = qint16(0x2000 | 0x8000); // implant over missing
        stage.nBui[16] = 0x400;
        const ExamBlockData data = MakeExamBlockData(stage);
        QCOMPARE(data.colors[0], quint32(0x80FFFF));
        QCOMPARE(data.colors[1], quint32(0xFFFFFF));
        QCOMPARE(data.names[16], gToothNameDeciduous[16]);
        DrawToothGrid(20, 28, 0.8f, 0.7f, data.names, data.colors);
        const QList<Op> texts = m_canvas->texts();
        QCOMPARE(texts.size(), 32);
        for (const Op &op : texts) {
            QVERIFY(qAbs(op.fontSize - 8.4f) < 0.01f);
            QVERIFY(op.fontBold);
        }
        QCOMPARE(m_canvas->ofKind(Op::FilledBox).first().color, quint32(0x80FFFF));
        // The grid prints in bold and must switch it off again, or later texts would inherit it.
        QVERIFY(!m_canvas->fontBold());
    }

    void summaryFigures_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("value");
        // 10 of 150 sites is 6.67, rounded to one decimal.
        QTest::newRow("bleeding") << 8 << QStringLiteral("10 (6.7%)");
        // Three teeth with a plaque value have 12 faces, and one is marked: 1 / 12 = 8.3%. Teeth
        // without a value stay out of the divisor.
        QTest::newRow("plaque") << 10 << QStringLiteral("8.3%");
        QTest::newRow("present teeth") << 2 << QStringLiteral("25");
    }
    void summaryFigures()
    {
        QFETCH(int, row);
        QFETCH(QString, value);
        TStageData stage = emptyStage();
        // 25 present teeth: 150 sites, 10 of them bleeding; plaque on 3 teeth.
        for (int t = 25; t < 32; ++t)
            stage.nBui[t] = qint16(0x8000);
        for (int n = 0; n < 150; ++n) {
            stage.bPpd[n] = 3;
            stage.bBlood[n] = n < 10 ? 1 : 0;
        }
        stage.bPlaque[0] = 1;
        stage.bPlaque[1] = 0;
        stage.bPlaque[2] = 0;
        QCOMPARE(MakeExamSummaryFigures(stage).values[row], value);
    }

    void emptyFigures()
    {
        const ExamSummaryFigures f = MakeExamSummaryFigures(emptyStage());
        // Without data the figures differ: the depth keeps its unit and a count of 0, plaque shows
        // 0%, and bleeding stays empty.
        QCOMPARE(f.values[4], QStringLiteral("㎜(0点)"));
        QCOMPARE(f.values[10], QStringLiteral("0%"));
        QVERIFY(f.values[8].isEmpty());
        QCOMPARE(f.captions[5], QStringLiteral("1-3mm"));
        QCOMPARE(f.captions[6], QStringLiteral("4-6mm"));
        QCOMPARE(f.captions[7], QStringLiteral("7mm以上"));
        // One decimal, padded to six characters; a longer number is not cut.
        QCOMPARE(FormatAreaSum(123.44), QStringLiteral(" 123.4"));
        QCOMPARE(FormatAreaSum(10000.0), QStringLiteral("10000.0"));
    }

    // The block: 7 mm rows, 2-pixel frames, an absent stage's summary empty.
    void block()
    {
        DrawExamDataBlock(0, 64, emptyStage());
        QList<float> rowLines;
        for (const Op &op : m_canvas->lines()) {
            if (op.x1 == 0 && qFuzzyCompare(op.x2, 20.0f))
                rowLines << op.y1;
        }
        // Lines from 0 to 20 cross the label column, one for each of nine rows, with the second 7
        // mm below the top at 64.
        QCOMPARE(rowLines.size(), 9);
        QVERIFY(qAbs(rowLines[1] - 71.0f) < 0.001f);
        int frames = 0;
        for (const Op &op : m_canvas->ofKind(Op::Box)) {
            // Nine rows of 7 mm reach from 64 to 127.
            if (op.drawWidth == 2 && qFuzzyCompare(op.y1 + 1, 65.0f) && qFuzzyCompare(op.y2, 127.0f))
                ++frames;
        }
        QCOMPARE(frames, 2);
        QStringList texts;
        for (const Op &op : m_canvas->texts())
            texts << op.text;
        QVERIFY(texts.contains(QStringLiteral("PISA")));
        QVERIFY(texts.contains(QStringLiteral("㎜(0点)")));

        // Drops the block's texts, so that the last check sees only what the absent stage draws.
        m_canvas->clear();
        TStageData absent;
        DrawExamSummary(148, 0, absent);
        QVERIFY(m_canvas->texts().isEmpty());
    }
};

QTEST_MAIN(tst_DataSheetBlock)
#include "tst_DataSheetBlock.moc"
