/*
 * Feeds stage lists and small sibling databases to CheckSiblingStages() and SyncSiblingStages()
 * and checks which stage and status rows are rewritten. siblingTables() supplies the SQL for a
 * file with two groups, makeSibling() builds the file, and useOdbcStandIn() puts a recording
 * connection to it into the global slot the sync works through. Results are read back by rowsOf()
 * over a separate connection and from gSiblingStages, gOldStage3Kind and gSiblingOldNaming, which
 * init() clears before each case. Group 2 is the one that may change, while group 1 shows that
 * other groups are left alone.
 */
#include "SiblingStages.h"

#include "SiblingDatabase.h"

#include "ADODBMain.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "RecordingBackend.h"
#include "MemberDbFixture.h"
#include "OdbcBackend.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace platform;

namespace {

// SQL Server cannot run here: the sibling's catalogue is stood in for by a
// SQLite file reached through the SQLite ODBC driver, as the server would be.
QString sqliteDriver()
{
    return odbcDriverName(QStringLiteral("libsqlite3odbc.so"));
}
// Older than any time the tests set on the clock, so a row written by the sync can be told from
// one it left alone.
const QString kOldStamp = QStringLiteral("2020-01-01 00:00:00");
const QString kSociety = QStringLiteral("翠嶺会");

// The texts for codes 1 to 4, in that order. The list position is the code minus one, and several
// cases take the first three with mid(0, 3) and vary the fourth.
const QStringList kFourStages = {QStringLiteral("初診時"), QStringLiteral("基本治療終了時"),
    QStringLiteral("ＳＰＴ移行時"), QStringLiteral("最新ＳＰＴ時")};

// Makes an SQL text literal and doubles quotes inside it, so that a name containing one does not
// end the literal early.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The sibling tables with another group (1) beside the society's (2), whose
// stage rows carry `names` for codes 1, 2, ... and whose statuses carry the
// codes in `statuses` with the text "旧" & code.
QStringList siblingTables(const QString &stampName, const QStringList &names, const QList<int> &statuses)
{
    // UpDate is a keyword of SQLite.
    const QString stamp = QLatin1Char('"') + stampName + QLatin1Char('"');
    // %1 is the stamp column here, because its name depends on the kind of sibling: UpDateTime for
    // the ODBC cases and UpDate for the Access ones.
    QStringList sql = {
        // One transaction: a file sync per row would make each case slow.
        QStringLiteral("BEGIN"),
        QStringLiteral("CREATE TABLE TTreatLG (IDLG INTEGER, LGName TEXT(50))"),
        QStringLiteral("CREATE TABLE TTreatMG (ID INTEGER PRIMARY KEY AUTOINCREMENT, IDLG INTEGER, IDMG INTEGER, "
                       "MGName TEXT(50), %1 DATETIME)")
            .arg(stamp),
        QStringLiteral("CREATE TABLE TExamStatus (ID INTEGER PRIMARY KEY AUTOINCREMENT, PatientID INTEGER, "
                       "ExamDate DATETIME, TreatLGID INTEGER, TreatMGID INTEGER, TreatMG TEXT(50), %1 DATETIME)")
            .arg(stamp),
        QStringLiteral("INSERT INTO TTreatLG VALUES (1, '院内')"),
        QStringLiteral("INSERT INTO TTreatLG VALUES (2, %1)").arg(quoted(kSociety)),
    };
    // Group 1 has an old-looking ＳＰＴ① as its third stage. A sync that forgot to filter by group
    // would rewrite it.
    const QStringList otherNames = {QStringLiteral("初診"), QStringLiteral("再評価"), QStringLiteral("ＳＰＴ①")};
    for (int i = 0; i < otherNames.size(); ++i)
        sql << QStringLiteral("INSERT INTO TTreatMG (IDLG, IDMG, MGName, %1) VALUES (1, %2, %3, '%4')")
                   .arg(stamp)
                   .arg(i + 1)
                   .arg(quoted(otherNames.at(i)), kOldStamp);
    // Group 1 gets statuses with the same codes 1 to 6 that are remapped in group 2, so a missing
    // group condition would show here too.
    for (int code = 1; code <= 6; ++code)
        sql << QStringLiteral("INSERT INTO TExamStatus (PatientID, ExamDate, TreatLGID, TreatMGID, TreatMG, %1) "
                              "VALUES (1, '2021-05-%2 00:00:00', 1, %3, '他%3', '%4')")
                   .arg(stamp)
                   .arg(10 + code)
                   .arg(code)
                   .arg(kOldStamp);
    // The code follows from the position: the first name becomes code 1, the second code 2. An
    // empty list leaves the group without stage rows.
    for (int i = 0; i < names.size(); ++i)
        sql << QStringLiteral("INSERT INTO TTreatMG (IDLG, IDMG, MGName, %1) VALUES (2, %2, %3, '%4')")
                   .arg(stamp)
                   .arg(i + 1)
                   .arg(quoted(names.at(i)), kOldStamp);
    // One status for each entry, repeats allowed. The entry at position 0 with code 5 becomes a
    // row dated 2022-06-10 with the text "旧5". The day is 10 plus the position, so the list must
    // stay short enough for June.
    for (int i = 0; i < statuses.size(); ++i)
        sql << QStringLiteral("INSERT INTO TExamStatus (PatientID, ExamDate, TreatLGID, TreatMGID, TreatMG, %1) "
                              "VALUES (2, '2022-06-%2 00:00:00', 2, %3, '旧%3', '%4')")
                   .arg(stamp)
                   .arg(10 + i)
                   .arg(statuses.at(i))
                   .arg(kOldStamp);
    sql << QStringLiteral("COMMIT");
    return sql;
}

// Rows of a query on the file, columns joined by "|", Null shown as "<null>".
QStringList rowsOf(const QString &file, const QString &sql)
{
    QStringList rows;
    // A name of its own for each call keeps the connection apart from Qt's default one and from
    // earlier calls.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next()) {
                    QStringList columns;
                    for (int i = 0; i < query.record().count(); ++i)
                        columns << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
                    rows << columns.join(QLatin1Char('|'));
                }
            } else {
                rows << QStringLiteral("<error>");
            }
        }
        db.close();
    }
    // Qt wants the database and query objects gone before a connection is removed. The block above
    // ends their lives first.
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Every row of every sibling table.
QStringList everything(const QString &file)
{
    QStringList all;
    for (const char *table : {"TTreatLG", "TTreatMG", "TExamStatus"})
        all << rowsOf(file, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    return all;
}

// The log lies in the test's own program folder, so it holds only what the current case wrote. If
// nothing was logged, the list is empty.
QStringList accessLog()
{
    QStringList lines;
    readTextLines(appFile(QStringLiteral("\\Log_Access.txt")), lines);
    return lines;
}

} // namespace

