#pragma once

#include <QString>

namespace norvik {

class ComponentRegistrar;

// One run of the copier over the machine store in use: finds the source
// folder, shows the progress window while it copies and registers every file
// of it, and closes the window. False when there was no source folder.
bool Start(const QString &installFolder, ComponentRegistrar &registrar);

} // namespace norvik
