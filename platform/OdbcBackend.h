#pragma once

#include "Database.h"

#include <QHash>

namespace platform {

// One ODBC connection (unixODBC): SQL Server through FreeTDS, or any other
// driver given a full connection string. Rows are written back by the
// table's primary key; dates come back as the canonical date text.
class OdbcBackend : public DbBackend
{
public:
    ~OdbcBackend() override;

    // Connects with a complete ODBC connection string. `secret` (the
    // password inside it) is blanked out of every error text this
    // connection ever reports. Throws DbError when it cannot connect.
    static std::shared_ptr<OdbcBackend> connect(const QString &odbcConnectionString, const QString &secret = QString());

    void close() override;
    RowSet query(const QString &sql, const QVariantList &params, const QString &table) override;
    int execute(const QString &sql, const QVariantList &params) override;
    QVariant insertRow(const QString &table, const QStringList &columns, const QVariantList &values) override;
    void updateRow(
        const QString &table, const QVariant &key, const QStringList &columns, const QVariantList &values) override;
    void deleteRow(const QString &table, const QVariant &key) override;
    QStringList tableNames() override;
    QList<ColumnInfo> columns(const QString &table) override;
    bool readOnly() const override { return false; }
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

    // The columns that find one row of the table again: its primary key, or
    // else a column named ID. Throws DbError(DbErrNotUpdatable) when neither.
    // An update or delete by them must touch exactly one row: otherwise it
    // throws DbError and is taken back (the caller's transaction rolls back).
    QStringList keyColumns(const QString &table);

private:
    OdbcBackend() = default;
    void requireOpen() const;
    QVariant lastIdentity();
    void changeOneRow(const QString &sql, const QVariantList &params);

    void *m_env = nullptr; // SQLHENV
    void *m_dbc = nullptr; // SQLHDBC
    QString m_secret;
    QString m_dbmsName;
    QHash<QString, QStringList> m_keyColumns;
    bool m_inTransaction = false;
};

// The name under which unixODBC's driver list holds the driver whose file is
// library ("libtdsodbc.so"), wherever the system keeps it; empty when none.
QString odbcDriverName(const QString &library);
// The FreeTDS driver's name in that list.
QString sqlServerDriverName();

// The FreeTDS connection string for a server as ADO names it: "host",
// "host\instance", optionally followed by ",port". Every value is quoted so
// that it cannot add attributes of its own; a server text that is not a
// plain host name throws DbError(DbErrCannotOpen).
QString sqlServerConnectionString(
    const QString &server, const QString &catalog, const QString &user, const QString &password);

// A name quoted for SQL Server ([a]]b]); table and column names only.
QString quoteBracketIdentifier(const QString &name);

} // namespace platform
