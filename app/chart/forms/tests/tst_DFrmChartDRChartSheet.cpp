// The printed chart block of the chart window: its tooth pictures, the
// block's captions, labels, scale and frame on a recording printer, the
// window's crown repaint, and the sites on the same side on page and window.

#include "ChartSheetGeometry.h"
#include "ChartSheetLines.h"
#include "ChartSheetRows.h"
#include "ChartWindowTesting.h"
#include "FakePrompt.h"
#include "LegendLine.h"
#include "PrintBasicModule.h"
#include "Printers.h"
#include "VbCompat.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace platform;
using Op = RecordingCanvas::Operation;

namespace {

constexpr quint32 kGrey = 0xD0D0D0;
constexpr quint32 kYellow = 0x00FFFF;
constexpr float kLeft = 25;
constexpr float kTop = 25;

struct AsPrinter
{
    explicit AsPrinter(Canvas &canvas) { platform::setPrinterForTests(&canvas); }
    ~AsPrinter() { platform::setPrinterForTests(nullptr); }
};

// Test pictures tell their file by their size: width the tooth number (99
// for the implant), height 31 buccal crown, 32 lingual crown, 63 buccal
// root, 64 lingual root, 65 implant.
const QStringList kKinds = {QStringLiteral("b_h"), QStringLiteral("l_h"), QStringLiteral("b_r"), QStringLiteral("l_r")};
const int kHeights[] = {31, 32, 63, 64};

void writePictures(const QString &programFolder)
{
    const QString folder = programFolder + QStringLiteral("/BMP");
    QVERIFY(QDir().mkpath(folder));
    QStringList names = {QStringLiteral("imp.gif")};
    for (int t = 0; t < 32; ++t)
        names << gToothImageBH[t] << gToothImageBR[t] << gToothImageLH[t] << gToothImageLR[t];
    names.removeDuplicates();
    for (const QString &name : names) {
        QSize size(99, 65);
        if (name != QLatin1String("imp.gif"))
            size = QSize(name.left(2).toInt(), kHeights[kKinds.indexOf(name.mid(3, 3))]);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        // PNG under the GIF name: the window goes by the content.
        QVERIFY(picture.save(folder + u'/' + name, "PNG"));
    }
}

QString pictureName(const QSize &size)
{
    if (size == QSize(99, 65))
        return QStringLiteral("imp");
    const int kind = int(std::find(std::begin(kHeights), std::end(kHeights), size.height()) - std::begin(kHeights));
    return kind < 4 ? QString::number(size.width()) + u'_' + kKinds[kind] : QStringLiteral("?");
}

// "name mode x y w h" of a painted picture (mode 1 flipped, 2 mirrored).
QString pictureText(const Op &op)
{
    const int mode = (op.flipped ? 1 : 0) + (op.mirrored ? 2 : 0);
    return QStringLiteral("%1 mode %2 %3 %4 %5x%6")
        .arg(pictureName(op.pictureSize))
        .arg(mode)
        .arg(op.mm.left(), 0, 'f', 2)
        .arg(op.mm.top(), 0, 'f', 2)
        .arg(op.mm.width(), 0, 'f', 2)
        .arg(op.mm.height(), 0, 'f', 2);
}

// The chart rows of the block at (25, 25): reference lines and sides.
constexpr float kRowY[4] = {55.5f, 75.5f, 106.5f, 126.5f};

QStringList picturesIn(const RecordingCanvas &canvas, int row, int column)
{
    const float x = 44 + 9 * float(column);
    const bool above = row == 0 || row == 2;
    const float top = above ? kRowY[row] - 13 : kRowY[row] - 6.4f;
    const float bottom = above ? kRowY[row] + 6.4f : kRowY[row] + 13;
    QStringList out;
    for (const Op &op : canvas.ofKind(Op::Picture)) {
        if (op.mm.left() >= x - 1e-3 && op.mm.right() <= x + 9 + 1e-3 && op.mm.top() >= top - 1e-3
            && op.mm.bottom() <= bottom + 1e-3)
            out << pictureText(op);
    }
    return out;
}

void setWord(ToothStatusWords &words, int t, int word)
{
    words[size_t(t)] = qint16(quint16(word));
}

bool allWhite(const QImage &image, const QRect &area)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (rgb.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Pixels of crown column c of a strip (crown band 130-200 or -70-0).
QRect crownPixels(ChartStrip &strip, int c)
{
    const QImage image = strip.image();
    const double sx = image.width() / ChartStrip::kScaleWidth;
    const double sy = image.height() / ChartStrip::kScaleHeight;
    const float top = strip.scaleTop() < 0 ? -70.0f : 130.0f;
    // Inside by a few pixels: the stretched edges blend with the neighbours.
    return QRect(int((40 * c + 4) * sx), int((top + 4 - strip.scaleTop()) * sy), int(32 * sx), int(60 * sy));
}

} // namespace

Q_DECLARE_METATYPE(ToothStatusWords)

class tst_DFrmChartDRChartSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::ChartFixture> m_fixture;

