/*
 * Runs SQL over one ODBC connection, from connect until close. Each piece of work makes its own
 * Statement, which prepares the text, binds the values, executes and turns fetched columns into
 * QVariants; a failed statement becomes a DbError with the password blanked out. Rows are
 * addressed by key: keyColumns finds and caches a table's key names, query returns the key values
 * beside the rows, and updateRow and deleteRow take them back. The last part finds the driver and
 * builds the connection string for SQL Server.
 */
#include "OdbcBackend.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <vector>

namespace platform {

namespace {

constexpr int kOdbcCallFailed = 3146; // the general database error, when the driver gives no number
// "Row cannot be located for updating": a write-back that did not find exactly its one row.
constexpr int kErrRowNotLocated = -2147217864;
// SQLSetConnectAttr takes this number inside its pointer argument, hence the pointer-sized type.
constexpr SQLULEN kLoginTimeoutSeconds = 5;
constexpr SQLSMALLINT kSqlServerTime = -154; // SQL Server's time(n), as its drivers report it

QString notOpenText()
{
    return QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。");
}

DbError notUpdatable(const QString &table)
{
    return DbError(
        DbErrNotUpdatable, QStringLiteral("現在のレコードセットは更新をサポートしていません。(%1)").arg(table));
}

// The messages of the driver's diagnostic records and nothing else: the
// connection string (and the password in it) never reaches an error text.
DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, int fallbackNumber, const QString &secret)
{
    QStringList messages;
    // The first record with a non-zero native number decides the error number; later records add
    // only their text. If all of them report 0, the caller's fallbackNumber is used.
    int number = 0;
    for (SQLSMALLINT record = 1; record < 100; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        QByteArray message(1024, '\0');
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLGetDiagRec(handleType, handle, record, state, &native,
            reinterpret_cast<SQLCHAR *>(message.data()), SQLSMALLINT(message.size()), &length);
        // A message that did not fit reports its full length, so the same record is read again
        // into a buffer one byte longer for the terminator. A 1500-byte message fails the first
        // 1024-byte read and comes whole with 1501.
        if (r == SQL_SUCCESS_WITH_INFO && length >= message.size()) {
            message = QByteArray(length + 1, '\0');
            r = SQLGetDiagRec(handleType, handle, record, state, &native, reinterpret_cast<SQLCHAR *>(message.data()),
                SQLSMALLINT(message.size()), &length);
        }
        // Ends the loop in the normal case too: asking for a record past the last one answers
        // SQL_NO_DATA, which does not count as success.
        if (!SQL_SUCCEEDED(r))
            break;
        messages << QString::fromUtf8(message.constData(), std::min<int>(length, int(message.size()) - 1));
        if (number == 0 && native != 0)
            number = int(native);
    }
    QString text = messages.join(QLatin1Char('\n'));
    if (text.isEmpty())
        text = QStringLiteral("ODBC--呼び出しが失敗しました。");
    // Some drivers may repeat parts of the connection string in their messages, so the secret is
    // masked after all records are joined. An empty secret is skipped, because replacing an empty
    // string would put asterisks between the characters.
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("****"));
    return DbError(number != 0 ? number : fallbackNumber, text);
}

// Fractions of a second are dropped: 10:15:30.750 becomes 10:15:30. An impossible date gives an
// invalid QDateTime, which readTimestamp turns into Null.
QDateTime fromTimestamp(const SQL_TIMESTAMP_STRUCT &ts)
{
    // UTC only so that no local clock change can move the stored time.
    return QDateTime(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second), Qt::UTC);
}

// Bool is left out on purpose of the list: bindOne handles it earlier, because it is written as
// -1/0 and not as 1/0.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Used by columns to decide whether a reported column size is a text length worth adding to the
// type name.
bool isTextSqlType(SQLSMALLINT type)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

