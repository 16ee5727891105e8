/*
 * The slots stay null until CreateToothPositions runs, and calling it again replaces all four
 * cursors.
 */
#include "EntryState.h"

std::array<std::unique_ptr<CToothPosition>, 4> gToothPosition;

void CreateToothPositions()
{
    for (auto &position : gToothPosition)
        position = std::make_unique<CToothPosition>();
}

void ReleaseToothPositions()
{
    for (auto &position : gToothPosition)
        position.reset();
}
