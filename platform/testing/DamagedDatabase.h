#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace platform {

// Overwrites one page of a table's rows in a database file with garbage, as a
// failing disk or a cut-off copy leaves it: a leaf from the middle of the
// table, so that a scan reads rows before it and after it. The page number,
// or 0 when the table has fewer than three leaf pages.
inline qint64 damageTablePage(const QString &path, const QString &table)
{
    qint64 page = 0;
    qint64 pageSize = 0;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
                pageSize = query.value(0).toLongLong();
            QList<qint64> leaves;
            query.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name=? AND pagetype='leaf' ORDER BY pageno"));
            query.addBindValue(table);
            if (query.exec()) {
                while (query.next())
                    leaves << query.value(0).toLongLong();
            }
            if (leaves.size() >= 3)
                page = leaves.at(leaves.size() / 2);
            query = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (page == 0 || pageSize == 0)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * pageSize))
        return 0;
    QByteArray garbage(int(pageSize), '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 37 + 11) & 0xFF);
    return file.write(garbage) == pageSize ? page : 0;
}

} // namespace platform
