// Files, folders, processes and the access log.

#include "Common.h"

#include "Clock.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The number comes from one of two series: errno for system calls, or QFileDevice's own error
// codes for a QFile. The same number can therefore mean different things depending on the caller.
// CopyFolder passes the failing path as the description.
void showFileError(const QString &label, int number, const QString &description)
{
    platform::msgBox(label + kCrLf + kCrLf + QLatin1Char('<') + QString::number(number) + QLatin1String("> ") +
                         description,
                     platform::vbOKOnly);
}

// Takes the number as an argument instead of reading errno here, since a call made in between may
// already have changed it.
void showErrno(const QString &label, int number)
{
    showFileError(label, number, QString::fromLocal8Bit(std::strerror(number)));
}

// Call this while the QFile still holds the failed operation's error; another operation on the
// same object replaces it.
void showQFileError(const QString &label, const QFileDevice &file)
{
    showFileError(label, int(file.error()), file.errorString());
}

// The size check keeps the root: "/a//" becomes "/a", while "/" stays "/".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Deleting one of these would take the user's own files or the program with it.
bool isProtectedFolder(const QString &folder)
{
    const QString target = withoutTrailingSlash(QFileInfo(folder).absoluteFilePath());
    // The canonical path has its links resolved, so a link to a protected folder is recognised as
    // well. It is empty when the folder does not exist, hence the check for an empty candidate.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // These match only as a whole: a folder inside the home folder or on the desktop can still be
    // deleted.
    const QStringList exact = {QStringLiteral("/"), QDir::homePath(),
                               QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)};
    for (const QString &candidate : {target, canonical}) {
        if (candidate.isEmpty())
            continue;
        for (const QString &p : exact) {
            if (!p.isEmpty() && withoutTrailingSlash(QFileInfo(p).absoluteFilePath()) == candidate)
                return true;
        }
        // The program folder, or any folder that holds it.
        const QString program = withoutTrailingSlash(QFileInfo(platform::programFolder()).absoluteFilePath());
        const QString programCanonical = QFileInfo(platform::programFolder()).canonicalFilePath();
        for (const QString &p : {program, programCanonical}) {
            // The added slash limits the match to real parents. With the program in /opt/x/app,
            // the candidate /opt/x is protected, while /opt/x/ap is not, although its text is a
            // prefix too.
            if (!p.isEmpty() && (p == candidate || p.startsWith(candidate + QLatin1Char('/'))))
                return true;
        }
    }
    return false;
}

// Copies a folder's contents into target, overwriting files of the same name.
bool copyTree(const QString &source, const QString &target, QString &failedPath, int &error)
{
    QDir().mkpath(target);
    QDir dir(source);
    // Hidden and System bring in dot files and special entries that a plain listing leaves out.
    // The list is complete before the loop starts copying.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString to = platform::joinPath(target, entry.fileName());
        // A link to a folder is not descended into, so links that form a circle cannot make the
        // recursion endless.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir().mkpath(to)) {
                failedPath = to;
                // mkpath only answers yes or no. The number is taken from errno, with EACCES
                // standing in when errno is 0.
                error = errno ? errno : EACCES;
                return false;
            }
            if (!copyTree(entry.absoluteFilePath(), to, failedPath, error))
                return false;
            continue;
        }
        // QFile::copy refuses an existing target, so the old file has to go first. If it cannot be
        // removed, the copy below fails and reports it.
        if (QFileInfo::exists(to)) {
            QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
            QFile::remove(to);
        }
        QFile in(entry.absoluteFilePath());
        if (!in.copy(to)) {
            failedPath = entry.absoluteFilePath();
            // This is a QFileDevice code, unlike the errno above. The first failure stops the
            // whole copy through every level of the recursion, and what was copied before it stays
            // in the target.
            error = int(in.error());
            return false;
        }
    }
    return true;
}

// True for "/" and for the top folder of any mounted volume. With a volume mounted at /media/usb,
// that path is a root and /media/usb/data is not. CopyFolder uses it to choose between copying a
// tree and copying only the top files.
bool isDriveRoot(const QString &folder)
{
    const QString path = withoutTrailingSlash(QFileInfo(folder).absoluteFilePath());
    return path == QLatin1String("/") || QStorageInfo(path).rootPath() == path;
}

} // namespace

