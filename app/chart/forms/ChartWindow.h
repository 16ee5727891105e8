#pragma once

// Lets the entry window's chart button open the case chart window: one window
// at a time, modeless and without owner; pressed again while it is open, it
// loads the entry window's patient there and brings the window to the front.
// The program calls this once at start, before the entry window is shown.
void InstallChartWindow();

class DFrmChartDR;
// The chart window open now, or nullptr.
DFrmChartDR *ChartWindow();
