/*
 * Checks that CPatientAdd agrees with the TPatientAdd table, that a row survives reading and
 * writing, that a read turns old single codes into flag texts, and where a failing read or write
 * stops. A Fixture creates the table and learns its columns from the database; baseRow() makes up
 * a row and insert() stores it by SQL, past the record's own checks. RecSetGet and RecSetPut then
 * carry it through a recordset, with update() needed to store what was put. The result is read
 * back by stored() and compared column by column in compareRows().
 */
#include "CPatientAdd.h"
#include "Database.h"
#include "FakeClock.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "VbCompat.h"

#include <QTest>

#include <functional>

using namespace platform;

namespace {

using Row = QMap<QString, QVariant>;

// Order, type words, sizes and defaults are compared one by one with CPatientAdd::Columns(), so a
// change of layout has to be made in both places.
const QString TableSql = QStringLiteral(
    "CREATE TABLE TPatientAdd ("
    "ID LONG INTEGER NOT NULL DEFAULT 0, FirstExamDay TEXT(10) DEFAULT '', BirthDay TEXT(10) DEFAULT '', "
    "Sex SHORT INTEGER DEFAULT -1, ChiefComplaint SHORT INTEGER DEFAULT -1, ChiefComplaint2 TEXT(20) DEFAULT '', "
    "Height TEXT(10) DEFAULT '', Weight TEXT(10) DEFAULT '', SmokingHistory SHORT INTEGER DEFAULT -1, "
    "PackDay TEXT(10) DEFAULT '', SmokingYear TEXT(10) DEFAULT '', MedicalHistory SHORT INTEGER DEFAULT -1, "
    "DiseaseName TEXT(50) DEFAULT '', Ingestion SHORT INTEGER DEFAULT -1, MedicineName TEXT(50) DEFAULT '', "
    "FinalEducation SHORT INTEGER DEFAULT -1, MedicalExamHistYear SHORT INTEGER DEFAULT -1, "
    "PeriodontalTreatment SHORT INTEGER DEFAULT -1, PeriodontalDiseaseFamily SHORT INTEGER DEFAULT -1, "
    "BrushTeethDay SHORT INTEGER DEFAULT 0, AuxiliaryTool SHORT INTEGER DEFAULT -1, "
    "MissingToothNum SHORT INTEGER DEFAULT 0, DentalCariesNum SHORT INTEGER DEFAULT 0, "
    "TreatmentFinishedNum SHORT INTEGER DEFAULT 0, LowerPositionalRelation SHORT INTEGER DEFAULT -1, "
    "LowerPositionalRelationR SHORT INTEGER DEFAULT -1, LowerPositionalRelationL SHORT INTEGER DEFAULT -1, "
    "Malocclusion SHORT INTEGER DEFAULT -1, Malocclusion2 TEXT(20) DEFAULT '', TeethRow SHORT INTEGER DEFAULT -1, "
    "SideMoveRightContactNum SHORT INTEGER DEFAULT 0, SideMoveLeftContactNum SHORT INTEGER DEFAULT 0, "
    "FrontMoveContactNum SHORT INTEGER DEFAULT 0, OcclusalTrauma SHORT INTEGER DEFAULT -1, "
    "PrematureContact TEXT(50) DEFAULT '', BalancingSideInterference TEXT(50) DEFAULT '', "
    "Fremitus TEXT(50) DEFAULT '', Bruxism SHORT INTEGER DEFAULT -1, MouthBreathing SHORT INTEGER DEFAULT -1, "
    "FoodImpaction SHORT INTEGER DEFAULT -1, OrthodonticTreatmentHistory SHORT INTEGER DEFAULT -1, "
    "BoneResorptionAll SHORT INTEGER DEFAULT -1, BoneResorptionMaxPer TEXT(10) DEFAULT '', "
    "BoneResorptionMaxTh TEXT(50) DEFAULT '', KolmDiagnosis SHORT INTEGER DEFAULT -1, "
    "KolmDiagnosisLW SHORT INTEGER DEFAULT -1, KolmDiagnosisCA SHORT INTEGER DEFAULT -1, "
    "NewDiagnosisStage SHORT INTEGER DEFAULT -1, NewDiagnosisGrade SHORT INTEGER DEFAULT -1, "
    "PerioSurgeryTreatment SHORT INTEGER DEFAULT -1, AblativeTherapy TEXT(50) DEFAULT '', "
    "TissueAdhesionTherapy TEXT(50) DEFAULT '', PerioTissueRegenTherapy TEXT(50) DEFAULT '', "
    "PerioPlasticSurgery TEXT(50) DEFAULT '', YobiIntA SHORT INTEGER DEFAULT 0, YobiIntB SHORT INTEGER DEFAULT 0, "
    "YobiIntC SHORT INTEGER DEFAULT 0, YobiStrA TEXT(50) DEFAULT '', YobiStrB TEXT(50) DEFAULT '', "
    "YobiStrC TEXT(50) DEFAULT '', UpDateTime DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ID))");

// Options of each flag column; the other text columns are plain.
int flagCount(const QString &column)
{
    // The count is the length of the text a cleared record holds, not a limit: ChiefComplaint2 has
    // 10 here, yet its column takes 20 characters and a read keeps 12 flags as they are.
    static const QMap<QString, int> counts = {
        {QStringLiteral("ChiefComplaint2"), 10},
        {QStringLiteral("DiseaseName"), 22},
        {QStringLiteral("MedicineName"), 12},
        {QStringLiteral("Malocclusion2"), 5},
        {QStringLiteral("PrematureContact"), 32},
        {QStringLiteral("BalancingSideInterference"), 32},
        {QStringLiteral("Fremitus"), 32},
        {QStringLiteral("BoneResorptionMaxTh"), 32},
        {QStringLiteral("AblativeTherapy"), 32},
        {QStringLiteral("TissueAdhesionTherapy"), 32},
        {QStringLiteral("PerioTissueRegenTherapy"), 32},
        {QStringLiteral("PerioPlasticSurgery"), 32},
    };
    // Zero marks a column as plain, and also makes QString(0, '0') the right expected text for it
    // in the clearing test.
    return counts.value(column, 0);
}

// Owns the folder, the connection and the column list for one test, so no rows are shared between
// tests.
class Fixture
{
public:
    Fixture()
    {
        const QString file = m_folder.file(QStringLiteral("q.MDB"));
        // qFatal ends the whole run, so the rest of the class can rely on the table being there.
        if (!makeSqliteFile(file, {TableSql}))
            qFatal("fixture table");
        conn.setConnectionString(jetConnectionText(file));
        conn.open();
        // Taken from the database and not from CPatientAdd, which keeps the layout test a
        // comparison of two independent lists.
        for (const ColumnInfo &column : conn.columns(QStringLiteral("TPatientAdd")))
            columns << column;
    }

