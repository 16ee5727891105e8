#include "VersionUpPackage.h"

#include "ProgramFolder.h"
#include "Signature.h"
#include "UpdateJournal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const QString kPackageListFile = QStringLiteral("KolmDBPackage.sha256");
const QString kPackageSignatureFile = QStringLiteral("KolmDBPackage.sha256.sig");
const QString kPackageVersionFile = QStringLiteral("VersionKolmDB.txt");
const QString kPackageFolderName = QStringLiteral("pf-kolmdb");
const QStringList kPackageSubfolders = {QStringLiteral("BMP"), QStringLiteral("wave")};
const QString kUpdateJournalFile = QStringLiteral("DVKolmDBVerUp.journal");
const QString kWorkFolderPrefix = QStringLiteral("KolmDBVerUp-");
const QString kWorkFolderLock = QStringLiteral("in-use.lock");

namespace {

// Reads at most limit bytes of a plain file (no link); nothing when it is
// missing, unreadable or longer.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

bool isRegularFileNoLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Backups of one run lie in a folder of the program folder with this prefix:
// on the same disk as the files they keep, and not lost with the temporary
// folder when the machine restarts.
const QString kBackupPrefix = QStringLiteral(".DVKolmDBVerUp-backup-");

bool lstatOf(const QString &path, struct stat *info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

} // namespace

std::optional<QByteArray> FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool IsFetchableName(const QString &name)
{
    if (!IsPlainFileName(name))
        return false;
    for (const QChar c : name) {
        if (c.isSpace())
            return false;
    }
    return true;
}

std::optional<QMap<QString, QByteArray>> ParsePackageList(const QByteArray &text)
{
    // sha256sum's own form, so a list can be checked by hand as well.
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64}) [ *](.+)$"));
    QMap<QString, QByteArray> files;
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        const QString decoded = QString::fromUtf8(raw);
        const auto match = line.match(decoded);
        if (!match.hasMatch())
            return std::nullopt;
        const QString name = match.captured(2);
        if (!IsPlainFileName(name) || files.contains(name) || name == kPackageListFile || name == kPackageSignatureFile)
            return std::nullopt;
        files.insert(name, QByteArray::fromHex(match.captured(1).toLatin1()));
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

namespace {

// The list of the package in folder once its signature verified, read once;
// nothing, with check saying why, otherwise.
std::optional<QMap<QString, QByteArray>> verifiedList(
    const QString &folder, const QString &publicKeyText, PackageCheck &check)
{
    if (platform::ed25519PublicKeyDer(publicKeyText).isEmpty()) {
        check.status = PackageCheck::NoKey;
        return std::nullopt;
    }
    const auto list = readSmallFile(platform::joinPath(folder, kPackageListFile), kSignedListMaxBytes);
    const auto signature = readSmallFile(platform::joinPath(folder, kPackageSignatureFile), kSignatureMaxBytes);
    if (!list || !signature) {
        check.status = PackageCheck::NoSignature;
        return std::nullopt;
    }
    if (!platform::verifyEd25519(publicKeyText, *list, *signature)) {
        check.status = PackageCheck::BadSignature;
        return std::nullopt;
    }
    auto files = ParsePackageList(*list);
    if (!files)
        check.status = PackageCheck::BadList;
    return files;
}

} // namespace

PackageCheck CheckSignedList(const QString &folder, const QString &publicKeyText)
{
    PackageCheck check;
    if (const auto files = verifiedList(folder, publicKeyText, check))
        check.listed = files->keys();
    return check;
}

PackageCheck CheckSignedPackage(const QString &folder, const QString &publicKeyText)
{
    PackageCheck check;
    const auto files = verifiedList(folder, publicKeyText, check);
    if (!files)
        return check;
    for (auto it = files->cbegin(); it != files->cend(); ++it) {
        const QString path = platform::joinPath(folder, it.key());
        if (!isRegularFileNoLink(path)) {
            check.status = PackageCheck::MissingFile;
            check.file = it.key();
            return check;
        }
        const auto digest = FileSha256(path);
        if (!digest || *digest != it.value()) {
            check.status = PackageCheck::Mismatch;
            check.file = it.key();
            return check;
        }
    }
    check.listed = files->keys();
    return check;
}

