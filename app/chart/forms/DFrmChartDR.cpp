/*
 * Builds the controls of the chart window and fixes their places. The constructor makes the two
 * chart pages, and buildChartPage fills each with four strips, furcation cells, mobility labels, a
 * summary table and a note. Controls are filed in arrays at half times the number per half plus
 * the position, and the code that draws a case finds them by the same index. No case data is read
 * here, so captions that depend on a case start empty. SetBackColor and BackColor keep a label's
 * fill in its palette, as a &H00BBGGRR number.
 */
#include "DFrmChartDR.h"

#include "ChartStrip.h"
#include "Color.h"
#include "LegendLine.h"
#include "State.h"
#include "ToothButton.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kFont = QStringLiteral("ＭＳ Ｐゴシック");

// Page geometry in screen pixels (15 twips each). The page starts just above
// the first mobility row, so that the window fits a 768-pixel screen.
constexpr int kStripLeft = 105;
// Strips 0 and 1, like 2 and 3, start 126 pixels apart; the furcation row takes 31 of these and
// leaves 95 for the strip. Moving one top must keep that room, because the cells are placed upward
// from strips 1 and 3.
constexpr std::array<int, 4> kStripTop = {23, 149, 260, 386};
constexpr int kFurcationHeight = 31;
constexpr int kMobilityHeight = 16;
constexpr int kSummaryTop = 513;
constexpr int kSummaryRowHeight = 20;
constexpr int kPageWidth = 770;
constexpr int kPageHeight = 592;

// Top edge of each strip's scale: the palatal and the lower buccal strip
// begin with their crown band above the zero line.
constexpr std::array<float, 4> kScaleTop = {0.0f, -70.0f, 0.0f, -70.0f};

// Colour samples of the four stage slots: red, green, blue, magenta.
constexpr std::array<quint32, 4> kStageColor = {0x0000FF, 0x008000, 0xFF0000, 0xFF00FF};

constexpr quint32 kWhite = 0xFFFFFF;

// Left edge of tooth column c on the page; the 16 columns share the strip's width.
int columnLeft(int c)
{
    // Adding 8 before the division by 16 rounds to the nearest pixel. With a strip 600 pixels
    // wide, for example, columns 0, 1 and 2 would start at 105, 143 and 180: widths differ by a
    // pixel, but the error does not add up across the row.
    return kStripLeft + (c * ChartStrip::kScreenWidth + 8) / 16;
}

QFont windowFont(int points, bool bold = false)
{
    QFont font(kFont, points);
    font.setBold(bold);
    return font;
}

// The label belongs to its parent and is placed by hand, not by a layout. Its background stays
// unpainted, so the page shows through until SetBackColor turns the fill on.
QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry,
    Qt::Alignment align = Qt::AlignCenter, bool boxed = true)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(windowFont(9));
    label->setAlignment(align);
    label->setGeometry(geometry);
    if (boxed) {
        label->setFrameShape(QFrame::Box);
        label->setLineWidth(1);
    }
    return label;
}

} // namespace

DFrmChartDR::DFrmChartDR(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("DFrmChartDR"));
    setFont(windowFont(9));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // Runs before the tab widget joins the layout, so rows it adds to the layout stand above the
    // tabs.
    buildFrame();
    layout->addWidget(SSTab1);

    for (int half = 0; half < 2; ++half)
        buildChartPage(half);
    SSTab1->addTab(PageChart[0], QStringLiteral("   初診時・基本治療終了時   "));
    SSTab1->addTab(PageChart[1], QStringLiteral("   ＳＰＴ移行時・最新ＳＰＴ時   "));
    // Has to set PageData before the next line hands that page to the tab widget.
    buildDataPage();
    SSTab1->addTab(PageData, QStringLiteral("   検査データ  "));
}

DFrmChartDR::~DFrmChartDR() = default;

void DFrmChartDR::buildChartPage(int half)
{
    // Created without a parent; the constructor's addTab call gives the page its owner.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("PageChart%1").arg(half));
    page->setFixedSize(kPageWidth, kPageHeight);
    page->setAutoFillBackground(true);
    page->setPalette(QPalette(platform::vbColor(gFormBackColor)));
    PageChart[half] = page;

    for (int k = 0; k < 4; ++k) {
        auto *strip = new ChartStrip(kScaleTop[k], page);
        strip->setObjectName(QStringLiteral("PicPocket%1").arg(half * 4 + k));
        strip->move(kStripLeft, kStripTop[k]);
        PicPocket[half * 4 + k] = strip;
    }

    // Mobility above the upper strips and below the lower ones; furcation
    // cells where the crowns of each jaw meet.
    LblMOBH[half]
        = makeLabel(QStringLiteral("LblMOBH%1").arg(half), half == 0 ? QStringLiteral("初→基") : QStringLiteral("S→最"),
            page, QRect(kStripLeft - 60, kStripTop[0] - kMobilityHeight, 56, kMobilityHeight), Qt::AlignCenter, false);
    // Teeth 0-15 are the upper jaw and 16-31 the lower. Tooth 20 of half 1, for example, is column
    // 4 of the lower jaw: its cell is Th[52], just above strip 3, and its mobility label lies
    // below that strip.
    for (int t = 0; t < 32; ++t) {
        const bool upper = t < 16;
        const int c = t % 16;
        const int left = columnLeft(c);
        // Taken from the next column's edge, so that neighbouring cells meet without a gap or
        // overlap whichever way each edge was rounded.
        const int width = columnLeft(c + 1) - left;

        auto *cell = new ToothButton(page);
        cell->setObjectName(QStringLiteral("Th%1").arg(half * 32 + t));
        cell->SetSystemType(1);
        cell->setGeometry(
            left, upper ? kStripTop[1] - kFurcationHeight : kStripTop[3] - kFurcationHeight, width, kFurcationHeight);
        Th[half * 32 + t] = cell;

        const int top = upper ? kStripTop[0] - kMobilityHeight : kStripTop[3] + ChartStrip::kScreenHeight;
        auto *mobility = makeLabel(
            QStringLiteral("LblMOB%1").arg(half * 32 + t), QString(), page, QRect(left, top, width, kMobilityHeight));
        mobility->setFont(windowFont(8));
        SetBackColor(mobility, kWhite);
        LblMOB[half * 32 + t] = mobility;
    }

    buildSummary(half, page);

    // Stands below the two stage rows: 513 + 3 x 19 + 2 = 572, and its 16 pixels end at 588,
    // inside the page height of 592.
    auto *note = makeLabel(QStringLiteral("LblNote%1").arg(half),
        half == 0 ? QStringLiteral("＊根分岐部病変 および 歯の情報表示は、初診時が優先されます。")
                  : QStringLiteral("＊根分岐部病変 および 歯の情報表示は、最新ＳＰＴ時 が優先されます。"),
        page, QRect(10, kSummaryTop + 3 * (kSummaryRowHeight - 1) + 2, 600, 16), Qt::AlignLeft | Qt::AlignVCenter, false);
    note->setFont(windowFont(9));
}

