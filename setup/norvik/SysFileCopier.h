#pragma once

#include "SetupFiles.h"

#include <QString>

#include <optional>

namespace norvik {

// The folder the suite is installed in (setupfiles::InstallFolder), by
// default in the Program Files folder.
QString InstallFolder();
using setupfiles::InstalledStoreFile;

// The sibling product's install path as the machine store in use holds it
// ("Path" under "Software\Brenlo\Dentavo EX\Install"), cut at a NUL; nothing
// when the value is missing.
std::optional<QString> SiblingInstallPath();
// Where the components come from: the install path and "Sys"; without a path,
// the setting "SiblingSysFolder" (machine store, "Software\Kolm-DB\Settings"),
// by default the sibling product's folder under Program Files and "Sys".
QString SourceFolder(const std::optional<QString> &installPath);
// Where they go: the setting "SystemFileFolder" (machine store,
// "Software\Kolm-DB\Settings"), by default the installed suite's program
// folder, where its programs load their libraries from.
QString TargetFolder(const QString &installFolder);

bool CheckFolder(const QString &folder);

// Registers a component file as the system's registration tool would: loads
// it, unregisters what an older copy left and registers it again.
class ComponentRegistrar
{
public:
    virtual ~ComponentRegistrar() = default;
    // False when the file is no library with both registration entry points.
    virtual bool registerComponent(const QString &path) = 0;
};

// Loads the library in this process and calls its DllUnregisterServer, then
// its DllRegisterServer; their results are not looked at.
class LibraryRegistrar : public ComponentRegistrar
{
public:
    bool registerComponent(const QString &path) override;
};

// Copies one component into the target folder (a name ending in ".cpy"
// arrives without that ending) and registers the copy. False when the file
// could not be copied (it is then not registered either) or is no library
// that registers itself.
bool CopySysFile(const QString &source, const QString &targetFolder, ComponentRegistrar &registrar);

} // namespace norvik
