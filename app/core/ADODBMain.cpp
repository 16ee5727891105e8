#include "ADODBMain.h"

#include "SqliteBackend.h"

#include "Common.h"
#include "DVMain.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "Settings.h"
#include "State.h"

#include <functional>
#include <limits>

QString gDbFileName;
QString gDataSource;
DbConnectionPtr gConn;
DbSlotState gConnState;

QString gConvDataSource;
DbConnectionPtr gConvConn;
DbSlotState gConvConnState;

qint16 gLinkDbKind = 0;
QString gLinkPath;
QString gLinkDataSource;
DbConnectionPtr gLinkConn;
DbSlotState gLinkConnState;

QString gOrgDataSource;
DbConnectionPtr gOrgConn;
DbSlotState gOrgConnState;

QString gOldChartDataSource;
DbConnectionPtr gOldChartConn;
DbSlotState gOldChartConnState;

namespace {

QString jetText(const QString &password, const QString &dataSource)
{
    // A password setting may hold ";": quoted, it cannot add attributes.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=") +
           platform::DbConnection::quoteValue(password) + QLatin1Char(';') + dataSource;
}

struct Slot
{
    DbConnectionPtr &conn;
    DbSlotState &state;
    std::function<QString()> connectionText;
    bool member = false; // the member database in use
};

Slot mainSlot()
{
    return {gConn, gConnState, MainConnectionString, true};
}
Slot convSlot()
{
    return {gConvConn, gConvConnState, ConvConnectionString};
}
Slot linkSlot()
{
    return {gLinkConn, gLinkConnState, LinkConnectionString};
}
Slot orgSlot()
{
    return {gOrgConn, gOrgConnState, OrgConnectionString};
}
Slot oldChartSlot()
{
    return {gOldChartConn, gOldChartConnState, OldChartConnectionString};
}

// Runs one step of an opening routine; on an error the user may retry it or
// give up, which ends the program.
bool withRetry(Slot slot, const std::function<void()> &step)
{
    for (;;) {
        try {
            step();
            return true;
        } catch (const platform::DbError &error) {
            if (ShowDbRetryBox(error) == platform::vbRetry)
                continue;
            slot.state.open = 0;
            slot.state.pinned = 0;
            EndProgram(1);
            return false;
        }
    }
}

// Puts an open connection in the slot. A connection an inner piece of work
// left open for an outer one is used again rather than opening a second one
// on the same file beside it.
void connect(Slot slot)
{
    if (slot.conn && slot.conn->isOpen())
        return;
    auto conn = std::make_shared<platform::DbConnection>();
    const QString text = slot.connectionText();
    conn->setConnectionString(text);
    try {
        conn->open();
    } catch (const platform::DbError &) {
        // The member's file found too damaged to open is not refused: the
        // start reports it, nothing is written into it, and the program
        // opens so that it can be copied as it stands and a backup restored
        // over it. Retrying could never succeed.
        const QString path = platform::DbConnection::dataSourcePath(text);
        if (!slot.member || !platform::SqliteBackend::isDamagedFile(path))
            throw;
        conn->adopt(platform::openDamagedSqliteFile(path));
    }
    slot.conn = conn;
}

void release(Slot slot)
{
    if (slot.conn) {
        slot.conn->close();
        slot.conn.reset();
    }
}

bool closeAll(Slot slot)
{
    if (!slot.conn) {
        slot.state.open = 0;
        slot.state.pinned = 0;
        return false;
    }
    release(slot);
    slot.state = DbSlotState();
    return true;
}

bool keepOpen(Slot slot)
{
    if (slot.state.open == 1)
        closeAll(slot);
    if (slot.state.open == 0) {
        if (!withRetry(slot, [&] { connect(slot); }))
            return false;
        slot.state.open = 1;
        slot.state.pinned = 1;
    }
    slot.state.count = 0;
    return true;
}

bool countedOpen(Slot slot)
{
    return withRetry(slot, [&] {
        if (slot.state.count == std::numeric_limits<qint16>::max())
            throw platform::DbError(6, QStringLiteral("オーバーフローしました。"));
        if (slot.state.open == 0) {
            connect(slot);
            slot.state.open = 1;
        }
        ++slot.state.count;
    });
}

bool countedClose(Slot slot)
{
    if (slot.state.count == std::numeric_limits<qint16>::min()) {
        slot.state.open = 0;
        return false;
    }
    --slot.state.count;
    if (slot.state.pinned == 1)
        return true;
    if (slot.state.count <= 0)
        release(slot);
    slot.state.open = 0;
    return true;
}

} // namespace

