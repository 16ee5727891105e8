/*
 * Tests how CPatientAdd brings table TPatientAdd to the current layout: it creates a missing
 * table, rebuilds and converts an older one, and undoes the whole rebuild when a step fails.
 * Starting tables are written with tableDdl and insertRow, then CheckTable or a single step is
 * called. Results are read through separate connections from openMemberDbAside, which leaves the
 * counted global connection to the class being tested. A fresh folder, clock and prompt are made
 * before each test, and afterwards the count of open connections must be back at zero.
 */
#include "DatabaseChecks.h"
#include "CPatientAdd.h"

#include "ADODBMain.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "SqliteBackend.h"
#include "TImageFixture.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace platform;

namespace {

const QString kTable = QStringLiteral("TPatientAdd");
// The interim table of a rebuild. It must be gone after a rebuild that succeeded and after one
// that failed.
const QString kWork = QStringLiteral("TPatientAddWork");
// The end of the message when copying fails. The conversion step ends its message differently,
// which lets tests tell the two failures apart.
const QString kCopyQuestion = QStringLiteral("\r\n\r\nテーブル作成エラー（TPatientAdd）");

// TPatientAdd as an earlier release laid it out: the current columns without
// `missing`, with `extra` column declarations added.
QString tableDdl(const QString &table, const QStringList &missing, const QStringList &extra = {})
{
    QStringList parts;
    // Names, order, sizes and defaults come from the class itself, so the test tables follow a
    // change in Columns() without being edited here.
    for (const CPatientAdd::Column &column : CPatientAdd::Columns()) {
        if (missing.contains(column.name))
            continue;
        QString part = quoteIdentifier(column.name) + QLatin1Char(' ');
        switch (column.type) {
        case CPatientAdd::ColumnType::Long:
            part += QStringLiteral("LONG INTEGER");
            break;
        case CPatientAdd::ColumnType::Integer:
            part += QStringLiteral("SHORT INTEGER");
            break;
        case CPatientAdd::ColumnType::Text:
            part += QStringLiteral("TEXT(%1)").arg(column.size);
            break;
        case CPatientAdd::ColumnType::Date:
            part += QStringLiteral("DATETIME");
            break;
        }
        // Text columns get DEFAULT '' whatever their entry says; other types get a default if one
        // is given. A date without one, such as UpDateTime, is declared with no default.
        if (column.type == CPatientAdd::ColumnType::Text)
            part += QStringLiteral(" DEFAULT ''");
        else if (!column.defaultValue.isNull())
            part += QStringLiteral(" DEFAULT ") + column.defaultValue.toString();
        parts << part;
    }
    // Extra columns go before the constraint, as SQL wants table constraints after the column
    // definitions. ID must not be among the missing columns, because the key names it.
    parts << extra << QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (ID)");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}

// KolmDiagnosis is among the columns left out, and a table built this way has status 1, which
// starts the rebuild.
const QStringList kOlderLacks = {QStringLiteral("KolmDiagnosis"), QStringLiteral("PerioSurgeryTreatment"),
    QStringLiteral("YobiIntA"), QStringLiteral("YobiStrA")};

// Adds one row; UpDateTime is set unless given, as every release saved it.
void insertRow(const QString &table, QVariantMap values)
{
    // values is a copy, so adding the time does not change the caller's map.
    if (!values.contains(QStringLiteral("UpDateTime")))
        values.insert(QStringLiteral("UpDateTime"), QStringLiteral("2023-05-01 10:00:00"));
    QStringList names;
    QStringList marks;
    QVariantList params;
    // Names, marks and parameters are filled in one pass over the map and so stay aligned: ID 5
    // and Sex 2 give ("ID","Sex","UpDateTime") VALUES (?,?,?) with the values in that order.
    // Binding them also lets a null be stored as null.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << quoteIdentifier(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    auto conn = openMemberDbAside();
    conn->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        params);
}

// Every row of the table as "column=value" texts, by ID.
QMap<int, QStringList> rowsOf(const QString &table)
{
    QMap<int, QStringList> rows;
    auto conn = openMemberDbAside();
    auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table));
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (const QString &name : rs->fieldNames()) {
            const QVariant value = rs->value(name);
            // Null gets a text of its own so that a before-and-after comparison notices a null
            // that became '' or the reverse.
            row << name + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<null>") : value.toString());
        }
        // Keyed by ID, the rows come out in ascending ID order whatever order the table returned
        // them in.
        rows.insert(rs->value(QStringLiteral("ID")).toInt(), row);
    }
    return rows;
}

