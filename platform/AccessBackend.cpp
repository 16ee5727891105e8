// A real Access (Jet) file is never written: its user tables are copied into
// an in-memory SQLite database, each when a statement first names it, and
// every query runs on that copy. A stand-in file (see AccessBackend.h) goes
// the same road: only where the tables are read from differs.
//
// libmdb can loop or allocate without end on a damaged Jet file, and a
// damaged catalogue can hide whole tables without an error. So before a Jet
// file is read here, the checker (jetcheck/) reads it in a child process,
// limited in memory and time; a file it cannot read through, or whose
// catalogue hides tables, is refused. The file is opened once: the checker
// and libmdb here both read it through that open file, so a name switched to
// another file in between changes neither.

#include "AccessBackend.h"
#include "Database.h"
#include "SqliteBackend.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtEndian>

#include "JetText.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace {

const int kRowOffsetMask = 0x1fff; // row offsets on a data page carry flags in the top bits
const int kSqliteReadOnly = 8; // SQLITE_READONLY, as the QtSql driver reports it
const size_t kTextBufferSize = kJetTextBufferSize;
const qsizetype kOleChunkSize = 16384; // one long-value page at most per read (pages are 2 or 4 KiB)

DbError readOnlyError()
{
    return DbError(
        DbErrReadOnly, QStringLiteral("データベースまたはオブジェクトは読み取り専用なので、更新できません。"));
}

DbError cannotOpen(const QString &path)
{
    return DbError(DbErrCannotOpen, QStringLiteral("データベース形式 '%1' を認識できません。").arg(path));
}

DbError cannotRead(const QString &path, const QString &table)
{
    return DbError(
        DbErrCannotOpen, QStringLiteral("データベース '%1' のテーブル '%2' を読み取れません。").arg(path, table));
}

DbError damaged(const QString &path)
{
    return DbError(DbErrCannotOpen,
        QStringLiteral("データベース '%1' を開けません。ファイルが破損しているため読み取れません。").arg(path));
}

DbError checkInterrupted(const QString &path)
{
    return DbError(DbErrCannotOpen,
        QStringLiteral("データベース '%1' の確認が中断されました。もう一度開いてください。").arg(path));
}

// ---- The check in a child process ------------------------------------------------

// The checker's answers (jetcheck/KolmJetCheck.cpp), and what else a check
// can come to: ended from outside (the out-of-memory killer, a user), which
// says nothing about the file, or the file changed while it was read.
enum CheckerExit {
    CheckerChanged = -3,
    CheckerInterrupted = -2,
    CheckerMissing = -1,
    CheckerSound = 0,
    CheckerDamaged = 1,
    CheckerNotJet = 3
};

// The checker gets this long, and longer for a larger file (a sound file
// reads in a fraction of it).
const int kCheckBaseMs = 3000;
const qint64 kCheckBytesPerSecond = qint64(8) << 20;
const int kCheckLongestMs = 60000;

// A file as it stands: the same file, unchanged, has the same identity.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // ns
    qint64 changed = 0; // ns, any change of content or status
    bool operator==(const FileIdentity &) const = default;
};

size_t qHash(const FileIdentity &id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.inode, id.size, id.modified, id.changed);
}

