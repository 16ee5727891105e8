#pragma once

#include <QString>

// The version-up program cannot replace its own running file, so it leaves a
// newly delivered copy of itself beside it; the tool window puts that copy in
// place the next time its version-up tab is opened.
inline const QString UpdaterProgramName = QStringLiteral("DVKolmDBVerUp");
inline const QString UpdaterNewProgramName = QStringLiteral("DVKolmDBVerUp.new");
// Lies in the program folder while the version-up program replaces files; a
// start that finds it knows the replacement was cut short.
inline const QString UpdaterJournalName = QStringLiteral("DVKolmDBVerUp.journal");

// In the folder: when both the program and the new copy lie there and the copy
// is a regular file of this user, the copy takes the program's place in one
// step and stays executable. True when it did; on any failure both files stay
// as they were.
bool SwapInNewUpdater(const QString &folder);