// One statement handle, freed with the object; keeps the bound parameter
// buffers alive until it is executed.
class Statement
{
public:
    // Without a statement handle the reason for the failure hangs on the connection, so the
    // diagnostics are read from there. The destructor does not run when a constructor throws, so
    // nothing is freed twice.
    Statement(SQLHDBC dbc, const QString &secret)
        : m_secret(secret)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle))) {
            m_handle = nullptr;
            throw diagnostics(SQL_HANDLE_DBC, dbc, kOdbcCallFailed, secret);
        }
    }
    ~Statement()
    {
        if (m_handle)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
    }
    // A copy would free the same handle a second time, and the driver holds addresses inside this
    // object's m_parameters.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    SQLHSTMT handle() const { return m_handle; }

    // SQL_SUCCESS_WITH_INFO passes as success, which readText and readBytes need: it is how a
    // partly read value is reported. SQL_NO_DATA does not pass, so callers that expect it must
    // test for it first.
    void check(SQLRETURN r) const
    {
        if (!SQL_SUCCEEDED(r))
            throw diagnostics(SQL_HANDLE_STMT, m_handle, kOdbcCallFailed, m_secret);
    }

    // The narrow ODBC call is given UTF-8 bytes with an explicit length; the connection string for
    // SQL Server sets ClientCharset=UTF-8 to match.
    void prepare(const QString &sql)
    {
        QByteArray text = sql.toUtf8();
        check(SQLPrepare(m_handle, reinterpret_cast<SQLCHAR *>(text.data()), SQLINTEGER(text.size())));
    }

    // ODBC numbers the question marks from 1, so params.at(0) goes to mark 1. The values are read
    // by the driver at execute, not here, which is why they are kept in m_parameters.
    void bind(const QVariantList &params)
    {
        for (int i = 0; i < params.size(); ++i)
            bindOne(SQLUSMALLINT(i + 1), params.at(i));
    }

    // A statement that touched no row answers SQL_NO_DATA: not an error.
    void execute()
    {
        const SQLRETURN r = SQLExecute(m_handle);
        m_touchedNothing = r == SQL_NO_DATA;
        if (!m_touchedNothing)
            check(r);
    }

    // Valid after execute. A driver that cannot tell the count answers a negative number, which is
    // given as 0; changeOneRow then treats the change as having found no row.
    int rowCount() const
    {
        if (m_touchedNothing)
            return 0;
        SQLLEN count = 0;
        check(SQLRowCount(m_handle, &count));
        return count < 0 ? 0 : int(count);
    }

    // False means the rows are used up; any other failure throws, so a broken read is not mistaken
    // for the end of the data.
    bool fetch()
    {
        const SQLRETURN r = SQLFetch(m_handle);
        if (r == SQL_NO_DATA)
            return false;
        check(r);
        return true;
    }

    // An empty QVariant stands for Null, which keeps it apart from a stored 0. With isBit set, a
    // stored 1 comes back as -1.
    QVariant readInteger(SQLUSMALLINT column, bool isBit = false)
    {
        SQLBIGINT value = 0;
        SQLLEN indicator = 0;
        check(SQLGetData(m_handle, column, SQL_C_SBIGINT, &value, sizeof value, &indicator));
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // Yes/No values read as -1/0, the way the program has always seen them.
        if (isBit)
            return QVariant(qlonglong(value != 0 ? -1 : 0));
        return QVariant(qlonglong(value));
    }

    QVariant readDouble(SQLUSMALLINT column)
    {
        SQLDOUBLE value = 0;
        SQLLEN indicator = 0;
        check(SQLGetData(m_handle, column, SQL_C_DOUBLE, &value, sizeof value, &indicator));
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        return QVariant(double(value));
    }

    // Text is read as UTF-16 in pieces, so any length comes through whole.
    QVariant readText(SQLUSMALLINT column)
    {
        // The buffer holds 2048 UTF-16 units and SQLGetData ends each piece with a terminator, so
        // a piece brings at most 2047. A text of 5000 units arrives as 2047, 2047 and 906.
        std::vector<SQLWCHAR> buffer(2048);
        const SQLLEN room = SQLLEN(buffer.size()) - 1; // one place for the terminator
        // Starts empty but not null, so that a stored empty text stays different from Null, which
        // leaves through the indicator below.
        QString text = QStringLiteral("");
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(
                m_handle, column, SQL_C_WCHAR, buffer.data(), SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
            if (r == SQL_NO_DATA)
                break;
            check(r);
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            // The indicator gives the bytes still to come, counted before this piece, so it can
            // exceed what the buffer holds and is capped by room. SQL_NO_TOTAL means the driver
            // does not know the rest, and the piece is taken as full.
            const SQLLEN available = indicator == SQL_NO_TOTAL ? room : indicator / SQLLEN(sizeof(SQLWCHAR));
            text.append(QStringView(reinterpret_cast<const char16_t *>(buffer.data()), std::min(available, room)));
            // Plain success marks the last piece; SQL_SUCCESS_WITH_INFO means the value was cut
            // and the next call continues where this one stopped.
            if (r == SQL_SUCCESS)
                break;
        }
        return QVariant(text);
    }

    // Works in pieces like readText, but binary data has no terminator, so the whole buffer
    // counts: 20000 bytes arrive as 8192, 8192 and 3616. Null gives an empty QVariant.
    QVariant readBytes(SQLUSMALLINT column)
    {
        QByteArray buffer(8192, '\0');
        QByteArray bytes;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(m_handle, column, SQL_C_BINARY, buffer.data(), buffer.size(), &indicator);
            if (r == SQL_NO_DATA)
                break;
            check(r);
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            const SQLLEN available = indicator == SQL_NO_TOTAL ? SQLLEN(buffer.size()) : indicator;
            bytes.append(buffer.constData(), std::min(available, SQLLEN(buffer.size())));
            if (r == SQL_SUCCESS)
                break;
        }
        return QVariant(bytes);
    }

    // Dates come back as the canonical date text, as from every other provider.
    QVariant readTimestamp(SQLUSMALLINT column)
    {
        SQL_TIMESTAMP_STRUCT ts = {};
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(m_handle, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator);
        if (!SQL_SUCCEEDED(r)) {
            // A stored text the driver cannot read as a date is handed on as it stands.
            return readText(column);
        }
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        const QDateTime value = fromTimestamp(ts);
        return value.isValid() ? QVariant(toDbDateText(value)) : QVariant();
    }

    // A time alone lies on the zero date, as it always did in Jet.
    QVariant readTime(SQLUSMALLINT column)
    {
        SQL_TIME_STRUCT time = {};
        SQLLEN indicator = 0;
        check(SQLGetData(m_handle, column, SQL_C_TYPE_TIME, &time, sizeof time, &indicator));
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        return toDbDateText(QDateTime(QDate(1899, 12, 30), QTime(time.hour, time.minute, time.second), Qt::UTC));
    }

    // Chooses the reader by the SQL type that SQLDescribeCol reported. Types without a case, among
    // them the character types, are read as text, so an unfamiliar type still yields a value if
    // the driver can convert it.
    QVariant readColumn(SQLUSMALLINT column, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits)
    {
        switch (type) {
        case SQL_BIT:
            return readInteger(column, true);
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return readInteger(column);
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            // Up to 18 digits without decimals fit a 64-bit integer exactly, so a DECIMAL(18,0)
            // keeps each digit. A DECIMAL(19,0) or a DECIMAL(10,2) is read as a double, which
            // holds about 15 digits.
            if (digits == 0 && size > 0 && size <= 18)
                return readInteger(column);
            return readDouble(column);
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return readDouble(column);
        case SQL_DATE:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
            return readTimestamp(column);
        case SQL_TIME:
        case SQL_TYPE_TIME:
        case kSqlServerTime:
            return readTime(column);
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return readBytes(column);
        default:
            return readText(column);
        }
    }