FileIdentity identityOf(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
        qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

std::optional<FileIdentity> identityOfPath(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> identityOfDescriptor(int fd)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

int descriptorOf(MdbHandle *mdb)
{
    return mdb->f && mdb->f->stream ? fileno(mdb->f->stream) : -1;
}

std::optional<FileIdentity> identityOfOpenFile(MdbHandle *mdb)
{
    return identityOfDescriptor(descriptorOf(mdb));
}

// The name under which an open descriptor of this process reaches its file,
// whatever the name it was opened by now points at (libmdb opens by name).
QByteArray descriptorName(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

struct DescriptorCloser
{
    int fd = -1;
    ~DescriptorCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Signals by which something outside ends a process: the out-of-memory
// killer's SIGKILL, a user's kill or interrupt. The checker's own limits end
// it otherwise (SIGXCPU, or an abort or a fault when memory runs out).
bool endedFromOutside(int signal)
{
    return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

// The checker lies beside this library, in the program folder.
QString checkerPath()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&checkerPath), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir().filePath(QStringLiteral("KolmJetCheck"));
}

// Verdicts on files as they stood; a time-out or an end from outside is not
// kept (the machine may only have been busy or short of memory), so trying
// again checks again.
QMutex g_verdictsLock;
QHash<FileIdentity, int> g_verdicts;

// Checks the file open at fd, which stood as identity when the check began.
int runChecker(int fd, const FileIdentity &identity)
{
    {
        const QMutexLocker lock(&g_verdictsLock);
        const auto known = g_verdicts.constFind(identity);
        if (known != g_verdicts.constEnd())
            return *known;
    }
    const QString checker = checkerPath();
    if (checker.isEmpty() || !QFileInfo(checker).isExecutable())
        return CheckerMissing;
    const int limit
        = int(std::min<qint64>(kCheckLongestMs, kCheckBaseMs + identity.size * 1000 / kCheckBytesPerSecond));
    const rlim_t cpuSeconds = rlim_t((limit + 999) / 1000);
    const pid_t parent = ::getpid();
    QProcess child;
    child.setProgram(checker);
    // The checker reads the very file open here, through the descriptor it inherits.
    child.setArguments({QString::fromLatin1(descriptorName(fd))});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before the checker starts: only system calls. The
    // checker ends with this program, even if it was gone before the request
    // took; and it has no more processor time than it is waited for, should
    // nobody be waiting (the soft limit ends it by SIGXCPU, a verdict).
    child.setChildProcessModifier([fd, parent, cpuSeconds] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const rlimit cpu {cpuSeconds, cpuSeconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::fcntl(fd, F_SETFD, 0);
    });
    child.start();
    if (!child.waitForStarted(limit) || !child.waitForFinished(limit)) {
        child.kill();
        child.waitForFinished(limit);
        return CheckerDamaged;
    }
    // Qt gives the signal that ended a crashed child as its exit code.
    if (child.exitStatus() == QProcess::CrashExit && endedFromOutside(child.exitCode()))
        return CheckerInterrupted;
    // Ended by its own memory or time limit, or any other crash: a damaged file too.
    int verdict = CheckerDamaged;
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == CheckerSound)
        verdict = CheckerSound;
    else if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == CheckerNotJet)
        verdict = CheckerNotJet;
    // A file written while it was read was not checked as it stands.
    if (identityOfDescriptor(fd) != identity)
        return CheckerChanged;
    const QMutexLocker lock(&g_verdictsLock);
    g_verdicts.insert(identity, verdict);
    return verdict;
}

// Throws unless the checker read the file open at fd through as it stands;
// false when the file changed while it was read (check again).
bool requireReadable(const QString &path, int fd, const FileIdentity &identity)
{
    switch (runChecker(fd, identity)) {
    case CheckerSound:
        return true;
    case CheckerChanged:
        return false;
    case CheckerInterrupted:
        throw checkInterrupted(path);
    case CheckerMissing:
    case CheckerNotJet:
        throw cannotOpen(path);
    default:
        throw damaged(path);
    }
}

struct MdbCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

MdbColumn *columnAt(MdbTableDef *table, int index)
{
    return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, index));
}

QString declaredType(const MdbHandle *mdb, const MdbColumn *col)
{
    switch (col->col_type) {
    case MDB_BOOL:
        return QStringLiteral("YESNO");
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return QStringLiteral("REAL");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_TEXT:
        // Jet 4 and later give the size in bytes of UTF-16.
        return QStringLiteral("TEXT(%1)").arg(mdb->f->jet_version == MDB_VER_JET3 ? col->col_size : col->col_size / 2);
    case MDB_MEMO:
        // Jet's own name for a memo, and one that gives SQLite text affinity
        // (a plain "MEMO" would turn digit-only memos into numbers).
        return QStringLiteral("LONGTEXT");
    case MDB_REPID:
        return QStringLiteral("TEXT");
    default:
        return QStringLiteral("BLOB"); // OLE objects and binary columns
    }
}

