#pragma once

#include "CToothPosition.h"

#include <array>
#include <memory>

// The input-order cursors of the four entry grid rows, one per row, made at
// start-up and kept for the whole run. They live beside the cursor class
// rather than with the core's shared state, which cannot reach this library.
extern std::array<std::unique_ptr<CToothPosition>, 4> gToothPosition;

// Makes the four cursors (fresh ones, each at the start of its row).
void CreateToothPositions();
// Drops them again, as the shared record objects are dropped at the end.
void ReleaseToothPositions();
