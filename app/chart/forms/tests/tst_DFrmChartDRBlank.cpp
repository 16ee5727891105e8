// The blank form 様式８: its two chart blocks on the printer, the job behind
// ブランク印刷 and the blank look it leaves on both chart pages.

#include "ChartWindowTesting.h"

#include "FakePrompt.h"
#include "Fonts.h"
#include "ImageCanvas.h"
#include "LegendLine.h"
#include "MemberDbFixture.h"
#include "PdfCanvas.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "testing/PdfText.h"
#include "ToothButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace platform;
using Op = RecordingCanvas::Operation;
using namespace platform::pdftest;

namespace {

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kGrey = 0xC0C0C0;
constexpr quint32 kYellow = 0x00FFFF;
constexpr quint32 kLightGrey = 0xD0D0D0;
// The upper block's corner on the form.
constexpr float kX = 25.0f, kY = 25.0f;

const QString kDone = QStringLiteral("プリンタへの出力が完了しました。　　");
const QString kFailed = QStringLiteral("プリンタへの出力ができませんでした。");

bool near(double a, double b, double tolerance = 1e-3)
{
    return qAbs(a - b) < tolerance;
}

// The printer dialog as the user answers it: OK with the copies, or Cancel.
std::function<int(QDialog &)> printerDialog(int copies)
{
    return [copies](QDialog &dialog) {
        auto *printer = qobject_cast<PrinterDialog *>(&dialog);
        if (!printer)
            return 0;
        if (copies <= 0)
            return 0;
        printer->copiesBox()->setValue(copies);
        return 1;
    };
}

struct AsPrinter
{
    explicit AsPrinter(Canvas &canvas) { setPrinterForTests(&canvas); }
    ~AsPrinter() { setPrinterForTests(nullptr); }
};

// One block of the half on a recording printer at the upper block's place.
void printBlock(DFrmChartDR &window, RecordingCanvas &printer, qint16 half)
{
    AsPrinter guard(printer);
    InitPrinter();
    printer.clear();
    window.PrintBlankChartBlock(kX, kY, half);
}

// Grey cells of a block's furcation rows, by row (0 upper, 1 lower) and column.
QList<QPoint> greyFurcationCells(const RecordingCanvas &printer)
{
    QList<QPoint> cells;
    for (const Op &op : printer.ofKind(Op::FilledBox)) {
        if (op.color != kLightGrey)
            continue;
        const int row = near(op.mm.top(), kY + 37.5) ? 0 : (near(op.mm.top(), kY + 88.5) ? 1 : -1);
        if (row < 0)
            continue;
        cells.append(QPoint(int(std::lround((op.mm.left() - kX - 19) / 9)), row));
    }
    return cells;
}

QList<QPoint> allCells(std::initializer_list<int> rows, int fromColumn = 0)
{
    QList<QPoint> cells;
    for (int row : rows)
        for (int c = fromColumn; c < 16; ++c)
            cells.append(QPoint(c, row));
    return cells;
}

using charttest::countColor;

bool hourglass()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// Notes whether the hourglass showed while the document ended and while the
// closing message showed.
struct CursorPrinter : RecordingCanvas
{
    bool busyAtEnd = false;
    bool paintEndDoc() override
    {
        busyAtEnd = hourglass();
        return RecordingCanvas::paintEndDoc();
    }
};

struct CursorPrompt : FakePrompt
{
    bool busyAtMessage = false;
    int messageBox(const MessageBoxRequest &request) override
    {
        busyAtMessage = busyAtMessage || hourglass();
        return FakePrompt::messageBox(request);
    }
};

} // namespace

class tst_DFrmChartDRBlank : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::ChartFixture> m_fixture;

    // A window on sample case 98 with both pages drawn, as the user has it
    // before pressing ブランク印刷.
    bool openSampleCase(DFrmChartDR &window)
    {
        if (!charttest::loadSampleCase(
                m_fixture->folder, QStringLiteral(KOLM_TEMPLATE_PATH), QStringLiteral(KOLM_PICTURE_DIR), window))
            return false;
        window.DrawChartHalves();
        return true;
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        InitToothNames();
    }
    void init() { m_fixture = std::make_unique<charttest::ChartFixture>(); }
    void cleanup()
    {
        setPrinterForTests(nullptr);
        resetSlots();
        m_fixture.reset();
    }

    void blockBands_data();
    void blockBands();
    void blockFurcationFromFirstVisit_data();
    void blockFurcationFromFirstVisit();
    void blockFurcationOfAnotherCase();
    void blockLabels();
    void halfLabels_data();
    void halfLabels();
    void jobOutcome_data();
    void jobOutcome();
    void caseShownAgainAfterJob_data();
    void caseShownAgainAfterJob();
    void pictureThatFailsStopsPainting();
    void formAsPdf();
    void onThePdfPrinter_data();
    void onThePdfPrinter();
};

