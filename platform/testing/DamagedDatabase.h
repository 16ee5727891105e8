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

// The pages of one table, index or the schema ("sqlite_schema") of a database
// file, of one kind ("leaf", "internal", "overflow") or of every kind when
// kind is empty, in page order; with the file's page size.
inline QList<qint64> pagesOf(
    const QString &path, const QString &name, const QString &kind = QString(), qint64 *pageSize = nullptr)
{
    QList<qint64> pages;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (pageSize && query.exec(QStringLiteral("PRAGMA page_size")) && query.next())
                *pageSize = query.value(0).toLongLong();
            query.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name=? AND (?='' OR pagetype=?) "
                                         "ORDER BY pageno"));
            query.addBindValue(name);
            query.addBindValue(kind.isNull() ? QStringLiteral("") : kind);
            query.addBindValue(kind.isNull() ? QStringLiteral("") : kind);
            if (query.exec()) {
                while (query.next())
                    pages << query.value(0).toLongLong();
            }
            query = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return pages;
}

// Writes one page (numbered from 1) of a database file in place, as a
// failing disk, a cut-off copy or another program would: garbage when bytes
// is empty. The file keeps its size.
inline bool overwritePage(const QString &path, qint64 page, qint64 pageSize, QByteArray bytes = QByteArray())
{
    if (bytes.isEmpty()) {
        bytes = QByteArray(int(pageSize), '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 37 + 11) & 0xFF);
    }
    QFile file(path);
    if (page < 1 || bytes.size() != pageSize || !file.open(QIODevice::ReadWrite) || (page - 1) * pageSize >= file.size()
        || !file.seek((page - 1) * pageSize))
        return false;
    return file.write(bytes) == pageSize;
}

// One page as an earlier copy of the file held it.
inline QByteArray pageOf(const QByteArray &file, qint64 page, qint64 pageSize)
{
    return file.mid((page - 1) * pageSize, pageSize);
}

// Puts back one page of a table or index as an earlier copy of the file held
// it (a page the file holds otherwise now), as a copy tool or a disk cache
// writing an old page late would: every page stays well formed, only the
// index and its table no longer agree. The page, or 0 when no page differs.
inline qint64 putBackStalePage(
    const QString &path, const QByteArray &earlier, const QString &name, const QString &kind = QStringLiteral("leaf"))
{
    qint64 pageSize = 0;
    const QList<qint64> pages = pagesOf(path, name, kind, &pageSize);
    QFile file(path);
    if (pageSize == 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray now = file.readAll();
    file.close();
    for (const qint64 page : pages) {
        const QByteArray old = pageOf(earlier, page, pageSize);
        if (old.size() == pageSize && old != pageOf(now, page, pageSize))
            return overwritePage(path, page, pageSize, old) ? page : 0;
    }
    return 0;
}

} // namespace platform
