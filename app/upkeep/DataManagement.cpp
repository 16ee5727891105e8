#include "DataManagement.h"

#include "ADODBMain.h"
#include "Common.h"
#include "DatabaseFiles.h"
#include "DiskSync.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RecordIds.h"
#include "SqliteBackend.h"
#include "State.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

std::function<void(MemberMoveStage)> g_moveProbe;

void moveProbe(MemberMoveStage stage)
{
    if (g_moveProbe)
        g_moveProbe(stage);
}

void showMoveError(int number, const QString &folder)
{
    platform::msgBox(QStringLiteral("フォルダ名変更でエラーが発生しました。\r\n\r\n") + folder
            + QStringLiteral("\r\n\r\n<") + QString::number(number) + QStringLiteral("> ")
            + QString::fromLocal8Bit(std::strerror(number)),
        platform::vbOKOnly);
}

void refuse(const QString &text)
{
    platform::msgBox(text, platform::vbOKOnly | platform::vbCritical, QStringLiteral("指定エラー"));
}

int renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

// A folder of our own making; a link in its place is removed as a link.
void removeWorkFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink())
        QFile::remove(folder);
    else if (info.isDir())
        QDir(folder).removeRecursively();
}

// The hidden name the new member folder is built under.
QString buildingFolderName(const QString &memberNo)
{
    return platform::joinPath(platform::programFolder(), QStringLiteral(".") + memberNo + QStringLiteral(".moving"));
}

// What a member-number change cut off before its end left: never the only
// copy of anything, as the old member folder stays until the new one is whole.
void removeStaleMemberMoves()
{
    static const QRegularExpression stale(QStringLiteral("^\\.\\d{6}\\.moving$"));
    const QDir program(platform::programFolder());
    const QStringList names = program.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (stale.match(name).hasMatch())
            removeWorkFolder(program.filePath(name));
    }
}

