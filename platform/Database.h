#pragma once

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <exception>
#include <memory>
#include <optional>

namespace platform {

// A database error as the program reports it: a number and a description.
class DbError : public std::exception
{
public:
    DbError(int number, QString description);
    const char *what() const noexcept override;

    int number;
    QString description;
    // The system refused to read, write or lock the file this time (a disk, a
    // USB stick or a share that did not answer): nothing is known wrong with
    // the file, and the next try may well go through.
    bool ioFailure = false;

private:
    QByteArray m_what;
};

// Error numbers of our own, where no engine number applies.
enum DbErrorNumber : int {
    DbErrNoCurrentRow = 3021,    // no current record (BOF or EOF)
    DbErrItemNotFound = 3265,    // no column of that name
    DbErrReadOnly = 3027,        // the database or recordset cannot be written
    DbErrNotUpdatable = 3251,    // the query does not name one table to write back to
    DbErrNotOpen = 3704,         // the connection is closed
    DbErrCannotOpen = 3044,      // the database file cannot be opened
    DbErrProvider = 3706,        // the connection text names no provider we have
};

enum class CursorType { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class LockType { ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };

// One canonical text for dates in every database file: "yyyy-MM-dd HH:mm:ss".
QString toDbDateText(const QDateTime &value);
// A stored date (canonical text, another ISO-like text, or a date value) as a
// date and time; an invalid QDateTime when it is none.
QDateTime fromDbDate(const QVariant &value);

// Rows a provider has read, with what a recordset needs to write them back.
struct RowSet
{
    QStringList columns;
    QVector<QVector<QVariant>> rows;
    QVector<QVariant> keys; // per row, when the rows can be written back
};

struct ColumnInfo
{
    QString name;
    QString type;   // declared type as the provider names it (INTEGER, TEXT(144), DATETIME, ...)
    int size = 0;   // for text columns, the declared length (0 when none)
    bool notNull = false;
    QVariant defaultValue;
};

// One database engine behind a connection.
class DbBackend
{
public:
    virtual ~DbBackend() = default;
    virtual void close() = 0;
    // The rows of a query; with table set, each row's key is fetched as well.
    virtual RowSet query(const QString &sql, const QVariantList &params, const QString &table) = 0;
    virtual int execute(const QString &sql, const QVariantList &params) = 0;
    // Writes one row back; insertRow returns the new row's key.
    virtual QVariant insertRow(const QString &table, const QStringList &columns, const QVariantList &values) = 0;
    virtual void updateRow(const QString &table, const QVariant &key, const QStringList &columns,
                           const QVariantList &values) = 0;
    virtual void deleteRow(const QString &table, const QVariant &key) = 0;
    virtual QStringList tableNames() = 0;
    virtual QList<ColumnInfo> columns(const QString &table) = 0;
    virtual bool readOnly() const = 0;
    // Work that must happen whole or not at all.
    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
};

// The rows of one query with a current position, as the windows and record
// classes walk them. A recordset opened for writing on "SELECT * FROM T ..."
// writes changed and added rows back to T, each by its own update.
class Recordset
{
public:
    Recordset(RowSet rows, std::shared_ptr<DbBackend> backend, QString table, bool writable);

    bool eof() const { return m_position >= m_rows.rows.size() || m_rows.rows.isEmpty(); }
    bool bof() const { return m_position < 0 || m_rows.rows.isEmpty(); }
    int recordCount() const { return int(m_rows.rows.size()); }
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    QStringList fieldNames() const { return m_rows.columns; }
    bool hasField(const QString &name) const;
    // The column's value in the current row; throws DbError for an unknown
    // column or when there is no current row. A Null is a null QVariant.
    QVariant value(const QString &name) const;
    void setValue(const QString &name, const QVariant &value);

    // Starts a new row (every column Null until set); update() stores it.
    void addNew();
    // Stores the current row's changes or the new row.
    void update();
    void cancelUpdate();
    // Deletes the current row.
    void deleteCurrent();
    void close();
    bool isWritable() const { return m_writable; }

private:
    int columnIndex(const QString &name) const;
    void requireRow() const;
    void requireWritable() const;

    RowSet m_rows;
    std::shared_ptr<DbBackend> m_backend;
    QString m_table;
    bool m_writable = false;
    int m_position = 0;
    bool m_adding = false;
    QVector<QVariant> m_newRow;
    QVector<bool> m_changed;
};

// A connection to one database, chosen by its connection text:
//   "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=...;Data Source=<file>"
// opens a database file of ours read-write (never creating it) or a real
// Access file read-only; "Provider=SQLOLEDB.1;Initial Catalog=...;User ID=...;
// Password=...;Data Source=<server>;" reaches SQL Server through ODBC.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();

    void setConnectionString(const QString &text) { m_connectionString = text; }
    QString connectionString() const { return m_connectionString; }

    // Throws DbError when the database cannot be opened.
    void open();
    void close();
    bool isOpen() const { return bool(m_backend); }
    // Puts an engine that is already open behind this connection, closing the
    // one it had: for engines reached other than by a connection text.
    void adopt(std::shared_ptr<DbBackend> backend);

    // Values reach the SQL only as bound parameters ("?" in the text).
    std::unique_ptr<Recordset> openRecordset(const QString &sql, const QVariantList &params = {},
                                             CursorType cursor = CursorType::ForwardOnly,
                                             LockType lock = LockType::ReadOnly);
    int execute(const QString &sql, const QVariantList &params = {});
    QStringList tableNames();
    QList<ColumnInfo> columns(const QString &table);
    bool readOnly() const;

    void beginTrans();
    void commitTrans();
    void rollbackTrans();

    std::shared_ptr<DbBackend> backend() const { return m_backend; }

    // The parts of a connection text, keys folded to lower case; a value in
    // quotes (" or ', the quote doubled inside) may hold ";".
    static QMap<QString, QString> parseConnectionString(const QString &text);
    // A value as a connection text carries it: quoted when it holds ";", a
    // quote or outer blanks, as it stands otherwise.
    static QString quoteValue(const QString &value);
    // "Data Source=" and the path, quoted where the path needs it; every
    // connection text names its file through this.
    static QString dataSourceText(const QString &path);
    // The path of a "Data Source=..." text (or of a whole connection text).
    static QString dataSourcePath(const QString &text);

private:
    QString m_connectionString;
    std::shared_ptr<DbBackend> m_backend;
};

// Runs a piece of work in one transaction: rolled back unless commit() was
// reached, so a failure at any step leaves the database as it was.
class DbTransaction
{
public:
    explicit DbTransaction(DbConnection &connection);
    ~DbTransaction();
    void commit();

private:
    DbConnection &m_connection;
    bool m_open = false;
};

// The engines; each throws DbError when it cannot open.
std::shared_ptr<DbBackend> openSqliteFile(const QString &path, bool readOnly);
std::shared_ptr<DbBackend> openAccessFile(const QString &path);
std::shared_ptr<DbBackend> openSqlServer(const QString &server, const QString &catalog, const QString &user,
                                         const QString &password);

// True when the file starts like an Access (Jet or ACE) database, or is a
// stand-in for one (AccessBackend.h).
bool isAccessFile(const QString &path);

// The first bytes (at most count) of a plain file. Opened without blocking:
// a FIFO, a device or a folder under the name gives nothing, so a look at a
// file's kind never waits on another program.
std::optional<QByteArray> readPlainFileHead(const QString &path, qint64 count);

} // namespace platform
