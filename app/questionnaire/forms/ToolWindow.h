#pragma once

// Lets the entry window open the tool window and the tool window bring the
// entry window back. The program calls this once at start, before the entry
// window is shown.
void InstallToolWindow();
