// Times writing the data sheet's four blocks of the sample case as one PDF
// page (drawing, fonts embedded, file written). Prints the median of 20 runs
// after a first one that loads the fonts.

#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "PdfCanvas.h"
#include "Printers.h"
#include "Process.h"
#include "SampleDataSheet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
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
        QTemporaryDir dir;
        std::vector<double> runs;
        for (int i = 0; i <= 20; ++i) {
            const QString file = dir.filePath(QStringLiteral("blocks-%1.pdf").arg(i));
            QElapsedTimer timer;
            timer.start();
            {
                platform::PdfCanvas pdf(file);
                platform::setPrinterForTests(&pdf);
                sheettest::printSampleBlocks(stages);
                pdf.endDoc();
                platform::setPrinterForTests(nullptr);
            }
            if (i > 0)
                runs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(runs.begin(), runs.end());
        median = runs[runs.size() / 2];
        resetSlots();
    }
    std::printf("four data-sheet blocks written as a PDF page: median %.1f ms\n", median);
    return 0;
}