    // A full row that no read converts; variant gives every column another value.
    Row baseRow(qint32 id, int variant = 0) const
    {
        // The map sorts by column name, so table order has to come from columns wherever it
        // matters.
        Row row;
        for (int i = 0; i < columns.size(); ++i) {
            const QString name = columns.at(i).name;
            const QString type = columns.at(i).type;
            if (name == QLatin1String("ID")) {
                row[name] = id;
            } else if (type == QLatin1String("SHORT INTEGER")) {
                // Codes outside 1-10 and 1-5 leave the old single-code columns alone.
                row[name] = 100 * (variant + 1) + i;
            } else if (type == QLatin1String("DATETIME")) {
                // The day has a fixed leading zero, so variant can go no higher than 3: 0 gives
                // 2023-05-06, 1 gives 2023-05-07.
                row[name] = QStringLiteral("2023-05-0%1 07:08:09").arg(6 + variant);
            } else if (const int flags = flagCount(name)) {
                QString text;
                // Sets a 1 at every third place, shifted by column and variant. ChiefComplaint2,
                // at index 5, gets 0100100100 for variant 0 and 1001001001 for variant 1. The text
                // has its full length, so a read has nothing to fill up.
                for (int k = 0; k < flags; ++k)
                    text += (k * 7 + i + variant) % 3 == 0 ? QLatin1Char('1') : QLatin1Char('0');
                row[name] = text;
            } else {
                // At most five characters, such as 値59-0, which fits the smallest text columns of
                // ten.
                row[name] = QStringLiteral("値%1-%2").arg(i).arg(variant);
            }
        }
        // These three replace what the loop gave: a birth date in its usual form, the two ends of
        // the 16-bit range, and a negative code for Sex in variant 0.
        row[QStringLiteral("BirthDay")] = variant ? QStringLiteral("1971/11/01") : QStringLiteral("1960/04/01");
        row[QStringLiteral("YobiIntA")] = variant ? 32767 : -32768;
        row[QStringLiteral("Sex")] = variant ? 2 : -9;
        return row;
    }

