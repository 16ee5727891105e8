/*
 * Tests the database layer on small files that each test builds in a folder of its own, so no rows
 * carry over from one test to another. A path becomes a connection text, which is set on a
 * DbConnection before open; queries, recordsets and transactions then go through that connection.
 * What must be refused is expected as a DbError, and several tests also check that the file on
 * disk stayed as it was. The parsing of connection texts and dates is tested without a file.
 */
#include "Database.h"
#include "AccessBackend.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

class tst_Database : public QObject
{
    Q_OBJECT
private:
    // Builds the two patients that the tests count on: ID 1 with a birthday and Flag -1, ID 2 with
    // a quote in the name and a Null birthday. An empty result means the file could not be made.
    QString makeFile(const TestProgramFolder &folder)
    {
        const QString file = folder.file(QStringLiteral("t.MDB"));
        const bool ok = makeSqliteFile(file, {
            QStringLiteral("CREATE TABLE TPatient (ID INTEGER, Name TEXT(50) DEFAULT '', BirthDay DATETIME, Flag YESNO)"),
            QStringLiteral("INSERT INTO TPatient VALUES (1, '山田', '1980-03-15 00:00:00', -1)"),
            QStringLiteral("INSERT INTO TPatient VALUES (2, 'O''Brien', NULL, 0)"),
        });
        return ok ? file : QString();
    }

private slots:
    void readWriteRoundTrip()
    {
        TestProgramFolder folder;
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(makeFile(folder)));
        conn.open();
        QVERIFY(conn.isOpen());
        QVERIFY(!conn.readOnly());