bool CheckFolder(const QString &folder)
{
    if (isBlank(folder))
        return false;
    return QFileInfo(folder).isDir();
}

// Anything that exists and is not a folder counts as a file. Links are followed, so a link whose
// target is gone gives false.
bool CheckFile(const QString &file)
{
    if (isBlank(file))
        return false;
    const QFileInfo info(file);
    return info.exists() && !info.isDir();
}

// A folder that is already there counts as success. Only the last level is created: for /a/b the
// folder /a must exist, otherwise mkdir fails with ENOENT. A file of that name fails with EEXIST.
bool MakeFolder(const QString &folder)
{
    const QString label = QStringLiteral("フォルダ作成(MakeFolder)でエラーが発生しました。");
    if (QFileInfo(folder).isDir()) {
        platform::doEvents();
        return true;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        // Saved at once, because the calls that follow may change errno before the box is built.
        const int number = errno;
        // A network path fails quietly: the caller tells the user what it means.
        if (!folder.startsWith(QLatin1String("\\\\")) && !folder.startsWith(QLatin1String("//"))) {
            platform::msgBox(label + kCrLf + kCrLf + QStringLiteral("フォルダ名：") + folder + kCrLf + kCrLf +
                                 QLatin1Char('<') + QString::number(number) + QLatin1String("> ") +
                                 QString::fromLocal8Bit(std::strerror(number)),
                             platform::vbOKOnly);
        }
        return false;
    }
    platform::doEvents();
    return true;
}

bool CopyFolder(const QString &source, const QString &destination, int mode)
{
    const QString label = QStringLiteral("フォルダ間ファイルコピー(CopyFolder)でエラーが発生しました。");
    // Only mode 1 empties the destination. In other modes the copy is merged into it: files of the
    // same name are replaced and the rest stay.
    if (mode == 1 && QFileInfo(destination).isDir()) {
        // The check has to come before removeRecursively, which cannot be undone. EPERM is
        // reported although no system call was made.
        if (isProtectedFolder(destination)) {
            showErrno(label, EPERM);
            return false;
        }
        if (!QDir(destination).removeRecursively()) {
            showErrno(label, EACCES);
            return false;
        }
        platform::doEvents();
        platform::waitMs(1000);
    }

    // Every missing level of the destination, the last one included.
    QString target = destination;
    // The closing slash lets the loop below reach the last level too.
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    // Starting at index 1 skips the root's slash. For "/a/b/" the cuts fall at 2 and 4, giving
    // "/a" and then "/a/b", so each parent exists before its child is made.
    for (int i = target.indexOf(QLatin1Char('/'), 1); i > 0; i = target.indexOf(QLatin1Char('/'), i + 1)) {
        const QString level = target.left(i);
        if (!QFileInfo(level).isDir()) {
            if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0) {
                showErrno(label, errno);
                return false;
            }
            platform::doEvents();
            platform::waitMs(1000);
        }
    }

    QString failedPath;
    int error = 0;
    if (!isDriveRoot(source)) {
        if (!QFileInfo(source).isDir()) {
            showErrno(label, ENOENT);
            return false;
        }
        // A destination written with a trailing separator receives the folder
        // itself, one without it receives the folder's contents.
        QString into = withoutTrailingSlash(destination);
        // With source /a/data, the destination "/b/" fills /b/data, while "/b" receives the files
        // of data directly.
        if (destination.endsWith(QLatin1Char('/')))
            into = platform::joinPath(into, QFileInfo(withoutTrailingSlash(source)).fileName());
        if (!copyTree(source, into, failedPath, error)) {
            // The description shown here is the path that failed, so the user learns which entry
            // stopped the copy.
            showFileError(label, error, failedPath);
            return false;
        }
    } else {
        // From the root of a drive only the files directly in it are taken.
        const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString to = platform::joinPath(destination, file.fileName());
            if (QFileInfo::exists(to))
                QFile::remove(to);
            // The first file that fails ends the copy; files taken before it stay in the
            // destination.
            QFile in(file.absoluteFilePath());
            if (!in.copy(to)) {
                showQFileError(label, in);
                return false;
            }
        }
    }
    platform::doEvents();
    return true;
}

