#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Reads of one database file refused by the system, as a failing disk, a USB
// stick or a network share that did not answer refuses them: the read returns
// EIO. The read call is replaced in SQLite's own table of system calls, which
// its file layer reads through, so the real connections of the database
// layer meet the refusal just as they would on such a disk. One at a time;
// the call is put back when the fault goes.
class ReadFault
{
public:
    // Of the reads of the file at path from now on (only those at offset,
    // when one is given), the first `pass` go through and the next `count`
    // are refused; a negative count refuses every one after them.
    ReadFault(const QString &path, int pass, int count = 1, qint64 offset = -1)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        s_device = st.st_dev;
        s_inode = st.st_ino;
        s_offset = offset;
        s_pass = pass;
        s_count = count;
        s_seen = 0;
        s_refused = 0;
        sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
        for (const char *name : {"pread64", "pread"}) {
            sqlite3_syscall_ptr original = vfs ? vfs->xGetSystemCall(vfs, name) : nullptr;
            if (original
                && vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(&refusing)) == SQLITE_OK) {
                s_original = reinterpret_cast<Read>(original);
                m_name = name;
                break;
            }
        }
    }
    ~ReadFault()
    {
        if (m_name) {
            sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
            vfs->xSetSystemCall(vfs, m_name, nullptr);
        }
    }
    ReadFault(const ReadFault &) = delete;
    ReadFault &operator=(const ReadFault &) = delete;

    // Whether the read call could be replaced.
    bool armed() const { return m_name != nullptr; }
    // Reads of the file refused so far, and all reads of it seen.
    static int refused() { return s_refused; }
    static int seen() { return s_seen; }
    // From now on every read goes through, as when the disk answers again.
    static void heal() { s_count = 0; }

private:
    using Read = ssize_t (*)(int, void *, size_t, off_t);

    static ssize_t refusing(int fd, void *buffer, size_t size, off_t offset)
    {
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_dev == s_device && st.st_ino == s_inode
            && (s_offset < 0 || offset == s_offset)) {
            const int n = s_seen++;
            const int count = s_count;
            if (n >= s_pass && (count < 0 || n < s_pass + count)) {
                ++s_refused;
                errno = EIO;
                return -1;
            }
        }
        return s_original(fd, buffer, size, offset);
    }

    static inline Read s_original = nullptr;
    static inline dev_t s_device = 0;
    static inline ino_t s_inode = 0;
    static inline qint64 s_offset = -1;
    static inline int s_pass = 0;
    static inline std::atomic<int> s_count = 0;
    static inline std::atomic<int> s_seen = 0;
    static inline std::atomic<int> s_refused = 0;
    const char *m_name = nullptr;
};

} // namespace platform
