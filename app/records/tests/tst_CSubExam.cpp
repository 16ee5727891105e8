/*
 * Checks how CSubExam moves between a TSubExam row and its fields, how it guards its indexed
 * values, and how it turns a measured value into a colour. Database cases build a temporary file
 * through openFixture, load a definition with RecSetGet, change or store it with RecSetPut, and
 * open the table again to compare. Reading and writing treat failures differently: RecSetGet skips
 * a column it can't use, while RecSetPut stops at the first one. The colour and bounds cases need
 * no database and start from gradedDefinition. GetPairExam works on the global connection gConn,
 * which cleanup drops after each test.
 */
#include "CSubExam.h"

#include "ADODBMain.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QTest>

using namespace platform;

namespace {

// As the member database template lays the table out.
const QString SubExamTable = QStringLiteral(
    "CREATE TABLE TSubExam (ID LONG INTEGER NOT NULL DEFAULT 0, Name TEXT(255) DEFAULT '', "
    "Mode LONG INTEGER DEFAULT 0, Status SHORT INTEGER DEFAULT 0, "
    "Btn0Name TEXT(255) DEFAULT '', Btn1Name TEXT(255) DEFAULT '', Btn2Name TEXT(255) DEFAULT '', "
    "Btn3Name TEXT(255) DEFAULT '', Btn4Name TEXT(255) DEFAULT '', "
    "Btn0Val SHORT INTEGER DEFAULT 0, Btn1Val SHORT INTEGER DEFAULT 0, Btn2Val SHORT INTEGER DEFAULT 0, "
    "Btn3Val SHORT INTEGER DEFAULT 0, Btn4Val SHORT INTEGER DEFAULT 0, Btn5Val SHORT INTEGER DEFAULT 0, "
    "Btn6Val SHORT INTEGER DEFAULT 0, Btn7Val SHORT INTEGER DEFAULT 0, Btn8Val SHORT INTEGER DEFAULT 0, "
    "Btn9Val SHORT INTEGER DEFAULT 0, "
    "ValColor0 LONG INTEGER DEFAULT 0, ValColor1 LONG INTEGER DEFAULT 0, ValColor2 LONG INTEGER DEFAULT 0, "
    "ValColor3 LONG INTEGER DEFAULT 0, "
    "Brightness0 LONG INTEGER DEFAULT 0, Brightness1 LONG INTEGER DEFAULT 0, Brightness2 LONG INTEGER DEFAULT 0, "
    "Brightness3 LONG INTEGER DEFAULT 0, "
    "GradPart0 LONG INTEGER DEFAULT 0, GradPart1 LONG INTEGER DEFAULT 0, GradPart2 LONG INTEGER DEFAULT 0, "
    "SubName0 TEXT(255) DEFAULT '', SubName1 TEXT(255) DEFAULT '', SubName2 TEXT(255) DEFAULT '', "
    "CEJ LONG INTEGER DEFAULT 0, DisplayRow SHORT INTEGER DEFAULT 0, "
    "CONSTRAINT PrimaryKey PRIMARY KEY (ID))");

// The PPD definition with every column set to a value of its own.
const QString PpdRow
    = QStringLiteral("INSERT INTO TSubExam VALUES (2, 'ＰＰＤ', 3, -8192, 'b0', 'b1', 'b2', 'ボタン3', 'b4', "
                     "1, 2, 3, 4, 5, 6, 7, 8, 9, -10, "
                     "255, 65280, 16711680, 8421504, 224, 144, 64, 0, 4, 6, 8, 's0', 's1', 's2', 7, 1)");

// Returns nullptr if the file can't be made, so callers check the result with QVERIFY before using
// it. The extra statements run after CREATE TABLE, so they can insert rows. The file lies in the
// caller's folder, which the tests declare before the connection so that the connection is
// destroyed first.
std::unique_ptr<DbConnection> openFixture(const TestProgramFolder &folder, const QStringList &extra = {})
{
    const QString file = folder.file(QStringLiteral("m.MDB"));
    QStringList statements {SubExamTable};
    statements << extra;
    if (!makeSqliteFile(file, statements))
        return nullptr;
    auto conn = std::make_unique<DbConnection>();
    conn->setConnectionString(jetConnectionText(file));
    conn->open();
    return conn;
}

// Turns the current row into "name=value" texts in column order. Two rows can then be compared in
// one step, and a mismatch names the column that differs.
QStringList rowTexts(Recordset &rs)
{
    QStringList texts;
    for (const QString &name : rs.fieldNames())
        texts << name + QLatin1Char('=') + rs.value(name).toString();
    return texts;
}

// Takes at least three grades and four levels, since QList::at requires a valid index. The four
// colours are fixed and all different, so a result shows which layer it came from.
CSubExam gradedDefinition(const QList<int> &grades, const QList<int> &levels)
{
    CSubExam def;
    for (int i = 0; i < 3; ++i)
        def.setGradationPart(i, grades.at(i));
    for (int i = 0; i < 4; ++i)
        def.setBrightness(i, levels.at(i));
    def.setValueColor(0, 0);
    def.setValueColor(1, 0x0000FF);
    def.setValueColor(2, 0x123456);
    def.setValueColor(3, 0x00FF00);
    return def;
}

// Names the accessor a strictBoundsFail row calls. The rows carry it as a plain int, which spares
// registering the enum as a metatype, and the test casts it back.
enum StrictOp {
    GetValueColor,
    SetValueColor,
    GetGradation,
    SetGradation,
    GetBrightness,
    SetBrightness,
    GetSubName,
    SetSubName,
    ColorByValue
};

} // namespace

