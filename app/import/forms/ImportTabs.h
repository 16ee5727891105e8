#pragma once

// Puts the import tabs into the tool window (its tab hooks); called once at
// start-up, after the tool window itself is installed.
void InstallImportTabs();

// Each tab's own part of it.
void InstallOldChartImportTab();
void InstallSiblingImportTab();
