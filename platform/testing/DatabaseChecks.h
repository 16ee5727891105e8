#pragma once

#include "Database.h"
#include "TestDatabase.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

namespace platform {

// What tests compare about a database file: its bytes, its own consistency
// check and every row of every table.

inline QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

inline QString integrityCheck(const QString &file)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    auto rs = conn.openRecordset(QStringLiteral("PRAGMA integrity_check"));
    return rs->value(rs->fieldNames().value(0)).toString();
}

// "table|value|value..." for every row, in stored order; Null as "<null>".
inline QStringList everyRow(const QString &file)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    QStringList result;
    for (const QString &table : conn.tableNames()) {
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList values {table};
            for (const QString &name : rs->fieldNames()) {
                const QVariant v = rs->value(name);
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            result << values.join(QLatin1Char('|'));
        }
    }
    return result;
}

} // namespace platform
