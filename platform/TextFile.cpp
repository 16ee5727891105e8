/*
 * Converts between Qt strings and CP932 bytes through iconv, and reads and writes text files as
 * lists of lines on top of that. Reading takes the file as bytes, decodes it whole, and then
 * unifies the line ends and splits. Writing encodes each line and adds the line end as bytes. Both
 * directions share convert(), which goes on past a bad unit.
 */
#include "TextFile.h"

#include <QFile>
#include <QSaveFile>

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

// glibc's CP932 follows Microsoft's table (～ U+FF5E, － U+FF0D, NEC and IBM
// extensions), which is what Windows itself reads and writes. Characters that
// do not convert become "?", as Windows does.
QByteArray convert(const char *to, const char *from, const QByteArray &input, const QByteArray &replacement,
                   int unitSize)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    QByteArray in = input;
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, int(sizeof buffer - outLeft));
        if (rc == size_t(-1)) {
            // The buffer is full: iconv has already moved inPtr past what it converted, so the
            // next pass goes on from there.
            if (errno == E2BIG)
                continue;
            // An unconvertible or incomplete unit: replace it and go on.
            out += replacement;
            // A unit cut off at the end of the input may be shorter than unitSize; without qMin,
            // inLeft would wrap around.
            const size_t skip = qMin(inLeft, size_t(unitSize));
            inPtr += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray encodeCp932(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    const QByteArray utf32(reinterpret_cast<const char *>(ucs4.constData()), int(ucs4.size() * 4));
    // In UTF-32 a character outside the BMP is one unit, so it gives one "?" and not two.
    return convert("CP932", "UTF-32LE", utf32, QByteArrayLiteral("?"), 4);
}

QString decodeCp932(const QByteArray &bytes)
{
    const QByteArray utf8 = convert("UTF-8", "CP932", bytes, QByteArrayLiteral("\xE3\x83\xBB"), 1);
    return QString::fromUtf8(utf8);
}

int cp932Length(const QString &text)
{
    return int(encodeCp932(text).size());
}

bool readTextLines(const QString &path, QStringList &lines, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte above the limit is enough to tell a longer file from one that fits exactly.
    const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes + 1);
    if (maxBytes >= 0 && bytes.size() > maxBytes)
        return false;
    QString text = decodeCp932(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool writeTextLines(const QString &path, const QStringList &lines, bool append)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encodeCp932(line);
        bytes += "\r\n";
    }
    if (append) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        return file.write(bytes) == bytes.size();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result need not be tested here: after a failed write, commit() returns false and the old
    // file stays.
    file.write(bytes);
    return file.commit();
}

} // namespace platform
