#pragma once

#include <QString>

namespace platform {

// The folder the programs keep everything in: the folder of the executable,
// unless KOLM_PROGRAM_FOLDER names another one (tests give every case its own).
QString programFolder();

// Joins a folder and a name that may be written with backslashes ("\wave\a.wav")
// into a path with "/" separators and exactly one separator between the parts.
QString joinPath(const QString &folder, const QString &name);

// joinPath(programFolder(), name).
QString appFile(const QString &name);

} // namespace platform