class tst_CSubExam : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test and every data row, also when a comparison has ended the
    // test early. The global connection set by pairExam therefore can't leak into the next case.
    void cleanup() { gConn.reset(); }

    void roundTripsOneRow()
    {
        TestProgramFolder folder;
        auto conn = openFixture(folder, {PpdRow});
        QVERIFY(conn);
        // Opened for editing, because the same recordset later deletes the row and adds it again.
        auto rs = conn->openRecordset(
            QStringLiteral("SELECT * FROM TSubExam WHERE ID=?"), {2}, CursorType::Dynamic, LockType::Pessimistic);
        // Taken before the delete, as the original row is gone afterwards.
        const QStringList before = rowTexts(*rs);
        CSubExam def;
        def.RecSetGet(*rs);
        QCOMPARE(def.szName, QStringLiteral("ＰＰＤ"));
        // -8192 is the 16-bit pattern 0xE000, so this also shows that a status with its top bit
        // set keeps its sign.
        QCOMPARE(def.nStatus, qint16(-8192));
        QCOMPARE(def.BtnName(3), QStringLiteral("ボタン3"));
        // Index 9 is the last button value and the only negative one, so a shifted index or a lost
        // sign would show here.
        QCOMPARE(def.BtnVal(9), qint16(-10));
        QCOMPARE(def.ValueColor(3), 8421504);
        QCOMPARE(def.Brightness(1), 144);
        QCOMPARE(def.GradationPart(2), 8);
        QCOMPARE(def.SubName(2), QStringLiteral("s2"));
        QCOMPARE(def.nDisplayRow, qint16(1));

        // Stored again as a new row, it is the row it came from.
        rs->deleteCurrent();
        // The old row has to be gone by now: ID is the primary key, and a second row with ID 2
        // would be refused.
        rs->addNew();
        def.RecSetPut(*rs);
        rs->update();
        // Opened again without a filter, so a count of 1 covers the whole table and the values
        // come from what was stored.
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TSubExam"));
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rowTexts(*rs), before);
    }

    // One CEJ column feeds two fields, the number nPairExam and the flag bCEJ. Any value other
    // than 0 sets the flag, so 2 and -1 both give true, while the number is kept as it is.
    void cejIsReadTwice_data()
    {
        QTest::addColumn<int>("cej");
        QTest::addColumn<bool>("flag");
        QTest::newRow("pair 2") << 2 << true;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("negative") << -1 << true;
    }
    void cejIsReadTwice()
    {
        QFETCH(int, cej);
        QFETCH(bool, flag);
        TestProgramFolder folder;
        // Only ID and CEJ are given; the other columns take the defaults of the table.
        auto conn = openFixture(folder, {QStringLiteral("INSERT INTO TSubExam (ID, CEJ) VALUES (2, %1)").arg(cej)});
        QVERIFY(conn);
        auto rs = conn->openRecordset(
            QStringLiteral("SELECT * FROM TSubExam"), {}, CursorType::Dynamic, LockType::Pessimistic);
        CSubExam def;
        def.RecSetGet(*rs);
        QCOMPARE(def.bCEJ, flag);
        QCOMPARE(def.nPairExam, cej);

        // The number goes back, not the flag.
        def.bCEJ = !flag;
        // The flag was just turned to the opposite of what the number implies. With CEJ 2 it is
        // now false, so a put that wrote the flag would not bring back 2.
        def.RecSetPut(*rs);
        rs->update();
        rs = conn->openRecordset(QStringLiteral("SELECT CEJ FROM TSubExam"));
        QCOMPARE(rs->value(QStringLiteral("CEJ")).toInt(), cej);
    }

    // Both queries read the same stored row. The first returns columns whose content can't be
    // used, the second leaves those columns out of the result, and the outcome must be the same.
    void unreadableColumnsAreSkipped_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("Null status and name") << QStringLiteral("SELECT * FROM TSubExam");
        QTest::newRow("columns missing") << QStringLiteral("SELECT ID, Mode, DisplayRow FROM TSubExam");
    }
    void unreadableColumnsAreSkipped()
    {
        QFETCH(QString, sql);
        TestProgramFolder folder;
        // SQLite keeps a text such as 'x' in a column declared as integer, which makes such a row
        // possible. 99999999999 is beyond the 32-bit limit of 2147483647, so it can't become a
        // colour.
        auto conn = openFixture(folder,
            {QStringLiteral("INSERT INTO TSubExam (ID, Name, Mode, Status, Btn2Val, "
                            "ValColor1, CEJ, DisplayRow) "
                            "VALUES (13, NULL, 6, NULL, 'x', 99999999999, 'y', 3)")});
        QVERIFY(conn);
        // The fields are filled beforehand with values that are neither the cleared ones nor those
        // of the row, so a field that was reset or overwritten can be told from one that was
        // skipped.
        CSubExam def;
        def.szName = QStringLiteral("kept");
        def.nStatus = 0x1000;
        def.setBtnVal(2, 5);
        def.setValueColor(1, 0x222222);
        def.bCEJ = true;
        def.nPairExam = 4;
        auto rs = conn->openRecordset(sql);
        def.RecSetGet(*rs);
        QCOMPARE(def.ID, 13);
        QCOMPARE(def.lMode, 6);
        // DisplayRow is the last column of the table. Its value shows that reading went on past
        // the unusable columns instead of ending at the first.
        QCOMPARE(def.nDisplayRow, qint16(3));
        QCOMPARE(def.szName, QStringLiteral("kept"));
        QCOMPARE(def.nStatus, qint16(0x1000));
        QCOMPARE(def.BtnVal(2), qint16(5));
        QCOMPARE(def.ValueColor(1), 0x222222);
        QCOMPARE(def.bCEJ, true);
        QCOMPARE(def.nPairExam, 4);
    }

    // RecSetPut writes field by field and lets the error of a failing one through. What has been
    // written by then stays in the pending row, so a caller that catches the error must not go on
    // to update().
    void putStopsAtFirstFailingField()
    {
        TestProgramFolder folder;
        // An older layout without Status.
        const QString file = folder.file(QStringLiteral("old.MDB"));
        // Built directly, as openFixture would create the full table including Status.
        QVERIFY(makeSqliteFile(file,
            {QStringLiteral("CREATE TABLE TSubExam (ID INTEGER, Name TEXT, Mode INTEGER, "
                            "Btn0Name TEXT)")}));
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(file));
        conn.open();
        auto rs = conn.openRecordset(
            QStringLiteral("SELECT * FROM TSubExam"), {}, CursorType::Dynamic, LockType::Pessimistic);
        // The new row is left pending without update(), so the values below are those of the edit
        // buffer.
        rs->addNew();
        CSubExam def;
        def.ID = 2;
        def.szName = QStringLiteral("n");
        def.lMode = 3;
        def.setBtnName(0, QStringLiteral("b"));
        try {
            def.RecSetPut(*rs);
            QFAIL("no error");
        } catch (const DbError &error) {
            QCOMPARE(error.number, int(DbErrItemNotFound));
        }
        // Mode comes before Status and is written; Btn0Name comes after it and is still Null
        // although the definition holds "b". Together they pin both the order of writing and the
        // stop.
        QCOMPARE(rs->value(QStringLiteral("Mode")).toInt(), 3);
        QVERIFY(rs->value(QStringLiteral("Btn0Name")).isNull());
    }

    void clearBuffer()
    {
        TestProgramFolder folder;
        auto conn = openFixture(folder, {PpdRow});
        QVERIFY(conn);
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TSubExam"));
        CSubExam def;
        // Loading the row with no default values first makes every later check meaningful; CEJ 7,
        // for example, sets both bCEJ and nPairExam.
        def.RecSetGet(*rs);
        def.ClearBuffer();
        QCOMPARE(def.ID, 0);
        QCOMPARE(def.szName, QString());
        QCOMPARE(def.nStatus, qint16(0));
        QCOMPARE(def.BtnName(3), QString());
        QCOMPARE(def.BtnVal(9), qint16(0));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(def.ValueColor(i), 0);
            QCOMPARE(def.Brightness(i), 0);
        }
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(def.GradationPart(i), 0);
            QCOMPARE(def.SubName(i), QString());
        }
        QCOMPARE(def.bCEJ, false);
        QCOMPARE(def.nPairExam, 0);
        QCOMPARE(def.nDisplayRow, qint16(0));
    }

    // The thresholds pick one of four brightness levels, and the layer picks the colour it is
    // applied to. Below every threshold the first level counts; otherwise it is the level after
    // the highest-numbered threshold that the value reaches.
    void colorByValue_data()
    {
        QTest::addColumn<QList<int>>("grades");
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("color");
        const QList<int> g {4, 6, 8};
        const QList<int> b {224, 144, 64, 0};
        // 3 is below 4, so level 224 (0xE0) applies and the black of layer 0 becomes 0xE0E0E0.
        QTest::newRow("below first") << g << b << 3 << 0 << 0xE0E0E0;
        // A threshold belongs to the step it opens: 4 reaches the first one and gives level 144
        // (0x90).
        QTest::newRow("at first") << g << b << 4 << 0 << 0x909090;
        QTest::newRow("at second") << g << b << 6 << 0 << 0x404040;
        QTest::newRow("at third") << g << b << 8 << 0 << 0;
        QTest::newRow("far above") << g << b << 20 << 0 << 0;
        QTest::newRow("negative") << g << b << -5 << 0 << 0xE0E0E0;
        // Layer 1 holds 0x0000FF. At level 224 its two zero bytes become 0xE0, while the byte that
        // is already 0xFF stays.
        QTest::newRow("bleeding layer") << g << b << 3 << 1 << 0xE0E0FF;
        // Layers 2 and 3 return their colour unchanged whatever the value; level 224 would
        // otherwise show in 0x123456.
        QTest::newRow("suppuration layer") << g << b << 3 << 2 << 0x123456;
        QTest::newRow("dot layer") << g << b << 20 << 3 << 0x00FF00;
        // The highest threshold that holds decides, ascending or not.
        QTest::newRow("descending thresholds")
            << QList<int> {8, 6, 4} << QList<int> {224, 144, 64, 16} << 5 << 0 << 0x101010;
        // Levels outside a byte are limited: 300 acts as 255 and gives white, and -1 in the next
        // row leaves the colour as it is. In the descending row above, 5 misses 8 and 6 but
        // reaches the third threshold 4, so the fourth level 16 (0x10) decides.
        QTest::newRow("level above 255") << g << QList<int> {300, 0, 0, 0} << 0 << 0 << 0xFFFFFF;
        QTest::newRow("negative level") << g << QList<int> {-1, 0, 0, 0} << 0 << 1 << 0x0000FF;
    }
    void colorByValue()
    {
        QFETCH(QList<int>, grades);
        QFETCH(QList<int>, levels);
        QFETCH(int, value);
        QFETCH(int, layer);
        QFETCH(int, color);
        QCOMPARE(gradedDefinition(grades, levels).GetColorByValue(value, layer), color);
    }

    // These accessors throw for an index below 0 or past the end: four entries for colours, levels
    // and layers, three for grades and sub names. The button accessors behave differently, see
    // lenientButtonBounds.
    void strictBoundsFail_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("index");
        QTest::newRow("ValueColor(4)") << int(GetValueColor) << 4;
        QTest::newRow("ValueColor(-1) set") << int(SetValueColor) << -1;
        QTest::newRow("GradationPart(3)") << int(GetGradation) << 3;
        QTest::newRow("GradationPart(3) set") << int(SetGradation) << 3;
        QTest::newRow("Brightness(4)") << int(GetBrightness) << 4;
        QTest::newRow("Brightness(4) set") << int(SetBrightness) << 4;
        QTest::newRow("SubName(3)") << int(GetSubName) << 3;
        QTest::newRow("SubName(-1) set") << int(SetSubName) << -1;
        QTest::newRow("layer 4") << int(ColorByValue) << 4;
    }
    void strictBoundsFail()
    {
        QFETCH(int, op);
        QFETCH(int, index);
        CSubExam def = gradedDefinition({4, 6, 8}, {1, 2, 3, 4});
        def.setSubName(0, QStringLiteral("a"));
        // Wraps the chosen call so that a single try block serves all the accessors. The setters
        // write 7 or "z", values the definition doesn't hold elsewhere.
        const auto attempt = [&] {
            switch (StrictOp(op)) {
            case GetValueColor:
                def.ValueColor(index);
                break;
            case SetValueColor:
                def.setValueColor(index, 7);
                break;
            case GetGradation:
                def.GradationPart(index);
                break;
            case SetGradation:
                def.setGradationPart(index, 7);
                break;
            case GetBrightness:
                def.Brightness(index);
                break;
            case SetBrightness:
                def.setBrightness(index, 7);
                break;
            case GetSubName:
                def.SubName(index);
                break;
            case SetSubName:
                def.setSubName(index, QStringLiteral("z"));
                break;
            case ColorByValue:
                // Here the index is the layer; the value 0 is valid and plays no part in the
                // error.
                def.GetColorByValue(0, index);
                break;
            }
        };
        try {
            attempt();
            QFAIL("no error");
        } catch (const DbError &error) {
            QCOMPARE(error.number, 9);
        }
        // A fresh definition with the same input serves as the reference. All arrays are compared,
        // not just the addressed one, so a write that strayed into another would be noticed too.
        const CSubExam untouched = gradedDefinition({4, 6, 8}, {1, 2, 3, 4});
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(def.ValueColor(i), untouched.ValueColor(i));
            QCOMPARE(def.Brightness(i), untouched.Brightness(i));
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(def.GradationPart(i), untouched.GradationPart(i));
        QCOMPARE(def.SubName(0), QStringLiteral("a"));
    }

    // Button names have five places and button values ten. Outside them a read gives an empty text
    // or 0 and a write does nothing, without an error.
    void lenientButtonBounds_data()
    {
        QTest::addColumn<int>("nameIndex");
        QTest::addColumn<int>("valueIndex");
        QTest::newRow("-1") << -1 << -1;
        QTest::newRow("one past the end") << 5 << 10;
        QTest::newRow("far out") << 1000 << -32768;
    }
    void lenientButtonBounds()
    {
        QFETCH(int, nameIndex);
        QFETCH(int, valueIndex);
        CSubExam def;
        // Runs to 10 for both kinds, so the names for 5 to 9 are already out of range and must be
        // ignored.
        for (int i = 0; i < 10; ++i) {
            def.setBtnName(i, QStringLiteral("n%1").arg(i));
            def.setBtnVal(i, qint16(i + 1));
        }
        def.setBtnName(nameIndex, QStringLiteral("x"));
        // 99 differs from the stored 1 to 10, so it would stand out wherever it landed.
        def.setBtnVal(valueIndex, 99);
        QCOMPARE(def.BtnName(nameIndex), QString());
        QCOMPARE(def.BtnVal(valueIndex), qint16(0));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(def.BtnName(i), QStringLiteral("n%1").arg(i));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(def.BtnVal(i), qint16(i + 1));
    }

    // The pair comes from the CEJ of the row with ID 2: the first case expects 5, not the 9 of row
    // 1. No such row, a Null CEJ or a closed connection gives 0 rather than an error.
    void pairExam_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("pair");
        QTest::newRow("PPD row") << QStringList {QStringLiteral("INSERT INTO TSubExam (ID, CEJ) VALUES (1, 9)"),
            QStringLiteral("INSERT INTO TSubExam (ID, CEJ) VALUES (2, 5)")}
                                 << true << 5;
        QTest::newRow("no PPD row") << QStringList {QStringLiteral("INSERT INTO TSubExam (ID, CEJ) VALUES (1, 9)")}
                                    << true << 0;
        QTest::newRow("Null CEJ") << QStringList {QStringLiteral("INSERT INTO TSubExam (ID, CEJ) VALUES (2, NULL)")}
                                  << true << 0;
        QTest::newRow("not connected") << QStringList {QStringLiteral("INSERT INTO TSubExam (ID, CEJ) VALUES (2, 5)")}
                                       << false << 0;
    }
    void pairExam()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, connected);
        QFETCH(int, pair);
        TestProgramFolder folder;
        auto conn = openFixture(folder, rows);
        QVERIFY(conn);
        // GetPairExam reads through the global connection, so a second one to the same file is set
        // up here. It is left closed for the "not connected" case, where the row exists but can't
        // be reached.
        gConn = std::make_shared<DbConnection>();
        gConn->setConnectionString(conn->connectionString());
        if (connected)
            gConn->open();
        CSubExam def;
        // A marker that no case expects as its result: the call must return the stored pair and
        // leave the member alone.
        def.nPairExam = 3;
        QCOMPARE(def.GetPairExam(), pair);
        QCOMPARE(def.nPairExam, 3);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(tst_CSubExam)
#include "tst_CSubExam.moc"
