#pragma once

#include "Database.h"

#include <QSqlDatabase>

namespace platform {

// A database file as it stands on disk: which file, its size and its times
// (nanoseconds). Any write changes the change time, which no program can put
// back.
struct SqliteFileKey
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 changed = 0;
    bool isNull() const { return device == 0 && inode == 0; }
    bool operator==(const SqliteFileKey &other) const = default;
};
size_t qHash(const SqliteFileKey &key, size_t seed = 0);

// Database files of ours: SQLite 3 through QtSql. Rows are written back by
// rowid; dates are bound as the canonical date text. A file found damaged by
// the whole-file check (at its first read-write open, or made again on a
// connection of its own when a statement reports damage) is not written
// again in this run: every write then fails with the damage error. A
// statement whose report the check does not bear out failed on a read: it
// fails with the read error, and the file takes the next try.
class SqliteBackend : public DbBackend
{
public:
    // Takes over an open QtSql connection (removed again on close).
    SqliteBackend(const QString &connectionName, bool readOnly);
    ~SqliteBackend() override;

    // A new, empty in-memory database (for copies of files we cannot write).
    static std::shared_ptr<SqliteBackend> openMemory();
    static QString newConnectionName();

    QSqlDatabase database() const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    void close() override;
    RowSet query(const QString &sql, const QVariantList &params, const QString &table) override;
    int execute(const QString &sql, const QVariantList &params) override;
    QVariant insertRow(const QString &table, const QStringList &columns, const QVariantList &values) override;
    void updateRow(const QString &table, const QVariant &key, const QStringList &columns,
                   const QVariantList &values) override;
    void deleteRow(const QString &table, const QVariant &key) override;
    QStringList tableNames() override;
    QList<ColumnInfo> columns(const QString &table) override;
    bool readOnly() const override { return m_readOnly; }
    bool isDamaged() const;
    // How many whole-file checks this run has made (each open of a state of a
    // file not seen before makes one).
    static int intactChecksRun();
    // Whether the file at path, as it stands on disk now, was found damaged
    // in this run.
    static bool isDamagedFile(const QString &path);
    // Tests: every file's times read as a file system that keeps them to
    // this step (in nanoseconds) would show them; 0 reads them as they are.
    static void setFileTimeStep(qint64 nanoseconds);
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;

private:
    void requireOpen();
    // The reading of an open that a refused read cut short, made at a later
    // use (see openSqliteFile).
    void redoOpening();
    friend std::shared_ptr<DbBackend> openSqliteFile(const QString &path, bool readOnly);
    void requireWritable();
    // The error to throw for a failed statement; a report of damage is
    // checked on the whole file, which is marked damaged when it is.
    DbError failure(const QSqlError &error);
    // Makes the connection refuse every change once its file is known damaged.
    void guardDamage();
    // Around each change: a state committed by this connection onto a file
    // known intact is recorded as intact, when nothing else can have changed
    // the file in between.
    void beforeWrite();
    void afterWrite();
    void startWork();
    void afterCommit(const SqliteFileKey &beforeCommit);
    qint64 dataVersion();

    QString m_connectionName;
    bool m_readOnly = false;
    bool m_closed = false;
    bool m_openingToRedo = false;
    bool m_openingTold = false;
    QString m_path; // the database file; empty or ":memory:" for none
    bool m_queryOnly = false;
    bool m_inTransaction = false;
    // The state the work in hand started from, when it was known intact.
    bool m_startIntact = false;
    SqliteFileKey m_startKey;
    qint64 m_startDataVersion = -1;
};

// A member's file already found damaged in this run, opened as it stands
// without reading it: every read of it tells the damage and nothing is written
// into it, so that it can still be copied as it is and replaced by a backup.
// Throws DbError for a file not known damaged.
std::shared_ptr<DbBackend> openDamagedSqliteFile(const QString &path);

// A name quoted for SQL ("a""b"); table and column names only, never values.
QString quoteIdentifier(const QString &name);

} // namespace platform
