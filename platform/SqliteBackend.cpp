#include "SqliteBackend.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {

namespace {

const QString kRowIdColumn = QStringLiteral("__rowid__");

DbError toDbError(const QSqlError &error)
{
    bool ok = false;
    int number = error.nativeErrorCode().toInt(&ok);
    if (ok && (number & 0xFF) == 8) // SQLITE_READONLY, in any of its extended forms
        return DbError(DbErrReadOnly, error.text());
    if (!ok || number == 0)
        number = 3146; // the general database error
    return DbError(number, error.text());
}

QVariant bindable(const QVariant &value)
{
    // A Null read from a column stays Null, whatever its type.
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return toDbDateText(value.toDateTime());
    case QMetaType::QDate:
        return toDbDateText(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        // QtSql binds the small and platform-sized integer types as text.
        return QVariant(value.toLongLong());
    case QMetaType::QString:
        // An empty text is stored as an empty text, never as Null: Qt binds a
        // null QString as NULL otherwise.
        return value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
    case QMetaType::Bool:
        // Yes/No columns hold -1 for yes, as the program has always written them.
        return value.toBool() ? -1 : 0;
    default:
        return value;
    }
}

void bindAll(QSqlQuery &query, const QVariantList &params)
{
    for (const QVariant &p : params)
        query.addBindValue(bindable(p));
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SqliteBackend::newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kolm-sqlite-%1").arg(counter.fetchAndAddRelaxed(1));
}

SqliteBackend::SqliteBackend(const QString &connectionName, bool readOnly)
    : m_connectionName(connectionName)
    , m_readOnly(readOnly)
{
}

SqliteBackend::~SqliteBackend()
{
    close();
}

QSqlDatabase SqliteBackend::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

std::shared_ptr<SqliteBackend> SqliteBackend::openMemory()
{
    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            const DbError error = toDbError(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw error;
        }
    }
    return std::make_shared<SqliteBackend>(name, false);
}

std::shared_ptr<DbBackend> openSqliteFile(const QString &path, bool readOnly)
{
    // Never create a database: a missing file is an error of its own.
    if (!QFileInfo(path).isFile())
        throw DbError(DbErrCannotOpen, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(path));
    const QString name = SqliteBackend::newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        bool ok = db.open();
        if (ok) {
            // One file is the whole database: no write-ahead log beside it.
            // A file that is not a database fails here, at its first read.
            QSqlQuery check(db);
            ok = check.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) &&
                 check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            if (!ok) {
                const DbError error(DbErrCannotOpen, check.lastError().text());
                check = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw error;
            }
        }
        if (!ok) {
            const DbError error = toDbError(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw error;
        }
    }
    return std::make_shared<SqliteBackend>(name, readOnly);
}

void SqliteBackend::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void SqliteBackend::requireOpen() const
{
    if (m_connectionName.isEmpty())
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
}

void SqliteBackend::requireWritable() const
{
    if (m_readOnly)
        throw DbError(DbErrReadOnly, QStringLiteral("データベースまたはオブジェクトは読み取り専用なので、更新できません。"));
}

RowSet SqliteBackend::query(const QString &sql, const QVariantList &params, const QString &table)
{
    requireOpen();
    QString text = sql;
    if (!table.isEmpty()) {
        // Rows written back are found again by their rowid.
        const int star = text.indexOf(QLatin1Char('*'));
        text.replace(star, 1, QStringLiteral("rowid AS %1, *").arg(kRowIdColumn));
    }
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(text))
        throw toDbError(query.lastError());
    bindAll(query, params);
    if (!query.exec())
        throw toDbError(query.lastError());
    RowSet rows;
    const QSqlRecord record = query.record();
    const int first = table.isEmpty() ? 0 : 1;
    for (int i = first; i < record.count(); ++i)
        rows.columns << record.fieldName(i);
    while (query.next()) {
        QVector<QVariant> row;
        row.reserve(record.count() - first);
        for (int i = first; i < record.count(); ++i)
            row << query.value(i);
        rows.rows << row;
        if (first)
            rows.keys << query.value(0);
    }
    return rows;
}

int SqliteBackend::execute(const QString &sql, const QVariantList &params)
{
    requireOpen();
    QSqlQuery query(database());
    if (!query.prepare(sql))
        throw toDbError(query.lastError());
    bindAll(query, params);
    if (!query.exec())
        throw toDbError(query.lastError());
    return query.numRowsAffected();
}

QVariant SqliteBackend::insertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    requireOpen();
    requireWritable();
    QStringList names;
    QStringList marks;
    for (const QString &c : columns) {
        names << quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QSqlQuery query(database());
    if (!query.prepare(sql))
        throw toDbError(query.lastError());
    bindAll(query, values);
    if (!query.exec())
        throw toDbError(query.lastError());
    return query.lastInsertId();
}

void SqliteBackend::updateRow(const QString &table, const QVariant &key, const QStringList &columns,
                              const QVariantList &values)
{
    requireOpen();
    requireWritable();
    QStringList sets;
    for (const QString &c : columns)
        sets << quoteIdentifier(c) + QStringLiteral("=?");
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteIdentifier(table), sets.join(QLatin1Char(',')))))
        throw toDbError(query.lastError());
    bindAll(query, values);
    query.addBindValue(key);
    if (!query.exec())
        throw toDbError(query.lastError());
}

void SqliteBackend::deleteRow(const QString &table, const QVariant &key)
{
    requireOpen();
    requireWritable();
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(table))))
        throw toDbError(query.lastError());
    query.addBindValue(key);
    if (!query.exec())
        throw toDbError(query.lastError());
}

void SqliteBackend::beginTransaction()
{
    requireOpen();
    QSqlDatabase db = database();
    if (!db.transaction())
        throw toDbError(db.lastError());
}

void SqliteBackend::commitTransaction()
{
    requireOpen();
    QSqlDatabase db = database();
    if (!db.commit())
        throw toDbError(db.lastError());
}

void SqliteBackend::rollbackTransaction()
{
    requireOpen();
    QSqlDatabase db = database();
    if (!db.rollback())
        throw toDbError(db.lastError());
}

QStringList SqliteBackend::tableNames()
{
    requireOpen();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        throw toDbError(query.lastError());
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QList<ColumnInfo> SqliteBackend::columns(const QString &table)
{
    requireOpen();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table))))
        throw toDbError(query.lastError());
    QList<ColumnInfo> result;
    static const QRegularExpression sizePattern(QStringLiteral("\\((\\d+)\\)"));
    while (query.next()) {
        ColumnInfo info;
        info.name = query.value(1).toString();
        info.type = query.value(2).toString();
        const QRegularExpressionMatch m = sizePattern.match(info.type);
        if (m.hasMatch())
            info.size = m.captured(1).toInt();
        info.notNull = query.value(3).toInt() != 0;
        info.defaultValue = query.value(4);
        result << info;
    }
    return result;
}

} // namespace platform
