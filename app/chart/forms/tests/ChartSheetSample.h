#pragma once

// The chart sheet's two blocks of the four-stage sample case, as the print
// job places them on one A4 page: half 0 at (25, 25), half 1 at (25, 149).

#include "ChartWindowTesting.h"
#include "PrintBasicModule.h"

namespace charttest {

constexpr float SheetLeft = 25;
constexpr float SheetTops[2] = {25, 149};

// The window with the sample case loaded and both chart pages drawn, so its
// captions are those a user sees.
inline bool showSampleCase(const platform::TestProgramFolder &folder, DFrmChartDR &window)
{
    InitToothNames();
    if (!loadSampleCase(folder, QStringLiteral(KOLM_TEMPLATE_PATH), QStringLiteral(KOLM_PICTURE_DIR), window))
        return false;
    window.DrawChartHalves();
    return true;
}

// Both blocks on the printer, which must be set already.
inline void printSamplePage(DFrmChartDR &window)
{
    InitPrinter();
    for (qint16 half = 0; half < 2; ++half)
        window.PrintChartBlock(SheetLeft, SheetTops[half], half);
}

} // namespace charttest