private:
    // Storage for one bound value. The driver is given the address of the member that suits the
    // type and of the indicator, so both must stay unchanged until the statement has been
    // executed.
    struct Parameter
    {
        SQLLEN indicator = 0;
        SQLBIGINT integer = 0;
        SQLDOUBLE real = 0;
        SQL_TIMESTAMP_STRUCT timestamp = {};
        QString text;
        QByteArray bytes;
    };

    // Sets up C type, SQL type and buffer from the QVariant's own type, not from the column's; the
    // database converts where they differ. A QVariant without a type falls through to the text
    // branch and goes out as a Null text.
    void bindOne(SQLUSMALLINT number, const QVariant &value)
    {
        Parameter &p = m_parameters.emplace_back();
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLSMALLINT sqlType = SQL_WVARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        SQLPOINTER data = nullptr;
        SQLLEN bufferLength = 0;
        const int typeId = value.typeId();
        // Kept apart from the branches because each of them still sets the types: ODBC wants a
        // valid type and size for a Null parameter too.
        bool isNull = value.isNull();

        if (typeId == QMetaType::Bool) {
            // Yes/No is stored as -1/0, as Jet has always written it.
            p.integer = value.toBool() ? -1 : 0;
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            size = 19;
            data = &p.integer;
        } else if (isIntegerType(typeId)) {
            p.integer = value.toLongLong();
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            size = 19;
            data = &p.integer;
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            p.real = value.toDouble();
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            data = &p.real;
        } else if (typeId == QMetaType::QDateTime || typeId == QMetaType::QDate || typeId == QMetaType::QTime) {
            // A date alone gets midnight and a time alone gets the zero date 1899-12-30, so all
            // three kinds travel as one timestamp. Only the calendar fields are copied, so the
            // time zone of the QDateTime does not shift the value.
            QDateTime dt;
            if (typeId == QMetaType::QDateTime)
                dt = value.toDateTime();
            else if (typeId == QMetaType::QDate)
                dt = QDateTime(value.toDate(), QTime(0, 0));
            else
                dt = QDateTime(QDate(1899, 12, 30), value.toTime());
            if (!dt.isValid()) {
                isNull = true;
            } else {
                const QDate d = dt.date();
                const QTime t = dt.time();
                p.timestamp.year = SQLSMALLINT(d.year());
                p.timestamp.month = SQLUSMALLINT(d.month());
                p.timestamp.day = SQLUSMALLINT(d.day());
                p.timestamp.hour = SQLUSMALLINT(t.hour());
                p.timestamp.minute = SQLUSMALLINT(t.minute());
                p.timestamp.second = SQLUSMALLINT(t.second());
                // Milliseconds are not stored. Size 19 below matches this: it is the length of
                // "yyyy-mm-dd hh:mm:ss".
                p.timestamp.fraction = 0;
            }
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            size = 19;
            data = &p.timestamp;
        } else if (typeId == QMetaType::QByteArray) {
            p.bytes = value.toByteArray();
            cType = SQL_C_BINARY;
            // SQL Server's varbinary(n) ends at 8000 bytes; longer data is declared as a long
            // binary. The size is at least 1, since a declared size of 0 is not accepted for an
            // empty value.
            sqlType = p.bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            size = SQLULEN(std::max<qsizetype>(p.bytes.size(), 1));
            data = p.bytes.data();
            bufferLength = SQLLEN(p.bytes.size());
            p.indicator = bufferLength;
        } else {
            p.text = value.toString();
            cType = SQL_C_WCHAR;
            // Longer than an nvarchar(4000) can take: sent as a long text.
            sqlType = p.text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            size = SQLULEN(std::max<qsizetype>(p.text.size(), 1));
            // utf16() points into p.text itself, so the text must be stored in the Parameter
            // first; a pointer into a temporary would be gone by the time of execute.
            data = const_cast<char16_t *>(reinterpret_cast<const char16_t *>(p.text.utf16()));
            // Lengths here are in bytes while size above is in characters: a text of 10 UTF-16
            // units has size 10 and bufferLength 20.
            bufferLength = SQLLEN(p.text.size() * sizeof(SQLWCHAR));
            p.indicator = bufferLength;
        }
        // Comes after the branches because the text and binary ones write a length into the
        // indicator, which would otherwise replace the Null mark.
        if (isNull)
            p.indicator = SQL_NULL_DATA;
        check(SQLBindParameter(
            m_handle, number, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, bufferLength, &p.indicator));
    }

    SQLHSTMT m_handle = nullptr;
    QString m_secret;
    bool m_touchedNothing = false;
    std::deque<Parameter> m_parameters; // a deque: bound addresses never move
};

