#include "SqliteBackend.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {

size_t qHash(const SqliteFileKey &key, size_t seed)
{
    return qHashMulti(seed, key.device, key.inode, key.size, key.modified, key.changed);
}

namespace {

const QString kRowIdColumn = QStringLiteral("__rowid__");
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteIoErrRead = 266; // SQLITE_IOERR_READ

using FileKey = SqliteFileKey;

constexpr qint64 kSecond = 1000000000;
QAtomicInteger<qint64> g_fileTimeStep = 0;

// SQLITE_CORRUPT and SQLITE_NOTADB, in any of their extended forms. The
// engine says the same of a read the disk refused (EIO), so a statement's
// report alone proves nothing about the file.
bool reportsDamage(const QSqlError &error)
{
    bool ok = false;
    const int number = error.nativeErrorCode().toInt(&ok);
    return ok && ((number & 0xFF) == 11 || (number & 0xFF) == 26);
}

// SQLITE_IOERR_READ, and SQLITE_IOERR_CORRUPTFS, which the engine gives for
// a read the system refused with EIO where no statement turns it into the
// damage report.
bool reportsRefusedRead(const QSqlError &error)
{
    bool ok = false;
    const int number = error.nativeErrorCode().toInt(&ok);
    return ok && (number == 266 || number == 8458);
}

// SQLITE_IOERR, in any of its extended forms.
bool reportsIoError(const QSqlError &error)
{
    bool ok = false;
    const int number = error.nativeErrorCode().toInt(&ok);
    return ok && (number & 0xFF) == 10;
}

// Whether the system refused a read (or a lock) of the database file on this
// connection: what the engine then says of the pages is not about them.
bool systemCallFailed(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    int lastErrno = 0;
    return connection && sqlite3_file_control(connection, "main", SQLITE_FCNTL_LAST_ERRNO, &lastErrno) == SQLITE_OK
        && lastErrno != 0;
}

// The file on disk as it stands now, whatever name it was opened by; an
// empty key for a database that has no file.
FileKey fileKey(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || path == QLatin1String(":memory:") || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileKey key {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * kSecond + st.st_mtim.tv_nsec,
        qint64(st.st_ctim.tv_sec) * kSecond + st.st_ctim.tv_nsec};
    if (const qint64 step = g_fileTimeStep.loadRelaxed(); step > 0) {
        key.modified -= key.modified % step;
        key.changed -= key.changed % step;
    }
    return key;
}

// A file system that keeps whole seconds (FAT, many network shares) shows a
// later change within the same second as the same state.
bool timesFinerThanASecond(const FileKey &key)
{
    return key.modified % kSecond != 0;
}

// A damaged file is known by what its content depends on: a change of its
// permissions or of its links alone does not make it sound again.
FileKey damageKey(FileKey key)
{
    key.changed = 0;
    return key;
}

// Files found damaged in this run and files found intact, each as it stood
// on disk: nothing writes into a damaged file, so it stays as it was found,
// while a file put in its place (a restored copy) is another file.
QMutex g_filesMutex;
QSet<FileKey> g_damagedFiles;
QSet<FileKey> g_intactFiles;
int g_intactChecks = 0;

bool knownIntact(const FileKey &key)
{
    QMutexLocker locker(&g_filesMutex);
    return !key.isNull() && g_intactFiles.contains(key);
}

void recordDamaged(const FileKey &key)
{
    if (key.isNull())
        return;
    QMutexLocker locker(&g_filesMutex);
    g_damagedFiles.insert(damageKey(key));
    g_intactFiles.remove(key);
}

void forgetIntact(const FileKey &key)
{
    QMutexLocker locker(&g_filesMutex);
    g_intactFiles.remove(key);
}

DbError toDbError(const QSqlError &error)
{
    bool ok = false;
    int number = error.nativeErrorCode().toInt(&ok);
    if (ok && (number & 0xFF) == 8) // SQLITE_READONLY, in any of its extended forms
        return DbError(DbErrReadOnly, error.text());
    if (!ok || number == 0)
        number = 3146; // the general database error
    DbError failed(number, error.text());
    failed.ioFailure = reportsIoError(error);
    return failed;
}

DbError damagedError()
{
    return DbError(kSqliteCorrupt, QStringLiteral("データベースファイルが壊れています。(database disk image is malformed)"));
}

// A read of the file that failed (a disk, a USB stick or a share that did not
// answer), not known to be damage: the next try may well read it.
DbError unreadError()
{
    DbError failed(kSqliteIoErrRead, QStringLiteral("データベースファイルを読み取れませんでした。(disk I/O error)"));
    failed.ioFailure = true;
    return failed;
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
    m_path = database().databaseName();
    guardDamage();
}

int SqliteBackend::intactChecksRun()
{
    QMutexLocker locker(&g_filesMutex);
    return g_intactChecks;
}

void SqliteBackend::setFileTimeStep(qint64 nanoseconds)
{
    g_fileTimeStep.storeRelaxed(nanoseconds);
}

qint64 SqliteBackend::dataVersion()
{
    // Moves whenever another connection, of this program or any other, has
    // committed to the file since this one last looked.
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("PRAGMA data_version")) && query.next())
        return query.value(0).toLongLong();
    return -1;
}

