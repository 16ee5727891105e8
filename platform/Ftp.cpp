#include "Ftp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <fnmatch.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// An upload counts as sent once it lies in the system's buffers, which grow
// to megabytes: kept at a quarter megabyte, the count a window shows follows
// what the server took, and the wait for its last answer stays short.
constexpr int kSendBufferBytes = 256 * 1024;

int boundSendBuffer(void *, curl_socket_t socket, curlsocktype)
{
    const int bytes = kSendBufferBytes;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    return CURL_SOCKOPT_OK;
}

// The sockets a session holds open, so that its end can be cut short: a
// socket is closed only under the lock, so none is shut down after its
// number went to another file.
struct SocketRegistry
{
    std::mutex mutex;
    std::vector<curl_socket_t> open;
};

curl_socket_t openSocket(void *target, curlsocktype, curl_sockaddr *address)
{
    auto *registry = static_cast<SocketRegistry *>(target);
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD) {
        const std::lock_guard<std::mutex> lock(registry->mutex);
        registry->open.push_back(socket);
    }
    return socket;
}

int closeSocket(void *target, curl_socket_t socket)
{
    auto *registry = static_cast<SocketRegistry *>(target);
    const std::lock_guard<std::mutex> lock(registry->mutex);
    std::erase(registry->open, socket);
    return ::close(socket);
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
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
    // Read by the waiting side while the request runs.
    std::atomic<qint64> done {0};
    std::atomic<qint64> total {-1};
    // The request under way sends (an upload) rather than receives.
    bool sending = false;
    // The request under way checks the upload just made: the bytes sent
    // stay as the progress while it waits.
    bool checkingUpload = false;
    qint64 storedSize = -1;
    // Every request, and the wait for the answer to QUIT, ends by then.
    QDeadlineTimer deadline {QDeadlineTimer::Forever};
    SocketRegistry sockets;

    void readProgress()
    {
        if (checkingUpload)
            return;
        curl_off_t now = 0;
        if (curl_easy_getinfo(curl, sending ? CURLINFO_SIZE_UPLOAD_T : CURLINFO_SIZE_DOWNLOAD_T, &now) == CURLE_OK)
            done = qint64(now);
        curl_off_t whole = -1;
        if (!sending && curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &whole) == CURLE_OK)
            total = qint64(whole);
    }

    // Runs work beside the waiting side, which gets its turn every slice
    // until the work is over. With waitMs not negative, overdue is called
    // once that time has passed, to end the work soon; the work is waited
    // for to its end either way.
    void runBeside(const std::function<void()> &work, qint64 waitMs, const std::function<void()> &overdue)
    {
        std::mutex mutex;
        std::condition_variable over;
        bool finished = false;
        std::thread beside([&] {
            work();
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            over.notify_one();
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax<qint64>(0, waitMs));
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished) {
            std::chrono::steady_clock::duration slice = std::chrono::milliseconds(kWaitSliceMs);
            if (waitMs >= 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= end)
                    break;
                slice = std::min(slice, end - now);
            }
            if (over.wait_for(lock, slice, [&] { return finished; }) || !whileWaiting)
                continue;
            lock.unlock();
            // A copy: the hook may set another one while it runs.
            const std::function<void()> turn = whileWaiting;
            turn();
            lock.lock();
        }
        const bool late = !finished;
        lock.unlock();
        if (late && overdue)
            overdue();
        beside.join();
    }

    // Ends the session. The library says QUIT to the server and waits for
    // its answer as long as a server may take to answer at all: it runs
    // beside the waiting side, which gets its turn every slice, and a server
    // that has not answered within waitMs is left, its connection shut.
    void reset(int waitMs = 0)
    {
        password.fill('\0');
        password.clear();
        if (!curl && !multi)
            return;
        CURL *easy = std::exchange(curl, nullptr);
        CURLM *requests = std::exchange(multi, nullptr);
        if (!deadline.isForever())
            waitMs = int(qMin<qint64>(waitMs, qMax<qint64>(0, deadline.remainingTime())));
        runBeside(
            [easy, requests] {
                if (easy)
                    curl_easy_cleanup(easy);
                if (requests)
                    curl_multi_cleanup(requests);
            },
            qMax(0, waitMs),
            [this] {
                // Past the wait: whatever the library still waits for on
                // these connections ends at once.
                const std::lock_guard<std::mutex> socketsLock(sockets.mutex);
                for (const curl_socket_t socket : sockets.open)
                    ::shutdown(socket, SHUT_RDWR);
            });
        // What the library did not close through the registry is no longer
        // the session's to touch.
        const std::lock_guard<std::mutex> socketsLock(sockets.mutex);
        sockets.open.clear();
    }

    // Runs the prepared request to its end. The library blocks in places (an
    // upload waits for the server's last answer while the server still takes
    // in what lies in the system's buffers): the request runs beside the
    // waiting side, which gets its turn every slice until the request is
    // over. The request's own limits end it.
    CURLcode perform()
    {
        if (!whileWaiting)
            return runRequest();
        CURLcode result = CURLE_GOT_NOTHING;
        runBeside([this, &result] { result = runRequest(); }, -1, {});
        return result;
    }

    CURLcode runRequest()
    {
        if (!multi)
            multi = curl_multi_init();
        if (!multi)
            return CURLE_OUT_OF_MEMORY;
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_GOT_NOTHING;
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
            readProgress();
            if (done || running == 0)
                break;
            if (curl_multi_poll(multi, nullptr, 0, kWaitSliceMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        curl_multi_remove_handle(multi, curl);
        return result;
    }

    // Sets what every request shares; false when the handle cannot be made.
    // A time above zero narrows the session's transfer time for this request.
    bool prepare(const QByteArray &path, int maxSeconds = 0)
    {
        if (!curl)
            curl = curl_easy_init();
        if (!curl)
            return false;
        curl_easy_reset(curl);
        if (!checkingUpload) {
            done = 0;
            total = -1;
        }
        sending = false;
        const QByteArray url = QByteArrayLiteral("ftp://") + host + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        qint64 connectMs = qMax(1, limits.connectTimeoutMs);
        qint64 transferMs = qint64(qMax(1, limits.transferSeconds)) * 1000;
        if (maxSeconds > 0)
            transferMs = qMin(transferMs, qint64(maxSeconds) * 1000);
        if (!deadline.isForever()) {
            const qint64 left = qMax<qint64>(1, deadline.remainingTime());
            connectMs = qMin(connectMs, left);
            transferMs = qMin(transferMs, left);
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, limits.lowSpeedSeconds)));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, long(qMax(1, limits.lowSpeedBytesPerSecond)));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(qMax(1, limits.lowSpeedSeconds)));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(transferMs));
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &sockets);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &sockets);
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
    if (!d->prepare(urlPath(remotePath, false), maxSeconds))
        return CURLE_FAILED_INIT;
    Download download;
    download.device = &file;
    download.left = qMax<qint64>(0, d->limits.maxDownloadBytes);
    if (maxBytes > 0)
        download.left = qMin(download.left, maxBytes);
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

