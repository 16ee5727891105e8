// Times writing the chart sheet's two blocks of the four-stage sample case as
// one PDF page (pictures, grid, lines, marks, rows, labels, fonts embedded,
// file written). Prints the median of 20 runs (or as many as the first
// argument says) after a first one that fills the picture cache and loads the
// fonts:
//
//   build/tests/bench_ChartSheetPdf [runs]

#include "Benchmark.h"
#include "ChartSheetSample.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    platform::installFontSubstitutions();
    double median = 0;
    {
        charttest::ChartFixture fixture;
        platform::FakePrompt prompt;
        DFrmChartDR window;
        if (!charttest::showSampleCase(fixture.folder, window)) {
            std::fprintf(stderr, "the sample case could not be loaded\n");
            return 1;
        }
        median = platform::timePdfPages(runs, [&] { charttest::printSamplePage(window); }).median();
        resetSlots();
    }
    std::printf("both chart-sheet blocks of a four-stage case written as a PDF page: median %.1f ms over %d runs\n",
        median, runs);
    return 0;
}