// A Single as the user sees it (0.15, not 0.15000000596...).
double singleValue(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QByteArray(text, int(result.ptr - text)).toDouble();
}

QString takeLibraryText(char *text)
{
    if (!text)
        return QString();
    QString value = QString::fromUtf8(text);
    g_free(text);
    if (value.isNull())
        value = QStringLiteral(""); // a zero-length text stays distinct from Null
    return value;
}

QString memoText(MdbHandle *mdb, const MdbField &field)
{
    // libmdb cuts a memo at its bind size; make room for the whole value
    // (each stored byte becomes at most three bytes of UTF-8).
    const size_t stored = size_t(mdb_get_int32(mdb->pg_buf, field.start)) & 0x3fffffff;
    mdb_set_bind_size(mdb, std::max(kTextBufferSize, stored * 3 + 64));
    const QString text = takeLibraryText(mdb_col_to_string(mdb, mdb->pg_buf, field.start, MDB_MEMO, field.siz));
    mdb_set_bind_size(mdb, kTextBufferSize);
    return text;
}

QVariant oleValue(MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    if (field.siz < MDB_MEMO_OVERHEAD)
        return QVariant();
    unsigned char header[MDB_MEMO_OVERHEAD];
    std::memcpy(header, mdb->pg_buf + field.start, MDB_MEMO_OVERHEAD);
    const quint32 lengthAndFlags = qFromLittleEndian<quint32>(header);
    const qsizetype total = qsizetype(lengthAndFlags & 0x3fffffff);

    QByteArray chunk(kOleChunkSize, Qt::Uninitialized);
    col->bind_ptr = chunk.data();
    col->cur_value_start = field.start;
    col->cur_value_len = field.siz;
    QByteArray data;
    size_t read = mdb_ole_read(mdb, col, header, size_t(chunk.size()));
    data.append(chunk.constData(), qsizetype(read));
    // Neither inline (0x80...) nor on one page (0x40...): a chain of pages.
    if ((lengthAndFlags & 0xc0000000) == 0) {
        while (data.size() < total && (read = mdb_ole_read_next(mdb, col, header)) > 0)
            data.append(chunk.constData(), qsizetype(read));
    }
    col->bind_ptr = nullptr;
    if (data.size() > total)
        data.truncate(total);
    return data.isEmpty() ? QVariant() : QVariant(data);
}

// Bytes a fixed-size value takes in the row.
int storedSize(int type)
{
    switch (type) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_COMPLEX:
    case MDB_FLOAT:
        return 4;
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_DATETIME:
        return 8;
    case MDB_REPID:
        return 16;
    case MDB_NUMERIC:
        return 17;
    case MDB_MEMO:
    case MDB_OLE:
        return MDB_MEMO_OVERHEAD;
    default:
        return 0;
    }
}

QVariant fieldValue(MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    // A Yes/No column keeps its value in the null mask: "null" means No.
    if (col->col_type == MDB_BOOL)
        return field.is_null ? 0 : -1; // Jet's True is -1
    if (field.is_null)
        return QVariant();
    if (field.start < 0 || field.siz < 0
        || field.start + std::max(field.siz, storedSize(col->col_type)) > mdb->fmt->pg_size)
        return QVariant(); // a damaged row; never read past the page
    const unsigned char *p = mdb->pg_buf + field.start;
    switch (col->col_type) {
    case MDB_BYTE:
        return qint64(p[0]);
    case MDB_INT:
        return qint64(qFromLittleEndian<qint16>(p));
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return qint64(qFromLittleEndian<qint32>(p));
    case MDB_FLOAT:
        return singleValue(qFromLittleEndian<float>(p));
    case MDB_DOUBLE:
        return qFromLittleEndian<double>(p);
    case MDB_MONEY:
        // Currency is a count of ten-thousandths.
        return double(qFromLittleEndian<qint64>(p)) / 10000.0;
    case MDB_NUMERIC: {
        char *text = mdb_numeric_to_string(mdb, field.start, col->col_scale, col->col_prec);
        const double value = QByteArray(text).toDouble();
        g_free(text);
        return value;
    }
    case MDB_DATETIME: {
        const QString text = jetDateToDbText(qFromLittleEndian<double>(p));
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case MDB_TEXT:
        if (field.siz == 0)
            return QStringLiteral("");
        return takeLibraryText(mdb_col_to_string(mdb, mdb->pg_buf, field.start, MDB_TEXT, field.siz));
    case MDB_MEMO:
        return memoText(mdb, field);
    case MDB_REPID:
        return QUuid(qFromLittleEndian<quint32>(p), qFromLittleEndian<quint16>(p + 4),
            qFromLittleEndian<quint16>(p + 6), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15])
            .toString(QUuid::WithBraces)
            .toUpper();
    case MDB_BINARY:
        return QByteArray(reinterpret_cast<const char *>(p), field.siz);
    case MDB_OLE:
        return oleValue(mdb, col, field);
    default:
        return QVariant();
    }
}

