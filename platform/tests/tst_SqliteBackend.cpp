#include "SqliteBackend.h"

#include "DamagedDatabase.h"
#include "DatabaseChecks.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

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

    void damagedFileIsNeverWritten_data()
    {
        QTest::addColumn<bool>("foundAtOpen");
        QTest::addColumn<Work>("write");

        const Work update = [](DbConnection &c) {
            auto rs = c.openRecordset(QStringLiteral("SELECT * FROM TClinic"), {}, CursorType::Dynamic,
                LockType::Pessimistic);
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