// An ODBC connection-string value that cannot add attributes of its own.
QString odbcValue(const QString &value)
{
    if (value.contains(QChar(0)))
        throw DbError(DbErrCannotOpen, QStringLiteral("接続文字列に使えない文字が含まれています。"));
    // Blanks at either end would be trimmed from a bare value, so they also call for braces. Plain
    // values are returned as they are.
    bool braced = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    for (const QChar c : value) {
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('=')
            || c.unicode() < 0x20)
            braced = true;
    }
    if (!braced)
        return value;
    // Inside braces a closing brace is written twice, so the value a;b} becomes {a;b}}} and is
    // read back as one value.
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

// ---- OdbcBackend ----------------------------------------------------------------

OdbcBackend::~OdbcBackend()
{
    close();
}

// Returns an open backend or throws. The secret is kept in the backend to be masked in later error
// texts; it is not used for logging in, so the connection string must hold the password itself.
std::shared_ptr<OdbcBackend> OdbcBackend::connect(const QString &odbcConnectionString, const QString &secret)
{
    std::shared_ptr<OdbcBackend> backend(new OdbcBackend());
    backend->m_secret = secret;

    SQLHENV env = nullptr;
    // Until an environment handle exists there is nothing to read diagnostics from, so this
    // failure carries a fixed text.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw DbError(DbErrCannotOpen, QStringLiteral("ODBC--呼び出しが失敗しました。"));
    // Stored at once, so that a throw further down frees it through the backend's destructor.
    backend->m_env = env;
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        throw diagnostics(SQL_HANDLE_ENV, env, DbErrCannotOpen, secret);

    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        throw diagnostics(SQL_HANDLE_ENV, env, DbErrCannotOpen, secret);
    // A server that does not answer is given up after a few seconds.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);

    QByteArray text = odbcConnectionString.toUtf8();
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a login dialog of its own: missing or
    // wrong details come back as an error.
    const SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()),
        SQLSMALLINT(std::min<qsizetype>(text.size(), SHRT_MAX)), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    text.fill('\0'); // the password does not linger in this copy
    if (!SQL_SUCCEEDED(r)) {
        // The diagnostic records vanish with the handle, so they are read first. The handle is
        // freed here by hand because m_dbc is set only after a successful connection, and close
        // would disconnect whatever it finds there.
        const DbError error = diagnostics(SQL_HANDLE_DBC, dbc, DbErrCannotOpen, secret);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw error;
    }
    backend->m_dbc = dbc;
    return backend;
}

