/*
 * Draws the exam data block and its summary onto a canvas that records operations instead of
 * printing, then searches the recording by position for the expected texts, lines, boxes and
 * colours. Each test gets a fresh canvas installed as the global printer and a fresh exam kind in
 * slot 0, and both are withdrawn afterwards. Expected positions are in millimetres, computed from
 * the block's origin with the same row heights and column offsets throughout. Moving the layout
 * therefore means changing the numbers here too.
 */
#include "DataSheetPrint.h"

#include "DataSheetBlock.h"
#include "Fonts.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "RecordingCanvas.h"
#include "SheetCanvas.h"
#include "State.h"

#include <QTest>

#include <memory>

using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

constexpr quint32 kBlack = 0;
constexpr float kX = 12.0f, kY = 26.5f; // the data sheet's first slot
// Eleven summary rows share the height of nine grid rows: 9 x 6.8 = 61.2 mm, and 61.2 / 11 =
// 5.5636.
constexpr float kPitch = 5.5636363f;

const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");

// Present (nExist -1), dated and captioned, but without any finding. A default-constructed stage
// will not do here: the summary draws no text for it, as the end of summaryLayout checks.
TStageData emptyStage()
{
    TStageData stage;
    stage.nExist = -1;
    stage.dExamDate = QDateTime(QDate(2023, 4, 10), QTime(0, 0));
    stage.szCommentDR = QStringLiteral("初診時");
    return stage;
}

// Positions are sums of floats such as kY + 6.8f * row, so they are compared with a tolerance, far
// below the smallest distance in the layout.
bool near(float a, float b)
{
    return qAbs(a - b) < 0.001f;
}

// The texts drawn with their top-left corner at (x, y).
QList<Op> textsAt(const RecordingCanvas &canvas, float x, float y)
{
    // The result is empty when nothing stands there. Callers either check the size before taking
    // at[0] or use value(0), whose default operation makes the comparison fail instead of reading
    // past the end.
    QList<Op> found;
    for (const Op &op : canvas.texts())
        if (near(op.x1, x) && near(op.y1, y))
            found << op;
    return found;
}

// Only the x of both ends is matched, in the order drawn, so one call collects a whole column of
// horizontal lines from top to bottom. With x1 equal to x2 it finds vertical lines.
QList<Op> linesFrom(const RecordingCanvas &canvas, float x1, float x2)
{
    QList<Op> found;
    for (const Op &op : canvas.lines())
        if (near(op.x1, x1) && near(op.x2, x2))
            found << op;
    return found;
}

} // namespace

class tst_DataSheetPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingCanvas> m_printer;

