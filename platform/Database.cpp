/*
 * Runs SQL through whichever engine the connection text selects and hands the rows back as an
 * in-memory Recordset. DbConnection::open must come first: it parses the text and installs a
 * backend, which openRecordset then shares with each Recordset it makes. Moves and reads work on
 * the fetched rows alone, while update and deleteCurrent go to the backend by row key and then
 * adjust the local copy. Failures surface as DbError, and DbTransaction ties a begin to a commit
 * or rollback by scope.
 */
#include "Database.h"

#include "AccessBackend.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// m_what is built from the member description, because d has been moved from by then; this relies
// on description being declared before m_what.
DbError::DbError(int n, QString d)
    : number(n)
    , description(std::move(d))
    , m_what(QStringLiteral("[%1] %2").arg(n).arg(description).toUtf8())
{
}

const char *DbError::what() const noexcept
{
    // The bytes belong to the error object, so the pointer stays valid as long as the error does.
    return m_what.constData();
}

QString toDbDateText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime fromDbDate(const QVariant &value)
{
    // A database Null becomes an invalid QDateTime rather than an error.
    if (value.isNull() || !value.isValid())
        return QDateTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    // A format must match the whole text, so the loop tries them in turn; "2024/03/05" fails the
    // first six and matches the last, giving midnight of that day.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd", "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

// ---- Recordset ------------------------------------------------------------------

Recordset::Recordset(RowSet rows, std::shared_ptr<DbBackend> backend, QString table, bool writable)
    : m_rows(std::move(rows))
    , m_backend(std::move(backend))
    , m_table(std::move(table))
    , m_writable(writable)
{
}

void Recordset::moveFirst()
{
    m_position = 0;
}

void Recordset::moveNext()
{
    // The position stops at the row count, one past the last row, which is what eof() tests. With
    // three rows it ranges from -1 to 3.
    if (m_position < m_rows.rows.size())
        ++m_position;
}

void Recordset::movePrevious()
{
    // Stops at -1, the position bof() reports; a following moveNext returns to row 0.
    if (m_position >= 0)
        --m_position;
}

void Recordset::moveLast()
{
    m_position = int(m_rows.rows.size()) - 1;
    if (m_position < 0)
        m_position = 0;
}

// The first column that matches without regard to case wins, so a query returning two columns of
// one name reaches only the first. Unlike hasField, a miss throws.
int Recordset::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_rows.columns.size(); ++i) {
        if (m_rows.columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw DbError(DbErrItemNotFound, QStringLiteral("要求された名前または序数に対応する項目がコレクションで見つかりません。(%1)").arg(name));
}

bool Recordset::hasField(const QString &name) const
{
    for (const QString &column : m_rows.columns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Recordset::requireRow() const
{
    // A row being added lives in m_newRow, outside the fetched rows, so it needs no current
    // position, even in an empty recordset.
    if (!m_adding && (bof() || eof()))
        throw DbError(DbErrNoCurrentRow, QStringLiteral("BOF と EOF のいずれかが True になっているか、または現在のレコードが削除されています。"));
}

void Recordset::requireWritable() const
{
    if (!m_writable)
        throw DbError(DbErrReadOnly, QStringLiteral("データベースまたはオブジェクトは読み取り専用なので、更新できません。"));
}

QVariant Recordset::value(const QString &name) const
{
    const int index = columnIndex(name);
    requireRow();
    return m_adding ? m_newRow.at(index) : m_rows.rows.at(m_position).at(index);
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    // The checks come before any change, so a throw leaves both the row and its change marks as
    // they were.
    const int index = columnIndex(name);
    requireWritable();
    requireRow();
    // The marks are empty until the first edit; they must match the columns one for one before
    // being indexed.
    if (m_changed.size() != m_rows.columns.size())
        m_changed = QVector<bool>(m_rows.columns.size(), false);
    if (m_adding)
        m_newRow[index] = value;
    else
        m_rows.rows[m_position][index] = value;
    m_changed[index] = true;
}

void Recordset::addNew()
{
    requireWritable();
    m_adding = true;
    // Default QVariants stand for Null until setValue fills them.
    m_newRow = QVector<QVariant>(m_rows.columns.size());
    m_changed = QVector<bool>(m_rows.columns.size(), false);
}

void Recordset::update()
{
    // Nothing set and no new row: nothing to store, on any recordset.
    if (!m_adding && !m_changed.contains(true))
        return;
    requireWritable();
    QStringList columns;
    QVariantList values;
    // Only columns that were set are sent, so an edit of one field does not rewrite the others.
    for (int i = 0; i < m_changed.size(); ++i) {
        if (m_changed.at(i)) {
            columns << m_rows.columns.at(i);
            values << (m_adding ? m_newRow.at(i) : m_rows.rows.at(m_position).at(i));
        }
    }
    if (m_adding) {
        // The insert runs before the local lists grow. If it throws, m_adding and the marks stay,
        // so update can be tried again or cancelUpdate called.
        const QVariant key = m_backend->insertRow(m_table, columns, values);
        m_rows.rows.append(m_newRow);
        // keys must stay parallel to rows, since later updates and deletes look up the key by row
        // position.
        m_rows.keys.append(key);
        m_position = int(m_rows.rows.size()) - 1;
        m_adding = false;
    } else if (!columns.isEmpty()) {
        requireRow();
        m_backend->updateRow(m_table, m_rows.keys.at(m_position), columns, values);
    }
    m_changed = QVector<bool>(m_rows.columns.size(), false);
}

void Recordset::cancelUpdate()
{
    m_adding = false;
    m_changed = QVector<bool>(m_rows.columns.size(), false);
}

void Recordset::deleteCurrent()
{
    requireWritable();
    requireRow();
    // The stored row goes first; should that throw, the local copy still holds it. Afterwards the
    // position is unchanged and so names the following row: deleting row 1 of rows 0 to 2 leaves
    // the former row 2 current, and deleting the last row gives EOF.
    m_backend->deleteRow(m_table, m_rows.keys.at(m_position));
    m_rows.rows.remove(m_position);
    m_rows.keys.remove(m_position);
}

void Recordset::close()
{
    // Emptying the rows makes bof() and eof() both true; the backend is only released here, as the
    // connection may still be using it.
    m_rows = RowSet();
    m_backend.reset();
    m_position = 0;
    m_adding = false;
}

// ---- DbConnection ---------------------------------------------------------------

DbConnection::DbConnection() = default;

DbConnection::~DbConnection()
{
    close();
}

QMap<QString, QString> DbConnection::parseConnectionString(const QString &text)
{
    // A value may be quoted with " or ' (the quote doubled inside), so that a
    // path holding ";" stays one value.
    QMap<QString, QString> parts;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        // A semicolon before the next equals sign ends a part that has no value. In
        // "abc;Provider=x" the semicolon is at 3 and the equals sign at 12, so scanning resumes at
        // 4.
        if (eq < 0 || (semicolon >= 0 && semicolon < eq)) {
            if (semicolon < 0)
                break;
            i = semicolon + 1; // a part without "=" is passed over
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar quote = text.at(j++);
            for (; j < n; ++j) {
                if (text.at(j) == quote) {
                    // Two quotes in a row stand for one in the value; a single one ends it. Thus
                    // "a;b""c" in double quotes reads as a;b"c.
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text.at(j);
            }
            // Text between the closing quote and the next semicolon is dropped. An unclosed quote
            // takes everything to the end.
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            i = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (end < 0 ? n : end) - j).trimmed();
            i = end < 0 ? n : end + 1;
        }
        // A key given twice keeps its last value.
        if (!key.isEmpty())
            parts.insert(key, value);
    }
    return parts;
}

QString DbConnection::quoteValue(const QString &value)
{
    // Outer blanks need quotes as well, because the parser trims unquoted values.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
        && value.trimmed() == value)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DbConnection::dataSourceText(const QString &path)
{
    return QStringLiteral("Data Source=") + quoteValue(path);
}

QString DbConnection::dataSourcePath(const QString &text)
{
    return parseConnectionString(text).value(QStringLiteral("data source"));
}

void DbConnection::open()
{
    // The old backend goes first, so a failed open leaves the connection closed, not on the
    // previous database.
    close();
    const QMap<QString, QString> parts = parseConnectionString(m_connectionString);
    const QString provider = parts.value(QStringLiteral("provider")).toLower();
    const QString source = parts.value(QStringLiteral("data source"));
    // Matching the prefix accepts any version suffix, such as ".4.0".
    if (provider.startsWith(QLatin1String("microsoft.jet.oledb"))) {
        if (source.isEmpty() || !QFile::exists(source))
            throw DbError(DbErrCannotOpen, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(source));
        // The file's content, not its extension, picks the engine.
        m_backend = isAccessFile(source) ? openAccessFile(source) : openSqliteFile(source, false);
    } else if (provider.startsWith(QLatin1String("sqloledb"))) {
        m_backend = openSqlServer(source, parts.value(QStringLiteral("initial catalog")),
                                  parts.value(QStringLiteral("user id")), parts.value(QStringLiteral("password")));
    } else {
        throw DbError(DbErrProvider, QStringLiteral("プロバイダが見つかりません。"));
    }
}

void DbConnection::close()
{
    if (m_backend) {
        m_backend->close();
        m_backend.reset();
    }
}

void DbConnection::adopt(std::shared_ptr<DbBackend> backend)
{
    close();
    m_backend = std::move(backend);
}

namespace {

// A recordset written back names one table: "SELECT * FROM T [WHERE ...]".
QString writableTable(const QString &sql)
{
    // Accepts "select * from [Orders] where Id = ?" and captures Orders without the brackets. A
    // column list, a join or a second table does not match, since such rows could not be traced to
    // one table.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?(\\s+(WHERE|ORDER)\\b.*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// The cursor type has no effect: the backend returns the whole result as a RowSet whichever is
// asked for.
std::unique_ptr<Recordset> DbConnection::openRecordset(const QString &sql, const QVariantList &params, CursorType,
                                                       LockType lock)
{
    if (!m_backend)
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    const bool writable = lock != LockType::ReadOnly;
    QString table;
    if (writable) {
        // Tested before the query runs, so an unsuitable statement is refused without reaching the
        // database.
        table = writableTable(sql);
        if (table.isEmpty())
            throw DbError(DbErrNotUpdatable, QStringLiteral("現在のレコードセットは更新をサポートしていません。"));
    }
    RowSet rows = m_backend->query(sql, params, table);
    // On a read-only backend a writable lock still opens, but the recordset reports itself not
    // writable and edits throw DbErrReadOnly.
    return std::make_unique<Recordset>(std::move(rows), m_backend, table, writable && !m_backend->readOnly());
}

int DbConnection::execute(const QString &sql, const QVariantList &params)
{
    if (!m_backend)
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    return m_backend->execute(sql, params);
}

QStringList DbConnection::tableNames()
{
    if (!m_backend)
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    return m_backend->tableNames();
}

QList<ColumnInfo> DbConnection::columns(const QString &table)
{
    if (!m_backend)
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    return m_backend->columns(table);
}

void DbConnection::beginTrans()
{
    if (!m_backend)
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    m_backend->beginTransaction();
}

void DbConnection::commitTrans()
{
    if (!m_backend)
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    m_backend->commitTransaction();
}

void DbConnection::rollbackTrans()
{
    // A closed connection is passed over in silence, unlike begin and commit, as there is nothing
    // left to roll back.
    if (m_backend)
        m_backend->rollbackTransaction();
}

// Keeps a reference, so the connection must outlive this object.
DbTransaction::DbTransaction(DbConnection &connection)
    : m_connection(connection)
{
    m_connection.beginTrans();
    m_open = true;
}

DbTransaction::~DbTransaction()
{
    if (m_open) {
        // An exception leaving a destructor would end the program, so a DbError from the rollback
        // stops here.
        try {
            m_connection.rollbackTrans();
        } catch (const DbError &) {
            // Nothing more can be undone here.
        }
    }
}

void DbTransaction::commit()
{
    m_connection.commitTrans();
    // Cleared only after the commit returns; if it throws, the destructor still rolls back.
    m_open = false;
}

bool DbConnection::readOnly() const
{
    return m_backend && m_backend->readOnly();
}

std::optional<QByteArray> readPlainFileHead(const QString &path, qint64 count)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<QByteArray> head;
    // The check is made on the open descriptor, so it concerns the very file that is read, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        QByteArray bytes(count, Qt::Uninitialized);
        qint64 got = 0;
        while (got < count) {
            // One read may deliver less than asked, so it repeats until count, end of file or an
            // error; a signal merely retries.
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(count - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // A short file gives a short array and an empty one an empty array; nullopt means it could
        // not be opened or is not a regular file.
        bytes.truncate(got);
        head = bytes;
    }
    ::close(fd);
    return head;
}

bool isAccessFile(const QString &path)
{
    const std::optional<QByteArray> read = readPlainFileHead(path, 32);
    if (!read)
        return false;
    const QByteArray &head = *read;
    // The mark is 15 bytes long after 4 leading bytes, hence at least 19 bytes.
    const bool jet
        = head.size() >= 19 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
    return jet || isAccessStandIn(path);
}

} // namespace platform
