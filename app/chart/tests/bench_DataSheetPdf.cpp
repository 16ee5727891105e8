// Times writing the data sheet's four blocks of the sample case as one PDF
// page (drawing, fonts embedded, file written). Prints the median of 20 runs
// (or as many as the first argument says) after a first one that loads the
// fonts:
//
//   build/tests/bench_DataSheetPdf [runs]

#include "Benchmark.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "SampleDataSheet.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    platform::installFontSubstitutions();
    InitToothNames();
    InitFurcationKinds();
    platform::setEndProcessHandler([](int) {});
    gPatient = std::make_unique<CPatient>();
    double median = 0;
    {
        platform::TestProgramFolder folder;
        platform::FakePrompt prompt;
        StageRecords stages;
        if (!sheettest::loadSampleStages(folder, QStringLiteral(KOLM_TEMPLATE_PATH), stages)) {
            std::fprintf(stderr, "the sample case could not be loaded\n");
            return 1;
        }
        median = platform::timePdfPages(runs, [&] { sheettest::printSampleBlocks(stages); }).median();
        resetSlots();
    }
    std::printf("four data-sheet blocks written as a PDF page: median %.1f ms over %d runs\n", median, runs);
    return 0;
}