// The order matters: ODBC refuses to free a connection that is still connected, or an environment
// that still has connections. The handles are nulled, so the destructor may call this again after
// an explicit close. Statements must be gone by then, as disconnecting drops them.
void OdbcBackend::close()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
    if (m_env) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = nullptr;
    }
    // Key names belong to the database that was open and must not be used for another one.
    m_keyColumns.clear();
}

// ODBC has no call to begin: with autocommit off, the next statement opens the transaction. The
// flag is set only after the driver has agreed, and tells changeOneRow not to open one of its own.
void OdbcBackend::beginTransaction()
{
    requireOpen();
    const SQLRETURN rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                           SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, m_dbc, 3146, m_secret);
    m_inTransaction = true;
}

void OdbcBackend::commitTransaction()
{
    requireOpen();
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
    // Cleared whatever the outcome, so that changeOneRow goes back to opening its own
    // transactions. Autocommit has to be switched on again as well, or the next statement would
    // silently start another transaction.
    m_inTransaction = false;
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, m_dbc, 3146, m_secret);
}

// Mirrors commitTransaction and likewise returns the connection to autocommit, in which each
// statement stands by itself.
void OdbcBackend::rollbackTransaction()
{
    requireOpen();
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
    m_inTransaction = false;
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, m_dbc, 3146, m_secret);
}

void OdbcBackend::requireOpen() const
{
    if (!m_dbc)
        throw DbError(DbErrNotOpen, notOpenText());
}

// With a table name the result can be edited: rows.keys gets one key list per row, at the same
// position as in rows.rows. Without one, the keys stay empty and the result is for reading only.
RowSet OdbcBackend::query(const QString &sql, const QVariantList &params, const QString &table)
{
    requireOpen();
    // The key columns are looked up first: a FreeTDS connection runs one
    // statement at a time, so nothing else may run while rows are read.
    const QStringList keyNames = table.isEmpty() ? QStringList() : keyColumns(table);

    Statement statement(m_dbc, m_secret);
    statement.prepare(sql);
    statement.bind(params);
    statement.execute();

    // Stays 0 for a statement that returns no result set; nothing is described then and the fetch
    // loop is skipped, since fetching would be an error.
    SQLSMALLINT count = 0;
    statement.check(SQLNumResultCols(statement.handle(), &count));
    struct Column
    {
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
    };
    QVector<Column> described;
    RowSet rows;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
        QByteArray name(256, '\0');
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = 0;
        Column column;
        statement.check(SQLDescribeCol(statement.handle(), c, reinterpret_cast<SQLCHAR *>(name.data()),
            SQLSMALLINT(name.size()), &nameLength, &column.type, &column.size, &column.digits, &nullable));
        // A name that did not fit reports its full length, so it is described again with room for
        // it and the terminator.
        if (nameLength >= name.size()) {
            name = QByteArray(nameLength + 1, '\0');
            statement.check(SQLDescribeCol(statement.handle(), c, reinterpret_cast<SQLCHAR *>(name.data()),
                SQLSMALLINT(name.size()), &nameLength, &column.type, &column.size, &column.digits, &nullable));
        }
        rows.columns << QString::fromUtf8(name.constData(), nameLength);
        described << column;
    }

    // Finds where each key column sits in the result, once for all rows. The query must select the
    // whole key: with a key of ID and Line, a result holding only ID throws, because its rows
    // could not be found again.
    QVector<int> keyIndexes;
    for (const QString &key : keyNames) {
        int index = -1;
        for (int i = 0; i < rows.columns.size() && index < 0; ++i) {
            if (rows.columns.at(i).compare(key, Qt::CaseInsensitive) == 0)
                index = i;
        }
        if (index < 0)
            throw notUpdatable(table);
        keyIndexes << index;
    }

    while (count > 0 && statement.fetch()) {
        QVector<QVariant> row;
        row.reserve(count);
        // Columns are read from left to right, since SQLGetData need not allow going back to an
        // earlier one.
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(count); ++c) {
            const Column &column = described.at(c - 1);
            row << statement.readColumn(c, column.type, column.size, column.digits);
        }
        if (!table.isEmpty()) {
            QVariantList key;
            for (int index : keyIndexes)
                key << row.at(index);
            rows.keys << QVariant(key);
        }
        rows.rows << row;
    }
    return rows;
}

// Returns the number of rows touched, 0 when the driver cannot tell. Outside a transaction the
// change is committed at once, however many rows it covers.
int OdbcBackend::execute(const QString &sql, const QVariantList &params)
{
    requireOpen();
    Statement statement(m_dbc, m_secret);
    statement.prepare(sql);
    statement.bind(params);
    statement.execute();
    return statement.rowCount();
}

