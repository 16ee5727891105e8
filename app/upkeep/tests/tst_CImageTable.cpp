/*
 * Tests how CImage judges, creates and rebuilds the TImage table in a member database made from
 * SQL statements. CheckTable is expected to create a missing table, rebuild an older one by way of
 * TImageWork, and leave a current one untouched. Results are read back through openMemberDbAside
 * and tImageRows and not through the record under test. Prompts and pauses are recorded, so a test
 * can tell a first-time success from one reached by retrying, and failing paths are ended by a
 * vbCancel queued beforehand. After each test, cleanup demands that no database slot is still in
 * use.
 */
#include "DatabaseChecks.h"
#include "CImage.h"

#include "ADODBMain.h"
#include "FakeClock.h"
#include "MemberDbFixture.h"
#include "SqliteBackend.h"
#include "TImageFixture.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace platform;

namespace {

const QString kTable = QStringLiteral("TImage");
// The rebuild's work table; a successful or failed rebuild must not leave it behind.
const QString kWork = QStringLiteral("TImageWork");

// The same layout under another name, with extra column declarations.
QString ddlNamed(const QString &table, bool current, const QStringList &extra = {})
{
    // Both replacements depend on the exact wording of tImageDdl. If that text changes, they match
    // nothing and the DDL comes back without the new name or the extra columns.
    QString ddl = tImageDdl(current);
    ddl.replace(QStringLiteral("CREATE TABLE TImage ("), QStringLiteral("CREATE TABLE %1 (").arg(table));
    // SQL wants column definitions before table constraints, so the extra ones go in just ahead of
    // the primary key.
    if (!extra.isEmpty())
        ddl.replace(QStringLiteral(", CONSTRAINT PrimaryKey"),
            QStringLiteral(", ") + extra.join(QStringLiteral(", ")) + QStringLiteral(", CONSTRAINT PrimaryKey"));
    return ddl;
}

// Inserts one row from column names and values. Columns not named take the table's default, while
// an invalid QVariant is passed on to store Null.
void insertRow(const QString &table, const QVariantMap &values)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Quoting is needed because the column UpDate is otherwise read as the SQL keyword UPDATE.
        names << quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    // The three texts are filled in by one arg call, so a percent sign in one of them is not taken
    // for another place marker.
    openMemberDbAside()->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        params);
}

// Returns the CREATE statement as SQLite keeps it, or an empty string when the table does not
// exist. Comparing it before and after shows whether the table was rebuilt or altered.
QString tableSql(const QString &table)
{
    auto rs = openMemberDbAside()->openRecordset(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), {table});
    return rs->eof() ? QString() : rs->value(QStringLiteral("sql")).toString();
}

QStringList tables()
{
    return openMemberDbAside()->tableNames();
}

} // namespace