QList<ArchiveEntry> ParseArchiveListing(const QByteArray &listing)
{
    QList<ArchiveEntry> entries;
    for (QByteArray raw : listing.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("Path = "))) {
            entries.append({line.mid(7), false});
            continue;
        }
        if (entries.isEmpty())
            continue;
        ArchiveEntry &entry = entries.last();
        if (line.startsWith(QLatin1String("Attributes = "))) {
            // The Unix mode closes the field ("-rw-r--r--", "lrwxrwxrwx").
            const QString mode = line.mid(13).trimmed().section(QLatin1Char(' '), -1);
            if (mode.size() == 10 && mode.at(0) == QLatin1Char('l'))
                entry.link = true;
            if (mode.size() == 10 && mode.at(0) == QLatin1Char('d'))
                entry.folder = true;
        } else if (line == QLatin1String("Folder = +")) {
            entry.folder = true;
        } else if (line.startsWith(QLatin1String("Size = "))) {
            bool ok = false;
            const qint64 size = line.mid(7).trimmed().toLongLong(&ok);
            // A size that cannot be read counts as too large.
            entry.size = ok && size >= 0 ? size : std::numeric_limits<qint64>::max();
        } else if ((line.startsWith(QLatin1String("Symbolic Link = "))
                       || line.startsWith(QLatin1String("Hard Link = ")))
            && !line.section(QLatin1String(" = "), 1).isEmpty()) {
            entry.link = true;
        }
    }
    return entries;
}

bool IsSafeArchiveEntry(const ArchiveEntry &entry)
{
    const QString &path = entry.path;
    if (entry.link || path.isEmpty())
        return false;
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // Some archivers read a backslash as a folder separator: ".." is refused either way.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString &part : path.split(separators)) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool TreeStaysInside(const QString &folder)
{
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        struct stat info;
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (!TreeStaysInside(entry.absoluteFilePath()))
                return false;
        } else if (!S_ISREG(info.st_mode)) {
            return false;
        }
    }
    return true;
}

bool IsInstallableEntry(const ArchiveEntry &entry)
{
    if (!IsSafeArchiveEntry(entry))
        return false;
    const QStringList parts = entry.path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!IsPlainFileName(part))
            return false;
    }
    if (parts.first() != kPackageFolderName)
        return false;
    switch (parts.size()) {
    case 1:
        return entry.folder;
    case 2:
        return !entry.folder || kPackageSubfolders.contains(parts.at(1));
    case 3:
        return !entry.folder && kPackageSubfolders.contains(parts.at(1));
    default:
        return false;
    }
}

namespace {

// depth 0: the extraction folder, 1: the package folder, 2: a known subfolder.
bool walkPackageTree(const QString &folder, const QString &relative, int depth, qint64 limit, TreeCheck &check)
{
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString path = platform::joinPath(folder, name);
        const QString shown = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat info;
        if (!IsPlainFileName(name) || !lstatOf(path, &info)) {
            check.fault = shown;
            return false;
        }
        const bool folderAllowed = (depth == 0 && name == kPackageFolderName)
            || (depth == 1 && kPackageSubfolders.contains(name));
        if (S_ISDIR(info.st_mode) && folderAllowed) {
            if (!walkPackageTree(path, shown, depth + 1, limit, check))
                return false;
            continue;
        }
        if (!S_ISREG(info.st_mode) || depth == 0) {
            check.fault = shown;
            return false;
        }
        check.bytes += info.st_size;
        if (check.bytes > limit) {
            check.fault = shown;
            check.tooLarge = true;
            return false;
        }
    }
    return true;
}

} // namespace

TreeCheck CheckExtractedTree(const QString &folder, qint64 limit)
{
    TreeCheck check;
    check.ok = walkPackageTree(folder, QString(), 0, limit, check);
    return check;
}

QString MakePrivateFolder(const QString &parent, const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(platform::joinPath(parent, prefix + QStringLiteral("XXXXXX")));
    // mkdtemp makes a new folder, mode 0700, or fails: nothing planted is taken.
    if (!::mkdtemp(pattern.data()))
        return QString();
    return QFile::decodeName(pattern);
}