// The summary table, the strips stretched over their bands and the rows, all
// inside the block's 163 x 119 mm.
void tst_DFrmChartDRBlank::blockBands_data()
{
    QTest::addColumn<int>("half");
    QTest::newRow("upper block, half 0") << 0;
    QTest::newRow("lower block, half 1") << 1;
}

void tst_DFrmChartDRBlank::blockBands()
{
    QFETCH(int, half);
    DFrmChartDR window;
    window.tStage = charttest::withSlots({0, 1, 2, 3});
    for (int slot = 0; slot < 4; ++slot)
        window.LblStage[slot]->setText(QStringLiteral("段階%1").arg(slot));
    // Strips of odd sizes, each its own, to tell which one lands where.
    for (int i = 0; i < 8; ++i)
        window.PicPocket[i]->setCanvas(std::make_unique<ImageCanvas>(QSize(100 + 7 * i, 10 + 3 * i)));
    window.SetBlankHalfLabels(qint16(half));

    RecordingCanvas printer;
    printBlock(window, printer, qint16(half));

    const QList<Op> pictures = printer.ofKind(Op::Picture);
    QCOMPARE(pictures.size(), 4);
    const float bandTop[4] = {17.5f, 43.5f, 68.5f, 94.5f};
    for (int k = 0; k < 4; ++k) {
        const int strip = half * 4 + k;
        QCOMPARE(pictures[k].pictureSize, QSize(100 + 7 * strip, 10 + 3 * strip));
        QCOMPARE(pictures[k].mm, QRectF(kX + 19, kY + bandTop[k], 144, 20));
        QVERIFY(!pictures[k].mirrored && !pictures[k].flipped);
    }

    // The stage rows: the slots' legend colours at pen 10 and their captions.
    const std::array<quint32, 4> legend = {0x0000FF, 0x008000, 0xFF0000, 0xFF00FF};
    QList<Op> legendLines;
    for (const Op &op : printer.lines())
        if (op.drawWidth == 10)
            legendLines.append(op);
    QCOMPARE(legendLines.size(), 2);
    QStringList captions;
    for (int j = 0; j < 2; ++j) {
        const int slot = half * 2 + j;
        QCOMPARE(legendLines[j].color, legend[slot]);
        QCOMPARE(legendLines[j].mm, QRectF(kX + 1, kY + 5.5 + 5 * j, 5, 0));
        captions << QStringLiteral("段階%1").arg(slot);
    }
    QStringList printedCaptions;
    QStringList headings;
    for (const Op &op : printer.texts()) {
        if (op.text.startsWith(QStringLiteral("段階"))) {
            printedCaptions << op.text;
            QVERIFY(near(op.mm.left(), kX + 7));
        }
        if (near(op.mm.top(), kY + 0.2) && op.fontSize == 9.0f)
            headings << op.text;
    }
    QCOMPARE(printedCaptions, captions);
    QCOMPARE(headings, QStringList({"検査日", "総歯数", "PD総数", "出血", "PD平均", "1-3㎜", "4-5㎜", "6㎜以上"}));

    // Every mobility cell shows the arrow in 8 points, none is grey.
    int arrows = 0;
    for (const Op &op : printer.texts()) {
        if (op.text == QStringLiteral("→")) {
            ++arrows;
            QCOMPARE(op.fontSize, 8.0f);
            QVERIFY(near(op.mm.center().y(), kY + 13 + 2.25) || near(op.mm.center().y(), kY + 114.5 + 2.25));
        }
    }
    QCOMPARE(arrows, 32);

    // The frame: a 5-pixel outline, nothing past the block.
    bool outline = false;
    for (const Op &op : printer.operations) {
        // A text's line box is taller than its glyphs; its middle counts.
        if (op.kind == Op::Text) {
            QVERIFY(QRectF(kX, kY, 163, 119).contains(op.mm.center()));
            continue;
        }
        QVERIFY2(op.mm.bottom() <= kY + 119 + 1e-3 && op.mm.right() <= kX + 163 + 1e-3 && op.mm.left() >= kX - 1e-3
                && op.mm.top() >= kY - 1e-3,
            qPrintable(op.text));
        outline = outline || (op.kind == Op::Box && op.drawWidth == 5 && op.mm == QRectF(kX, kY, 163, 119));
    }
    QVERIFY(outline);
    QCOMPARE(printer.drawWidth(), 2);
    QCOMPARE(printer.fontName(), QStringLiteral("ＭＳ Ｐゴシック"));
}

