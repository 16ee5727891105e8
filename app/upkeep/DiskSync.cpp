#include "DiskSync.h"

#include "Prompt.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::function<int(const QString &)> g_fault;

} // namespace

int SyncToDisk(const QString &path)
{
    if (g_fault) {
        if (const int error = g_fault(path))
            return error;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    // Some file systems have no way to sync a folder; anything else that
    // fails for a folder is as bad as for a file.
    if ((error == EINVAL || error == ENOTSUP) && QFileInfo(path).isDir())
        return 0;
    return error;
}

bool SyncToDiskOrSay(const QString &path)
{
    const int error = SyncToDisk(path);
    if (error == 0)
        return true;
    platform::msgBox(QStringLiteral("ディスクへの書き込みでエラーが発生しました。\r\n\r\n") + path
            + QStringLiteral("\r\n\r\n<") + QString::number(error) + QStringLiteral("> ")
            + QString::fromLocal8Bit(std::strerror(error)),
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
    return false;
}

void setDiskSyncFault(std::function<int(const QString &path)> fault)
{
    g_fault = std::move(fault);
}