namespace {

std::unique_ptr<QLockFile> workFolderLock(const QString &folder)
{
    auto lock = std::make_unique<QLockFile>(platform::joinPath(folder, kWorkFolderLock));
    // Stale only when the run that holds it is gone, however long it runs.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// Everything in folder but its lock goes first, so that nobody takes the
// folder for a free one while it is being emptied; the lock goes with the
// folder. QDir::removeRecursively removes a link to a folder without entering
// it.
bool removeLockedFolder(const QString &folder, std::unique_ptr<QLockFile> &lock)
{
    bool ok = true;
    const QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (name == kWorkFolderLock)
            continue;
        const QString path = platform::joinPath(folder, name);
        struct stat info;
        if (!lstatOf(path, &info))
            continue;
        if (S_ISDIR(info.st_mode))
            ok = QDir(path).removeRecursively() && ok;
        else
            ok = ::unlink(QFile::encodeName(path).constData()) == 0 && ok;
    }
    if (!ok)
        return false;
    lock.reset();
    return ::rmdir(QFile::encodeName(folder).constData()) == 0;
}

} // namespace

WorkFolder OpenWorkFolder(const QString &parent)
{
    // A folder whose lock someone else took first is being removed as a
    // leftover: a new one is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        WorkFolder folder;
        folder.path = MakePrivateFolder(parent, kWorkFolderPrefix);
        if (folder.path.isEmpty())
            break;
        folder.lock = workFolderLock(folder.path);
        if (folder.lock)
            return folder;
    }
    return {};
}

bool RemoveWorkFolder(WorkFolder &folder)
{
    if (folder.path.isEmpty() || !folder.lock)
        return false;
    const bool ok = removeLockedFolder(folder.path, folder.lock);
    folder.lock.reset();
    folder.path.clear();
    return ok;
}

int RemoveLeftWorkFolders(const QString &parent, const QDateTime &now)
{
    static const QRegularExpression name(
        QStringLiteral("^") + QRegularExpression::escape(kWorkFolderPrefix) + QStringLiteral("[A-Za-z0-9]{6}$"));
    int removed = 0;
    int examined = 0;
    QDirIterator it(parent, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext() && examined++ < kMaxTempEntriesExamined) {
        const QString path = it.next();
        if (!name.match(it.fileName()).hasMatch())
            continue;
        struct stat info;
        if (!lstatOf(path, &info) || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        struct stat lockInfo;
        if (!lstatOf(platform::joinPath(path, kWorkFolderLock), &lockInfo)
            && QDateTime::fromSecsSinceEpoch(info.st_mtime).secsTo(now) < 3600)
            continue;
        std::unique_ptr<QLockFile> lock = workFolderLock(path);
        if (lock && removeLockedFolder(path, lock))
            ++removed;
    }
    return removed;
}

bool MakeOwnerOnlyFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
            if (::unlink(name.constData()) != 0)
                return false;
        } else if (info.st_uid != ::geteuid() || !QDir(path).removeRecursively()) {
            return false;
        }
    }
    // mkdir fails when anything took the name meanwhile.
    if (::mkdir(name.constData(), 0700) != 0)
        return false;
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

bool ReplaceFileAtomically(const QString &source, const QString &target, QFileDevice::Permissions permissions,
    QString *error, const std::function<void()> &afterStep)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const QFileInfo targetInfo(target);
    QTemporaryFile out(platform::joinPath(
        targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".XXXXXX")));
    if (!out.open())
        return fail(out.errorString());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0)
            return fail(in.errorString());
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read)
            return fail(out.errorString());
        if (afterStep)
            afterStep();
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(out.errorString());
    if (!out.setPermissions(permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(out.errorString());
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errnoText());
    out.setAutoRemove(false);
    if (afterStep)
        afterStep();
    return true;
}

namespace {

int (*g_journalSync)(int) = ::fsync;
int (*g_journalUnlink)(const char *) = ::unlink;

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = g_journalSync(fd) == 0;
    ::close(fd);
    return ok;
}

// The journal is written under a temporary name, made durable and only then
// given its name: a start never meets half of it. A sync the disk refuses
// fails the step, since a journal that may be lost at a power cut protects
// nothing.
bool writeJournal(const QString &journal, const QByteArray &text, QString *error)
{
    const QFileInfo info(journal);
    QTemporaryFile out(
        platform::joinPath(info.absolutePath(), QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    if (out.write(text) != text.size() || !out.flush()) {
        *error = out.errorString();
        return false;
    }
    if (g_journalSync(out.handle()) != 0) {
        *error = errnoText();
        return false;
    }
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(journal).constData()) != 0) {
        *error = errnoText();
        return false;
    }
    out.setAutoRemove(false);
    if (!syncFolder(info.absolutePath())) {
        *error = errnoText();
        g_journalUnlink(QFile::encodeName(journal).constData());
        return false;
    }
    return true;
}

