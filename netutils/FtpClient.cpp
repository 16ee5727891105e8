#include "FtpClient.h"

#include "ProgramFolder.h"
#include "Registry.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QList>

#include <limits>
#include <memory>

FtpFindData gFindData;

namespace {

bool g_opened = false;
std::unique_ptr<platform::FtpSession> g_connection;
QList<platform::FtpEntry> g_listing;
int g_listingAt = 0;
std::function<void()> g_whileWaiting;

void fillFindData(const platform::FtpEntry &entry)
{
    gFindData.dwFileAttributes = entry.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    gFindData.nFileSize = entry.size;
    gFindData.cFileName = entry.name;
}

void endListing()
{
    g_listing.clear();
    g_listingAt = 0;
}

QString setting(const QString &name, const QString &defaultValue)
{
    const auto value = platform::Registry::queryValue(
        platform::Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings"), name);
    if (!value)
        return defaultValue;
    if (value->type == platform::Registry::REG_DWORD)
        return QString::number(value->dword);
    return value->text.isEmpty() ? defaultValue : value->text;
}

qint64 numberSetting(const QString &name, qint64 defaultValue)
{
    bool ok = false;
    const qint64 value = setting(name, QString()).toLongLong(&ok);
    return ok && value > 0 ? value : defaultValue;
}

int intSetting(const QString &name, int defaultValue)
{
    return int(qMin<qint64>(numberSetting(name, defaultValue), std::numeric_limits<int>::max()));
}

} // namespace

qint32 FtpOpen()
{
    const int code = platform::ftpStartup();
    g_opened = code == 0;
    return code;
}

qint32 FtpClose()
{
    FtpDisconnect();
    g_opened = false;
    return 0;
}

qint32 FtpConnect(
    const QString &host1, const QString &host2, const QString &user, const QString &password, int maxSeconds)
{
    FtpDisconnect();
    if (!g_opened)
        return platform::FtpFailedInit;
    g_connection = std::make_unique<platform::FtpSession>();
    g_connection->setWhileWaiting(g_whileWaiting);
    const platform::FtpLimits limits = GetFtpLimits();
    // A host that never answers must not take the time twice: the second
    // attempt gets what the first left.
    const QDeadlineTimer deadline
        = maxSeconds > 0 ? QDeadlineTimer(qint64(maxSeconds) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    auto attempt = [&](const QString &host) -> qint32 {
        if (deadline.isForever())
            return g_connection->connect(host, user, password, limits);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return platform::FtpTimedOut;
        platform::FtpLimits bounded = limits;
        bounded.connectTimeoutMs = int(qMin<qint64>(limits.connectTimeoutMs, left));
        bounded.transferSeconds = int(qMin<qint64>(limits.transferSeconds, (left + 999) / 1000));
        return g_connection->connect(host, user, password, bounded);
    };
    qint32 code = attempt(host1);
    if (code != 0)
        code = attempt(host2);
    if (code != 0)
        g_connection.reset();
    return code;
}

qint32 FtpDisconnect()
{
    endListing();
    g_connection.reset();
    return 0;
}

qint32 FtpGet(const QString &remotePath, const QString &localPath, quint32 flags, qint64 maxBytes, int maxSeconds)
{
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    // Always fetched from the server: nothing here caches.
    return g_connection->get(remotePath, localPath, (flags & 0x3) == FTP_TRANSFER_TYPE_ASCII, maxBytes, maxSeconds);
}

qint32 FtpPut(const QString &localPath, const QString &remotePath, quint32 flags)
{
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    return g_connection->put(localPath, remotePath, (flags & 0x3) == FTP_TRANSFER_TYPE_ASCII);
}

qint32 FtpFindFirst(const QString &searchPath, int maxSeconds)
{
    endListing();
    gFindData = FtpFindData();
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    const int code = g_connection->list(searchPath, g_listing, maxSeconds);
    if (code != 0) {
        endListing();
        return code;
    }
    fillFindData(g_listing.first());
    g_listingAt = 1;
    return 0;
}

bool FtpFindNext()
{
    if (g_listingAt >= g_listing.size())
        return false;
    fillFindData(g_listing.at(g_listingAt++));
    return true;
}

void FtpSetWhileWaiting(std::function<void()> whileWaiting)
{
    g_whileWaiting = std::move(whileWaiting);
    if (g_connection)
        g_connection->setWhileWaiting(g_whileWaiting);
}

int FtpShortSeconds()
{
    return intSetting(QStringLiteral("FtpShortTimeoutS"), kFtpTextFileSeconds);
}

bool IsTestMode()
{
    return QFileInfo::exists(platform::appFile(QStringLiteral("\\testmode.txt")));
}

FtpAccount GetFtpAccount(bool testMode)
{
    FtpAccount account;
    if (testMode) {
        account.szHost1 = setting(QStringLiteral("FtpTestHost1"), QStringLiteral("kolmdbtest.ftp-hosting.example"));
        account.szHost2 = setting(QStringLiteral("FtpTestHost2"), QStringLiteral("ftptest.kolm-db.example"));
        account.szUser = setting(QStringLiteral("FtpTestUser"), QStringLiteral("kolmdbtest"));
        account.szPassword = setting(QStringLiteral("FtpTestPassword"), QStringLiteral("vkrqzt6203"));
    } else {
        account.szHost1 = setting(QStringLiteral("FtpHost1"), QStringLiteral("kolmdb.ftp-hosting.example"));
        account.szHost2 = setting(QStringLiteral("FtpHost2"), QStringLiteral("ftp.kolm-db.example"));
        account.szUser = setting(QStringLiteral("FtpUser"), QStringLiteral("kolmdb"));
        account.szPassword = setting(QStringLiteral("FtpPassword"), QStringLiteral("mrw4082kol"));
    }
    return account;
}

platform::FtpLimits GetFtpLimits()
{
    platform::FtpLimits limits;
    limits.connectTimeoutMs = intSetting(QStringLiteral("FtpConnectTimeoutMs"), limits.connectTimeoutMs);
    limits.lowSpeedBytesPerSecond = intSetting(QStringLiteral("FtpLowSpeedLimit"), limits.lowSpeedBytesPerSecond);
    limits.lowSpeedSeconds = intSetting(QStringLiteral("FtpLowSpeedTime"), limits.lowSpeedSeconds);
    limits.transferSeconds = intSetting(QStringLiteral("FtpTransferTimeoutS"), limits.transferSeconds);
    limits.maxDownloadBytes = numberSetting(QStringLiteral("FtpMaxPackageBytes"), limits.maxDownloadBytes);
    limits.maxListEntries = intSetting(QStringLiteral("FtpMaxListEntries"), limits.maxListEntries);
    limits.maxListBytes = numberSetting(QStringLiteral("FtpMaxListBytes"), limits.maxListBytes);
    return limits;
}
