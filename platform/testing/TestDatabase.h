/*
 * Creates SQLite files from a list of statements for tests and builds the Jet provider text that
 * points a connection at a file.
 */
#pragma once

#include "Database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace platform {

// Makes a database file of ours with the given statements, for tests.
inline bool makeSqliteFile(const QString &path, const QStringList &statements)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &statement : statements) {
            if (!ok)
                break;
            QSqlQuery query(db);
            ok = query.exec(statement);
            if (!ok)
                qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of this name alive at this point, hence the inner
    // block around both; with one left it warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

inline QString jetConnectionText(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=x;")
        + DbConnection::dataSourceText(file);
}

} // namespace platform
