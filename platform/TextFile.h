#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Text files are exchanged in the Japanese Windows code page (CP932) with CR LF
// line ends, byte for byte as older installations and the server write them.
QByteArray encodeCp932(const QString &text);
QString decodeCp932(const QByteArray &bytes);

// Number of bytes the text takes in CP932.
int cp932Length(const QString &text);

// Reads a whole file and splits it into lines (CR LF, LF or CR); false when
// the file cannot be read.
// With maxBytes zero or more, a longer file is not read (false).
bool readTextLines(const QString &path, QStringList &lines, qint64 maxBytes = -1);

// Writes the lines, each ended by CR LF, replacing the file or appending to it.
bool writeTextLines(const QString &path, const QStringList &lines, bool append = false);

} // namespace platform
