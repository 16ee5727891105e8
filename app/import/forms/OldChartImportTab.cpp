#include "ImportTabs.h"

void InstallOldChartImportTab()
{
}