int ShowDbRetryBox(const platform::DbError &error)
{
    return platform::msgBox(QStringLiteral("[Error:") + QString::number(error.number) + QStringLiteral("] \r\n") +
                                error.description,
                            platform::vbRetryCancel | platform::vbCritical, QStringLiteral("エラー"));
}

QString MainConnectionString()
{
    return jetText(MemberDbPassword(), gDataSource);
}

QString ConvConnectionString()
{
    return jetText(MemberDbPassword(), gConvDataSource);
}

QString LinkConnectionString()
{
    switch (gLinkDbKind) {
    case 1:
        return jetText(MemberDbPassword(), gLinkDataSource);
    case 2:
    case 3:
        return QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=") +
               (gLinkDbKind == 2 ? QStringLiteral("Brenlo_Halv") : QStringLiteral("Brenlo_DVEX")) +
               QStringLiteral(";User ID=") + platform::DbConnection::quoteValue(SiblingSqlUser()) +
               QStringLiteral(";Password=") + platform::DbConnection::quoteValue(SiblingSqlPassword()) +
               QLatin1Char(';') + gLinkDataSource;
    default:
        return QString();
    }
}

QString OrgConnectionString()
{
    return jetText(MemberDbPassword(), gOrgDataSource);
}

QString OldChartConnectionString()
{
    return jetText(OldChartDbPassword(), gOldChartDataSource);
}

bool OpenMainDBKeep()
{
    return keepOpen(mainSlot());
}

bool MainDbFileDamaged()
{
    return platform::SqliteBackend::isDamagedFile(platform::DbConnection::dataSourcePath(gDataSource));
}

namespace {

// The member database whose damage the member was told of, by its data source.
QString g_damageReportedSource;

// SQLite's damage errors: a malformed file (with its extended forms) and a
// file that is no database.
bool isDamageError(const platform::DbError &error)
{
    switch (error.number) {
    case 11:
    case 267:
    case 523:
    case 779:
    case 26:
        return true;
    default:
        return false;
    }
}

} // namespace

void ReportDamagedMemberFile()
{
    g_damageReportedSource = gDataSource;
    platform::msgBox(
        QStringLiteral("会員データベースファイルが壊れています。\r\n"
                       "このファイルには、入力したデータを保存できません。\r\n\r\n"
                       "「追加情報／ツール」の「データの管理」でバックアップから復元するか、"
                       "ファイルのコピーをサポート窓口にお送りください。\r\n\r\n%1")
            .arg(platform::joinPath(gDataFolder, gDbFileName)),
        platform::vbCritical, QStringLiteral("データベースファイルの破損"));
}

bool DamageAlreadyReported(const platform::DbError &error)
{
    // A file put in place of the damaged one (a restored backup) is not
    // damaged: its errors are told again.
    return isDamageError(error) && !g_damageReportedSource.isEmpty() && g_damageReportedSource == gDataSource
        && MainDbFileDamaged();
}

bool OpenMainDB()
{
    return countedOpen(mainSlot());
}

bool CloseMainDBAll()
{
    return closeAll(mainSlot());
}

bool CloseMainDB()
{
    return countedClose(mainSlot());
}

bool OpenConvDBKeep()
{
    return keepOpen(convSlot());
}

bool CloseConvDBAll()
{
    return closeAll(convSlot());
}

bool OpenLinkDB()
{
    if (gLinkDbKind <= 0)
        return false;
    return countedOpen(linkSlot());
}

bool CloseLinkDB()
{
    if (gLinkDbKind < 1)
        return false;
    return countedClose(linkSlot());
}

bool OpenOrgDB()
{
    return countedOpen(orgSlot());
}

bool CloseOrgDB()
{
    return countedClose(orgSlot());
}

bool OpenOldChartDBKeep()
{
    return keepOpen(oldChartSlot());
}

bool CloseOldChartDBAll()
{
    return closeAll(oldChartSlot());
}

bool CloseOldChartDB()
{
    return countedClose(oldChartSlot());
}

QString GetSqlServerName()
{
    const QString path = gLinkPath.trimmed();
    if (path.isEmpty())
        return QString();
    QString server;
    // A network install folder names its server; a local one is served here.
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        int end = -1;
        for (int i = 2; i < path.size(); ++i) {
            if (path.at(i) == QLatin1Char('\\') || path.at(i) == QLatin1Char('/')) {
                end = i;
                break;
            }
        }
        if (end > 2)
            server = path.mid(2, end - 2);
    } else {
        server = GetComputerNameText();
    }
    if (server.isEmpty())
        return QString();
    return server + QLatin1String("\\Brenlo");
}
