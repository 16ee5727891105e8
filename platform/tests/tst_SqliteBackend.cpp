#include "SqliteBackend.h"

#include "DamagedDatabase.h"
#include "DatabaseChecks.h"
#include "ReadFault.h"
#include "TestDatabase.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;

namespace {

using Work = std::function<void(DbConnection &)>;

// A table of examination-like rows over many pages, and a small one beside it.
bool makeFilledFile(const QString &path)
{
    return makeSqliteFile(path,
        {QStringLiteral("CREATE TABLE TExamData (ID INTEGER, PatientID INTEGER, Data1 TEXT(144))"),
            QStringLiteral("CREATE TABLE TClinic (ID INTEGER, Name TEXT(255))"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                           "INSERT INTO TExamData SELECT i, i % 30, printf('%144d', i) FROM n"),
            QStringLiteral("INSERT INTO TClinic VALUES (1, 'a')")});
}

// Thirty patients with 24 examinations of six rows each, with the index the
// entry window finds a patient's examinations by, and a small table beside.
bool makeIndexedFile(const QString &path, int extraTables = 0)
{
    QStringList statements {
        QStringLiteral("CREATE TABLE TExamData (ID INTEGER PRIMARY KEY, PatientID INTEGER, ExamDate DATETIME, "
                       "Data1 TEXT(144))"),
        QStringLiteral("CREATE INDEX TExamData_PatientID ON TExamData (PatientID, ExamDate)"),
        QStringLiteral("CREATE TABLE TClinic (ID INTEGER, Name TEXT(255))"),
        QStringLiteral("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM p WHERE i < 30), "
                       "e(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM e WHERE j < 23), "
                       "r(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM r WHERE k < 5) "
                       "INSERT INTO TExamData SELECT i * 10000 + j * 10 + k, i, "
                       "datetime('2020-01-01', '+' || (j * 30) || ' days'), printf('%144d', k) FROM p, e, r"),
        QStringLiteral("INSERT INTO TClinic VALUES (1, 'a')")};
    // Tables enough for the schema to take pages of its own beside the first.
    for (int t = 0; t < extraTables; ++t) {
        QStringList columns;
        for (int c = 0; c < 20; ++c)
            columns << QStringLiteral("ColumnWithALongName%1 TEXT(255) DEFAULT ''").arg(c);
        statements << QStringLiteral("CREATE TABLE TExtra%1 (%2)").arg(t).arg(columns.join(QStringLiteral(", ")));
    }
    return makeSqliteFile(path, statements);
}

// A later import or save: the examinations of two patients move by a day.
const QString kLaterChange
    = QStringLiteral("UPDATE TExamData SET ExamDate = datetime(ExamDate, '+1 day') WHERE PatientID <= 2");

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets a file's modification time back to what an earlier stat showed, as a
// program that hides its change would.
bool putTimeBack(const QString &path, const struct stat &earlier)
{
    const struct timespec times[2] = {earlier.st_atim, earlier.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool statOf(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

std::unique_ptr<DbConnection> open(const QString &path)
{
    auto conn = std::make_unique<DbConnection>();
    conn->setConnectionString(jetConnectionText(path));
    conn->open();
    return conn;
}

// A reader checks nothing when it opens: what it finds, it finds by reading.
std::unique_ptr<DbConnection> openReader(const QString &path)
{
    auto conn = std::make_unique<DbConnection>();
    conn->adopt(openSqliteFile(path, true));
    return conn;
}

// A save as the windows make one, on a connection of its own: the rows of
// patient 7 read and written back, and a statement beside them, in one
// transaction.
void saveName(DbConnection &conn, const QString &name)
{
    DbTransaction transaction(conn);
    auto rs = conn.openRecordset(
        QStringLiteral("SELECT * FROM TExamData WHERE PatientID=?"), {7}, CursorType::Dynamic, LockType::Pessimistic);
    for (; !rs->eof(); rs->moveNext()) {
        rs->setValue(QStringLiteral("Data1"), name);
        rs->update();
    }
    conn.execute(QStringLiteral("UPDATE TClinic SET Name=?"), {name});
    transaction.commit();
}

// What patient 7's rows and the clinic row hold, each value once.
QStringList namesStored(const QString &path)
{
    auto conn = openReader(path);
    QStringList names;
    auto rs = conn->openRecordset(QStringLiteral("SELECT DISTINCT Data1 FROM TExamData WHERE PatientID=? "
                                                 "UNION ALL SELECT Name FROM TClinic"),
        {7});
    for (; !rs->eof(); rs->moveNext())
        names << rs->value(QStringLiteral("Data1")).toString();
    return names;
}

// The error number a save ends with; 0 when it stored.
int saveOutcome(const std::function<void()> &save, QString *description = nullptr, bool *ioFailure = nullptr)
{
    try {
        save();
        return 0;
    } catch (const DbError &error) {
        if (description)
            *description = error.description;
        if (ioFailure)
            *ioFailure = error.ioFailure;
        return error.number;
    }
}

} // namespace

class tst_SqliteBackend : public QObject
{
    Q_OBJECT

private slots:
    void readErrorInTheMiddleIsAnError_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("writable");

        QTest::newRow("every row") << QStringLiteral("SELECT * FROM TExamData") << false;
        QTest::newRow("rows to write back") << QStringLiteral("SELECT * FROM TExamData WHERE PatientID>=0") << true;
        QTest::newRow("ordered") << QStringLiteral("SELECT ID FROM TExamData ORDER BY ID") << false;
        QTest::newRow("count") << QStringLiteral("SELECT count(*) FROM TExamData") << false;
    }

    // A damaged page stops a query with an error, never with part of the rows.
    void readErrorInTheMiddleIsAnError()
    {
        QFETCH(QString, sql);
        QFETCH(bool, writable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        QVERIFY(damageTablePage(path, QStringLiteral("TExamData")) > 0);
        auto conn = openReader(path);
        try {
            auto rs = conn->openRecordset(sql, {}, CursorType::Dynamic,
                writable ? LockType::Pessimistic : LockType::ReadOnly);
            QFAIL(qPrintable(QStringLiteral("%1 rows and no error").arg(rs->recordCount())));
        } catch (const DbError &error) {
            QCOMPARE(error.number, 11);
            QVERIFY2(error.description.contains(QLatin1String("malformed")), qPrintable(error.description));
        }
    }

    void readFailureFailsOneSave_data()
    {
        QTest::addColumn<bool>("opensItself"); // the save opens the file, else it was open before
        QTest::addColumn<bool>("damagedPage");
        QTest::addColumn<int>("pass"); // reads of the file that go through before the refused ones
        QTest::addColumn<int>("count"); // reads refused (-1: every one until the save has failed)
        QTest::addColumn<bool>("atPage"); // only reads of the damaged page count
        QTest::addColumn<int>("first"); // the save's error
        QTest::addColumn<int>("second"); // the next save's error, 0 when it stores
        QTest::addColumn<bool>("damaged"); // the file known damaged in the end

        QTest::newRow("opening: the first read refused") << true << false << 0 << 1 << false << 266 << 0 << false;
        QTest::newRow("opening: the third read refused") << true << false << 2 << 1 << false << 266 << 0 << false;
        QTest::newRow("already open: the first read of the rows refused")
            << false << false << 1 << 1 << false << 266 << 0 << false;
        QTest::newRow("already open: a page of the rows refused")
            << false << false << 3 << 1 << false << 266 << 0 << false;
        QTest::newRow("opening: every read refused") << true << false << 0 << -1 << false << 266 << 0 << false;
        QTest::newRow("already open: every read refused, the check's too")
            << false << false << 1 << -1 << false << 266 << 0 << false;
        QTest::newRow("already open: a damaged page") << false << true << 0 << 0 << false << 11 << 11 << true;
        QTest::newRow("opening: a damaged page") << true << true << 0 << 0 << false << 11 << 11 << true;
        // The save reads the garbage, the check is refused the page: the next
        // save reads it again, and its check finds the damage.
        QTest::newRow("already open: a damaged page, the check refused it")
            << false << true << 1 << 1 << true << 266 << 11 << true;
    }

    // A read the system refuses once (a USB stick, a share) is a failed save,
    // not a damaged file: the file keeps what it held, is not marked damaged,
    // and the next save stores. Only the whole-file check, on a connection of
    // its own, marks it damaged; a check that cannot read the file leaves
    // that to the next try. A damaged page still shuts the file to writes.
    void readFailureFailsOneSave()
    {
        QFETCH(bool, opensItself);
        QFETCH(bool, damagedPage);
        QFETCH(int, pass);
        QFETCH(int, count);
        QFETCH(bool, atPage);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        open(path); // the run's first open reads the whole file
        // A window's connection, open since before the fault; it has read the
        // schema only.
        std::unique_ptr<DbConnection> conn = opensItself ? nullptr : open(path);
        qint64 pageSize = 0;
        qint64 page = 0;
        if (damagedPage) {
            page = damageTablePage(path, QStringLiteral("TExamData"));
            QVERIFY(page > 0);
            pagesOf(path, QStringLiteral("TClinic"), QString(), &pageSize);
        }
        const QByteArray held = fileDigest(path);

        QString description;
        bool ioFailure = false;
        int outcome = -1;
        {
            ReadFault fault(path, pass, count, atPage ? (page - 1) * pageSize : -1);
            QVERIFY(fault.armed());
            outcome = saveOutcome(
                [&] {
                    if (opensItself)
                        conn = open(path);
                    saveName(*conn, QStringLiteral("first"));
                },
                &description, &ioFailure);
            QVERIFY(ReadFault::refused() > 0 || count == 0);
        }
        conn.reset();
        QCOMPARE(outcome, first);
        if (first == 266)
            QCOMPARE(description, QStringLiteral("データベースファイルを読み取れませんでした。(disk I/O error)"));
        // The error itself tells a read that failed this time from damage.
        QCOMPARE(ioFailure, first == 266);
        QCOMPARE(fileDigest(path), held);
        QCOMPARE(SqliteBackend::isDamagedFile(path), first == 11);

        // The next save, with every read going through.
        ioFailure = false;
        QCOMPARE(saveOutcome([&] { saveName(*open(path), QStringLiteral("second")); }, nullptr, &ioFailure), second);
        QVERIFY(!ioFailure);
        QCOMPARE(SqliteBackend::isDamagedFile(path), damaged);
        if (second == 0)
            QCOMPARE(namesStored(path), (QStringList {QStringLiteral("second"), QStringLiteral("second")}));
        else
            QCOMPARE(fileDigest(path), held);
    }

    void openCutShortReadsAtTheNextUse_data()
    {
        QTest::addColumn<bool>("damagedPage");
        QTest::addColumn<int>("pass"); // reads of the file that go through before the refused one
        QTest::addColumn<int>("next"); // the error of the use after the first, 0 when it writes
        QTest::newRow("the header refused") << false << 0 << 0;
        QTest::newRow("the schema refused") << false << 2 << 0;
        QTest::newRow("the check refused the damaged page") << true << 0 << 11;
    }

    // An open that a refused read cuts short hands over a connection whose
    // first use fails with the read error, so that the work it was opened for
    // fails. A later use (a retry on the same connection) makes the open's
    // reading again: it writes when the file reads sound, and is refused when
    // the check now finds the damage.
    void openCutShortReadsAtTheNextUse()
    {
        QFETCH(bool, damagedPage);
        QFETCH(int, pass);
        QFETCH(int, next);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        qint64 offset = -1;
        if (damagedPage) {
            qint64 pageSize = 0;
            pagesOf(path, QStringLiteral("TClinic"), QString(), &pageSize);
            offset = (damageTablePage(path, QStringLiteral("TExamData")) - 1) * pageSize;
            QVERIFY(offset >= 0);
        } else {
            open(path); // the run's first open reads the whole file
        }
        const QByteArray held = fileDigest(path);

        std::unique_ptr<DbConnection> conn;
        {
            ReadFault fault(path, pass, 1, offset);
            QVERIFY(fault.armed());
            conn = open(path);
            QCOMPARE(ReadFault::refused(), 1);
        }
        QVERIFY(!SqliteBackend::isDamagedFile(path));
        const auto rename = [&] { conn->execute(QStringLiteral("UPDATE TClinic SET Name=?"), {QStringLiteral("b")}); };
        QString description;
        QCOMPARE(saveOutcome(rename, &description), 266);
        QCOMPARE(description, QStringLiteral("データベースファイルを読み取れませんでした。(disk I/O error)"));
        QCOMPARE(fileDigest(path), held);

        QCOMPARE(saveOutcome(rename), next);
        QCOMPARE(SqliteBackend::isDamagedFile(path), damagedPage);
        conn.reset();
        if (next == 0)
            QCOMPARE(namesStored(path).last(), QStringLiteral("b"));
        else
            QCOMPARE(fileDigest(path), held);
    }

    void damagedFileIsNeverWritten_data()
    {
        QTest::addColumn<bool>("foundAtOpen");
        QTest::addColumn<Work>("write");

        const Work update = [](DbConnection &c) {
            auto rs = c.openRecordset(
                QStringLiteral("SELECT * FROM TClinic"), {}, CursorType::Dynamic, LockType::Pessimistic);
            rs->setValue(QStringLiteral("Name"), QStringLiteral("b"));
            rs->update();
        };
        const Work add = [](DbConnection &c) {
            auto rs = c.openRecordset(QStringLiteral("SELECT * FROM TClinic"), {}, CursorType::Dynamic,
                LockType::Pessimistic);
            rs->addNew();
            rs->setValue(QStringLiteral("ID"), 2);
            rs->update();
        };
        const Work remove = [](DbConnection &c) {
            auto rs = c.openRecordset(QStringLiteral("SELECT * FROM TClinic"), {}, CursorType::Dynamic,
                LockType::Pessimistic);
            rs->deleteCurrent();
        };
        const Work statement = [](DbConnection &c) { c.execute(QStringLiteral("DELETE FROM TClinic")); };
        const Work rebuild = [](DbConnection &c) {
            DbTransaction transaction(c);
            c.execute(QStringLiteral("DROP TABLE TClinic"));
            transaction.commit();
        };
        for (bool atOpen : {false, true}) {
            const char *when = atOpen ? "found at open" : "found by a read";
            QTest::addRow("%s: update", when) << atOpen << update;
            QTest::addRow("%s: add", when) << atOpen << add;
            QTest::addRow("%s: delete", when) << atOpen << remove;
            QTest::addRow("%s: statement", when) << atOpen << statement;
            QTest::addRow("%s: transaction", when) << atOpen << rebuild;
        }
    }

    // Once a file is known damaged, nothing is written into it, through the
    // connection that found it or any opened later; rows on intact pages
    // still read.
    void damagedFileIsNeverWritten()
    {
        QFETCH(bool, foundAtOpen);
        QFETCH(Work, write);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        // A connection opened while the file was sound, at work when a read
        // elsewhere comes upon the damage.
        std::unique_ptr<DbConnection> first;
        if (!foundAtOpen)
            first = open(path);
        QVERIFY(damageTablePage(path, QStringLiteral("TExamData")) > 0);
        const QByteArray damaged = fileDigest(path);

        if (!foundAtOpen) {
            QVERIFY_THROWS_EXCEPTION(
                DbError, openReader(path)->openRecordset(QStringLiteral("SELECT * FROM TExamData")));
            try {
                write(*first);
                QFAIL("written");
            } catch (const DbError &error) {
                QCOMPARE(error.number, 11);
            }
        }
        auto later = open(path);
        QCOMPARE(later->openRecordset(QStringLiteral("SELECT Name FROM TClinic"))->value(QStringLiteral("Name")),
            QVariant(QStringLiteral("a")));
        try {
            write(*later);
            QFAIL("written");
        } catch (const DbError &error) {
            QCOMPARE(error.number, 11);
        }
        first.reset();
        later.reset();
        QCOMPARE(fileDigest(path), damaged);
    }

    // A sound file put in the damaged one's place (a restored copy) is a file
    // of its own and takes writes again.
    void soundFileInItsPlaceIsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        const QString copy = dir.filePath(QStringLiteral("copy.MDB"));
        QVERIFY(makeFilledFile(path));
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(damageTablePage(path, QStringLiteral("TExamData")) > 0);
        QVERIFY_THROWS_EXCEPTION(DbError, open(path)->execute(QStringLiteral("DELETE FROM TClinic")));

        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(copy, path));
        auto conn = open(path);
        QCOMPARE(conn->execute(QStringLiteral("DELETE FROM TClinic")), 1);
        QCOMPARE(conn->openRecordset(QStringLiteral("SELECT * FROM TExamData"))->recordCount(), 600);
    }

    void ownChangesNeedNoNewCheck_data()
    {
        QTest::addColumn<Work>("write");
        QTest::newRow("statement") << Work([](DbConnection &c) {
            c.execute(QStringLiteral("UPDATE TClinic SET Name='b'"));
        });
        QTest::newRow("row") << Work([](DbConnection &c) {
            auto rs = c.openRecordset(QStringLiteral("SELECT * FROM TClinic"), {}, CursorType::Dynamic,
                LockType::Pessimistic);
            rs->addNew();
            rs->setValue(QStringLiteral("ID"), 2);
            rs->update();
        });
        QTest::newRow("transaction") << Work([](DbConnection &c) {
            DbTransaction transaction(c);
            c.execute(QStringLiteral("DELETE FROM TExamData WHERE ID < 100"));
            c.execute(QStringLiteral("UPDATE TClinic SET Name='c'"));
            transaction.commit();
        });
    }

    // What this program committed itself onto a file found intact needs no
    // whole-file check at the next open (each save opens the file again); a
    // file changed by anyone else is checked when it is next opened.
    void ownChangesNeedNoNewCheck()
    {
        QFETCH(Work, write);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        const int first = SqliteBackend::intactChecksRun();
        write(*open(path));
        QCOMPARE(SqliteBackend::intactChecksRun(), first + 1);
        write(*open(path));
        open(path);
        QCOMPARE(SqliteBackend::intactChecksRun(), first + 1);

        // A change of the file by another program, then by a failing disk.
        QVERIFY(makeSqliteFile(path, {QStringLiteral("UPDATE TClinic SET Name='d'")}));
        write(*open(path));
        QCOMPARE(SqliteBackend::intactChecksRun(), first + 2);
        QVERIFY(damageTablePage(path, QStringLiteral("TExamData")) > 0);
        auto later = open(path);
        QCOMPARE(SqliteBackend::intactChecksRun(), first + 3);
        try {
            write(*later);
            QFAIL("written");
        } catch (const DbError &error) {
            QCOMPARE(error.number, 11);
        }
    }

    void indexAndTableDisagreeingIsFoundAtOpen_data()
    {
        QTest::addColumn<QString>("object");
        QTest::newRow("stale index leaf") << QStringLiteral("TExamData_PatientID");
        QTest::newRow("stale table leaf") << QStringLiteral("TExamData");
    }

    // A page put back as an older copy of the file held it is well formed:
    // reads through it come back short without any error. The first
    // read-write open compares every index with its table, so such a file is
    // known damaged before anything is written beside the stale page.
    void indexAndTableDisagreeingIsFoundAtOpen()
    {
        QFETCH(QString, object);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeIndexedFile(path));
        const QByteArray earlier = bytesOf(path);
        QVERIFY(makeSqliteFile(path, {kLaterChange}));
        QVERIFY(putBackStalePage(path, earlier, object) > 0);
        const QByteArray stale = fileDigest(path);

        auto conn = open(path);
        QVERIFY(SqliteBackend::isDamagedFile(path));
        try {
            conn->execute(QStringLiteral("UPDATE TClinic SET Name='b'"));
            QFAIL("written");
        } catch (const DbError &error) {
            QCOMPARE(error.number, 11);
        }
        conn.reset();
        QCOMPARE(fileDigest(path), stale);
    }

