// Times writing the chart sheet's two blocks of the four-stage sample case as
// one PDF page (pictures, grid, lines, marks, rows, labels, fonts embedded,
// file written). Prints the median of 20 runs after a first one that fills
// the picture cache and loads the fonts.

#include "ChartSheetSample.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "PdfCanvas.h"
#include "Printers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
        QTemporaryDir dir;
        std::vector<double> runs;
        for (int i = 0; i <= 20; ++i) {
            const QString file = dir.filePath(QStringLiteral("chart-%1.pdf").arg(i));
            QElapsedTimer timer;
            timer.start();
            {
                platform::PdfCanvas pdf(file);
                platform::setPrinterForTests(&pdf);
                charttest::printSamplePage(window);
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
    std::printf("both chart-sheet blocks of a four-stage case written as a PDF page: median %.1f ms\n", median);
    return 0;
}
