/*
 * Finds the suite's folder and its settings, judges whether other accounts could change a path,
 * and copies files so that a partial copy never stands under the target's name. Nothing is cached:
 * stores and file system are asked anew on each call. ChangeableByOthers runs chainChangeable over
 * the path as written and, if that finds nothing, over the resolved one.
 */
#include "SetupFiles.h"

#include "ProgramFolder.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using platform::Registry;

namespace setupfiles {

QString InstallFolder(const QString &programFiles)
{
    const auto value = Registry::queryValue(
        Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Kolm-DB\\Settings"), QStringLiteral("InstallFolder"));
    if (value && value->type == Registry::REG_SZ && !value->text.trimmed().isEmpty())
        return QDir::cleanPath(value->text.trimmed());
    return platform::joinPath(programFiles, QStringLiteral("Kolm-DB"));
}

QString InstalledStoreFile(const QString &installFolder)
{
    return platform::joinPath(installFolder, QStringLiteral("registry-machine.json"));
}

std::optional<QString> MachineText(const QString &key, const QString &name)
{
    const auto value = Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, key, name);
    if (!value || value->type != Registry::REG_SZ)
        return std::nullopt;
    // A stored "Path", NUL, "rest" gives "Path".
    const qsizetype nul = value->text.indexOf(QChar(0));
    return nul < 0 ? value->text : value->text.left(nul);
}

namespace {

bool chainChangeable(QString path, uint trustedOwner)
{
    for (;;) {
        struct stat st
        {
        };
        // lstat looks at a link itself, not at what it points to. A part that does not exist is
        // passed over and the walk goes on with its folder.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            if (st.st_uid != trustedOwner)
                return true;
            // In a sticky folder others cannot rename or delete entries they do not own. A link's
            // own mode bits carry no meaning, so only its owner counts.
            const bool stickyFolder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
            if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) && !stickyFolder)
                return true;
        }
        if (path == QLatin1String("/"))
            return false;
        const QString parent = QFileInfo(path).path();
        // Ends the walk for a path that never reaches "/": the parent of "." is "." again.
        if (parent == path)
            return false;
        path = parent;
    }
}

} // namespace

bool ChangeableByOthers(const QString &path, uint trustedOwner)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (chainChangeable(absolute, trustedOwner))
        return true;
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    return !resolved.isEmpty() && resolved != absolute && chainChangeable(resolved, trustedOwner);
}

bool IsRegularFile(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyThroughTemporary(const QString &source, const QString &target, const std::function<void()> &blockHook)
{
    if (!IsRegularFile(source))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // A new file of our own beside the target, renamed over the name at the
    // end: whatever stands under the name then, a link too, is replaced and
    // never written through.
    QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(64 * 1024);
        // atEnd was false, so an empty block means a failed read, not the end of the file.
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
        if (blockHook)
            blockHook();
    }
    // flush hands Qt's buffer to the system, fsync puts it on the disk; both must come before the
    // rename, or a crash could leave the new name with incomplete data.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return false;
    out.setPermissions(in.permissions());
    // Run by root, the copy would be root's and, with the source's mode,
    // out of reach of the member whose data it holds: it takes the source's
    // owner as well.
    if (::geteuid() == 0) {
        struct stat info;
        if (::fstat(in.handle(), &info) != 0 || ::fchown(out.handle(), info.st_uid, info.st_gid) != 0)
            return false;
    }
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // On the failures above, the destructor deletes the temporary file; now it has become the
    // target and must stay.
    out.setAutoRemove(false);
    return true;
}

} // namespace setupfiles
