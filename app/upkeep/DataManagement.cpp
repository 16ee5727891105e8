#include "DataManagement.h"

#include "ADODBMain.h"
#include "Common.h"
#include "DatabaseFiles.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RecordIds.h"
#include "State.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString absolute(const QString &path)
{
    QString result = QFileInfo(path).absoluteFilePath();
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// Moving one of these would take the user's own files or the program with it.
bool isProtectedFolder(const QString &folder)
{
    const QString target = absolute(folder);
    for (const QString &p :
        {QStringLiteral("/"), QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)}) {
        if (!p.isEmpty() && absolute(p) == target)
            return true;
    }
    const QString program = absolute(platform::programFolder());
    return program == target || program.startsWith(target + QLatin1Char('/'));
}

void showMoveError(int number, const QString &folder)
{
    platform::msgBox(QStringLiteral("フォルダ名変更でエラーが発生しました。\r\n\r\n") + folder
            + QStringLiteral("\r\n\r\n<") + QString::number(number) + QStringLiteral("> ")
            + QString::fromLocal8Bit(std::strerror(number)),
        platform::vbOKOnly);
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

RestoreResult RestoreDatabase(const QString &source, const QString &current, const QString &safety)
{
    // Nothing of ours may hold the file while it is replaced.
    CloseMainDBAll();
    if (!CopyDatabase(current, safety))
        return RestoreResult::SafetyCopyFailed;
    return CopyDatabase(source, current) ? RestoreResult::Restored : RestoreResult::CopyFailed;
}

QString MemberFolder(const QString &memberNo)
{
    return platform::appFile(QStringLiteral("\\") + memberNo);
}

QString MovedFolderName(const QString &folder, const QDateTime &when)
{
    return folder + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool MoveToMemberNumber(const QString &newNo, const QDateTime &now)
{
    const QString oldFolder = gDataFolder;
    const QString newFolder = MemberFolder(newNo);
    const QString moved = MovedFolderName(oldFolder, now);
    const QString newFile = QStringLiteral("\\Kolm-DB-") + newNo + QStringLiteral(".MDB");
    if (isProtectedFolder(oldFolder)) {
        showMoveError(EPERM, oldFolder);
        return false;
    }
    if (QFileInfo::exists(moved)) {
        showMoveError(EEXIST, moved);
        return false;
    }
    if (!MakeFolder(newFolder))
        return false;
    // Member data is personal health data: only the owner may read it.
    QFile::setPermissions(newFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CloseMainDBAll();
    if (!CopyDatabase(platform::joinPath(oldFolder, gDbFileName), platform::joinPath(newFolder, newFile))) {
        DeleteFolder(newFolder);
        return false;
    }
    // One rename: the old data is never only in a copy, whatever happens.
    if (std::rename(QFile::encodeName(oldFolder).constData(), QFile::encodeName(moved).constData()) != 0) {
        const int number = errno;
        DeleteFolder(newFolder);
        showMoveError(number, oldFolder);
        return false;
    }
    gMemberNo = newNo;
    gDataFolder = newFolder;
    gDbFileName = newFile;
    gDataSource = platform::DbConnection::dataSourceText(platform::joinPath(gDataFolder, gDbFileName));
    try {
        InitClinicCode();
        SaveClinicCode(gMemberNo);
    } catch (const platform::DbError &error) {
        // The data has moved all the same; the row keeps the number it had.
        WriteAccessLog(QStringLiteral("会員番号の書込み: ") + error.description);
    }
    CloseMainDBAll();
    return true;
}