bool removeJournal(const QString &journal, QString *error)
{
    if (g_journalUnlink(QFile::encodeName(journal).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = errnoText();
    return false;
}

// Puts every target of the journal back: its backup over it, or away when it
// had none. True when each one is back.
bool undoEntries(const QList<QPair<QString, QString>> &entries, QString *error)
{
    bool ok = true;
    for (const auto &entry : entries) {
        const QString &target = entry.first;
        const QString &backup = entry.second;
        QString failure;
        if (backup.isEmpty()) {
            struct stat info;
            if (lstatOf(target, &info) && ::unlink(QFile::encodeName(target).constData()) != 0)
                failure = errnoText();
        } else if (!ReplaceFileAtomically(backup, target, QFile::permissions(backup), &failure) && failure.isEmpty()) {
            failure = backup;
        }
        if (!failure.isEmpty()) {
            ok = false;
            if (error && error->isEmpty())
                *error = QFileInfo(target).fileName() + QStringLiteral(": ") + failure;
        }
    }
    return ok;
}

bool removeBackupFolder(const QString &folder)
{
    struct stat info;
    if (!lstatOf(folder, &info))
        return true;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(QFile::encodeName(folder).constData()) == 0;
    return QDir(folder).removeRecursively();
}

bool isRealFolder(const QString &path)
{
    struct stat info;
    return lstatOf(path, &info) && S_ISDIR(info.st_mode);
}

// The first folder between root and the relative path's file that is not a
// folder of its own (a link, a file); "" when there is none. missing tells
// whether a folder on the way does not exist.
QString folderOnTheWay(const QString &root, const QString &relative, bool *missing)
{
    *missing = false;
    QString path = root;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path = platform::joinPath(path, parts.at(i));
        struct stat info;
        if (!lstatOf(path, &info)) {
            *missing = true;
            return QString();
        }
        if (!S_ISDIR(info.st_mode))
            return path;
    }
    return QString();
}

} // namespace

void SetJournalCallsForTests(int (*sync)(int), int (*unlink)(const char *))
{
    g_journalSync = sync ? sync : ::fsync;
    g_journalUnlink = unlink ? unlink : ::unlink;
}

ReplaceResult ReplaceFiles(const QList<ReplaceStep> &steps, const QString &backupFolder, const QString &journal,
    const std::function<void()> &afterStep)
{
    ReplaceResult result;
    auto fail = [&result](const QString &file, const QString &error) {
        result.ok = false;
        result.file = file;
        result.error = error;
        return result;
    };
    // The journal names every file relative to the program folder it lies
    // in, and the backups by their folder there.
    const QString root = QDir::cleanPath(QFileInfo(journal).path());
    platform::UpdateJournal record;
    record.backupFolder = QFileInfo(backupFolder).fileName();
    if (QDir::cleanPath(QFileInfo(backupFolder).path()) != root)
        return fail(backupFolder, QStringLiteral("プログラムフォルダの外です。"));
    // Only what the update replaces is kept aside: never the members' data.
    QList<QPair<QString, QString>> entries; // target, its copy ("" when it is new)
    int n = 0;
    for (const ReplaceStep &step : steps) {
        const QString target = QDir::cleanPath(step.target);
        if (!target.startsWith(root + QLatin1Char('/')))
            return fail(step.target, QStringLiteral("プログラムフォルダの外です。"));
        const auto digest = FileSha256(step.source);
        if (!digest)
            return fail(step.source, errnoText());
        QString copy;
        if (QFileInfo::exists(step.target)) {
            const QString name = QString::number(n++);
            copy = platform::joinPath(backupFolder, name);
            QString error;
            if (!ReplaceFileAtomically(step.target, copy, QFile::permissions(step.target), &error))
                return fail(step.target, error);
            record.entries.append({target.mid(root.size() + 1), name, *digest});
        } else {
            record.entries.append({target.mid(root.size() + 1), QString(), *digest});
        }
        entries.append({step.target, copy});
    }
    const QByteArray text = platform::formatUpdateJournal(record);
    if (text.isEmpty())
        return fail(journal, QStringLiteral("記録できないファイル名があります。"));
    // From here on a cut leaves the journal, and the next start puts the old files back.
    QString error;
    if (!writeJournal(journal, text, &error)) {
        fail(journal, error);
        // A journal that could not be taken back names the backups.
        struct stat info;
        result.restored = !lstatOf(journal, &info);
        return result;
    }
    int replaced = 0;
    for (const ReplaceStep &step : steps) {
        if (ReplaceFileAtomically(step.source, step.target, step.permissions, &error, afterStep)) {
            ++replaced;
            continue;
        }
        fail(step.target, error);
        result.restored = undoEntries(entries.mid(0, replaced), nullptr) && removeJournal(journal, nullptr);
        return result;
    }
    if (!removeJournal(journal, &error)) {
        // A journal that stays would name backups that are gone, and every
        // start would try to undo with nothing to undo from: the step fails
        // like any other, the old files go back and the backups stay for as
        // long as the journal does.
        fail(journal, error);
        result.restored = undoEntries(entries, nullptr) && removeJournal(journal, nullptr);
        return result;
    }
    return result;
}

