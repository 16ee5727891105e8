#pragma once

// Keeps the society's four stage names in step in the sibling product's database.
void SyncSiblingStages();