    // Columns are named in the statement, so the sorted order of the map does no harm. Values are
    // bound unchecked, which lets a test store a Null or a number that the record would refuse to
    // read.
    void insert(const Row &row)
    {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral("?");
            values << it.value();
        }
        conn.execute(
            QStringLiteral("INSERT INTO TPatientAdd (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')), values);
    }

    // Reads through a recordset of its own, so an edit not yet updated is not included. A missing
    // row gives an empty map, which compareRows() reports as a difference in keys.
    Row stored(qint32 id)
    {
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatientAdd WHERE ID=?"), {id});
        Row row;
        if (!rs->eof()) {
            for (const QString &name : rs->fieldNames())
                row[name] = rs->value(name);
        }
        return row;
    }

    // Serves for reading, for editing and, when the id has no row yet, as the recordset on which
    // addNew() is called.
    std::unique_ptr<Recordset> forWriting(qint32 id)
    {
        return conn.openRecordset(
            QStringLiteral("SELECT * FROM TPatientAdd WHERE ID=?"), {id}, CursorType::Dynamic, LockType::Pessimistic);
    }

    // The position in table order, which is also the order in which the record reads its columns;
    // -1 if the name is unknown.
    int indexOf(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name == name)
                return i;
        }
        return -1;
    }

private:
    TestProgramFolder m_folder; // first in, last out: the file outlives the connection

public:
    DbConnection conn;
    QList<ColumnInfo> columns;
};

// Compares stored values as the database holds them: Null apart, then as text.
void compareRows(const Row &actual, const Row &expected)
{
    // Checked first because value() below would return an invalid variant for an absent key and
    // make it look like a Null.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QVariant value = actual.value(it.key());
        // Text comparison lets a number and its text count as equal, while the separate Null test
        // keeps Null and empty text apart. The macros leave just this function, so the calling
        // slot runs on after a failure.
        if (value.isNull() != it.value().isNull() || value.toString() != it.value().toString())
            QFAIL(qPrintable(QStringLiteral("%1: stored %2, expected %3")
                                 .arg(it.key(), value.isNull() ? QStringLiteral("Null") : value.toString(),
                                     it.value().isNull() ? QStringLiteral("Null") : it.value().toString())));
    }
}

// Gives the number of the DbError the step throws, or 0 if it finishes. Other exceptions pass
// through.
int errorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const DbError &error) {
        return error.number;
    }
    return 0;
}

} // namespace

class tst_CPatientAdd : public QObject
{
    Q_OBJECT
private slots:
    void columnsFollowTheTableLayout()
    {
        Fixture fx;
        const QList<CPatientAdd::Column> &columns = CPatientAdd::Columns();
        // A wrong count ends the test here, so the loop can use one index for both lists.
        QCOMPARE(columns.size(), 61);
        QCOMPARE(fx.columns.size(), 61);
        for (int i = 0; i < columns.size(); ++i) {
            const CPatientAdd::Column &column = columns.at(i);
            const ColumnInfo &table = fx.columns.at(i);
            QCOMPARE(column.name, table.name);
            switch (column.type) {
            case CPatientAdd::ColumnType::Long:
                QCOMPARE(table.type, QStringLiteral("LONG INTEGER"));
                break;
            case CPatientAdd::ColumnType::Integer:
                QCOMPARE(table.type, QStringLiteral("SHORT INTEGER"));
                break;
            case CPatientAdd::ColumnType::Text:
                // The size is part of the type text, for example TEXT(10), so this also checks the
                // length limit the record works with.
                QCOMPARE(table.type, QStringLiteral("TEXT(%1)").arg(column.size));
                break;
            case CPatientAdd::ColumnType::Date:
                QCOMPARE(table.type, QStringLiteral("DATETIME"));
                break;
            }
            // The table reports a default as SQL text: an empty string as two quotes, a number as
            // its digits. UpDateTime has no default, and both sides are then empty.
            const QString expectedDefault = column.defaultValue.isNull() ? QString()
                : column.type == CPatientAdd::ColumnType::Text           ? QStringLiteral("''")
                                                                         : column.defaultValue.toString();
            QCOMPARE(table.defaultValue.toString(), expectedDefault);
        }
    }

