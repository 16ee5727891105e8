// Times drawing both chart pages of the four-stage sample case offscreen:
// pictures, grid, lines, marks, labels and cells of both halves. Prints the
// median of 50 runs (or as many as the first argument says) after a first one
// that fills the picture cache:
//
//   build/tests/bench_DFrmChartDR [runs]

#include "ChartWindowTesting.h"

#include "Benchmark.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50;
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
        median = platform::timeRuns(runs, [&] {
            window.DrawChartHalves();
            // What the screen would show: each strip's picture handed out.
            for (ChartStrip *strip : window.PicPocket)
                strip->image();
        }).median();
        resetSlots();
    }
    std::printf("both chart pages of a four-stage case: median %.1f ms over %d runs\n", median, runs);
    return 0;
}
