/*
 * Makes one attempt at compacting the database named by gDataSource into a second file in
 * gDataFolder. Source and destination are first built as Jet connection texts, then parsed back
 * into the plain paths that the file checks and CompactDatabaseFile work on. A platform::DbError
 * raised on the way ends the attempt with false, so the caller can try again with a higher nTry.
 */
#include "CompactMainDB.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "DatabaseFiles.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "Settings.h"
#include "State.h"

#include <QFile>

namespace {

// Compared for equality, so an nTry of 11 would fail as silently as one of 9.
constexpr qint16 kLastTry = 10;

QString jetText(const QString &dataSource)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=") + MemberDbPassword()
        + QLatin1Char(';') + dataSource;
}

QString dataSourceFile(const QString &connectionText)
{
    return platform::DbConnection::parseConnectionString(connectionText).value(QStringLiteral("data source"));
}

} // namespace

bool CompactMainDB(qint16 nTry)
{
    // The compacted file keeps the database's password: both texts carry it.
    const QString source = jetText(gDataSource);
    const QString destination
        = jetText(platform::DbConnection::dataSourceText(platform::joinPath(gDataFolder, kCompactFileName)));
    const QString databaseFile = dataSourceFile(source);
    const QString compactFile = dataSourceFile(destination);
    try {
        // An empty result means no left-over; otherwise it is a name that still needs gDataFolder
        // in front.
        const QString leftOver = CheckDir(compactFile, 0);
        if (!leftOver.isEmpty()) {
            // With the database file gone the left-over may be the only copy of
            // the data: it stays, and this attempt fails.
            if (!CheckFile(databaseFile))
                throw platform::DbError(platform::DbErrCannotOpen,
                    QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(databaseFile));
            const QString stale = platform::joinPath(gDataFolder, leftOver);
            // SQLite could take a journal left under this name for one belonging to the new file
            // and roll it back into it. The result is ignored because there is often no journal.
            QFile::remove(stale + QStringLiteral("-journal"));
            QFile file(stale);
            // A left-over that cannot be deleted ends the attempt before compaction starts,
            // through the same catch as a database error.
            if (!file.remove())
                throw platform::DbError(75, file.errorString() + QStringLiteral(" '") + stale + QLatin1Char('\''));
        }
        CompactDatabaseFile(databaseFile, compactFile);
        platform::waitMs(2000);
        platform::doEvents();
        return true;
    } catch (const platform::DbError &error) {
        if (nTry == kLastTry)
            platform::msgBox(QStringLiteral("最適化でエラー発生！　エラー番号：") + QString::number(error.number)
                    + QStringLiteral("\r\n\r\n") + QStringLiteral("エラー内容：") + error.description,
                platform::vbOKOnly | platform::vbCritical, QStringLiteral("最適化エラー"));
        return false;
    }
}