// A folder that is not there counts as deleted. A protected folder gives false without a box,
// unlike in CopyFolder, so the caller has to tell the user.
bool DeleteFolder(const QString &folder)
{
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    if (!QFileInfo(path).exists())
        return true;
    if (isProtectedFolder(path))
        return false;
    return QDir(path).removeRecursively();
}

bool CopyFile(const QString &source, const QString &target)
{
    const QString label = QStringLiteral("ファイルコピー(CopyFile)でエラーが発生しました。");
    // Compares the texts only, and gives false without a message.
    if (source == target)
        return false;
    // Copy beside the target first and only then replace it, so that a missing
    // source or a failed copy never costs the file that was there.
    const QFileInfo targetInfo(target);
    // The temporary file must lie in the target's own folder, because rename cannot move a file
    // between file systems. For /d/a.mdb it is /d/.a.mdb.copying.
    const QString temporary =
        platform::joinPath(targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".copying"));
    // A leftover from an interrupted copy would make QFile::copy refuse.
    QFile::remove(temporary);
    QFile in(source);
    if (!in.copy(temporary)) {
        showQFileError(label, in);
        QFile::remove(temporary);
        return false;
    }
    // rename(2) replaces an existing target (read-only or not) in one step:
    // when it fails, the old file is still there.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        // Kept before the clean-up, since removing the temporary file may change errno.
        const int number = errno;
        QFile::remove(temporary);
        showErrno(label, number);
        return false;
    }
    return true;
}

// A blank name, a folder or a missing file gives false without a message; the box appears only
// when an existing file could not be removed.
bool DeleteFile(const QString &file)
{
    if (isBlank(file) || !CheckFile(file))
        return false;
    QFile f(file);
    if (!f.remove()) {
        showQFileError(QStringLiteral("ファイル削除(DeleteFile)でエラーが発生しました。"), f);
        return false;
    }
    return true;
}

bool RenameFile(const QString &file, const QString &newPath)
{
    // An entry at newPath as written blocks the renaming, even if it lies in another folder than
    // the file.
    if (file == newPath || !CheckFile(file) || QFileInfo::exists(newPath))
        return false;
    // Only the name changes: the file stays in its own folder.
    const QString name = newPath.mid(newPath.lastIndexOf(QLatin1Char('/')) + 1);
    // The folder part of newPath is dropped: renaming /d/a.txt to /e/b.txt gives /d/b.txt. The
    // target can thus differ from newPath, which is why it is checked for an existing entry again
    // below.
    const QString target = platform::joinPath(QFileInfo(file).path(), name);
    if (QFileInfo::exists(target))
        return false;
    return QFile::rename(file, target);
}

// Returns the bare name that was found, without its folder, or an empty text when nothing matches.
QString CheckDir(const QString &path, int attributes)
{
    if (isBlank(path))
        return QString();
    QString folder;
    QString name;
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) {
        name = path;
    } else {
        folder = path.left(cut);
        name = path.mid(cut + 1);
        // For "/name" the cut is at 0 and the folder part comes out empty; it means the root here,
        // not the current folder that a path without any slash is searched in.
        if (folder.isEmpty())
            folder = QStringLiteral("/");
    }
    const bool wildcard = name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
    // A pattern is accepted only with attributes of 0; with any other value the answer is empty.
    if (wildcard && attributes != 0)
        return QString();
    // Names are matched without regard to case, as the Windows file system did,
    // and the name found is returned as it stands on disk.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(
            name, QRegularExpression::UnanchoredWildcardConversion)),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const bool wantFolder = !wildcard && attributes == 16;
    // Sorted by name regardless of case, so a pattern that fits several files returns the first in
    // that order.
    const QFileInfoList entries =
        dir.entryInfoList((wantFolder ? QDir::Dirs : QDir::Files) | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (wildcard ? pattern.match(entry.fileName()).hasMatch()
                     : entry.fileName().compare(name, Qt::CaseInsensitive) == 0) {
            // With DATA.MDB and data.mdb side by side, a search for data.mdb may meet DATA.MDB
            // first; this check still returns the spelling asked for.
            if (!wildcard && entry.fileName() != name && QFileInfo::exists(dir.filePath(name)))
                return name; // an exact match wins over another spelling
            return entry.fileName();
        }
    }
    return QString();
}