// Both blocks grey their furcation cells by the first visit's values,
// whichever half they print.
void tst_DFrmChartDRBlank::blockFurcationFromFirstVisit_data()
{
    QTest::addColumn<int>("firstVisit"); // 0 with values on the upper right, 1 absent, 2 never loaded
    QTest::addColumn<QList<QPoint>>("grey");

    QList<QPoint> upperLeftAndLower = allCells({0}, 8);
    upperLeftAndLower << allCells({1});
    QTest::newRow("values on 18-11 only") << 0 << upperLeftAndLower;
    QTest::newRow("no first visit: all grey") << 1 << allCells({0, 1});
    QTest::newRow("records never loaded: none grey") << 2 << QList<QPoint>();
}

void tst_DFrmChartDRBlank::blockFurcationFromFirstVisit()
{
    QFETCH(int, firstVisit);
    QFETCH(QList<QPoint>, grey);

    DFrmChartDR window;
    window.tStage = charttest::withSlots({1, 2, 3});
    // The other slots have a value at every site; they never decide.
    for (int slot = 1; slot < 4; ++slot)
        window.tStage[slot].bFurcation.fill(1);
    if (firstVisit == 0) {
        window.tStage[0] = charttest::presentStage();
        for (int t = 0; t < 8; ++t)
            window.tStage[0].bFurcation[t * 6 + 3] = 2;
    } else if (firstVisit == 2) {
        // As an unfilled record holds it.
        window.tStage[0].bFurcation.fill(0);
    }
    for (qint16 half = 0; half < 2; ++half) {
        window.SetBlankHalfLabels(half);
        RecordingCanvas printer;
        printBlock(window, printer, half);
        QCOMPARE(greyFurcationCells(printer), grey);
        // The dividers of the kinds are drawn over grey and white alike:
        // the Y of 6 upper molars, 4 upper premolars split, 6 lower molars.
        int dividers = 0;
        for (const Op &op : printer.lines()) {
            const bool inRows = (op.mm.top() >= kY + 37.5 - 1e-3 && op.mm.bottom() <= kY + 43.5 + 1e-3)
                || (op.mm.top() >= kY + 88.5 - 1e-3 && op.mm.bottom() <= kY + 94.5 + 1e-3);
            if (inRows && op.drawWidth == 1)
                ++dividers;
        }
        QCOMPARE(dividers, 6 * 3 + 4 + 6);
    }
}

// After a case with furcation values, a case without a first visit prints
// grey rows throughout: nothing of the earlier case shows.
void tst_DFrmChartDRBlank::blockFurcationOfAnotherCase()
{
    FakePrompt prompt;
    DFrmChartDR window;
    QVERIFY(openSampleCase(window));
    RecordingCanvas before;
    printBlock(window, before, 0);
    QVERIFY(greyFurcationCells(before).size() < 32);

    ReadStageData(ChosenCase(1), window.tStage);
    for (qint16 half = 0; half < 2; ++half) {
        window.SetBlankHalfLabels(half);
        RecordingCanvas printer;
        printBlock(window, printer, half);
        QCOMPARE(greyFurcationCells(printer), allCells({0, 1}));
        for (int t = 0; t < 32; ++t)
            QCOMPARE(window.Th[half * 32 + t]->Data(0, 0), -1);
    }
}

