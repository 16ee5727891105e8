#include "DatabaseFiles.h"

#include "Common.h"
#include "Database.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// VB's "path/file access error", for failures of the file system itself.
constexpr int kErrFileAccess = 75;
// A file exists where a new one is to be written.
constexpr int kErrFileExists = 58;
// VB's "path not found": the folder of a copy is not there.
constexpr int kErrPathNotFound = 76;
// The new file does not match the original (Jet's "not a database or damaged").
constexpr int kErrDamaged = 3049;

DatabaseFileProbe g_probe;

void probe(DatabaseFileStage stage, const QString &newFile)
{
    if (g_probe)
        g_probe(stage, newFile);
}

[[noreturn]] void throwFileError(const QString &what, const QString &path, int error)
{
    throw platform::DbError(kErrFileAccess,
        what + QStringLiteral(" '") + path + QStringLiteral("': ") + QString::fromLocal8Bit(std::strerror(error)));
}

std::unique_ptr<platform::DbConnection> openFile(const QString &path, bool readOnly)
{
    if (QFileInfo(path).isFile() && platform::isAccessFile(path))
        throw platform::DbError(platform::DbErrReadOnly,
            QStringLiteral("ファイル '%1' はこのプログラムで書き換えられない形式です。").arg(path));
    auto conn = std::make_unique<platform::DbConnection>();
    conn->adopt(platform::openSqliteFile(path, readOnly));
    return conn;
}

// Puts what has been written on the disk before the rename makes it the file
// in use: a power cut must find either the old file or the whole new one.
void syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throwFileError(QStringLiteral("ファイルを開けません"), path, errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the file itself was synced.
    if (rc != 0 && error != EINVAL && !QFileInfo(path).isDir())
        throwFileError(QStringLiteral("ファイルを書き込めません"), path, error);
}

// rename(2) replaces the target in one step: there is never a moment without
// a complete file under its name.
void replaceFile(const QString &newFile, const QString &target)
{
    QFile::setPermissions(
        newFile, QFileInfo::exists(target) ? QFile::permissions(target) : QFile::ReadOwner | QFile::WriteOwner);
    syncPath(newFile);
    if (std::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(target).constData()) != 0)
        throwFileError(QStringLiteral("ファイル名を変更できません"), newFile, errno);
    syncPath(QFileInfo(target).absolutePath());
}

void removeNewFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

QStringList schemaObjects(platform::DbConnection &conn)
{
    QStringList objects;
    auto rs = conn.openRecordset(QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY type, name"));
    for (; !rs->eof(); rs->moveNext())
        objects << rs->value(QStringLiteral("type")).toString() + QLatin1Char(':')
                + rs->value(QStringLiteral("name")).toString();
    return objects;
}

qint64 rowCount(platform::DbConnection &conn, const QString &table)
{
    auto rs = conn.openRecordset(QStringLiteral("SELECT count(*) AS n FROM ") + platform::quoteIdentifier(table));
    return rs->value(QStringLiteral("n")).toLongLong();
}

[[noreturn]] void throwMismatch(const QString &copy, const QString &detail)
{
    throw platform::DbError(
        kErrDamaged, QStringLiteral("新しいファイル '%1' が元のデータと一致しません（%2）。").arg(copy, detail));
}

// Writes a checked copy of databaseFile to newFile and lets finish put it in
// place, all while other writers are locked out of databaseFile: what the
// copy was checked against is what the database still holds at the end.
void writeCheckedCopy(const QString &databaseFile, const QString &newFile, const std::function<void()> &finish)
{
    if (!QFileInfo(databaseFile).isFile())
        throw platform::DbError(
            platform::DbErrCannotOpen, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(databaseFile));
    if (QFileInfo::exists(newFile))
        throw platform::DbError(
            kErrFileExists, QStringLiteral("既に同名のファイルが存在しています。 '%1'").arg(newFile));

    // A writer at work now makes this attempt fail at once rather than wait.
    auto lock = openFile(databaseFile, false);
    lock->execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    lock->execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        auto source = openFile(databaseFile, true);
        try {
            source->execute(QStringLiteral("VACUUM INTO ?"), {newFile});
            probe(DatabaseFileStage::Written, newFile);
            CheckDatabaseCopy(*source, newFile);
            probe(DatabaseFileStage::Checked, newFile);
            source->close();
            finish();
        } catch (...) {
            source->close();
            removeNewFile(newFile);
            throw;
        }
    } catch (...) {
        lock->close(); // the lock's transaction ends with the connection
        throw;
    }
    lock->execute(QStringLiteral("ROLLBACK"));
    lock->close();
}

} // namespace

void setDatabaseFileProbe(DatabaseFileProbe probe)
{
    g_probe = std::move(probe);
}

void CheckDatabaseCopy(platform::DbConnection &original, const QString &copy)
{
    auto checked = openFile(copy, true);
    {
        auto rs = checked->openRecordset(QStringLiteral("PRAGMA integrity_check"));
        const QString result = rs->eof() ? QString() : rs->value(rs->fieldNames().value(0)).toString();
        if (result != QLatin1String("ok"))
            throwMismatch(copy, QStringLiteral("integrity_check: ") + result);
    }
    if (schemaObjects(original) != schemaObjects(*checked))
        throwMismatch(copy, QStringLiteral("schema"));
    for (const QString &table : original.tableNames()) {
        const qint64 expected = rowCount(original, table);
        const qint64 found = rowCount(*checked, table);
        if (expected != found)
            throwMismatch(copy, QStringLiteral("%1: %2 -> %3").arg(table).arg(expected).arg(found));
    }
    checked->close();
}

