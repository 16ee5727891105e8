/*
 * Turns an update journal into text and back, and refuses text that is not whole. The text is a
 * header line, a line with the backup folder, one tab-separated line for each entry, and a closing
 * line with the count and a hash. The parser checks that closing line before it looks at the
 * entries, and gives either a complete journal or nothing. Paths are tested by isJournalPath() in
 * both directions.
 */
#include "UpdateJournal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kHeader = "KolmDBVerUp journal 2";
const QByteArray kEarlierHeader = "KolmDBVerUp journal";
const QByteArray kBackupKey = "backup=";
const QByteArray kEndKey = "end=";

bool isPlainName(const QString &name)
{
    return isJournalPath(name) && !name.contains(QLatin1Char('/'));
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

std::optional<QByteArray> readUpdateJournalFile(const QString &path)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
    // O_NONBLOCK keeps a pipe from blocking it. The checks below look at the opened descriptor, so
    // they judge the same file that is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxUpdateJournalBytes
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // The extra byte reveals a file that has grown past the limit since fstat().
    const QByteArray text = file.read(kMaxUpdateJournalBytes + 1);
    if (file.error() != QFileDevice::NoError || text.size() > kMaxUpdateJournalBytes)
        return std::nullopt;
    return text;
}

bool isJournalPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    // Tab and line feed are among the refused control characters; a path holding one would split
    // its entry into wrong fields or lines.
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\'))
            return false;
    }
    // Splitting "a//b" or "a/" gives an empty part, so doubled and trailing slashes are refused
    // too.
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QByteArray formatUpdateJournal(const UpdateJournal &journal)
{
    if (!isPlainName(journal.backupFolder))
        return {};
    QByteArray text = kHeader + '\n' + kBackupKey + QFile::encodeName(journal.backupFolder) + '\n';
    for (const UpdateJournalEntry &entry : journal.entries) {
        if (!isJournalPath(entry.target) || (!entry.backup.isEmpty() && !isPlainName(entry.backup))
            || entry.digest.size() != 32)
            return {};
        text += QFile::encodeName(entry.target) + '\t' + QFile::encodeName(entry.backup) + '\t' + entry.digest.toHex()
            + '\n';
    }
    // The hash is taken before this line is appended, so it covers all lines above. Three entries
    // give "end=3 " and 64 hex digits.
    text += kEndKey + QByteArray::number(journal.entries.size()) + ' ' + sha256Hex(text) + '\n';
    return text;
}

std::optional<UpdateJournal> parseUpdateJournal(const QByteArray &text)
{
    if (text.size() > kMaxUpdateJournalBytes || !text.endsWith('\n'))
        return std::nullopt;
    // The closing line covers every byte before it.
    const qsizetype endStart = text.lastIndexOf('\n', text.size() - 2) + 1;
    // The body keeps its last line feed, as the hash was made over it. If the text is a single
    // line, endStart is 0 and the body is empty, which the line count below refuses.
    const QByteArray body = text.left(endStart);
    const QByteArray endLine = text.mid(endStart, text.size() - endStart - 1);
    if (!endLine.startsWith(kEndKey))
        return std::nullopt;
    const QList<QByteArray> endFields = endLine.mid(kEndKey.size()).split(' ');
    bool countOk = false;
    const qint64 count = endFields.value(0).toLongLong(&countOk);
    if (endFields.size() != 2 || !countOk || count < 0 || endFields.at(1) != sha256Hex(body))
        return std::nullopt;

    QList<QByteArray> lines = body.split('\n');
    lines.removeLast(); // after the body's last line break
    if (lines.size() < 2 || lines.at(0) != kHeader || !lines.at(1).startsWith(kBackupKey) || lines.size() - 2 != count)
        return std::nullopt;
    UpdateJournal journal;
    journal.backupFolder = QFile::decodeName(lines.at(1).mid(kBackupKey.size()));
    if (!isPlainName(journal.backupFolder))
        return std::nullopt;
    QSet<QString> targets;
    for (int i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != 3)
            return std::nullopt;
        UpdateJournalEntry entry {
            QFile::decodeName(fields.at(0)), QFile::decodeName(fields.at(1)), QByteArray::fromHex(fields.at(2))};
        // fromHex() skips characters that are not hex digits, so the digest is turned back and
        // compared: exactly 64 lower-case digits pass. A target listed twice also makes the whole
        // journal invalid.
        if (!isJournalPath(entry.target) || (!entry.backup.isEmpty() && !isPlainName(entry.backup))
            || entry.digest.size() != 32 || entry.digest.toHex() != fields.at(2) || targets.contains(entry.target))
            return std::nullopt;
        targets.insert(entry.target);
        journal.entries.append(entry);
    }
    return journal;
}

bool isEarlierUpdateJournal(const QByteArray &text)
{
    // The line break belongs to the test: the current header begins with the same words, and what
    // follows them tells the two apart.
    return text.startsWith(kEarlierHeader + '\n');
}

} // namespace platform