    void roundTripKeepsTheRow()
    {
        Fixture fx;
        const Row row = fx.baseRow(1);
        fx.insert(row);

        CPatientAdd record;
        // The same recordset is read and then written, so the put edits the row that was just
        // loaded.
        auto rs = fx.forWriting(1);
        record.RecSetGet(*rs);
        QCOMPARE(record.ID, 1);
        QCOMPARE(record.nSex, qint16(-9));
        QCOMPARE(record.nYobiIntA, qint16(-32768));
        QCOMPARE(record.szBirthDay, QStringLiteral("1960/04/01"));
        QCOMPARE(record.dUpdateTime, QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9)));

        // Written back over itself, and as a new row under another number.
        record.RecSetPut(*rs);
        rs->update();
        compareRows(fx.stored(1), row);

        record.ID = 2;
        rs = fx.forWriting(2);
        // The query for ID 2 finds nothing, so a row has to be started before RecSetPut has
        // anywhere to write.
        rs->addNew();
        record.RecSetPut(*rs);
        rs->update();
        Row copy = row;
        copy[QStringLiteral("ID")] = 2;
        compareRows(fx.stored(2), copy);
    }

    // Each data row gives a flag column and its stored text, the old code column beside it if
    // there is one, and what both must hold after a read and a save.
    void readConvertsAndPads_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("codeColumn");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCode");

        const QString cc = QStringLiteral("ChiefComplaint2");
        const QString ccCode = QStringLiteral("ChiefComplaint");
        // A code from 1 to 10 becomes a single 1 at that place and the code goes to 0. Code 3
        // gives 0010000000, and the flag stored at place 1 is lost.
        QTest::newRow("complaint 3 drops the stored flags")
            << cc << QVariant(QStringLiteral("1000000000")) << ccCode << 3 << "0010000000" << 0;
        QTest::newRow("complaint 1 over empty flags")
            << cc << QVariant(QLatin1String("")) << ccCode << 1 << "1000000000" << 0;
        QTest::newRow("complaint 10") << cc << QVariant(QStringLiteral("0000000000")) << ccCode << 10 << "0000000001"
                                      << 0;
        // Outside 1 to 10 neither the flags nor the code may change, 0 and the negative codes
        // included.
        for (const int code : {11, 0, -1, -9})
            QTest::addRow("complaint %d left alone", code)
                << cc << QVariant(QStringLiteral("0100000001")) << ccCode << code << "0100000001" << code;
        // Short texts are filled with zeros on the right, so the flags present keep their places:
        // 101 becomes 1010000000.
        QTest::newRow("three complaint flags filled up")
            << cc << QVariant(QStringLiteral("101")) << ccCode << 0 << "1010000000" << 0;
        QTest::newRow("empty complaint flags")
            << cc << QVariant(QLatin1String("")) << ccCode << -9 << "0000000000" << -9;
        QTest::newRow("Null complaint flags") << cc << QVariant() << ccCode << 0 << "0000000000" << 0;
        // Filling up never cuts: a text longer than ten flags stays whole.
        QTest::newRow("twelve complaint flags kept")
            << cc << QVariant(QStringLiteral("110000000011")) << ccCode << 0 << "110000000011" << 0;

        const QString mo = QStringLiteral("Malocclusion2");
        const QString moCode = QStringLiteral("Malocclusion");
        QTest::newRow("malocclusion 5") << mo << QVariant(QStringLiteral("00000")) << moCode << 5 << "00001" << 0;
        QTest::newRow("malocclusion 1 drops the stored flags")
            << mo << QVariant(QStringLiteral("00100")) << moCode << 1 << "10000" << 0;
        // The valid codes end at 5 here. Code 6 is kept, and the text is just filled from 1 to
        // 10000.
        QTest::newRow("malocclusion 6 only filled up")
            << mo << QVariant(QStringLiteral("1")) << moCode << 6 << "10000" << 6;
        QTest::newRow("Null malocclusion flags") << mo << QVariant() << moCode << -9 << "00000" << -9;

        const QString dn = QStringLiteral("DiseaseName");
        // These flags have no code column, so the code values are unused. The text is filled to
        // 22: twenty zeros and a 1 gain one more zero.
        QTest::newRow("21 disease flags get one more")
            << dn << QVariant(QString(20, u'0') + u'1') << QString() << 0 << QString(20, u'0') + "10" << 0;
        QTest::newRow("22 disease flags kept")
            << dn << QVariant(QString(22, u'1')) << QString() << 0 << QString(22, u'1') << 0;
        QTest::newRow("25 disease flags kept")
            << dn << QVariant(QString(25, u'1')) << QString() << 0 << QString(25, u'1') << 0;
        QTest::newRow("Null disease flags") << dn << QVariant() << QString() << 0 << QString(22, u'0') << 0;

        // This column is not filled up on a read, so ten flags stay ten although a cleared record
        // holds twelve.
        QTest::newRow("10 medicine flags kept")
            << "MedicineName" << QVariant(QStringLiteral("0101010101")) << QString() << 0 << "0101010101" << 0;
        QTest::newRow("empty medicine flags stay empty")
            << "MedicineName" << QVariant(QLatin1String("")) << QString() << 0 << "" << 0;
        QTest::newRow("20 tooth flags kept") << "PrematureContact" << QVariant(QString(19, u'0') + u'1') << QString()
                                             << 0 << QString(19, u'0') + u'1' << 0;
        // A Null text is read as empty and saved as an empty text, so the stored row no longer has
        // Null there.
        QTest::newRow("Null tooth flags read empty") << "PrematureContact" << QVariant() << QString() << 0 << "" << 0;
        QTest::newRow("Null plain text reads empty") << "Height" << QVariant() << QString() << 0 << "" << 0;
    }

    // Read and saved again: the converted columns change, no other does.
    void readConvertsAndPads()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, codeColumn);
        QFETCH(int, code);
        QFETCH(QString, expected);
        QFETCH(int, expectedCode);

        Fixture fx;
        Row row = fx.baseRow(5);
        row[column] = stored;
        // Without a code column the row keeps the large codes from baseRow(), which start no
        // conversion.
        if (!codeColumn.isEmpty())
            row[codeColumn] = code;
        fx.insert(row);

        CPatientAdd record;
        auto rs = fx.forWriting(5);
        record.RecSetGet(*rs);
        record.RecSetPut(*rs);
        rs->update();

        // The expected row is the inserted one with at most two columns replaced, so a change in
        // any other column fails the comparison.
        row[column] = expected;
        if (!codeColumn.isEmpty())
            row[codeColumn] = expectedCode;
        compareRows(fx.stored(5), row);
    }

    void clearBufferGivesTheUnansweredRow()
    {
        // Half a second past 07:07:07 shows that ClearBuffer() drops the fraction and does not
        // round up.
        FakeClock clock(QDateTime(QDate(2024, 7, 7), QTime(7, 7, 7, 500)));
        Fixture fx;

        // A record just constructed is not a cleared one: it has 0, an empty text and the zero
        // date where a cleared one has -9, zeros and the current time.
        CPatientAdd fresh;
        QCOMPARE(fresh.nSex, qint16(0));
        QCOMPARE(fresh.szChiefComplaint, QString());
        QCOMPARE(fresh.dUpdateTime, vbZeroDate());

        // Cleared over a loaded row, so every member has to change.
        fx.insert(fx.baseRow(1));
        CPatientAdd record;
        // The recordset lives until the end of this statement, so it is gone before row 7 is
        // added.
        record.RecSetGet(*fx.forWriting(1));
        record.ClearBuffer();
        QCOMPARE(record.ID, 0);
        QCOMPARE(record.dUpdateTime, QDateTime(QDate(2024, 7, 7), QTime(7, 7, 7)));

        // Set after the clear, which would have put it back to 0.
        record.ID = 7;
        auto rs = fx.forWriting(7);
        rs->addNew();
        record.RecSetPut(*rs);
        rs->update();

        Row expected;
        // Short integers are expected as -9 even where the table default is -1 or 0, which proves
        // the values come from the record. Flag columns are zeros to their full count and plain
        // texts are empty.
        for (const ColumnInfo &column : fx.columns) {
            if (column.name == QLatin1String("ID"))
                expected[column.name] = 7;
            else if (column.type == QLatin1String("SHORT INTEGER"))
                expected[column.name] = -9;
            else if (column.type == QLatin1String("DATETIME"))
                expected[column.name] = QStringLiteral("2024-07-07 07:07:07");
            else
                expected[column.name] = QString(flagCount(column.name), u'0');
        }
        const Row row = fx.stored(7);
        compareRows(row, expected);
        // Empty texts are stored as texts, not Null.
        QVERIFY(!row.value(QStringLiteral("Height")).isNull());
        QVERIFY(!row.value(QStringLiteral("YobiStrC")).isNull());
    }

    // The errors depend on the kind of failure, not on the column. The missing flag marks the case
    // in which the column is left out of the query and no value is stored for it.
    void readFailsAtTheColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<int>("error");

        QTest::newRow("Null Integer") << "Malocclusion" << QVariant() << false << 94;
        QTest::newRow("Null date") << "UpDateTime" << QVariant() << false << 94;
        QTest::newRow("text in an Integer") << "Sex" << QVariant(QStringLiteral("abc")) << false << 13;
        // An Integer is 16 bits wide and ends at 32767.
        QTest::newRow("Integer out of range") << "BrushTeethDay" << QVariant(40000) << false << 6;
        // Above 2147483647, the end of a 32-bit Long, so it has to be passed as a 64-bit value.
        QTest::newRow("Long out of range") << "ID" << QVariant(qint64(3000000000)) << false << 6;
        QTest::newRow("missing column") << "Malocclusion2" << QVariant() << true << int(DbErrItemNotFound);
    }

    // Members before the failing column take the row's values; it and the
    // later ones keep what they held.
    void readFailsAtTheColumn()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(bool, missing);
        QFETCH(int, error);

        Fixture fx;
        // Variant 1 differs from variant 0 in each column, so a value tells whether it was held
        // before or came from the failing row.
        const Row held = fx.baseRow(50, 1);
        fx.insert(held);
        Row bad = fx.baseRow(1);
        if (!missing)
            bad[column] = stored;
        fx.insert(bad);

        CPatientAdd record;
        record.RecSetGet(*fx.forWriting(50));

        QStringList names;
        // The columns are listed by name so that one can be left out, which makes it missing for
        // the read while the table stays complete.
        for (const ColumnInfo &info : fx.columns) {
            if (!missing || info.name != column)
                names << QLatin1Char('"') + info.name + QLatin1Char('"');
        }
        // The ID is taken from the row itself, because in one case it is the bad value,
        // 3000000000.
        auto rs = fx.conn.openRecordset(QStringLiteral("SELECT %1 FROM TPatientAdd WHERE ID=?").arg(names.join(u',')),
            {bad.value(QStringLiteral("ID"))});
        QVERIFY(!rs->eof());
        QCOMPARE(errorOf([&] { record.RecSetGet(*rs); }), error);

        // Writing the record out as a new row lets all its members be checked with one row
        // comparison; 51 is free, so the key does not clash.
        record.ID = 51;
        auto out = fx.forWriting(51);
        out->addNew();
        record.RecSetPut(*out);
        out->update();

        const int failing = fx.indexOf(column);
        Row expected;
        for (int i = 0; i < fx.columns.size(); ++i) {
            const QString name = fx.columns.at(i).name;
            // If Sex at index 3 fails, FirstExamDay and BirthDay come from the bad row, and Sex
            // and the columns after it from the held one.
            expected[name] = i < failing ? bad.value(name) : held.value(name);
        }
        // Replaced last, since row 51 carries its own number whichever row the loop took the ID
        // from.
        expected[QStringLiteral("ID")] = 51;
        compareRows(fx.stored(51), expected);
    }

    // Codes are converted while the columns are read, not at the end. The Null stands between the
    // two code columns, so the complaint is converted and the malocclusion is not touched.
    void failedReadSkipsLaterConversions()
    {
        Fixture fx;
        Row row = fx.baseRow(3);
        row[QStringLiteral("ChiefComplaint")] = 3;
        row[QStringLiteral("Malocclusion")] = 5;
        row[QStringLiteral("LowerPositionalRelationR")] = QVariant();
        fx.insert(row);

        CPatientAdd record;
        // Gives the members known values, so -9 and 00000 below can be recognised as not read.
        record.ClearBuffer();
        QCOMPARE(errorOf([&] { record.RecSetGet(*fx.forWriting(3)); }), 94);
        QCOMPARE(record.nChiefComplaint, qint16(0));
        QCOMPARE(record.szChiefComplaint, QStringLiteral("0010000000"));
        QCOMPARE(record.nMalocclusion, qint16(-9));
        QCOMPARE(record.szMalocclusion, QStringLiteral("00000"));
    }

    // The limit is the column's size and not the number of flags: ChiefComplaint2 has ten flags
    // but is refused from 21 characters on. YobiStrC is the last text, so nearly the whole row is
    // already filled in when it fails.
    void putRefusesTooLongText_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("refused");

        QTest::newRow("plain text at its size") << "Height" << 10 << false;
        QTest::newRow("plain text one over") << "Height" << 11 << true;
        QTest::newRow("flags one over") << "ChiefComplaint2" << 21 << true;
        QTest::newRow("last text at its size") << "YobiStrC" << 50 << false;
        QTest::newRow("last text one over") << "YobiStrC" << 51 << true;
    }

    // As a field of the table would: the fields before it hold the new values
    // in the row being edited and nothing is stored.
    void putRefusesTooLongText()
    {
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(bool, refused);

        // The data rows may use just these columns; an unknown name would give a null member
        // pointer.
        const QMap<QString, QString CPatientAdd::*> members = {
            {QStringLiteral("Height"), &CPatientAdd::szHeight},
            {QStringLiteral("ChiefComplaint2"), &CPatientAdd::szChiefComplaint},
            {QStringLiteral("YobiStrC"), &CPatientAdd::szYobiStrC},
        };

        Fixture fx;
        const Row row = fx.baseRow(1);
        fx.insert(row);
        CPatientAdd record;
        auto rs = fx.forWriting(1);
        record.RecSetGet(*rs);
        // Changed from -9. Sex is written before the three text columns tested, so its new value
        // must be in the edited row even when the text is refused.
        record.nSex = 2;
        const QString text(length, u'字');
        record.*members.value(column) = text;

        // RecSetPut alone must raise the error; update() is called further down, and only for an
        // accepted text.
        const int error = errorOf([&] { record.RecSetPut(*rs); });
        if (refused) {
            QCOMPARE(error, 3163);
            QCOMPARE(rs->value(QStringLiteral("Sex")).toInt(), 2);
            // Read separately from rs, so it shows that the new Sex went no further than the
            // edited row.
            compareRows(fx.stored(1), row);
        } else {
            QCOMPARE(error, 0);
            rs->update();
            QCOMPARE(fx.stored(1).value(column).toString(), text);
        }
    }
};

// Supplies main(). The moc file included below is needed because the Q_OBJECT class is declared in
// this source and not in a header.
QTEST_MAIN(tst_CPatientAdd)
#include "tst_CPatientAdd.moc"