    // A case whose four stages have every value: depth 3, no bleeding.
    static StageRecords fullCase()
    {
        StageRecords stages = charttest::withSlots({0, 1, 2, 3});
        const QString captions[4] = {"初診時", "基本治療終了時", "ＳＰＴ移行時", "最新ＳＰＴ時"};
        for (int k = 0; k < 4; ++k) {
            stages[k].szCommentDR = captions[k];
            stages[k].bPpd.fill(3);
            stages[k].bMobility.fill(1);
            stages[k].bBlood.fill(0);
            stages[k].bHainou.fill(0);
        }
        return stages;
    }

    // The window showing the stages as a chosen case does.
    static void show(DFrmChartDR &window, const StageRecords &stages)
    {
        window.tStage = stages;
        for (int k = 0; k < 4; ++k)
            window.LblStage[k]->setText(stages[k].szCommentDR);
        window.DrawChartHalves();
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<charttest::ChartFixture>();
        InitToothNames();
        writePictures(m_fixture->folder.path());
    }
    void cleanup() { m_fixture.reset(); }

    void pictures_data()
    {
        QTest::addColumn<ToothStatusWords>("status");
        QTest::addColumn<QList<int>>("select");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("tooth");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("total"); // pictures on the page

        const ToothStatusWords all {};
        const QList<int> both = {3, 3, 3, 3};
        const auto with = [](int t, int word) {
            ToothStatusWords words {};
            setWord(words, t, word);
            return words;
        };
        QTest::newRow("11 as stored") << all << both << 0 << 7
                                      << QStringList {"11_b_r mode 0 107.99 42.50 7.02x13.00",
                                             "11_b_h mode 0 107.99 55.50 7.02x6.40"}
                                      << 128;
        QTest::newRow("21 on the upper buccal row: 11 mirrored")
            << all << both << 0 << 8
            << QStringList {"11_b_r mode 2 116.99 42.50 7.02x13.00", "11_b_h mode 2 116.99 55.50 7.02x6.40"} << 128;
        QTest::newRow("17 on the palatal row: flipped")
            << all << both << 1 << 1
            << QStringList {"17_l_r mode 1 53.99 75.50 7.02x13.00", "17_l_h mode 1 53.99 69.10 7.02x6.40"} << 128;
        QTest::newRow("38 on the lower lingual row: 48 turned")
            << all << both << 2 << 31
            << QStringList {"48_l_r mode 3 179.99 93.50 7.02x13.00", "48_l_h mode 3 179.99 106.50 7.02x6.40"} << 128;
        QTest::newRow("36 on the lower buccal row: 46 mirrored")
            << all << both << 3 << 29
            << QStringList {"46_b_r mode 2 161.99 126.50 7.02x13.00", "46_b_h mode 2 161.99 120.10 7.02x6.40"} << 128;
        QTest::newRow("upper right buccal implant upside down")
            << with(1, ToothImplant) << both << 0 << 1
            << QStringList {"imp mode 1 53.99 42.50 7.02x13.00", "17_b_h mode 0 53.99 55.50 7.02x6.40"} << 128;
        QTest::newRow("upper left lingual implant mirrored only")
            << with(9, ToothImplant) << both << 1 << 9
            << QStringList {"imp mode 2 125.99 75.50 7.02x13.00", "12_l_h mode 3 125.99 69.10 7.02x6.40"} << 128;
        QTest::newRow("lower left buccal implant mirrored only")
            << with(29, ToothImplant) << both << 3 << 29
            << QStringList {"imp mode 2 161.99 126.50 7.02x13.00", "46_b_h mode 2 161.99 120.10 7.02x6.40"} << 128;
        QTest::newRow("implant marked missing too is an implant")
            << with(1, ToothImplant | ToothMissing) << both << 0 << 1
            << QStringList {"imp mode 1 53.99 42.50 7.02x13.00", "17_b_h mode 0 53.99 55.50 7.02x6.40"} << 128;
        QTest::newRow("missing: nothing") << with(1, ToothMissing) << both << 1 << 1 << QStringList() << 124;
        QTest::newRow("pontic: crowns only") << with(1, ToothPontic | ToothMissing) << both << 0 << 1
                                             << QStringList {"17_b_h mode 0 53.99 55.50 7.02x6.40"} << 126;
        QTest::newRow("deciduous: as permanent")
            << with(1, ToothDeciduous | ToothOtherKind) << both << 0 << 1
            << QStringList {"17_b_r mode 0 53.99 42.50 7.02x13.00", "17_b_h mode 0 53.99 55.50 7.02x6.40"} << 128;
        QTest::newRow("selections 1: crowns only")
            << all << QList<int> {1, 1, 1, 1} << 0 << 1 << QStringList {"17_b_h mode 0 53.99 55.50 7.02x6.40"} << 64;
        QTest::newRow("selections 0, 0, 3, 3: the lower jaw only")
            << all << QList<int> {0, 0, 3, 3} << 0 << 1 << QStringList() << 64;
        QTest::newRow("root pictures of 18 and 15 are 17's and 14's")
            << all << QList<int> {2, 0, 0, 0} << 0 << 0 << QStringList {"17_b_r mode 0 44.99 42.50 7.02x13.00"} << 16;
    }
    void pictures()
    {
        QFETCH(ToothStatusWords, status);
        QFETCH(QList<int>, select);
        QFETCH(int, row);
        QFETCH(int, tooth);
        QFETCH(QStringList, expected);
        QFETCH(int, total);

        DFrmChartDR window;
        RecordingCanvas page;
        page.setScaleMode(Canvas::vbMillimeters);
        AsPrinter printer(page);
        FakePrompt prompt;
        SetChartGeometry(kLeft + 19, kTop + 17.5f, 1, 0, 13, 33, 64, 84, 144, 13, 7);
        window.PrintToothPictures(status, qint16(select[0]), qint16(select[1]), qint16(select[2]), qint16(select[3]));
        QCOMPARE(picturesIn(page, row, tooth % 16), expected);
        QCOMPARE(page.ofKind(Op::Picture).size(), total);
        QVERIFY(prompt.shown.isEmpty());
    }

