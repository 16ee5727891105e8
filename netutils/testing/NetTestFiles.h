#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace nettest {

// A file's bytes, or "<missing>" when it cannot be read, so that a missing
// file never compares equal to an empty one.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace nettest
