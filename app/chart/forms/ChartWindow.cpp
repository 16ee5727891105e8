#include "ChartWindow.h"

#include "DFrmChartDR.h"
#include "State.h"

#include <QComboBox>
#include <QPointer>

namespace {

QPointer<DFrmChartDR> g_chartWindow;

} // namespace

void ShowChartWindow()
{
    if (g_chartWindow) {
        // Loaded as a pick in its own list would load it; with no patient
        // chosen the case on show stays.
        const int index = gPatientId == -1 ? -1 : g_chartWindow->CmbOutNo->findData(gPatientId);
        if (index >= 0) {
            g_chartWindow->CmbOutNo->setCurrentIndex(index);
            g_chartWindow->CmbOutNo_Click();
        }
        g_chartWindow->showNormal();
        g_chartWindow->raise();
        g_chartWindow->activateWindow();
        return;
    }
    g_chartWindow = new DFrmChartDR;
    g_chartWindow->setAttribute(Qt::WA_DeleteOnClose);
    g_chartWindow->Form_Load(gPatientId);
}

DFrmChartDR *ChartWindow()
{
    return g_chartWindow;
}