    // Without the picture folder the first picture fails: one message, no
    // picture, and the block goes on to the end.
    void noPictureFolder()
    {
        QVERIFY(QDir(m_fixture->folder.file(QStringLiteral("BMP"))).removeRecursively());
        DFrmChartDR window;
        show(window, fullCase());
        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop, 0);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("エラー発生: 53\r\n\r\nファイルが見つかりません。"));
        QCOMPARE(prompt.last().buttons(), int(vbOKOnly));
        QCOMPARE(prompt.last().title, platform::appTitle());
        QVERIFY(page.ofKind(Op::Picture).isEmpty());
        // Grid, lines, rows and the last scale number are there.
        QVERIFY(page.lines().size() > 304);
        QCOMPARE(page.texts().last().text, QStringLiteral("0"));
    }

    // The summary table, row labels, mobility heading and scale where the
    // layout puts them, from the captions the window shows.
    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("box"); // relative to the block; height 0: text top at y
        QTest::addColumn<int>("align");
        QTest::addColumn<float>("size");

        const auto row = [](const char *name, const QString &text, QRectF box, int align, float size) {
            QTest::newRow(name) << text << box << align << size;
        };
        row("heading date", "検査日", {34, 0.2, 18, 0}, 2, 8);
        row("heading class 3", "6㎜以上", {145, 0.2, 18, 0}, 2, 8);
        row("stage 0 caption", "初診時", {7, 4, 30, 0}, 0, 9);
        row("stage 1 caption", "基本治療終了時", {7, 9, 30, 0}, 0, 9);
        row("stage 0 date", "2023/04/10", {34, 4, 18, 0}, 2, 9);
        row("stage 1 sites", "168", {65, 9, 13, 0}, 2, 9);
        row("mobility top", "動揺度", {0, 13, 7, 4.5}, 2, 7);
        row("mobility heading", "初→基", {7, 13, 12, 4.5}, 2, 8);
        row("upper jaw", "上顎", {0, 37.5, 7, 6}, 2, 8);
        row("tooth numbers", "歯番", {0, 63.5, 19, 5}, 2, 8);
        row("upper furcation", "根分岐部", {7, 36.1, 12, 6}, 2, 7);
        row("lower furcation", "病変", {7, 89.8, 12, 6}, 2, 7);
        row("lower buccal PPD", "PPD", {7, 105.2, 7, 4.5}, 2, 7);
        row("lower buccal side", "側", {0, 103.1, 7, 4.5}, 2, 8);
        row("mobility bottom", "動揺度", {0, 114.5, 7, 4.5}, 2, 7);
        row("lower mobility heading", "初→基", {7, 114.5, 12, 4.5}, 2, 8);
        row("upper buccal 10", "10", {14, 19.2, 4.4, 0}, 1, 7);
        row("upper palatal 10", "10", {14, 59.3, 4.4, 0}, 1, 7);
        row("lower lingual 3", "3", {14, 76.96, 4.4, 0}, 1, 7);
        row("lower buccal 0", "0", {14, 100.3, 4.4, 0}, 1, 7);
    }
    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QRectF, box);
        QFETCH(int, align);
        QFETCH(float, size);

        DFrmChartDR window;
        show(window, fullCase());
        // The page copies what the window shows.
        window.LblPD[1]->setText(QStringLiteral("168"));
        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop, 0);

        const QRectF at = box.translated(kLeft, kTop);
        const auto placed = [&](const Op &op) {
            if (op.text != text || op.fontSize != size || op.color != 0 || op.fontBold)
                return false;
            const double y = at.height() > 0 ? op.mm.center().y() - at.center().y() : op.mm.top() - at.top();
            double x = op.mm.left() - at.left();
            if (align == 1)
                x = op.mm.right() - at.right();
            else if (align == 2)
                x = op.mm.center().x() - at.center().x();
            return qAbs(x) < 1e-3 && qAbs(y) < 1e-3 && op.fontName == QStringLiteral("ＭＳ Ｐゴシック");
        };
        const QList<Op> texts = page.texts();
        QVERIFY2(std::any_of(texts.begin(), texts.end(), placed), qPrintable(text));
    }

    // The frame: widths 8, 4 and 2 in the layout's places, all black and
    // solid; nothing of the block lies below its top + 119.
    void frame()
    {
        DFrmChartDR window;
        show(window, fullCase());
        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop + 124, 1);

        const float top = kTop + 124;
        QMap<int, QStringList> byWidth;
        for (const Op &op : page.operations) {
            QVERIFY2(op.mm.bottom() <= top + 119 + 1e-3, qPrintable(op.text));
            QVERIFY(op.mm.top() >= top - 1e-3);
            if ((op.kind == Op::Line || op.kind == Op::Box) && op.drawWidth >= 2 && op.drawWidth <= 8
                && op.color == 0) {
                QCOMPARE(op.drawStyle, int(Canvas::vbSolid));
                const QRectF r = op.mm.translated(-kLeft, -top);
                byWidth[op.drawWidth] << QStringLiteral("%1 %2 %3 %4")
                                             .arg(r.left(), 0, 'f', 1)
                                             .arg(r.top(), 0, 'f', 1)
                                             .arg(r.right(), 0, 'f', 1)
                                             .arg(r.bottom(), 0, 'f', 1);
            }
        }
        QCOMPARE(byWidth[8], QStringList({"0.0 0.0 163.0 13.0", "0.0 0.0 163.0 119.0"}));
        QCOMPARE(byWidth[4],
            QStringList({"0.0 3.4 163.0 3.4", "0.0 13.0 163.0 13.0", "0.0 17.5 163.0 17.5", "0.0 63.5 163.0 63.5",
                "0.0 68.5 163.0 68.5", "0.0 114.5 163.0 114.5", "19.0 13.0 19.0 119.0"}));
        QCOMPARE(byWidth[2],
            QStringList({"0.0 37.5 19.0 37.5", "0.0 43.5 19.0 43.5", "0.0 88.5 19.0 88.5", "0.0 94.5 19.0 94.5",
                "7.0 13.0 7.0 63.5", "7.0 68.5 7.0 119.0", "14.0 17.5 14.0 37.5", "14.0 43.5 14.0 63.5",
                "14.0 68.5 14.0 88.5", "14.0 94.5 14.0 114.5"}));
        // The legend lines of stages 2 and 3 in their colours, 15 pixels.
        QStringList legend;
        for (const Op &op : page.lines())
            if (op.drawWidth == 15)
                legend << QStringLiteral("%1 %2").arg(op.mm.top() - top, 0, 'f', 1).arg(op.color, 6, 16, QChar(u'0'));
        QCOMPARE(legend, QStringList({"5.5 ff0000", "10.5 ff00ff"}));
        QCOMPARE(page.drawWidth(), 2);
        QCOMPARE(page.fontSize(), 7.0f);
    }

    // Half 0 without the first visit: pictures and furcation from the end
    // of initial therapy; its first summary row only caption and legend.
    void firstStageMissing()
    {
        StageRecords stages = fullCase();
        stages[0] = TStageData();
        stages[0].szCommentDR = QStringLiteral("初診時");
        stages[1].nBui[1] = qint16(ToothMissing);
        stages[1].bFurcation[0 * 6 + 1] = 2; // tooth 18, buccal
        DFrmChartDR window;
        show(window, stages);
        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop, 0);

        QVERIFY(picturesIn(page, 0, 1).isEmpty());
        QCOMPARE(picturesIn(page, 0, 2).size(), 2);
        int degrees = 0;
        int firstRow = 0;
        for (const Op &op : page.texts()) {
            degrees += op.text == QStringLiteral("Ⅱ");
            if (qAbs(op.mm.top() - (kTop + 4)) < 0.01 && !op.text.isEmpty())
                ++firstRow;
        }
        QCOMPARE(degrees, 1);
        QCOMPARE(firstRow, 1); // the caption alone
        // Only stage 1's lines and marks.
        for (const Op &op : page.lines())
            QVERIFY(op.color != 0x0000FF || op.drawWidth == 15);
    }

    // Half 1 without any stage, after a case whose later stages had a
    // missing tooth, bleeding and furcation: the block is printed in full
    // with every tooth drawn, grey furcation cells and no lines or marks.
    void halfWithoutStages()
    {
        StageRecords stages = fullCase();
        for (int k = 2; k < 4; ++k) {
            stages[k].nBui[1] = qint16(ToothMissing);
            stages[k].bBlood.fill(1);
            stages[k].bHainou.fill(1);
            stages[k].bFurcation.fill(1);
        }
        DFrmChartDR window;
        show(window, stages);
        // The next case has no examination of these stages.
        stages[2] = TStageData();
        stages[3] = TStageData();
        show(window, stages);
        window.LblStage[2]->setText(QStringLiteral("ＳＰＴ移行時"));
        window.LblStage[3]->setText(QStringLiteral("最新ＳＰＴ時"));

        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, 149, 1);

        QCOMPARE(page.ofKind(Op::Picture).size(), 128);
        QVERIFY(page.ofKind(Op::Circle).isEmpty());
        int greyCells = 0;
        for (const Op &op : page.ofKind(Op::FilledBox)) {
            QVERIFY(op.color != kYellow);
            const double y = op.mm.top() - 149;
            if (op.color == kGrey && op.mm.width() > 8.99 && (qAbs(y - 37.5) < 1e-3 || qAbs(y - 88.5) < 1e-3))
                ++greyCells;
        }
        QCOMPARE(greyCells, 32);
        QStringList stageTexts;
        for (const Op &op : page.texts())
            if (op.fontSize == 9.0f && !op.text.isEmpty())
                stageTexts << op.text;
        QCOMPARE(stageTexts, QStringList({"ＳＰＴ移行時", "最新ＳＰＴ時"}));
        // No depth lines: only black grid, frame and legend lines.
        for (const Op &op : page.lines())
            QVERIFY(op.color == 0 || op.color == 0xC0C0C0 || op.color == 0x707070 || op.drawWidth == 15);
        QVERIFY(prompt.shown.isEmpty());
    }

    // A printer that fails on every line and dot: each failing step is
    // skipped, the rest of the block is printed.
    void failingStepsAreSkipped()
    {
        StageRecords stages = fullCase();
        stages[0].bBlood.fill(1);
        DFrmChartDR window;
        show(window, stages);
        RecordingCanvas page;
        page.refused << QStringLiteral("Line") << QStringLiteral("Box");
        page.throwing << QStringLiteral("Circle");
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop, 0);
        QVERIFY(page.lines().isEmpty());
        QCOMPARE(page.ofKind(Op::Picture).size(), 128);
        QVERIFY(!page.ofKind(Op::FilledBox).isEmpty());
        QCOMPARE(page.texts().last().text, QStringLiteral("0"));
        QVERIFY(prompt.shown.isEmpty());
    }

    // The tooth numbers are the digits of the places, whatever the teeth.
    void toothNumbersWhateverTheStatus()
    {
        StageRecords stages = fullCase();
        stages[0].nBui[3] = qint16(ToothDeciduous);
        stages[0].nBui[4] = qint16(ToothMissing);
        stages[0].nBui[12] = qint16(ToothImplant);
        DFrmChartDR window;
        show(window, stages);
        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop, 0);
        QString digits;
        for (const Op &op : page.texts())
            if (op.fontBold && op.fontSize == 11.0f && qAbs(op.mm.center().y() - (kTop + 66)) < 0.01)
                digits += op.text;
        QCOMPARE(digits, QStringLiteral("8765432112345678"));
    }

    // Each present stage's marks at its own distance from the lines, on
    // the page and on the window's strips.
    void marksOfBothStages()
    {
        StageRecords stages = fullCase();
        stages[0].bBlood[1 * 6 + 2] = 1; // 17, the buccal site next to 16
        stages[1].bHainou[1 * 6 + 2] = 1;
        DFrmChartDR window;
        show(window, stages);
        const auto strips = charttest::recordStrips(window);
        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        window.PrintChartBlock(kLeft, kTop, 0);

        const QList<Op> dots = page.ofKind(Op::Circle);
        QCOMPARE(dots.size(), 1);
        QVERIFY(qAbs(dots[0].x1 - (44 + 9 + 1.125 + 1.125)) < 1e-4 && qAbs(dots[0].y1 - (55.5 + 0.25 + 0.9)) < 1e-4);
        QCOMPARE(dots[0].color, 0x0000FFu);
        QList<Op> boxes;
        for (const Op &op : page.ofKind(Op::FilledBox))
            if (op.color == kYellow)
                boxes << op;
        QCOMPARE(boxes.size(), 1);
        QVERIFY(qAbs(boxes[0].mm.left() - (44 + 9 + 1.125)) < 1e-4 && qAbs(boxes[0].mm.top() - (55.5 + 1.8)) < 1e-4);
        // The window's strips got the same marks again.
        QCOMPARE(strips[0]->ofKind(Op::Circle).size(), 1);
        QCOMPARE(strips[0]->ofKind(Op::FilledBox).size(), 1);
    }

    // Every site of every quadrant: the page puts its depth and its marks
    // in the same row, column and place as the window's strips.
    void sitesOnTheSameSide()
    {
        DFrmChartDR window;
        const auto strips = charttest::recordStrips(window);
        SetChartGeometry(44, 42.5, 1, 0, 13, 33, 64, 84, 144, 13, 7);
        for (int t = 0; t < 32; ++t) {
            for (int s = 0; s < 6; ++s) {
                TStageData stage = charttest::presentStage();
                stage.bPpd[size_t(t * 6 + s)] = 4;
                stage.bBlood[size_t(t * 6 + s)] = 1;
                window.tStage[0] = stage;
                for (RecordingCanvas *strip : strips)
                    strip->clear();
                window.DrawPocketChart(0);
                window.DrawBleedingMarks(0);
                // On the window: strip, then place 0-2 from the dot's x.
                QStringList onWindow;
                for (int k = 0; k < 4; ++k) {
                    for (const Op &op : strips[k]->ofKind(Op::Circle)) {
                        const int place = int(std::lround((op.x1 - 40 * (t % 16) - 10) / 10));
                        onWindow << QStringLiteral("%1 %2").arg(k).arg(std::clamp(place, 0, 2));
                    }
                }

                RecordingCanvas page;
                page.setScaleMode(Canvas::vbMillimeters);
                {
                    AsPrinter printer(page);
                    PrintChartExamValues(stage, 0xFF, 0, 13);
                    PrintBleedingMarks(
                        44, 55.5, 75.5, 106.5, 126.5, 9, stage.nBui, stage.bBlood, stage.bHainou, 0, 0x0000FF);
                }
                QStringList onPage;
                for (const Op &op : page.ofKind(Op::Circle)) {
                    int row = 0;
                    while (row < 3 && op.y1 > (kRowY[row] + kRowY[row + 1]) / 2)
                        ++row;
                    const float column = 44 + 9 * float(t % 16);
                    onPage << QStringLiteral("%1 %2").arg(row).arg(int(std::lround((op.x1 - column) / 2.25)) - 1);
                }
                const QString where = QStringLiteral("tooth %1 site %2").arg(t).arg(s);
                QCOMPARE(onWindow.size(), 2); // the depth's dot and the bleeding dot
                QVERIFY2(onWindow[0] == onWindow[1], qPrintable(where));
                QCOMPARE(onPage.size(), 2);
                QVERIFY2(onPage == onWindow, qPrintable(where + u' ' + onPage.join(u',') + u'/' + onWindow.join(u',')));
            }
        }
    }

    // The crown repaint: twice as once; missing teeth blank; a half
    // without examinations untouched; roots and lines stay.
    void crownRepaint()
    {
        StageRecords stages = fullCase();
        DFrmChartDR window;
        show(window, stages);
        window.tStage[0].nBui[1] = qint16(ToothMissing);
        window.DrawStageToothImages(0);
        std::array<QImage, 4> once;
        for (int k = 0; k < 4; ++k)
            once[k] = window.PicPocket[k]->image();
        QVERIFY(allWhite(once[0], crownPixels(*window.PicPocket[0], 1)));
        QVERIFY(allWhite(once[1], crownPixels(*window.PicPocket[1], 1)));
        QVERIFY(!allWhite(once[0], crownPixels(*window.PicPocket[0], 2)));
        // The missing tooth's root and lines are the full drawing's.
        QVERIFY(!allWhite(once[0], QRect(100, 20, 40, 100)));

        // The crown bands as once; the antialiased line beside them is left
        // out, it darkens a little with every stroke.
        window.DrawStageToothImages(0);
        for (int k = 0; k < 4; ++k) {
            ChartStrip &strip = *window.PicPocket[k];
            const QRect crowns = crownPixels(strip, 0).united(crownPixels(strip, 15));
            QVERIFY2(strip.image().copy(crowns) == once[k].copy(crowns), qPrintable(QString::number(k)));
        }
    }

    // A crown picture that is gone ends the repaint at its tooth; the block
    // that called it prints on, without a message.
    void crownRepaintEndsAtAMissingPicture()
    {
        DFrmChartDR window;
        show(window, fullCase());
        QVERIFY(QFile::remove(m_fixture->folder.file(QStringLiteral("BMP/16_b_h.gif"))));
        const auto strips = charttest::recordStrips(window);
        for (RecordingCanvas *strip : strips)
            strip->clear();
        try {
            window.DrawStageToothImages(0);
            QFAIL("no error");
        } catch (const platform::VbError &error) {
            QCOMPARE(error.number, 53);
        }
        // 18 and 17 repainted, then nothing more.
        int pictures = 0;
        for (int k = 0; k < 4; ++k) {
            pictures += int(strips[k]->ofKind(Op::Picture).size());
            QVERIFY(strips[k]->lines().isEmpty());
        }
        QCOMPARE(pictures, 4);

        RecordingCanvas page;
        AsPrinter printer(page);
        FakePrompt prompt;
        InitPrinter();
        QVERIFY(QFile::copy(m_fixture->folder.file(QStringLiteral("BMP/17_b_h.gif")),
            m_fixture->folder.file(QStringLiteral("BMP/16_b_h.gif"))));
        window.PrintChartBlock(kLeft, kTop, 0);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(page.texts().last().text, QStringLiteral("0"));
    }

    void crownRepaintOfAHalfWithoutStages()
    {
        DFrmChartDR window;
        window.tStage = charttest::withSlots({0, 1});
        const auto strips = charttest::recordStrips(window);
        for (RecordingCanvas *strip : strips)
            strip->clear();
        window.DrawStageToothImages(1);
        for (int k = 4; k < 8; ++k) {
            QVERIFY(strips[k]->operations.isEmpty());
            QVERIFY(strips[k]->settings.isEmpty());
        }
        window.DrawStageToothImages(0);
        // 32 teeth, two crowns each, and the four lines between chart and
        // crowns.
        int pictures = 0;
        for (int k = 0; k < 4; ++k) {
            pictures += int(strips[k]->ofKind(Op::Picture).size());
            QCOMPARE(strips[k]->lines().size(), 1);
            QCOMPARE(strips[k]->lines()[0].y1, (k == 0 || k == 2) ? 130.0f : 0.0f);
        }
        QCOMPARE(pictures, 64);
    }
};

QTEST_MAIN(tst_DFrmChartDRChartSheet)
#include "tst_DFrmChartDRChartSheet.moc"
