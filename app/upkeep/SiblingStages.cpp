#include "SiblingStages.h"

void SyncSiblingStages()
{
}
