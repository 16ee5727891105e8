#include "BackupPathSetting.h"

#include "ADODBMain.h"
#include "Common.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TextFile.h"
#include "VbCompat.h"

namespace {

const QString kKey = QStringLiteral("BackUpPath");

} // namespace

QString KolmIniFile()
{
    return platform::joinPath(gDataFolder, QStringLiteral("\\Kolm.INI"));
}

QString DefaultBackupFolder()
{
    return platform::joinPath(platform::programFolder(), gMemberNo);
}

bool ReadBackUpPathValue(const QString &iniFile, QString &folder)
{
    QStringList lines;
    if (!platform::readTextLines(iniFile, lines))
        return false;
    for (const QString &line : lines) {
        const QString text = platform::vbTrim(line);
        if (text.isEmpty() || text.startsWith(QLatin1Char('\'')))
            continue;
        const int equals = text.indexOf(QLatin1Char('='));
        // A line without "=" names no key at all.
        if (equals < 0)
            continue;
        if (text.left(equals) == kKey)
            folder = text.mid(equals + 1);
    }
    return true;
}

bool WriteBackUpPathValue(const QString &iniFile, const QString &folder)
{
    return platform::writeTextLines(iniFile, {kKey + QLatin1Char('=') + folder});
}

void ReadBackupPathSetting(QString &labelText, QString &backupFolder)
{
    // A file that cannot be read counts as one without the key: the window
    // still opens, showing what it had.
    if (!CheckFile(KolmIniFile()))
        WriteBackupPathSetting(labelText, backupFolder);
    else
        ReadBackUpPathValue(KolmIniFile(), backupFolder);
    labelText = backupFolder;
    if (backupFolder == platform::programFolder()) {
        backupFolder = DefaultBackupFolder();
        labelText = backupFolder;
        WriteBackupPathSetting(labelText, backupFolder);
    }
}

void WriteBackupPathSetting(const QString &labelText, QString &backupFolder)
{
    // A folder that cannot be written loses only the remembered choice; the
    // window goes on with it for this run.
    backupFolder = platform::vbTrim(labelText).isEmpty() ? DefaultBackupFolder() : labelText;
    WriteBackUpPathValue(KolmIniFile(), backupFolder);
}

bool FitsSettingsFile(const QString &folder)
{
    return platform::decodeCp932(platform::encodeCp932(folder)) == folder;
}

QString DbBaseName()
{
    QString name = gDbFileName;
    while (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString DatedDatabaseCopyName(const QDateTime &when)
{
    return DbBaseName() + when.toString(QStringLiteral("_yyyyMMdd_HHmm")) + QStringLiteral(".MDB");
}
