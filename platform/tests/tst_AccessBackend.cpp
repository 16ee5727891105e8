#include "AccessBackend.h"
#include "AccessSamples.h"
#include "Database.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace platform;

namespace {

// Real Jet files: a Jet 3 sample with many tables and accented text, and a
// Jet 4 file of unusual dates.
QString fixture(const QString &name)
{
    return accessSample(name);
}

// The path goes in last and as it stands, without quoting, so a blank in it, as in "Old
// Chart.mdb", reaches the connection unchanged.
QString connectionText(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=x;Data Source=") + path;
}

// Anything but one row of one column gives a marker such as "<3 rows>" instead of a value, so a
// failed comparison shows what came back. Read with toInt() the marker is 0, which is none of the
// counts the callers expect.
QVariant singleValue(DbBackend &db, const QString &sql, const QVariantList &params = {})
{
    const RowSet rows = db.query(sql, params, QString());
    if (rows.rows.size() != 1 || rows.rows.first().size() != 1)
        return QStringLiteral("<%1 rows>").arg(rows.rows.size());
    return rows.rows.first().first();
}

// A copy of nwind.mdb cut to a number of pages (0: whole) with one page
// overwritten by zeros (-1: none); written in place over an existing copy
// when fresh is false, as another program writing the file would.
bool writeDamagedCopy(const QString &path, int pages, int zeroed, bool fresh = true)
{
    // Page numbers become byte offsets by this size: a cut to 747 pages keeps 747 * 2048 = 1529856
    // bytes, and zeroing page 713 blanks the bytes 1460224 to 1462271.
    const int pageSize = 2048; // a Jet 3 file
    QFile source(fixture(QStringLiteral("nwind.mdb")));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = source.readAll();
    if (pages > 0)
        bytes.truncate(qsizetype(pages) * pageSize);
    // The zeros take the place of exactly one page, so the file keeps its length and the pages
    // after it their offsets.
    if (zeroed >= 0)
        bytes.replace(qsizetype(zeroed) * pageSize, pageSize, QByteArray(pageSize, '\0'));
    QFile target(path);
    // WriteOnly empties an existing file first, while ReadWrite leaves it and writes over its
    // bytes from the start. With fresh false and no cut, a reader that has the file open therefore
    // sees the length unchanged and only the content differ.
    if (!target.open(fresh ? QIODevice::WriteOnly : QIODevice::ReadWrite))
        return false;
    return target.write(bytes) == bytes.size();
}

// An empty array stands for a file that could not be opened; a real SHA-256 digest has 32 bytes.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// ---- Watching the checker from outside, as another program would --------------------

QByteArray procText(qint64 pid, const char *name)
{
    // A process that has gone gives an empty array rather than an error, and the callers read that
    // as no match or not running.
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The children of a process, from every one of its threads; by the parent
// of every process where the kernel lists no children.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    bool listed = false;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        listed = true;
        for (const QByteArray &word : file.readAll().split(' ')) {
            if (!word.trimmed().isEmpty())
                children << word.trimmed().toLongLong();
        }
    }
    // An empty children file still sets listed, so a process without children is answered here
    // with an empty list. The slower walk over the whole of /proc is left to kernels that offer no
    // such file.
    if (listed)
        return children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 other = entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const QByteArray stat = procText(other, "stat");
        // The search is for the last bracket because the name may hold one itself: of "42 (a) b) S
        // 7 ..." this keeps "S 7 ...", so field 0 is the state and field 1 the parent. The text of
        // a process that ended meanwhile is empty and splits into one field, which the size check
        // below drops.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children << other;
    }
    return children;
}

// A checker the process runs now (after its start), or 0.
qint64 runningChecker(qint64 pid)
{
    // The kernel sets comm when a program is executed and cuts it to 15 characters, which the 12
    // of this name fit. A child that is forked but does not run the checker yet still bears its
    // parent's name and is passed over. The text ends in a line break, hence the trim.
    for (qint64 child : childrenOf(pid)) {
        if (procText(child, "comm").trimmed() == "KolmJetCheck")
            return child;
    }
    return 0;
}

// Still running: neither gone nor ended and waiting to be reaped.
bool isRunning(qint64 pid)
{
    // The state letter stands two places after the last bracket, as in "42 (KolmJetCheck) R 7". An
    // empty text, from a process already gone, gives -1 for the bracket and so false. A stopped
    // process, state T, still counts as running.
    const QByteArray stat = procText(pid, "stat");
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

// Whether the process holds the file open.
bool holdsOpen(qint64 pid, const QString &path)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // The kernel's links name the resolved file, so path has to be absolute and hold no
        // symbolic link itself to be recognised.
        if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == path)
            return true;
    }
    return false;
}

// Points the link at target in one step, as a rename does.
bool pointLink(const QString &link, const QString &target)
{
    // symlink() refuses a name that exists, so a ".new" left by an earlier try is removed first.
    // The rename then replaces the link itself, not the file it points to: whoever opens the name
    // at that moment gets the old target or the new one, never a missing file.
    const QByteArray fresh = QFile::encodeName(link + QStringLiteral(".new"));
    ::unlink(fresh.constData());
    return ::symlink(QFile::encodeName(target).constData(), fresh.constData()) == 0
        && ::rename(fresh.constData(), QFile::encodeName(link).constData()) == 0;
}

// Waits, within the time, for the condition; true when it came.
bool waitUntil(const std::function<bool()> &condition, int ms, const std::atomic<bool> *stop = nullptr)
{
    // The condition is polled without sleeping, only yielding the processor, because a checker on
    // a sound file may live for just milliseconds. It runs at least once, even with no time given,
    // and once more at the deadline. A set stop flag ends the wait with false straight after a
    // failed look.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        if (stop && *stop)
            return false;
        std::this_thread::yield();
    }
    return condition();
}

