#include "Ftp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <fnmatch.h>

namespace platform {

namespace {

// Where a download goes and how much more of it may come.
struct Download
{
    QIODevice *device = nullptr;
    qint64 left = 0;
    bool tooLarge = false;
};

size_t writeToDevice(char *data, size_t size, size_t count, void *target)
{
    auto *download = static_cast<Download *>(target);
    const qint64 bytes = qint64(size * count);
    if (bytes > download->left) {
        download->tooLarge = true;
        return 0;
    }
    download->left -= bytes;
    const qint64 written = download->device->write(data, bytes);
    return written < 0 ? 0 : size_t(written);
}

size_t readFromDevice(char *data, size_t size, size_t count, void *device)
{
    const qint64 read = static_cast<QIODevice *>(device)->read(data, qint64(size * count));
    return read < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(read);
}

// A listing under way: the entries kept, how many the server has named and
// how many bytes it has sent.
struct Listing
{
    QList<FtpEntry> *entries = nullptr;
    int named = 0;
    int maxEntries = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

// Called for each entry as the listing is parsed, so an endless listing is
// stopped at its limit rather than collected whole.
int matchEntry(void *target, const char *pattern, const char *name)
{
    auto *listing = static_cast<Listing *>(target);
    if (++listing->named > listing->maxEntries) {
        listing->tooLarge = true;
        return CURL_FNMATCHFUNC_NOMATCH;
    }
    return ::fnmatch(pattern, name, 0) == 0 ? CURL_FNMATCHFUNC_MATCH : CURL_FNMATCHFUNC_NOMATCH;
}

// The transfer library keeps an unfinished line of a listing in memory until
// its end comes, so the bytes are counted as they arrive: a line that never
// ends is stopped at the limit as well as endless entries are.
int stopLongListing(void *target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *listing = static_cast<Listing *>(target);
    if (qint64(received) > listing->maxBytes)
        listing->tooLarge = true;
    return listing->tooLarge ? 1 : 0;
}

long collectEntry(const void *info, void *target, int)
{
    const auto *file = static_cast<const curl_fileinfo *>(info);
    FtpEntry entry;
    entry.name = QString::fromUtf8(file->filename);
    entry.directory = file->filetype == CURLFILETYPE_DIRECTORY;
    entry.size = qint64(file->size);
    static_cast<Listing *>(target)->entries->append(entry);
    // Only the listing is wanted, never the files themselves.
    return CURL_CHUNK_BGN_FUNC_SKIP;
}

// "host" or "host:port" (an address in brackets for IPv6); anything else
// would let a setting reach beyond the host part of the address.
QByteArray hostPart(const QString &host)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(:[0-9]{1,5})?$"));
    const QString trimmed = host.trimmed();
    return pattern.match(trimmed).hasMatch() ? trimmed.toUtf8() : QByteArray();
}

// Server paths are absolute: the first step goes to the root ("%2F"), then
// each folder in turn. Names are percent-encoded; a listing keeps its pattern.
QByteArray urlPath(const QString &path, bool keepPattern)
{
    QString rest = path;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    QByteArrayList parts;
    const QByteArray keep = keepPattern ? QByteArrayLiteral("*?") : QByteArray();
    for (const QString &part : rest.split(QLatin1Char('/')))
        parts.append(QUrl::toPercentEncoding(part, keep));
    return QByteArrayLiteral("/%2F/") + parts.join('/');
}

} // namespace

// How long one wait on the server lasts before whoever waits gets its turn.
constexpr int kWaitSliceMs = 50;

struct FtpSession::Private
{
    CURL *curl = nullptr;
    // Runs the requests and keeps the logged-in connection between them.
    CURLM *multi = nullptr;
    QByteArray host;
    QByteArray user;
    QByteArray password;
    FtpLimits limits;
    std::function<void()> whileWaiting;

    void reset()
    {
        if (curl)
            curl_easy_cleanup(curl);
        curl = nullptr;
        if (multi)
            curl_multi_cleanup(multi);
        multi = nullptr;
        password.fill('\0');
        password.clear();
    }

    // Runs the prepared request to its end in slices, giving whoever waits
    // its turn between them; the request's own limits end it.
    CURLcode perform()
    {
        if (!multi)
            multi = curl_multi_init();
        if (!multi)
            return CURLE_OUT_OF_MEMORY;
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_GOT_NOTHING;
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            bool done = false;
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || running == 0)
                break;
            // A fast transfer wakes the loop at every piece; the waiting
            // side gets its turn every few tens of milliseconds, not at each.
            if (whileWaiting && sinceTurn.elapsed() >= kWaitSliceMs) {
                // A copy: the hook may set another one while it runs.
                const std::function<void()> turn = whileWaiting;
                turn();
                sinceTurn.restart();
            }
            if (curl_multi_poll(multi, nullptr, 0, kWaitSliceMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        curl_multi_remove_handle(multi, curl);
        return result;
    }

    // Sets what every request shares; false when the handle cannot be made.
    bool prepare(const QByteArray &path)
    {
        if (!curl)
            curl = curl_easy_init();
        if (!curl)
            return false;
        curl_easy_reset(curl);
        const QByteArray url = QByteArrayLiteral("ftp://") + host + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, limits.lowSpeedSeconds)));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(qMax(1, limits.lowSpeedBytesPerSecond)));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(qMax(1, limits.lowSpeedSeconds)));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(qMax(1, limits.transferSeconds)));
        // Passive mode: the client opens the data connection too.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
        return true;
    }
};