    void unreadableFileIsKnownDamaged_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("first page") << QStringLiteral("first");
        QTest::newRow("schema page") << QStringLiteral("schema");
    }

    // A member's file whose schema cannot be read is not a database to the
    // engine. Such a file is known damaged at its first read-write open; it
    // can still be opened as it stands, every read telling the damage in
    // the program's words and every write refused, so that it can be copied
    // as it is and replaced by a backup.
    void unreadableFileIsKnownDamaged()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeIndexedFile(path, 40));
        qint64 pageSize = 0;
        const QList<qint64> schema = pagesOf(path, QStringLiteral("sqlite_schema"), QString(), &pageSize);
        QVERIFY2(schema.size() >= 3, qPrintable(QString::number(schema.size())));
        const qint64 page = where == QLatin1String("first") ? 1 : schema.last();
        QVERIFY(overwritePage(path, page, pageSize));
        const QByteArray damaged = fileDigest(path);
        QVERIFY(!SqliteBackend::isDamagedFile(path));

        QVERIFY_THROWS_EXCEPTION(DbError, open(path));
        QVERIFY(SqliteBackend::isDamagedFile(path));
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(path));
        conn.adopt(openDamagedSqliteFile(path));
        for (const QString &sql :
            {QStringLiteral("SELECT * FROM TClinic"), QStringLiteral("SELECT count(*) FROM TExamData")}) {
            try {
                conn.openRecordset(sql);
                QFAIL(qPrintable(sql));
            } catch (const DbError &error) {
                QCOMPARE(error.number, 11);
                QVERIFY2(error.description.startsWith(QStringLiteral("データベースファイルが壊れています。")),
                    qPrintable(error.description));
            }
        }
        for (const QString &sql : {QStringLiteral("DELETE FROM TClinic"), QStringLiteral("CREATE TABLE TNew (A)")}) {
            try {
                conn.execute(sql);
                QFAIL(qPrintable(sql));
            } catch (const DbError &error) {
                QCOMPARE(error.number, 11);
            }
        }
        conn.close();
        QCOMPARE(fileDigest(path), damaged);
    }

    // Only a file already found damaged is opened as it stands.
    void soundFileIsNotOpenedAsDamaged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        QVERIFY_THROWS_EXCEPTION(DbError, openDamagedSqliteFile(path));
        QVERIFY_THROWS_EXCEPTION(DbError, openDamagedSqliteFile(dir.filePath(QStringLiteral("missing.MDB"))));
    }

    void changeByAnotherProgramIsCheckedAtNextOpen_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("between our saves, its time put back") << QStringLiteral("between");
        QTest::newRow("while our transaction is open") << QStringLiteral("transaction");
        QTest::newRow("while our transaction is open, its time put back") << QStringLiteral("transaction, time");
        QTest::newRow("1-second times: within the second after our save") << QStringLiteral("coarse");
    }

    // Our own save is taken as known intact only when nothing else can have
    // changed the file meanwhile. Another program's change, however it hides
    // (same size, its time put back, landing inside our transaction, or
    // within the second a coarse file system cannot tell apart), leaves the
    // next open to read the whole file, which finds the stale page.
    void changeByAnotherProgramIsCheckedAtNextOpen()
    {
        QFETCH(QString, when);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeIndexedFile(path));
        const QByteArray earlier = bytesOf(path);
        QVERIFY(makeSqliteFile(path, {kLaterChange}));
        const bool coarse = when == QLatin1String("coarse");
        if (coarse)
            SqliteBackend::setFileTimeStep(1000000000);
        const auto restoreStep = qScopeGuard([] { SqliteBackend::setFileTimeStep(0); });
        open(path); // the run's first open checks the whole file
        QVERIFY(!SqliteBackend::isDamagedFile(path));
        struct stat before = {};

        if (when.startsWith(QLatin1String("transaction"))) {
            auto conn = open(path);
            DbTransaction transaction(*conn);
            QVERIFY(statOf(path, before));
            QVERIFY(putBackStalePage(path, earlier, QStringLiteral("TExamData_PatientID")) > 0);
            if (when.endsWith(QLatin1String("time")))
                QVERIFY(putTimeBack(path, before));
            conn->execute(QStringLiteral("UPDATE TClinic SET Name='b'"));
            transaction.commit();
        } else {
            open(path)->execute(QStringLiteral("UPDATE TClinic SET Name='b'"));
            QVERIFY(statOf(path, before));
            QVERIFY(putBackStalePage(path, earlier, QStringLiteral("TExamData_PatientID")) > 0);
            QVERIFY(putTimeBack(path, before));
        }
        const QByteArray stale = fileDigest(path);

        const int checks = SqliteBackend::intactChecksRun();
        auto later = open(path);
        QCOMPARE(SqliteBackend::intactChecksRun(), checks + 1);
        QVERIFY(SqliteBackend::isDamagedFile(path));
        QVERIFY_THROWS_EXCEPTION(DbError, later->execute(QStringLiteral("UPDATE TClinic SET Name='c'")));
        later.reset();
        QCOMPARE(fileDigest(path), stale);
    }

    // On a file system with 1-second times neither a check nor our own save
    // makes a state known intact: each open reads the whole file again.
    void coarseTimesLeaveOurSaveToTheNextOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        SqliteBackend::setFileTimeStep(1000000000);
        const auto restoreStep = qScopeGuard([] { SqliteBackend::setFileTimeStep(0); });
        const int first = SqliteBackend::intactChecksRun();
        open(path)->execute(QStringLiteral("UPDATE TClinic SET Name='b'"));
        open(path)->execute(QStringLiteral("UPDATE TClinic SET Name='c'"));
        open(path);
        QCOMPARE(SqliteBackend::intactChecksRun(), first + 3);
        QVERIFY(!SqliteBackend::isDamagedFile(path));
    }

    // A change rolled back leaves the state it started from, already known.
    void rolledBackChangeNeedsNoCheck()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(makeFilledFile(path));
        const QByteArray before = fileDigest(path);
        {
            auto conn = open(path);
            DbTransaction transaction(*conn);
            conn->execute(QStringLiteral("DELETE FROM TExamData"));
        }
        const int checks = SqliteBackend::intactChecksRun();
        QCOMPARE(open(path)->openRecordset(QStringLiteral("SELECT count(*) AS n FROM TExamData"))
                     ->value(QStringLiteral("n")).toInt(), 600);
        QCOMPARE(SqliteBackend::intactChecksRun(), checks);
        QCOMPARE(fileDigest(path), before);
    }
};

QTEST_GUILESS_MAIN(tst_SqliteBackend)
#include "tst_SqliteBackend.moc"