void CompactDatabaseFile(const QString &databaseFile, const QString &temporaryFile)
{
    writeCheckedCopy(databaseFile, temporaryFile, [&] { replaceFile(temporaryFile, databaseFile); });
}

void CopyDatabaseFile(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    // A backup folder on a stick that is not plugged in: said as such, with
    // the folder the user chose, not as the engine's failure to open the
    // work file the copy is written under first.
    if (!QFileInfo(targetInfo.absolutePath()).isDir())
        throw platform::DbError(
            kErrPathNotFound, QStringLiteral("パスが見つかりません。 '%1'").arg(targetInfo.absolutePath()));
    const QString newFile = platform::joinPath(
        targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".copying"));
    // Left over from a copy that was cut off: never the only copy of anything.
    removeNewFile(newFile);
    writeCheckedCopy(source, newFile, [&] { replaceFile(newFile, target); });
}

void RemoveStaleBackupCopies(const QString &folder, const QString &baseName)
{
    // The name a copy is written under before it takes the backup's name.
    const QRegularExpression stale(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.") + QRegularExpression::escape(baseName)
            + QStringLiteral("_\\d{8}_\\d{4}(_DAMAGED)?(_\\d+)?\\.MDB\\.copying(-journal)?")));
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (stale.match(name).hasMatch())
            QFile::remove(QDir(folder).filePath(name));
    }
}

bool IsSameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) {
        struct stat sa
        {
        };
        struct stat sb
        {
        };
        if (::stat(QFile::encodeName(first.absoluteFilePath()).constData(), &sa) == 0
            && ::stat(QFile::encodeName(second.absoluteFilePath()).constData(), &sb) == 0)
            return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    const QString folderA = QFileInfo(first.absolutePath()).canonicalFilePath();
    const QString folderB = QFileInfo(second.absolutePath()).canonicalFilePath();
    return !folderA.isEmpty() && folderA == folderB && first.fileName() == second.fileName();
}

bool IsProgramFile(const QString &target)
{
    const QFileInfo info(target);
    // The engine keeps its journal and write-ahead files beside a database
    // under these endings and deletes them when it finds no use for them: a
    // copy of that name is gone as soon as it is made.
    for (const char *ending : {"-journal", "-wal", "-shm"}) {
        if (info.fileName().endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    const QString program = QFileInfo(platform::programFolder()).canonicalFilePath();
    if (program.isEmpty())
        return false;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    for (const char *name : {"Kolm-DB_ORG.MDB", "Kolm-DB.MDB"}) {
        const QString file = platform::joinPath(program, QLatin1String(name));
        if (IsSameFile(file, target)
            || (folder == program && info.fileName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0))
            return true;
    }
    // Where the name leads, through any link on the way; a name not there
    // yet lies in its folder.
    if (!info.exists() && folder.isEmpty())
        return false;
    const QFileInfo real(info.exists() ? info.canonicalFilePath() : platform::joinPath(folder, info.fileName()));
    // The folders are also taken by their names: a folder of sounds that is
    // a link elsewhere is still where the program looks for its sounds.
    const QString programNamed = QDir::cleanPath(QFileInfo(platform::programFolder()).absoluteFilePath());
    const QString named = QDir::cleanPath(info.absolutePath());
    for (const char *sub : {"", "/wave", "/BMP"}) {
        if (real.absolutePath() != program + QLatin1String(sub) && named != programNamed + QLatin1String(sub))
            continue;
        // The programs act on files there by name (the archiver, the
        // version-up journal, settings, prompts, pictures), whether they are
        // there yet or not: only a database name is free for a copy.
        return !real.fileName().endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive)
            || !info.fileName().endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive);
    }
    return false;
}

QString FreeCopyName(const QString &path)
{
    auto taken = [](const QString &name) {
        const QFileInfo info(name);
        return info.exists() || info.isSymLink();
    };
    if (!taken(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; n < 1000; ++n) {
        const QString candidate
            = platform::joinPath(info.absolutePath(), stem + QLatin1Char('_') + QString::number(n) + extension);
        if (!taken(candidate))
            return candidate;
    }
    return QString();
}

QString DamagedCopyName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const int cut = path.size() - name.size();
    return path.left(cut) + stem + QStringLiteral("_DAMAGED") + extension;
}

bool CopyDatabase(const QString &source, const QString &target)
{
    if (source == target)
        return false;
    // Files of the old format are never opened for writing by this program,
    // so their bytes can be copied as they stand.
    if (QFileInfo(source).isFile() && platform::isAccessFile(source))
        return CopyFile(source, target);
    try {
        CopyDatabaseFile(source, target);
        return true;
    } catch (const platform::DbError &error) {
        ShowDatabaseCopyError(error);
        return false;
    }
}

void ShowDatabaseCopyError(const platform::DbError &error)
{
    platform::msgBox(QStringLiteral("ファイルコピー(CopyFile)でエラーが発生しました。\r\n\r\n<")
            + QString::number(error.number) + QStringLiteral("> ") + error.description,
        platform::vbOKOnly);
}
