/*
 * Runs the ODBC backend against a small SQLite file and checks what it reads, writes and refuses.
 * openStandIn builds the file in a folder belonging to one test and connects to it; a test then
 * works through query, execute or a Recordset, and where storage itself matters it reads the
 * result back over a second connection. Naming a table in query asks for row keys, which Recordset
 * later uses to write back. The SQL Server part is checked mainly as text: parseAttributes takes
 * the connection string apart again, and the one real attempt goes to a port that refuses.
 */
#include "OdbcBackend.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

using namespace platform;

namespace {

// SQL Server cannot run here: the same code is driven through the SQLite
// ODBC driver on a stand-in file with tables like the real ones.
// Found as the program finds FreeTDS: by its file in unixODBC's driver list.
QString sqliteDriver()
{
    return odbcDriverName(QStringLiteral("libsqlite3odbc.so"));
}

// The order matters, as a table has to exist before its rows. The tables differ in how a row can
// be found again: TPatient has a key of one column, T_Stage a key of two, TMemo no key but an ID
// column, TLog neither. Several tests count on the two patients, the three stages and the single
// memo, so a row added here changes their expected numbers.
const QStringList kStandInTables = {
    QStringLiteral("CREATE TABLE TPatient (ID INTEGER PRIMARY KEY, Name TEXT(144), BirthDay DATETIME, "
                   "Flag BIT NOT NULL DEFAULT 0)"),
    QStringLiteral("INSERT INTO TPatient VALUES (1, '山田 太郎', '1975-12-31 23:59:59', 0)"),
    QStringLiteral("INSERT INTO TPatient VALUES (2, NULL, NULL, -1)"),
    QStringLiteral("CREATE TABLE T_Stage (StageNo INTEGER NOT NULL, Sub INTEGER NOT NULL, Label TEXT, "
                   "PRIMARY KEY (StageNo, Sub))"),
    QStringLiteral("INSERT INTO T_Stage VALUES (1, 1, 'a')"),
    QStringLiteral("INSERT INTO T_Stage VALUES (1, 2, 'b')"),
    QStringLiteral("INSERT INTO T_Stage VALUES (2, 1, 'c')"),
    // "T_Stage" read as a search pattern would match this table too.
    QStringLiteral("CREATE TABLE TxStage (Other INTEGER)"),
    QStringLiteral("CREATE TABLE TMemo (ID INTEGER, Body TEXT)"),
    QStringLiteral("INSERT INTO TMemo VALUES (7, 'メモ')"),
    QStringLiteral("CREATE TABLE TLog (At DATETIME, Line TEXT)"),
    QStringLiteral("CREATE TABLE Vals (ID INTEGER PRIMARY KEY, I INTEGER, D DOUBLE, T TEXT, W DATETIME, B BLOB)"),
};

QString standInConnectionString(const QString &file)
{
    // The driver name stands in braces, so blanks or other signs in it stay part of the value.
    // NoCreat=1 tells the SQLite driver not to create a file that isn't there, so a wrong path
    // ends in an error and not in an empty database.
    return QStringLiteral("Driver={%1};Database=%2;NoCreat=1;").arg(sqliteDriver(), file);
}

std::shared_ptr<OdbcBackend> openStandIn(const TestProgramFolder &folder, const QString &secret = QString())
{
    const QString file = folder.file(QStringLiteral("standin.db"));
    // An existing file is kept, so a second call with the same folder would see the changes made
    // so far. A file that can't be built gives null, which callers check with QVERIFY before use;
    // a failed connection shows up as a DbError instead.
    if (!QFileInfo::exists(file) && !makeSqliteFile(file, kStandInTables))
        return nullptr;
    return OdbcBackend::connect(standInConnectionString(file), secret);
}

// Runs f and hands back a copy of the DbError it throws, or nothing when it returns normally.
// Other exception types pass through and fail the test, so an empty result means that f ran to its
// end.
template <typename F> std::optional<DbError> caughtError(F &&f)
{
    try {
        f();
    } catch (const DbError &error) {
        return error;
    }
    return std::nullopt;
}

// An ODBC connection string read the way the driver manager and the driver
// read it: {braced} values with "}}" for "}". Null when it is malformed or
// names an attribute twice.
std::optional<QMap<QString, QString>> parseAttributes(const QString &text)
{
    QMap<QString, QString> attributes;
    int i = 0;
    while (i < text.size()) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            return std::nullopt;
        // Names are compared in lower case, so PWD and pwd count as the same attribute and the
        // second one makes the text malformed.
        const QString key = text.mid(i, eq - i).toLower();
        if (key.isEmpty() || key.contains(QLatin1Char(';')) || attributes.contains(key))
            return std::nullopt;
        i = eq + 1;
        QString value;
        if (i < text.size() && text.at(i) == QLatin1Char('{')) {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return std::nullopt;
                // Inside braces a ';' is plain text and '}}' stands for one '}', so {pa;ss}}word}
                // reads as pa;ss}word. A single '}' ends the value, and running out of text before
                // it is malformed.
                if (text.at(i) == QLatin1Char('}')) {
                    if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            if (i < text.size() && text.at(i) != QLatin1Char(';'))
                return std::nullopt;
        } else {
            const int end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? int(text.size()) : end;
        }
        attributes.insert(key, value);
        ++i; // the ';'
    }
    return attributes;
}

// A loopback port nobody listens on: connecting to it is refused at once.
int unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to pick a free port, and getsockname() then tells which one it was.
    // The socket is closed without ever listening, so a connection to that port is turned away. A
    // result of 0 means that a socket call failed.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

// QTest runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot named before that ending. A test that needs the database creates its own
// folder object and connection, and the expected row counts assume a freshly filled file.
class tst_OdbcBackend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase stops the whole run, so a machine without the driver gives
        // this one message and not a failure in each test.
        QVERIFY2(!sqliteDriver().isEmpty(), "the SQLite ODBC driver (libsqliteodbc) is missing");
    }

    void queryBindsTextAndDates()
    {
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        QCOMPARE(db->execute(QStringLiteral("INSERT INTO TPatient (ID, Name, BirthDay) VALUES (?, ?, ?)"),
                     {3, QStringLiteral("佐藤 花子"), QDateTime(QDate(1980, 4, 1), QTime(9, 30, 0))}),
            1);

        // One patient is left by this filter: number 1 has the searched character in the name and
        // a birthday after 1970, number 2 is Null in both columns and so matches neither
        // condition, and the new number 3 fails on the name.
        const RowSet rows = db->query(
            QStringLiteral("SELECT ID, Name, BirthDay FROM TPatient WHERE Name LIKE ? AND BirthDay >= ? ORDER BY ID"),
            {QStringLiteral("%田%"), QDate(1970, 1, 1)}, QString());
        QCOMPARE(rows.columns, QStringList({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("BirthDay")}));
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows.at(0).at(0), QVariant(qlonglong(1)));
        QCOMPARE(rows.rows.at(0).at(1), QVariant(QStringLiteral("山田 太郎")));
        QCOMPARE(rows.rows.at(0).at(2), QVariant(QStringLiteral("1975-12-31 23:59:59")));
        QVERIFY(rows.keys.isEmpty());

        // A date bound here reads back in the same canonical form as one
        // written by our own SQLite files, and a Null stays Null.
        const RowSet all
            = db->query(QStringLiteral("SELECT Name, BirthDay, Flag FROM TPatient WHERE ID IN (?, ?) ORDER BY ID"),
                {2, 3}, QString());
        QCOMPARE(all.rows.size(), 2);
        QVERIFY(all.rows.at(0).at(0).isNull());
        QVERIFY(all.rows.at(0).at(1).isNull());
        QCOMPARE(all.rows.at(0).at(2), QVariant(qlonglong(-1)));
        QCOMPARE(all.rows.at(1).at(0), QVariant(QStringLiteral("佐藤 花子")));
        QCOMPARE(all.rows.at(1).at(1), QVariant(QStringLiteral("1980-04-01 09:30:00")));
        // The insert left Flag out, so this 0 is the default of the table, while the -1 of patient
        // 2 above comes back as stored and isn't turned into a boolean.
        QCOMPARE(all.rows.at(1).at(2), QVariant(qlonglong(0)));

        // Matching no row is a normal result of execute, reported as a count of 0 and not as an
        // error. Write-back through a Recordset is stricter, see writeBackTouchesExactlyOneRow.
        QCOMPARE(
            db->execute(QStringLiteral("UPDATE TPatient SET Name = ? WHERE ID = ?"), {QStringLiteral("x"), 99}), 0);
    }

    // Counts over the same connection, which sees its own uncommitted deletes: the count falls
    // from 2 to 0 inside the first transaction and returns to 2 after the rollback. The second
    // transaction deletes patient 1 and commits, which leaves 1. It also shows that a new
    // transaction can begin on a connection that has just rolled back.
    void transactions()
    {
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        const auto count = [&] {
            return db->query(QStringLiteral("SELECT COUNT(*) FROM TPatient"), {}, QString()).rows.at(0).at(0).toInt();
        };
        const int before = count();
        db->beginTransaction();
        db->execute(QStringLiteral("DELETE FROM TPatient"), {});
        QCOMPARE(count(), 0);
        db->rollbackTransaction();
        QCOMPARE(count(), before);
        db->beginTransaction();
        db->execute(QStringLiteral("DELETE FROM TPatient WHERE ID=?"), {1});
        db->commitTransaction();
        QCOMPARE(count(), before - 1);
    }

    // Each row names a column of Vals, the value bound into it and the value expected back. The
    // two differ where the backend settles on one form: integers return as qlonglong, true as -1,
    // dates as text in the form yyyy-MM-dd HH:mm:ss.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");

        // Ten characters times 700 plus one make 7001 characters, or 21003 bytes in UTF-8, more
        // than a small read buffer holds. The last character differs from the rest, so a cut or
        // repeated tail shows up.
        const QString longText = QString(QStringLiteral("上顎右側第一大臼歯。")).repeated(700) + QStringLiteral("終");
        QByteArray bytes;
        // As 7 and 256 have no common factor, the bytes run through all 256 values, zero included,
        // and start over every 256 bytes. Data read as text or cut at a zero byte wouldn't compare
        // equal.
        for (int i = 0; i < 20000; ++i)
            bytes.append(char(i * 7));

        QTest::newRow("integer") << "I" << QVariant(42) << QVariant(qlonglong(42));
        // This is 2^53 + 1, the first whole number a double can't hold: on a way through double it
        // would come back as 9007199254740992.
        QTest::newRow("large integer") << "I" << QVariant(qlonglong(9007199254740993LL))
                                       << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("yes is -1") << "I" << QVariant(true) << QVariant(qlonglong(-1));
        QTest::newRow("no is 0") << "I" << QVariant(false) << QVariant(qlonglong(0));
        QTest::newRow("double") << "D" << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("text") << "T" << QVariant(QStringLiteral("右上6番 ポケット 4mm"))
                              << QVariant(QStringLiteral("右上6番 ポケット 4mm"));
        QTest::newRow("empty text is not null") << "T" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
        QTest::newRow("long text") << "T" << QVariant(longText) << QVariant(longText);
        QTest::newRow("null") << "T" << QVariant() << QVariant();
        // A QVariant can have a type and still be null; it must be stored as Null and not as the 0
        // that toInt() would give.
        QTest::newRow("typed null") << "I" << QVariant(QMetaType::fromType<int>()) << QVariant();
        QTest::newRow("date and time") << "W" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)))
                                       << QVariant(QStringLiteral("2024-02-29 23:59:58"));
        QTest::newRow("date alone") << "W" << QVariant(QDate(2024, 3, 1))
                                    << QVariant(QStringLiteral("2024-03-01 00:00:00"));
        QTest::newRow("null date") << "W" << QVariant(QMetaType::fromType<QDateTime>()) << QVariant();
        QTest::newRow("bytes") << "B" << QVariant(bytes) << QVariant(bytes);
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        QCOMPARE(db->execute(QStringLiteral("INSERT INTO Vals (ID, %1) VALUES (?, ?)").arg(column), {1, value}), 1);
        const RowSet rows = db->query(QStringLiteral("SELECT %1 FROM Vals WHERE ID = ?").arg(column), {1}, QString());
        QCOMPARE(rows.rows.size(), 1);
        const QVariant got = rows.rows.at(0).at(0);
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull()) {
            // Comparing two variants of different number types can succeed, as with int 42 and
            // qlonglong 42, so the type is checked on its own.
            QCOMPARE(got.typeId(), expected.typeId());
            QCOMPARE(got, expected);
        }
    }

    void recordsetWritesBackByKey()
    {
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        RowSet rows = db->query(QStringLiteral("SELECT * FROM TPatient ORDER BY ID"), {}, QStringLiteral("TPatient"));
        QCOMPARE(rows.keys.size(), 2);
        // A row key is a list with one value for each key column, also when there is just one, and
        // the keys stand in the same order as the rows.
        QCOMPARE(rows.keys.at(1).toList(), QVariantList {qlonglong(2)});

        Recordset rs(rows, db, QStringLiteral("TPatient"), true);
        // The recordset starts on its first row, so this moves to patient 2, whose name and
        // birthday were Null.
        rs.moveNext();
        rs.setValue(QStringLiteral("Name"), QStringLiteral("鈴木 次郎"));
        rs.setValue(QStringLiteral("BirthDay"), QDateTime(QDate(1990, 1, 2), QTime(3, 4, 5)));
        rs.update();

        rs.addNew();
        rs.setValue(QStringLiteral("ID"), 50);
        rs.setValue(QStringLiteral("Name"), QStringLiteral("新規 患者"));
        rs.setValue(QStringLiteral("Flag"), true);
        rs.update();
        // After update() the added row is the current one, which deleteCurrent() further down
        // relies on.
        QCOMPARE(rs.value(QStringLiteral("ID")), QVariant(50));

        // What was written is in the file, seen from a connection of its own.
        const auto other = OdbcBackend::connect(standInConnectionString(folder.file(QStringLiteral("standin.db"))));
        RowSet stored
            = other->query(QStringLiteral("SELECT ID, Name, BirthDay, Flag FROM TPatient ORDER BY ID"), {}, QString());
        QCOMPARE(stored.rows.size(), 3);
        QCOMPARE(stored.rows.at(0).at(1), QVariant(QStringLiteral("山田 太郎")));
        QCOMPARE(stored.rows.at(1).at(1), QVariant(QStringLiteral("鈴木 次郎")));
        QCOMPARE(stored.rows.at(1).at(2), QVariant(QStringLiteral("1990-01-02 03:04:05")));
        QCOMPARE(stored.rows.at(2).at(0), QVariant(qlonglong(50)));
        QCOMPARE(stored.rows.at(2).at(3), QVariant(qlonglong(-1)));

        rs.deleteCurrent(); // the added row
        rs.moveFirst();
        rs.deleteCurrent();
        stored = other->query(QStringLiteral("SELECT ID FROM TPatient"), {}, QString());
        QCOMPARE(stored.rows.size(), 1);
        QCOMPARE(stored.rows.at(0).at(0), QVariant(qlonglong(2)));
    }

    void compositeKeyFindsTheOneRow()
    {
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        // The lookup ignores case, and the names come back as the table declares them and in key
        // order.
        QCOMPARE(
            db->keyColumns(QStringLiteral("t_stage")), QStringList({QStringLiteral("StageNo"), QStringLiteral("Sub")}));
        RowSet rows
            = db->query(QStringLiteral("SELECT * FROM T_Stage ORDER BY StageNo, Sub"), {}, QStringLiteral("T_Stage"));
        QCOMPARE(rows.keys.at(1).toList(), QVariantList({qlonglong(1), qlonglong(2)}));

        Recordset rs(rows, db, QStringLiteral("T_Stage"), true);
        rs.moveNext();
        // StageNo 1 occurs twice, so a write-back that used just the first key column would hit
        // the rows (1, 1) and (1, 2). Here (1, 2) gets the new label, the last row (2, 1) is
        // deleted, and 'a' has to stay.
        rs.setValue(QStringLiteral("Label"), QStringLiteral("変更"));
        rs.update();
        rs.moveLast();
        rs.deleteCurrent();

        const RowSet stored
            = db->query(QStringLiteral("SELECT StageNo, Sub, Label FROM T_Stage ORDER BY StageNo, Sub"), {}, QString());
        QCOMPARE(stored.rows.size(), 2);
        QCOMPARE(stored.rows.at(0).at(2), QVariant(QStringLiteral("a")));
        QCOMPARE(stored.rows.at(1).at(2), QVariant(QStringLiteral("変更")));
    }

    // Without a declared key a column called ID serves as the key. With neither, or when the query
    // leaves the key column out, a query that names the table fails as a whole.
    void rowsWithoutKey_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("writable");
        QTest::newRow("no declared key, an ID column") << "SELECT * FROM TMemo"
                                                       << "TMemo" << true;
        QTest::newRow("no key and no ID") << "SELECT * FROM TLog"
                                          << "TLog" << false;
        QTest::newRow("key not among the columns") << "SELECT Name FROM TPatient"
                                                   << "TPatient" << false;
    }

    void rowsWithoutKey()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(bool, writable);
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        RowSet rows;
        const auto error = caughtError([&] { rows = db->query(sql, {}, table); });
        QCOMPARE(!error, writable);
        if (error)
            QCOMPARE(error->number, int(DbErrNotUpdatable));
        else
            QCOMPARE(rows.keys, QVector<QVariant> {QVariant(QVariantList {qlonglong(7)})});
    }

    // The driver is named by the list, not found at a path of one machine.
    void driversAreFoundInTheDriverList()
    {
        // The name registered in the driver list is returned, not the file: a '/' in it would mean
        // that a path had slipped through.
        const QString freeTds = sqlServerDriverName();
        QVERIFY2(!freeTds.isEmpty(), "the FreeTDS driver (tdsodbc) is missing");
        QVERIFY(!freeTds.contains(QLatin1Char('/')));
        QCOMPARE(odbcDriverName(QStringLiteral("libtdsodbc.so")), freeTds);
        QCOMPARE(odbcDriverName(QStringLiteral("libnosuchodbc.so")), QString());
        // The whole file name has to match; a part of it such as tdsodbc finds nothing, and no
        // match gives an empty name.
        QCOMPARE(odbcDriverName(QStringLiteral("tdsodbc")), QString());
    }

    void writeBackTouchesExactlyOneRow_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("rowGone");

        QTest::newRow("update, ID held twice") << false << false << false;
        QTest::newRow("delete, ID held twice") << true << false << false;
        QTest::newRow("update in a transaction") << false << true << false;
        QTest::newRow("delete in a transaction") << true << true << false;
        QTest::newRow("update, row gone") << false << false << true;
        QTest::newRow("delete, row gone") << true << false << true;
    }

    // A write-back by a key that finds no row or more than one is refused
    // and leaves every row as it was, with the caller's earlier changes.
    void writeBackTouchesExactlyOneRow()
    {
        QFETCH(bool, remove);
        QFETCH(bool, inTransaction);
        QFETCH(bool, rowGone);
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        // TMemo declares no key, so a second row with ID 7 is accepted. Both rows then carry the
        // key 7, and a write-back by it would reach two.
        db->execute(QStringLiteral("INSERT INTO TMemo VALUES (7, 'もう一つ')"), {});
        const auto memos = [&] {
            return db->query(QStringLiteral("SELECT ID, Body FROM TMemo ORDER BY Body"), {}, QString()).rows;
        };
        const auto before = memos();
        const RowSet rows = db->query(QStringLiteral("SELECT * FROM TMemo"), {}, QStringLiteral("TMemo"));
        // Runs after the rows were read: their keys still say 7 while the file says 8, so the
        // write-back finds nothing. What it must leave untouched is therefore recorded again in
        // expected.
        if (rowGone)
            db->execute(QStringLiteral("UPDATE TMemo SET ID=8"), {});
        const auto expected = memos();
        Recordset rs(rows, db, QStringLiteral("TMemo"), true);

        DbConnection conn;
        // The wrapper takes the connection the recordset already uses, so the transaction covers
        // the recordset's writes as well.
        conn.adopt(db);
        std::optional<DbError> error;
        {
            std::unique_ptr<DbTransaction> transaction;
            if (inTransaction) {
                transaction = std::make_unique<DbTransaction>(conn);
                // An earlier change by the caller, there to be undone: the write-back throws
                // before commit() is reached, and the block ends with the transaction uncommitted.
                // The count of 2 patients below shows the delete taken back.
                db->execute(QStringLiteral("DELETE FROM TPatient"), {});
            }
            error = caughtError([&] {
                if (remove) {
                    rs.deleteCurrent();
                } else {
                    rs.setValue(QStringLiteral("Body"), QStringLiteral("書き換え"));
                    rs.update();
                }
                if (transaction)
                    transaction->commit();
            });
        }
        QVERIFY(error);
        QCOMPARE(error->number, -2147217864);
        QCOMPARE(memos(), expected);
        if (!rowGone)
            QCOMPARE(memos(), before);
        QCOMPARE(db->query(QStringLiteral("SELECT COUNT(*) FROM TPatient"), {}, QString()).rows.at(0).at(0).toInt(), 2);
        // The connection is back to storing each statement at once.
        db->execute(QStringLiteral("DELETE FROM TMemo WHERE Body=?"), {QStringLiteral("もう一つ")});
        // A change still held in an open transaction would be invisible to this second connection;
        // of the two memos one must be left.
        const auto other = OdbcBackend::connect(standInConnectionString(folder.file(QStringLiteral("standin.db"))));
        QCOMPARE(other->query(QStringLiteral("SELECT COUNT(*) FROM TMemo"), {}, QString()).rows.at(0).at(0).toInt(), 1);
    }

    // TPatient numbers its rows itself when the insert gives no ID. insertRow hands that number
    // back as a key list; it has to be above 2, as 1 and 2 are taken, and the list fits straight
    // into the parameters of a query by key.
    void insertWithoutKeyGetsTheNewNumber()
    {
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        const QVariantList key
            = db->insertRow(QStringLiteral("TPatient"), {QStringLiteral("Name")}, {QStringLiteral("番号なし")})
                  .toList();
        QCOMPARE(key.size(), 1);
        QVERIFY(key.at(0).toLongLong() > 2);
        const RowSet rows = db->query(QStringLiteral("SELECT Name FROM TPatient WHERE ID = ?"), key, QString());
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows.at(0).at(0), QVariant(QStringLiteral("番号なし")));
    }

    void tablesAndColumns()
    {
        TestProgramFolder folder;
        const auto db = openStandIn(folder);
        QVERIFY(db);
        const QStringList tables = db->tableNames();
        for (const char *name : {"TPatient", "T_Stage", "TxStage", "TMemo", "TLog", "Vals"})
            QVERIFY2(tables.contains(QLatin1String(name)), name);

        const QList<ColumnInfo> patient = db->columns(QStringLiteral("TPatient"));
        QCOMPARE(patient.size(), 4);
        QCOMPARE(patient.at(0).name, QStringLiteral("ID"));
        QCOMPARE(patient.at(1).name, QStringLiteral("Name"));
        QCOMPARE(patient.at(1).type, QStringLiteral("TEXT(144)"));
        QCOMPARE(patient.at(1).size, 144);
        QVERIFY(!patient.at(1).notNull);
        QVERIFY(patient.at(1).defaultValue.isNull());
        QCOMPARE(patient.at(2).type, QStringLiteral("DATETIME"));
        QCOMPARE(patient.at(3).name, QStringLiteral("Flag"));
        QVERIFY(patient.at(3).notNull);
        QCOMPARE(patient.at(3).defaultValue.toString(), QStringLiteral("0"));

        // '_' in the name is not a wildcard here.
        QStringList stageColumns;
        // Read as a pattern, T_Stage would also match TxStage and add its column Other to the
        // list.
        for (const ColumnInfo &c : db->columns(QStringLiteral("T_Stage")))
            stageColumns << c.name;
        QCOMPARE(
            stageColumns, QStringList({QStringLiteral("StageNo"), QStringLiteral("Sub"), QStringLiteral("Label")}));
    }

    void errorsCarryNumberAndNoSecret()
    {
        TestProgramFolder folder;
        // The secret is handed over beside the connection string, which doesn't contain it, so
        // that the backend knows what to keep out of its messages.
        const auto db = openStandIn(folder, QStringLiteral("Zebra9"));
        QVERIFY(db);
        auto error = caughtError([&] { db->query(QStringLiteral("SELEC * FROM TPatient"), {}, QString()); });
        QVERIFY(error);
        QVERIFY(error->number != 0);
        QVERIFY(!error->description.isEmpty());

        // The password never shows, even where the driver repeats it.
        error = caughtError([&] { db->query(QStringLiteral("SELECT Zebra9 FROM TPatient"), {}, QString()); });
        QVERIFY(error);
        // The unknown column makes SQLite quote the name in its error, which puts the secret into
        // text written by the driver.
        QVERIFY2(!error->description.contains(QLatin1String("Zebra9")), qPrintable(error->description));

        db->close();
        error = caughtError([&] { db->execute(QStringLiteral("DELETE FROM TPatient"), {}); });
        QVERIFY(error);
        QCOMPARE(error->number, int(DbErrNotOpen));

        error = caughtError(
            [&] { OdbcBackend::connect(standInConnectionString(folder.file(QStringLiteral("none/x.db")))); });
        QVERIFY(error);
        QVERIFY(!error->description.isEmpty());
    }

    // expectedPart is a piece that must stand in the string letter for letter, which checks the
    // quoting; the other two expected columns give the server and port after a comma has been
    // split off. An empty expectedPort means that no port attribute may appear at all.
    void sqlServerConnectionStringQuotes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expectedServer");
        QTest::addColumn<QString>("expectedPort");
        QTest::addColumn<QString>("expectedPart");

        QTest::newRow("plain host") << "localhost"
                                    << "KolmDB"
                                    << "sa"
                                    << "secret"
                                    << "localhost"
                                    << ""
                                    << "Server=localhost;Database=KolmDB;UID=sa;PWD=secret;";
        QTest::newRow("named instance") << "SRV01\\Brenlo"
                                        << "KolmDB"
                                        << "sa"
                                        << "pw"
                                        << "SRV01\\Brenlo"
                                        << ""
                                        << "Server=SRV01\\Brenlo;";
        // The comma form splits in two: the host stays in Server and 1433 moves into Port.
        QTest::newRow("address and port") << "127.0.0.1,1433"
                                          << "KolmDB"
                                          << "sa"
                                          << "pw"
                                          << "127.0.0.1"
                                          << "1433"
                                          << "Server=127.0.0.1;Port=1433;";
        QTest::newRow("password with ; and }") << "srv"
                                               << "KolmDB"
                                               << "sa"
                                               << "pa;ss}word"
                                               << "srv"
                                               << ""
                                               << "PWD={pa;ss}}word};";
        // Within braces the ';' doesn't end the value, so the text after it stays part of the
        // password, and the one driver attribute is the one put there by the builder.
        QTest::newRow("password naming a driver") << "srv"
                                                  << "KolmDB"
                                                  << "sa"
                                                  << "x;Driver=/tmp/evil.so"
                                                  << "srv"
                                                  << ""
                                                  << "PWD={x;Driver=/tmp/evil.so};";
        // The '}' is doubled but not the '{': the two closing braces of the password become four,
        // and the fifth ends the value.
        QTest::newRow("password in braces") << "srv"
                                            << "KolmDB"
                                            << "sa"
                                            << "{a=b}}"
                                            << "srv"
                                            << ""
                                            << "PWD={{a=b}}}}};";
        QTest::newRow("password with blanks at its ends") << "srv"
                                                          << "KolmDB"
                                                          << "sa"
                                                          << " pw "
                                                          << "srv"
                                                          << ""
                                                          << "PWD={ pw };";
        QTest::newRow("empty password") << "srv"
                                        << "KolmDB"
                                        << "sa"
                                        << ""
                                        << "srv"
                                        << ""
                                        << "PWD=;";
        QTest::newRow("catalog naming a server") << "srv"
                                                 << "Db;Server=evil"
                                                 << "sa"
                                                 << "pw"
                                                 << "srv"
                                                 << ""
                                                 << "Database={Db;Server=evil};";
        QTest::newRow("user with =") << "srv"
                                     << "KolmDB"
                                     << "dom=x"
                                     << "pw"
                                     << "srv"
                                     << ""
                                     << "UID={dom=x};";
    }

    void sqlServerConnectionStringQuotes()
    {
        QFETCH(QString, server);
        QFETCH(QString, catalog);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expectedServer);
        QFETCH(QString, expectedPort);
        QFETCH(QString, expectedPart);

        const QString text = sqlServerConnectionString(server, catalog, user, password);
        QVERIFY2(text.contains(expectedPart), qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("Driver={") + sqlServerDriverName() + QStringLiteral("};")));

        // Read back as a driver reads it, every value is what was given and
        // nothing else was added.
        const auto attributes = parseAttributes(text);
        QVERIFY2(attributes, qPrintable(text));
        // These names, in lower case as parseAttributes stores them, are the full set, and
        // comparing the whole list makes any additional attribute fail the test. A QMap gives its
        // keys sorted, so this list is sorted too once port may have been appended.
        QStringList keys = {QStringLiteral("clientcharset"), QStringLiteral("database"), QStringLiteral("driver"),
            QStringLiteral("pwd"), QStringLiteral("server"), QStringLiteral("tds_version"), QStringLiteral("uid")};
        if (!expectedPort.isEmpty())
            keys << QStringLiteral("port");
        keys.sort();
        QCOMPARE(attributes->keys(), keys);
        QCOMPARE(attributes->value(QStringLiteral("driver")), sqlServerDriverName());
        QCOMPARE(attributes->value(QStringLiteral("server")), expectedServer);
        QCOMPARE(attributes->value(QStringLiteral("port")), expectedPort);
        QCOMPARE(attributes->value(QStringLiteral("database")), catalog);
        QCOMPARE(attributes->value(QStringLiteral("uid")), user);
        QCOMPARE(attributes->value(QStringLiteral("pwd")), password);
        QCOMPARE(attributes->value(QStringLiteral("tds_version")), QStringLiteral("7.3"));
    }

    // The rows cover blanks and line ends, an empty text, a leading '-', braces, ';' and ':', an
    // instance that is empty or given twice, and port numbers such as 0 and 70000 that lie outside
    // the TCP range of 1 to 65535. Brackets in the row name make blanks at the ends visible.
    void serverTextIsRefused_data()
    {
        QTest::addColumn<QString>("server");
        for (const char *server :
            {"srv;Driver=evil", "a b", "", " srv", "srv ", "srv\n", "-srv", "{srv}", "srv\\", "srv\\in st",
                "srv\\inst;PWD=x", "srv,0", "srv,70000", "srv,1433;x", "srv:1433", "srv\\a\\b", "tcp:srv"})
            QTest::addRow("[%s]", server) << QString::fromLatin1(server);
    }

    void serverTextIsRefused()
    {
        QFETCH(QString, server);
        auto error = caughtError([&] {
            sqlServerConnectionString(server, QStringLiteral("KolmDB"), QStringLiteral("sa"), QStringLiteral("pw"));
        });
        QVERIFY(error);
        QCOMPARE(error->number, int(DbErrCannotOpen));
        // Refused before any driver is loaded or any connection tried.
        error = caughtError(
            [&] { openSqlServer(server, QStringLiteral("KolmDB"), QStringLiteral("sa"), QStringLiteral("pw")); });
        QVERIFY(error);
        QCOMPARE(error->number, int(DbErrCannotOpen));
    }

    void unreachableServerFailsFastWithoutPassword()
    {
        QVERIFY2(!sqlServerDriverName().isEmpty(), "the FreeTDS driver (tdsodbc) is missing");
        const int port = unusedLoopbackPort();
        QVERIFY(port > 0);
        // The ';' and '}' force quoting, so the connection string contains {Zq7;Xv}}Pw} and not
        // the password as typed. The checks below look for Zq7, the part that reads the same in
        // both forms.
        const QString password = QStringLiteral("Zq7;Xv}Pw");
        QElapsedTimer timer;
        timer.start();
        const auto error = caughtError([&] {
            openSqlServer(
                QStringLiteral("127.0.0.1,%1").arg(port), QStringLiteral("KolmDB"), QStringLiteral("sa"), password);
        });
        QVERIFY(error);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(error->number != 0);
        QVERIFY(!error->description.isEmpty());
        QVERIFY2(!error->description.contains(QLatin1String("Zq7")), qPrintable(error->description));
        // The text of what() is a second way for the password to get out, so it is checked apart
        // from description.
        QVERIFY(!QString::fromUtf8(error->what()).contains(QLatin1String("Zq7")));
    }
};

QTEST_MAIN(tst_OdbcBackend)
#include "tst_OdbcBackend.moc"
