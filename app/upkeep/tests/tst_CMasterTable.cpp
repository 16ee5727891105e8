/*
 * Tests how CMaster keeps table TMaster in step with the list file TMaster.txt in the program
 * folder: when it reloads, how it reads lines, and what remains after a failed load. A typical
 * test builds a TestProgramFolder, seeds a member database through makeDb, writes a list file and
 * calls CMaster, which finds both without being given a path. Results are read back through the
 * global connection gConn, opened and closed around each look. FakeClock and FakePrompt record
 * pauses and message boxes, so repeats and questions can be checked. The last tests turn to the
 * list file that ships and hold it to the codes the questionnaire needs.
 */
#include "ADODBMain.h"
#include "CMaster.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "TestProgramFolder.h"
#include "TextFile.h"
#include "VbCompat.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace platform;

namespace {

// The build has to define this macro as a string literal, because QStringLiteral forms its text at
// compile time.
const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);

// TMaster as the template carries it.
const QString kMasterDdl = QStringLiteral(
    "CREATE TABLE TMaster (IDLG LONG INTEGER DEFAULT 0, IDSG LONG INTEGER DEFAULT 0, SeqNo LONG INTEGER DEFAULT 0, "
    "SGName TEXT(100) DEFAULT '', SGComment TEXT(100) DEFAULT '', \"UpDate\" DATETIME)");

// Together with kCheckError this tells which step gave up: tests compare the end of the message
// text, import failures ending with this one and failed version checks with the other.
const QString kImportError = QStringLiteral("テーブルへのインポートエラー（TMaster）");
const QString kCheckError = QStringLiteral("CheckUpdate（TMaster）");

// The list file that ships: the build copies it into the program folder beside
// the template.
QString shippedListFile()
{
    return QFileInfo(kTemplate).absolutePath() + QStringLiteral("/TMaster.txt");
}

// Turns "1|2|2|乙|" into VALUES (1, 2, 2, '乙', '', '2020-01-01 00:00:00'). The row must hold at
// least five parts, and no part may contain a bar or a single quote, since the text goes into the
// SQL as it stands.
QString insertRow(const QString &row)
{
    const QStringList f = row.split(QLatin1Char('|'));
    // One arg call with five texts replaces all markers in a single pass, so a percent sign inside
    // a name is not taken for a marker.
    return QStringLiteral("INSERT INTO TMaster VALUES (%1, %2, %3, '%4', '%5', '2020-01-01 00:00:00')")
        .arg(f.at(0), f.at(1), f.at(2), f.at(3), f.at(4));
}

// A member database whose TMaster holds the rows "IDLG|IDSG|SeqNo|SGName|SGComment".
bool makeDb(const TestProgramFolder &folder, const QStringList &rows, bool withTable = true)
{
    QStringList statements;
    // Without the table the rows are ignored and the database is made with no TMaster at all,
    // which is the starting point of the "table missing" cases.
    if (withTable) {
        statements << kMasterDdl;
        for (const QString &row : rows)
            statements << insertRow(row);
    }
    // An empty path from makeMemberDb is taken as failure, so callers can wrap the whole set-up in
    // one QVERIFY.
    return !makeMemberDb(folder, statements).isEmpty();
}

// importAloneIsWholeOrNothing calls this twice in one folder and relies on the second call
// replacing the first file.
bool writeListFile(const TestProgramFolder &folder, const QStringList &lines)
{
    return writeTextLines(folder.file(QStringLiteral("TMaster.txt")), lines);
}

// A database that cannot be opened gives false as well, so false alone does not tell a missing
// table from a failed open.
bool hasMasterTable()
{
    if (!OpenMainDB())
        return false;
    // The answer is taken while the connection is open; CloseMainDB has to follow on this path to
    // balance the open above.
    const bool present = gConn->tableNames().contains(QStringLiteral("TMaster"));
    CloseMainDB();
    return present;
}