RecoveryResult RecoverInterruptedUpdate(const QString &folder)
{
    RecoveryResult result;
    const QString root = QDir::cleanPath(folder);
    const QString journal = platform::joinPath(root, kUpdateJournalFile);
    struct stat info;
    if (!lstatOf(journal, &info)) {
        // Backups of a run cut short before it wrote its journal kept nothing yet.
        const QStringList stale
            = QDir(root).entryList({kBackupPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
        for (const QString &name : stale)
            removeBackupFolder(platform::joinPath(root, name));
        return result;
    }
    result.status = RecoveryResult::Failed;
    auto refuse = [&result](const QString &error) {
        result.error = error;
        return result;
    };
    // Only a whole journal is followed: one cut short, emptied or of unknown
    // form could name some files and not others.
    const auto text = platform::readUpdateJournalFile(journal);
    const auto record = text ? platform::parseUpdateJournal(*text) : std::nullopt;
    if (!record || !record->backupFolder.startsWith(kBackupPrefix))
        return refuse(kUpdateJournalFile);
    const QString backupFolder = platform::joinPath(root, record->backupFolder);

    // Everything is looked at before anything is written: a folder on the
    // way that is a link, or a backup that is not there, leaves the folder
    // as it is.
    QList<QPair<QString, QString>> entries;
    bool allNew = true;
    for (const platform::UpdateJournalEntry &entry : record->entries) {
        const QString target = platform::joinPath(root, entry.target);
        if (entry.target.startsWith(record->backupFolder + QLatin1Char('/')) || entry.target == kUpdateJournalFile)
            return refuse(kUpdateJournalFile);
        bool missing = false;
        const QString notAFolder = folderOnTheWay(root, entry.target, &missing);
        if (!notAFolder.isEmpty())
            return refuse(QDir(root).relativeFilePath(notAFolder) + QStringLiteral(": フォルダではありません。"));
        QString backup;
        if (!entry.backup.isEmpty()) {
            backup = platform::joinPath(backupFolder, entry.backup);
            if (missing || !isRealFolder(backupFolder) || !isRegularFileNoLink(backup))
                return refuse(entry.target + QStringLiteral(": ") + QDir(root).relativeFilePath(backup));
        }
        if (allNew) {
            const auto digest = isRegularFileNoLink(target) ? FileSha256(target) : std::nullopt;
            allNew = digest && *digest == entry.digest;
        }
        entries.append({target, backup});
    }
    if (allNew) {
        // The update put every file in place and was cut off (or could not
        // remove its journal) after that: there is nothing to undo.
        if (!removeJournal(journal, &result.error))
            return result;
        removeBackupFolder(backupFolder);
        result.status = RecoveryResult::Completed;
        return result;
    }
    if (!undoEntries(entries, &result.error))
        return result;
    // The journal goes before its backups: a cut in between leaves nothing to undo.
    if (!removeJournal(journal, &result.error))
        return result;
    removeBackupFolder(backupFolder);
    result.status = RecoveryResult::Undone;
    return result;
}