void SqliteBackend::startWork()
{
    m_startKey = fileKey(m_path);
    m_startIntact = knownIntact(m_startKey);
    m_startDataVersion = m_startIntact ? dataVersion() : -1;
}

void SqliteBackend::beforeWrite()
{
    // Inside a transaction the state it started from is the one that counts.
    if (!m_inTransaction)
        startWork();
}

void SqliteBackend::afterCommit(const SqliteFileKey &beforeCommit)
{
    // What this program itself committed onto a file known intact is known
    // intact too: the next open need not read the whole file again. That
    // holds only when the file just before the commit was still the state the
    // work started from, nobody else committed meanwhile, and the file
    // system's times would show a later change; otherwise the next open
    // checks the whole file.
    if (!m_startIntact)
        return;
    m_startIntact = false;
    if (beforeCommit != m_startKey)
        return;
    const FileKey key = fileKey(m_path);
    if (key.isNull() || !timesFinerThanASecond(key) || isDamaged())
        return;
    if (m_startDataVersion < 0 || dataVersion() != m_startDataVersion)
        return;
    QMutexLocker locker(&g_filesMutex);
    g_intactFiles.insert(key);
}

void SqliteBackend::afterWrite()
{
    // A statement outside a transaction commits on its own.
    if (!m_inTransaction)
        afterCommit(m_startKey);
}

bool SqliteBackend::isDamaged() const
{
    return isDamagedFile(m_path);
}

bool SqliteBackend::isDamagedFile(const QString &path)
{
    const FileKey key = fileKey(path);
    if (key.isNull())
        return false;
    QMutexLocker locker(&g_filesMutex);
    return g_damagedFiles.contains(damageKey(key));
}

void SqliteBackend::guardDamage()
{
    if (m_queryOnly || m_connectionName.isEmpty() || !isDamaged())
        return;
    // Any later change would be built on pages that can no longer be trusted.
    QSqlQuery pragma(database());
    m_queryOnly = pragma.exec(QStringLiteral("PRAGMA query_only = 1"));
}

SqliteBackend::~SqliteBackend()
{
    close();
}

QSqlDatabase SqliteBackend::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

namespace {

// A connection of its own to the database, opened with the options given,
// with nothing read yet but the file's header; an empty name and the error
// when it cannot open (the connection is removed again).
QString addConnection(const QString &database, const QString &options, QSqlError &error)
{
    const QString name = SqliteBackend::newConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(database);
    db.setConnectOptions(options);
    if (db.open())
        return name;
    error = db.lastError();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    return QString();
}

QString addOpenConnection(const QString &database, const QString &options)
{
    QSqlError error;
    const QString name = addConnection(database, options, error);
    if (name.isEmpty())
        throw toDbError(error);
    return name;
}

} // namespace

