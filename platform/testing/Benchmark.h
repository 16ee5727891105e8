#pragma once

// Timing helpers for the benchmarks: each run timed on its own,
// reported as the median with the fastest and the slowest.

#include "PdfCanvas.h"
#include "Printers.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace platform {

// Times in milliseconds, one per run.
struct Timings
{
    std::vector<double> ms;

    void add(const QElapsedTimer &timer) { ms.push_back(double(timer.nsecsElapsed()) / 1e6); }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double fastest() const { return *std::min_element(ms.begin(), ms.end()); }
    double slowest() const { return *std::max_element(ms.begin(), ms.end()); }
};

// Times `runs` calls of run().
template <typename Run>
Timings timeRuns(int runs, Run &&run)
{
    Timings timings;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        timings.add(timer);
    }
    return timings;
}

// Times `runs` PDF files written by draw() on the printer, each from opening
// the file to its end; one first file, not counted, loads the fonts and fills
// the caches.
template <typename Draw>
Timings timePdfPages(int runs, Draw &&draw)
{
    QTemporaryDir dir;
    int file = 0;
    auto write = [&] {
        PdfCanvas pdf(dir.filePath(QStringLiteral("page-%1.pdf").arg(file++)));
        setPrinterForTests(&pdf);
        draw();
        pdf.endDoc();
        setPrinterForTests(nullptr);
    };
    write();
    return timeRuns(runs, write);
}

} // namespace platform