class tst_CImageTable : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init gives each test fresh objects and cleanup decides when they go.
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<HookPrompt> m_prompt;
    QString m_file;

    // An empty list gives a database without TImage, the starting point of the creation tests.
    void makeDb(const QStringList &statements)
    {
        m_file = makeMemberDb(*m_folder, statements);
        QVERIFY(!m_file.isEmpty());
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>();
        m_prompt = std::make_unique<HookPrompt>();
    }

    void cleanup()
    {
        // Checked before resetSlots, which would hide a connection left open. This covers the
        // failing paths too: they must also give back their slot.
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn || !gConn->isOpen());
        resetSlots();
        // Released in the reverse of the order in init, so the program folder goes last.
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // The three states that CheckTable has to tell apart: -1 missing, 1 older layout, 0 current.
    void statusOfTheTable_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QStringList() << -1;
        QTest::newRow("without Rotate9") << QStringList {tImageDdl(false)} << 1;
        QTest::newRow("current") << QStringList {tImageDdl(true)} << 0;
    }

    void statusOfTheTable()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, status);
        makeDb(statements);
        CImage record;
        // The cast is there because QCOMPARE wants both sides of one type, and the data column is
        // an int.
        QCOMPARE(int(record.GetStatusTable()), status);
        QVERIFY(m_prompt->shown.isEmpty());
    }

    void missingTableIsCreated()
    {
        makeDb({});
        CImage record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        // No recorded pause means the table was created without a retry.
        QVERIFY(m_clock->pauses.isEmpty());

        auto conn = openMemberDbAside();
        QStringList names;
        for (const ColumnInfo &column : conn->columns(kTable))
            names << column.name;
        QStringList expected
            = {QStringLiteral("ID"), QStringLiteral("PatientID"), QStringLiteral("ExamDate"), QStringLiteral("SNo")};
        // The columns are grouped by family, not by image: ImgPath1 to ImgPath9 come first, then
        // the nine ReverseUD, and so on. With four columns before and one after, that makes 4 + 36
        // + 1 = 41.
        for (const char *family : {"ImgPath", "ReverseUD", "ReverseLR", "Rotate"}) {
            for (int i = 1; i <= 9; ++i)
                expected << QString::fromLatin1(family) + QString::number(i);
        }
        expected << QStringLiteral("UpDate");
        QCOMPARE(names, expected);
        QVERIFY(tableSql(kTable).contains(QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (\"ID\")")));

        // The contact row is added without an ID: the key's default makes it 0.
        auto rs = conn->openRecordset(
            QStringLiteral("SELECT * FROM TImage WHERE ID=0"), {}, CursorType::Dynamic, LockType::Pessimistic);
        // Makes sure row 0 is absent, so the row found later can only come from addNew.
        QVERIFY(rs->eof());
        rs->addNew();
        rs->setValue(QStringLiteral("ImgPath1"), QStringLiteral("さくら歯科"));
        rs->update();
        // The rows are keyed by ID, so finding one under 0 already shows that the default was
        // applied.
        const QStringList row = tImageRows().value(0);
        QCOMPARE(tImageColumn(row, QStringLiteral("ID")), QStringLiteral("0"));
        // Null is shown as "<null>", so an empty text here means the column holds its default of
        // an empty string.
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath2")), QString());
        QCOMPARE(tImageColumn(row, QStringLiteral("Rotate9")), QStringLiteral("0"));
        QCOMPARE(tImageColumn(row, QStringLiteral("ExamDate")), QStringLiteral("<null>"));
        // A second row with the same key is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, conn->execute(QStringLiteral("INSERT INTO TImage (ID) VALUES (?)"), {0}));
    }

    void createdColumns_data()
    {
        // Positions count from 0: ImgPath n stands at 3 + n, ReverseUD n at 12 + n, ReverseLR n at
        // 21 + n and Rotate n at 30 + n. Rotate9 is therefore at 39 and UpDate at 40.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("defaultValue");
        // A null variant means that the column declares no default at all.
        const QVariant none;
        QTest::newRow("ID") << 0 << "ID"
                            << "LONG INTEGER" << QVariant("0");
        QTest::newRow("ExamDate") << 2 << "ExamDate"
                                  << "DATETIME" << none;
        QTest::newRow("SNo") << 3 << "SNo"
                             << "LONG INTEGER" << QVariant("0");
        // The default is compared as SQL text, so an empty string appears as two quote marks.
        QTest::newRow("ImgPath1") << 4 << "ImgPath1"
                                  << "TEXT(200)" << QVariant("''");
        QTest::newRow("ImgPath9") << 12 << "ImgPath9"
                                  << "TEXT(200)" << QVariant("''");
        QTest::newRow("ReverseUD1") << 13 << "ReverseUD1"
                                    << "SHORT INTEGER" << QVariant("0");
        QTest::newRow("ReverseLR9") << 30 << "ReverseLR9"
                                    << "SHORT INTEGER" << QVariant("0");
        QTest::newRow("Rotate9") << 39 << "Rotate9"
                                 << "LONG INTEGER" << QVariant("0");
        QTest::newRow("UpDate") << 40 << "UpDate"
                                << "DATETIME" << none;
    }

    void createdColumns()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QVariant, defaultValue);
        makeDb({});
        CImage record;
        // Creates the layout under the work name while TImage is absent, which shows that the name
        // comes from the argument.
        QCOMPARE(record.CreateTable(kWork), qint16(0));
        const QList<ColumnInfo> columns = openMemberDbAside()->columns(kWork);
        QCOMPARE(columns.size(), 41);
        const ColumnInfo column = columns.at(position);
        QCOMPARE(column.name, name);
        QCOMPARE(column.type, type);
        // Whether a default exists is compared first, because a null variant and an empty text
        // would look alike as strings.
        QCOMPARE(column.defaultValue.isNull(), defaultValue.isNull());
        if (!defaultValue.isNull())
            QCOMPARE(column.defaultValue.toString(), defaultValue.toString());
    }

    // Rows come back under their column names, wherever the older table kept
    // the columns; what it lacked takes the default, a Null stays Null.
    void olderTableIsRebuilt_data()
    {
        QTest::addColumn<QString>("ddl");
        QTest::newRow("all but Rotate9") << tImageDdl(false);
        // With UpDate first and ID last, a copy by position would put values into the wrong
        // columns. This table also lacks a primary key, which the rebuild has to add.
        QTest::newRow("fewer columns in another order") << QStringLiteral(
            "CREATE TABLE TImage (\"UpDate\" DATETIME, ImgPath3 TEXT(200) DEFAULT '', "
            "ImgPath2 TEXT(200) DEFAULT '', ImgPath1 TEXT(200) DEFAULT '', Rotate8 LONG INTEGER DEFAULT 0, "
            "ExamDate DATETIME, ID LONG INTEGER NOT NULL DEFAULT 0)");
    }

    void olderTableIsRebuilt()
    {
        QFETCH(QString, ddl);
        makeDb({ddl});
        // Uses only columns that both older layouts have, so the same rows fit either data row.
        insertRow(kTable,
            {{QStringLiteral("ID"), 0}, {QStringLiteral("ImgPath1"), QStringLiteral("さくら歯科")},
                {QStringLiteral("ImgPath2"), QStringLiteral("山田")},
                {QStringLiteral("ImgPath3"), QStringLiteral("info@example.jp")},
                {QStringLiteral("ExamDate"), QStringLiteral("2023-04-01 09:30:00")},
                {QStringLiteral("UpDate"), QStringLiteral("2023-04-01 09:30:00")}});
        // ExamDate is given as Null on purpose, while ImgPath1 to ImgPath3 are left to their
        // defaults.
        insertRow(kTable,
            {{QStringLiteral("ID"), 7}, {QStringLiteral("Rotate8"), 90}, {QStringLiteral("ExamDate"), QVariant()},
                {QStringLiteral("UpDate"), QStringLiteral("2023-04-02 10:00:00")}});

        CImage record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(m_clock->pauses.isEmpty());
        QVERIFY(!tables().contains(kWork));
        // A second look must find the table current, or every later check would rebuild it again.
        QCOMPARE(record.GetStatusTable(), qint16(0));
        QCOMPARE(openMemberDbAside()->columns(kTable).size(), 41);
        QVERIFY(tableSql(kTable).contains(QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY")));

        const QMap<qint32, QStringList> rows = tImageRows();
        // QMap returns its keys in ascending order, so the order of insertion does not matter.
        QCOMPARE(rows.keys(), (QList<qint32> {0, 7}));
        const QStringList contact = rows.value(0);
        QCOMPARE(tImageColumn(contact, QStringLiteral("ImgPath1")), QStringLiteral("さくら歯科"));
        QCOMPARE(tImageColumn(contact, QStringLiteral("ImgPath2")), QStringLiteral("山田"));
        QCOMPARE(tImageColumn(contact, QStringLiteral("ImgPath3")), QStringLiteral("info@example.jp"));
        QCOMPARE(tImageColumn(contact, QStringLiteral("ExamDate")), QStringLiteral("2023-04-01 09:30:00"));
        // Missing from the second layout, so the value comes from the new table's default.
        QCOMPARE(tImageColumn(contact, QStringLiteral("ImgPath4")), QString());
        QCOMPARE(tImageColumn(contact, QStringLiteral("Rotate9")), QStringLiteral("0"));
        const QStringList other = rows.value(7);
        QCOMPARE(tImageColumn(other, QStringLiteral("Rotate8")), QStringLiteral("90"));
        QCOMPARE(tImageColumn(other, QStringLiteral("ExamDate")), QStringLiteral("<null>"));
        QCOMPARE(tImageColumn(other, QStringLiteral("UpDate")), QStringLiteral("2023-04-02 10:00:00"));
    }

    void leftoverWorkTable_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("workRemains");
        QTest::newRow("older table: dropped by the rebuild") << false << false;
        QTest::newRow("current table: left alone") << true << true;
    }

    void leftoverWorkTable()
    {
        QFETCH(bool, current);
        QFETCH(bool, workRemains);
        // The extra column and the row with ID 3 mark this work table as an old one. If the
        // rebuild reused it, ID 3 would turn up in TImage.
        makeDb({tImageDdl(current), ddlNamed(kWork, true, {QStringLiteral("Leftover TEXT(10) DEFAULT ''")})});
        insertRow(kWork, {{QStringLiteral("ID"), 3}});
        insertRow(kTable, {{QStringLiteral("ID"), 0}});

        CImage record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        // With a current table no rebuild takes place, so nothing touches the leftover.
        QCOMPARE(tables().contains(kWork), workRemains);
        QCOMPARE(tImageRows().keys(), QList<qint32> {0});
    }

    void currentTableIsLeftAlone()
    {
        makeDb({tImageDdl(true)});
        insertRow(kTable, {{QStringLiteral("ID"), 0}, {QStringLiteral("ImgPath1"), QStringLiteral("さくら歯科")}});
        // An equal digest shows that the check wrote nothing to the file, which comparing rows
        // alone would not prove.
        const QByteArray before = fileDigest(m_file);
        QVERIFY(!before.isEmpty());

        CImage record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QCOMPARE(fileDigest(m_file), before);
    }

    void failureMidRebuildLeavesTheTable()
    {
        // The Obsolete column has no counterpart in the new layout, so the copy fails in the same
        // way on every attempt.
        makeDb({ddlNamed(kTable, false, {QStringLiteral("Obsolete TEXT(10) DEFAULT ''")})});
        insertRow(kTable,
            {{QStringLiteral("ID"), 0}, {QStringLiteral("ImgPath1"), QStringLiteral("さくら歯科")},
                {QStringLiteral("Obsolete"), QStringLiteral("x")}});
        const QString sqlBefore = tableSql(kTable);
        const QMap<qint32, QStringList> rowsBefore = tImageRows();
        // Queued before the call, because the message box is answered while CheckTable is still
        // running. Cancel makes it give up and return 2104.
        m_prompt->answers.enqueue(vbCancel);

        CImage record;
        QCOMPARE(record.CheckTable(), qint16(2104));
        // This builds ten entries of 1000, not the two values 10 and 1000: one pause for each of
        // ten failures before the box appears.
        QCOMPARE(m_clock->pauses, QList<int>(10, 1000));
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("エラー"));
        QCOMPARE(m_prompt->last().style, int(vbRetryCancel | vbExclamation));
        QVERIFY2(m_prompt->last().text.startsWith(QStringLiteral("<3265> ")), qPrintable(m_prompt->last().text));
        QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("\r\n\r\nテーブル作成エラー（TImage）")));
        // Definition and rows must both be as before, so a failed rebuild costs no data, and the
        // half-made work table is gone.
        QCOMPARE(tableSql(kTable), sqlBefore);
        QCOMPARE(tImageRows(), rowsBefore);
        QVERIFY(!tables().contains(kWork));
    }

    void deletingAMissingTableDoesNothing()
    {
        makeDb({});
        CImage record;
        // A missing table counts as success, without a retry or a message.
        QCOMPARE(record.DeleteTable(kWork), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(m_clock->pauses.isEmpty());
    }

    // CreateTable does not replace or accept a table that is already there. It goes through the
    // same ten pauses and the same message as a failed rebuild, and Cancel again gives 2104.
    void creatingAnExistingTableFails()
    {
        makeDb({tImageDdl(true)});
        m_prompt->answers.enqueue(vbCancel);
        CImage record;
        QCOMPARE(record.CreateTable(kTable), qint16(2104));
        QCOMPARE(m_clock->pauses, QList<int>(10, 1000));
        QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("\r\n\r\nテーブル作成エラー（TImage）")));
    }
};

QTEST_MAIN(tst_CImageTable)
#include "tst_CImageTable.moc"