std::shared_ptr<SqliteBackend> SqliteBackend::openMemory()
{
    return std::make_shared<SqliteBackend>(addOpenConnection(QStringLiteral(":memory:"), QString()), false);
}

namespace {

enum class Verdict {
    Intact,
    Damaged,
    // The check could not read the file (the system refused a read, the file
    // stayed locked): nothing is known of its pages.
    Unread,
};

// The whole-file check, on a connection that has read nothing of the file
// yet, so that every page comes from the disk: the schema, then every page,
// and every index compared with its table (a stale index page, an old copy
// of it put back, reads short without any error, so a patient's
// examinations would silently go missing and the next save build on it).
Verdict readWhole(QSqlDatabase &db)
{
    QSqlQuery check(db);
    const bool ran = check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
        && check.exec(QStringLiteral("PRAGMA integrity_check(1)")) && check.next();
    const bool intact = ran && check.value(0).toString() == QLatin1String("ok");
    const QSqlError error = check.lastError();
    check = QSqlQuery();
    if (intact)
        return Verdict::Intact;
    // Pages the disk would not hand over look damaged to the engine; they are
    // judged by a later check that reads them.
    if (systemCallFailed(db) || (!ran && !reportsDamage(error)))
        return Verdict::Unread;
    return Verdict::Damaged;
}

// A file opened for writing is checked once in each state it is found in, so
// that a damaged page is known before anything writes beside it; again, when
// a statement has reported damage.
Verdict checkIntact(QSqlDatabase &db, const QString &path, bool again)
{
    const FileKey key = fileKey(path);
    if (key.isNull())
        return Verdict::Unread;
    {
        QMutexLocker locker(&g_filesMutex);
        if (g_damagedFiles.contains(damageKey(key)))
            return Verdict::Damaged;
        if (!again && g_intactFiles.contains(key))
            return Verdict::Intact;
    }
    const Verdict verdict = readWhole(db);
    {
        QMutexLocker locker(&g_filesMutex);
        ++g_intactChecks;
    }
    // A check only counts for the state it read: the file may have changed
    // under it. Where the file system keeps whole seconds, a later change
    // within the same second would look like the state checked, so every
    // open there checks again. A check that could not read the file leaves
    // it to the next open to read it whole.
    switch (verdict) {
    case Verdict::Damaged:
        recordDamaged(key);
        break;
    case Verdict::Intact:
        if (fileKey(path) == key && timesFinerThanASecond(key)) {
            QMutexLocker locker(&g_filesMutex);
            g_intactFiles.insert(key);
        }
        break;
    case Verdict::Unread:
        forgetIntact(key);
        break;
    }
    return verdict;
}

// The engine reports a page it could not read in the same words as a
// damaged one. Only the whole-file check, on a connection of its own, tells
// them apart.
Verdict checkAgain(const QString &path)
{
    if (SqliteBackend::isDamagedFile(path))
        return Verdict::Damaged;
    QString name;
    try {
        name = addOpenConnection(path, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    } catch (const DbError &) {
        return Verdict::Unread;
    }
    Verdict verdict = Verdict::Unread;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        verdict = checkIntact(db, path, true);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return verdict;
}

void removeConnection(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString openOptions(bool readOnly)
{
    return readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
}

enum class Opening {
    Ready,
    // No database, or a locked one, or one whose first pages the check found
    // damaged (see openDamagedSqliteFile): the error says which.
    Refused,
    // A read the system refused, or a report of damage the check does not
    // bear out: the file is known neither damaged nor sound.
    Unread,
};

// The reading every open makes: the journal mode and the schema, and for a
// connection that writes, the whole-file check of a state not known yet.
Opening readOpening(QSqlDatabase &db, const QString &path, bool readOnly, QSqlError &error)
{
    // One file is the whole database: no write-ahead log beside it.
    // A file that is not a database fails here, at its first read.
    QSqlQuery first(db);
    if (!first.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))
        || !first.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        error = first.lastError();
    first = QSqlQuery();
    if (!error.isValid())
        return readOnly || checkIntact(db, path, false) != Verdict::Unread ? Opening::Ready : Opening::Unread;
    if (reportsRefusedRead(error) || (reportsDamage(error) && checkAgain(path) != Verdict::Damaged))
        return Opening::Unread;
    return Opening::Refused;
}

} // namespace

DbError SqliteBackend::failure(const QSqlError &error)
{
    if (reportsRefusedRead(error))
        return unreadError();
    if (!reportsDamage(error))
        return toDbError(error);
    // Without a file no disk can have failed.
    if (m_path.isEmpty() || m_path == QLatin1String(":memory:"))
        return damagedError();
    if (checkAgain(m_path) != Verdict::Damaged)
        return unreadError();
    // "Not a database" says the same of a member's file: it is damaged.
    guardDamage();
    return damagedError();
}

void SqliteBackend::redoOpening()
{
    // The work the file was opened for fails with the read that failed, as
    // it does when a read of its own fails: told, not passed over.
    if (!m_openingTold) {
        m_openingTold = true;
        throw unreadError();
    }
    if (m_connectionName.isEmpty()) {
        QSqlError error;
        m_connectionName = addConnection(m_path, openOptions(m_readOnly), error);
        if (m_connectionName.isEmpty())
            throw reportsIoError(error) ? unreadError() : toDbError(error);
    }
    QSqlDatabase db = database();
    QSqlError error;
    switch (readOpening(db, m_path, m_readOnly, error)) {
    case Opening::Ready:
        m_openingToRedo = false;
        guardDamage();
        return;
    case Opening::Refused:
        if (isDamaged()) {
            guardDamage();
            throw damagedError();
        }
        throw DbError(DbErrCannotOpen, error.text());
    case Opening::Unread:
        throw unreadError();
    }
}

std::shared_ptr<DbBackend> openSqliteFile(const QString &path, bool readOnly)
{
    // Never create a database: a missing file is an error of its own.
    if (!QFileInfo(path).isFile())
        throw DbError(DbErrCannotOpen, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(path));
    QSqlError error;
    QString name = addConnection(path, openOptions(readOnly), error);
    // Opening reads the file's header: only a refused read fails it so.
    if (name.isEmpty() && !reportsIoError(error))
        throw toDbError(error);
    if (!name.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        const Opening opening = readOpening(db, path, readOnly, error);
        db = QSqlDatabase();
        if (opening == Opening::Ready)
            return std::make_shared<SqliteBackend>(name, readOnly);
        removeConnection(name);
        name.clear();
        if (opening == Opening::Refused)
            throw DbError(DbErrCannotOpen, error.text());
    }
    // A read failed: the file cannot count as one that cannot be opened, nor
    // be written before it has been read. A reader just fails. A connection
    // opened for work is handed over all the same: its first use fails with
    // the read error, so that the work in hand (a save) fails as it does when
    // a read of its own fails, and keeps what was typed; each later use
    // makes the open's reading again until it goes through.
    if (readOnly)
        throw unreadError();
    auto backend = std::make_shared<SqliteBackend>(QString(), readOnly);
    backend->m_path = path;
    backend->m_openingToRedo = true;
    return backend;
}

std::shared_ptr<DbBackend> openDamagedSqliteFile(const QString &path)
{
    if (!SqliteBackend::isDamagedFile(path))
        throw DbError(DbErrCannotOpen, QStringLiteral("ファイル '%1' を開けません。").arg(path));
    // The backend makes the connection refuse every change from the start.
    return std::make_shared<SqliteBackend>(addOpenConnection(path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")), false);
}

void SqliteBackend::close()
{
    m_closed = true;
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

void SqliteBackend::requireOpen()
{
    if (m_closed || (m_connectionName.isEmpty() && !m_openingToRedo))
        throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    if (m_openingToRedo)
        redoOpening();
}

void SqliteBackend::requireWritable()
{
    if (m_readOnly)
        throw DbError(DbErrReadOnly, QStringLiteral("データベースまたはオブジェクトは読み取り専用なので、更新できません。"));
    if (isDamaged()) {
        guardDamage();
        throw damagedError();
    }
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
        throw failure(query.lastError());
    bindAll(query, params);
    if (!query.exec())
        throw failure(query.lastError());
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
    // next() also ends on a failed read: never take that for the last row.
    if (query.lastError().isValid())
        throw failure(query.lastError());
    return rows;
}

int SqliteBackend::execute(const QString &sql, const QVariantList &params)
{
    requireOpen();
    guardDamage();
    beforeWrite();
    QSqlQuery query(database());
    if (!query.prepare(sql))
        throw failure(query.lastError());
    bindAll(query, params);
    if (!query.exec()) {
        // A change refused because the file is damaged says so.
        if (m_queryOnly)
            throw damagedError();
        throw failure(query.lastError());
    }
    afterWrite();
    return query.numRowsAffected();
}

QVariant SqliteBackend::insertRow(const QString &table, const QStringList &columns, const QVariantList &values)
{
    requireOpen();
    requireWritable();
    beforeWrite();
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
        throw failure(query.lastError());
    bindAll(query, values);
    if (!query.exec())
        throw failure(query.lastError());
    afterWrite();
    return query.lastInsertId();
}

void SqliteBackend::updateRow(const QString &table, const QVariant &key, const QStringList &columns,
                              const QVariantList &values)
{
    requireOpen();
    requireWritable();
    beforeWrite();
    QStringList sets;
    for (const QString &c : columns)
        sets << quoteIdentifier(c) + QStringLiteral("=?");
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteIdentifier(table), sets.join(QLatin1Char(',')))))
        throw failure(query.lastError());
    bindAll(query, values);
    query.addBindValue(key);
    if (!query.exec())
        throw failure(query.lastError());
    afterWrite();
}

void SqliteBackend::deleteRow(const QString &table, const QVariant &key)
{
    requireOpen();
    requireWritable();
    beforeWrite();
    QSqlQuery query(database());
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(table))))
        throw failure(query.lastError());
    query.addBindValue(key);
    if (!query.exec())
        throw failure(query.lastError());
    afterWrite();
}

