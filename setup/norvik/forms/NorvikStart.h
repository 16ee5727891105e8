#pragma once

#include <QString>

#include <unistd.h>

namespace norvik {

class ComponentRegistrar;

// One run of the copier over the machine store in use: finds the source
// folder, shows the progress window while it copies and registers every file
// of it, and closes the window. False when there was no source folder, and
// when run by root: the store, the settings and the target folder are the
// installing user's, so root would load what that user chose.
bool Start(const QString &installFolder, ComponentRegistrar &registrar, uint effectiveUser = uint(::geteuid()));

} // namespace norvik