// The rows of a table in stored order as "IDLG|IDSG|SeqNo|SGName|SGComment".
QStringList tableRows(const QString &table = QStringLiteral("TMaster"), QList<QDateTime> *updates = nullptr)
{
    QStringList rows;
    // A failed open returns an empty list, the same as an empty table. Tests that expect rows
    // therefore fail on it too.
    if (!OpenMainDB())
        return rows;
    // Ordering by rowid shows the rows in the order they were inserted, which lets tests compare
    // them with the order of lines in the file. UpDate is quoted because it is an SQL keyword.
    auto rs = gConn->openRecordset(QStringLiteral("SELECT IDLG, IDSG, SeqNo, SGName, SGComment, \"UpDate\" FROM ")
        + table + QStringLiteral(" ORDER BY rowid"));
    for (; !rs->eof(); rs->moveNext()) {
        QStringList fields;
        for (const char *name : {"IDLG", "IDSG", "SeqNo", "SGName", "SGComment"})
            fields << rs->value(QLatin1String(name)).toString();
        // A null field turns into empty text here, so null and '' look alike in the joined row.
        rows << fields.join(QLatin1Char('|'));
        // The stamps are appended in step with the rows, so entry n belongs to row n as long as
        // the caller passes an empty list.
        if (updates)
            *updates << fromDbDate(rs->value(QStringLiteral("UpDate")));
    }
    CloseMainDB();
    return rows;
}

// One entry of a shipped list. Its display position is not kept here but serves as the map key in
// shippedListsFitTheQuestionnaire.
struct ListEntry
{
    qint32 code = 0;
    QString text;
};

} // namespace