// The helper program of the tests below: opens the file as the program does.
int openAccessChild(const char *path)
{
    // The exit code tells the outcome: 0 for an opened file, 1 for one refused. The DbError is
    // caught here because an exception leaving main would abort the process.
    try {
        openAccessFile(QFile::decodeName(path));
        return 0;
    } catch (const DbError &) {
        return 1;
    }
}

// A copy of this test program opening a damaged 747-page file at path, and
// its checker's process id once that runs; 0 when it did not come to run.
qint64 startOpeningDamagedFile(QProcess &program, const QString &path)
{
    // The cut at 747 pages makes the checker loop, which keeps it alive long enough to be found
    // and acted on. A copy that cannot be written or a program that does not start also gives 0,
    // so callers must check the id before they send it a signal.
    if (!writeDamagedCopy(path, 747, -1))
        return 0;
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-access"), path});
    if (!program.waitForStarted(10000))
        return 0;
    qint64 checker = 0;
    // The condition stores the id as it looks, so checker holds the process found when the wait
    // succeeds and stays 0 when ten seconds pass without one.
    waitUntil([&] { return (checker = runningChecker(program.processId())) != 0; }, 10000);
    return checker;
}

} // namespace

// Holds the cases and the two sample backends they share. Sharing works because the backends
// refuse writes, so no case can change what a later one reads. Tables loaded by one case do stay
// loaded, so a case about loading or damage opens a backend of its own.
class tst_AccessBackend : public QObject
{
    Q_OBJECT

    std::shared_ptr<DbBackend> m_nwind;
    std::shared_ptr<DbBackend> m_dates;