// Copies one table, its columns and all its rows. The rows are cracked here
// rather than taken from libmdb's bound text, which cannot tell a Null from a
// zero-length text and formats numbers and dates lossily.
void copyTable(MdbHandle *mdb, MdbCatalogEntry *entry, QSqlDatabase &db, const QString &path)
{
    const QString name = QString::fromUtf8(entry->object_name);
    TablePtr table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()))
        throw cannotRead(path, name);
    const int count = int(table->num_cols);

    QStringList definitions;
    QStringList marks;
    for (int i = 0; i < count; ++i) {
        const MdbColumn *col = columnAt(table.get(), i);
        definitions << quoteIdentifier(QString::fromUtf8(col->name)) + QLatin1Char(' ') + declaredType(mdb, col);
        marks << QStringLiteral("?");
    }
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(name), definitions.join(QLatin1Char(',')))))
        throw DbError(DbErrCannotOpen, query.lastError().text());
    if (count == 0)
        return;
    if (!query.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteIdentifier(name), marks.join(QLatin1Char(',')))))
        throw DbError(DbErrCannotOpen, query.lastError().text());

    std::vector<MdbField> fields(static_cast<size_t>(count));
    unsigned int copied = 0;
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        // The row just fetched is the one before the cursor, on the page in pg_buf.
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0
            || mdb_crack_row(table.get(), start & kRowOffsetMask, size, fields.data()) < 0)
            throw cannotRead(path, name);
        for (int i = 0; i < count; ++i) {
            const int index = fields[size_t(i)].colnum;
            if (index < 0 || index >= count)
                throw cannotRead(path, name);
            query.bindValue(index, fieldValue(mdb, columnAt(table.get(), index), fields[size_t(i)]));
        }
        if (!query.exec())
            throw DbError(DbErrCannotOpen, query.lastError().text());
        ++copied;
    }
    // Pages that cannot be read end the scan early; a short copy would look
    // like a complete one, so it is an error.
    if (copied < table->num_rows)
        throw cannotRead(path, name);
}

bool isSystemTable(MdbCatalogEntry *entry)
{
    return mdb_is_system_table(entry) || qstrnicmp(entry->object_name, "MSys", 4) == 0;
}

// Where the copy's tables come from.
class TableSource
{
public:
    virtual ~TableSource() = default;
    virtual QStringList tableNames() const = 0;
    // Creates the table in db and copies every row into it; throws DbError.
    virtual void copyInto(const QString &table, QSqlDatabase &db) = 0;
};

// A Jet file, kept open through libmdb for the life of the copy.
class JetSource : public TableSource
{
public:
    JetSource(MdbPtr mdb, QString path, FileIdentity checked, QHash<QString, MdbCatalogEntry *> entries,
        QStringList names)
        : m_mdb(std::move(mdb))
        , m_path(std::move(path))
        , m_checked(checked)
        , m_entries(std::move(entries))
        , m_names(std::move(names))
    {
    }

    QStringList tableNames() const override { return m_names; }