void DFrmChartDR::buildSummary(int half, QWidget *page)
{
    // Stage caption with its colour sample, then the eight figures.
    struct Column
    {
        const char *heading;
        int width;
    };
    // Columns 6 to 8 have no fixed heading because their depth classes follow the gradation
    // settings; their heading labels are kept by half and get their text later.
    const std::array<Column, 9> columns = {{{"", 150}, {"検査日", 76}, {"現在歯数", 56}, {"PPD総数", 56},
        {"BOP(+)率", 82}, {"PPD平均", 56}, {"", 92}, {"", 92}, {"", 92}}};
    // One entry more than there are columns, since the loop also writes the edge after the last
    // one. Each column starts one pixel early so that neighbouring boxes share a border: 10, 159,
    // 234 and so on, the last box ending at 754.
    std::array<int, 10> left {};
    left[0] = 10;
    for (int i = 0; i < 9; ++i)
        left[i + 1] = left[i] + columns[i].width - 1;

    // Starts at 1 because the caption column carries no heading box.
    for (int i = 1; i < 6; ++i)
        makeLabel(QStringLiteral("LblHead%1_%2").arg(half).arg(i), QString::fromUtf8(columns[i].heading), page,
            QRect(left[i], kSummaryTop, columns[i].width, kSummaryRowHeight));
    LblGPH0[half] = makeLabel(QStringLiteral("LblGPH0_%1").arg(half), QString(), page,
        QRect(left[6], kSummaryTop, columns[6].width, kSummaryRowHeight));
    LblGPH1[half] = makeLabel(QStringLiteral("LblGPH1_%1").arg(half), QString(), page,
        QRect(left[7], kSummaryTop, columns[7].width, kSummaryRowHeight));
    LblGPH2[half] = makeLabel(QStringLiteral("LblGPH2_%1").arg(half), QString(), page,
        QRect(left[8], kSummaryTop, columns[8].width, kSummaryRowHeight));

    for (int place = 0; place < 2; ++place) {
        const int slot = half * 2 + place;
        // Rows overlap by one pixel for the same shared border: the headings are at 513, the
        // stages at 532 and 551.
        const int top = kSummaryTop + (place + 1) * (kSummaryRowHeight - 1);
        const auto cell = [&](int i) { return QRect(left[i], top, columns[i].width, kSummaryRowHeight); };

        auto *sample = new LegendLine(kStageColor[slot], page);
        sample->setObjectName(QStringLiteral("LineChart%1").arg(slot));
        sample->move(left[0] + 4, top + (kSummaryRowHeight - sample->height()) / 2);
        LineChart[slot] = sample;
        LblStage[slot] = makeLabel(QStringLiteral("LblStage%1").arg(slot), QString(), page,
            QRect(left[0] + 32, top, columns[0].width - 32, kSummaryRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
            false);

        // Makes an empty boxed label in column i of this row, named after its array and slot, such
        // as LblGP02 for LblGP0 of slot 2.
        const auto figure = [&](const char *name, int i) {
            return makeLabel(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(slot), QString(), page, cell(i));
        };
        LblDate[slot] = figure("LblDate", 1);
        LblAll[slot] = figure("LblAll", 2);
        LblPD[slot] = figure("LblPD", 3);
        LblBlood[slot] = figure("LblBlood", 4);
        LblAve[slot] = figure("LblAve", 5);
        LblGP0[slot] = figure("LblGP0", 6);
        LblGP1[slot] = figure("LblGP1", 7);
        LblGP2[slot] = figure("LblGP2", 8);
    }
}

// Reads the palette, not the screen, so it returns the colour last set even on a label that does
// not paint its background.
quint32 DFrmChartDR::BackColor(const QLabel *label)
{
    return platform::toVbColor(label->palette().color(QPalette::Window));
}

void DFrmChartDR::SetBackColor(QLabel *label, quint32 color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, platform::vbColor(color));
    label->setPalette(palette);
    // A QLabel does not paint its palette's window colour by itself; without this the new colour
    // would be stored but not seen.
    label->setAutoFillBackground(true);
}
