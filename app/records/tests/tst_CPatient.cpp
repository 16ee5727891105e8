/*
 * Moves one TPatient row between a recordset and a CPatient and checks what arrives on the other
 * side, including what is left when a column fails halfway. openFixture builds the table in a new
 * file and inserts rows by SQL, openRow opens one for editing, and RecSetGet and RecSetPut carry
 * the values. RecSetPut changes just the row being edited and update() stores it, so tests of
 * stored values open the row again before they compare. Rows and records are compared as lists of
 * texts in column order.
 */
#include "CPatient.h"

#include "FakeClock.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "VbCompat.h"

#include <QTest>

using namespace platform;

namespace {

// As the member database template lays the table out.
const QString PatientTable = QStringLiteral(
    "CREATE TABLE TPatient (ID LONG INTEGER NOT NULL DEFAULT 0, ClinicCode TEXT(255) DEFAULT '', "
    "KalteNumber TEXT(255) DEFAULT '', Ruby TEXT(255) DEFAULT '', Name TEXT(255) DEFAULT '', "
    "BirthDay TEXT(10) DEFAULT '', Sex SHORT INTEGER DEFAULT 0, TEL TEXT(255) DEFAULT '', "
    "Post TEXT(255) DEFAULT '', Address1 TEXT(255) DEFAULT '', Address2 TEXT(255) DEFAULT '', "
    "NextExamDate DATETIME, LastExamDate DATETIME, Lock BYTE INTEGER DEFAULT 0, AppName TEXT(255) DEFAULT '', "
    "\"UpDate\" DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ID))");

// Same order as the table, caseSeven() and members(), so a position found here is valid in those
// lists too.
const QStringList Columns {
    QStringLiteral("ID"),
    QStringLiteral("ClinicCode"),
    QStringLiteral("KalteNumber"),
    QStringLiteral("Ruby"),
    QStringLiteral("Name"),
    QStringLiteral("BirthDay"),
    QStringLiteral("Sex"),
    QStringLiteral("TEL"),
    QStringLiteral("Post"),
    QStringLiteral("Address1"),
    QStringLiteral("Address2"),
    QStringLiteral("NextExamDate"),
    QStringLiteral("LastExamDate"),
    QStringLiteral("Lock"),
    QStringLiteral("AppName"),
    QStringLiteral("UpDate"),
};

// Case 7, every column set.
QVariantList caseSeven()
{
    // The values are bound by position, so their order must follow the table; BirthDay, for
    // example, is index 5. The dates are written in the form toDbDateText gives, which lets them
    // be compared with members() as plain text.
    return {7, QStringLiteral("123456"), QStringLiteral("K-0042"), QStringLiteral("やまだ はなこ"),
        QStringLiteral("山田 花子"), QStringLiteral("1970/01/02"), 2, QStringLiteral("03-0000-0000"),
        QStringLiteral("100-0001"), QStringLiteral("東京都"), QStringLiteral("１－２－３"),
        QStringLiteral("2024-06-01 10:00:00"), QStringLiteral("2024-03-01 09:30:00"), 1, QStringLiteral("症例7"),
        QStringLiteral("2024-03-01 18:00:00")};
}

// Returns null if the file cannot be made, so callers check the result before they use it.
std::unique_ptr<DbConnection> openFixture(const TestProgramFolder &folder, const QList<QVariantList> &rows)
{
    const QString file = folder.file(QStringLiteral("m.MDB"));
    if (!makeSqliteFile(file, {PatientTable}))
        return nullptr;
    auto conn = std::make_unique<DbConnection>();
    conn->setConnectionString(jetConnectionText(file));
    conn->open();
    // The INSERT names no columns, so a row must bring sixteen values in table order.
    for (const QVariantList &row : rows)
        conn->execute(QStringLiteral("INSERT INTO TPatient VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"), row);
    return conn;
}

// Opened dynamic and pessimistic because callers edit, delete and add through it. An id without a
// row still gives a usable recordset, on which addNew() can be called.
std::unique_ptr<Recordset> openRow(DbConnection &conn, int id)
{
    return conn.openRecordset(
        QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {id}, CursorType::Dynamic, LockType::Pessimistic);
}

// Null and an empty text both come out as "Name=", so a test that must tell them apart has to ask
// isNull() itself.
QStringList rowTexts(Recordset &rs)
{
    QStringList texts;
    for (const QString &name : rs.fieldNames())
        texts << name + QLatin1Char('=') + rs.value(name).toString();
    return texts;
}

// The sixteen members in column order, as texts.
QStringList members(const CPatient &p)
{
    const auto date = [](const QDateTime &d) { return toDbDateText(d); };
    return {QString::number(p.ID), p.szClinicCode, p.szKalteNo, p.szRuby, p.szName, p.szBirthDay,
        QString::number(p.nSex), p.szTEL, p.szPost, p.szAddress1, p.szAddress2, date(p.dNextExamDate),
        date(p.dLastExamDate), QString::number(p.bLock), p.szAppName, date(p.dUpDate)};
}

// Each member differs from caseSeven(), for example nSex 1 against 2 and bLock 9 against 1, so
// after a read it shows whether a member was replaced or kept.
CPatient earlierPatient()
{
    CPatient p;
    p.ID = 99;
    p.szClinicCode = p.szKalteNo = p.szRuby = p.szName = p.szBirthDay = QStringLiteral("old");
    p.nSex = 1;
    p.szTEL = p.szPost = p.szAddress1 = p.szAddress2 = p.szAppName = QStringLiteral("old");
    p.dNextExamDate = p.dLastExamDate = p.dUpDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    p.bLock = 9;
    return p;
}

} // namespace