QVariant valueOf(const QString &table, int id, const QString &column)
{
    auto conn = openMemberDbAside();
    auto rs = conn->openRecordset(
        QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) + QStringLiteral(" WHERE ID=?"), {id});
    // A missing row gives a marker text, not a null, so it cannot pass for an empty column.
    return rs->eof() ? QVariant(QStringLiteral("<no row>")) : rs->value(column);
}

// Returns the CREATE TABLE text that SQLite keeps, or empty text if no table has exactly this
// name. Comparing it shows a changed layout even when the rows are equal.
QString tableSql(const QString &table)
{
    auto conn = openMemberDbAside();
    auto rs
        = conn->openRecordset(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), {table});
    return rs->eof() ? QString() : rs->value(QStringLiteral("sql")).toString();
}

QStringList tables()
{
    return openMemberDbAside()->tableNames();
}

} // namespace

class tst_CPatientAddTable : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init and cleanup can make and release them around each data row,
    // instead of once for the whole test object.
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<HookPrompt> m_prompt;
    QString m_file;

    void makeDb(const QStringList &statements)
    {
        m_file = makeMemberDb(*m_folder, statements);
        // A failed QVERIFY in a helper leaves just the helper. The test is marked as failed, but
        // its body carries on.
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
        // Every member gave back its counted open, on every path.
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn || !gConn->isOpen());
        resetSlots();
        m_prompt.reset();
        m_clock.reset();
        // Released in the reverse order of init, so the folder holding the database file goes
        // last.
        m_folder.reset();
    }

    // Covers the three answers of GetStatusTable: -1 when the table is missing, 1 when it is
    // older, 0 when it is current.
    void statusOfTheTable_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QStringList() << -1;
        QTest::newRow("without KolmDiagnosis") << QStringList {tableDdl(kTable, kOlderLacks)} << 1;
        QTest::newRow("current") << QStringList {tableDdl(kTable, {})} << 0;
        // Table names are matched without regard to case; otherwise this table would count as
        // missing.
        QTest::newRow("name in other case") << QStringList {tableDdl(QStringLiteral("tpatientadd"), {})} << 0;
    }

    void statusOfTheTable()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, status);
        makeDb(statements);
        CPatientAdd record;
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(int(record.GetStatusTable()), status);
        QVERIFY(m_prompt->shown.isEmpty());
    }

    void missingTableIsCreated()
    {
        makeDb({});
        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(m_clock->pauses.isEmpty());

        auto conn = openMemberDbAside();
        const QList<ColumnInfo> columns = conn->columns(kTable);
        // The fixed number guards the column list itself: a column lost from Columns() would be
        // missing from both sides of the name comparison below and pass there.
        QCOMPARE(columns.size(), 61);
        QStringList names;
        for (const ColumnInfo &column : columns)
            names << column.name;
        QStringList expected;
        for (const CPatientAdd::Column &column : CPatientAdd::Columns())
            expected << column.name;
        QCOMPARE(names, expected);

        // The key: one unique, not-null column named as Jet names its key.
        QVERIFY(tableSql(kTable).contains(QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY (\"ID\")")));
        auto info = conn->openRecordset(QStringLiteral("PRAGMA table_info(\"TPatientAdd\")"));
        QStringList keyColumns;
        // In table_info, pk is 0 for columns outside the key and otherwise the column's place
        // within it, so a value above 0 picks out the key columns.
        for (; !info->eof(); info->moveNext()) {
            if (info->value(QStringLiteral("pk")).toInt() > 0)
                keyColumns << info->value(QStringLiteral("name")).toString();
        }
        QCOMPARE(keyColumns, QStringList {QStringLiteral("ID")});
        QVERIFY(columns.first().notNull);
        // The first insert gives ID alone, so the remaining columns must accept their defaults;
        // the second, with the same ID, must be refused by the key.
        conn->execute(QStringLiteral("INSERT INTO TPatientAdd (ID) VALUES (?)"), {7});
        QVERIFY_THROWS_EXCEPTION(
            DbError, conn->execute(QStringLiteral("INSERT INTO TPatientAdd (ID) VALUES (?)"), {7}));
        // No table of this name before, so nothing to convert: the row a
        // caller adds holds the plain defaults.
        QCOMPARE(valueOf(kTable, 7, QStringLiteral("ChiefComplaint2")).toString(), QString());
        // Creating a missing table must not leave the work table behind.
        QVERIFY(!tables().contains(kWork));
    }

    void createdColumns_data()
    {
        // Zero-based place in the table, so 0 and 60 are the ends of the 61 columns. The cases
        // sample types and defaults; names and order of the whole table are checked in
        // missingTableIsCreated.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("defaultValue");
        const QVariant none;
        // Defaults are compared as the SQL text of the declaration: numbers bare, an empty text as
        // two quote marks.
        QTest::newRow("ID") << 0 << "ID"
                            << "LONG INTEGER" << QVariant("0");
        QTest::newRow("FirstExamDay") << 1 << "FirstExamDay"
                                      << "TEXT(10)" << QVariant("''");
        QTest::newRow("Sex") << 3 << "Sex"
                             << "SHORT INTEGER" << QVariant("-1");
        QTest::newRow("ChiefComplaint2") << 5 << "ChiefComplaint2"
                                         << "TEXT(20)" << QVariant("''");
        QTest::newRow("BrushTeethDay") << 19 << "BrushTeethDay"
                                       << "SHORT INTEGER" << QVariant("0");
        QTest::newRow("AuxiliaryTool") << 20 << "AuxiliaryTool"
                                       << "SHORT INTEGER" << QVariant("-1");
        QTest::newRow("TreatmentFinishedNum") << 23 << "TreatmentFinishedNum"
                                              << "SHORT INTEGER" << QVariant("0");
        QTest::newRow("FrontMoveContactNum") << 32 << "FrontMoveContactNum"
                                             << "SHORT INTEGER" << QVariant("0");
        QTest::newRow("Fremitus") << 36 << "Fremitus"
                                  << "TEXT(50)" << QVariant("''");
        QTest::newRow("KolmDiagnosis") << 44 << "KolmDiagnosis"
                                       << "SHORT INTEGER" << QVariant("-1");
        QTest::newRow("YobiIntC") << 56 << "YobiIntC"
                                  << "SHORT INTEGER" << QVariant("0");
        QTest::newRow("YobiStrC") << 59 << "YobiStrC"
                                  << "TEXT(50)" << QVariant("''");
        QTest::newRow("UpDateTime") << 60 << "UpDateTime"
                                    << "DATETIME" << none;
    }

    void createdColumns()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QVariant, defaultValue);
        makeDb({});
        CPatientAdd record;
        QCOMPARE(record.CreateTable(kTable), qint16(0));
        const ColumnInfo column = openMemberDbAside()->columns(kTable).at(position);
        QCOMPARE(column.name, name);
        QCOMPARE(column.type, type);
        // Tested before the text, because a missing default would also convert to empty text and
        // look like an empty one.
        QCOMPARE(column.defaultValue.isNull(), defaultValue.isNull());
        if (!defaultValue.isNull())
            QCOMPARE(column.defaultValue.toString(), defaultValue.toString());
    }

    void olderRowIsConverted_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("expected");
        // Code 3 sets the third of ten flags and drops the old flags: "0000000001" becomes
        // "0010000000". The code itself turns to 0, as it now lives in the flags.
        QTest::newRow("chief complaint code 3 wins over its flags")
            << QVariantMap {{"ChiefComplaint", 3}, {"ChiefComplaint2", "0000000001"}}
            << QVariantMap {{"ChiefComplaint", 0}, {"ChiefComplaint2", "0010000000"}};
        // With no code (-1) the flags are kept and filled with zeros on the right: "01" becomes
        // "0100000000".
        QTest::newRow("short chief complaint flags filled up") << QVariantMap {{"ChiefComplaint", -1},
            {"ChiefComplaint2", "01"}} << QVariantMap {{"ChiefComplaint", -1}, {"ChiefComplaint2", "0100000000"}};
        // A text of 21 flags gets a 0 after its 11th character. The old flags 12 to 21 move to 13
        // to 22, which keeps them with their diseases.
        QTest::newRow("21 disease flags gain the 12th") << QVariantMap {{"DiseaseName", "100000000011111111111"}}
                                                        << QVariantMap {{"DiseaseName", "1000000000101111111111"}};
        QTest::newRow("empty disease flags")
            << QVariantMap {{"DiseaseName", ""}} << QVariantMap {{"DiseaseName", "0000000000000000000000"}};
        QTest::newRow("null disease flags")
            << QVariantMap {{"DiseaseName", QVariant()}} << QVariantMap {{"DiseaseName", "0000000000000000000000"}};
        // The inserted flag is for texts of exactly 21. A shorter one is filled with zeros at its
        // end, so its first flag stays first.
        QTest::newRow("short disease flags filled up")
            << QVariantMap {{"DiseaseName", "1"}} << QVariantMap {{"DiseaseName", "1000000000000000000000"}};
        // A text of full length is left as it is; converting it again must not shift its flags.
        QTest::newRow("22 disease flags kept") << QVariantMap {{"DiseaseName", "1111111111111111111110"}}
                                               << QVariantMap {{"DiseaseName", "1111111111111111111110"}};
        // The single value 2 is copied to both sides and replaces the 5 and the -1 there, while
        // the old column keeps its value.
        QTest::newRow("lower positional relation for both sides")
            << QVariantMap {{"LowerPositionalRelation", 2}, {"LowerPositionalRelationR", 5},
                   {"LowerPositionalRelationL", -1}}
            << QVariantMap {
                   {"LowerPositionalRelation", 2}, {"LowerPositionalRelationR", 2}, {"LowerPositionalRelationL", 2}};
        // Follows the chief complaint pattern with five flags: code 5 sets the fifth, giving
        // "00001", and the code becomes 0.
        QTest::newRow("malocclusion code 5") << QVariantMap {{"Malocclusion", 5}, {"Malocclusion2", ""}}
                                             << QVariantMap {{"Malocclusion", 0}, {"Malocclusion2", "00001"}};
        QTest::newRow("malocclusion flags filled up") << QVariantMap {{"Malocclusion", 0}, {"Malocclusion2", "01"}}
                                                      << QVariantMap {{"Malocclusion", 0}, {"Malocclusion2", "01000"}};
        // All three counts become -9 whatever they held, including the 0.
        QTest::newRow("contact counts asked again")
            << QVariantMap {{"SideMoveRightContactNum", 4}, {"SideMoveLeftContactNum", 5}, {"FrontMoveContactNum", 0}}
            << QVariantMap {
                   {"SideMoveRightContactNum", -9}, {"SideMoveLeftContactNum", -9}, {"FrontMoveContactNum", -9}};
        // With all four details above zero, KolmDiagnosis is set to 1. The next two cases show
        // that a single 0 or -1 among them leaves it at -1.
        QTest::newRow("complete diagnosis details") << QVariantMap {{"KolmDiagnosisLW", 1}, {"KolmDiagnosisCA", 2},
            {"NewDiagnosisStage", 3}, {"NewDiagnosisGrade", 1}}
                                                    << QVariantMap {{"KolmDiagnosis", 1}};
        QTest::newRow("a detail 0") << QVariantMap {{"KolmDiagnosisLW", 1}, {"KolmDiagnosisCA", 0},
            {"NewDiagnosisStage", 3}, {"NewDiagnosisGrade", 1}}
                                    << QVariantMap {{"KolmDiagnosis", -1}};
        QTest::newRow("a detail unanswered") << QVariantMap {{"KolmDiagnosisLW", 1}, {"KolmDiagnosisCA", 2},
            {"NewDiagnosisStage", 3}, {"NewDiagnosisGrade", -1}}
                                             << QVariantMap {{"KolmDiagnosis", -1}};
        QTest::newRow("columns the older table lacked hold their defaults")
            << QVariantMap {}
            << QVariantMap {{"PerioSurgeryTreatment", -1}, {"YobiIntA", 0}, {"YobiStrA", ""}, {"KolmDiagnosis", -1}};
        // Includes UpDateTime: converting a row must not stamp it with the current time.
        QTest::newRow("other answers kept")
            << QVariantMap {{"Sex", 2}, {"Height", "170"}, {"BrushTeethDay", 3}, {"UpDateTime", "2022-12-24 18:30:00"}}
            << QVariantMap {{"Sex", 2}, {"Height", "170"}, {"BrushTeethDay", 3}, {"UpDateTime", "2022-12-24 18:30:00"}};
    }

    void olderRowIsConverted()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, expected);
        // The older layout is what makes CheckTable convert; currentTableIsLeftAlone shows that
        // the same kind of row stays unchanged in a current table.
        makeDb({tableDdl(kTable, kOlderLacks)});
        stored.insert(QStringLiteral("ID"), 5);
        insertRow(kTable, stored);

        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        // Values are compared as text, so an integer from the table matches one from the map.
        // Columns the case does not name go unchecked.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(valueOf(kTable, 5, it.key()).toString(), it.value().toString());
        // Status 0 afterwards means the next start finds nothing to do and does not convert the
        // row a second time.
        QCOMPARE(record.GetStatusTable(), qint16(0));
    }

    void olderTableIsRebuilt_data()
    {
        QTest::addColumn<QList<int>>("ids");
        // The IDs must be ascending, since they are compared with the sorted keys of rowsOf; gaps
        // such as 2 to 30 show that IDs are kept and not renumbered.
        QTest::newRow("with rows") << QList<int> {1, 2, 30, 98, 99};
        QTest::newRow("empty") << QList<int> {};
    }

    void olderTableIsRebuilt()
    {
        QFETCH(QList<int>, ids);
        makeDb({tableDdl(kTable, kOlderLacks)});
        // The height is derived from the ID, 180 for ID 30, so a value that landed in another row
        // would be noticed.
        for (int id : ids)
            insertRow(kTable, {{QStringLiteral("ID"), id}, {QStringLiteral("Height"), QString::number(150 + id)}});

        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(m_clock->pauses.isEmpty());
        QVERIFY(!tables().contains(kWork));
        QCOMPARE(openMemberDbAside()->columns(kTable).size(), 61);
        // Copying rows alone would not bring the key along, so its presence in the rebuilt table
        // is checked separately.
        QVERIFY(tableSql(kTable).contains(QStringLiteral("CONSTRAINT PrimaryKey PRIMARY KEY")));
        const QMap<int, QStringList> rows = rowsOf(kTable);
        QCOMPARE(rows.keys(), ids);
        for (int id : ids)
            QVERIFY(rows.value(id).contains(QStringLiteral("Height=%1").arg(150 + id)));
        // The object keeps the last row it converted.
        if (!ids.isEmpty())
            QCOMPARE(record.ID, ids.last());
    }

    void leftoverWorkTable_data()
    {
        QTest::addColumn<QStringList>("lacks");
        QTest::addColumn<bool>("workRemains");
        // The rebuild needs the work table's name and must clear the old one away first; with a
        // current table no rebuild runs, so nothing touches it.
        QTest::newRow("older table: dropped by the rebuild") << kOlderLacks << false;
        QTest::newRow("current table: left alone") << QStringList() << true;
    }

    void leftoverWorkTable()
    {
        QFETCH(QStringList, lacks);
        QFETCH(bool, workRemains);
        // A work table as a failed rebuild of an earlier release left it.
        makeDb({tableDdl(kTable, lacks), tableDdl(kWork, {}, {QStringLiteral("Leftover TEXT(10) DEFAULT ''")})});
        // Different IDs, 3 in the leftover and 4 in the real table, show whether old work rows
        // slipped into the result.
        insertRow(kWork, {{QStringLiteral("ID"), 3}});
        insertRow(kTable, {{QStringLiteral("ID"), 4}});

        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        QCOMPARE(tables().contains(kWork), workRemains);
        QCOMPARE(rowsOf(kTable).keys(), QList<int> {4});
    }

    void currentTableIsLeftAlone()
    {
        makeDb({tableDdl(kTable, {})});
        // This row would change if it were converted: code 3 would move into the flags and "1"
        // would grow to 22 characters.
        insertRow(kTable,
            {{QStringLiteral("ID"), 1}, {QStringLiteral("ChiefComplaint"), 3}, {QStringLiteral("DiseaseName"), "1"}});
        const QByteArray before = fileDigest(m_file);
        QVERIFY(!before.isEmpty());

        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(0));
        // Equal digests show that the file was not written at all; a rebuild that ended with the
        // same rows would still be noticed.
        QCOMPARE(fileDigest(m_file), before);
        // Not converted: the stored code stays as it was.
        QCOMPARE(valueOf(kTable, 1, QStringLiteral("ChiefComplaint")).toInt(), 3);
    }

    // A source column the current layout lacks fails the copy into the work
    // table at its first row; whatever the user answers, the table and its
    // rows come out as they went in.
    void failureMidRebuildLeavesTheTable_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("cancel") << QList<int> {vbCancel};
        QTest::newRow("retry, then cancel") << QList<int> {vbRetry, vbCancel};
    }

    void failureMidRebuildLeavesTheTable()
    {
        QFETCH(QList<int>, answers);
        // The rebuild is started by the missing columns, while Obsolete is the one that has no
        // place in the work table.
        makeDb({tableDdl(kTable, kOlderLacks, {QStringLiteral("Obsolete TEXT(10) DEFAULT ''")})});
        insertRow(kTable,
            {{QStringLiteral("ID"), 1}, {QStringLiteral("ChiefComplaint"), 3}, {QStringLiteral("Obsolete"), "x"}});
        insertRow(kTable, {{QStringLiteral("ID"), 2}, {QStringLiteral("DiseaseName"), "100000000011111111111"}});
        const QString sqlBefore = tableSql(kTable);
        const QMap<int, QStringList> rowsBefore = rowsOf(kTable);
        // One answer is queued for each expected question, and the number of boxes shown is
        // compared with it below.
        for (int answer : answers)
            m_prompt->answers.enqueue(answer);

        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(2104));

        // Ten silent repeats a second apart, then the question, asked again
        // at once after Retry.
        QCOMPARE(m_clock->pauses, QList<int>(10, 1000));
        QCOMPARE(m_prompt->shown.size(), answers.size());
        for (const MessageBoxRequest &box : std::as_const(m_prompt->shown)) {
            QCOMPARE(box.title, QStringLiteral("エラー"));
            QCOMPARE(box.style, int(vbRetryCancel | vbExclamation));
            QVERIFY2(box.text.startsWith(QStringLiteral("<3265> ")), qPrintable(box.text));
            QVERIFY2(box.text.endsWith(kCopyQuestion), qPrintable(box.text));
        }
        // The layout is compared as well as the rows, so a table left half-way between the two
        // layouts would fail here.
        QCOMPARE(tableSql(kTable), sqlBefore);
        QCOMPARE(rowsOf(kTable), rowsBefore);
        QVERIFY(!tables().contains(kWork));
    }

    // A row that cannot be read fails the conversion, the rebuild's last step:
    // the whole rebuild is undone, so the next start converts every row.
    void failedConversionUndoesTheRebuild()
    {
        makeDb({tableDdl(kTable, kOlderLacks)});
        // A row that can be converted. If its change were kept although row 2 failed, its code
        // would no longer be 3 in the final comparison.
        insertRow(kTable, {{QStringLiteral("ID"), 1}, {QStringLiteral("ChiefComplaint"), 3}});
        // Sex is stored as null. The older layout accepts that and the copy passes it on, so the
        // failure comes at the conversion.
        insertRow(kTable, {{QStringLiteral("ID"), 2}, {QStringLiteral("Sex"), QVariant()}});
        const QString sqlBefore = tableSql(kTable);
        const QMap<int, QStringList> rowsBefore = rowsOf(kTable);
        m_prompt->answers.enqueue(vbCancel);

        CPatientAdd record;
        QCOMPARE(record.CheckTable(), qint16(2104));
        QCOMPARE(m_clock->pauses, QList<int>(10, 1000));
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY2(m_prompt->last().text.startsWith(QStringLiteral("<94> ")), qPrintable(m_prompt->last().text));
        // This text, unlike kCopyQuestion, belongs to the conversion and proves that the copy had
        // already succeeded when the rebuild was undone.
        QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("\r\n\r\nテーブルへのインポートエラー（TPatientAdd）")));
        QCOMPARE(tableSql(kTable), sqlBefore);
        QCOMPARE(rowsOf(kTable), rowsBefore);
        QVERIFY(!tables().contains(kWork));
        // The table still counts as older, which is what makes the next start try the rebuild
        // again.
        QCOMPARE(record.GetStatusTable(), qint16(1));
    }

    void deletingAMissingTableDoesNothing()
    {
        makeDb({});
        CPatientAdd record;
        // Lets a rebuild drop the work table without first asking whether one was left over.
        QCOMPARE(record.DeleteTable(kWork), qint16(0));
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(m_clock->pauses.isEmpty());
    }

    void copyIntoAMissingTableFails()
    {
        makeDb({tableDdl(kTable, {})});
        m_prompt->answers.enqueue(vbCancel);
        CPatientAdd record;
        // CopyTable does not create its target; the caller has to run CreateTable first. The
        // failure takes the usual path of question and 2104.
        QCOMPARE(record.CopyTable(kTable, kWork), qint16(2104));
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY(m_prompt->last().text.endsWith(kCopyQuestion));
    }
};

// As the Q_OBJECT class is defined in this source, the moc output has to be included below it for
// the test to link.
QTEST_MAIN(tst_CPatientAddTable)
#include "tst_CPatientAddTable.moc"