int FtpSession::put(const QString &localPath, const QString &remotePath, bool ascii, int maxSeconds)
{
    if (!d->curl)
        return CURLE_COULDNT_CONNECT;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return CURLE_READ_ERROR;
    if (!d->prepare(urlPath(remotePath, false), maxSeconds))
        return CURLE_FAILED_INIT;
    curl_easy_setopt(d->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(d->curl, CURLOPT_SOCKOPTFUNCTION, boundSendBuffer);
    curl_easy_setopt(d->curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(d->curl, CURLOPT_READFUNCTION, readFromDevice);
    curl_easy_setopt(d->curl, CURLOPT_READDATA, static_cast<QIODevice *>(&file));
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    d->storedSize = -1;
    d->sending = true;
    d->total = file.size();
    const CURLcode code = d->perform();
    d->sending = false;
    if (code != CURLE_OK)
        return int(code);
    // The server's word that the transfer is complete proves nothing: one
    // that stopped storing midway may still say so. What it holds must be
    // what was sent.
    const FtpProgress sent = progress();
    if (ascii)
        return 0;
    qint64 stored = -1;
    d->checkingUpload = true;
    const int sizeCode = size(remotePath, stored, maxSeconds);
    d->checkingUpload = false;
    d->done = sent.done;
    d->total = sent.total;
    if (sizeCode != 0)
        return sizeCode;
    d->storedSize = stored;
    return stored >= 0 && stored != sent.done ? FtpPartialFile : 0;
}

int FtpSession::size(const QString &remotePath, qint64 &bytes, int maxSeconds)
{
    bytes = -1;
    if (!d->curl)
        return CURLE_COULDNT_CONNECT;
    if (!d->prepare(urlPath(remotePath, false), maxSeconds))
        return CURLE_FAILED_INIT;
    // Asks SIZE and stops before any data; a server without SIZE leaves the
    // length unknown. What the library makes of the answers is not wanted.
    curl_easy_setopt(d->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(d->curl, CURLOPT_WRITEFUNCTION, discard);
    const CURLcode code = d->perform();
    if (code != CURLE_OK)
        return int(code);
    curl_off_t length = -1;
    if (curl_easy_getinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        bytes = qint64(length);
    return 0;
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
    if (!d->prepare(urlPath(path, true), maxSeconds))
        return CURLE_FAILED_INIT;
    Listing listing;
    listing.entries = &entries;
    listing.maxEntries = qMax(1, d->limits.maxListEntries);
    listing.maxBytes = qMax<qint64>(1, d->limits.maxListBytes);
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

void FtpSession::close(int quitWaitMs)
{
    d->reset(quitWaitMs);
}

void FtpSession::setDeadline(const QDeadlineTimer &deadline)
{
    d->deadline = deadline;
}

bool FtpSession::connected() const
{
    return d->curl != nullptr;
}

void FtpSession::setWhileWaiting(std::function<void()> whileWaiting)
{
    d->whileWaiting = std::move(whileWaiting);
}

FtpProgress FtpSession::progress() const
{
    FtpProgress progress;
    progress.done = d->done;
    progress.total = d->total;
    return progress;
}

qint64 FtpSession::storedSize() const
{
    return d->storedSize;
}

int ftpStartup()
{
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    return int(code);
}

} // namespace platform