// Returns the key names in key order, from the cache after the first call for a table. The cache
// ignores case, so Orders and ORDERS share an entry. A table without a usable key throws and is
// not cached, so it is looked up again next time.
QStringList OdbcBackend::keyColumns(const QString &table)
{
    requireOpen();
    const QString cacheKey = table.toLower();
    const auto cached = m_keyColumns.constFind(cacheKey);
    if (cached != m_keyColumns.constEnd())
        return cached.value();

    QList<std::pair<qlonglong, QString>> found;
    {
        Statement statement(m_dbc, m_secret);
        QByteArray name = table.toUtf8();
        statement.check(SQLPrimaryKeys(statement.handle(), nullptr, 0, nullptr, 0,
            reinterpret_cast<SQLCHAR *>(name.data()), SQLSMALLINT(name.size())));
        while (statement.fetch()) {
            // The positions are fixed by ODBC for SQLPrimaryKeys: 3 is the table name, 4 the
            // column name, 5 the place within the key, counted from 1.
            const QString tableName = statement.readText(3).toString();
            const QString columnName = statement.readText(4).toString();
            const qlonglong sequence = statement.readInteger(5).toLongLong();
            if (tableName.compare(table, Qt::CaseInsensitive) == 0)
                found.append({sequence, columnName});
        }
    }
    // Pairs compare by their first part, so the names end up in key order even if the driver lists
    // them otherwise: (2, Line), (1, ID) becomes ID, Line. Key values are matched to names by
    // position, so this order must stay stable.
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto &entry : found)
        names << entry.second;
    if (names.isEmpty()) {
        // Tables without a declared key are found again by their ID column.
        for (const ColumnInfo &column : columns(table)) {
            if (column.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
                names << column.name;
                break;
            }
        }
    }
    if (names.isEmpty())
        throw notUpdatable(table);
    m_keyColumns.insert(cacheKey, names);
    return names;
}