    void copyInto(const QString &table, QSqlDatabase &db) override
    {
        MdbCatalogEntry *entry = m_entries.value(table);
        if (!entry)
            throw cannotRead(m_path, table);
        // Another program may write the file while it is open here: what it
        // holds now is checked again before more of it is read.
        const std::optional<FileIdentity> now = identityOfOpenFile(m_mdb.get());
        if (now != m_checked) {
            if (!now || identityOfPath(m_path) != now || !requireReadable(m_path, descriptorOf(m_mdb.get()), *now))
                throw cannotRead(m_path, table);
            m_checked = *now;
        }
        copyTable(m_mdb.get(), entry, db, m_path);
    }

private:
    MdbPtr m_mdb;
    QString m_path;
    FileIdentity m_checked;
    QHash<QString, MdbCatalogEntry *> m_entries;
    QStringList m_names;
};

// A stand-in: a file of ours, opened read-only, whose declared types are those
// the Access provider gives.
class StandInSource : public TableSource
{
public:
    StandInSource(std::shared_ptr<DbBackend> file, QString path)
        : m_file(std::move(file))
        , m_path(std::move(path))
        , m_names(m_file->tableNames())
    {
    }

    QStringList tableNames() const override { return m_names; }

    void copyInto(const QString &table, QSqlDatabase &db) override
    {
        const QList<ColumnInfo> columns = m_file->columns(table);
        QStringList definitions;
        QStringList marks;
        for (const ColumnInfo &column : columns) {
            definitions << quoteIdentifier(column.name) + QLatin1Char(' ') + accessTypeName(column.type);
            marks << QStringLiteral("?");
        }
        if (definitions.isEmpty())
            throw cannotRead(m_path, table);
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(quoteIdentifier(table), definitions.join(QLatin1Char(',')))))
            throw DbError(DbErrCannotOpen, query.lastError().text());
        if (!query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                               .arg(quoteIdentifier(table), marks.join(QLatin1Char(',')))))
            throw DbError(DbErrCannotOpen, query.lastError().text());
        QStringList names;
        for (const ColumnInfo &column : columns)
            names << quoteIdentifier(column.name);
        const RowSet rows = m_file->query(
            QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), quoteIdentifier(table)), {},
            QString());
        for (const QVector<QVariant> &row : rows.rows) {
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, row.at(i));
            if (!query.exec())
                throw DbError(DbErrCannotOpen, query.lastError().text());
        }
    }

private:
    std::shared_ptr<DbBackend> m_file;
    QString m_path;
    QStringList m_names;
};

// The copy answers reads only. Statements that do not start as a query are
// refused outright; a query that writes anyway (WITH ... DELETE) is stopped
// by query_only and reported the same way. A table is copied in when a
// statement first names it (a name that only looks like one copies a table
// that is not needed, never too few).
class AccessCopy : public SqliteBackend
{
public:
    AccessCopy(const QString &connectionName, std::unique_ptr<TableSource> source)
        : SqliteBackend(connectionName, true)
        , m_source(std::move(source))
    {
    }

    RowSet query(const QString &sql, const QVariantList &params, const QString &table) override
    {
        requireReading(sql);
        loadTablesNamedIn(sql);
        try {
            return SqliteBackend::query(sql, params, table);
        } catch (const DbError &error) {
            throw asReadOnly(error);
        }
    }

    int execute(const QString &sql, const QVariantList &params) override
    {
        requireReading(sql);
        loadTablesNamedIn(sql);
        try {
            return SqliteBackend::execute(sql, params);
        } catch (const DbError &error) {
            throw asReadOnly(error);
        }
    }

    QStringList tableNames() override
    {
        requireSource();
        return m_source->tableNames();
    }

    QList<ColumnInfo> columns(const QString &table) override
    {
        requireSource();
        for (const QString &name : m_source->tableNames()) {
            if (name.compare(table, Qt::CaseInsensitive) == 0)
                load(name);
        }
        return SqliteBackend::columns(table);
    }

