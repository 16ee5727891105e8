/*
 * Runs each import tab's own installer, old chart before sibling.
 */
#include "ImportTabs.h"

void InstallImportTabs()
{
    InstallOldChartImportTab();
    InstallSiblingImportTab();
}
