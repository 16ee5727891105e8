#include "ImportTabs.h"

void InstallSiblingImportTab()
{
}