void SqliteBackend::beginTransaction()
{
    requireOpen();
    QSqlDatabase db = database();
    // Taken before the transaction starts, so that looking takes no lock.
    startWork();
    if (!db.transaction())
        throw failure(db.lastError());
    m_inTransaction = true;
}

void SqliteBackend::commitTransaction()
{
    requireOpen();
    QSqlDatabase db = database();
    // While the transaction holds its write lock no other connection can
    // commit; a change landed before it took the lock, or written past the
    // database engine, shows here.
    const FileKey beforeCommit = fileKey(m_path);
    if (!db.commit())
        throw failure(db.lastError());
    m_inTransaction = false;
    afterCommit(beforeCommit);
}

void SqliteBackend::rollbackTransaction()
{
    requireOpen();
    QSqlDatabase db = database();
    m_inTransaction = false;
    m_startIntact = false;
    if (!db.rollback())
        throw failure(db.lastError());
}

QStringList SqliteBackend::tableNames()
{
    requireOpen();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        throw failure(query.lastError());
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    if (query.lastError().isValid())
        throw failure(query.lastError());
    return names;
}

QList<ColumnInfo> SqliteBackend::columns(const QString &table)
{
    requireOpen();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table))))
        throw failure(query.lastError());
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
    if (query.lastError().isValid())
        throw failure(query.lastError());
    return result;
}

} // namespace platform