class tst_SiblingStages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

    // The statements in `extra` run after the tables are filled and committed, which lets a test
    // damage a finished file. An empty result means the file could not be built, and callers check
    // for that first.
    QString makeSibling(
        const QString &stamp, const QStringList &names, const QList<int> &statuses, const QStringList &extra = {})
    {
        const QString file = m_folder->file(QStringLiteral("sibling.db"));
        return makeSqliteFile(file, siblingTables(stamp, names, statuses) + extra) ? file : QString();
    }

    // The sibling slot holds the stand-in as a kept-open connection would, so
    // the upkeep's counted opens and closes use it and leave it in place.
    std::shared_ptr<RecordingBackend> m_recorder;

    // The file must exist by now, because NoCreat=1 tells the driver not to make a new one. `kind`
    // goes into gLinkDbKind, which decides how the sync treats the sibling.
    void useOdbcStandIn(const QString &file, qint16 kind)
    {
        auto conn = std::make_shared<DbConnection>();
        m_recorder = std::make_shared<RecordingBackend>(
            OdbcBackend::connect(QStringLiteral("Driver={%1};Database=%2;NoCreat=1;").arg(sqliteDriver(), file)));
        conn->adopt(m_recorder);
        gLinkConn = conn;
        gLinkDbKind = kind;
        // The slot has to look open already. Otherwise the sync would open a connection from
        // gLinkDataSource, which the ODBC cases leave empty.
        gLinkConnState = DbSlotState {1, 1, 0};
    }

