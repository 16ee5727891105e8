/*
 * Keeps one FTP session, one listing and one activity record in file-level variables and drives
 * them through plain functions that return a code, 0 meaning success. FtpOpen must succeed before
 * FtpConnect, and transfers, size queries and listings need the session FtpConnect leaves behind.
 * Each step that waits records what it is doing, and the session's waiting callback refreshes that
 * record and runs the window's hook. Hosts, logins and limits come from the registry with built-in
 * defaults. A scoped deadline can shorten the work under way.
 */
#include "FtpClient.h"

#include "ProgramFolder.h"
#include "Registry.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QList>
#include <QLocale>

#include <limits>
#include <memory>

// The entry the listing stands at, overwritten by each step. When FtpFindNext returns false it
// still holds the last entry, so the return value has to be tested first.
FtpFindData gFindData;

namespace {

bool g_opened = false;
// Null means not connected: transfers, size queries and listings then return FtpCouldNotConnect
// without starting a step.
std::unique_ptr<platform::FtpSession> g_connection;
QList<platform::FtpEntry> g_listing;
// Index of the next entry to hand out, not of the one now in gFindData.
int g_listingAt = 0;
std::function<void()> g_whileWaiting;
FtpActivity g_activity;
// The end of the work under way (FtpDeadline); forever outside one.
QDeadlineTimer g_deadline {QDeadlineTimer::Forever};
// How long the end of a session waits for the server's answer to QUIT at
// most: the work is done by then, so a server that keeps it is not waited for.
constexpr int kQuitWaitMs = 2000;

// Gives the window its turn: the activity as it stands, then its hook.
void giveTurn()
{
    if (g_connection) {
        // An upload's check of the server's size that follows it is part of
        // the step: its count does not start again, and its whole is the file's.
        const platform::FtpProgress progress = g_connection->progress();
        // The larger count wins, so a progress report that starts again from zero can't move the
        // display backwards.
        g_activity.done = qMax(g_activity.done, progress.done);
        if (progress.total >= 0 && g_activity.step != FtpActivity::Sending)
            g_activity.total = progress.total;
    }
    // A copy: the hook may set another one while it runs.
    const std::function<void()> turn = g_whileWaiting;
    if (turn)
        turn();
}

// A new step shows at once, before its first wait.
void beginStep(FtpActivity::Step step, const QString &host, const QString &remotePath, qint64 total = -1)
{
    // Replaces the whole record, so no count or total of the previous step shows under the new
    // one.
    g_activity = FtpActivity();
    g_activity.step = step;
    g_activity.host = host;
    g_activity.remotePath = remotePath;
    g_activity.total = total;
    const std::function<void()> turn = g_whileWaiting;
    if (turn)
        turn();
}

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

// Numbers come back as decimal text, so a DWORD and a text value serve callers alike. An empty
// text counts as missing and gives the default.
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
    // The empty default makes a missing value fail the conversion. Missing, non-numeric, zero and
    // negative settings thus all end in defaultValue.
    const qint64 value = setting(name, QString()).toLongLong(&ok);
    return ok && value > 0 ? value : defaultValue;
}

