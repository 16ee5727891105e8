#pragma once

// Opens the case chart window on the chosen patient (`gPatientId`): one window
// at a time, modeless and without owner; called again while it is open, it
// loads that patient there and brings the window to the front. The start-up
// hands this to the entry window's chart button.
void ShowChartWindow();

class DFrmChartDR;
// The chart window open now, or nullptr.
DFrmChartDR *ChartWindow();