    // The name comes from the "file" column of the data rows; anything but "nwind" gives the dates
    // file. Both pointers stay null without the sample folder, so this may only be called in cases
    // that init() skips then.
    DbBackend &db(const QString &file) { return file == QLatin1String("nwind") ? *m_nwind : *m_dates; }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(accessSampleFolder()).isDir())
            return; // every case but the stand-in's skips
        // A sample folder that is absent leads to skipped cases, but one that is there without
        // nwind.mdb is a failure, so an incomplete set of samples cannot pass unnoticed.
        QVERIFY2(QFile::exists(fixture(QStringLiteral("nwind.mdb"))), qPrintable(accessSampleFolder()));
        m_nwind = openAccessFile(fixture(QStringLiteral("nwind.mdb")));
        m_dates = openAccessFile(fixture(QStringLiteral("DateTestDatabase.mdb")));
        QVERIFY(m_nwind->readOnly());
        QVERIFY(m_dates->readOnly());
    }

    // Every case but the one that makes its own stand-in reads the sample files.
    void init()
    {
        // The exception is made by the function's name as text, so renaming that case means
        // changing it here too; otherwise it would be skipped along with the others where there
        // are no samples.
        if (QByteArray(QTest::currentTestFunction()) != "standInReadsAsAccessFile")
            SKIP_WITHOUT_ACCESS_SAMPLES();
    }

    void cleanupTestCase()
    {
        m_nwind.reset();
        m_dates.reset();
    }

    void userTablesOnly()
    {
        // The whole list is compared, order included, so a system table that slipped in, a missing
        // table or a changed sort order fails alike.
        QCOMPARE(m_nwind->tableNames(),
            QStringList({QStringLiteral("Categories"), QStringLiteral("Customers"), QStringLiteral("Employees"),
                QStringLiteral("Order Details"), QStringLiteral("Orders"), QStringLiteral("Products"),
                QStringLiteral("Shippers"), QStringLiteral("Suppliers"), QStringLiteral("Umsätze")}));
        QCOMPARE(m_dates->tableNames(), QStringList {QStringLiteral("DateTest")});
    }

    void rowCounts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        // Each row gives the file, the table and the number of records it holds. The counts take
        // in a name with a blank, a name with an accent and a table whose records carry memo and
        // OLE fields.
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("Orders") << "nwind" << "Orders" << 830;
        QTest::newRow("Order Details (space in name)") << "nwind" << "Order Details" << 2155;
        QTest::newRow("Umsätze (accented name)") << "nwind" << "Umsätze" << 830;
        QTest::newRow("Employees (memo and OLE)") << "nwind" << "Employees" << 9;
        QTest::newRow("Jet 4 DateTest") << "dates" << "DateTest" << 6;
        // clang-format on
    }
    void rowCounts()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(int, count);
        // The brackets keep "Order Details" one name; without them the blank would end the table
        // name in the statement.
        QCOMPARE(singleValue(db(file), QStringLiteral("SELECT count(*) FROM [%1]").arg(table)).toInt(), count);
    }

    void declaredTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("type");
        // The size is 0 for every type here but text, where it repeats the length given in the
        // type name.
        QTest::addColumn<int>("size");
        // clang-format off
        QTest::newRow("long") << "nwind" << "Orders" << "OrderID" << "INTEGER" << 0;
        QTest::newRow("integer") << "nwind" << "Order Details" << "Quantity" << "INTEGER" << 0;
        QTest::newRow("text") << "nwind" << "Orders" << "CustomerID" << "TEXT(5)" << 5;
        // Jet 4 keeps text in two bytes a character, so this column takes up to 510 bytes in the
        // file. The expected 255 shows that the length is given in characters, not in bytes.
        QTest::newRow("jet 4 text in characters") << "dates" << "DateTest" << "ShortTextCol" << "TEXT(255)" << 255;
        QTest::newRow("date") << "nwind" << "Orders" << "OrderDate" << "DATETIME" << 0;
        QTest::newRow("currency") << "nwind" << "Orders" << "Freight" << "REAL" << 0;
        QTest::newRow("single") << "nwind" << "Order Details" << "Discount" << "REAL" << 0;
        QTest::newRow("yes/no") << "nwind" << "Products" << "Discontinued" << "YESNO" << 0;
        QTest::newRow("memo") << "nwind" << "Categories" << "Description" << "LONGTEXT" << 0;
        QTest::newRow("ole") << "nwind" << "Categories" << "Picture" << "BLOB" << 0;
        // clang-format on
    }
    void declaredTypes()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, type);
        QFETCH(int, size);
        const QList<ColumnInfo> columns = db(file).columns(table);
        const auto it
            = std::find_if(columns.begin(), columns.end(), [&](const ColumnInfo &c) { return c.name == column; });
        // Checked before the iterator is used: a column that is not found, or is spelt with other
        // capitals, fails here instead of reading past the list.
        QVERIFY(it != columns.end());
        QCOMPARE(it->type, type);
        QCOMPARE(it->size, size);
    }

    // Values as the mdb-* tools show them.
    void knownValues_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        // The type of the expected value also chooses the comparison in knownValues(): a double is
        // compared as a number, everything else as text.
        QTest::addColumn<QVariant>("expected");
        // clang-format off
        QTest::newRow("text") << "nwind" << "SELECT CompanyName FROM Shippers WHERE ShipperID=?" << QVariantList{2}
                              << QVariant(QStringLiteral("United Package"));
        QTest::newRow("accented text") << "nwind" << "SELECT CompanyName FROM Suppliers WHERE SupplierID=?"
                                       << QVariantList{11} << QVariant(QStringLiteral("Heli Süßwaren GmbH & Co. KG"));
        QTest::newRow("accented city") << "nwind" << "SELECT City FROM Customers WHERE CustomerID=?"
                                       << QVariantList{QStringLiteral("BERGS")} << QVariant(QStringLiteral("Luleå"));
        // The test for null is made in SQL, since a null read as text would look the same as an
        // empty string. SQLite answers a true IS NULL with 1.
        QTest::newRow("null text") << "nwind" << "SELECT ShipRegion IS NULL FROM Orders WHERE OrderID=?"
                                   << QVariantList{10331} << QVariant(1);
        QTest::newRow("currency") << "nwind" << "SELECT Freight FROM Orders WHERE OrderID=?" << QVariantList{10330}
                                  << QVariant(12.75);
        // The field is a single, and the single nearest to 0.15 widened to a double is about
        // 0.150000006. That is too far off for QCOMPARE, so the row passes only when the backend
        // gives the value in the short form a user sees.
        QTest::newRow("single as shown") << "nwind" << "SELECT Discount FROM [Order Details] WHERE OrderID=? AND ProductID=?"
                                         << QVariantList{10250, 51} << QVariant(0.15);
        // A yes is -1, as Access has it, not the 1 of SQLite's own truth values. Code that tests
        // such a field for 1 would miss it.
        QTest::newRow("yes") << "nwind" << "SELECT Discontinued FROM Products WHERE ProductID=?" << QVariantList{5}
                             << QVariant(-1);
        QTest::newRow("no") << "nwind" << "SELECT Discontinued FROM Products WHERE ProductID=?" << QVariantList{1}
                            << QVariant(0);
        // The records hold -1 for yes, so a bound true has to arrive as something that matches -1;
        // bound as 1 it would find none of the eight products.
        QTest::newRow("yes as bound true") << "nwind" << "SELECT count(*) FROM Products WHERE Discontinued=?"
                                           << QVariantList{true} << QVariant(8);
        QTest::newRow("date") << "nwind" << "SELECT BirthDate FROM Employees WHERE EmployeeID=?" << QVariantList{1}
                              << QVariant(QStringLiteral("1948-12-08 00:00:00"));
        QTest::newRow("memo") << "nwind" << "SELECT Description FROM Categories WHERE CategoryID=?" << QVariantList{1}
                              << QVariant(QStringLiteral("Soft drinks, coffees, teas, beers, and ales"));
        QTest::newRow("long memo") << "nwind" << "SELECT length(Notes) FROM Employees WHERE EmployeeID=?"
                                   << QVariantList{2} << QVariant(448);
        QTest::newRow("jet 4 memo with line break") << "dates" << "SELECT LongTextCol FROM DateTest WHERE IDCol=?"
                                                    << QVariantList{6} << QVariant(QStringLiteral("New line\r\nin field"));
        QTest::newRow("jet 4 text") << "dates" << "SELECT ShortTextCol FROM DateTest WHERE IDCol=?" << QVariantList{2}
                                    << QVariant(QStringLiteral("Year 1999"));
        // clang-format on
    }
    void knownValues()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QVariant, expected);
        const QVariant value = singleValue(db(file), sql, params);
        // QCOMPARE on doubles allows for rounding in the last digits. The text comparison lets the
        // number -1 match whatever integer type the backend returns, and keeps line breaks and
        // accents exact.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
    }

    void oleObjectAsBytes()
    {
        // The size, the leading bytes and two marks further in are checked together, so a value
        // cut short or turned into text on the way would fail at least one of them.
        const QVariant picture
            = singleValue(*m_nwind, QStringLiteral("SELECT Picture FROM Categories WHERE CategoryID=1"));
        const QByteArray bytes = picture.toByteArray();
        // The OLE wrapper of a Paintbrush picture, with the bitmap inside it.
        QVERIFY2(bytes.size() > 10000, QByteArray::number(bytes.size()));
        QCOMPARE(bytes.left(2), QByteArray::fromHex("151c"));
        QVERIFY(bytes.contains("Paint.Picture"));
        QVERIFY(bytes.contains("BM"));
    }

    // Dates come back as the one canonical text, even far outside the usual range.
    void datesCanonical_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("recent") << 1 << "DateTimeCol" << "2021-12-02 00:00:00";
        QTest::newRow("year 9999") << 2 << "DateTimeCol" << "9999-01-01 00:00:00";
        QTest::newRow("before 1899-12-30") << 3 << "DateTimeCol" << "1898-01-01 00:00:00";
        QTest::newRow("1899") << 3 << "DateCol" << "1899-01-01 00:00:00";
        QTest::newRow("1900") << 3 << "TimeCol" << "1900-01-01 00:00:00";
        // The year is filled up to four digits. With that, canonical texts sort in the same order
        // as the dates they stand for, which range conditions on date columns depend on.
        QTest::newRow("year 632") << 4 << "DateTimeCol" << "0632-01-01 00:00:00";
        // clang-format on
    }
    void datesCanonical()
    {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, text);
        // A column name cannot be bound as a parameter, so it is put into the statement as text;
        // it comes from the rows above. The id is bound.
        const QVariant value
            = singleValue(*m_dates, QStringLiteral("SELECT %1 FROM DateTest WHERE IDCol=?").arg(column), {id});
        QCOMPARE(value.toString(), text);
        // The text is also read back through fromDbDate, so both directions have to agree on years
        // such as 632 and 9999.
        QCOMPARE(fromDbDate(value), QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // A Jet date is a double: the whole part counts days from 1899-12-30 and the fraction is the
    // time of day. The rows pin down the rounding to whole seconds and the sign rule, where a
    // plain addition of the value to the zero date would go wrong.
    void jetDateValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("zero date") << 0.0 << "1899-12-30 00:00:00";
        QTest::newRow("time only") << 0.5 << "1899-12-30 12:00:00";
        // A third of a day is 28800 seconds, but 1.0 / 3 is not exact in binary; cutting off
        // instead of rounding could give 07:59:59.
        QTest::newRow("a third of a day") << 1.0 / 3 << "1899-12-30 08:00:00";
        // The whole part -1 gives 1899-12-29 and the fraction counts forward from that midnight:
        // 0.25 of a day is 06:00. Adding -1.25 days to the zero date would give 18:00 on the 28th.
        QTest::newRow("before the zero date, time runs forward") << -1.25 << "1899-12-29 06:00:00";
        // Day 36526 is 2000-01-01, and 0.999999 of a day is 86399.91 seconds. That rounds to
        // 86400, a full day, so the carry has to reach the date and must not yield an hour of 24.
        QTest::newRow("rounds up into the next day") << 36526.999999 << "2000-01-02 00:00:00";
        QTest::newRow("not a number") << std::nan("") << "";
        // clang-format on
    }
    void jetDateValues()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(jetDateToDbText(value), text);
    }

    void joinThroughConnection()
    {
        DbConnection conn;
        // Opened through the connection text, as the program opens a file, so the way from the Jet
        // provider text to the Access backend is covered too, not only the backend itself.
        conn.setConnectionString(connectionText(fixture(QStringLiteral("nwind.mdb"))));
        conn.open();
        QVERIFY(conn.readOnly());
        auto rs = conn.openRecordset(QStringLiteral("SELECT p.ProductName, c.CategoryName FROM Products p "
                                                    "INNER JOIN Categories c ON p.CategoryID = c.CategoryID "
                                                    "WHERE c.CategoryName = ? ORDER BY p.ProductName"),
            {QStringLiteral("Beverages")});
        QCOMPARE(rs->recordCount(), 12);
        QCOMPARE(rs->value(QStringLiteral("ProductName")).toString(), QStringLiteral("Chai"));
        QCOMPARE(rs->value(QStringLiteral("CategoryName")).toString(), QStringLiteral("Beverages"));

        // Dates bound as parameters compare with the stored canonical text.
        auto orders
            = conn.openRecordset(QStringLiteral("SELECT o.OrderID, o.OrderDate, c.Country FROM Orders o "
                                                "INNER JOIN Customers c ON o.CustomerID = c.CustomerID "
                                                "WHERE o.OrderDate >= ? AND o.OrderDate < ? ORDER BY o.OrderDate"),
                {QDateTime(QDate(1994, 8, 1), QTime(0, 0)), QDateTime(QDate(1994, 9, 1), QTime(0, 0))});
        // The range takes in 1 August and leaves out 1 September, so an order on the last day of
        // August would count whatever its time. Sorted by date, the first of the 22 orders is that
        // of 4 August.
        QCOMPARE(orders->recordCount(), 22);
        QCOMPARE(fromDbDate(orders->value(QStringLiteral("OrderDate"))).date(), QDate(1994, 8, 4));
    }

    void writesRefused_data()
    {
        QTest::addColumn<QString>("sql");
        // clang-format off
        QTest::newRow("update") << "UPDATE Shippers SET CompanyName='x'";
        QTest::newRow("insert") << "INSERT INTO Shippers (ShipperID) VALUES (9)";
        QTest::newRow("delete") << "DELETE FROM Shippers";
        QTest::newRow("create") << "CREATE TABLE T (a INTEGER)";
        QTest::newRow("drop") << "DROP TABLE Shippers";
        QTest::newRow("lift the lock") << "PRAGMA query_only=OFF";
        QTest::newRow("attach") << "ATTACH DATABASE ':memory:' AS other";
        QTest::newRow("write hidden in a query") << "WITH x AS (SELECT 1) DELETE FROM Shippers";
        QTest::newRow("after a comment") << "/* note */ DELETE FROM Shippers";
        // clang-format on
    }
    void writesRefused()
    {
        QFETCH(QString, sql);
        // Each statement goes both ways, since a write handed to query() must be refused just as
        // one handed to execute(). Only the read-only error counts; a syntax error or a missing
        // table would fail the comparison.
        for (const bool asQuery : {false, true}) {
            try {
                if (asQuery)
                    m_nwind->query(sql, {}, QString());
                else
                    m_nwind->execute(sql, {});
                QFAIL("the statement ran");
            } catch (const DbError &error) {
                QCOMPARE(error.number, int(DbErrReadOnly));
            }
        }
        // The error alone does not show that nothing was written, so the table is counted and a
        // name read after each statement. The backend is the shared one, and a change here would
        // carry over into the later cases.
        QCOMPARE(singleValue(*m_nwind, QStringLiteral("SELECT count(*) FROM Shippers")).toInt(), 3);
        QCOMPARE(singleValue(*m_nwind, QStringLiteral("SELECT CompanyName FROM Shippers WHERE ShipperID=1")).toString(),
            QStringLiteral("Speedy Express"));
    }

    void recordsetWritesRefused()
    {
        DbConnection conn;
        conn.setConnectionString(connectionText(fixture(QStringLiteral("nwind.mdb"))));
        conn.open();
        // A keyset cursor with optimistic locking asks for a writable recordset; the file being
        // read-only has to win over what the caller asked for.
        auto rs = conn.openRecordset(
            QStringLiteral("SELECT * FROM Shippers WHERE ShipperID=?"), {1}, CursorType::Keyset, LockType::Optimistic);
        QVERIFY(!rs->isWritable());
        QCOMPARE(rs->value(QStringLiteral("CompanyName")).toString(), QStringLiteral("Speedy Express"));
        // True only for the read-only error. A write that goes through and one that fails for
        // another reason both give false, so a mistake in the call itself cannot pass as a
        // refusal.
        const auto refused = [](const std::function<void()> &write) {
            try {
                write();
            } catch (const DbError &error) {
                return error.number == DbErrReadOnly;
            }
            return false;
        };
        // The refusal comes when the value is set, not at the update, so no change is pending
        // afterwards and the update() below has nothing to store.
        QVERIFY(refused([&] { rs->setValue(QStringLiteral("CompanyName"), QStringLiteral("x")); }));
        // An update with nothing to store writes nothing and is no error.
        rs->update();
        QVERIFY(refused([&] { rs->addNew(); }));
        QVERIFY(refused([&] { rs->deleteCurrent(); }));
        // The calls from here on go past the recordset straight to the backend, which has to
        // refuse by itself and not rely on the layer above it.
        const auto backend = conn.backend();
        QVERIFY(refused([&] { backend->insertRow(QStringLiteral("Shippers"), {QStringLiteral("ShipperID")}, {9}); }));
        QVERIFY(refused(
            [&] { backend->updateRow(QStringLiteral("Shippers"), 1, {QStringLiteral("Phone")}, {QString()}); }));
        QVERIFY(refused([&] { backend->deleteRow(QStringLiteral("Shippers"), 1); }));
    }

    void unreadableFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        // QTest calls a data function before init(), so the skip there does not cover the read of
        // nwind.mdb below; the samples are asked for here again. The first three rows need no
        // sample file.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        // The text is 24 bytes repeated 200 times, 4800 in all and more than two Jet 3 pages, so
        // the file is refused for its content and not for being short.
        QTest::newRow("text") << QByteArray("this is not a database\r\n").repeated(200) << true;
        // A real file cut short: the header alone, or the catalog but not the tables.
        SKIP_WITHOUT_ACCESS_SAMPLES();
        QFile nwind(fixture(QStringLiteral("nwind.mdb")));
        QVERIFY(nwind.open(QIODevice::ReadOnly));
        const QByteArray whole = nwind.readAll();
        // 4096 bytes are the first two pages. The row after this one ends at 300000 bytes, in the
        // middle of a page, as a copy broken off would.
        QTest::newRow("header only") << whole.left(4096) << true;
        QTest::newRow("cut after the catalog") << whole.left(300000) << true;
    }
    void unreadableFilesRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        TestProgramFolder folder;
        const QString path = folder.file(QStringLiteral("Bad.mdb"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Tables are read when first named: a file whose catalog reads fails
        // at the first table it cannot give whole, never with a short table.
        try {
            const std::shared_ptr<DbBackend> db = openAccessFile(path);
            for (const QString &table : db->tableNames())
                db->query(QStringLiteral("SELECT count(*) FROM [%1]").arg(table), {}, QString());
            // Reached also when the file opens but lists no tables, for then the loop runs no
            // statement. A damaged catalogue that looks empty is therefore a failure and not a
            // pass.
            QFAIL("the file was read");
        } catch (const DbError &error) {
            QCOMPARE(error.number, int(DbErrCannotOpen));
            QVERIFY(!error.description.isEmpty());
        }
    }

    // Damaged Jet files on which libmdb loops without end (a cut at page 747)
    // or whose catalogue hides tables without an error (page 713 zeroed
    // leaves 4 of the 9 tables listed) are refused, within seconds.
    void damagedJetFilesRefused_data()
    {
        QTest::addColumn<int>("pages"); // the file cut to this many pages
        QTest::addColumn<int>("zeroed"); // this page overwritten with zeros
        QTest::newRow("cut to 747 pages") << 747 << -1;
        QTest::newRow("catalogue page zeroed") << 0 << 713;
    }
    void damagedJetFilesRefused()
    {
        QFETCH(int, pages);
        QFETCH(int, zeroed);
        TestProgramFolder folder;
        const QString path = folder.file(QStringLiteral("Damaged.mdb"));
        QVERIFY(writeDamagedCopy(path, pages, zeroed));
        QElapsedTimer timer;
        timer.start();
        try {
            // Nothing is read after opening, unlike in unreadableFilesRefused(): this damage has
            // to be found by openAccessFile itself.
            openAccessFile(path);
            QFAIL("the file was opened");
        } catch (const DbError &error) {
            QCOMPARE(error.number, int(DbErrCannotOpen));
            // The message has to name the file, so that a user with several of them knows which
            // one was refused.
            QVERIFY(error.description.contains(path));
        }
        // The limit bounds the looping file: a check without a time-out of its own would hang here
        // rather than fail.
        QVERIFY2(timer.elapsed() < 15000, QByteArray::number(timer.elapsed()));
        // Sound files still open.
        QVERIFY(openAccessFile(fixture(QStringLiteral("nwind.mdb")))->tableNames().size() == 9);
    }

    // The name is switched to a sound file the moment the check starts, and
    // back to the damaged one once the checker holds the sound one: the
    // damaged file is still what is checked, and never read as sound.
    void nameSwitchedDuringCheck()
    {
        TestProgramFolder folder;
        const QString sound = folder.file(QStringLiteral("Sound.mdb"));
        QVERIFY(writeDamagedCopy(sound, 0, -1));
        const QString link = folder.file(QStringLiteral("Chosen.mdb"));
        int switches = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A new file each time: a verdict on an earlier one counts for nothing.
            const QString damaged = folder.file(QStringLiteral("Damaged%1.mdb").arg(attempt));
            QVERIFY(writeDamagedCopy(damaged, 0, 713));
            QVERIFY(pointLink(link, damaged));
            std::atomic<bool> stop = false;
            std::atomic<bool> switched = false;
            // The checker is a child of this very process, so the thread looks among the children
            // of getpid() while the main thread is held in openAccessFile. It uses the variables
            // of the loop by reference, which holds only because it is joined before they go.
            std::thread switcher([&] {
                qint64 checker = 0;
                if (!waitUntil([&] { return (checker = runningChecker(::getpid())) != 0; }, 20000, &stop))
                    return;
                // The switch counts only if the checker was still running just after it; one that
                // had already ended was not put to the test.
                switched = pointLink(link, sound) && isRunning(checker);
                // The name goes back once the checker has the sound file open or has ended,
                // whichever comes first, so the open that follows the check would meet the damaged
                // file under the same name.
                waitUntil([&] { return holdsOpen(checker, sound) || !isRunning(checker); }, 20000, &stop);
                pointLink(link, damaged);
            });
            QString outcome;
            try {
                const std::shared_ptr<DbBackend> db = openAccessFile(link);
                // Overwritten by the error's text when a table cannot be read. If every table
                // reads, this remains and the failed comparison shows how many the damaged file
                // passed off as its own.
                outcome = QStringLiteral("opened, %1 tables").arg(db->tableNames().size());
                for (const QString &table : db->tableNames())
                    db->query(QStringLiteral("SELECT count(*) FROM [%1]").arg(table), {}, QString());
            } catch (const DbError &error) {
                outcome = error.description;
            }
            // Lets a thread that never saw a checker end at once instead of after its 20 seconds.
            // The join has to come before the comparison below, which returns on failure:
            // destroying a thread that is still joinable ends the whole program.
            stop = true;
            switcher.join();
            // The message names the link that was asked for, not the file it points to. The
            // outcome is compared in every attempt, also in those where the switch came too late.
            QCOMPARE(outcome,
                QStringLiteral("データベース '%1' を開けません。ファイルが破損しているため読み取れません。").arg(link));
            switches += switched ? 1 : 0;
        }
        // The refusals were checked even so, but without one switch in time the case has not shown
        // what it is for, so it reports a skip and not a pass.
        if (switches == 0)
            QSKIP("every check was through before the name could be switched");
    }

    // A checker ended from outside (the out-of-memory killer, a user) gives
    // no verdict: the file is refused this once and checked again next time.
    // One that ends by its own limits (SIGXCPU) is a damaged file, as any crash.
    void checkerEndedFromOutside_data()
    {
        QTest::addColumn<int>("signal");
        // True when the ending says something about the file, so the refusal must be remembered;
        // false when the next opening must check the file afresh.
        QTest::addColumn<bool>("verdict");
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        // The kernel sends this signal to a process that uses up its soft limit of processor time.
        // Sent by hand it gives the same ending without the wait.
        QTest::newRow("its processor time limit") << int(SIGXCPU) << true;
    }
    void checkerEndedFromOutside()
    {
        QFETCH(int, signal);
        QFETCH(bool, verdict);
        TestProgramFolder folder;
        // A sound file reads through in milliseconds: the signal lands in
        // some tries only, each on a new file.
        int landed = 0;
        // Up to eight tries, ending with the first in which the signal took effect.
        for (int attempt = 0; attempt < 8 && landed == 0; ++attempt) {
            const QString path = folder.file(QStringLiteral("Sound%1.mdb").arg(attempt));
            QVERIFY(writeDamagedCopy(path, 0, -1));
            std::atomic<bool> stop = false;
            std::atomic<bool> sent = false;
            std::thread killer([&] {
                qint64 checker = 0;
                if (waitUntil([&] { return (checker = runningChecker(::getpid())) != 0; }, 20000, &stop))
                    sent = ::kill(pid_t(checker), signal) == 0;
            });
            QString first;
            try {
                openAccessFile(path);
            } catch (const DbError &error) {
                first = error.description;
            }
            stop = true;
            killer.join();
            // Sending alone proves nothing, as kill() also succeeds on a process that has ended
            // and is not yet reaped. The signal counts as landed only if the opening failed as
            // well.
            if (!sent || first.isEmpty())
                continue; // the checker was through before the signal came
            ++landed;
            if (verdict) {
                QCOMPARE(first,
                    QStringLiteral("データベース '%1' を開けません。ファイルが破損しているため読み取れません。")
                        .arg(path));
                // The file is sound and no signal is sent this time, so a second refusal can only
                // come from the remembered verdict.
                QVERIFY_THROWS_EXCEPTION(DbError, openAccessFile(path));
            } else {
                QCOMPARE(first,
                    QStringLiteral("データベース '%1' の確認が中断されました。もう一度開いてください。").arg(path));
                // The same file opens with its nine tables, so the interrupted check left no
                // verdict behind. Its message differs from that of a damaged file and asks the
                // user to try again.
                QCOMPARE(openAccessFile(path)->tableNames().size(), 9);
            }
        }
        if (landed == 0)
            QSKIP("every checker was through before the signal reached it");
    }

    // The program is killed while its checker loops on a damaged file: the
    // checker ends with it.
    void checkerEndsWithTheProgram()
    {
        TestProgramFolder folder;
        QProcess program;
        // The program here is a second copy of this test binary, because the killing below must
        // not hit the process that runs the tests.
        const qint64 checker = startOpeningDamagedFile(program, folder.file(QStringLiteral("Damaged.mdb")));
        QVERIFY(checker != 0);
        ::kill(pid_t(program.processId()), SIGKILL);
        // SIGKILL leaves the program no chance to end its checker itself, so whatever ends it must
        // work without the program's help. Waiting here reaps the program before the time is
        // taken.
        QVERIFY(program.waitForFinished(10000));
        QElapsedTimer timer;
        timer.start();
        // The wait is longer than the one second allowed below, so a slow end is reported with its
        // time. A checker that does not end at all is killed before the first check returns, or it
        // would loop on after the tests.
        const bool ended = waitUntil([&] { return !isRunning(checker); }, 5000);
        if (!ended)
            ::kill(pid_t(checker), SIGKILL);
        QVERIFY2(ended, "the checker ran on");
        QVERIFY2(timer.elapsed() < 1000, QByteArray::number(timer.elapsed()));
    }

    // A program that stops waiting (stopped, or stuck) cannot end its checker
    // at the time-out: the checker's processor time is limited to the same.
    void checkerLimitedInProcessorTime()
    {
        TestProgramFolder folder;
        QProcess program;
        const qint64 checker = startOpeningDamagedFile(program, folder.file(QStringLiteral("Damaged.mdb")));
        QVERIFY(checker != 0);
        ::kill(pid_t(program.processId()), SIGSTOP);
        // 3 s and a little for 1.5 MB: 4 s of processor time at most.
        const QByteArray limits = procText(checker, "limits");
        // The stopped program cannot reap its child, so the ended checker stays as a zombie;
        // isRunning() counts that as ended, else this wait would always run out. The limits are
        // read before it, while the checker is still there to show them.
        const bool ended = waitUntil([&] { return !isRunning(checker); }, 30000);
        if (!ended)
            ::kill(pid_t(checker), SIGKILL);
        ::kill(pid_t(program.processId()), SIGKILL);
        ::kill(pid_t(program.processId()), SIGCONT);
        // SIGKILL ends a stopped process too. Both processes are dealt with before the checks
        // below, since a failing check returns at once and would leave them behind.
        QVERIFY(program.waitForFinished(10000));
        QVERIFY2(ended, "the checker ran on");
        QByteArray cpuLimit;
        for (const QByteArray &line : limits.split('\n')) {
            // The line pads its columns with blanks, which simplified() reduces to one each. The
            // first number is the soft limit, at which SIGXCPU comes, the second the hard one, at
            // which the kernel kills.
            if (line.startsWith("Max cpu time"))
                cpuLimit = line.simplified();
        }
        QCOMPARE(cpuLimit, QByteArray("Max cpu time 4 5 seconds"));
    }

    // A file another program writes while it is open here is checked again
    // before a table is read from it.
    void fileDamagedWhileOpen()
    {
        TestProgramFolder folder;
        const QString path = folder.file(QStringLiteral("Shared.mdb"));
        QVERIFY(writeDamagedCopy(path, 0, -1));
        {
            // Written an hour ago, so that the write below shows however
            // coarse the file system's clock.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const std::shared_ptr<DbBackend> db = openAccessFile(path);
        // This read copies Shippers while the file is still sound; the last check of this case
        // depends on it.
        QCOMPARE(singleValue(*db, QStringLiteral("SELECT count(*) FROM Shippers")).toInt(), 3);
        // Written over in place with the same length, so neither the name nor the size gives the
        // change away.
        QVERIFY(writeDamagedCopy(path, 0, 713, false));
        // Orders has not been read yet and must come from the file, so this is where the new check
        // has to refuse it.
        QVERIFY_THROWS_EXCEPTION(DbError, db->query(QStringLiteral("SELECT count(*) FROM Orders"), {}, QString()));
        // Shippers was copied before the damage and is still answered from that copy, so a refused
        // table does not take the loaded ones with it.
        QCOMPARE(singleValue(*db, QStringLiteral("SELECT count(*) FROM Shippers")).toInt(), 3);
    }

    // Opening reads the catalog only; each table is copied when a statement
    // first names it, and only that table.
    void tablesLoadWhenFirstRead()
    {
        // Opened afresh, because the shared m_nwind already holds the tables other cases have
        // read.
        const std::shared_ptr<DbBackend> db = openAccessFile(fixture(QStringLiteral("nwind.mdb")));
        // Lists the tables of the SQLite copy behind the backend. The statement names no table of
        // the Access file, so looking does not itself load one.
        const auto loaded = [&] {
            QStringList names;
            for (const QVector<QVariant> &row :
                db->query(QStringLiteral("SELECT name FROM sqlite_master ORDER BY name"), {}, QString()).rows)
                names << row.first().toString();
            return names;
        };
        QCOMPARE(db->tableNames().size(), 9);
        QCOMPARE(loaded(), QStringList());
        QCOMPARE(singleValue(*db, QStringLiteral("SELECT count(*) FROM Orders")).toInt(), 830);
        QCOMPARE(loaded(), QStringList {QStringLiteral("Orders")});
        // "orders" is written in small letters on purpose of the check: it must be taken for the
        // Orders already loaded, as SQLite ignores case in names, and only Order Details may be
        // added.
        QCOMPARE(singleValue(*db, QStringLiteral("SELECT count(*) FROM [Order Details] d JOIN orders o "
                                                 "ON o.OrderID = d.OrderID")).toInt(),
            2155);
        QCOMPARE(loaded(), (QStringList {QStringLiteral("Order Details"), QStringLiteral("Orders")}));
        // Asking for a table's columns loads it like a statement does, as the list below shows
        // with Shippers.
        QCOMPARE(db->columns(QStringLiteral("Shippers")).size(), 3);
        QCOMPARE(loaded(), (QStringList {QStringLiteral("Order Details"), QStringLiteral("Orders"),
                               QStringLiteral("Shippers")}));
        // Still locked against writes after a load.
        QVERIFY_THROWS_EXCEPTION(DbError, db->query(QStringLiteral("WITH x AS (SELECT 1) DELETE FROM Customers"), {}, QString()));
        // Customers is first named by the refused DELETE above; all 91 records are still there, so
        // the refusal came before anything was removed.
        QCOMPARE(singleValue(*db, QStringLiteral("SELECT count(*) FROM Customers")).toInt(), 91);
    }

    // A stand-in made from a file of ours reads as an Access file: the same
    // read-only copy, the provider's type names, every write refused.
    void standInReadsAsAccessFile()
    {
        TestProgramFolder folder;
        const QString ours = folder.file(QStringLiteral("ours.MDB"));
        // The two-word types and the quoted "UpDate" column, a keyword in SQLite, are what the
        // type mapping has to cope with; the second table has no records.
        QVERIFY(makeSqliteFile(ours,
            {QStringLiteral("CREATE TABLE TPatient (ID LONG INTEGER NOT NULL DEFAULT 0, Name TEXT(255) DEFAULT '', "
                            "BirthDay TEXT(10), Sex SHORT INTEGER, Lock BYTE INTEGER, \"UpDate\" DATETIME, "
                            "Note LONGTEXT, Flag YESNO INTEGER, Ratio DOUBLE, Picture BLOB, "
                            "CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
                QStringLiteral("INSERT INTO TPatient VALUES (98, '見本 花子', '1960/01/01', 2, 0, "
                               "'2024-01-31 09:05:00', NULL, -1, 0.5, x'00ff')"),
                QStringLiteral("CREATE TABLE TEmpty (A TEXT)")}));
        const QString standIn = folder.file(QStringLiteral("standin.MDB"));
        makeAccessStandIn(ours, standIn);
        QVERIFY(isAccessStandIn(standIn));
        QVERIFY(isAccessFile(standIn));
        // Both files end in .MDB, so the answer has to come from the content and not from the
        // name.
        QVERIFY(!isAccessFile(ours));
        // A FIFO chosen as the file is no database, and the look does not wait for a writer.
        const QString fifo = folder.file(QStringLiteral("fifo.MDB"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!isAccessFile(fifo));
        QVERIFY(!isAccessStandIn(fifo));
        QVERIFY_THROWS_EXCEPTION(DbError, makeAccessStandIn(ours, standIn)); // never over a file
        const QByteArray before = fileHash(standIn);

        DbConnection conn;
        conn.setConnectionString(connectionText(standIn));
        conn.open();
        QVERIFY(conn.readOnly());
        // The table without records is listed as well, and the names come sorted, not in the order
        // they were created.
        QCOMPARE(conn.tableNames(), (QStringList {QStringLiteral("TEmpty"), QStringLiteral("TPatient")}));
        QStringList types;
        for (const ColumnInfo &column : conn.columns(QStringLiteral("TPatient")))
            types << column.type;
        // The types come in the order of the columns: LONG, SHORT and BYTE INTEGER all become
        // INTEGER, YESNO INTEGER becomes YESNO and DOUBLE becomes REAL, the same names the real
        // Jet files give in declaredTypes().
        QCOMPARE(types,
            (QStringList {QStringLiteral("INTEGER"), QStringLiteral("TEXT(255)"), QStringLiteral("TEXT(10)"),
                QStringLiteral("INTEGER"), QStringLiteral("INTEGER"), QStringLiteral("DATETIME"),
                QStringLiteral("LONGTEXT"), QStringLiteral("YESNO"), QStringLiteral("REAL"), QStringLiteral("BLOB")}));
        auto rs = conn.openRecordset(
            QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {98}, CursorType::Dynamic, LockType::Pessimistic);
        QVERIFY(!rs->isWritable());
        QCOMPARE(rs->value(QStringLiteral("Name")).toString(), QStringLiteral("見本 花子"));
        QCOMPARE(rs->value(QStringLiteral("UpDate")).toString(), QStringLiteral("2024-01-31 09:05:00"));
        QVERIFY(rs->value(QStringLiteral("Note")).isNull());
        QCOMPARE(rs->value(QStringLiteral("Flag")).toInt(), -1);
        // The length is given because the value starts with a zero byte; as a plain C string it
        // would be taken for empty.
        QCOMPARE(rs->value(QStringLiteral("Picture")).toByteArray(), QByteArray("\x00\xff", 2));
        QVERIFY_THROWS_EXCEPTION(DbError, rs->setValue(QStringLiteral("Name"), QStringLiteral("x")));
        for (const QString &sql : {QStringLiteral("UPDATE TPatient SET Name='x'"), QStringLiteral("DELETE FROM TPatient"),
                 QStringLiteral("WITH x AS (SELECT 1) DELETE FROM TPatient"), QStringLiteral("PRAGMA query_only=OFF")}) {
            try {
                conn.execute(sql);
                QFAIL(qPrintable(sql));
            } catch (const DbError &error) {
                QCOMPARE(error.number, int(DbErrReadOnly));
            }
        }
        conn.close();
        // Hashed after the connection is closed, so anything written at closing would show too.
        // Neither the reads nor the refused writes may change a byte of the file.
        QCOMPARE(fileHash(standIn), before);
    }

    // Files handed over from other programs often arrive write-protected.
    void readOnlyFileOnDisk()
    {
        TestProgramFolder folder;
        const QString path = folder.file(QStringLiteral("Old Chart.mdb"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("nwind.mdb")), path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = fileHash(path);
        {
            // The connection lives in this block only, so it is gone before the file is hashed
            // again below.
            DbConnection conn;
            conn.setConnectionString(connectionText(path));
            conn.open();
            QCOMPARE(conn.tableNames().size(), 9);
            auto rs = conn.openRecordset(QStringLiteral("SELECT count(*) AS n FROM Customers"));
            QCOMPARE(rs->value(QStringLiteral("n")).toInt(), 91);
        }
        QCOMPARE(fileHash(path), before);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
};

// Written out instead of using QTest's macro, since --open-access must be caught before QTest
// reads the arguments. In that role the process runs no tests and returns only the result of the
// one opening.
int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--open-access") == 0) {
        QCoreApplication app(argc, argv);
        return openAccessChild(argv[2]);
    }
    QCoreApplication app(argc, argv);
    tst_AccessBackend test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_AccessBackend.moc"
