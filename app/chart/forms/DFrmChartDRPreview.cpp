/*
 * Builds the on-screen data page and draws the stages of the case on it as a scrollable sheet.
 * PicDraw is a tall picture inside the shorter PicFrame, which clips it, and the scroll bar slides
 * it up and down. buildDataPage has to run before DrawDataSheetView, which uses the widgets it
 * creates. Each redraw renews the surface, sets the scroll range from its height and then draws
 * the blocks.
 */
#include "DFrmChartDR.h"

#include "Color.h"
#include "DataSheetBlock.h"
#include "PictureBasicModule.h"
#include "SheetCanvas.h"
#include "SheetPicture.h"
#include "State.h"
#include "VbCompat.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QScrollBar>

#include <cmath>

namespace {

// The frame on the data page, in screen pixels.
constexpr int kFrameWidth = 720;
constexpr int kFrameHeight = 560;

// Runs one step; a step that fails is skipped and the next one runs.
template <typename Step>
void attempt(Step step)
{
    try {
        step();
    } catch (const platform::VbError &) {
    } catch (const std::exception &) {
    }
}

} // namespace

void DFrmChartDR::buildDataPage()
{
    PageData = new QWidget;
    PageData->setObjectName(QStringLiteral("PageData"));
    PageData->setAutoFillBackground(true);
    PageData->setPalette(QPalette(platform::vbColor(gFormBackColor)));
    auto *row = new QHBoxLayout(PageData);

    PicFrame = new QWidget(PageData);
    PicFrame->setObjectName(QStringLiteral("PicFrame"));
    PicFrame->setFixedSize(kFrameWidth, kFrameHeight);
    PicFrame->setAutoFillBackground(true);
    PicFrame->setPalette(QPalette(Qt::white));
    PicDraw = new SheetPicture(PicFrame);
    PicDraw->setObjectName(QStringLiteral("PicDraw"));
    // The sheet keeps a ratio of 210 to 455, so a width of 720 gives a height of 1560.
    PicDraw->setSurfaceSize(QSize(kFrameWidth, kFrameWidth * 455 / 210));

    VScrPic = new QScrollBar(Qt::Vertical, PageData);
    VScrPic->setObjectName(QStringLiteral("VScrPic"));
    VScrPic->setFixedHeight(kFrameHeight);
    VScrPic->setMinimum(0);
    VScrPic->setTracking(true);
    row->addWidget(PicFrame);
    row->addWidget(VScrPic);
    row->addStretch();
    connect(VScrPic, &QScrollBar::valueChanged, this, [this](int value) { VScrPic_Change(value); });
}

void DFrmChartDR::DrawDataSheetView()
{
    WaitCursor wait;
    std::optional<CanvasScope> scope;
    attempt([&] {
        scope.emplace(PicDraw->canvas());
        gCanvas().cls();
    });
    attempt([&] {
        const int width = PicFrame->width();
        PicDraw->setSurfaceSize(QSize(width, int(std::lround(width * 455.0 / 210.0))));
        // The new surface is the one drawn on.
        scope.reset();
        scope.emplace(PicDraw->canvas());
    });
    attempt([&] {
        // A 1560 pixel sheet in the 560 pixel frame gives a range of 1000 and steps of 100.
        const int max = PicDraw->height() - PicFrame->height();
        VScrPic->setMaximum(std::max(0, max));
        const int step = int(std::lround(max / 10.0));
        // A step below 1 is refused, as the scroll bar refuses it.
        if (step >= 1) {
            VScrPic->setPageStep(step);
            VScrPic->setSingleStep(step);
        }
    });
    attempt([&] { ResetCanvas(); });
    // Counts the stages present, not the slots, so the blocks close up: with only slots 0 and 2
    // present they start at 0 and 64.
    int n = 0;
    for (const TStageData &stage : tStage) {
        if (stage.nExist != -1)
            continue;
        attempt([&] { DrawExamDataBlock(0.0f, 64.0f * float(n), stage); });
        ++n;
    }
    scope.reset();
    PicDraw->update();
}

void DFrmChartDR::VScrPic_Change(int value)
{
    // The picture moves up by the scroll value, which brings the lower blocks into the frame.
    PicDraw->move(0, -value);
}