// The name of a database file without folder and extension.
QString baseNameOf(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void showDamagedCopy(const QString &target)
{
    platform::msgBox(QStringLiteral("使用中のファイルは破損しているため、破損したままの内容をコピーしました。") + kCrLf
            + QStringLiteral("このコピーは正常なバックアップとしては使用できません。") + kCrLf + kCrLf
            + QStringLiteral("コピー先：") + target,
        platform::vbOKOnly | platform::vbExclamation, QStringLiteral("破損ファイルのコピー"));
}

// A byte copy under a name that was free: on the disk, with its folder entry,
// before anyone relies on it (a restore replaces the file in use next). One
// that cannot be made so is removed: the source is still there.
bool byteCopy(const QString &source, const QString &target)
{
    if (!CopyFile(source, target))
        return false;
    if (SyncToDiskOrSay(target) && SyncToDiskOrSay(QFileInfo(target).absolutePath()))
        return true;
    QFile::remove(target);
    return false;
}

// The copy of BackupDatabase without its refusals.
BackupResult copyKeepingOthers(const QString &source, QString &target)
{
    bool damaged = platform::SqliteBackend::isDamagedFile(source);
    if (!damaged) {
        const QString free = FreeCopyName(target);
        if (free.isEmpty()) {
            ShowDatabaseCopyError(
                platform::DbError(58, QStringLiteral("既に同名のファイルが存在しています。 '%1'").arg(target)));
            return BackupResult::Failed;
        }
        // Files of the old format are never written by this program: their
        // bytes are copied as they stand.
        if (QFileInfo(source).isFile() && platform::isAccessFile(source)) {
            if (!byteCopy(source, free))
                return BackupResult::Failed;
            target = free;
            return BackupResult::Copied;
        }
        try {
            CopyDatabaseFile(source, free);
            target = free;
            return BackupResult::Copied;
        } catch (const platform::DbError &error) {
            // The copy's read may be what finds the damage.
            damaged = platform::SqliteBackend::isDamagedFile(source);
            if (!damaged) {
                ShowDatabaseCopyError(error);
                return BackupResult::Failed;
            }
        }
    }
    // Nothing writes into a damaged file any more, so its bytes hold still:
    // a byte copy keeps all there is for whoever can rescue it.
    const QString free = FreeCopyName(DamagedCopyName(target));
    if (free.isEmpty() || !byteCopy(source, free))
        return BackupResult::Failed;
    target = free;
    showDamagedCopy(target);
    return BackupResult::DamagedCopied;
}

QString readStoredMemberNumber(const QString &file)
{
    platform::DbConnection conn;
    conn.adopt(platform::openSqliteFile(file, true));
    auto rs = conn.openRecordset(QStringLiteral("SELECT ClinicCode FROM TClinicCode WHERE ID=?"), {0});
    const QString stored = rs->eof() ? QString() : rs->value(QStringLiteral("ClinicCode")).toString();
    rs.reset();
    conn.close();
    return stored;
}

// Writes newNo into the member database file through the connection manager,
// as start-up reads it, and reads it back. False after the reason was shown.
// The shared clinic-code row then holds the new number; the caller puts it
// back when the change does not go through.
bool writeMemberNumber(const QString &file, const QString &newNo)
{
    const QString dataSource = gDataSource;
    if (!gClinicCode)
        gClinicCode = std::make_unique<CClinicCode>();
    gDataSource = platform::DbConnection::dataSourceText(file);
    QString problem;
    try {
        if (!InitClinicCode() || !SaveClinicCode(newNo))
            problem = QStringLiteral("<") + QString::number(platform::DbErrCannotOpen) + QStringLiteral("> ") + file;
        CloseMainDBAll();
        if (problem.isEmpty() && readStoredMemberNumber(file) != newNo)
            problem = file;
    } catch (const platform::DbError &error) {
        CloseMainDBAll();
        problem = QStringLiteral("<") + QString::number(error.number) + QStringLiteral("> ") + error.description;
    }
    gDataSource = dataSource;
    if (problem.isEmpty())
        return true;
    platform::msgBox(QStringLiteral("新しい会員番号をデータベースに書き込めませんでした。会員番号の変更を中止します。")
            + kCrLf + kCrLf + problem,
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
    return false;
}

// A backup made under the member's earlier number (a temporary one, changed
// since) still holds that number. Restored into the member's own file it
// takes the member's number again: the submission file is named by the
// number the database holds, and it must not go out under another member's.
void takeMemberNumber(const QString &file)
{
    static const QRegularExpression number(QStringLiteral("^\\d{6}$"));
    if (!UsesOwnMemberDatabase() || !IsSameFile(file, platform::joinPath(gDataFolder, gDbFileName))
        || platform::isAccessFile(file))
        return;
    QString stored;
    try {
        stored = readStoredMemberNumber(file);
    } catch (const platform::DbError &) {
        return; // the restored file is reported when it is next opened
    }
    if (stored == gMemberNo || !number.match(stored).hasMatch())
        return;
    if (!gClinicCode)
        gClinicCode = std::make_unique<CClinicCode>();
    QString problem;
    try {
        // The row is read from the restored file first: its other values
        // are the backup's, and the shared row follows the file in use.
        if (!InitClinicCode() || !SaveClinicCode(gMemberNo))
            problem = QStringLiteral("<") + QString::number(platform::DbErrCannotOpen) + QStringLiteral("> ") + file;
        CloseMainDBAll();
    } catch (const platform::DbError &error) {
        CloseMainDBAll();
        problem = QStringLiteral("<") + QString::number(error.number) + QStringLiteral("> ") + error.description;
    }
    if (problem.isEmpty())
        return;
    platform::msgBox(QStringLiteral("復元したデータベースに会員番号を書き込めませんでした。") + kCrLf + kCrLf + problem,
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
}

} // namespace

bool IsBackupFileName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    return !name.contains(QStringLiteral("..")) && name != QStringLiteral(".");
}

BackupResult BackupDatabase(const QString &source, QString &target)
{
    if (IsSameFile(source, target)) {
        refuse(QStringLiteral("コピー元とコピー先が同じです。処理を中止します。"));
        return BackupResult::Failed;
    }
    if (IsProgramFile(target)) {
        refuse(QStringLiteral("プログラムのファイルにはコピーできません。処理を中止します。"));
        return BackupResult::Failed;
    }
    return copyKeepingOthers(source, target);
}

RestoreResult RestoreDatabase(const QString &source, const QString &current, QString &safety)
{
    // Safety copies of a restore cut off before its end hold the whole
    // database; they go whatever minute they were named for.
    RemoveStaleBackupCopies(QFileInfo(current).absolutePath(), baseNameOf(current));
    // Nothing of ours may hold the file while it is replaced.
    CloseMainDBAll();
    if (copyKeepingOthers(current, safety) == BackupResult::Failed)
        return RestoreResult::SafetyCopyFailed;
    if (!CopyDatabase(source, current))
        return RestoreResult::CopyFailed;
    takeMemberNumber(current);
    return RestoreResult::Restored;
}

QString MemberFolder(const QString &memberNo)
{
    return platform::appFile(QStringLiteral("\\") + memberNo);
}

QString MovedFolderName(const QString &folder, const QDateTime &when)
{
    return folder + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool UsesOwnMemberDatabase()
{
    static const QRegularExpression number(QStringLiteral("^\\d{6}$"));
    if (!number.match(gMemberNo).hasMatch())
        return false;
    const QString folder = MemberFolder(gMemberNo);
    const QFileInfo info(folder);
    // A link would move only itself, leaving the data where it is.
    if (!info.isDir() || info.isSymLink() || !IsSameFile(gDataFolder, folder))
        return false;
    const QString own = platform::joinPath(folder, QStringLiteral("\\Kolm-DB-") + gMemberNo + QStringLiteral(".MDB"));
    return QFileInfo(own).isFile() && IsSameFile(platform::joinPath(gDataFolder, gDbFileName), own);
}

void ShowNotOwnMemberDatabase()
{
    const QString own = platform::joinPath(
        MemberFolder(gMemberNo), QStringLiteral("\\Kolm-DB-") + gMemberNo + QStringLiteral(".MDB"));
    platform::msgBox(QStringLiteral("使用中のファイルが会員のデータベースではないため、会員番号を変更できません。")
            + kCrLf + kCrLf + QStringLiteral("使用中のファイル：") + platform::joinPath(gDataFolder, gDbFileName)
            + kCrLf + QStringLiteral("会員のデータベース：") + own + kCrLf + kCrLf
            + QStringLiteral("会員のデータベースに戻してから実行してください。"),
        platform::vbOKOnly | platform::vbExclamation, QStringLiteral("エラー"));
}

void setMemberMoveProbe(std::function<void(MemberMoveStage)> probe)
{
    g_moveProbe = std::move(probe);
}

bool MoveToMemberNumber(const QString &newNo, const QDateTime &now)
{
    if (!UsesOwnMemberDatabase()) {
        ShowNotOwnMemberDatabase();
        return false;
    }
    const QString oldFolder = MemberFolder(gMemberNo);
    const QString oldFile = platform::joinPath(oldFolder, gDbFileName);
    const QString newFolder = MemberFolder(newNo);
    const QString moved = MovedFolderName(oldFolder, now);
    const QString newFile = QStringLiteral("\\Kolm-DB-") + newNo + QStringLiteral(".MDB");
    const QString building = buildingFolderName(newNo);
    const QString program = platform::programFolder();
    for (const QString &taken : {newFolder, moved}) {
        if (QFileInfo::exists(taken) || QFileInfo(taken).isSymLink()) {
            showMoveError(EEXIST, taken);
            return false;
        }
    }
    removeStaleMemberMoves();
    if (!MakeFolder(building))
        return false;
    // Member data is personal health data: only the owner may read it.
    QFile::setPermissions(building, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CloseMainDBAll();

    // Writing the number into the new database also puts it into the shared
    // clinic-code row, which every later save, the archive's name and the
    // category choice take the member number from. Until the change has gone
    // through, the program is still the old member's.
    const bool hadClinicCode = bool(gClinicCode);
    const CClinicCode keptClinicCode = hadClinicCode ? *gClinicCode : CClinicCode();
    const auto stayOldMember = [&] {
        if (hadClinicCode)
            *gClinicCode = keptClinicCode;
        else
            gClinicCode.reset();
    };
    // Takes the new folder back under its work name and removes it.
    const auto removeNewFolder = [&] {
        if (renamePath(newFolder, building) == 0)
            removeWorkFolder(building);
    };

    const QString copy = platform::joinPath(building, newFile);
    if (!CopyDatabase(oldFile, copy) || !writeMemberNumber(copy, newNo)) {
        removeWorkFolder(building);
        stayOldMember();
        return false;
    }
    // The new database and the folder holding it are on the disk before the
    // rename makes them the member's data.
    if (!SyncToDiskOrSay(copy) || !SyncToDiskOrSay(building)) {
        removeWorkFolder(building);
        stayOldMember();
        return false;
    }
    moveProbe(MemberMoveStage::NumberWritten);
    // The new folder appears whole, under its name, in one step.
    if (const int error = renamePath(building, newFolder)) {
        removeWorkFolder(building);
        stayOldMember();
        showMoveError(error, newFolder);
        return false;
    }
    if (!SyncToDiskOrSay(program)) {
        removeNewFolder();
        stayOldMember();
        return false;
    }
    moveProbe(MemberMoveStage::FolderPlaced);
    // One rename: the old data is never only in a copy, whatever happens.
    if (const int error = renamePath(oldFolder, moved)) {
        removeNewFolder();
        stayOldMember();
        showMoveError(error, oldFolder);
        return false;
    }
    // Only once the disk holds both renames has the change gone through. When
    // the old folder cannot be put back, it has: both folders are whole under
    // their new names.
    if (!SyncToDiskOrSay(program) && renamePath(moved, oldFolder) == 0) {
        removeNewFolder();
        stayOldMember();
        return false;
    }
    gMemberNo = newNo;
    gDataFolder = newFolder;
    gDbFileName = newFile;
    gDataSource = platform::DbConnection::dataSourceText(platform::joinPath(gDataFolder, gDbFileName));
    return true;
}