        // A value with a quote reaches the query only as a parameter.
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE Name=?"), {QStringLiteral("O'Brien")});
        QCOMPARE(rs->recordCount(), 1);
        // The column is declared as ID, so this also shows that field names are found whatever
        // their case.
        QCOMPARE(rs->value(QStringLiteral("id")).toInt(), 2);
        QVERIFY(rs->value(QStringLiteral("BirthDay")).isNull());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->value(QStringLiteral("NoSuchColumn")));
        // Opened without a cursor and lock type, a recordset is read-only, and setValue itself
        // refuses, before any update.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(QStringLiteral("Name"), QStringLiteral("x")));

        // Dynamic with Pessimistic is the pair these tests use to get a recordset that can be
        // written.
        rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {1}, CursorType::Dynamic,
                                LockType::Pessimistic);
        QCOMPARE(fromDbDate(rs->value(QStringLiteral("BirthDay"))), QDateTime(QDate(1980, 3, 15), QTime(0, 0)));
        rs->setValue(QStringLiteral("BirthDay"), QDateTime(QDate(1981, 4, 1), QTime(9, 30, 5)));
        rs->update();
        // The new row need not match the query: the recordset selects ID 1, yet after update it
        // stands on the added row with ID 3.
        rs->addNew();
        rs->setValue(QStringLiteral("ID"), qint16(3)); // 16-bit members are stored as numbers
        rs->setValue(QStringLiteral("Flag"), true);
        // An empty text is stored as an empty text, not as Null.
        rs->setValue(QStringLiteral("Name"), QString());
        rs->update();
        QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 3);
        // SQLite's typeof gives the type of the stored value, not the declared one of the column.
        // The row is only found if the quint8 parameter equals the 3 that was stored from a
        // qint16.
        QCOMPARE(conn.openRecordset(QStringLiteral("SELECT typeof(ID) AS T FROM TPatient WHERE ID=?"), {quint8(3)})
                     ->value(QStringLiteral("T"))
                     .toString(),
                 QStringLiteral("integer"));

        // A Null read from a row is written back as Null, not as an empty text.
        {
            auto null = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {2}, CursorType::Dynamic,
                                           LockType::Pessimistic);
            // This Null comes from a row, while the QString() set above is a text; the layer must
            // keep the two apart when it stores them.
            const QVariant birthDay = null->value(QStringLiteral("BirthDay"));
            QVERIFY(birthDay.isNull());
            null->setValue(QStringLiteral("Name"), birthDay);
            null->update();
            // Reads through a second recordset, so the answer comes from the table and not from
            // values the first one still holds.
            QVERIFY(conn.openRecordset(QStringLiteral("SELECT Name FROM TPatient WHERE ID=?"), {2})
                        ->value(QStringLiteral("Name"))
                        .isNull());
            null->setValue(QStringLiteral("Name"), QStringLiteral("O'Brien"));
            null->update();
        }
        rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient ORDER BY ID"));
        QCOMPARE(rs->recordCount(), 3);
        // Dates are kept as text in the form year-month-day hours:minutes:seconds, so the 9:30:05
        // set above comes back with its hour padded to 09.
        QCOMPARE(rs->value(QStringLiteral("BirthDay")).toString(), QStringLiteral("1981-04-01 09:30:05"));
        rs->moveLast();
        // Yes is stored as -1.
        QVERIFY(!rs->value(QStringLiteral("Name")).isNull());
        QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QString());
        QCOMPARE(rs->value(QStringLiteral("Flag")).toInt(), -1);
        // Moving past the last row is allowed and sets eof; only reading a value there throws.
        rs->moveNext();
        QVERIFY(rs->eof());
        QVERIFY_THROWS_EXCEPTION(DbError, rs->value(QStringLiteral("ID")));

        rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {2}, CursorType::Dynamic,
                                LockType::Pessimistic);
        // The deletion takes effect without an update. IDs 1 and 3 remain, so the UPDATE below,
        // with ID>0, reports 2 rows.
        rs->deleteCurrent();
        QCOMPARE(conn.execute(QStringLiteral("UPDATE TPatient SET Name=? WHERE ID>?"), {QStringLiteral("x"), 0}), 2);
        QCOMPARE(conn.tableNames(), QStringList{QStringLiteral("TPatient")});
        const QList<ColumnInfo> columns = conn.columns(QStringLiteral("TPatient"));
        QCOMPARE(columns.size(), 4);
        // The size comes from the declared TEXT(50); index 1 is Name, as the columns keep the
        // order of the CREATE TABLE.
        QCOMPARE(columns.at(1).size, 50);
    }

    void transactions()
    {
        TestProgramFolder folder;
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(makeFile(folder)));
        conn.open();
        {
            // A failure half-way leaves everything as it was, tables included.
            DbTransaction work(conn);
            conn.execute(QStringLiteral("DELETE FROM TPatient"));
            conn.execute(QStringLiteral("DROP TABLE TPatient"));
        }
        QCOMPARE(conn.openRecordset(QStringLiteral("SELECT * FROM TPatient"))->recordCount(), 2);
        {
            // Without the commit the end of this block would undo the deletion, as it does in the
            // block above.
            DbTransaction work(conn);
            conn.execute(QStringLiteral("DELETE FROM TPatient WHERE ID=?"), {1});
            work.commit();
        }
        QCOMPARE(conn.openRecordset(QStringLiteral("SELECT * FROM TPatient"))->recordCount(), 1);
    }

    void writableRecordsetNamesOneTable()
    {
        TestProgramFolder folder;
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(makeFile(folder)));
        conn.open();
        // A recordset for writing has to select all columns with *; a column list is refused on
        // opening, not at the first write.
        QVERIFY_THROWS_EXCEPTION(DbError, conn.openRecordset(QStringLiteral("SELECT ID FROM TPatient"), {},
                                                             CursorType::Dynamic, LockType::Pessimistic));
        try {
            conn.openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE"), {}, CursorType::Dynamic,
                               LockType::Pessimistic);
            // Reached only if nothing was thrown. The try is written out because the checks below
            // need the caught error's number and description.
            QFAIL("a broken query must fail");
        } catch (const DbError &error) {
            QVERIFY(error.number != 0);
            QVERIFY(!error.description.isEmpty());
        }
    }

    void openingNeverCreates_data()
    {
        QTest::addColumn<QString>("content"); // empty: no file at all
        QTest::newRow("missing file") << QString();
        QTest::newRow("not a database") << QStringLiteral("just some text, not a database at all........");
    }
    void openingNeverCreates()
    {
        QFETCH(QString, content);
        TestProgramFolder folder;
        const QString file = folder.file(QStringLiteral("x.MDB"));
        // The inner block closes the file before the connection opens it, so the text is on disk
        // by then.
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(file));
        QVERIFY_THROWS_EXCEPTION(DbError, conn.open());
        QVERIFY(!conn.isOpen());
        // SQLite by default creates a file that is missing, so a failed open alone proves too
        // little: the missing file must still be missing, and the text file must keep its size.
        QCOMPARE(QFile::exists(file), !content.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(QFile(file).size(), qint64(content.toUtf8().size()));
    }

    void unknownProvider()
    {
        DbConnection conn;
        conn.setConnectionString(QStringLiteral("Provider=Nothing;Data Source=x"));
        // An unknown provider is noticed by open, not when the text is set; a query on the
        // connection that never opened throws as well.
        QVERIFY_THROWS_EXCEPTION(DbError, conn.open());
        QVERIFY_THROWS_EXCEPTION(DbError, conn.openRecordset(QStringLiteral("SELECT 1")));
    }

    // An update with nothing set writes nothing, on a recordset that cannot
    // be written too (a file of the Windows program); a real change there is
    // still refused.
    void updateWithoutChangesWritesNothing()
    {
        TestProgramFolder folder;
        const QString standIn = folder.file(QStringLiteral("standin.mdb"));
        makeAccessStandIn(makeFile(folder), standIn);
        for (const QString &file : {folder.file(QStringLiteral("t.MDB")), standIn}) {
            // Takes the whole content, since a write could change bytes and leave the size alone.
            const QByteArray before = [&] {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            DbConnection conn;
            conn.setConnectionString(jetConnectionText(file));
            conn.open();
            auto rs = conn.openRecordset(
                QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {1}, CursorType::Dynamic, LockType::Pessimistic);
            rs->update();
            rs->update();
            // Closed before the file is read again, so that a write held back until then would
            // show in the comparison.
            conn.close();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(standIn));
        conn.open();
        auto rs = conn.openRecordset(
            QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {1}, CursorType::Dynamic, LockType::Pessimistic);
        // The refusal comes from setValue and addNew themselves; opening the recordset for writing
        // succeeded.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(QStringLiteral("Name"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DbError, rs->addNew());
    }

    void connectionTextParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("password");
        // clang-format off
        QTest::newRow("plain") << "Provider=P;Password=pw;Data Source=/a/b.MDB" << "/a/b.MDB" << "pw";
        QTest::newRow("blanks around") << "Provider=P; Password = pw ;Data Source= /a/b.MDB " << "/a/b.MDB" << "pw";
        QTest::newRow("quoted ;") << "Provider=P;Data Source=\"/a;b/c.MDB\";Password=pw" << "/a;b/c.MDB" << "pw";
        // Inside double quotes a doubled quote stands for one and a ; is plain text, so the value
        // is /a"b;/c.MDB.
        QTest::newRow("quoted, quote doubled") << "Data Source=\"/a\"\"b;/c.MDB\"" << "/a\"b;/c.MDB" << "";
        QTest::newRow("single quotes") << "Data Source='/it''s;/c.MDB';Password=pw" << "/it's;/c.MDB" << "pw";
        QTest::newRow("server with trailing ;") << "Provider=P;Data Source=PC\\Brenlo;" << "PC\\Brenlo" << "";
        // Only the first = parts name from value: Password=a=b gives a=b.
        QTest::newRow("= inside a value") << "Password=a=b;Data Source=x" << "x" << "a=b";
        // clang-format on
    }
    void connectionTextParts()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, password);
        const QMap<QString, QString> parts = DbConnection::parseConnectionString(text);
        // The keys of the map are in lower case, whatever the text used. A part that is absent
        // reads as an empty string, which is what the rows without a password expect.
        QCOMPARE(parts.value(QStringLiteral("data source")), source);
        QCOMPARE(parts.value(QStringLiteral("password")), password);
        // Writing a path as a Data Source part and reading it back must give the same path, with
        // quotes and semicolons too.
        QCOMPARE(DbConnection::dataSourcePath(DbConnection::dataSourceText(source)), source);
    }

    // A ";" in a folder or file name never cuts the path: the file named is
    // the file opened, and no other file beside it is read or written.
    void semicolonInPath()
    {
        TestProgramFolder folder;
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("a;b"))));
        const QString file = folder.file(QStringLiteral("a;b/x;y.MDB"));
        QVERIFY(makeSqliteFile(file, {QStringLiteral("CREATE TABLE T (A INTEGER)"), QStringLiteral("INSERT INTO T VALUES (7)")}));
        // A decoy: cut at its first ; the path would end in this file named a, a valid database.
        // Opening it would succeed, and only the table name Other would give it away.
        QVERIFY(makeSqliteFile(folder.file(QStringLiteral("a")), {QStringLiteral("CREATE TABLE Other (A INTEGER)")}));
        const QString source = DbConnection::dataSourceText(file);
        QVERIFY(source.startsWith(QLatin1String("Data Source=\"")));
        DbConnection conn;
        conn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=x;")
            + source);
        conn.open();
        QCOMPARE(conn.tableNames(), QStringList {QStringLiteral("T")});
        QCOMPARE(conn.openRecordset(QStringLiteral("SELECT A FROM T"))->value(QStringLiteral("A")).toInt(), 7);
        // A path that needs no quotes keeps the plain form.
        QCOMPARE(DbConnection::dataSourceText(QStringLiteral("/x/y.MDB")), QStringLiteral("Data Source=/x/y.MDB"));
    }

    void dates_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("canonical") << QVariant(QStringLiteral("2024-01-31 09:05:00"))
                                   << QDateTime(QDate(2024, 1, 31), QTime(9, 5));
        QTest::newRow("date only") << QVariant(QStringLiteral("2024-01-31")) << QDateTime(QDate(2024, 1, 31), QTime(0, 0));
        // Day zero of Access dates is a real date here and must not be read as Null.
        QTest::newRow("zero date") << QVariant(QStringLiteral("1899-12-30 00:00:00"))
                                   << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("null") << QVariant() << QDateTime();
        // Text that is no date gives an invalid QDateTime, as Null does, and throws nothing.
        QTest::newRow("garbage") << QVariant(QStringLiteral("soon")) << QDateTime();
    }
    void dates()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, date);
        QCOMPARE(fromDbDate(stored), date);
        // Only valid dates are written back to text and read again; the Null and garbage rows have
        // no date to write.
        if (date.isValid())
            QCOMPARE(fromDbDate(toDbDateText(date)), date);
    }
};

QTEST_MAIN(tst_Database)
#include "tst_Database.moc"
