#pragma once

// The work behind the table-maintenance members of the record classes
// (CheckTable, GetStatusTable, CreateTable, DeleteTable, CopyTable), shared by
// every table whose layout the program keeps itself.
//
// Each function runs on the member database's connection gConn, with one
// counted OpenMainDB/CloseMainDB around it, and puts each of its steps
// through a RetryPolicy of its own: ten silent repeats a second apart, then
// Retry/Cancel. The result is a status: StatusDone, or StatusNotDone when the
// user cancelled.
//
// A rebuild through a work table (copy the rows out, create the table anew,
// copy them back) runs inside a RebuildTransaction, so that a failure at any
// step leaves the table and its rows as they were. Table DDL runs on gConn as
// well, never on a connection of its own: a second connection would wait on
// the first one's transaction.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {
class DbConnection;
} // namespace platform

namespace TableMaintenance {

// Statuses of the maintenance members (16-bit, as the members return them).
inline constexpr qint16 StatusDone = 0;
inline constexpr qint16 StatusMissing = -1; // from a status query only: no such table
inline constexpr qint16 StatusOlderLayout = 1; // from a status query only: the probe column is missing
inline constexpr qint16 StatusNotDone = 2104; // "データの書込みに失敗しました."

// Column kinds, named in the DDL as the member database names them (see the
// header of resources/database/schema.sql).
enum class ColumnType {
    Long, // LONG INTEGER, 32-bit
    Integer, // SHORT INTEGER, 16-bit
    Byte, // BYTE INTEGER
    YesNo, // YESNO INTEGER, -1 yes and 0 no
    Text, // TEXT(size)
    Memo, // LONGTEXT
    Date, // DATETIME
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Long;
    int size = 0; // Text: the most characters it holds (255 when 0)
    QVariant defaultValue; // null: no default
};

struct TableLayout
{
    QList<ColumnDef> columns; // in table order
    QString keyColumn; // the column of the unique key "PrimaryKey" (NOT NULL); empty: no key
};

// The CREATE TABLE statement of the layout under the given name. Defaults are
// written as literals (DDL takes no parameters): numbers as numbers, texts
// quoted with '' doubled, dates as the canonical date text, a bool as -1 or 0.
QString createTableSql(const QString &table, const TableLayout &layout);

// The operation texts that end the retry question.
QString checkErrorText(const QString &table); // "テーブルチェックエラー（table）"
QString createErrorText(const QString &table); // "テーブル作成エラー（table）"
QString deleteErrorText(const QString &table); // "テーブル削除エラー（table）"
QString importErrorText(const QString &table); // "テーブルへのインポートエラー（table）"

// Whether the table exists (names compared without case).
bool hasTable(platform::DbConnection &conn, const QString &table);

// StatusMissing, StatusOlderLayout when the table lacks probeColumn, else
// StatusDone. A cancelled question also gives StatusDone, so that nothing is
// rebuilt on a table that could not be examined.
qint16 tableStatus(const QString &table, const QString &probeColumn);

// Creates the table with the layout's columns, defaults and key.
qint16 createTable(const QString &table, const TableLayout &layout);

// Drops the table; one that does not exist counts as dropped.
qint16 deleteTable(const QString &table);

// Adds every row of source to destination, setting each destination column
// that bears the name of a source column (case-insensitive) to its value,
// Null included; destination columns the source lacks take their defaults.
// A source column the destination lacks fails the copy at the first row.
// Both tables are plain names ("SELECT * FROM name" must be writable).
// Each row is one retried step, so a repeat never adds a row twice.
qint16 copyTable(const QString &source, const QString &destination, const QString &operationText);

// Holds a counted open of the member database and one transaction on it for
// the whole of a rebuild. Rolled back unless commit() succeeds, so a cancel
// at any step leaves the tables as they were before the rebuild began.
//
// Moves a table of an older layout to the current one through its work table:
// the work table afresh, the rows into it, the table made anew, the rows back.
// The first step that does not complete gives its status; the caller runs it
// inside a RebuildTransaction and drops the work table afterwards.
template<typename Record>
qint16 rebuildThroughWorkTable(Record &record, const QString &table)
{
    const QString work = table + QStringLiteral("Work");
    qint16 status = record.DeleteTable(work);
    if (status == StatusDone)
        status = record.CreateTable(work);
    if (status == StatusDone)
        status = record.CopyTable(table, work);
    if (status == StatusDone)
        status = record.DeleteTable(table);
    if (status == StatusDone)
        status = record.CreateTable(table);
    if (status == StatusDone)
        status = record.CopyTable(work, table);
    return status;
}

// While one is active, every write step of this module (and of members that
// call requireIntact) first checks that the transaction still stands: the
// engine may cancel it by itself after some errors (disk full, I/O), and the
// steps after that must not go on writing outside it, where dropping the
// original table would be final.
class RebuildTransaction
{
public:
    // operationText: what the retry question names when the transaction
    // cannot be begun or committed.
    explicit RebuildTransaction(const QString &operationText);
    ~RebuildTransaction();
    RebuildTransaction(const RebuildTransaction &) = delete;
    RebuildTransaction &operator=(const RebuildTransaction &) = delete;

    // False when the database could not be opened or the user cancelled the
    // beginning of the transaction; nothing may be changed then.
    bool isOpen() const { return m_open; }

    // StatusDone once committed; StatusNotDone when the user cancelled, and
    // the work is then rolled back.
    qint16 commit();

    // Throws platform::DbError (ErrTransactionLost) when a rebuild is active
    // and its transaction no longer stands; does nothing otherwise.
    static void requireIntact();

    // The error of a transaction the engine has cancelled.
    static constexpr int ErrTransactionLost = 3034;

private:
    void verify() const;

    QString m_operation;
    std::shared_ptr<platform::DbConnection> m_conn;
    bool m_counted = false;
    bool m_open = false;
};


} // namespace TableMaintenance