    void close() override
    {
        m_source.reset();
        SqliteBackend::close();
    }

private:
    void requireSource() const
    {
        if (!m_source)
            throw DbError(DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    }

    void loadTablesNamedIn(const QString &sql)
    {
        requireSource();
        for (const QString &name : m_source->tableNames()) {
            if (m_loaded.contains(name))
                continue;
            auto word = m_names.constFind(name);
            if (word == m_names.constEnd()) {
                word = m_names.insert(name,
                    QRegularExpression(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(name)),
                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption));
            }
            if (word->match(sql).hasMatch())
                load(name);
        }
    }

    // The copy is unlocked only while one table goes in, in one transaction:
    // a table that cannot be read leaves nothing of itself behind.
    void load(const QString &name)
    {
        if (m_loaded.contains(name))
            return;
        QSqlDatabase db = database();
        QSqlQuery lock(db);
        if (!lock.exec(QStringLiteral("PRAGMA query_only=OFF")) || !db.transaction())
            throw DbError(DbErrCannotOpen, db.lastError().text());
        try {
            m_source->copyInto(name, db);
        } catch (...) {
            db.rollback();
            lock.exec(QStringLiteral("PRAGMA query_only=ON"));
            throw;
        }
        const bool committed = db.commit();
        if (!lock.exec(QStringLiteral("PRAGMA query_only=ON")) || !committed)
            throw DbError(DbErrCannotOpen, db.lastError().text());
        m_loaded.insert(name);
    }

    static void requireReading(const QString &sql)
    {
        static const QRegularExpression firstWord(QStringLiteral("^(?:\\s+|--[^\\n]*|/\\*.*?\\*/|\\()*([A-Za-z]+)"),
            QRegularExpression::DotMatchesEverythingOption);
        const QString word = firstWord.match(sql).captured(1).toUpper();
        if (word != QLatin1String("SELECT") && word != QLatin1String("WITH") && word != QLatin1String("VALUES"))
            throw readOnlyError();
    }

    static DbError asReadOnly(const DbError &error)
    {
        return error.number == kSqliteReadOnly ? readOnlyError() : error;
    }

    std::unique_ptr<TableSource> m_source;
    QSet<QString> m_loaded;
    QHash<QString, QRegularExpression> m_names; // each table's name as a word of a statement
};

// An empty in-memory copy, locked against writes, reading from source.
std::shared_ptr<DbBackend> makeCopy(std::unique_ptr<TableSource> source)
{
    const QString connectionName = SqliteBackend::newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            const DbError error(DbErrCannotOpen, db.lastError().text());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw error;
        }
    }
    // From here the backend owns the connection and removes it on every path.
    auto copy = std::make_shared<AccessCopy>(connectionName, std::move(source));
    QSqlQuery lock(copy->database());
    if (!lock.exec(QStringLiteral("PRAGMA query_only=ON")))
        throw DbError(DbErrCannotOpen, lock.lastError().text());
    return copy;
}

const char kSqliteHeader[] = "SQLite format 3";
const int kApplicationIdOffset = 68;

} // namespace

// Before 1899-12-30 the whole days count back while the fraction still runs
// forward through the day: -1.25 is 1899-12-29 06:00.
QString jetDateToDbText(double value)
{
    if (!std::isfinite(value))
        return QString();
    double whole = 0;
    const double fraction = std::modf(value, &whole);
    const qint64 seconds = std::llround(std::fabs(fraction) * 86400.0);
    const QDateTime day(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0), Qt::UTC);
    return toDbDateText(day.addSecs(seconds));
}