private slots:
    void initTestCase()
    {
        platform::installFontSubstitutions();
        InitToothNames();
        InitFurcationKinds();
    }
    // Runs before each test function and each data row, so a resolution or failure set on one
    // canvas cannot reach the next. The canvas is installed before InitPrinter, and the recording
    // is cleared last so that counts and order start with the test's own drawing.
    void init()
    {
        m_printer = std::make_unique<RecordingCanvas>(); // 600 dpi
        platform::setPrinterForTests(m_printer.get());
        InitPrinter();
        gSubExam[0] = std::make_unique<CSubExam>();
        gSubExam[0]->setGradationPart(0, 1);
        gSubExam[0]->setGradationPart(1, 4);
        gSubExam[0]->setGradationPart(2, 7);
        m_printer->clear();
    }
    void cleanup()
    {
        // The global printer is a bare pointer to the canvas owned here, so it is withdrawn before
        // the canvas is destroyed.
        platform::setPrinterForTests(nullptr);
        m_printer.reset();
        gSubExam[0].reset();
    }

    void mmToPixels_data()
    {
        QTest::addColumn<double>("pixelsPerMm");
        QTest::addColumn<float>("mm");
        QTest::addColumn<int>("pixels");
        // 600 / 25.4 x 0.3 = 7.09, which gives 7. The next row would round to 0 but must stay 1,
        // so that a thin line keeps a width.
        QTest::newRow("0.3 mm at 600 dpi") << 600.0 / 25.4 << 0.3f << 7;
        QTest::newRow("less than half a pixel") << 1.0 << 0.3f << 1;
        QTest::newRow("a half goes to the even 2") << 5.0 << 0.5f << 2;
        // 0.7f lies slightly below 0.7, so 4 comes out only if the product is brought to 3.5, as
        // float precision does, before it is rounded.
        QTest::newRow("a half goes to the even 4") << 5.0 << 0.7f << 4;
    }
    void mmToPixels()
    {
        QFETCH(double, pixelsPerMm);
        QFETCH(float, mm);
        QFETCH(int, pixels);
        // Set after init has run InitPrinter, so the conversion has to use the printer's
        // resolution at the time of the call.
        m_printer->devicePixelsPerMm = pixelsPerMm;
        QCOMPARE(int(PrinterMmToPixels(mm)), pixels);
    }

    // An all-empty stage still gets every label, row, line and frame.
    void emptyStageGrid()
    {
        PrintExamDataBlock(kX, kY, emptyStage());

        // Row 4 has no label: it is the tooth row, starting at 4 x 6.8 = 27.2 mm.
        const QList<std::tuple<int, QString>> labels = {{0, "PCR"}, {1, "動揺度"}, {2, "根分岐部病変"}, {3, "PPD"},
            {5, "PPD"}, {6, "根分岐部病変"}, {7, "動揺度"}, {8, "PCR"}};
        for (const auto &[row, text] : labels) {
            const QList<Op> at = textsAt(*m_printer, kX + 1, kY + 6.8f * float(row) + 2);
            QCOMPARE(at.size(), 1);
            QCOMPARE(at[0].text, text);
            QCOMPARE(at[0].fontName, kPGothic);
            QCOMPARE(at[0].fontSize, 8.0f);
            QCOMPARE(at[0].color, kBlack);
        }
        for (const auto &[row, upper, lower] : {std::tuple(3, "B", "P"), std::tuple(5, "L", "B")}) {
            QCOMPARE(textsAt(*m_printer, kX + 17, kY + 6.8f * float(row) + 0.2f).value(0).text, QString(upper));
            QCOMPARE(textsAt(*m_printer, kX + 17, kY + 6.8f * float(row) + 3.4f).value(0).text, QString(lower));
        }

        // Every cell of the eight value rows is empty: grey.
        int greyCells = 0;
        // Adds 1 for each box that has both the grey colour and the cell size. Sixteen columns of
        // 8 mm fill the 128 mm between the labels and the summary.
        for (const Op &op : m_printer->ofKind(Op::FilledBox))
            greyCells += op.color == 0xD0D0D0 && near(op.mm.width(), 8.0f) && near(op.mm.height(), 6.8f);
        QCOMPARE(greyCells, 16 * 8);
        // The tooth row: 32 names, bold, 12 x 0.68 points.
        int names = 0;
        for (const Op &op : m_printer->texts()) {
            // The window is the tooth row between the label column and the summary, with 0.01 mm
            // of slack at the top for rounding. Both jaws' names fall into it, 2 x 16.
            if (op.y1 >= kY + 27.2f - 0.01f && op.y1 < kY + 34.0f && op.x1 > kX + 20 && op.x1 < kX + 148) {
                ++names;
                QVERIFY(op.fontBold);
                QCOMPARE(op.fontSize, 12 * 0.68f);
            }
        }
        QCOMPARE(names, 32);

        // One thin line at the top of each row; the bottom edge at 61.2 mm comes from the frame,
        // not from a tenth line.
        const QList<Op> labelLines = linesFrom(*m_printer, kX, kX + 20);
        QCOMPARE(labelLines.size(), 9);
        for (int r = 0; r <= 8; ++r) {
            QVERIFY(near(labelLines[r].y1, kY + 6.8f * float(r)));
            QCOMPARE(labelLines[r].drawWidth, 1);
        }
        const QList<Op> summaryLines = linesFrom(*m_printer, kX + 148, kX + 187);
        QCOMPARE(summaryLines.size(), 11);
        for (int r = 0; r <= 10; ++r)
            QVERIFY(near(summaryLines[r].y1, kY + kPitch * float(r)));
        const QList<Op> column = linesFrom(*m_printer, kX + 163.3f, kX + 163.3f);
        QCOMPARE(column.size(), 1);
        QVERIFY(near(column[0].y1, kY) && near(column[0].y2, kY + 61.2f));

        // The two outer frames come last, 0.3 mm = 7 pixels wide, and the
        // width stays.
        const QList<Op> all = m_printer->operations;
        const Op outer = all[all.size() - 2];
        const Op teeth = all.last();
        QCOMPARE(outer.kind, Op::Box);
        QCOMPARE(teeth.kind, Op::Box);
        QCOMPARE(outer.drawWidth, 7);
        QCOMPARE(teeth.drawWidth, 7);
        QVERIFY(near(outer.x1, kX) && near(outer.y1, kY) && near(outer.x2, kX + 187) && near(outer.y2, kY + 61.2f));
        QVERIFY(near(teeth.x1, kX + 20) && near(teeth.x2, kX + 148) && near(teeth.y2, kY + 61.2f));
        QCOMPARE(m_printer->drawWidth(), 7);
    }

    // Deciduous letters and the implant colour over a missing tooth.
    void toothCells()
    {
        TStageData stage = emptyStage();
        // Tooth 0 carries both bits and must show the colour of 0x2000, while tooth 5, with 0x8000
        // alone, shows the other one and tooth 1, without bits, stays white. The casts are there
        // because 0x8000 does not fit a positive qint16.
        stage.nBui[0] = qint16(0x2000 | 0x8000);
        stage.nBui[20] = 0x400;
        stage.nBui[5] = qint16(0x8000);
        PrintExamDataBlock(kX, kY, stage);
        const float top = kY + 27.2f;
        const auto cellColour = [&](float left, float cellTop) {
            for (const Op &op : m_printer->ofKind(Op::FilledBox))
                if (near(op.x1, left) && near(op.y1, cellTop))
                    return op.color;
            // No expected colour equals 1, so a cell that was never drawn fails the comparison.
            return quint32(1);
        };
        QCOMPARE(cellColour(kX + 20, top), quint32(0x80FFFF));
        QCOMPARE(cellColour(kX + 20 + 5 * 8, top), quint32(0xFF8080));
        QCOMPARE(cellColour(kX + 20 + 8, top), quint32(0xFFFFFF));
        QStringList lower;
        // Tooth 20 is the fifth of the lower jaw (16 + 4), hence column 4 and the lower half of
        // the row. Comparing the whole list also shows that the deciduous letter replaces the
        // usual name rather than joining it.
        for (const Op &op : m_printer->texts())
            if (op.y1 > top + 3.3f && op.y1 < top + 6.8f && op.x1 > kX + 20 + 4 * 8 && op.x1 < kX + 20 + 5 * 8)
                lower << op.text;
        QCOMPARE(lower, QStringList {gToothNameDeciduous[20]});
    }

    // Captions and values by row: place, face and size.
    void summaryLayout()
    {
        TStageData stage = emptyStage();
        stage.nBui[3] = 0x2000;
        for (int n = 0; n < 6; ++n)
            stage.bPpd[n] = 5;
        // The expected texts come from the same function that supplies the figures, so the loop
        // checks placement and fonts, not the arithmetic. Only the implant count, from the one
        // 0x2000 word, is compared with a literal below.
        const ExamSummaryFigures f = MakeExamSummaryFigures(stage);
        const float left = kX + 148;
        PrintExamSummary(left, kY, stage);

        for (int i = 0; i < 11; ++i) {
            if (i == 9)
                continue;
            const float top = kY + kPitch * float(i) + 1.4f;
            const QList<Op> caption = textsAt(*m_printer, left + 0.7f, top);
            QCOMPARE(caption.size(), 1);
            QCOMPARE(caption[0].text, f.captions[i]);
            QCOMPARE(caption[0].fontName, kPGothic);
            QCOMPARE(caption[0].fontSize, 8.0f);
            const QList<Op> value = textsAt(*m_printer, left + 16, top);
            // An empty value must leave no operation at all, not an empty text.
            QCOMPARE(value.size(), f.values[i].isEmpty() ? 0 : 1);
            if (value.isEmpty())
                continue;
            QCOMPARE(value[0].text, f.values[i]);
            QCOMPARE(value[0].fontName, i == 0 ? kPGothic : kGothic);
            QCOMPARE(value[0].fontSize, 9.0f);
        }
        QCOMPARE(textsAt(*m_printer, left + 0.7f, kY + kPitch * 3 + 1.4f).value(0).text, QStringLiteral("ｲﾝﾌﾟﾗﾝﾄ数"));
        QCOMPARE(textsAt(*m_printer, left + 16, kY + kPitch * 3 + 1.4f).value(0).text, QStringLiteral("1"));

        // Row 9: PISA over PESA, the sums right-aligned in six characters and
        // mm² with a raised 2, all in the fixed-pitch face.
        const float row9 = kY + kPitch * 9;
        for (const auto &[name, sum, offset] : {std::tuple(QStringLiteral("PISA"), f.pisa, 0.1f),
                 std::tuple(QStringLiteral("PESA"), f.pesa, 2.7f)}) {
            const float top = row9 + offset;
            // Each m and the 2 is a text of its own with its own x. All share one top edge, so the
            // 4-point 2 appears raised beside the 8.5-point letters.
            const QList<std::tuple<float, QString, float>> parts = {{0.7f, name, 8.0f}, {16, sum, 8.5f},
                {25.6f, "m", 8.5f}, {27.3f, "m", 8.5f}, {29.1f, "2", 4.0f}};
            for (const auto &[dx, text, size] : parts) {
                const QList<Op> at = textsAt(*m_printer, left + dx, top);
                QCOMPARE(at.size(), 1);
                QCOMPARE(at[0].text, text);
                QCOMPARE(at[0].fontName, kGothic);
                QCOMPARE(at[0].fontSize, size);
            }
            QCOMPARE(sum.size(), 6);
        }

        m_printer->clear();
        PrintExamSummary(left, kY, TStageData());
        QVERIFY(m_printer->texts().isEmpty());
    }

    // A summary that fails ends; the block still draws its lines and frames.
    // A printer that cannot print text still gets every line.
    void failures()
    {
        // This second canvas refuses the font name and is in force only inside the scope. The
        // summary gives up before its first text, while labels, lines and frames still arrive on
        // m_printer.
        RecordingCanvas measuring;
        measuring.refused << QStringLiteral("FontName");
        {
            CanvasScope scope(measuring);
            PrintExamDataBlock(kX, kY, emptyStage());
        }
        for (const Op &op : m_printer->texts())
            QVERIFY2(op.x1 < kX + 148, qPrintable(op.text));
        QCOMPARE(linesFrom(*m_printer, kX + 148, kX + 187).size(), 11);
        QCOMPARE(m_printer->operations.last().kind, Op::Box);

        m_printer->clear();
        // Here the printer itself throws at every text. The call has no try around it, so an
        // exception that escaped the block would fail the test; the lines and the 7-pixel frame
        // must follow regardless.
        m_printer->throwing << QStringLiteral("Print");
        PrintExamDataBlock(kX, kY, emptyStage());
        QVERIFY(m_printer->texts().isEmpty());
        QCOMPARE(linesFrom(*m_printer, kX, kX + 20).size(), 9);
        QCOMPARE(linesFrom(*m_printer, kX + 148, kX + 187).size(), 11);
        QCOMPARE(m_printer->ofKind(Op::Box).last().drawWidth, 7);
    }
};

QTEST_MAIN(tst_DataSheetPrint)
#include "tst_DataSheetPrint.moc"
