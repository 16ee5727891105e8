#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The transfer library's codes that callers name themselves.
inline constexpr int FtpFailedInit = 2;
inline constexpr int FtpCouldNotConnect = 7;
// The code of an upload the server refused (a 4xx or 5xx answer to it).
inline constexpr int FtpUploadRefused = 25;

// One entry of a server folder listing.
struct FtpEntry
{
    QString name;
    bool directory = false;
    qint64 size = 0;
};

inline constexpr int FtpTimedOut = 28;
// The code of an upload the server holds at another size than was sent.
inline constexpr int FtpPartialFile = 18;
// The code of a download or listing cut off at its size or entry limit.
inline constexpr int FtpTooLarge = 63;

// How far a server may carry a request before it counts as failed: the
// connection (with the server's greeting and login), the slowest rate
// accepted for the given number of seconds, the whole time of one transfer,
// the size of one download, and the entries and bytes of one listing. A dead,
// stalled, dripping or endless server thus ends in an error.
struct FtpLimits
{
    int connectTimeoutMs = 30000;
    int lowSpeedBytesPerSecond = 1;
    int lowSpeedSeconds = 60;
    int transferSeconds = 600;
    qint64 maxDownloadBytes = 256 * 1024 * 1024;
    int maxListEntries = 100000;
    // A listing is held in memory while it is read, an unfinished line too.
    qint64 maxListBytes = 4 * 1024 * 1024;
};

// How far the request under way, or the last one, has come: the bytes sent
// or received, and the whole when it is known (-1 when not).
struct FtpProgress
{
    qint64 done = 0;
    qint64 total = -1;
};

// One FTP connection in passive mode. Every call returns the transfer
// library's result code, 0 for success. Paths on the server are absolute
// ("/kolm-db/db/name"); hosts may carry a port ("host:2121").
class FtpSession
{
public:
    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // Connects and logs in; the session then keeps that host, user and password.
    int connect(const QString &host, const QString &user, const QString &password, const FtpLimits &limits);
    // Fetches a server file; an existing local file is replaced only once the
    // whole file has arrived. A size or time above zero narrows the
    // session's limits for this file (FtpTooLarge past the size).
    int get(const QString &remotePath, const QString &localPath, bool ascii, qint64 maxBytes = 0, int maxSeconds = 0);
    // Uploads, then asks the server the size of what it stored: a size other
    // than the bytes sent is FtpPartialFile (a server that took part of the
    // file and still said it was complete). A server that does not tell
    // sizes is taken at the transfer's word, and so is a text upload, whose
    // line ends the server may change. A time above zero narrows the
    // session's transfer time for the upload and for its size each.
    int put(const QString &localPath, const QString &remotePath, bool ascii, int maxSeconds = 0);
    // The size of a server file; -1 when the server does not tell it. A time
    // above zero narrows the session's transfer time.
    int size(const QString &remotePath, qint64 &bytes, int maxSeconds = 0);
    // Lists a server folder ("/dir/") or the entries of a folder matching a
    // pattern ("/dir/*.zip"); an empty result is an error (no such entry), so
    // is a listing past the entry or byte limit (FtpTooLarge). A time above
    // zero narrows the session's transfer time for this listing.
    int list(const QString &remotePath, QList<FtpEntry> &entries, int maxSeconds = 0);
    // Ends the session: says QUIT and waits for the server's answer no
    // longer than quitWaitMs (and the deadline), giving the waiting side its
    // turns meanwhile; a server that has not answered by then is left, its
    // connection shut. The end of a session that is not closed waits for
    // nothing.
    void close(int quitWaitMs = 0);
    // Every later request, and the wait at the session's end, is over by the
    // deadline (a request past it fails with FtpTimedOut).
    void setDeadline(const QDeadlineTimer &deadline);
    bool connected() const;
    // Called again and again (every few tens of milliseconds) while a request
    // waits on the server, so that a window can repaint meanwhile. It may
    // read the progress but must not make a request of this session.
    void setWhileWaiting(std::function<void()> whileWaiting);
    FtpProgress progress() const;
    // What the server said it holds after the last upload; -1 when it did
    // not tell.
    qint64 storedSize() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Readies the transfer library once per process; 0 or its error code.
int ftpStartup();

} // namespace platform
