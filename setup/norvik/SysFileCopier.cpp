/*
 * Works out where the sibling product's components lie and where they go, then copies one at a
 * time and registers the copy. SourceFolder takes a path such as SiblingInstallPath returns,
 * TargetFolder the suite's folder as its default. CopySysFile knows only the ComponentRegistrar
 * interface, so a caller can pass something other than LibraryRegistrar.
 */
#include "SysFileCopier.h"

#include "ProgramFolder.h"
#include "Registry.h"
#include "SetupFiles.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

using platform::Registry;

namespace norvik {

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Kolm-DB\\Settings");
// Where programs are installed here.
const QString kProgramFiles = QStringLiteral("/opt");

// A setting of the machine store in use.
QString setting(const QString &name, const QString &defaultValue)
{
    const auto value = Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, kSettingsKey, name);
    // A value of another type or of blanks only counts as missing, so the default applies.
    if (!value || value->type != Registry::REG_SZ || value->text.trimmed().isEmpty())
        return defaultValue;
    return value->text.trimmed();
}

} // namespace

QString InstallFolder()
{
    return setupfiles::InstallFolder(kProgramFiles);
}

std::optional<QString> SiblingInstallPath()
{
    return setupfiles::MachineText(QStringLiteral("Software\\Brenlo\\Dentavo EX\\Install"), QStringLiteral("Path"));
}

QString SourceFolder(const std::optional<QString> &installPath)
{
    // An empty path is treated like a missing one; joined with "Sys" it would name no install
    // folder.
    if (installPath && !installPath->isEmpty())
        return platform::joinPath(*installPath, QStringLiteral("Sys")); // one separator, whatever the path ends with
    return setting(QStringLiteral("SiblingSysFolder"),
        platform::joinPath(kProgramFiles, QStringLiteral("DentavoEX/Sys")));
}

QString TargetFolder(const QString &installFolder)
{
    return setting(QStringLiteral("SystemFileFolder"), installFolder);
}

bool CheckFolder(const QString &folder)
{
    return QFileInfo(folder).isDir();
}

bool LibraryRegistrar::registerComponent(const QString &path)
{
    // RTLD_NOW resolves all symbols at once, so an unmet dependency fails here and not in the
    // middle of a registration.
    void *library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    using Entry = qint32 (*)();
    const auto unregisterServer = reinterpret_cast<Entry>(::dlsym(library, "DllUnregisterServer"));
    const auto registerServer = reinterpret_cast<Entry>(::dlsym(library, "DllRegisterServer"));
    // Both entry points are looked up before either is called, so a library with only one of them
    // is not half processed.
    const bool registers = unregisterServer && registerServer;
    if (registers) {
        unregisterServer();
        registerServer();
    }
    ::dlclose(library);
    return registers;
}

bool CopySysFile(const QString &source, const QString &targetFolder, ComponentRegistrar &registrar)
{
    QString normalised = source;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "D:\Sys\Foo.dll.cpy" gives the name "Foo.dll". A source without any separator is refused.
    const qsizetype slash = normalised.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    QString name = normalised.mid(slash + 1);
    if (name.endsWith(QLatin1String(".cpy"), Qt::CaseInsensitive))
        name.chop(4);
    // A source ending in a separator, or named just ".cpy", leaves no name, and the target would
    // be the folder itself.
    if (name.isEmpty())
        return false;
    const QString target = platform::joinPath(targetFolder, name);
    // What could not be copied is not registered: the registration would
    // otherwise run on whatever older file stands under that name.
    if (!setupfiles::CopyThroughTemporary(source, target))
        return false;
    QFile::setPermissions(target, QFile::permissions(source));
    return registrar.registerComponent(target);
}

} // namespace norvik