private slots:
    // When this check fails, Qt Test runs none of the test slots, so a missing driver is reported
    // once and not as a failure in every case.
    void initTestCase()
    {
        QVERIFY2(!sqliteDriver().isEmpty(), "the SQLite ODBC driver (libsqliteodbc) is missing");
    }

    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        // These globals outlive a test. CheckSiblingStages() can leave gOldStage3Kind at its
        // earlier value, so each case needs a known start.
        gSiblingStages.clear();
        gOldStage3Kind = 0;
        gSiblingOldNaming.reset();
    }

    void cleanup()
    {
        // The slot and the recorder both share the backend. Both must let go of it before the
        // folder with the database file is deleted.
        resetSlots();
        gLinkDataSource.clear();
        m_recorder.reset();
        m_folder.reset();
    }

    // The kind follows from the text of stage 3: ＳＰＴ① gives 1, メインテナンス① gives 2 and ＳＰＴ移行時 in a
    // list that fails gives 3. A list that passes sets 0, and an unknown or missing stage 3 leaves
    // the kind as it was.
    void checkPassesOnlyTheFourStages_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("kindBefore");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<int>("kindAfter");

        QTest::newRow("the four stages") << QList<int> {1, 2, 3, 4} << kFourStages << 2 << true << 0;
        // Four rows with the codes 1, 2, 3 and 9 pass although the last text is a strange one,
        // because only the texts of codes 1 to 4 are compared.
        QTest::newRow("other codes are not compared")
            << QList<int> {1, 2, 3, 9} << QStringList {kFourStages.mid(0, 3) << QStringLiteral("何でも")} << 1 << true
            << 0;
        QTest::newRow("one text differs")
            << QList<int> {1, 2, 3, 4} << QStringList {kFourStages.mid(0, 3) << QStringLiteral("最新ＳＰＴ")} << 0
            << false << 3;
        // The first four texts are right, but the fifth row alone makes the list fail.
        QTest::newRow("five rows") << QList<int> {1, 2, 3, 4, 5}
                                   << QStringList {kFourStages + QStringList {QStringLiteral("ＳＰＴ②")}} << 0 << false
                                   << 3;
        QTest::newRow("stage 3 ＳＰＴ①") << QList<int> {1, 2, 3, 4}
                                         << QStringList {kFourStages.at(0), kFourStages.at(1),
                                                QStringLiteral("ＳＰＴ①"), QStringLiteral("ＳＰＴ②")}
                                         << 0 << false << 1;
        QTest::newRow("stage 3 メインテナンス①")
            << QList<int> {1, 2, 3, 4, 5, 6}
            << QStringList {kFourStages.at(0), kFourStages.at(1), QStringLiteral("メインテナンス①"),
                   QStringLiteral("メインテナンス②"), QStringLiteral("ＳＰＴ①"), QStringLiteral("ＳＰＴ②")}
            << 0 << false << 2;
        QTest::newRow("an unknown stage 3 keeps the earlier naming")
            << QList<int> {1, 2, 3} << QStringList {kFourStages.at(0), kFourStages.at(1), QStringLiteral("歯周外科")}
            << 2 << false << 2;
        QTest::newRow("no rows") << QList<int> {} << QStringList {} << 1 << false << 1;
    }

    void checkPassesOnlyTheFourStages()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, names);
        QFETCH(int, kindBefore);
        QFETCH(bool, pass);
        QFETCH(int, kindAfter);
        // The list is filled directly, without a database; the 2 is the group the stages belong
        // to.
        for (int i = 0; i < codes.size(); ++i)
            gSiblingStages.append(TSiblingStage {2, codes.at(i), names.at(i)});
        gOldStage3Kind = qint16(kindBefore);
        QCOMPARE(CheckSiblingStages(), pass);
        QCOMPARE(int(gOldStage3Kind), kindAfter);
    }

    // `kind` is the value for gLinkDbKind, not the kind of stage 3. The entries of `statusesAfter`
    // are code and text of the group's statuses in ID order.
    void remapsTheSocietyGroup_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<QStringList>("statusesAfter");

        QTest::newRow("the four stages already")
            << 2 << kFourStages << QList<int> {1, 2, 3, 4} << false << QStringList {"1|旧1", "2|旧2", "3|旧3", "4|旧4"};
        // The blank is ignored in the comparison, so the list counts as correct. Nothing is
        // written and the blank stays in the file.
        QTest::newRow("a trailing blank is trimmed")
            << 2 << QStringList {kFourStages.mid(0, 3) << QStringLiteral("最新ＳＰＴ時 ")} << QList<int> {1, 4} << false
            << QStringList {"1|旧1", "4|旧4"};
        // Codes 3 and 4 keep their numbers and get the new texts, while 5 and 6 have no
        // counterpart and become 0 with an empty text. Codes outside 1 to 6, here 7 and 0, keep
        // both code and text.
        QTest::newRow("five rows, stage 3 already renamed")
            << 3 << QStringList {kFourStages + QStringList {QStringLiteral("ＳＰＴ②")}}
            << QList<int> {1, 2, 3, 4, 5, 6, 7, 0} << true
            << QStringList {
                   "1|初診時", "2|基本治療終了時", "3|ＳＰＴ移行時", "4|最新ＳＰＴ時", "0|", "0|", "7|旧7", "0|旧0"};
        QTest::newRow("old list with ＳＰＴ①")
            << 2 << QStringList {"初診時", "基本治療終了時", "ＳＰＴ①", "ＳＰＴ②", "ＳＰＴ③", "ＳＰＴ④"}
            << QList<int> {1, 2, 3, 4, 5, 6, 7} << true
            << QStringList {"1|初診時", "2|基本治療終了時", "3|ＳＰＴ移行時", "4|最新ＳＰＴ時", "0|", "0|", "7|旧7"};
        // In this naming the ＳＰＴ stages sit at 5 and 6, so 5 becomes 3 and 6 becomes 4. The old 3
        // and 4 are maintenance stages without a counterpart and become 0. The new codes overlap
        // the old ones, so each status must be mapped once, from its old code.
        QTest::newRow("old list with メインテナンス①")
            << 2 << QStringList {"初診時", "基本治療終了時", "メインテナンス①", "メインテナンス②", "ＳＰＴ①", "ＳＰＴ②"}
            << QList<int> {1, 2, 3, 4, 5, 6, 7} << true
            << QStringList {"1|初診時", "2|基本治療終了時", "0|", "0|", "3|ＳＰＴ移行時", "4|最新ＳＰＴ時", "7|旧7"};
        // Stages 1 and 2 mean the same in each naming and get the new texts. From 3 on the meaning
        // is unknown, so code and text stay as they are.
        QTest::newRow("an unknown old list keeps stages from 3 on")
            << 2 << QStringList {"初診", "再評価", "歯周外科", "ＳＰＴ", "ＳＰＴ②"} << QList<int> {1, 2, 3, 4, 5, 6}
            << true << QStringList {"1|初診時", "2|基本治療終了時", "3|旧3", "4|旧4", "5|旧5", "6|旧6"};
        QTest::newRow("a group without stage rows gets the four")
            << 2 << QStringList {} << QList<int> {1, 3, 5} << true << QStringList {"1|初診時", "3|旧3", "5|旧5"};
    }

    void remapsTheSocietyGroup()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, rewritten);
        QFETCH(QStringList, statusesAfter);
        // A fixed time makes the expected stamps exact.
        FakeClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
        FakePrompt prompt;
        const QString file = makeSibling(QStringLiteral("UpDateTime"), names, statuses);
        QVERIFY(!file.isEmpty());
        const QStringList before = everything(file);
        const QString otherStages = QStringLiteral("SELECT * FROM TTreatMG WHERE IDLG=1 ORDER BY ID");
        const QString otherStatuses = QStringLiteral("SELECT * FROM TExamStatus WHERE TreatLGID=1 ORDER BY ID");
        const QStringList otherBefore = rowsOf(file, otherStages) + rowsOf(file, otherStatuses);
        useOdbcStandIn(file, qint16(kind));

        SyncSiblingStages();

        if (rewritten) {
            // The stamp is cut to its first 19 characters, date and time to the second, so that a
            // fraction stored behind them does not matter.
            QCOMPARE(rowsOf(file,
                         QStringLiteral("SELECT IDMG, MGName, substr(UpDateTime, 1, 19) FROM TTreatMG "
                                        "WHERE IDLG=2 ORDER BY IDMG")),
                QStringList({"1|初診時|2024-03-15 10:20:30", "2|基本治療終了時|2024-03-15 10:20:30",
                    "3|ＳＰＴ移行時|2024-03-15 10:20:30", "4|最新ＳＰＴ時|2024-03-15 10:20:30"}));
            // Every status of the group is stamped, changed or not.
            QCOMPARE(rowsOf(file,
                         QStringLiteral("SELECT COUNT(*) FROM TExamStatus WHERE TreatLGID=2 AND "
                                        "substr(UpDateTime, 1, 19)<>'2024-03-15 10:20:30'")),
                QStringList {"0"});
        } else {
            // When the list is already right, the file must be the same row for row, stamps
            // included.
            QCOMPARE(everything(file), before);
        }
        QCOMPARE(
            rowsOf(file, QStringLiteral("SELECT TreatMGID, TreatMG FROM TExamStatus WHERE TreatLGID=2 ORDER BY ID")),
            statusesAfter);
        QCOMPARE(rowsOf(file, otherStages) + rowsOf(file, otherStatuses), otherBefore);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(accessLog().isEmpty());
        // The statuses are in line: the import reads them as they are.
        QVERIFY(!gSiblingOldNaming);

        // Whatever the kind, no text or date is written into a statement: the
        // group's name travels as a bound value.
        QVERIFY(!m_recorder->statements.isEmpty());
        // The first statement looks up the group by its name, and the recorder keeps each
        // statement together with its bound values.
        QCOMPARE(m_recorder->statements.at(0),
            std::make_pair(QStringLiteral("SELECT * FROM TTreatLG WHERE LGName=?"), QVariantList {kSociety}));
        for (const auto &statement : std::as_const(m_recorder->statements)) {
            for (const QString &mark : {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("#"), kSociety})
                QVERIFY2(!statement.first.contains(mark), qPrintable(statement.first));
        }

        // A second run finds the four stages and writes nothing, not even a stamp.
        const QStringList afterFirst = everything(file);
        // A day later on the clock, so a needless second write would leave a different stamp and
        // show in the comparison.
        clock.current = clock.current.addDays(1);
        SyncSiblingStages();
        QCOMPARE(everything(file), afterFirst);
        QCOMPARE(int(gOldStage3Kind), 0);
    }

    // `damage` breaks the file after it is built, and `stagesRead` is the number of stages that
    // should have reached gSiblingStages before the sync gives up.
    void nothingIsTouchedWithoutTheWholeGroup_data()
    {
        QTest::addColumn<QStringList>("damage");
        QTest::addColumn<int>("stagesRead");

        QTest::newRow("no society group") << QStringList {"DELETE FROM TTreatLG WHERE IDLG=2"} << 0;
        QTest::newRow("a group row without its key") << QStringList {"UPDATE TTreatLG SET IDLG=NULL WHERE IDLG=2"} << 0;
        // A text sorts after the numbers: six rows are read before it fails.
        QTest::newRow("a stage row that cannot be read")
            << QStringList {"INSERT INTO TTreatMG (IDLG, IDMG, MGName) VALUES (2, 'x', 'ＳＰＴ⑤')"} << 6;
        QTest::newRow("no stage table") << QStringList {"DROP TABLE TTreatMG"} << 0;
    }

    void nothingIsTouchedWithoutTheWholeGroup()
    {
        QFETCH(QStringList, damage);
        QFETCH(int, stagesRead);
        FakeClock clock;
        FakePrompt prompt;
        // An old list that would be rewritten if the file were whole. An unchanged file therefore
        // shows that the sync stopped, not that it had nothing to do.
        const QString file = makeSibling(QStringLiteral("UpDateTime"),
            {"初診時", "基本治療終了時", "メインテナンス①", "メインテナンス②", "ＳＰＴ①", "ＳＰＴ②"},
            {1, 2, 3, 4, 5, 6}, damage);
        QVERIFY(!file.isEmpty());
        const QStringList before = everything(file);
        useOdbcStandIn(file, 2);

        SyncSiblingStages();

        QCOMPARE(gSiblingStages.size(), stagesRead);
        QCOMPARE(everything(file), before);
        QVERIFY(prompt.shown.isEmpty());
    }

    void aFailedRewriteIsUndoneWhole()
    {
        FakeClock clock;
        FakePrompt prompt;
        // The statuses lack the stamp column: the stage rows are already
        // replaced when the first status fails.
        const QString file
            = makeSibling(QStringLiteral("UpDateTime"), {"初診時", "基本治療終了時", "ＳＰＴ①", "ＳＰＴ②"}, {3},
                {"ALTER TABLE TExamStatus RENAME COLUMN UpDateTime TO Stamp"});
        QVERIFY(!file.isEmpty());
        const QStringList before = everything(file);
        useOdbcStandIn(file, 2);

        SyncSiblingStages();

        // The stage rows are back as well, so the replacement of the stages and the update of the
        // statuses stand or fall together.
        QCOMPARE(everything(file), before);
        QVERIFY(prompt.shown.isEmpty());
        const QStringList log = accessLog();
        QCOMPARE(log.size(), 1);
        // 3265 is ADO's number for an item that is not in the collection, here the missing
        // UpDateTime field. The failure goes to the log and no box is shown.
        QVERIFY2(log.first().contains(QStringLiteral("[Error:3265]")), qPrintable(log.first()));
        // Until a rewrite is made, the import reads the old statuses by its table.
        QVERIFY(gSiblingOldNaming);
        QCOMPARE(gSiblingOldNaming->group, 2);
        // Naming 1 belongs to a list whose stage 3 is ＳＰＴ①, the same number that
        // CheckSiblingStages() sets for it.
        QCOMPARE(int(gSiblingOldNaming->naming), 1);
    }

    // The old list gives one log line, since the rewrite it needs is not made; a list that is
    // already right gives none.
    void anAccessSiblingIsOnlyRead_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("logLines");

        QTest::newRow("old list") << QStringList {"初診時", "基本治療終了時", "メインテナンス①", "メインテナンス②",
            "ＳＰＴ①", "ＳＰＴ②"} << 1;
        QTest::newRow("the four stages") << kFourStages << 0;
    }

    // Read, never written; an old naming left in the file is what the import
    // then reads by, whatever an earlier run left.
    void anAccessSiblingIsOnlyRead()
    {
        QFETCH(QStringList, names);
        QFETCH(int, logLines);
        FakeClock clock;
        FakePrompt prompt;
        const QString file = makeSibling(QStringLiteral("UpDate"), names, {3, 5});
        QVERIFY(!file.isEmpty());
        const QStringList before = everything(file);
        gLinkDbKind = 1;
        gLinkDataSource = QStringLiteral("Data Source=") + file;
        // A leftover from an earlier run, with a group that does not exist in this file. It must
        // be replaced when the list is old and cleared when the list is right.
        gSiblingOldNaming = SiblingOldNaming {7, 1};

        SyncSiblingStages();

        // The group was read through the slot (its name in double quotes) ...
        QCOMPARE(gSiblingStages.size(), names.size());
        // ... and nothing written; the connection is closed again.
        QCOMPARE(everything(file), before);
        // An open connection left in the slot would show here, because this case began with the
        // slot empty.
        QVERIFY(!gLinkConn);
        QCOMPARE(gLinkConnState.open, qint16(0));
        QVERIFY(prompt.shown.isEmpty());
        const QStringList log = accessLog();
        QCOMPARE(log.size(), logLines);
        if (logLines > 0)
            QVERIFY2(log.first().contains(QStringLiteral("Access")), qPrintable(log.first()));
        QCOMPARE(gSiblingOldNaming.has_value(), logLines > 0);
        if (gSiblingOldNaming) {
            QCOMPARE(gSiblingOldNaming->group, 2);
            // Stage 3 is メインテナンス①, hence naming 2, by which old code 5 is read as stage 3.
            QCOMPARE(int(gSiblingOldNaming->naming), 2);
        }
    }

    void noSiblingProductDoesNothing()
    {
        FakeClock clock;
        FakePrompt prompt;
        const QString file = makeSibling(QStringLiteral("UpDateTime"), {"初診時", "基本治療終了時", "ＳＰＴ①"}, {3});
        QVERIFY(!file.isEmpty());
        const QStringList before = everything(file);
        // The connection is ready and the list is an old one, so only the kind of 0 set below can
        // keep the sync from working.
        useOdbcStandIn(file, 2);
        gLinkDbKind = 0;

        SyncSiblingStages();

        // Not even the stages are read: with kind 0 the sync returns before it looks at the group.
        QVERIFY(gSiblingStages.isEmpty());
        QCOMPARE(everything(file), before);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(accessLog().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SiblingStages)
#include "tst_SiblingStages.moc"