// Qt Test runs the private slots; a slot ending in _data supplies the rows for the slot of the
// same name, which then runs once per row with its own folder and database.
class tst_CMasterTable : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row, even one that stopped at a failed check, so that what a test put
    // into the shared slots does not reach the next.
    void cleanup() { resetSlots(); }

    void missingFileChangesNothing_data()
    {
        QTest::addColumn<bool>("withTable");
        QTest::newRow("table out of date") << true;
        QTest::newRow("table missing") << false;
    }
    // With no TMaster.txt there is nothing to compare or load. CheckTable must then report
    // success, leave an old row alone and not create a missing table.
    void missingFileChangesNothing()
    {
        QFETCH(bool, withTable);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        // Spare answers: no question is expected, and the check that shown is empty would reveal
        // one.
        prompt.answers << vbCancel << vbCancel;
        const QStringList rows = {QStringLiteral("1|1|1|旧|")};
        QVERIFY(makeDb(folder, rows, withTable));

        CMaster master;
        QCOMPARE(master.CheckTable(), qint16(0));

        QCOMPARE(hasMasterTable(), withTable);
        if (withTable)
            QCOMPARE(tableRows(), rows);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(clock.pauses.isEmpty());
    }

    // The version is the row or line with 0,0,0 in front, its date standing in the name field. A
    // reload is due when the two dates differ in either direction or when one side has no version.
    void reloadsOnlyWhenTheVersionDiffers_data()
    {
        QTest::addColumn<QStringList>("fileLines");
        QTest::addColumn<QString>("tableVersion"); // empty: no version row in the table
        QTest::addColumn<bool>("reload");

        const QString item = QStringLiteral("1,1,1,新,");
        // The dates are compared as dates: 2024/04/01 and 2024/4/1 differ as text but must not
        // cause a reload.
        QTest::newRow("same date written otherwise")
            << QStringList {QStringLiteral("0,0,0,2024/04/01,"), item} << QStringLiteral("2024/4/1") << false;
        QTest::newRow("same date") << QStringList {QStringLiteral("0,0,0,2024/04/01,版"), item}
                                   << QStringLiteral("2024/04/01") << false;
        QTest::newRow("file newer") << QStringList {QStringLiteral("0,0,0,2024/05/01,"), item}
                                    << QStringLiteral("2024/04/01") << true;
        // An older file is loaded too, so putting back an earlier list file takes effect.
        QTest::newRow("file older") << QStringList {QStringLiteral("0,0,0,2024/03/01,"), item}
                                    << QStringLiteral("2024/04/01") << true;
        QTest::newRow("table without version row")
            << QStringList {QStringLiteral("0,0,0,2024/04/01,"), item} << QString() << true;
        // Both sides hold the same date, yet a reload is expected: 1753/01/01 in the table counts
        // as having no version.
        QTest::newRow("table version 1753/01/01")
            << QStringList {QStringLiteral("0,0,0,1753/01/01,"), item} << QStringLiteral("1753/01/01") << true;
        QTest::newRow("file without version row") << QStringList {item} << QStringLiteral("2024/04/01") << true;
        // Without the trailing comma the line splits into four fields, one short of the minimum.
        // It is neither seen as a version nor stored, so the reloaded table holds just the item.
        QTest::newRow("version line of four fields is none")
            << QStringList {QStringLiteral("0,0,0,2024/04/01"), item} << QStringLiteral("2024/04/01") << true;
        // The table matches the first version line, so the later 2025/01/01 must not trigger a
        // reload.
        QTest::newRow("first of two version lines counts")
            << QStringList {QStringLiteral("0,0,0,2024/04/01,"), QStringLiteral("0,0,0,2025/01/01,"), item}
            << QStringLiteral("2024/04/01") << false;
        QTest::newRow("comment and blank lines before the version line") << QStringList {
            QStringLiteral("' 0,0,0,2025/01/01,"), QStringLiteral("   "), QStringLiteral("0,0,0,2024/04/01,"),
            item} << QStringLiteral("2024/04/01") << false;
    }
    void reloadsOnlyWhenTheVersionDiffers()
    {
        QFETCH(QStringList, fileLines);
        QFETCH(QString, tableVersion);
        QFETCH(bool, reload);
        TestProgramFolder folder;
        // A fixed time lets the UpDate stamp of reloaded rows be compared exactly; the seeded rows
        // carry 2020-01-01.
        FakeClock clock(QDateTime(QDate(2026, 12, 1), QTime(8, 30)));
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        QStringList before;
        // An empty tableVersion means no version row is seeded at all, which differs from a
        // version row with an empty name; that case is in checkErrorsMeanNoReload.
        if (!tableVersion.isEmpty())
            before << QStringLiteral("0|0|0|%1|").arg(tableVersion);
        before << QStringLiteral("1|1|1|旧|") << QStringLiteral("1|2|2|旧二|");
        QVERIFY(makeDb(folder, before));
        QVERIFY(writeListFile(folder, fileLines));

        CMaster master;
        // CheckUpdate is asked first, on the untouched table, so the decision is checked apart
        // from the reload that CheckTable carries out.
        QCOMPARE(master.CheckUpdate(), reload);
        QCOMPARE(master.CheckTable(), qint16(0));

        QList<QDateTime> updates;
        const QStringList after = tableRows(QStringLiteral("TMaster"), &updates);
        if (reload) {
            QStringList expected;
            for (const QString &line : fileLines) {
                // The expected rows come from the file lines themselves. A plain split is enough
                // because these lines hold no quoted fields; a line that does not give exactly
                // five fields, such as the short version line, drops out.
                const QStringList f = line.split(QLatin1Char(','));
                if (f.size() == 5 && !line.startsWith(QLatin1Char('\'')))
                    expected << f.join(QLatin1Char('|'));
            }
            QCOMPARE(after, expected);
            for (const QDateTime &stamp : std::as_const(updates))
                QCOMPARE(stamp, clock.current);
        } else {
            // Without a reload the old items must remain, even though the file offers another name
            // for item 1,1.
            QCOMPARE(after, before);
        }
        QVERIFY(prompt.shown.isEmpty());
    }

    // A query that fails, or a version text that is no date, is asked about
    // after ten silent repeats; Cancel means no reload, and nothing is created.
    void checkErrorsMeanNoReload_data()
    {
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<QStringList>("seeded");
        QTest::addColumn<QStringList>("fileLines");
        QTest::addColumn<int>("errorNumber"); // 0: whatever the engine gives

        const QStringList file = {QStringLiteral("0,0,0,2024/04/01,"), QStringLiteral("1,1,1,新,")};
        const QStringList table = {QStringLiteral("0|0|0|2023/04/01|"), QStringLiteral("1|1|1|旧|")};
        QTest::newRow("table missing") << false << QStringList() << file << 0;
        // The version row exists but its name is empty, and empty text is no date. This is an
        // error to ask about, not the "no version, so reload" case.
        QTest::newRow("table version row with empty name")
            << true << QStringList {QStringLiteral("0|0|0||"), QStringLiteral("1|1|1|旧|")} << file << 13;
        QTest::newRow("file version is no date")
            << true << table << QStringList {QStringLiteral("0,0,0,版一,"), QStringLiteral("1,1,1,新,")} << 13;
        // The heading has five fields, so its field count does not get it skipped. It ends the
        // check with error 13 although a good version line follows.
        QTest::newRow("unmarked heading before the version line")
            << true << table << (QStringList {QStringLiteral("IDLG,IDSG,SeqNo,SGName,SGComment")} + file) << 13;
    }
    void checkErrorsMeanNoReload()
    {
        QFETCH(bool, withTable);
        QFETCH(QStringList, seeded);
        QFETCH(QStringList, fileLines);
        QFETCH(int, errorNumber);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        QVERIFY(makeDb(folder, seeded, withTable));
        QVERIFY(writeListFile(folder, fileLines));

        CMaster master;
        // A check that failed still gives 0, because the outcome is "no reload". A failed import
        // differs: it returns 2104.
        QCOMPARE(master.CheckTable(), qint16(0));

        QCOMPARE(hasMasterTable(), withTable);
        if (withTable)
            QCOMPARE(tableRows(), seeded);
        // The list constructor takes the count first: ten pauses of 1000 each.
        QCOMPARE(clock.pauses, QList<int>(10, 1000));
        // The first Cancel ends the matter, so the second queued answer stays unused.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        QCOMPARE(prompt.last().style, int(vbRetryCancel | vbExclamation));
        QVERIFY2(prompt.last().text.endsWith(QStringLiteral("\r\n\r\n") + kCheckError), qPrintable(prompt.last().text));
        // For number 0 the start of the text is left unchecked, because the number then depends on
        // the database engine.
        if (errorNumber)
            QVERIFY(prompt.last().text.startsWith(QStringLiteral("<%1> ").arg(errorNumber)));
    }

    // Lines as the file format reads them, loaded by a reload.
    void lineFormat_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");

        // Commas inside double quotes belong to the field, and the quotes themselves are not
        // stored.
        QTest::newRow("quoted name holding commas")
            << QStringList {QStringLiteral("1,1,1,\"A, B, C\",c")} << QStringList {QStringLiteral("1|1|1|A, B, C|c")};
        QTest::newRow("quoted name keeps its blanks")
            << QStringList {QStringLiteral("1,1,1,\" 名 前 \",")} << QStringList {QStringLiteral("1|1|1| 名 前 |")};
        QTest::newRow("blanks around plain fields trimmed")
            << QStringList {QStringLiteral("  2 , 5 , 1 , 名 , c  ")} << QStringList {QStringLiteral("2|5|1|名|c")};
        // Together with the next two cases this fixes the accepted range: 5 to 11 fields are
        // loaded, with those after the fifth dropped, while 4 or 12 make the line be skipped
        // without an error.
        QTest::newRow("eleven fields, the last six ignored")
            << QStringList {QStringLiteral("1,1,1,a,b,6,7,8,9,10,11")} << QStringList {QStringLiteral("1|1|1|a|b")};
        QTest::newRow("twelve fields skipped") << QStringList {QStringLiteral("1,1,1,a,b,6,7,8,9,10,11,12"),
            QStringLiteral("1,2,2,c,")} << QStringList {QStringLiteral("1|2|2|c|")};
        QTest::newRow("four fields skipped") << QStringList {QStringLiteral("1,1,1,a"), QStringLiteral("1,2,2,c,")}
                                             << QStringList {QStringLiteral("1|2|2|c|")};
        // Blanks before the apostrophe do not matter: a line is a comment when its first non-blank
        // character is one.
        QTest::newRow("blank and comment lines skipped") << QStringList {QStringLiteral("    "),
            QStringLiteral("   ' 1,1,1,a,b"), QString(), QStringLiteral("1,2,2,c,")}
                                                         << QStringList {QStringLiteral("1|2|2|c|")};
        // Comparing versions uses the first such line, but loading treats them as ordinary rows
        // and stores both.
        QTest::newRow("both of two version lines stored")
            << QStringList {QStringLiteral("0,0,0,2024/04/01,a"), QStringLiteral("0,0,0,2025/04/01,b")}
            << QStringList {QStringLiteral("0|0|0|2024/04/01|a"), QStringLiteral("0|0|0|2025/04/01|b")};
        // The limit counts characters, not bytes: 100 of these characters take 200 bytes in CP932
        // and still fit. The 101-character case is in badLineStopsTheReloadWithTheTableIntact.
        QTest::newRow("a name of exactly 100 characters")
            << QStringList {QStringLiteral("1,1,1,%1,").arg(QString(100, QChar(0x3042)))}
            << QStringList {QStringLiteral("1|1|1|%1|").arg(QString(100, QChar(0x3042)))};
    }
    void lineFormat()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        // The seeded table has no version row, which brings about the reload even where the file
        // has no version line either. The old row must be gone afterwards.
        QVERIFY(makeDb(folder, {QStringLiteral("1|1|1|旧|")}));
        QVERIFY(writeListFile(folder, lines));

        CMaster master;
        QCOMPARE(master.CheckTable(), qint16(0));
        QCOMPARE(tableRows(), rows);
        QVERIFY(prompt.shown.isEmpty());
    }

    // The reload is one piece of work: a line that does not fit stops it after
    // the question, and the old table stands with all its rows.
    void badLineStopsTheReloadWithTheTableIntact_data()
    {
        QTest::addColumn<QString>("badLine");
        QTest::addColumn<int>("errorNumber");
        QTest::newRow("list number no number") << QStringLiteral("x,1,1,項目,") << 13;
        // An empty number field is an error, unlike an empty comment field, which the other lines
        // have and which loads as ''.
        QTest::newRow("empty position") << QStringLiteral("1,2,,項目,") << 13;
        // 3000000000 is a valid number but above 2147483647, the largest signed 32-bit value, so
        // it fails with its own number 6 rather than 13.
        QTest::newRow("item code beyond 32 bits") << QStringLiteral("1,3000000000,1,項目,") << 6;
        QTest::newRow("name of 101 characters") << QStringLiteral("1,2,2,%1,").arg(QString(101, QChar(0x3042))) << 3163;
        QTest::newRow("comment of 101 characters")
            << QStringLiteral("1,2,2,項目,%1").arg(QString(101, QLatin1Char('c'))) << 3163;
        // Here the version line comes first, so the check succeeds and the import meets the
        // heading. The result is 2104 with the import text, not the silent 0 of a failed check.
        QTest::newRow("unmarked heading after the version line")
            << QStringLiteral("IDLG,IDSG,SeqNo,SGName,SGComment") << 13;
    }
    void badLineStopsTheReloadWithTheTableIntact()
    {
        QFETCH(QString, badLine);
        QFETCH(int, errorNumber);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        const QStringList before = {
            QStringLiteral("0|0|0|2024/04/01|"), QStringLiteral("1|0|1|男性|性別"), QStringLiteral("1|1|2|女性|性別")};
        QVERIFY(makeDb(folder, before));
        // Good lines stand on both sides of the bad one, and their names differ from the seeded
        // ones. A load that kept part of its work would therefore show in the table.
        QVERIFY(writeListFile(folder,
            {QStringLiteral("0,0,0,2025/04/01,"), QStringLiteral("1,0,1,男,"), badLine, QStringLiteral("1,1,2,女,")}));

        CMaster master;
        QCOMPARE(master.CheckTable(), qint16(2104));

        QCOMPARE(tableRows(), before);
        QCOMPARE(clock.pauses, QList<int>(10, 1000));
        QCOMPARE(prompt.shown.size(), 1);
        const QString text = prompt.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("<%1> ").arg(errorNumber)), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\r\n\r\n") + kImportError), qPrintable(text));
        // The next start tries again: the dates still differ.
        QVERIFY(master.CheckUpdate());
    }

    // ImportTable used directly, without CheckTable around it. It adds to the rows already there
    // instead of clearing them, and a failure must take back the lines it had added.
    void importAloneIsWholeOrNothing()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        QVERIFY(makeDb(folder, {QStringLiteral("1|1|1|旧|")}));
        QVERIFY(writeListFile(folder, {QStringLiteral("2,1,1,a,"), QStringLiteral("2,x,2,b,")}));

        CMaster master;
        // The first line is good and the second has "x" as its code, so a leftover "2|1|1|a|"
        // would mean the import was not undone.
        QCOMPARE(master.ImportTable(QStringLiteral("TMaster")), qint16(2104));
        QCOMPARE(tableRows(), QStringList {QStringLiteral("1|1|1|旧|")});

        QVERIFY(writeListFile(folder, {QStringLiteral("2,1,1,a,"), QStringLiteral("2,2,2,b,")}));
        // The same object is used again after the failure, so the failed import must not have left
        // an open transaction or connection in the way.
        QCOMPARE(master.ImportTable(QStringLiteral("TMaster")), qint16(0));
        QCOMPARE(tableRows(),
            (QStringList {QStringLiteral("1|1|1|旧|"), QStringLiteral("2|1|1|a|"), QStringLiteral("2|2|2|b|")}));
    }

    // Walks through the table steps in the order they depend on each other: the work table must
    // exist before CopyTable can fill it, and TMaster is dropped last so that the status can turn
    // to -1.
    void tableMembers()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        QVERIFY(makeDb(folder, {QStringLiteral("1|1|1|甲|c"), QStringLiteral("1|2|2|乙|")}));
        CMaster master;

        QCOMPARE(master.GetStatusTable(), qint16(0));
        QCOMPARE(master.CreateTable(QStringLiteral("TMasterWork")), qint16(0));
        QVERIFY(OpenMainDB());
        const QList<ColumnInfo> columns = gConn->columns(QStringLiteral("TMasterWork"));
        CloseMainDB();
        QStringList layout;
        for (const ColumnInfo &c : columns)
            layout << c.name + QLatin1Char(' ') + c.type + QLatin1Char(' ') + c.defaultValue.toString();
        // Text defaults appear as the SQL literal '' and numbers as 0. UpDate has no default, so
        // its entry ends in the bare separating blank.
        QCOMPARE(layout,
            (QStringList {QStringLiteral("IDLG LONG INTEGER 0"), QStringLiteral("IDSG LONG INTEGER 0"),
                QStringLiteral("SeqNo LONG INTEGER 0"), QStringLiteral("SGName TEXT(100) ''"),
                QStringLiteral("SGComment TEXT(100) ''"), QStringLiteral("UpDate DATETIME ")}));

        QCOMPARE(master.CopyTable(QStringLiteral("TMaster"), QStringLiteral("TMasterWork")), qint16(0));
        QCOMPARE(tableRows(QStringLiteral("TMasterWork")), tableRows());

        QCOMPARE(master.DeleteTable(QStringLiteral("TMasterWork")), qint16(0));
        QCOMPARE(master.DeleteTable(QStringLiteral("TMasterWork")), qint16(0)); // not there: counts as dropped
        QCOMPARE(master.DeleteTable(QStringLiteral("TMaster")), qint16(0));
        QCOMPARE(master.GetStatusTable(), qint16(-1));
        QVERIFY(prompt.shown.isEmpty());
    }

    // The table exists but lacks SGComment and UpDate. Status 1 tells this from a current table
    // (0) and a missing one (-1).
    void statusOfAnOlderLayout()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        QVERIFY(!makeMemberDb(folder,
            {QStringLiteral("CREATE TABLE TMaster (IDLG LONG INTEGER, IDSG LONG INTEGER, "
                            "SeqNo LONG INTEGER, SGName TEXT(100))")})
                     .isEmpty());
        CMaster master;
        QCOMPARE(master.GetStatusTable(), qint16(1));
    }

    void shippedListFileIsCp932WithCrLf()
    {
        QFile file(shippedListFile());
        QVERIFY2(
            file.open(QIODevice::ReadOnly), qPrintable(shippedListFile() + QStringLiteral(" (build program_files)")));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts of LF, CR and CR LF mean that neither byte stands alone: "a\r\nb\n" has two
        // LF but one pair and would fail here.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        // A byte that does not decode would not come back the same.
        QCOMPARE(encodeCp932(decodeCp932(bytes)), bytes);
    }

    // The shipped lists load whole at the first start and stay at the next.
    void shippedListFileLoads()
    {
        TestProgramFolder folder;
        FakeClock clock(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        FakePrompt prompt;
        prompt.answers << vbCancel << vbCancel;
        // This test starts from a copy of the template instead of makeDb, so it has to name the
        // database file and set gDataSource itself before CMaster is used.
        const QString db = folder.file(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(QFile::copy(kTemplate, db));
        gDataSource = QStringLiteral("Data Source=") + db;
        QVERIFY2(QFile::copy(shippedListFile(), folder.file(QStringLiteral("TMaster.txt"))),
            qPrintable(shippedListFile() + QStringLiteral(" (build program_files)")));

        CMaster master;
        QCOMPARE(master.CheckTable(), qint16(0));
        QVERIFY(prompt.shown.isEmpty());

        QList<QDateTime> loaded;
        const QStringList rows = tableRows(QStringLiteral("TMaster"), &loaded);
        QMap<int, int> entries;
        int versions = 0;
        for (const QString &row : rows) {
            const QStringList f = row.split(QLatin1Char('|'));
            // Read as 64 bits so that a number too large for the checks below is seen as it is and
            // not as a failed 32-bit conversion, which would give 0.
            const qint64 list = f.at(0).toLongLong();
            const qint64 code = f.at(1).toLongLong();
            QVERIFY2(list >= 0 && list <= 30, qPrintable(row));
            // The column holds 32 bits, but shipped codes are kept to the 16-bit range, -32768 to
            // 32767.
            QVERIFY2(code >= std::numeric_limits<qint16>::min() && code <= std::numeric_limits<qint16>::max(),
                qPrintable(row));
            QVERIFY2(!f.at(3).trimmed().isEmpty(), qPrintable(row));
            // List 0 is reserved for the version row, which needs code 0 and a readable date;
            // other lists are merely counted here.
            if (list == 0) {
                ++versions;
                QVERIFY2(code == 0 && isDate(f.at(3)), qPrintable(row));
            } else {
                ++entries[int(list)];
            }
        }
        // Just one version row is allowed, since a second would be stored but not compared.
        QCOMPARE(versions, 1);
        for (int list = 1; list <= 30; ++list)
            QVERIFY2(entries.value(list) > 0, qPrintable(QStringLiteral("list %1 is empty").arg(list)));

        // The next start finds the same version and leaves the rows alone.
        clock.current = clock.current.addDays(1);
        // The clock has moved on a day, so a second load would show in the UpDate stamps even if
        // the rows came out equal.
        QCOMPARE(master.CheckTable(), qint16(0));
        QList<QDateTime> kept;
        QCOMPARE(tableRows(QStringLiteral("TMaster"), &kept), rows);
        QCOMPARE(kept, loaded);
    }

    // Codes as the questionnaire's input rules and the submission check read
    // them. answers: the exact codes of the entries other than the reset entry
    // "未選択" (empty: any); first/second: the codes at list positions 0 and 1
    // (-100: any); boxes: a check-box list of that many boxes (codes 1 to n in
    // box order); reset: whether the list may carry the reset entry.
    void shippedListsFitTheQuestionnaire_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QList<qint32>>("answers");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("reset");
        using L = QList<qint32>;
        // Where answers are given, the entries must be exactly these codes in any order; adding or
        // removing an answer in the shipped file means changing this table too.
        QTest::newRow("1 sex") << 1 << L {0, 1} << -100 << -100 << 0 << true;
        // Check-box lists leave answers empty, because boxes already fixes both the codes and
        // their order.
        QTest::newRow("2 chief complaint") << 2 << L() << -100 << -100 << 10 << false;
        QTest::newRow("3 smoking, first the non-smoker") << 3 << L {0, 1, 2, 3} << 0 << -100 << 0 << true;
        QTest::newRow("4 medical history, second 'yes'") << 4 << L {0, 1} << 0 << 1 << 0 << true;
        QTest::newRow("5 diseases") << 5 << L() << -100 << -100 << 22 << false;
        QTest::newRow("6 medication") << 6 << L {0, 1} << 0 << -100 << 0 << true;
        QTest::newRow("7 drugs") << 7 << L() << -100 << -100 << 12 << false;
        QTest::newRow("14 malocclusion") << 14 << L() << -100 << -100 << 5 << false;
        QTest::newRow("16 occlusal trauma, first 'none'") << 16 << L() << 0 << -100 << 0 << true;
        QTest::newRow("22 localised/generalised") << 22 << L {1, 2} << -100 << -100 << 0 << true;
        QTest::newRow("23 chronic/aggressive") << 23 << L {1, 2} << -100 << -100 << 0 << true;
        QTest::newRow("24 stage") << 24 << L {1, 2, 3, 4} << -100 << -100 << 0 << true;
        QTest::newRow("25 grade") << 25 << L {1, 2, 3} << -100 << -100 << 0 << true;
        QTest::newRow("26 surgery, first 'none'") << 26 << L {0, 1} << 0 << -100 << 0 << true;
        QTest::newRow("27 right guidance, no reset") << 27 << L() << -100 << -100 << 0 << false;
        QTest::newRow("28 left guidance, no reset") << 28 << L() << -100 << -100 << 0 << false;
        QTest::newRow("29 protrusive guidance, no reset") << 29 << L() << -100 << -100 << 0 << false;
        QTest::newRow("30 diagnosis, first with details") << 30 << L {1, 2, 3} << 1 << -100 << 0 << true;
    }
    void shippedListsFitTheQuestionnaire()
    {
        QFETCH(int, list);
        QFETCH(QList<qint32>, answers);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, boxes);
        QFETCH(bool, reset);

        QStringList lines;
        // The file is read directly, not through a database, so a failure here points at the list
        // file and not at the loader.
        QVERIFY2(readTextLines(shippedListFile(), lines), qPrintable(shippedListFile()));
        // The list in display order, as the questionnaire reads it.
        QMap<qint32, ListEntry> bySeq;
        for (const QString &line : std::as_const(lines)) {
            const QString text = vbTrim(line);
            if (text.isEmpty() || text.startsWith(QLatin1Char('\'')))
                continue;
            // Stricter than the loader: a plain split that must give exactly five fields. A
            // shipped name therefore cannot contain a comma, even in quotes.
            const QStringList f = text.split(QLatin1Char(','));
            QCOMPARE(f.size(), 5);
            if (f.at(0).toInt() != list)
                continue;
            // The map is keyed by position, so a repeated position would silently replace an
            // entry; it is refused instead. The map's key order then gives the display order.
            QVERIFY2(!bySeq.contains(f.at(2).toInt()), qPrintable(line));
            bySeq.insert(f.at(2).toInt(), {f.at(1).toInt(), f.at(3)});
        }
        QList<qint32> codes;
        bool hasReset = false;
        for (const ListEntry &entry : std::as_const(bySeq)) {
            // The reset entry is recognised by its text and must carry -9. It is left out of codes
            // but stays in bySeq, so it still takes up a list position.
            if (entry.text == QStringLiteral("未選択")) {
                hasReset = true;
                QCOMPARE(entry.code, -9);
                continue;
            }
            codes << entry.code;
        }
        QVERIFY(!codes.isEmpty());
        // This forbids the entry where it is unwanted; with reset true a list may still do without
        // it.
        if (!reset)
            QVERIFY(!hasReset);
        if (!answers.isEmpty()) {
            // A sorted copy is compared so that codes keeps the display order, which the check-box
            // test below needs.
            QList<qint32> sorted = codes;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, answers);
        }
        // Position 0 includes the reset entry, so a list that must start with code 0 cannot have
        // "未選択" in front.
        if (first != -100)
            QCOMPARE(bySeq.first().code, first);
        // Taking the next entry needs at least two. The one row that sets second also expects
        // answers 0 and 1, so the comparison above has already made sure of that.
        if (second != -100)
            QCOMPARE(std::next(bySeq.begin())->code, second);
        // For 5 boxes the codes must read 1, 2, 3, 4, 5 in display order; a gap or swap would tie
        // a box to the wrong code.
        if (boxes) {
            QList<qint32> expected;
            for (int i = 1; i <= boxes; ++i)
                expected << i;
            QCOMPARE(codes, expected);
        }
    }
};

// The Q_OBJECT class is defined in this source and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(tst_CMasterTable)
#include "tst_CMasterTable.moc"