int intSetting(const QString &name, int defaultValue)
{
    // Capped before the narrowing cast: a setting of 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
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
    g_connection->setWhileWaiting(giveTurn);
    // The session gets the deadline in force now; FtpDeadline passes on later changes while the
    // session exists.
    g_connection->setDeadline(g_deadline);
    const platform::FtpLimits limits = GetFtpLimits();
    // A host that never answers must not take the time twice: the second
    // attempt gets what the first left.
    const QDeadlineTimer deadline
        = maxSeconds > 0 ? QDeadlineTimer(qint64(maxSeconds) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    auto attempt = [&](const QString &host) -> qint32 {
        beginStep(FtpActivity::Connecting, host.trimmed(), QString());
        if (deadline.isForever())
            return g_connection->connect(host, user, password, limits);
        const qint64 left = deadline.remainingTime();
        // Reached when the first host used up the whole time; the second is then not contacted.
        if (left <= 0)
            return platform::FtpTimedOut;
        platform::FtpLimits bounded = limits;
        bounded.connectTimeoutMs = int(qMin<qint64>(limits.connectTimeoutMs, left));
        // Rounded up to whole seconds, so a short rest doesn't become 0: 1500 ms left gives 2 s,
        // and 1 ms gives 1 s.
        bounded.transferSeconds = int(qMin<qint64>(limits.transferSeconds, (left + 999) / 1000));
        return g_connection->connect(host, user, password, bounded);
    };
    qint32 code = attempt(host1);
    // Any failure of the first host leads here, and the caller then sees only the second host's
    // code.
    if (code != 0)
        code = attempt(host2);
    // A session that failed to connect must not stay, because the other functions take a non-null
    // pointer as connected.
    if (code != 0)
        g_connection.reset();
    return code;
}

qint32 FtpDisconnect()
{
    endListing();
    if (g_connection) {
        // Shown only when the server keeps the window waiting: its first
        // turn comes a slice after the QUIT.
        g_activity = FtpActivity();
        g_activity.step = FtpActivity::Closing;
        // The shorter of the two waits applies: a short time of 1 s gives 1000 ms, one of 5 s
        // gives 2000 ms.
        g_connection->close(int(qMin<qint64>(kQuitWaitMs, qint64(FtpShortSeconds()) * 1000)));
        g_connection.reset();
    }
    g_activity = FtpActivity();
    return 0;
}

qint32 FtpGet(const QString &remotePath, const QString &localPath, quint32 flags, qint64 maxBytes, int maxSeconds)
{
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    beginStep(FtpActivity::Receiving, QString(), remotePath);
    // Always fetched from the server: nothing here caches.
    return g_connection->get(remotePath, localPath, (flags & 0x3) == FTP_TRANSFER_TYPE_ASCII, maxBytes, maxSeconds);
}

qint32 FtpPut(const QString &localPath, const QString &remotePath, quint32 flags, int maxSeconds)
{
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    // The local file's size is the total from the start, which is why giveTurn leaves the total
    // alone while sending.
    beginStep(FtpActivity::Sending, QString(), remotePath, QFileInfo(localPath).size());
    const qint32 code = g_connection->put(localPath, remotePath, (flags & 0x3) == FTP_TRANSFER_TYPE_ASCII, maxSeconds);
    const platform::FtpProgress sent = g_connection->progress();
    // Read once more after the transfer, so FtpCurrentActivity gives the final count even if no
    // turn came after the last bytes.
    g_activity.done = sent.done;
    g_activity.stored = g_connection->storedSize();
    return code;
}

qint32 FtpFileSize(const QString &remotePath, qint64 &bytes, int maxSeconds)
{
    // Set before the connection test, so an early return can't leave the caller's old value
    // looking like a size.
    bytes = -1;
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    beginStep(FtpActivity::Listing, QString(), remotePath);
    return g_connection->size(remotePath, bytes, maxSeconds);
}

qint32 FtpFindFirst(const QString &searchPath, int maxSeconds)
{
    // The old listing and entry go first, so a failed search leaves nothing of the previous one to
    // step through.
    endListing();
    gFindData = FtpFindData();
    if (!g_connection)
        return platform::FtpCouldNotConnect;
    beginStep(FtpActivity::Listing, QString(), searchPath);
    const int code = g_connection->list(searchPath, g_listing, maxSeconds);
    if (code != 0) {
        endListing();
        return code;
    }
    // first() needs a non-empty list, so code 0 from list() has to mean at least one entry.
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
}

FtpActivity FtpCurrentActivity()
{
    return g_activity;
}

// For a path "/a/b.zip" with 1234567 of 2000000 bytes received, the text names b.zip and shows
// "1,234,567 / 2,000,000". A negative total means unknown and shows the count alone. Idle gives an
// empty text.
QString FtpActivityText(const FtpActivity &activity)
{
    const QLocale numbers(QLocale::Japanese, QLocale::Japan);
    const QString name = activity.remotePath.section(QLatin1Char('/'), -1);
    auto bytes = [&] {
        QString text = numbers.toString(activity.done);
        if (activity.total >= 0)
            text += QStringLiteral(" / ") + numbers.toString(activity.total);
        return text + QStringLiteral(" バイト");
    };
    switch (activity.step) {
    case FtpActivity::Connecting:
        return QStringLiteral("サーバ ") + activity.host + QStringLiteral(" に接続しています。");
    case FtpActivity::Sending:
        return name + QStringLiteral(" を送信しています。 ") + bytes();
    case FtpActivity::Receiving:
        return name + QStringLiteral(" を受信しています。 ") + bytes();
    case FtpActivity::Listing:
        return QStringLiteral("サーバのファイル一覧を取得しています。");
    case FtpActivity::Closing:
        return QStringLiteral("サーバとの接続を終了しています。");
    case FtpActivity::Idle:
        break;
    }
    return QString();
}

FtpDeadline::FtpDeadline(const QDeadlineTimer &deadline)
    : m_outer(g_deadline)
{
    // Only an earlier end is taken over, so an inner scope can't extend an outer one: with 10 s
    // left outside, asking for 30 s keeps the 10. Forever compares as the largest value.
    if (deadline.deadlineNSecs() < g_deadline.deadlineNSecs())
        g_deadline = deadline;
    if (g_connection)
        g_connection->setDeadline(g_deadline);
}

FtpDeadline::~FtpDeadline()
{
    // Puts back the deadline saved at construction, so nested objects must end in reverse order of
    // their creation.
    g_deadline = m_outer;
    if (g_connection)
        g_connection->setDeadline(g_deadline);
}

int FtpShortSeconds()
{
    return intSetting(QStringLiteral("FtpShortTimeoutS"), kFtpTextFileSeconds);
}

bool IsTestMode()
{
    // The file's presence alone decides; its content isn't read.
    return QFileInfo::exists(platform::appFile(QStringLiteral("\\testmode.txt")));
}

// Each field falls back to its default on its own, so a registry that sets only a host keeps the
// built-in values for the rest.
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
    // The struct's own values serve as defaults. As only positive settings count, a registry value
    // of 0 can't switch a limit off.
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
