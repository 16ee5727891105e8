/*
 * Checks how a table layout becomes SQL and how tables are created, copied by column name, dropped
 * and rebuilt inside a transaction. The tests that need a database first call makeDb, which sets
 * one up in a fresh program folder; the steps under test then work on it, and the outcome is read
 * back through openMemberDbAside. A fake clock and scripted prompt answers take the place of real
 * waiting and of the user, so pauses and messages can be compared as plain data.
 */
#include "TableMaintenance.h"

#include "ADODBMain.h"
#include "FakeClock.h"
#include "MemberDbFixture.h"
#include "TImageFixture.h"
#include "TestProgramFolder.h"

#include <QTest>

#include <memory>

using namespace platform;
using namespace TableMaintenance;

namespace {

// One column of every kind, no key: the shape of a list table.
TableLayout listLayout()
{
    TableLayout layout;
    // Each entry gives name, type, text length and default. The length reaches the SQL for the
    // Text column only, as TEXT(100), and an empty QVariant means no DEFAULT clause at all, as for
    // Note and UpDate. The quote in it's and the true of Shown test the conversion: they must come
    // out as 'it''s' and -1.
    layout.columns = {
        {QStringLiteral("IDLG"), ColumnType::Long, 0, 0},
        {QStringLiteral("Kind"), ColumnType::Integer, 0, -1},
        {QStringLiteral("Mark"), ColumnType::Byte, 0, 255},
        {QStringLiteral("Shown"), ColumnType::YesNo, 0, true},
        {QStringLiteral("SGName"), ColumnType::Text, 100, QStringLiteral("it's")},
        {QStringLiteral("Note"), ColumnType::Memo, 0, QVariant()},
        {QStringLiteral("Since"), ColumnType::Date, 0, QDateTime(QDate(2024, 4, 1), QTime(8, 0))},
        {QStringLiteral("UpDate"), ColumnType::Date, 0, QVariant()},
    };
    return layout;
}

QVariantMap firstRow(const QString &sql)
{
    // A query without rows returns an empty map, and value() on it yields an invalid QVariant that
    // converts to 0 or an empty string.
    QVariantMap row;
    auto rs = openMemberDbAside()->openRecordset(sql);
    if (!rs->eof()) {
        for (const QString &name : rs->fieldNames())
            row.insert(name, rs->value(name));
    }
    return row;
}

} // namespace

class tst_TableMaintenance : public QObject
{
    Q_OBJECT

private:
    // These live for one test only: init creates them in this order and cleanup drops them in
    // reverse, so the folder outlasts the clock and the prompt.
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<HookPrompt> m_prompt;