// The label column and the scale marks, each centred (right-aligned) in its
// box, in "ＭＳ Ｐゴシック"; the rows' faces as the drawers leave them.
void tst_DFrmChartDRBlank::blockLabels()
{
    DFrmChartDR window;
    window.tStage = charttest::withSlots({0, 1, 2, 3});
    window.SetBlankHalfLabels(1);
    RecordingCanvas printer;
    printBlock(window, printer, 1);

    struct Label
    {
        QString text;
        float x, y, w, h, points;
    };
    const QList<Label> centred = {{"MOB", 0, 13, 7, 4.5f, 9}, {"頬", 0, 23.2f, 7, 4.5f, 9},
        {"側", 0, 27.3f, 7, 4.5f, 9}, {"上顎", 0, 37.5f, 7, 6, 9}, {"口", 0, 47, 7, 4.5f, 9},
        {"蓋", 0, 51.3f, 7, 4.5f, 9}, {"側", 0, 55.6f, 7, 4.5f, 9}, {"歯番", 0, 63.5f, 19, 5, 9},
        {"舌", 0, 74.2f, 7, 4.5f, 9}, {"側", 0, 78.1f, 7, 4.5f, 9}, {"下顎", 0, 88.5f, 7, 6, 9},
        {"頬", 0, 99.2f, 7, 4.5f, 9}, {"側", 0, 103.1f, 7, 4.5f, 9}, {"MOB", 0, 114.5f, 7, 4.5f, 9},
        {"S→最", 7, 13, 12, 4.5f, 9}, {"S→最", 7, 114.5f, 12, 4.5f, 9}, {"PD", 7, 22.5f, 7, 4.5f, 9},
        {"BOP", 7, 31.2f, 7, 4.5f, 9}, {"Furcation", 7, 37.5f, 12, 6, 7}, {"BOP", 7, 45, 7, 4.5f, 9},
        {"PD", 7, 54, 7, 4.5f, 9}, {"PD", 7, 73.3f, 7, 4.5f, 9}, {"BOP", 7, 82.5f, 7, 4.5f, 9},
        {"Furcation", 7, 88.5f, 12, 6, 7}, {"BOP", 7, 96, 7, 4.5f, 9}, {"PD", 7, 105.2f, 7, 4.5f, 9}};
    const QList<std::pair<QString, float>> marks = {
        {"10", 19.2f}, {"0", 29}, {"0", 49.3f}, {"10", 59.3f}, {"10", 70.1f}, {"0", 80.1f}, {"0", 100.3f}, {"10", 110}};

    // The label column's texts in drawing order, then the scale marks.
    QList<Op> column;
    for (const Op &op : printer.texts())
        if (op.mm.right() <= kX + 19 + 1e-3)
            column.append(op);
    QCOMPARE(column.size(), centred.size() + marks.size());
    for (int i = 0; i < centred.size(); ++i) {
        const Label &l = centred[i];
        const Op &op = column[i];
        QCOMPARE(op.text, l.text);
        QCOMPARE(op.fontSize, l.points);
        QCOMPARE(op.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
        QVERIFY(!op.fontBold);
        QVERIFY2(near(op.mm.center().x(), kX + l.x + l.w / 2) && near(op.mm.center().y(), kY + l.y + l.h / 2),
            qPrintable(QStringLiteral("%1 at %2").arg(l.text).arg(l.y)));
    }
    for (int i = 0; i < marks.size(); ++i) {
        const Op &op = column[centred.size() + i];
        QCOMPARE(op.text, marks[i].first);
        QCOMPARE(op.fontSize, 8.0f);
        QVERIFY(near(op.mm.right(), kX + 18.4) && near(op.mm.top(), kY + marks[i].second));
    }

    // The upper mobility row in the labels' face, the tooth numbers (bold)
    // and the lower mobility row in the furcation row's.
    for (const Op &op : printer.texts()) {
        const double middle = op.mm.center().y() - kY;
        if (op.mm.left() < kX + 19)
            continue;
        if (near(middle, 15.25))
            QCOMPARE(op.fontName, QStringLiteral("ＭＳ Ｐゴシック"));
        if (near(middle, 66)) {
            QCOMPARE(op.fontName, QStringLiteral("ＭＳ ゴシック"));
            QVERIFY(op.fontBold);
        }
        if (near(middle, 116.75))
            QCOMPARE(op.fontName, QStringLiteral("ＭＳ ゴシック"));
    }
}

// Mobility labels by the half's first slot: grey for a missing tooth, white
// otherwise, a pontic's left as it was; all read "→".
void tst_DFrmChartDRBlank::halfLabels_data()
{
    QTest::addColumn<int>("half");
    QTest::addColumn<QList<int>>("present"); // present slots
    QTest::addColumn<int>("slot"); // the slot given the word
    QTest::addColumn<int>("word");
    QTest::addColumn<quint32>("before");
    QTest::addColumn<quint32>("back");

    const QList<int> all = {0, 1, 2, 3};
    QTest::newRow("16 missing at the first visit") << 0 << all << 0 << int(ToothMissing) << kWhite << kGrey;
    QTest::newRow("missing later only: white") << 0 << all << 1 << int(ToothMissing) << kGrey << kWhite;
    QTest::newRow("half 1 follows slot 2") << 1 << all << 2 << int(ToothMissing) << kWhite << kGrey;
    QTest::newRow("half 1 ignores slot 0") << 1 << all << 0 << int(ToothMissing) << kGrey << kWhite;
    QTest::newRow("pontic keeps its colour") << 0 << all << 0 << int(ToothPontic) << kYellow << kYellow;
    QTest::newRow("pontic and missing keep it") << 1 << all << 2 << int(ToothPontic | ToothMissing) << kGrey << kGrey;
    QTest::newRow("implant: white") << 0 << all << 0 << int(ToothImplant) << kGrey << kWhite;
    QTest::newRow("empty first slot: white") << 0 << QList<int> {1, 2, 3} << 1 << int(ToothMissing) << kGrey << kWhite;
}

void tst_DFrmChartDRBlank::halfLabels()
{
    QFETCH(int, half);
    QFETCH(QList<int>, present);
    QFETCH(int, slot);
    QFETCH(int, word);
    QFETCH(quint32, before);
    QFETCH(quint32, back);

    constexpr int t = 2; // tooth 16
    DFrmChartDR window;
    for (int s : present)
        window.tStage[s] = charttest::presentStage();
    window.tStage[slot].nBui[t] = qint16(word);
    for (QLabel *label : window.LblMOB) {
        label->setText(QStringLiteral("1→2"));
        DFrmChartDR::SetBackColor(label, before);
    }
    window.SetBlankHalfLabels(qint16(half));

    for (int i = 0; i < 32; ++i) {
        QLabel *label = window.LblMOB[half * 32 + i];
        QCOMPARE(label->text(), QStringLiteral("→"));
        QCOMPARE(DFrmChartDR::BackColor(label), i == t ? back : kWhite);
        // The other half is untouched.
        QCOMPARE(window.LblMOB[(1 - half) * 32 + i]->text(), QStringLiteral("1→2"));
    }
    QCOMPARE(window.LblGPH0[half]->text(), QStringLiteral("1-3㎜"));
    QCOMPARE(window.LblGPH1[half]->text(), QStringLiteral("4-5㎜"));
    QCOMPARE(window.LblGPH2[half]->text(), QStringLiteral("6㎜以上"));
}

// ブランク印刷 on a recording printer: pages by copies, and the closing
// message by what the document came to.
void tst_DFrmChartDRBlank::jobOutcome_data()
{
    QTest::addColumn<int>("copies"); // 0: Cancel in the printer dialog
    QTest::addColumn<QString>("printerKnob"); // "", "cancelDocument" or "refuseEnd"
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    QTest::newRow("one copy") << 1 << QString() << 1 << kDone << QStringLiteral("完了");
    QTest::newRow("two copies, two pages") << 2 << QString() << 2 << kDone << QStringLiteral("完了");
    QTest::newRow("cancel in the printer dialog") << 0 << QString() << 0 << QString() << QString();
    QTest::newRow("save dialog declined: silent")
        << 1 << QStringLiteral("cancelDocument") << 1 << QString() << QString();
    QTest::newRow("document not ended: failure")
        << 1 << QStringLiteral("refuseEnd") << 1 << kFailed << QStringLiteral("エラー");
}

void tst_DFrmChartDRBlank::jobOutcome()
{
    QFETCH(int, copies);
    QFETCH(QString, printerKnob);
    QFETCH(int, pages);
    QFETCH(QString, message);
    QFETCH(QString, title);

    CursorPrompt prompt;
    DFrmChartDR window;
    QVERIFY(openSampleCase(window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList labelsBefore;
    for (QLabel *label : window.LblMOB)
        labelsBefore << label->text();
    const QImage stripBefore = window.PicPocket[0]->image();

    CursorPrinter printer;
    printer.cancelDocument = printerKnob == QLatin1String("cancelDocument");
    if (printerKnob == QLatin1String("refuseEnd"))
        printer.refused << QStringLiteral("EndDoc");
    AsPrinter guard(printer);
    prompt.dialogScripts.enqueue(printerDialog(copies));
    QTest::mouseClick(window.BtnBlankPrint, Qt::LeftButton);

    QVERIFY(prompt.dialogScripts.isEmpty());
    QCOMPARE(printer.ofKind(Op::NewPage).size(), qMax(pages - 1, 0));
    int titles = 0;
    for (const Op &op : printer.texts())
        titles += op.text == QStringLiteral("翠嶺会専門医　症例報告書");
    QCOMPARE(titles, pages);
    // Nothing after the last page but the end of the document.
    if (pages > 0)
        QVERIFY(printer.operations.last().kind != Op::NewPage);
    QCOMPARE(printer.copies(), 1);
    // The hourglass while printing, the arrow again before the message and after.
    QCOMPARE(printer.busyAtEnd, copies > 0);
    QVERIFY(!prompt.busyAtMessage);
    QVERIFY(!QApplication::overrideCursor());

    if (message.isEmpty()) {
        QVERIFY(prompt.shown.isEmpty());
    } else {
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, message);
        QCOMPARE(prompt.last().title, title);
    }
    if (copies == 0) {
        // The window as it was.
        QStringList labelsAfter;
        for (QLabel *label : window.LblMOB)
            labelsAfter << label->text();
        QCOMPARE(labelsAfter, labelsBefore);
        QCOMPARE(window.PicPocket[0]->image(), stripBefore);
        QVERIFY(printer.texts().isEmpty());
    }
}

namespace {

// The window's case before and after the job: every page as the member sees
// it, the strips at full resolution, and what the blank charts write on the
// labels, cells and picture holders.
struct ShownCase
{
    QList<QImage> pages;
    QList<QImage> strips;
    QStringList labels;
    QStringList cells;
    QList<QImage> holders;
    QStringList stages;
};

QString describeCell(const ToothButton &cell)
{
    const CellRecord &r = cell.record();
    QStringList parts;
    for (const auto &layer : r.Data)
        for (qint32 v : layer)
            parts << QString::number(v);
    for (qint32 v : r.GradationPart)
        parts << QString::number(v);
    for (int i = 0; i < 4; ++i)
        parts << QString::number(r.Brightness[i], 16) << QString::number(r.ValueColor[i], 16);
    return QStringLiteral("mode %1 root %2 type %3 modified %4: %5")
        .arg(r.ExamMode)
        .arg(r.Root)
        .arg(r.SystemType)
        .arg(cell.IsModified())
        .arg(parts.join(u' '));
}

ShownCase shownCase(DFrmChartDR &window)
{
    ShownCase shown;
    const int current = window.SSTab1->currentIndex();
    for (int page = 0; page < window.SSTab1->count(); ++page) {
        window.SSTab1->setCurrentIndex(page);
        QCoreApplication::processEvents();
        shown.pages << window.SSTab1->currentWidget()->grab().toImage();
    }
    window.SSTab1->setCurrentIndex(current);
    for (ChartStrip *strip : window.PicPocket)
        shown.strips << strip->image();
    for (int half = 0; half < 2; ++half)
        shown.labels << window.LblGPH0[half]->text() << window.LblGPH1[half]->text() << window.LblGPH2[half]->text();
    for (QLabel *label : window.LblMOB)
        shown.labels << label->text() + QStringLiteral(" on ") + QString::number(DFrmChartDR::BackColor(label), 16);
    for (ToothButton *cell : window.Th)
        shown.cells << describeCell(*cell);
    shown.holders = {window.PicHeadF, window.PicRootF, window.PicHeadB, window.PicRootB};
    for (const TStageData &stage : window.tStage) {
        QStringList values;
        for (const auto &row : {stage.bPpd, stage.bBlood, stage.bHainou, stage.bFurcation})
            for (quint8 v : row)
                values << QString::number(v);
        for (qint16 word : stage.nBui)
            values << QString::number(word);
        shown.stages << QString::number(stage.nExist) + u' ' + stage.dExamDate.toString(Qt::ISODate) + u' '
                + stage.szCommentDR + u' ' + values.join(u',');
    }
    return shown;
}

// Pages that differ, by index and the number of pixels.
QStringList differences(const QList<QImage> &before, const QList<QImage> &after, const QString &what)
{
    QStringList found;
    if (before.size() != after.size())
        return {what + QStringLiteral(": %1 against %2").arg(before.size()).arg(after.size())};
    for (int i = 0; i < before.size(); ++i) {
        const QImage a = before[i].convertToFormat(QImage::Format_RGB32);
        const QImage b = after[i].convertToFormat(QImage::Format_RGB32);
        if (a.size() != b.size()) {
            found << what + QStringLiteral(" %1: size").arg(i);
            continue;
        }
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        if (n > 0)
            found << what + QStringLiteral(" %1: %2 pixels").arg(i).arg(n);
    }
    return found;
}

// The printer of the form: keeps every strip painted on the page and notes
// what the window's first mobility label read when the document ended.
struct FormPrinter : RecordingCanvas
{
    DFrmChartDR *window = nullptr;
    QList<QImage> pictures;
    QString labelAtEnd;
    bool paintImage(const QImage &picture, float x, float y, float width, float height) override
    {
        pictures << picture;
        return RecordingCanvas::paintImage(picture, x, y, width, height);
    }
    bool paintEndDoc() override
    {
        labelAtEnd = window->LblMOB[0]->text();
        return RecordingCanvas::paintEndDoc();
    }
};

} // namespace

// However the job ends, the window shows case 98 again exactly as before it:
// the pages pixel for pixel, also when a chart sheet had drawn on them first,
// the labels, cells, holders and records; a form that was printed carries the
// blank charts, drawn while the window showed them.
void tst_DFrmChartDRBlank::caseShownAgainAfterJob_data()
{
    QTest::addColumn<int>("copies"); // 0: Cancel in the printer dialog
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<bool>("chartSheetFirst");
    QTest::addColumn<QString>("message");

    QTest::newRow("done") << 1 << QString() << false << kDone;
    QTest::newRow("done, two copies") << 2 << QString() << false << kDone;
    QTest::newRow("done after a chart sheet") << 1 << QString() << true << kDone;
    QTest::newRow("cancelled at the printer dialog") << 0 << QString() << false << QString();
    QTest::newRow("cancelled after a chart sheet") << 0 << QString() << true << QString();
    QTest::newRow("save dialog declined") << 1 << QStringLiteral("cancelDocument") << false << QString();
    QTest::newRow("failed: document not ended") << 1 << QStringLiteral("refuseEnd") << false << kFailed;
    QTest::newRow("failed after a chart sheet") << 1 << QStringLiteral("refuseEnd") << true << kFailed;
    QTest::newRow("failed: printer throws on pictures") << 1 << QStringLiteral("throwPictures") << false << kDone;
    QTest::newRow("a tooth picture missing") << 1 << QStringLiteral("pictureMissing") << false << kDone;
}

void tst_DFrmChartDRBlank::caseShownAgainAfterJob()
{
    QFETCH(int, copies);
    QFETCH(QString, trouble);
    QFETCH(bool, chartSheetFirst);
    QFETCH(QString, message);

    FakePrompt prompt;
    DFrmChartDR window;
    QVERIFY(openSampleCase(window));
    // A missing tooth, an implant and a pontic at the first visit.
    window.tStage[0].nBui[2] = qint16(ToothMissing);
    window.tStage[0].nBui[5] = qint16(ToothImplant);
    window.tStage[0].nBui[20] = qint16(ToothPontic);
    window.DrawChartHalves();
    window.DrawDataSheetView();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    FormPrinter printer;
    printer.window = &window;
    AsPrinter guard(printer);
    if (chartSheetFirst) {
        prompt.dialogScripts.enqueue(printerDialog(1));
        window.BtnPrintChart_Click(0);
        prompt.shown.clear();
        printer.clear();
        printer.pictures.clear();
    }
    const ShownCase before = shownCase(window);
    // The case's marks in the stage colours are on show.
    int marks = 0;
    for (const QImage &strip : before.strips)
        marks += countColor(strip, qRgb(255, 0, 0)) + countColor(strip, qRgb(0, 128, 0));
    QVERIFY(marks > 100);

    printer.cancelDocument = trouble == QLatin1String("cancelDocument");
    if (trouble == QLatin1String("refuseEnd"))
        printer.refused << QStringLiteral("EndDoc");
    if (trouble == QLatin1String("throwPictures"))
        printer.throwing << QStringLiteral("PaintPicture");
    if (trouble == QLatin1String("pictureMissing"))
        QVERIFY(QFile::remove(m_fixture->folder.file(QStringLiteral("BMP/") + gToothImageLR[5])));
    prompt.dialogScripts.enqueue(printerDialog(copies));
    QTest::mouseClick(window.BtnBlankPrint, Qt::LeftButton);
    QVERIFY(prompt.dialogScripts.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(prompt.shown.isEmpty());
    } else {
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, message);
    }

    const ShownCase after = shownCase(window);
    QStringList wrong = differences(before.pages, after.pages, QStringLiteral("page"))
        + differences(before.strips, after.strips, QStringLiteral("strip"))
        + differences(before.holders, after.holders, QStringLiteral("holder"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QCOMPARE(after.labels, before.labels);
    QCOMPARE(after.cells, before.cells);
    QCOMPARE(after.stages, before.stages);
    QVERIFY(!QApplication::overrideCursor());

    if (copies == 0) {
        // Nothing drawn; the dialog only ends a document that might be open.
        QCOMPARE(printer.operations.size(), printer.ofKind(Op::EndDoc).size());
        return;
    }
    // The form was drawn from the blank charts on show at the time.
    QCOMPARE(printer.labelAtEnd, QStringLiteral("→"));
    if (trouble == QLatin1String("throwPictures"))
        return;
    QCOMPARE(printer.pictures.size(), 8 * copies);
    if (trouble == QLatin1String("pictureMissing"))
        return;
    DFrmChartDR blank;
    for (qint16 half = 0; half < 2; ++half) {
        blank.DrawBlankToothImages(half);
        blank.DrawPocketGrid(half);
    }
    for (int i = 0; i < printer.pictures.size(); ++i)
        QCOMPARE(printer.pictures[i], blank.PicPocket[(i / 4) % 2 * 4 + i % 4]->image());
}

// A picture that cannot be loaded ends the painting of the half there: the
// teeth before it are natural, the ones after it keep what they showed.
void tst_DFrmChartDRBlank::pictureThatFailsStopsPainting()
{
    FakePrompt prompt;
    DFrmChartDR window;
    QVERIFY(openSampleCase(window));
    for (int t : {2, 7, 18})
        window.tStage[0].nBui[t] = qint16(ToothMissing);
    window.DrawChartHalves();
    QVERIFY(QFile::remove(m_fixture->folder.file(QStringLiteral("BMP/") + gToothImageLR[5])));
    window.DrawBlankToothImages(0);

    // How much of the buccal crown band of column c is drawn on strip 0 or 3.
    auto crownDrawn = [&](int k, int c) {
        const QImage strip = window.PicPocket[k]->image();
        const QRect crown(int(strip.width() * (40.0 * c + 4) / 640), k == 0 ? strip.height() * 165 / 200 : 0,
            int(strip.width() * 32.0 / 640), strip.height() * 35 / 200);
        return crown.width() * crown.height() - countColor(strip.copy(crown), qRgb(255, 255, 255));
    };
    QVERIFY(crownDrawn(0, 2) > 50); // painted before the failure
    QCOMPARE(crownDrawn(0, 7), 0); // still as the chart left it
    QCOMPARE(crownDrawn(3, 2), 0); // lower tooth 18 - 16
}

// Two copies of the form as PDF: the faces embedded, two pages, every text
// of the page and of its blocks where the layout puts it, and a PNG of the
// first page beside the tests for a person to look at.
void tst_DFrmChartDRBlank::formAsPdf()
{
    FakePrompt prompt;
    DFrmChartDR window;
    QVERIFY(openSampleCase(window));
    const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/BlankForm.pdf");
    QFile::remove(pdf);
    {
        PdfCanvas canvas(pdf);
        AsPrinter guard(canvas);
        prompt.dialogScripts.enqueue(printerDialog(2));
        window.BtnBlankPrint_Click();
    }
    QCOMPARE(prompt.shown.size(), 1);
    QCOMPARE(prompt.last().text, kDone);

    QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    const QStringList notEmbedded = facesNotEmbedded(pdf, {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
        QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QVERIFY2(notEmbedded.isEmpty(), qPrintable(notEmbedded.join(u' ')));

    const QList<Word> found = words(pdf);
    QVERIFY(!found.isEmpty());
    auto expectAt = [&](const QString &text, double x, double y, bool byRight = false) {
        for (int page = 0; page < 2; ++page) {
            const bool there = std::any_of(found.begin(), found.end(), [&](const Word &w) {
                return w.page == page && w.text == text && near(byRight ? w.right : w.x, x, 0.5) && near(w.y, y, 0.5);
            });
            if (!there)
                return QStringLiteral("%1 at %2, %3 on page %4").arg(text).arg(x).arg(y).arg(page + 1);
        }
        return QString();
    };
    QStringList missing;
    // pdftotext parts the title at its full-width blank.
    missing << expectAt(QStringLiteral("翠嶺会専門医"), 55, 15) << expectAt(QStringLiteral("様式８"), 187, 10, true)
            << expectAt(QStringLiteral("患者番号"), 162, 15) << expectAt(QStringLiteral("指導医氏名"), 112.5, 272)
            << expectAt(QStringLiteral("印"), 182.5, 272);
    // Both blocks: headings, stage captions and the scale.
    RecordingCanvas recording;
    for (qint16 half = 0; half < 2; ++half) {
        AsPrinter guard(recording);
        InitPrinter();
        recording.clear();
        window.PrintBlankChartBlock(25, half == 0 ? 25 : 149, half);
        for (const Op &op : recording.texts()) {
            const QString text = op.text.trimmed();
            if (text == QStringLiteral("検査日") || text.endsWith(QStringLiteral("㎜"))
                || text == QStringLiteral("歯番") || text == QStringLiteral("10")
                || op.text == window.LblStage[half * 2 + 1]->text())
                missing << expectAt(text, op.mm.left(), op.mm.top());
        }
    }
    missing.removeAll(QString());
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    QCOMPARE(window.LblGPH0[1]->text(), QStringLiteral("1-3㎜"));

    const QImage page = pagePicture(pdf, QCoreApplication::applicationDirPath() + QStringLiteral("/BlankForm"));
    QVERIFY(isA4At150(page));
    // The legend samples of the four stages in their colours.
    const std::array<QRgb, 4> stageColor = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 0, 255)};
    for (QRgb color : stageColor)
        QVERIFY(countColor(page, color) > 20);
}

// The real printer object on the PDF printer: the save dialog asks for the
// file when the form starts; a name typed gives the file and the completion
// message, a declined dialog neither file nor message.
void tst_DFrmChartDRBlank::onThePdfPrinter_data()
{
    QTest::addColumn<bool>("typeName");
    QTest::newRow("name typed") << true;
    QTest::newRow("save dialog cancelled") << false;
}

void tst_DFrmChartDRBlank::onThePdfPrinter()
{
    QFETCH(bool, typeName);
    FakePrompt prompt;
    DFrmChartDR window;
    QVERIFY(openSampleCase(window));
    const QString target = m_fixture->folder.file(QStringLiteral("様式８.pdf"));
    prompt.dialogScripts.enqueue([](QDialog &dialog) {
        auto *printers = qobject_cast<PrinterDialog *>(&dialog);
        if (!printers || !printers->selectPrinter(kPdfPrinterName))
            return 0;
        printers->copiesBox()->setValue(2);
        return 1;
    });
    QStringList titles;
    prompt.dialogScripts.enqueue([&](QDialog &dialog) {
        titles << dialog.windowTitle();
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!typeName || !edit)
            return 0;
        edit->setText(target);
        dialog.accept();
        return dialog.result();
    });
    window.BtnBlankPrint_Click();

    QCOMPARE(titles, QStringList {QStringLiteral("印刷結果を名前を付けて保存")});
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(printer().copies(), 1);
    if (typeName) {
        QVERIFY(
            run(QStringLiteral("pdfinfo"), {target}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, kDone);
    } else {
        QVERIFY(!QFile::exists(target));
        QVERIFY(prompt.shown.isEmpty());
    }
}

QTEST_MAIN(tst_DFrmChartDRBlank)
#include "tst_DFrmChartDRBlank.moc"
