// Times drawing both chart pages of the four-stage sample case offscreen:
// pictures, grid, lines, marks, labels and cells of both halves. Prints the
// median of 50 runs after a first one that fills the picture cache.

#include "ChartWindowTesting.h"

#include "Benchmark.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    double median = 0;
    {
        charttest::ChartFixture fixture;
        platform::FakePrompt prompt;
        DFrmChartDR window;
        if (!charttest::loadSampleCase(
                fixture.folder, QStringLiteral(KOLM_TEMPLATE_PATH), QStringLiteral(KOLM_PICTURE_DIR), window)) {
            std::fprintf(stderr, "the sample case could not be loaded\n");
            return 1;
        }
        window.DrawChartHalves();
        median = platform::timeRuns(50, [&] {
            window.DrawChartHalves();
            // What the screen would show: each strip's picture handed out.
            for (ChartStrip *strip : window.PicPocket)
                strip->image();
        }).median();
        resetSlots();
    }
    std::printf("both chart pages of a four-stage case: median %.1f ms\n", median);
    return 0;
}
