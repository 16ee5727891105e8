#include "UpdaterSwap.h"

#include "Common.h"
#include "ProgramFolder.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void note(const QString &text, int error)
{
    WriteAccessLog(QStringLiteral("バージョンアッププログラムの置き換え: ") + text + QStringLiteral(" (")
        + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(")"));
}

} // namespace

bool SwapInNewUpdater(const QString &folder)
{
    const QByteArray newPath = QFile::encodeName(platform::joinPath(folder, UpdaterNewProgramName));
    const QByteArray oldPath = QFile::encodeName(platform::joinPath(folder, UpdaterProgramName));

    // Only a copy beside an installed program is put in place.
    struct stat probe {};
    if (::lstat(newPath.constData(), &probe) != 0)
        return false;
    struct stat oldInfo {};
    if (::stat(oldPath.constData(), &oldInfo) != 0)
        return false;

    // The copy is opened without following a link, so what is checked is what
    // gets renamed.
    const int fd = ::open(newPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        note(QStringLiteral("新しいファイルを開けません"), errno);
        return false;
    }
    struct stat newInfo {};
    if (::fstat(fd, &newInfo) != 0 || !S_ISREG(newInfo.st_mode) || newInfo.st_uid != ::getuid()) {
        ::close(fd);
        note(QStringLiteral("新しいファイルが利用者の通常ファイルではありません"), EPERM);
        return false;
    }
    const mode_t before = newInfo.st_mode & 07777;
    const mode_t wanted = (oldInfo.st_mode & 0777) | S_IXUSR;
    if (before != wanted && ::fchmod(fd, wanted) != 0) {
        const int error = errno;
        ::close(fd);
        note(QStringLiteral("実行属性を付けられません"), error);
        return false;
    }
    // One rename replaces the old program: there is never a moment without one.
    if (::rename(newPath.constData(), oldPath.constData()) != 0) {
        const int error = errno;
        if (before != wanted)
            ::fchmod(fd, before);
        ::close(fd);
        note(QStringLiteral("名前を変更できません"), error);
        return false;
    }
    ::close(fd);
    return true;
}