class tst_CPatient : public QObject
{
    Q_OBJECT
private slots:
    void roundTripsOneRow()
    {
        // Declared first and therefore destroyed last, after the recordset and the connection that
        // use its file.
        TestProgramFolder folder;
        auto conn = openFixture(folder, {caseSeven()});
        QVERIFY(conn);
        auto rs = openRow(*conn, 7);
        const QStringList before = rowTexts(*rs);
        CPatient patient;
        patient.RecSetGet(*rs);
        QCOMPARE(patient.szName, QStringLiteral("山田 花子"));
        QCOMPARE(patient.nSex, qint16(2));
        QCOMPARE(patient.bLock, quint8(1));
        QCOMPARE(patient.dLastExamDate, QDateTime(QDate(2024, 3, 1), QTime(9, 30)));

        // Written back on the same row, and stored again as a new row.
        patient.RecSetPut(*rs);
        rs->update();
        // Opened anew so that the comparison reads the stored row and not the one that was just
        // edited.
        rs = openRow(*conn, 7);
        QCOMPARE(rowTexts(*rs), before);
        // ID is the primary key, so the old row has to go before a second row 7 can be added.
        rs->deleteCurrent();
        rs->addNew();
        patient.RecSetPut(*rs);
        rs->update();
        // Read without a WHERE, so that the count of 1 proves both the delete and the add took
        // effect.
        rs = conn->openRecordset(QStringLiteral("SELECT * FROM TPatient"));
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rowTexts(*rs), before);
    }

    // The column is text and must not pass through a date type on the way: 1970/02/30 could not
    // survive a conversion and back, nor could the era year.
    void birthDayIsCarriedAsText_data()
    {
        QTest::addColumn<QString>("birthDay");
        QTest::newRow("yyyy/mm/dd") << QStringLiteral("1970/01/02");
        QTest::newRow("not a date") << QStringLiteral("昭和45年");
        QTest::newRow("impossible date") << QStringLiteral("1970/02/30");
        QTest::newRow("empty") << QStringLiteral("");
    }
    void birthDayIsCarriedAsText()
    {
        QFETCH(QString, birthDay);
        QVariantList row = caseSeven();
        row[5] = birthDay;
        TestProgramFolder folder;
        auto conn = openFixture(folder, {row});
        QVERIFY(conn);
        auto rs = openRow(*conn, 7);
        CPatient patient;
        patient.RecSetGet(*rs);
        QCOMPARE(patient.szBirthDay, birthDay);
        // Deleting first makes sure the text found later was written by RecSetPut and is not left
        // over from the inserted row.
        rs->deleteCurrent();
        rs->addNew();
        patient.RecSetPut(*rs);
        rs->update();
        rs = openRow(*conn, 7);
        QCOMPARE(rs->value(QStringLiteral("BirthDay")).toString(), birthDay);
    }

    // Null gives 94 whatever the column type, text included; a text that does not convert gives
    // 13; and 300, too large for the quint8 behind Lock, gives 6.
    void failingColumnStopsTheRead_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("error");
        QTest::newRow("Sex Null") << QStringLiteral("Sex") << QVariant() << 94;
        // SQLite accepts this text because a LONG INTEGER key is an ordinary column there; a
        // column declared plain INTEGER PRIMARY KEY would refuse it.
        QTest::newRow("ID not a number") << QStringLiteral("ID") << QVariant(QStringLiteral("x")) << 13;
        QTest::newRow("Name Null") << QStringLiteral("Name") << QVariant() << 94;
        QTest::newRow("NextExamDate Null") << QStringLiteral("NextExamDate") << QVariant() << 94;
        QTest::newRow("UpDate Null") << QStringLiteral("UpDate") << QVariant() << 94;
        QTest::newRow("Sex not a number") << QStringLiteral("Sex") << QVariant(QStringLiteral("男")) << 13;
        QTest::newRow("Lock above a byte") << QStringLiteral("Lock") << QVariant(300) << 6;
        QTest::newRow("LastExamDate not a date")
            << QStringLiteral("LastExamDate") << QVariant(QStringLiteral("someday")) << 13;
    }
    void failingColumnStopsTheRead()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(int, error);
        // Both the position of the failing column and the number of members read before it.
        const int at = Columns.indexOf(column);
        QVariantList row = caseSeven();
        row[at] = stored;
        TestProgramFolder folder;
        auto conn = openFixture(folder, {row});
        QVERIFY(conn);
        // No WHERE on ID, because in one data row the ID itself is the bad value.
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TPatient"));
        CPatient patient = earlierPatient();
        const QStringList earlier = members(patient);
        try {
            patient.RecSetGet(*rs);
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.number, error);
        }

        // Members before the failing column hold the row, it and the rest what
        // they had.
        QStringList expected = earlier;
        const QVariantList stored7 = caseSeven();
        // With Sex failing, at is 6: texts 0 to 5 are expected from the row, and 6 to 15 stay
        // those of earlierPatient().
        for (int i = 0; i < at; ++i)
            expected[i] = stored7.at(i).toString();
        QCOMPARE(members(patient), expected);
    }

    void clearThenPutWritesDefaults()
    {
        TestProgramFolder folder;
        // The fixed time carries 345 milliseconds to show that they are dropped: the three dates
        // are stored as 10:11:12.
        FakeClock clock(QDateTime(QDate(2024, 8, 9), QTime(10, 11, 12, 345)));
        auto conn = openFixture(folder, {});
        QVERIFY(conn);
        // Starts from filled members, so a member that ClearBuffer() passed over would show up as
        // "old", 9 or a date in 2000.
        CPatient patient = earlierPatient();
        patient.ClearBuffer();
        patient.ID = 3;
        // No row 3 exists yet; the empty recordset serves as the place to add one.
        auto rs = openRow(*conn, 3);
        rs->addNew();
        patient.RecSetPut(*rs);
        rs->update();
        rs = openRow(*conn, 3);
        for (const QString &column : Columns) {
            const QString value = rs->value(column).toString();
            if (column == QLatin1String("ID"))
                QCOMPARE(value, QStringLiteral("3"));
            else if (column.endsWith(QLatin1String("Date")))
                QCOMPARE(value, QStringLiteral("2024-08-09 10:11:12"));
            else if (column == QLatin1String("Sex") || column == QLatin1String("Lock"))
                QCOMPARE(value, QStringLiteral("0"));
            else
                QCOMPARE(value, QString());
            // Needed besides the comparisons above, since a Null also turns into an empty text and
            // would pass them.
            QVERIFY2(!rs->value(column).isNull(), qPrintable(column));
        }
        // Read back, the cleared row is the buffer it came from.
        CPatient again;
        again.RecSetGet(*rs);
        QCOMPARE(members(again), members(patient));
    }

    // A record just constructed differs from a cleared one: its dates are the zero date and not
    // the current time.
    void newRecordHoldsZeroDates()
    {
        const CPatient patient;
        QCOMPARE(patient.dNextExamDate, vbZeroDate());
        QCOMPARE(patient.dLastExamDate, vbZeroDate());
        QCOMPARE(patient.dUpDate, vbZeroDate());
        QCOMPARE(patient.ID, 0);
        QCOMPARE(patient.szName, QString());
    }

    // The limit is inclusive and follows the size in the table, 255 or 10. SQLite does not enforce
    // the size in TEXT(10), so the refusal has to come from the code above it.
    void putRefusesTooLongText_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("refused");

        QTest::newRow("name at its size") << "Name" << 255 << false;
        QTest::newRow("name one over") << "Name" << 256 << true;
        QTest::newRow("birth date at its size") << "BirthDay" << 10 << false;
        QTest::newRow("birth date one over") << "BirthDay" << 11 << true;
        QTest::newRow("hospital number one over") << "KalteNumber" << 256 << true;
        QTest::newRow("case label one over") << "AppName" << 256 << true;
    }

    // As the questionnaire's record does: the fields before the long text
    // hold their new values in the row being edited, and nothing is stored.
    void putRefusesTooLongText()
    {
        QFETCH(QString, column);
        QFETCH(int, length);
        QFETCH(bool, refused);
        // A column used in the data table needs an entry here; value() gives a null member pointer
        // for an unknown name, which must not be dereferenced.
        const QMap<QString, QString CPatient::*> texts = {
            {QStringLiteral("Name"), &CPatient::szName},
            {QStringLiteral("BirthDay"), &CPatient::szBirthDay},
            {QStringLiteral("KalteNumber"), &CPatient::szKalteNo},
            {QStringLiteral("AppName"), &CPatient::szAppName},
        };
        TestProgramFolder folder;
        auto conn = openFixture(folder, {caseSeven()});
        QVERIFY(conn);
        auto rs = openRow(*conn, 7);
        const QStringList before = rowTexts(*rs);
        CPatient patient;
        patient.RecSetGet(*rs);
        // The row holds 2, so this second change shows whether anything was stored: 1 after an
        // accepted text, still 2 after a refused one.
        patient.nSex = 1;
        // One character but three bytes in UTF-8, so the 255 accepted ones show that the size
        // counts characters.
        const QString text(length, u'字');
        patient.*texts.value(column) = text;

        int error = 0;
        try {
            patient.RecSetPut(*rs);
            // Skipped when RecSetPut throws, which leaves the edit pending in rs.
            rs->update();
        } catch (const DbError &e) {
            error = e.number;
        }
        // A second recordset sees what is stored, while rs still holds the unsaved edit.
        auto stored = openRow(*conn, 7);
        if (refused) {
            QCOMPARE(error, 3163);
            QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 7);
            QCOMPARE(rowTexts(*stored), before);
        } else {
            QCOMPARE(error, 0);
            QCOMPARE(stored->value(column).toString(), text);
            QCOMPARE(stored->value(QStringLiteral("Sex")).toInt(), 1);
        }
    }

    // The fields are written in column order, so a missing Post is met after TEL and before
    // Address1.
    void putStopsAtFirstFailingField()
    {
        TestProgramFolder folder;
        // A table that lacks Post.
        const QString file = folder.file(QStringLiteral("old.MDB"));
        QVERIFY(makeSqliteFile(file,
            {QStringLiteral("CREATE TABLE TPatient (ID INTEGER, ClinicCode TEXT, "
                            "KalteNumber TEXT, Ruby TEXT, Name TEXT, BirthDay TEXT, "
                            "Sex INTEGER, TEL TEXT, Address1 TEXT)")}));
        // Connected by hand because openFixture always creates the full table.
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(file));
        conn.open();
        auto rs = conn.openRecordset(
            QStringLiteral("SELECT * FROM TPatient"), {}, CursorType::Dynamic, LockType::Pessimistic);
        rs->addNew();
        CPatient patient = earlierPatient();
        try {
            patient.RecSetPut(*rs);
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.number, int(DbErrItemNotFound));
        }
        QCOMPARE(rs->value(QStringLiteral("TEL")).toString(), QStringLiteral("old"));
        // Address1 was never reached, so the new row still has Null there. update() is not called
        // and nothing is stored.
        QVERIFY(rs->value(QStringLiteral("Address1")).isNull());
    }
};

QTEST_MAIN(tst_CPatient)
#include "tst_CPatient.moc"
