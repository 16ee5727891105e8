#pragma once

// The FTP client of the network programs: one connection at a time, kept in
// module state; each program opens and closes it around each piece of work.
// Every call returns the transfer library's result code, 0 for success.

#include "Ftp.h"

#include <QDeadlineTimer>
#include <QString>

#include <functional>

constexpr quint32 FTP_TRANSFER_TYPE_ASCII = 1;
constexpr quint32 FTP_TRANSFER_TYPE_BINARY = 2;
constexpr quint32 INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr quint32 FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr quint32 FILE_ATTRIBUTE_NORMAL = 128;

// The entry a listing stands on.
struct FtpFindData
{
    quint32 dwFileAttributes = 0;
    qint64 nFileSize = 0;
    QString cFileName;
};
extern FtpFindData gFindData;

qint32 FtpOpen();
qint32 FtpClose();
// Tries the first host and, when that fails, the second; the second's code then.
// A time above zero bounds both attempts together, and each request of the
// connection they open.
qint32 FtpConnect(
    const QString &host1, const QString &host2, const QString &user, const QString &password, int maxSeconds = 0);
// Ends the connection: QUIT, and a wait for its answer no longer than a
// short while (within the short time and the work's deadline), during which
// the window gets its turns as in any other request.
qint32 FtpDisconnect();
// Fetches a file of at most the package size (a setting) within the transfer
// time (a setting); a size or time above zero narrows them for this file.
qint32 FtpGet(
    const QString &remotePath, const QString &localPath, quint32 flags, qint64 maxBytes = 0, int maxSeconds = 0);
// What a small text file of the server (the version file) may take.
constexpr qint64 kFtpTextFileMaxBytes = 4096;
constexpr int kFtpTextFileSeconds = 30;
// The whole time of the short requests a window waits for before the user
// has asked for anything (the check at start, the version file); a setting,
// kFtpTextFileSeconds unless set.
int FtpShortSeconds();
// Uploads within the transfer time (a setting), or a time above zero when
// that is shorter.
qint32 FtpPut(const QString &localPath, const QString &remotePath, quint32 flags, int maxSeconds = 0);
// The size of a server file, -1 when the server does not tell it; an answer
// that the file is not there is an error.
qint32 FtpFileSize(const QString &remotePath, qint64 &bytes, int maxSeconds = 0);
// Lists within the entry and byte limits (settings) and the transfer time, or
// a time above zero when that is shorter.
qint32 FtpFindFirst(const QString &searchPath, int maxSeconds = 0);
bool FtpFindNext();
// Runs when a call starts and again and again while it waits on the server
// (a window passes its repaint and status line); nothing by default. It may
// read FtpCurrentActivity but must not call the module otherwise.
void FtpSetWhileWaiting(std::function<void()> whileWaiting);

// What the last call did or is doing, for a window's status line: the host
// it connects to, the server file it sends, receives or lists, the bytes so
// far and the whole (-1 when unknown), and after an upload the size the
// server says it holds (-1 when it did not tell).
struct FtpActivity
{
    enum Step { Idle, Connecting, Sending, Receiving, Listing, Closing };
    Step step = Idle;
    QString host;
    QString remotePath;
    qint64 done = 0;
    qint64 total = -1;
    qint64 stored = -1;
};
FtpActivity FtpCurrentActivity();
// The status line for it: which host is being reached, or which file goes
// or comes with its bytes so far; empty when nothing is under way.
QString FtpActivityText(const FtpActivity &activity);

// While it lives, every connection, request and end of a connection is over
// by the deadline (or an earlier one already in force): a piece of work
// bounded as a whole.
class FtpDeadline
{
public:
    explicit FtpDeadline(const QDeadlineTimer &deadline);
    ~FtpDeadline();
    FtpDeadline(const FtpDeadline &) = delete;
    FtpDeadline &operator=(const FtpDeadline &) = delete;

private:
    QDeadlineTimer m_outer;
};

// A server account; hosts may carry a port ("host:2121").
struct FtpAccount
{
    QString szHost1;
    QString szHost2;
    QString szUser;
    QString szPassword;
};

// The test account is used while "\testmode.txt" lies in the program folder,
// whatever it holds.
bool IsTestMode();
// The account's hosts, user and password are settings; the passwords ship
// with their built-in values.
FtpAccount GetFtpAccount(bool testMode);
// Connection timeout, slowest accepted rate, time of one transfer, size of one
// download, and entries and bytes of one listing (settings).
platform::FtpLimits GetFtpLimits();
