/*
 * Turns table layouts into SQL and checks, creates, drops and copies tables on gConn, putting its
 * database work through RetryPolicy steps that end in a status. A RebuildTransaction enters itself
 * in s_active once its transaction has begun, and the write steps reach it there through
 * requireIntact, so the functions need no transaction argument. A rebuild therefore constructs the
 * object first, runs the steps and calls commit last; destroying it without a successful commit
 * rolls back. With no rebuild active the same functions run without that check.
 */
#include "TableMaintenance.h"

#include "ADODBMain.h"
#include "Database.h"
#include "RetryPolicy.h"
#include "SqliteBackend.h"

#include <QStringList>

using platform::DbError;

namespace TableMaintenance {

namespace {

// The rebuild whose transaction the write steps check; the program has one
// thread and runs one rebuild at a time.
RebuildTransaction *s_active = nullptr;

QString typeName(const ColumnDef &column)
{
    switch (column.type) {
    case ColumnType::Long:
        return QStringLiteral("LONG INTEGER");
    case ColumnType::Integer:
        return QStringLiteral("SHORT INTEGER");
    case ColumnType::Byte:
        return QStringLiteral("BYTE INTEGER");
    case ColumnType::YesNo:
        return QStringLiteral("YESNO INTEGER");
    case ColumnType::Text:
        // A size of 40 gives TEXT(40); 0 or a negative size gives TEXT(255).
        return QStringLiteral("TEXT(%1)").arg(column.size > 0 ? column.size : 255);
    case ColumnType::Memo:
        return QStringLiteral("LONGTEXT");
    case ColumnType::Date:
        return QStringLiteral("DATETIME");
    }
    return QString();
}

QString quotedText(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Chooses the literal form by the type held in the variant, so the layout must give its defaults
// in the intended type: the number 5 becomes 5, the text "5" becomes '5'. Null never gets here,
// because createTableSql leaves the DEFAULT clause out for it.
QString defaultLiteral(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits bring a double back to exactly the same value when the text is
        // read.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return quotedText(platform::toDbDateText(value.toDateTime()));
    case QMetaType::QDate:
        // A plain date is given midnight, so that it is written in the same text form as a date
        // with a time.
        return quotedText(platform::toDbDateText(QDateTime(value.toDate(), QTime(0, 0))));
    default:
        return quotedText(value.toString());
    }
}

// The caller's text ends with the opening full-width bracket; the closing one is added here after
// the table name.
QString operationText(const char *operation, const QString &table)
{
    return QString::fromUtf8(operation) + table + QStringLiteral("）");
}

} // namespace

// Quoting aside, a Long key column ID and a Text column Name of size 40 give: CREATE TABLE T (ID
// LONG INTEGER NOT NULL, Name TEXT(40), CONSTRAINT PrimaryKey PRIMARY KEY (ID)).
QString createTableSql(const QString &table, const TableLayout &layout)
{
    QStringList parts;
    for (const ColumnDef &column : layout.columns) {
        QString part = platform::quoteIdentifier(column.name) + QLatin1Char(' ') + typeName(column);
        // NOT NULL has to be spelled out: SQLite accepts Null in a primary key unless the column's
        // type is exactly INTEGER, and LONG INTEGER is not.
        if (!layout.keyColumn.isEmpty() && column.name.compare(layout.keyColumn, Qt::CaseInsensitive) == 0)
            part += QStringLiteral(" NOT NULL");
        if (!column.defaultValue.isNull())
            part += QStringLiteral(" DEFAULT ") + defaultLiteral(column.defaultValue);
        parts << part;
    }
    // Named, because SQLite keeps index names per file: an unnamed or
    // separately created index "PrimaryKey" would clash between tables.
    if (!layout.keyColumn.isEmpty())
        parts << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (%1)")
                     .arg(platform::quoteIdentifier(layout.keyColumn));
    // Both texts go in through one arg call, so a percent sign followed by a digit inside a name
    // or default is not taken for a placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(platform::quoteIdentifier(table), parts.join(QStringLiteral(", ")));
}

QString checkErrorText(const QString &table)
{
    return operationText("テーブルチェックエラー（", table);
}

QString createErrorText(const QString &table)
{
    return operationText("テーブル作成エラー（", table);
}

QString deleteErrorText(const QString &table)
{
    return operationText("テーブル削除エラー（", table);
}

QString importErrorText(const QString &table)
{
    return operationText("テーブルへのインポートエラー（", table);
}

bool hasTable(platform::DbConnection &conn, const QString &table)
{
    return conn.tableNames().contains(table, Qt::CaseInsensitive);
}

qint16 tableStatus(const QString &table, const QString &probeColumn)
{
    MainDbWork db;
    // A database that cannot be opened also counts as done, so that no rebuild starts on it.
    if (!db.isOpen())
        return StatusDone;
    qint16 status = StatusMissing;
    RetryPolicy policy(checkErrorText(table));
    const bool asked = policy.run([&] {
        // Each repeat sets the status afresh, since an earlier try may have failed after it was
        // already changed.
        if (!hasTable(*gConn, table)) {
            status = StatusMissing;
            return;
        }
        // The table counts as older until the probe column turns up among its columns.
        status = StatusOlderLayout;
        for (const platform::ColumnInfo &column : gConn->columns(table)) {
            if (column.name.compare(probeColumn, Qt::CaseInsensitive) == 0)
                status = StatusDone;
        }
    });
    return asked ? status : StatusDone;
}

qint16 createTable(const QString &table, const TableLayout &layout)
{
    MainDbWork db;
    if (!db.isOpen())
        return StatusNotDone;
    const QString sql = createTableSql(table, layout);
    RetryPolicy policy(createErrorText(table));
    const bool done = policy.run([&] {
        // Checked inside the retried step, so that each repeat asks again before it writes.
        RebuildTransaction::requireIntact();
        gConn->execute(sql);
    });
    return done ? StatusDone : StatusNotDone;
}

qint16 deleteTable(const QString &table)
{
    MainDbWork db;
    if (!db.isOpen())
        return StatusNotDone;
    RetryPolicy policy(deleteErrorText(table));
    const bool done = policy.run([&] {
        RebuildTransaction::requireIntact();
        // Looked up on every try, so a table that is already gone ends as StatusDone instead of an
        // error.
        if (hasTable(*gConn, table))
            gConn->execute(QStringLiteral("DROP TABLE ") + platform::quoteIdentifier(table));
    });
    return done ? StatusDone : StatusNotDone;
}

qint16 copyTable(const QString &source, const QString &destination, const QString &operationText)
{
    MainDbWork db;
    if (!db.isOpen())
        return StatusNotDone;
    RetryPolicy policy(operationText);
    std::unique_ptr<platform::Recordset> dst;
    std::unique_ptr<platform::Recordset> src;
    // The destination first: a missing one fails before anything is read.
    if (!policy.run([&] {
            dst = gConn->openRecordset(QStringLiteral("SELECT * FROM ") + destination, {},
                platform::CursorType::Dynamic, platform::LockType::Pessimistic);
        }))
        return StatusNotDone;
    // Read over the same connection, so the copy also sees rows that the running transaction has
    // not committed yet.
    if (!policy.run(
            [&] { src = gConn->openRecordset(QStringLiteral("SELECT * FROM ") + platform::quoteIdentifier(source)); }))
        return StatusNotDone;
    // The source's columns drive the copy; an empty source skips the loop and gives StatusDone.
    const QStringList fields = src->fieldNames();
    for (; !src->eof(); src->moveNext()) {
        const bool stored = policy.run([&] {
            RebuildTransaction::requireIntact();
            dst->addNew();
            for (const QString &field : fields) {
                // A Null comes back typed, and a typed Null would be stored
                // as the empty text; an untyped one is stored as Null.
                const QVariant value = src->value(field);
                dst->setValue(field, value.isNull() ? QVariant() : value);
            }
            dst->update();
        });
        if (!stored) {
            // Drops the half-filled new row, so that it is not left pending on the recordset.
            dst->cancelUpdate();
            return StatusNotDone;
        }
    }
    return StatusDone;
}

// ---- RebuildTransaction ---------------------------------------------------------

RebuildTransaction::RebuildTransaction(const QString &operationText)
    : m_operation(operationText)
{
    // Remembered apart from m_open, because the counted open must be given back even when the
    // transaction could not be begun.
    m_counted = OpenMainDB();
    if (!m_counted)
        return;
    // A shared hold of its own, so that commit, rollback and the check work on the connection
    // where the transaction was begun.
    m_conn = gConn;
    RetryPolicy policy(m_operation);
    m_open = policy.run([&] { m_conn->beginTrans(); });
    if (m_open)
        s_active = this;
}

RebuildTransaction::~RebuildTransaction()
{
    // An object whose transaction never began is not registered, and must not clear another's
    // entry.
    if (s_active == this)
        s_active = nullptr;
    // Still set when commit was never called or did not succeed. The rollback comes before
    // CloseMainDB, while the counted open still holds the database.
    if (m_open) {
        try {
            m_conn->rollbackTrans();
        } catch (const DbError &) {
            // Already undone by the engine; nothing more to take back.
        }
    }
    if (m_counted)
        CloseMainDB();
}

qint16 RebuildTransaction::commit()
{
    if (!m_open)
        return StatusNotDone;
    RetryPolicy policy(m_operation);
    if (!policy.run([&] {
            // Checked first, so that a cancelled transaction is reported as lost and not taken for
            // a finished rebuild.
            verify();
            m_conn->commitTrans();
        }))
        return StatusNotDone;
    // Cleared only after the commit went through; until then the destructor must still roll back.
    m_open = false;
    if (s_active == this)
        s_active = nullptr;
    return StatusDone;
}

void RebuildTransaction::requireIntact()
{
    if (s_active)
        s_active->verify();
}

void RebuildTransaction::verify() const
{
    const auto lost = [] {
        return DbError(ErrTransactionLost,
            QStringLiteral("トランザクションが取り消されました。テーブルの再作成を続けられません。"));
    };
    // A closed connection has taken its transaction with it, so there is nothing left to ask.
    if (!m_conn || !m_conn->isOpen())
        throw lost();
    // The engine refuses to begin a transaction inside one; if it agrees,
    // ours is gone, and the one just begun is given back at once.
    try {
        // Here the error is the good answer: it leads to the plain return, while a BEGIN that
        // succeeds leads to the throw below.
        m_conn->execute(QStringLiteral("BEGIN"));
    } catch (const DbError &) {
        return;
    }
    // A failure of this ROLLBACK is passed over, because the loss is reported either way.
    try {
        m_conn->execute(QStringLiteral("ROLLBACK"));
    } catch (const DbError &) {
    }
    throw lost();
}


} // namespace TableMaintenance