namespace {

// "[a]=? AND [b]=?" for a row's key; a Null key part is matched with IS NULL.
QString keyCondition(const QStringList &keyNames, const QVariantList &keyValues, QVariantList &params)
{
    QStringList parts;
    for (int i = 0; i < keyNames.size(); ++i) {
        if (keyValues.at(i).isNull()) {
            parts << quoteBracketIdentifier(keyNames.at(i)) + QStringLiteral(" IS NULL");
        } else {
            parts << quoteBracketIdentifier(keyNames.at(i)) + QStringLiteral("=?");
            params << keyValues.at(i);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

// Must run on the same connection right after the insert, before another insert changes the
// answer. The two databases ask for it differently, so the product name is fetched once and
// remembered; if that fails, the SQL Server form is used. An empty QVariant means no number was
// assigned.
QVariant OdbcBackend::lastIdentity()
{
    if (m_dbmsName.isEmpty()) {
        QByteArray name(256, '\0');
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfo(m_dbc, SQL_DBMS_NAME, name.data(), SQLSMALLINT(name.size()), &length)))
            m_dbmsName = QString::fromUtf8(name.constData(), std::min<int>(length, int(name.size()) - 1));
    }
    const QString sql = m_dbmsName.contains(QLatin1String("SQLite"), Qt::CaseInsensitive)
        ? QStringLiteral("SELECT last_insert_rowid()")
        : QStringLiteral("SELECT @@IDENTITY");
    Statement statement(m_dbc, m_secret);
    statement.prepare(sql);
    statement.execute();
    return statement.fetch() ? statement.readInteger(1) : QVariant();
}

// Returns the new row's key as a list in the order of keyColumns, ready for updateRow or
// deleteRow. The key is looked up before inserting, so a table without a usable key throws while
// nothing has been written yet.
QVariant OdbcBackend::insertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    requireOpen();
    const QStringList keyNames = keyColumns(table);
    QString sql;
    if (columns.isEmpty()) {
        // An empty column list is not valid in SQL Server's or SQLite's VALUES form, so a row made
        // of defaults alone has its own statement.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteBracketIdentifier(table));
    } else {
        QStringList names;
        QStringList marks;
        for (const QString &column : columns) {
            names << quoteBracketIdentifier(column);
            marks << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteBracketIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }
    {
        // Ends with its block, so that the connection is free for lastIdentity.
        Statement statement(m_dbc, m_secret);
        statement.prepare(sql);
        statement.bind(values);
        statement.execute();
    }

    QVariantList key;
    bool missing = false;
    for (const QString &keyName : keyNames) {
        int index = -1;
        for (int i = 0; i < columns.size() && index < 0; ++i) {
            if (columns.at(i).compare(keyName, Qt::CaseInsensitive) == 0)
                index = i;
        }
        // Key columns the caller did not supply are noted and held as Null for now. If only Name
        // was given and the key is ID, key is one Null and missing is true.
        missing = missing || index < 0 || index >= values.size();
        key << (index >= 0 && index < values.size() ? values.at(index) : QVariant());
    }
    // A key the database numbered itself is asked for right after the insert.
    if (missing && keyNames.size() == 1)
        key[0] = lastIdentity();
    return QVariant(key);
}

// The key is the list that query or insertRow returned for this table. Its length must match the
// key columns, or the values would be paired with the wrong names. No columns means nothing to do,
// and returns before any lookup.
void OdbcBackend::updateRow(
    const QString &table, const QVariant &key, const QStringList &columns, const QVariantList &values)
{
    requireOpen();
    if (columns.isEmpty())
        return;
    const QStringList keyNames = keyColumns(table);
    const QVariantList keyValues = key.toList();
    if (keyValues.size() != keyNames.size())
        throw notUpdatable(table);
    QStringList sets;
    for (const QString &column : columns)
        sets << quoteBracketIdentifier(column) + QStringLiteral("=?");
    // The order of params must follow the marks in the text: first the new values for SET, then
    // the key values that keyCondition appends. Setting A and B for ID 7 binds A, B, 7.
    QVariantList params = values;
    const QString where = keyCondition(keyNames, keyValues, params);
    changeOneRow(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                     .arg(quoteBracketIdentifier(table), sets.join(QLatin1Char(',')), where),
        params);
}

void OdbcBackend::changeOneRow(const QString &sql, const QVariantList &params)
{
    // A key that is not one (a table without a declared key found by its ID
    // column, a number held twice) would change other rows as well: the change
    // stands only when it touched the one row, else it is taken back whole.
    const bool own = !m_inTransaction;
    if (own)
        beginTransaction();
    try {
        Statement statement(m_dbc, m_secret);
        statement.prepare(sql);
        statement.bind(params);
        statement.execute();
        const int changed = statement.rowCount();
        // No row usually means that it was deleted or its key changed since it was read.
        if (changed == 0)
            throw DbError(kErrRowNotLocated, QStringLiteral("更新または削除する行が見つかりません。"));
        if (changed != 1)
            throw DbError(kErrRowNotLocated,
                QStringLiteral("更新または削除する行が 1 行に決まりません（%1 行）。").arg(changed));
        if (own)
            commitTransaction();
    } catch (...) {
        // The Statement was destroyed on leaving the try block, so the rollback runs with no
        // statement open on the connection.
        if (own) {
            try {
                rollbackTransaction();
            } catch (const DbError &) {
                // The first error is the one to report.
            }
        }
        throw;
    }
}

// Checks the key like updateRow and leaves it to changeOneRow to take back a deletion that hit
// more than one row.
void OdbcBackend::deleteRow(const QString &table, const QVariant &key)
{
    requireOpen();
    const QStringList keyNames = keyColumns(table);
    const QVariantList keyValues = key.toList();
    if (keyValues.size() != keyNames.size())
        throw notUpdatable(table);
    QVariantList params;
    const QString where = keyCondition(keyNames, keyValues, params);
    changeOneRow(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteBracketIdentifier(table), where), params);
}

// Asking for the type TABLE leaves out views and system tables. Column 3 of the SQLTables result
// is the table name.
QStringList OdbcBackend::tableNames()
{
    requireOpen();
    Statement statement(m_dbc, m_secret);
    QByteArray type("TABLE");
    statement.check(SQLTables(statement.handle(), nullptr, 0, nullptr, 0, nullptr, 0,
        reinterpret_cast<SQLCHAR *>(type.data()), SQLSMALLINT(type.size())));
    QStringList names;
    while (statement.fetch())
        names << statement.readText(3).toString();
    return names;
}

// Lists a table's columns in the order the driver reports them. An unknown table gives an empty
// list and no error, which keyColumns then turns into notUpdatable.
QList<ColumnInfo> OdbcBackend::columns(const QString &table)
{
    requireOpen();
    Statement statement(m_dbc, m_secret);
    QByteArray name = table.toUtf8();
    statement.check(SQLColumns(statement.handle(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR *>(name.data()),
        SQLSMALLINT(name.size()), nullptr, 0));
    static const QRegularExpression declaredSize(QStringLiteral("\\((\\d+)\\)"));
    QList<ColumnInfo> result;
    while (statement.fetch()) {
        // Catalogue columns are read in their order: not every driver allows another.
        const QString tableName = statement.readText(3).toString();
        ColumnInfo info;
        info.name = statement.readText(4).toString();
        const auto dataType = SQLSMALLINT(statement.readInteger(5).toInt());
        info.type = statement.readText(6).toString();
        const qlonglong columnSize = statement.readInteger(7).toLongLong();
        info.notNull = statement.readInteger(11).toInt() == SQL_NO_NULLS;
        info.defaultValue = statement.readText(13);
        // ODBC writes a default of NULL as the bare word NULL.
        if (info.defaultValue.toString().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            info.defaultValue = QVariant();
        // The name is a search pattern ('_' matches any character): keep only this table.
        if (tableName.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // A size already written in the type name wins: varchar(50) gives 50. Otherwise a text
        // type gets the reported size appended, so nvarchar with size 50 becomes nvarchar(50).
        // Sizes above 8000 belong to long texts and are left off.
        const QRegularExpressionMatch declared = declaredSize.match(info.type);
        if (declared.hasMatch()) {
            info.size = declared.captured(1).toInt();
        } else if (isTextSqlType(dataType) && columnSize > 0 && columnSize <= 8000) {
            info.size = int(columnSize);
            info.type += QStringLiteral("(%1)").arg(columnSize);
        }
        result << info;
    }
    return result;
}

// ---- SQL Server -----------------------------------------------------------------

QString odbcDriverName(const QString &library)
{
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return QString();
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QString found;
    SQLCHAR name[256];
    SQLCHAR attributes[4096];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (found.isEmpty()
        && SQL_SUCCEEDED(SQLDrivers(env, direction, name, SQLSMALLINT(sizeof name), &nameLength, attributes,
            SQLSMALLINT(sizeof attributes), &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        // "key=value" pairs, each ended by a zero byte.
        const int length = std::min<int>(attributesLength, int(sizeof attributes));
        const QList<QByteArray> pairs = QByteArray(reinterpret_cast<const char *>(attributes), length).split('\0');
        for (const QByteArray &pair : pairs) {
            if (!pair.toLower().startsWith("driver="))
                continue;
            // The driver's own file, wherever this system keeps its drivers.
            if (QFileInfo(QString::fromUtf8(pair.mid(7)).trimmed()).fileName() == library)
                found = QString::fromUtf8(reinterpret_cast<const char *>(name),
                    std::min<int>(nameLength, int(sizeof name) - 1));
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

QString sqlServerDriverName()
{
    return odbcDriverName(QStringLiteral("libtdsodbc.so"));
}

// Doubling the closing bracket keeps it part of the name: a]b becomes [a]]b]. Table and column
// names cannot be bound as parameters, so they go through here before entering SQL text.
QString quoteBracketIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

QString sqlServerConnectionString(
    const QString &server, const QString &catalog, const QString &user, const QString &password)
{
    // The server name comes from settings another program writes: only a
    // plain host name, an instance and a port pass, nothing that could be
    // read as further attributes.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([A-Za-z0-9][A-Za-z0-9.-]*)(?:\\\\([A-Za-z0-9_$]+))?(?:,([0-9]{1,5}))?")));
    const QRegularExpressionMatch match = pattern.match(server);
    // The pattern lets up to five digits through, so the range is checked as well: 70000 and 0 are
    // refused. Port 0 then simply means that none was given. The server db01,1433 ends as
    // Server=db01;Port=1433;.
    const int port = match.hasMatch() && match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    if (!match.hasMatch() || (match.hasCaptured(3) && (port < 1 || port > 65535)))
        throw DbError(DbErrCannotOpen, QStringLiteral("サーバー名 '%1' は使えません。").arg(server));

    QString host = match.captured(1);
    if (match.hasCaptured(2))
        host += QLatin1Char('\\') + match.captured(2);
    // Braced always: a driver name may hold blanks.
    QString driver = sqlServerDriverName();
    driver.replace(QLatin1Char('}'), QStringLiteral("}}"));
    QString text = QStringLiteral("Driver={%1};Server=%2;").arg(driver, odbcValue(host));
    if (port > 0)
        text += QStringLiteral("Port=%1;").arg(port);
    if (!catalog.isEmpty())
        text += QStringLiteral("Database=%1;").arg(odbcValue(catalog));
    // Both values go into one arg call, which fills the marks in a single pass; with two chained
    // calls, a user name containing %2 would be replaced by the password.
    text += QStringLiteral("UID=%1;PWD=%2;TDS_Version=7.3;ClientCharset=UTF-8;")
                .arg(odbcValue(user), odbcValue(password));
    return text;
}

std::shared_ptr<DbBackend> openSqlServer(
    const QString &server, const QString &catalog, const QString &user, const QString &password)
{
    // Built before the driver is checked, so an unusable server name is reported first. The text
    // is not used when no driver is found.
    const QString text = sqlServerConnectionString(server, catalog, user, password);
    if (sqlServerDriverName().isEmpty())
        throw DbError(DbErrProvider, QStringLiteral("プロバイダが見つかりません。"));
    return OdbcBackend::connect(text, password);
}

} // namespace platform
