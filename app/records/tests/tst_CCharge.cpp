/*
 * Checks how CCharge moves one TCharge row between a Recordset and its members, using an SQLite
 * file made for the test. chargeRow creates the database, inserts one row and hands back the open
 * connection and recordset; the tests then call RecSetGet or RecWriteBack on it and compare
 * members or stored texts. RecSetGet assigns column by column, so the failure tests preset members
 * with marker values and look at which ones survive a DbError. Where a time is checked after
 * ClearBuffer, a FakeClock has to exist before that call.
 */
#include "CCharge.h"

#include "FakeClock.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "VbCompat.h"

#include <QTest>

using namespace platform;

namespace {

// As the member database template lays the table out.
const QString ChargeTable = QStringLiteral(
    "CREATE TABLE TCharge (ID LONG INTEGER NOT NULL DEFAULT 0, Name TEXT(255) DEFAULT '', "
    "VectorPattern LONG INTEGER DEFAULT 0, PocketPattern SHORT INTEGER DEFAULT 0, PocketVector TEXT(48) DEFAULT '', "
    "PlaquePattern TEXT(255) DEFAULT '', PlaquePosition TEXT(255) DEFAULT '', PocketPosition TEXT(18) DEFAULT '', "
    "PocketPatternKihon SHORT INTEGER DEFAULT 0, PocketVectorKihon TEXT(48) DEFAULT '', "
    "PocketPositionKihon TEXT(18) DEFAULT '', \"UpDate\" DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ID))");

// Twenty-four two-letter codes, 48 characters, which fill a PocketVector column exactly.
// SurfaceRuns below has 32 characters, so it also shows whether a shorter text gains blanks on the
// way.
const QString SiteVector = QStringLiteral("BMBCBDLDLCLMBDBCBMLMLCLDBMBCBDLDLCLMBDBCBMLMLCLD");
const QString SurfaceRuns = QStringLiteral("URB8URB1ULB1ULB8LLL8LLL1LRL1LRL8");

// Keeps the connection alive for as long as the recordset opened on it. Members are destroyed in
// reverse order, so rs goes before conn; swapping the two declarations would close the connection
// first.
struct Fixture
{
    std::unique_ptr<DbConnection> conn;
    std::unique_ptr<Recordset> rs;
};

// One TCharge row (ID 1) whose columns are the template's defaults but for
// the given ones, opened for writing.
Fixture chargeRow(const TestProgramFolder &folder, const QMap<QString, QVariant> &columns)
{
    const QString file = folder.file(QStringLiteral("m.MDB"));
    Fixture f;
    // On failure both pointers stay null, which the callers catch with QVERIFY(f.rs) before they
    // use the recordset.
    if (!makeSqliteFile(file, {ChargeTable}))
        return f;
    f.conn = std::make_unique<DbConnection>();
    f.conn->setConnectionString(jetConnectionText(file));
    f.conn->open();
    // The column name is quoted because UPDATE is an SQL keyword. ID and UpDate come first in
    // names, marks and values, and the three lists must stay in step.
    QStringList names {QStringLiteral("ID"), QStringLiteral("\"UpDate\"")};
    QStringList marks {QStringLiteral("?"), QStringLiteral("?")};
    QVariantList values {1, QStringLiteral("2024-05-06 07:08:09")};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        // UpDate already has its place at index 1, so a given value replaces the default there;
        // appending it would name the column twice in the INSERT.
        if (it.key() == QLatin1String("UpDate")) {
            values[1] = it.value();
            continue;
        }
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    // With only Name given, the statement reads INSERT INTO TCharge (ID,"UpDate",Name) VALUES
    // (?,?,?). The values are bound, so a Null variant is stored as Null and overrides the
    // column's default.
    f.conn->execute(
        QStringLiteral("INSERT INTO TCharge (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values);
    f.rs = f.conn->openRecordset(
        QStringLiteral("SELECT * FROM TCharge WHERE ID=?"), {1}, CursorType::Dynamic, LockType::Pessimistic);
    return f;
}

// Turns the current row into "column=text" strings for comparing whole rows. A Null and an empty
// text look the same here, so tests that care about the difference must check it elsewhere.
QStringList rowTexts(Recordset &rs)
{
    QStringList texts;
    for (const QString &name : rs.fieldNames())
        texts << name + QLatin1Char('=') + rs.value(name).toString();
    return texts;
}

// Collects one of the two position sets through its getter, as int so that a failed comparison
// prints numbers.
QList<int> positions(const CCharge &charge, bool kihon)
{
    QList<int> list;
    for (int i = 0; i < CCharge::PositionCount; ++i)
        list << (kihon ? charge.PocketPositionKihon(i) : charge.PocketPosition(i));
    return list;
}

} // namespace

class tst_CCharge : public QObject
{
    Q_OBJECT
private slots:
    // Reads a row, deletes it, writes it back as a new one and expects the same column texts. The
    // second position text shows the fixed width: in "  0255  3" the value 255 fills its three
    // characters, so no blank separates it from the 0.
    void roundTripsOneRow()
    {
        TestProgramFolder folder;
        Fixture f = chargeRow(folder,
            {{QStringLiteral("Name"), QStringLiteral("標準")}, {QStringLiteral("VectorPattern"), 5},
                {QStringLiteral("PocketPattern"), 1}, {QStringLiteral("PocketVector"), SiteVector},
                {QStringLiteral("PlaquePattern"), SurfaceRuns},
                {QStringLiteral("PlaquePosition"), QStringLiteral("12")},
                {QStringLiteral("PocketPosition"), QStringLiteral("  1  0  1  0  1  0")},
                {QStringLiteral("PocketPatternKihon"), 0}, {QStringLiteral("PocketVectorKihon"), SurfaceRuns},
                {QStringLiteral("PocketPositionKihon"), QStringLiteral("  0255  3  4  5  1")}});
        QVERIFY(f.rs);
        // The texts must be taken now, since the row is deleted further down.
        const QStringList before = rowTexts(*f.rs);
        CCharge charge;
        charge.RecSetGet(*f.rs);
        QCOMPARE(charge.ID, 1);
        QCOMPARE(charge.VectorPattern, 5);
        QCOMPARE(charge.PocketVector, SiteVector);
        QCOMPARE(positions(charge, false), (QList<int> {1, 0, 1, 0, 1, 0}));
        QCOMPARE(positions(charge, true), (QList<int> {0, 255, 3, 4, 5, 1}));
        QCOMPARE(charge.dUpDate, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));

        // Deleting first frees ID 1 for the new record, which would otherwise break the primary
        // key. It also means that a column RecWriteBack left out would show its table default
        // instead of the old value.
        f.rs->deleteCurrent();
        f.rs->addNew();
        charge.RecWriteBack(*f.rs);
        f.rs->update();
        // A second recordset reads what reached the table, not what f.rs may still hold.
        auto rs = f.conn->openRecordset(QStringLiteral("SELECT * FROM TCharge"));
        QCOMPARE(rs->recordCount(), 1);
        // This includes UpDate, so RecWriteBack has to store the date that was read and not the
        // current time.
        QCOMPARE(rowTexts(*rs), before);
    }

    // Null and empty both read as "33", while a single blank is kept: the fallback depends on the
    // text being empty, without trimming.
    void plaquePosition_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("Null") << QVariant() << QStringLiteral("33");
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << QStringLiteral("33");
        QTest::newRow("other") << QVariant(QStringLiteral("12")) << QStringLiteral("12");
        QTest::newRow("a blank") << QVariant(QStringLiteral(" ")) << QStringLiteral(" ");
    }
    void plaquePosition()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, read);
        TestProgramFolder folder;
        Fixture f = chargeRow(folder, {{QStringLiteral("PlaquePosition"), stored}});
        QVERIFY(f.rs);
        CCharge charge;
        charge.RecSetGet(*f.rs);
        QCOMPARE(charge.szPlaquePosition, read);
    }

    // The text is cut into three-character pieces, each a number from 0 to 255. Error 9 goes with
    // a seventh piece, 13 with a piece that is no number, and 6 with one too large for a byte.
    // Pieces before the failing one stay stored: "  2256" splits into "  2" and "256", so the
    // first slot holds 2 when error 6 is raised.
    void positionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("error");
        QTest::newRow("six pieces") << QStringLiteral("  1  0  1  0  1  0") << QList<int> {1, 0, 1, 0, 1, 0} << 0;
        QTest::newRow("empty") << QStringLiteral("") << QList<int> {0, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("two pieces") << QStringLiteral("  1  1") << QList<int> {1, 1, 0, 0, 0, 0} << 0;
        // The last piece has two characters, " 1", and still counts as 1.
        QTest::newRow("short last piece") << QStringLiteral("  1  1 1") << QList<int> {1, 1, 1, 0, 0, 0} << 0;
        QTest::newRow("no leading blanks") << QStringLiteral("255") << QList<int> {255, 0, 0, 0, 0, 0} << 0;
        QTest::newRow("seven pieces") << QStringLiteral("  1  2  3  4  5  6  7") << QList<int> {1, 2, 3, 4, 5, 6} << 9;
        QTest::newRow("not a number") << QStringLiteral("  1  x  1") << QList<int> {1, 0, 0, 0, 0, 0} << 13;
        QTest::newRow("blank piece") << QStringLiteral("  1     1") << QList<int> {1, 0, 0, 0, 0, 0} << 13;
        QTest::newRow("above a byte") << QStringLiteral("  2256") << QList<int> {2, 0, 0, 0, 0, 0} << 6;
        // A minus sign is refused as not a number, so this gives 13 and not the 6 of a value out
        // of range.
        QTest::newRow("negative") << QStringLiteral(" -1") << QList<int> {0, 0, 0, 0, 0, 0} << 13;
    }
    void positionText()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QFETCH(int, error);
        // The same rules hold for both sets; a failing text stops the read there.
        for (const bool kihon : {false, true}) {
            // A new folder for each pass gives a new database, so that ID 1 can be inserted again.
            TestProgramFolder folder;
            FakeClock clock(QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
            const QString column = kihon ? QStringLiteral("PocketPositionKihon") : QStringLiteral("PocketPosition");
            Fixture f = chargeRow(folder, {{column, text}, {QStringLiteral("PocketPatternKihon"), 1}});
            QVERIFY(f.rs);
            CCharge charge;
            // Stamps dUpDate with the clock's 2023 time, which differs from the stored 2024 date
            // and so tells whether the read got as far as UpDate.
            charge.ClearBuffer();
            // The 9 in the last slot must turn into 0 in each case but the two that store six or
            // more pieces, which shows that the set is cleared before the pieces are read.
            charge.setPocketPosition(5, 9);
            charge.setPocketPositionKihon(5, 9);
            charge.PocketPatternKihon = 7;
            try {
                charge.RecSetGet(*f.rs);
                QCOMPARE(error, 0);
            } catch (const DbError &e) {
                QCOMPARE(e.number, error);
            }
            QCOMPARE(positions(charge, kihon), numbers);
            if (error != 0) {
                QCOMPARE(charge.dUpDate, clock.current);
                // PocketPatternKihon is read after PocketPosition, so the preset 7 survives only
                // when that earlier column fails.
                if (!kihon)
                    QCOMPARE(charge.PocketPatternKihon, qint16(7));
            } else {
                QCOMPARE(charge.dUpDate, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
            }
        }
    }

    // PocketVectorKihon is filled up with blanks to 48 characters when its pattern is 1; with 0 or
    // 2 it stays as stored. PocketVector gets the same text and pattern but is not padded in any
    // case. With 40 stored characters and pattern 1, eight blanks are added.
    void vectorPadding_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kihon");
        const QString forty = SiteVector.left(40);
        QTest::newRow("site codes, short") << 1 << forty << forty + QString(8, QLatin1Char(' '));
        QTest::newRow("surface runs, short") << 0 << forty << forty;
        QTest::newRow("other pattern, short") << 2 << forty << forty;
        QTest::newRow("site codes, full") << 1 << SiteVector << SiteVector;
        QTest::newRow("site codes, empty") << 1 << QStringLiteral("") << QString(48, QLatin1Char(' '));
    }
    void vectorPadding()
    {
        QFETCH(int, pattern);
        QFETCH(QString, stored);
        QFETCH(QString, kihon);
        TestProgramFolder folder;
        Fixture f = chargeRow(folder,
            {{QStringLiteral("PocketPattern"), pattern}, {QStringLiteral("PocketVector"), stored},
                {QStringLiteral("PocketPatternKihon"), pattern}, {QStringLiteral("PocketVectorKihon"), stored}});
        QVERIFY(f.rs);
        CCharge charge;
        charge.RecSetGet(*f.rs);
        QCOMPARE(charge.PocketVectorKihon, kihon);
        QCOMPARE(charge.PocketVector, stored);
    }

    void nullColumnStopsTheRead_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("error");
        QTest::newRow("Name") << QStringLiteral("Name") << 94;
        QTest::newRow("PocketPosition") << QStringLiteral("PocketPosition") << 94;
        QTest::newRow("UpDate") << QStringLiteral("UpDate") << 94;
        QTest::newRow("VectorPattern not a number") << QStringLiteral("VectorPattern") << 13;
    }
    void nullColumnStopsTheRead()
    {
        QFETCH(QString, column);
        QFETCH(int, error);
        TestProgramFolder folder;
        // The last entry may repeat a key given above it. The later value replaces the earlier one
        // in the map, so the bad value is the one stored.
        Fixture f = chargeRow(folder,
            {{QStringLiteral("VectorPattern"), 3},
                {QStringLiteral("PocketPosition"), QStringLiteral("  1  1  1  0  0  0")},
                {QStringLiteral("PocketPatternKihon"), 2},
                {column, error == 94 ? QVariant() : QVariant(QStringLiteral("x"))}});
        QVERIFY(f.rs);
        CCharge charge;
        charge.VectorPattern = -1;
        charge.setPocketPosition(4, 8);
        charge.PocketPatternKihon = -1;
        try {
            charge.RecSetGet(*f.rs);
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.number, error);
        }
        QCOMPARE(charge.ID, 1);
        // The index follows the order in which RecSetGet reads these columns. For PocketPosition
        // stop is 2: VectorPattern already holds 3, while PocketPatternKihon still has its -1.
        const int stop = QStringList {QStringLiteral("Name"), QStringLiteral("VectorPattern"),
            QStringLiteral("PocketPosition"), QStringLiteral("UpDate")}
                             .indexOf(column);
        // Members before the failing column hold the row, the rest what they had.
        QCOMPARE(charge.VectorPattern, stop > 1 ? 3 : -1);
        // A Null PocketPosition leaves the 8 in place, because the error comes before the set is
        // cleared. A malformed text, by contrast, clears it first, as positionText shows.
        QCOMPARE(charge.PocketPosition(4), quint8(stop > 2 ? 0 : 8));
        QCOMPARE(charge.PocketPatternKihon, qint16(stop > 2 ? 2 : -1));
        // ClearBuffer was not called, so the date is still the one a new object starts with, even
        // when UpDate itself is the failing column.
        QCOMPARE(charge.dUpDate, vbZeroDate());
    }

    void positionBounds_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("6") << 6;
        QTest::newRow("-1") << -1;
    }
    // Outside 0 to 5 the setters do nothing and the getters return 0. The slots hold 1 to 6, so a
    // write of 99 that landed in a neighbouring slot would show.
    void positionBounds()
    {
        QFETCH(int, index);
        CCharge charge;
        for (int i = 0; i < CCharge::PositionCount; ++i) {
            charge.setPocketPosition(i, quint8(i + 1));
            charge.setPocketPositionKihon(i, quint8(i + 1));
        }
        charge.setPocketPosition(index, 99);
        charge.setPocketPositionKihon(index, 99);
        QCOMPARE(charge.PocketPosition(index), quint8(0));
        QCOMPARE(charge.PocketPositionKihon(index), quint8(0));
        QCOMPARE(positions(charge, false), (QList<int> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(positions(charge, true), (QList<int> {1, 2, 3, 4, 5, 6}));
    }

    // A new object has the zero date, whereas ClearBuffer takes the current time and drops the 890
    // milliseconds. The plaque position becomes empty, not "33"; that fallback belongs to reading
    // a row.
    void clearedAndNew()
    {
        FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 890)));
        CCharge charge;
        QCOMPARE(charge.dUpDate, vbZeroDate());
        charge.ID = 1;
        charge.szName = QStringLiteral("n");
        charge.PocketVector = SiteVector;
        charge.szPlaquePosition = QStringLiteral("33");
        charge.setPocketPosition(0, 1);
        charge.setPocketPositionKihon(5, 1);
        charge.ClearBuffer();
        QCOMPARE(charge.ID, 0);
        QCOMPARE(charge.szName, QString());
        QCOMPARE(charge.PocketVector, QString());
        QCOMPARE(charge.szPlaquePosition, QString());
        QCOMPARE(positions(charge, false), (QList<int> {0, 0, 0, 0, 0, 0}));
        QCOMPARE(positions(charge, true), (QList<int> {0, 0, 0, 0, 0, 0}));
        QCOMPARE(charge.dUpDate, QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
    }

    void writeBackPositions()
    {
        TestProgramFolder folder;
        FakeClock clock;
        Fixture f = chargeRow(folder, {});
        QVERIFY(f.rs);
        CCharge charge;
        charge.ClearBuffer();
        for (int i = 0; i < 3; ++i)
            charge.setPocketPosition(i, 1);
        // Without addNew this changes the existing row. The cleared ID of 0 is written too, so the
        // row is read back below without asking for ID 1.
        charge.RecWriteBack(*f.rs);
        f.rs->update();
        auto rs = f.conn->openRecordset(QStringLiteral("SELECT * FROM TCharge"));
        // Each number is right-aligned in three characters, so six of them fill the column's 18.
        QCOMPARE(rs->value(QStringLiteral("PocketPosition")).toString(), QStringLiteral("  1  1  1  0  0  0"));
        QCOMPARE(rs->value(QStringLiteral("PocketPositionKihon")).toString(), QStringLiteral("  0  0  0  0  0  0"));
        QCOMPARE(rs->value(QStringLiteral("UpDate")).toString(), QStringLiteral("2024-01-31 09:05:00"));
    }
};

QTEST_MAIN(tst_CCharge)
#include "tst_CCharge.moc"