    // QVERIFY returns from this helper alone; after a failure the calling test is marked as failed
    // but still goes on to its next line.
    void makeDb(const QStringList &statements) { QVERIFY(!makeMemberDb(*m_folder, statements).isEmpty()); }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>();
        m_prompt = std::make_unique<HookPrompt>();
    }

    void cleanup()
    {
        // Whatever a step opened on the shared connection must be released again by the end of the
        // test, so the count has to be back at 0.
        QCOMPARE(gConnState.count, qint16(0));
        resetSlots();
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    void statementOfALayout()
    {
        TableLayout keyed = listLayout();
        // Naming the key adds NOT NULL to that one column and a PrimaryKey constraint at the end
        // of the statement; the rest is the same as for the list layout without a key.
        keyed.keyColumn = QStringLiteral("IDLG");
        QCOMPARE(createTableSql(QStringLiteral("TList"), keyed),
            QStringLiteral("CREATE TABLE \"TList\" (\"IDLG\" LONG INTEGER NOT NULL DEFAULT 0, "
                           "\"Kind\" SHORT INTEGER DEFAULT -1, \"Mark\" BYTE INTEGER DEFAULT 255, "
                           "\"Shown\" YESNO INTEGER DEFAULT -1, \"SGName\" TEXT(100) DEFAULT 'it''s', "
                           "\"Note\" LONGTEXT, \"Since\" DATETIME DEFAULT '2024-04-01 08:00:00', "
                           "\"UpDate\" DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (\"IDLG\"))"));
    }

    // Without a key any rows go in, twins too; the defaults read back as
    // the program wrote them.
    void tableWithoutKey()
    {
        makeDb({});
        QCOMPARE(createTable(QStringLiteral("TList"), listLayout()), qint16(StatusDone));
        auto conn = openMemberDbAside();
        conn->execute(QStringLiteral("INSERT INTO TList DEFAULT VALUES"));
        // This second row equals the first, IDLG 0 included, so a primary key on IDLG would refuse
        // it; the count of 2 below depends on both going in.
        conn->execute(QStringLiteral("INSERT INTO TList DEFAULT VALUES"));
        const QVariantMap row = firstRow(QStringLiteral("SELECT * FROM TList"));
        QCOMPARE(row.value(QStringLiteral("IDLG")).toInt(), 0);
        QCOMPARE(row.value(QStringLiteral("Kind")).toInt(), -1);
        QCOMPARE(row.value(QStringLiteral("Shown")).toInt(), -1);
        QCOMPARE(row.value(QStringLiteral("SGName")).toString(), QStringLiteral("it's"));
        QVERIFY(row.value(QStringLiteral("Note")).isNull());
        QCOMPARE(row.value(QStringLiteral("Since")).toString(), QStringLiteral("2024-04-01 08:00:00"));
        QCOMPARE(firstRow(QStringLiteral("SELECT count(*) AS n FROM TList")).value(QStringLiteral("n")).toInt(), 2);
    }

    // Columns are matched by name, whatever their order and case; a column
    // only the destination has takes its default; Null stays Null.
    void rowsAreCopiedByName()
    {
        makeDb({QStringLiteral("CREATE TABLE TSrc (b TEXT(10), a LONG INTEGER, d DATETIME)"),
            QStringLiteral("INSERT INTO TSrc VALUES ('x', 1, '2024-01-02 03:04:05')"),
            QStringLiteral("INSERT INTO TSrc VALUES (NULL, 2, NULL)"),
            QStringLiteral("CREATE TABLE TDst (A LONG INTEGER, D DATETIME, B TEXT(10) DEFAULT 'z', "
                           "C SHORT INTEGER DEFAULT -1)")});
        QCOMPARE(copyTable(QStringLiteral("TSrc"), QStringLiteral("TDst"), QStringLiteral("x")), qint16(StatusDone));
        QVERIFY(m_prompt->shown.isEmpty());
        auto rs = openMemberDbAside()->openRecordset(QStringLiteral("SELECT * FROM TDst ORDER BY A"));
        QCOMPARE(rs->recordCount(), 2);
        QCOMPARE(rs->value(QStringLiteral("B")).toString(), QStringLiteral("x"));
        QCOMPARE(rs->value(QStringLiteral("D")).toString(), QStringLiteral("2024-01-02 03:04:05"));
        QCOMPARE(rs->value(QStringLiteral("C")).toInt(), -1);
        rs->moveNext();
        // Row 2 has Null in b, and the destination's default is 'z'. A copy that left out Null
        // values would let that default in, so Null must be written explicitly.
        QVERIFY(rs->value(QStringLiteral("B")).isNull());
        QVERIFY(rs->value(QStringLiteral("D")).isNull());
    }

    void rebuildIsAllOrNothing_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("given up") << false;
    }

    void rebuildIsAllOrNothing()
    {
        QFETCH(bool, commit);
        makeDb(
            {QStringLiteral("CREATE TABLE TOld (IDLG LONG INTEGER)"), QStringLiteral("INSERT INTO TOld VALUES (5)")});
        {
            // The inner block sets the lifetime of the rebuild. Leaving it without commit() undoes
            // all three steps, so TNew is gone and TOld is back; the tables are therefore looked
            // at only after the closing brace.
            RebuildTransaction rebuild(QStringLiteral("x"));
            QVERIFY(rebuild.isOpen());
            QCOMPARE(createTable(QStringLiteral("TNew"), listLayout()), qint16(StatusDone));
            QCOMPARE(
                copyTable(QStringLiteral("TOld"), QStringLiteral("TNew"), QStringLiteral("x")), qint16(StatusDone));
            QCOMPARE(deleteTable(QStringLiteral("TOld")), qint16(StatusDone));
            if (commit)
                QCOMPARE(rebuild.commit(), qint16(StatusDone));
        }
        const QStringList tables = openMemberDbAside()->tableNames();
        QCOMPARE(tables.contains(QStringLiteral("TNew")), commit);
        QCOMPARE(tables.contains(QStringLiteral("TOld")), !commit);
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // When the engine cancels the transaction by itself, no later step may
    // write outside it: dropping the original table would then be final.
    void lostTransactionStopsTheRebuild()
    {
        makeDb(
            {QStringLiteral("CREATE TABLE TOld (IDLG LONG INTEGER)"), QStringLiteral("INSERT INTO TOld VALUES (5)")});
        // One Cancel is for the message of deleteTable, the other for that of commit().
        m_prompt->answers << vbCancel << vbCancel;
        {
            RebuildTransaction rebuild(QStringLiteral("テーブル作成エラー（TOld）"));
            QVERIFY(rebuild.isOpen());
            QCOMPARE(createTable(QStringLiteral("TNew"), listLayout()), qint16(StatusDone));
            gConn->execute(QStringLiteral("ROLLBACK")); // as the engine does after a full disk

            QCOMPARE(deleteTable(QStringLiteral("TOld")), qint16(StatusNotDone));
            // The step pauses ten times for 1000 each before it shows its single message; the fake
            // clock records these pauses instead of waiting.
            QCOMPARE(m_clock->pauses, QList<int>(10, 1000));
            QCOMPARE(m_prompt->shown.size(), 1);
            QVERIFY2(m_prompt->last().text.startsWith(QStringLiteral("<3034> ")), qPrintable(m_prompt->last().text));
            QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("\r\n\r\nテーブル削除エラー（TOld）")));

            // The commit has nothing left to commit and must say so, this time with the text given
            // to the constructor rather than that of the delete step.
            QCOMPARE(rebuild.commit(), qint16(StatusNotDone));
            QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("\r\n\r\nテーブル作成エラー（TOld）")));
        }
        QCOMPARE(openMemberDbAside()->tableNames().contains(QStringLiteral("TOld")), true);
        QCOMPARE(firstRow(QStringLiteral("SELECT * FROM TOld")).value(QStringLiteral("IDLG")).toInt(), 5);
        // Outside a rebuild the steps run as they are.
        QCOMPARE(deleteTable(QStringLiteral("TOld")), qint16(StatusDone));
    }
};

// The class carries Q_OBJECT and is defined in a .cpp, so the moc output has to be included after
// it; without it the meta-object code would be missing at link time.
QTEST_MAIN(tst_TableMaintenance)
#include "tst_TableMaintenance.moc"
