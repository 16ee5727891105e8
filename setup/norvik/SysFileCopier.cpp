#include "SysFileCopier.h"

#include "ProgramFolder.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <dlfcn.h>
#include <sys/stat.h>

using platform::Registry;

namespace norvik {

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Kolm-DB\\Settings");
// Where programs are installed here.
const QString kProgramFiles = QStringLiteral("/opt");

QString setting(Registry::Hive hive, const QString &name, const QString &defaultValue)
{
    const auto value = Registry::queryValue(hive, kSettingsKey, name);
    if (!value || value->type != Registry::REG_SZ || value->text.trimmed().isEmpty())
        return defaultValue;
    return value->text.trimmed();
}

bool isRegularFile(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Through a temporary file beside the target, so a copy cut short never
// stands under the component's name.
bool copyRegularFile(const QString &source, const QString &target)
{
    if (!isRegularFile(source))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(64 * 1024);
        if (block.isEmpty() || out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    QFile::setPermissions(target, in.permissions());
    return true;
}

} // namespace

QString InstallFolder()
{
    const QString folder = setting(Registry::HKEY_CURRENT_USER, QStringLiteral("InstallFolder"), QString());
    return folder.isEmpty() ? platform::joinPath(kProgramFiles, QStringLiteral("Kolm-DB")) : QDir::cleanPath(folder);
}

QString InstalledStoreFile(const QString &installFolder)
{
    return platform::joinPath(installFolder, QStringLiteral("registry-machine.json"));
}

std::optional<QString> SiblingInstallPath()
{
    const auto value = Registry::queryValue(
        Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Brenlo\\Dentavo EX\\Install"), QStringLiteral("Path"));
    if (!value || value->type != Registry::REG_SZ)
        return std::nullopt;
    const qsizetype nul = value->text.indexOf(QChar(0));
    return nul < 0 ? value->text : value->text.left(nul);
}

QString SourceFolder(const std::optional<QString> &installPath)
{
    if (installPath && !installPath->isEmpty())
        return platform::joinPath(*installPath, QStringLiteral("Sys")); // one separator, whatever the path ends with
    return setting(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SiblingSysFolder"),
        platform::joinPath(kProgramFiles, QStringLiteral("DentavoEX/Sys")));
}

QString TargetFolder(const QString &installFolder)
{
    return setting(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("SystemFileFolder"), installFolder);
}

bool CheckFolder(const QString &folder)
{
    return QFileInfo(folder).isDir();
}

bool LibraryRegistrar::registerComponent(const QString &path)
{
    void *library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    using Entry = qint32 (*)();
    const auto unregisterServer = reinterpret_cast<Entry>(::dlsym(library, "DllUnregisterServer"));
    const auto registerServer = reinterpret_cast<Entry>(::dlsym(library, "DllRegisterServer"));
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
    const qsizetype slash = normalised.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    QString name = normalised.mid(slash + 1);
    if (name.endsWith(QLatin1String(".cpy"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return false;
    const QString target = platform::joinPath(targetFolder, name);
    // What could not be copied is not registered: the registration would
    // otherwise run on whatever older file stands under that name.
    if (!copyRegularFile(source, target))
        return false;
    return registrar.registerComponent(target);
}

} // namespace norvik