FtpSession::FtpSession()
    : d(std::make_unique<Private>())
{
}

FtpSession::~FtpSession()
{
    d->reset();
}

int FtpSession::connect(const QString &host, const QString &user, const QString &password, const FtpLimits &limits)
{
    d->reset();
    d->host = hostPart(host);
    d->user = user.toUtf8();
    d->password = password.toUtf8();
    d->limits = limits;
    if (d->host.isEmpty())
        return CURLE_URL_MALFORMAT;
    if (!d->prepare(QByteArrayLiteral("/")))
        return CURLE_FAILED_INIT;
    // Log in and stop there; the connection stays for the requests that follow.
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    const CURLcode code = d->perform();
    if (code != CURLE_OK)
        d->reset();
    return int(code);
}

int FtpSession::get(const QString &remotePath, const QString &localPath, bool ascii, qint64 maxBytes, int maxSeconds)
{
    if (!d->curl)
        return CURLE_COULDNT_CONNECT;
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return CURLE_WRITE_ERROR;
    if (!d->prepare(urlPath(remotePath, false)))
        return CURLE_FAILED_INIT;
    Download download;
    download.device = &file;
    download.left = qMax<qint64>(0, d->limits.maxDownloadBytes);
    if (maxBytes > 0)
        download.left = qMin(download.left, maxBytes);
    if (maxSeconds > 0)
        curl_easy_setopt(d->curl, CURLOPT_TIMEOUT, long(qMin(qMax(1, d->limits.transferSeconds), maxSeconds)));
    // A size the server announces is judged before anything is written.
    curl_easy_setopt(d->curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(download.left));
    curl_easy_setopt(d->curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, writeToDevice);
    curl_easy_setopt(d->curl, CURLOPT_WRITEDATA, &download);
    const CURLcode code = d->perform();
    if (code != CURLE_OK) {
        file.cancelWriting();
        return download.tooLarge ? FtpTooLarge : int(code);
    }
    return file.commit() ? 0 : int(CURLE_WRITE_ERROR);
}

int FtpSession::put(const QString &localPath, const QString &remotePath, bool ascii)
{
    if (!d->curl)
        return CURLE_COULDNT_CONNECT;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return CURLE_READ_ERROR;
    if (!d->prepare(urlPath(remotePath, false)))
        return CURLE_FAILED_INIT;
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, readFromDevice);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, static_cast<QIODevice *>(&file));
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    return int(d->perform());
}

int FtpSession::list(const QString &remotePath, QList<FtpEntry> &entries, int maxSeconds)
{
    entries.clear();
    if (!d->curl)
        return CURLE_COULDNT_CONNECT;
    QString path = remotePath;
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty())
        path += QLatin1Char('*');
    if (!d->prepare(urlPath(path, true)))
        return CURLE_FAILED_INIT;
    Listing listing;
    listing.entries = &entries;
    listing.maxEntries = qMax(1, d->limits.maxListEntries);
    listing.maxBytes = qMax<qint64>(1, d->limits.maxListBytes);
    if (maxSeconds > 0)
        curl_easy_setopt(d->curl, CURLOPT_TIMEOUT, long(qMin(qMax(1, d->limits.transferSeconds), maxSeconds)));
    curl_easy_setopt(d->curl, CURLOPT_WILDCARDMATCH, 1L);
    curl_easy_setopt(d->curl, CURLOPT_FNMATCH_FUNCTION, matchEntry);
    curl_easy_setopt(d->curl, CURLOPT_FNMATCH_DATA, &listing);
    curl_easy_setopt(d->curl, CURLOPT_CHUNK_BGN_FUNCTION, collectEntry);
    curl_easy_setopt(d->curl, CURLOPT_CHUNK_DATA, &listing);
    curl_easy_setopt(d->curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(d->curl, CURLOPT_XFERINFOFUNCTION, stopLongListing);
    curl_easy_setopt(d->curl, CURLOPT_XFERINFODATA, &listing);
    const CURLcode code = d->perform();
    if (listing.tooLarge) {
        entries.clear();
        return FtpTooLarge;
    }
    if (code != CURLE_OK)
        return int(code);
    return entries.isEmpty() ? int(CURLE_REMOTE_FILE_NOT_FOUND) : 0;
}

void FtpSession::close()
{
    d->reset();
}

bool FtpSession::connected() const
{
    return d->curl != nullptr;
}

void FtpSession::setWhileWaiting(std::function<void()> whileWaiting)
{
    d->whileWaiting = std::move(whileWaiting);
}

int ftpStartup()
{
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    return int(code);
}

} // namespace platform