std::shared_ptr<DbBackend> openAccessFile(const QString &path)
{
    if (isAccessStandIn(path))
        return makeCopy(std::make_unique<StandInSource>(openSqliteFile(path, true), path));

    // The name is looked up once: the checker and libmdb read the file this
    // open found. Without blocking, so that a FIFO under the name cannot hold
    // the program; only a plain file goes on.
    DescriptorCloser held {::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (held.fd < 0)
        throw cannotOpen(path);
    // The file read must be the file as checked; one that changed in between
    // is checked again.
    MdbPtr mdb;
    FileIdentity checked;
    for (int attempt = 0; !mdb; ++attempt) {
        const std::optional<FileIdentity> identity = identityOfDescriptor(held.fd);
        if (!identity || attempt == 2)
            throw cannotOpen(path);
        if (!requireReadable(path, held.fd, *identity))
            continue;
        mdb.reset(mdb_open(descriptorName(held.fd).constData(), MDB_NOFLAGS));
        if (!mdb)
            throw cannotOpen(path);
        const std::optional<FileIdentity> opened = identityOfOpenFile(mdb.get());
        if (!opened || opened->device != identity->device || opened->inode != identity->inode)
            throw cannotOpen(path); // not the held file after all: never read another
        if (*opened != *identity)
            mdb.reset();
        checked = *identity;
    }
    readJetTextAsUtf8(mdb.get());
    mdb_set_bind_size(mdb.get(), kTextBufferSize);
    // Every Jet file lists at least its own system tables; an empty catalog
    // means the file could not be read.
    const GPtrArray *catalog = mdb_read_catalog(mdb.get(), MDB_TABLE);
    if (!catalog || catalog->len == 0)
        throw cannotOpen(path);
    QHash<QString, MdbCatalogEntry *> entries;
    QStringList names;
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (entry->object_type != MDB_TABLE || isSystemTable(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        entries.insert(name, entry);
        names << name;
    }
    std::sort(names.begin(), names.end());
    return makeCopy(std::make_unique<JetSource>(std::move(mdb), path, checked, std::move(entries), names));
}

bool isAccessStandIn(const QString &path)
{
    const std::optional<QByteArray> read = readPlainFileHead(path, kApplicationIdOffset + 4);
    if (!read)
        return false;
    const QByteArray &head = *read;
    return head.size() == kApplicationIdOffset + 4 && head.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader))
        && qFromBigEndian<quint32>(head.constData() + kApplicationIdOffset) == kAccessStandInId;
}

QString accessTypeName(const QString &declared)
{
    const QString type = declared.simplified().toUpper();
    static const QRegularExpression textPattern(QStringLiteral("^(?:TEXT|N?VARCHAR|N?CHAR) ?(?:\\( ?(\\d+) ?\\))?$"));
    const QRegularExpressionMatch text = textPattern.match(type);
    if (text.hasMatch())
        return QStringLiteral("TEXT(%1)").arg(text.captured(1).isEmpty() ? QStringLiteral("255") : text.captured(1));
    if (type.startsWith(QLatin1String("YESNO")) || type == QLatin1String("BIT") || type == QLatin1String("BOOLEAN"))
        return QStringLiteral("YESNO");
    if (type.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (type.startsWith(QLatin1String("DATE")))
        return QStringLiteral("DATETIME");
    if (type == QLatin1String("LONGTEXT") || type == QLatin1String("MEMO"))
        return QStringLiteral("LONGTEXT");
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("FLOA"))
        || type == QLatin1String("CURRENCY") || type.startsWith(QLatin1String("NUMERIC")))
        return QStringLiteral("REAL");
    return QStringLiteral("BLOB");
}

void makeAccessStandIn(const QString &source, const QString &target)
{
    if (QFileInfo::exists(target))
        throw DbError(DbErrCannotOpen, QStringLiteral("ファイル '%1' は既に存在します。").arg(target));
    const std::shared_ptr<DbBackend> from = openSqliteFile(source, true);
    const QString connectionName = SqliteBackend::newConnectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(target);
        if (db.open() && db.transaction()) {
            try {
                QSqlQuery mark(db);
                if (!mark.exec(QStringLiteral("PRAGMA application_id=%1").arg(qint32(kAccessStandInId))))
                    throw DbError(DbErrCannotOpen, mark.lastError().text());
                StandInSource tables(from, source);
                for (const QString &table : tables.tableNames())
                    tables.copyInto(table, db);
                if (!db.commit())
                    throw DbError(DbErrCannotOpen, db.lastError().text());
            } catch (const DbError &error) {
                db.rollback();
                failure = error.description;
            }
        } else {
            failure = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    from->close();
    if (!failure.isEmpty()) {
        QFile::remove(target);
        throw DbError(DbErrCannotOpen, failure);
    }
}

} // namespace platform
