#pragma once

#include <QString>

// Plays the prompt file of this name from the program folder's wave folder,
// after the prompts already queued, while voice prompts are on (gVoiceOn).
// Loads the player first when needed. Never waits, never reports.
void PlayVoice(const QString &szFileName);