// Gives -1 for a blank name, a missing file, a folder, or a size above 2147483647 that qint32
// cannot hold. An empty file gives 0, so test for a negative value, not for zero.
qint32 GetFileSize(const QString &file)
{
    if (isBlank(file))
        return -1;
    const QFileInfo info(file);
    if (!info.exists() || info.isDir() || info.size() > std::numeric_limits<qint32>::max())
        return -1;
    return qint32(info.size());
}

// A path without a slash gives an empty text, where SplitPath would return it as the name. A path
// that ends in a slash gives an empty text too.
QString GetFileName(const QString &path)
{
    const QString trimmed = path.trimmed();
    const int cut = trimmed.lastIndexOf(QLatin1Char('/'));
    if (trimmed.isEmpty() || cut < 0)
        return QString();
    return trimmed.mid(cut + 1).trimmed();
}

bool SplitPath(const QString &path, QString &folder, QString &name)
{
    // Works on a copy, so the caller may pass the same variable as path and as one of the outputs.
    const QString trimmed = path.trimmed();
    const int cut = trimmed.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) {
        name = trimmed;
        folder.clear();
    } else {
        name = trimmed.mid(cut + 1);
        folder = trimmed.left(cut);
    }
    return false;
}

// The result is inverted: true means the start failed, false means the program ran and has ended.
// Its exit code is not passed on.
bool RunAndWait(const QString &program, const QStringList &arguments, int windowStyle)
{
    platform::ChildProcess process;
    if (!process.start(program, arguments))
        return true;
    // Give the program a moment to show its window and bring it to the front.
    for (int i = 0; i < 11; ++i) {
        // Up to 11 rounds of 200 ms, about 2.2 seconds. A windowStyle of 0 never tries to raise
        // the window, so it always takes the full time, even if the program ends sooner.
        platform::waitMs(200);
        if (windowStyle != 0 && platform::activateProcessWindow(process.pid()))
            break;
    }
    // Waiting in short slices lets events be handled between them; one long wait would freeze the
    // windows until the program ends.
    while (!process.waitForEnd(20))
        platform::doEvents();
    platform::waitMs(100);
    return false;
}

// The ids are the Windows shell folder numbers (CSIDL), answered here with their Linux
// counterparts. An id not listed gives an empty text, which callers must not join into a path.
QString GetSpecialFolderPath(int folderId)
{
    switch (folderId) {
    case 0x00: { // desktop
        // Windows always has one; a Linux account may not have made it yet.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (!desktop.isEmpty() && !QFileInfo(desktop).isDir())
            QDir().mkpath(desktop);
        return desktop;
    }
    case 0x05: // documents
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case 0x1A: // application data
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case 0x26: // where programs are installed
        return QStringLiteral("/opt");
    case 0x28: // the user's own folder
        return QDir::homePath();
    default:
        return QString();
    }
}

QString GetDesktopFolder()
{
    return GetSpecialFolderPath(0);
}

QString GetProgramFilesFolder()
{
    return GetSpecialFolderPath(0x26);
}

void WriteAccessLog(const QString &text)
{
    const QString log = platform::appFile(QStringLiteral("\\Log_Access.txt"));
    // Read once, so that a rotated file's name and the new line carry the same time.
    const QDateTime now = platform::clock().now();
    const QFileInfo info(log);
    // The size is checked before the line is added: a log of 99,990 bytes still takes its line,
    // and the next call rotates it if that took it past 100,000.
    if (info.exists() && info.size() > 100000) {
        const QString rotated = platform::appFile(QStringLiteral("\\Log_Access_") +
                                                  now.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".txt"));
        // Without its rotated copy the log keeps its lines.
        if (CopyFile(log, rotated)) {
            // Opening with Truncate is enough to empty the log. If it cannot be opened, the old
            // lines stay, the new one is still added, and the next call tries the rotation again.
            QFile file(log);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.close();
        }
    }
    platform::writeTextLines(log, {now.toString(QStringLiteral("yyyy/MM/dd HH:mm")) + QStringLiteral("  ") + text},
                             true);
}
