/*
 * Exercises CImage, the record class for the TImage table, against small databases seeded for the
 * individual tests. A typical test creates a program folder, seeds it through makeMemberDb, puts a
 * fake clock and a fake message box in place, runs one CImage statement, then checks its result,
 * the stored rows, the pauses taken and the boxes shown. The failure tests share a table of
 * operations: runOp performs one, addOpRows supplies its box title and presetOf its result when it
 * never succeeds. Database and connection are reached through globals (gDataSource, gConn,
 * gConnState), so the fixtures must stand before the statement runs, and many tests end by
 * checking that the connection count is back at 0.
 */
#include "CImage.h"

#include "MemberDbFixture.h"
#include "Process.h"
#include "TImageFixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace platform;

namespace {

// Exactly midnight, because rows are matched on the full date and time: a row seeded as
// "2024-05-10" equals this value, while one at 09:00 on that day does not.
const QDateTime kStart(QDate(2024, 5, 10), QTime(0, 0));

// "yyyy-MM-dd" stands for midnight of that day.
QString dbDate(const QString &text)
{
    // Ten characters means a date without a time. "2024-05-10" becomes "2024-05-10 00:00:00",
    // while "2024-05-09 23:59:59" passes through unchanged.
    return text.size() == 10 ? text + QStringLiteral(" 00:00:00") : text;
}

QString seed(qint32 id, qint32 patient, const QString &date, qint32 sNo)
{
    // UpDate is quoted because the bare word is an SQL keyword. Its value is fixed, so a test that
    // looks at the stamp can tell a fresh one from the seeded one.
    return QStringLiteral("INSERT INTO TImage (ID, PatientID, ExamDate, SNo, \"UpDate\") "
                          "VALUES (%1, %2, '%3', %4, '2024-01-01 00:00:00')")
        .arg(id)
        .arg(patient)
        .arg(dbDate(date))
        .arg(sNo);
}

// "id|date|sno" rows of patient 7.
QStringList seeds(const QStringList &rows)
{
    QStringList statements;
    for (const QString &row : rows) {
        // A row must have all three parts, since they are indexed without a check.
        // "4|2024-06-01|1" becomes ID 4, midnight of 1 June and SNo 1.
        const QStringList parts = row.split(QLatin1Char('|'));
        statements << seed(parts[0].toInt(), 7, parts[1], parts[2].toInt());
    }
    return statements;
}

// Condenses the table to "ID:PatientID" texts, enough to see which rows were added, changed or
// removed. Expected lists are written in ascending ID order, even where the rows were seeded in
// another order.
QStringList keysAndPatients()
{
    QStringList result;
    const auto rows = tImageRows();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        result << QString::number(it.key()) + QLatin1Char(':') + tImageColumn(it.value(), QStringLiteral("PatientID"));
    return result;
}

// Passed through the test data as plain int, which is why the rows cast it and runOp and presetOf
// take an int.
enum Op { OpInsert, OpUpdate, OpRead, OpReadToBox, OpReadSNo, OpDelete };

// Each statement against row 5 of patient 7 on the start date.
qint32 runOp(int op, CImage &image, ItemDataBuffer &list)
{
    switch (op) {
    case OpInsert:
        // Key 6 leaves the seeded row 5 alone, so the insert cannot fail on a key already in use.
        image.ID = 6;
        image.nPatientID = 7;
        return image.Insert();
    case OpUpdate:
        // Update writes the whole buffer, key included, so ID has to be 5 here for the row to keep
        // its key. Patient 77 makes the change visible.
        image.ID = 5;
        image.nPatientID = 77;
        return image.Update(5);
    case OpRead:
        return image.Read(5);
    case OpReadToBox:
        return image.ReadToBox(7, list, 1, kStart);
    case OpReadSNo:
        return image.ReadSNo(7, kStart);
    case OpDelete:
        return image.Delete(5);
    }
    // Reached only when op is none of the enumerators, as each of them returns from its own case.
    return -99;
}

// Takes a callback so that two data functions can share one list of operations while declaring
// different columns; the one for the unopened database ignores the title. Each title stops at the
// opening bracket, and the test adds the table name and the closing one. The three reading
// operations have the same title.
void addOpRows(const std::function<void(const char *, int, const QString &)> &row)
{
    row("Insert", OpInsert, QStringLiteral("レコード追加エラー（"));
    row("Update", OpUpdate, QStringLiteral("レコード更新エラー（"));
    row("Read", OpRead, QStringLiteral("レコード読取エラー（"));
    row("ReadToBox", OpReadToBox, QStringLiteral("レコード読取エラー（"));
    row("ReadSNo", OpReadSNo, QStringLiteral("レコード読取エラー（"));
    row("Delete", OpDelete, QStringLiteral("レコード削除エラー（"));
}

// The result expected when a statement gives up. ReadSNo returns a number instead of a status, and
// 0 already means that no row was found, so its failure value is -1.
qint32 presetOf(int op)
{
    switch (op) {
    case OpRead:
    case OpReadToBox:
        return CImage::StatusReadFailed;
    case OpReadSNo:
        return -1;
    default:
        return CImage::StatusWriteFailed;
    }
}

} // namespace

// QtTest runs init and cleanup around each data row, not just around each test function. A slot
// whose name ends in _data supplies the rows for the slot of the same name.
class tst_CImage : public QObject
{
    Q_OBJECT
private:
    // Counts calls of the end-process handler. The tests expect one call when the database does
    // not open and none when only a query fails.
    int m_ended = 0;

private slots:
    void init()
    {
        m_ended = 0;
        // Counting takes the place of ending the process, so a test can go on and check what
        // happened after the call.
        setEndProcessHandler([this](int) { ++m_ended; });
    }
    // Runs even when a failed check has left the test early, so the handler, which captures this
    // object, does not stay installed for the next one.
    void cleanup()
    {
        resetSlots();
        setEndProcessHandler(nullptr);
    }

    // Valid slots are 0 to 8. The last two rows are the ends of the qint16 range.
    void slotIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("last") << 8 << true;
        QTest::newRow("one past") << 9 << false;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("lowest") << -32768 << false;
        QTest::newRow("highest") << 32767 << false;
    }
    void slotIndex()
    {
        QFETCH(int, index);
        QFETCH(bool, inRange);
        CImage image;
        // Every slot starts with its own values, so a write that lands in the wrong slot shows up
        // in the comparisons below.
        for (int i = 0; i < CImage::SlotCount; ++i) {
            image.SetImgPath(i, QStringLiteral("p%1").arg(i));
            image.SetReverseUD(i, 10 + i);
            image.SetReverseLR(i, 20 + i);
            // 100000 does not fit in 16 bits, so rotation has to be held in a wider type.
            image.SetRotate(i, 100000 + i);
        }
        const auto n = qint16(index);
        image.SetImgPath(n, QStringLiteral("new"));
        image.SetReverseUD(n, -1);
        image.SetReverseLR(n, -2);
        image.SetRotate(n, -3);
        // Outside the range a setter changes nothing and a getter gives an empty text or 0. There
        // is no error to catch.
        QCOMPARE(image.ImgPath(n), inRange ? QStringLiteral("new") : QString());
        QCOMPARE(image.ReverseUD(n), inRange ? -1 : 0);
        QCOMPARE(image.ReverseLR(n), inRange ? -2 : 0);
        QCOMPARE(image.Rotate(n), inRange ? -3 : 0);
        // With an index out of range nothing is skipped, so all slots are checked for stray
        // writes.
        for (int i = 0; i < CImage::SlotCount; ++i) {
            if (i == index)
                continue;
            QCOMPARE(image.ImgPath(i), QStringLiteral("p%1").arg(i));
            QCOMPARE(image.Rotate(i), 100000 + i);
        }
    }

    void clearBuffer()
    {
        // A clock that stands still lets the dates be compared exactly: ClearBuffer sets both of
        // them to the current time, not to a null date.
        FakeClock clock(QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
        CImage image;
        image.ID = 4;
        image.nPatientID = 5;
        image.nSNo = 6;
        // Each of the four arrays is filled at a different slot, first and last included, so
        // clearing only part of an array would be noticed.
        image.SetImgPath(8, QStringLiteral("x"));
        image.SetReverseUD(0, 1);
        image.SetReverseLR(4, 1);
        image.SetRotate(2, 90);
        image.ClearBuffer();
        QCOMPARE(image.ID, 0);
        QCOMPARE(image.nPatientID, 0);
        QCOMPARE(image.nSNo, 0);
        QCOMPARE(image.ImgPath(8), QString());
        QCOMPARE(image.ReverseUD(0), 0);
        QCOMPARE(image.ReverseLR(4), 0);
        QCOMPARE(image.Rotate(2), 0);
        QCOMPARE(image.dExamDate, clock.current);
        QCOMPARE(image.dUpDate, clock.current);
    }

    void roundTripKeepsTheRow()
    {
        TestProgramFolder folder;
        QStringList columns
            = {QStringLiteral("ID"), QStringLiteral("PatientID"), QStringLiteral("ExamDate"), QStringLiteral("SNo")};
        QStringList values
            = {QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("'2024-05-10 08:30:00'"), QStringLiteral("3")};
        // Columns count from 1 and slots from 0, so ImgPath9 is slot 8. The values differ by
        // column: for i = 3 they are 1, -3 and 300270, which would reveal columns that were
        // swapped or shifted.
        for (int i = 1; i <= 9; ++i) {
            columns << QStringLiteral("ImgPath%1").arg(i) << QStringLiteral("ReverseUD%1").arg(i)
                    << QStringLiteral("ReverseLR%1").arg(i) << QStringLiteral("Rotate%1").arg(i);
            values << QStringLiteral("'C:\\画像\\症例%1.jpg'").arg(i) << QString::number(i % 2) << QString::number(-i)
                   << QString::number(i * 100000 + 270);
        }
        columns << QStringLiteral("\"UpDate\"");
        values << QStringLiteral("'2024-05-11 12:00:00'");
        QVERIFY(!makeMemberDb(folder,
            {tImageDdl(),
                QStringLiteral("INSERT INTO TImage (%1) VALUES (%2)")
                    .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')))})
                     .isEmpty());
        // The clock stands at the row's own UpDate value. A stamp taken during Insert then equals
        // the stored one, and the whole row can be compared.
        FakeClock clock(QDateTime(QDate(2024, 5, 11), QTime(12, 0)));
        const QStringList before = tImageRows().value(12);
        // Four leading columns, nine slots of four columns each and UpDate make 4 + 36 + 1 = 41.
        QCOMPARE(before.size(), 41);

        CImage image;
        QCOMPARE(image.Read(12), qint16(0));
        QCOMPARE(image.ImgPath(8), QStringLiteral("C:\\画像\\症例9.jpg"));
        QCOMPARE(image.Rotate(8), 900270);
        QCOMPARE(image.ReverseLR(2), -3);
        QCOMPARE(image.dExamDate, QDateTime(QDate(2024, 5, 10), QTime(8, 30)));
        // Without an argument Delete uses the ID that Read put in the buffer, 12. It must leave
        // the rest of the buffer alone, because Insert writes the row back from it.
        QCOMPARE(image.Delete(), qint16(0));
        QVERIFY(tImageRows().isEmpty());
        QCOMPARE(image.Insert(), qint16(0));
        QCOMPARE(tImageRows().value(12), before);
    }

    void recSetPutStampsTheClock()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {tImageDdl(), seed(1, 7, QStringLiteral("2024-05-10"), 1)}).isEmpty());
        FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(9, 30, 15)));
        CImage image;
        QCOMPARE(image.Read(1), qint16(0));
        // A date far from the clock's shows which one is written: the row gets the clock's time,
        // and the buffer keeps 2001 even after the update.
        image.dUpDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
        QCOMPARE(image.Update(), qint16(0));
        QCOMPARE(tImageColumn(tImageRows().value(1), QStringLiteral("UpDate")), QStringLiteral("2024-06-01 09:30:15"));
        QCOMPARE(image.dUpDate, QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    }

    // An older table (no Rotate9) and a row with Nulls and a stray text.
    void failingColumnsAreSkipped()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder,
            {tImageDdl(false),
                QStringLiteral("INSERT INTO TImage (ID, PatientID, ExamDate, SNo, ImgPath1, "
                               "ImgPath2, ReverseUD3, Rotate1, Rotate8, \"UpDate\") VALUES "
                               "(3, NULL, NULL, 4, 'a', NULL, 'x', NULL, 8, "
                               "'2024-02-02 02:02:02')")})
                     .isEmpty());
        FakeClock clock;
        const QDateTime kept(QDate(1999, 9, 9), QTime(9, 9));
        CImage image;
        // These earlier values reveal what Read leaves alone. Patient, exam date, ReverseUD3,
        // Rotate1 and the absent Rotate9 keep them, while the Null ImgPath2 overwrites "old" with
        // an empty text. Columns with usable values are still read, so one bad column does not
        // stop the rest.
        image.nPatientID = 55;
        image.dExamDate = kept;
        image.SetImgPath(1, QStringLiteral("old"));
        image.SetReverseUD(2, 5);
        image.SetRotate(0, 6);
        image.SetRotate(8, 7);
        QCOMPARE(image.Read(3), qint16(0));
        QCOMPARE(image.ID, 3);
        QCOMPARE(image.nPatientID, 55);
        QCOMPARE(image.dExamDate, kept);
        QCOMPARE(image.nSNo, 4);
        QCOMPARE(image.ImgPath(0), QStringLiteral("a"));
        QCOMPARE(image.ImgPath(1), QString()); // a Null text reads as empty
        QCOMPARE(image.ReverseUD(2), qint16(5));
        QCOMPARE(image.Rotate(0), 6);
        QCOMPARE(image.Rotate(7), 8);
        QCOMPARE(image.Rotate(8), 7);
        QCOMPARE(image.dUpDate, QDateTime(QDate(2024, 2, 2), QTime(2, 2, 2)));

        // Writing to the older table passes over the column it lacks.
        image.ID = 4;
        QCOMPARE(image.Insert(), qint16(0));
        const QStringList row = tImageRows().value(4);
        QCOMPARE(tImageColumn(row, QStringLiteral("Rotate8")), QStringLiteral("8"));
        // The row read had a Null patient; 55 is the buffer's earlier value, now written out.
        QCOMPARE(tImageColumn(row, QStringLiteral("PatientID")), QStringLiteral("55"));
        // The helper's answer for a column that the table does not have.
        QCOMPARE(tImageColumn(row, QStringLiteral("Rotate9")), QStringLiteral("<missing>"));
    }

    void readMissingRowClearsTheBuffer()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {tImageDdl(), seed(1, 7, QStringLiteral("2024-05-10"), 1)}).isEmpty());
        FakeClock clock;
        HookPrompt prompt;
        CImage image;
        image.ID = 9;
        image.SetImgPath(0, QStringLiteral("x"));
        QCOMPARE(image.Read(2), qint16(CImage::StatusReadFailed));
        QCOMPARE(image.ID, 0);
        QCOMPARE(image.ImgPath(0), QString());
        QCOMPARE(image.dExamDate, clock.current);
        // Finding no row is an ordinary outcome, not a failure to retry: no box appears and no
        // time is spent waiting.
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(clock.pauses.isEmpty());
        QCOMPARE(gConnState.count, 0);
    }

    void updateAndDeleteKeys_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("argument"); // -1: omitted
        QTest::addColumn<int>("memberId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rows");
        const QStringList untouched = {QStringLiteral("1:10"), QStringLiteral("2:20")};
        // No argument, so the member ID 2 picks the row and only its patient changes.
        QTest::newRow("update by member") << int(OpUpdate) << -1 << 2 << 0 << QStringList {"1:10", "2:77"};
        // The buffer, key included, replaces the row named by the argument.
        QTest::newRow("update by argument") << int(OpUpdate) << 1 << 5 << 0 << QStringList {"2:20", "5:77"};
        QTest::newRow("update no row") << int(OpUpdate) << 9 << 2 << 2104 << untouched;
        QTest::newRow("update member no row") << int(OpUpdate) << -1 << 9 << 2104 << untouched;
        QTest::newRow("delete by member") << int(OpDelete) << -1 << 2 << 0 << QStringList {"1:10"};
        // The argument wins over the member: row 1 goes, although the buffer holds ID 2.
        QTest::newRow("delete by argument") << int(OpDelete) << 1 << 2 << 0 << QStringList {"2:20"};
        QTest::newRow("delete no row") << int(OpDelete) << 9 << 2 << 2104 << untouched;
    }
    void updateAndDeleteKeys()
    {
        QFETCH(int, op);
        QFETCH(int, argument);
        QFETCH(int, memberId);
        QFETCH(int, status);
        QFETCH(QStringList, rows);
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder,
            {tImageDdl(), QStringLiteral("INSERT INTO TImage (ID, PatientID) VALUES (1, 10)"),
                QStringLiteral("INSERT INTO TImage (ID, PatientID) VALUES (2, 20)")})
                     .isEmpty());
        FakeClock clock;
        HookPrompt prompt;
        CImage image;
        image.ID = memberId;
        image.nPatientID = 77;
        // An empty optional makes the call fall back on image.ID; a given key chooses the row by
        // itself.
        const std::optional<qint32> key = argument < 0 ? std::nullopt : std::optional<qint32>(argument);
        QCOMPARE(op == OpUpdate ? image.Update(key) : image.Delete(key), qint16(status));
        QCOMPARE(keysAndPatients(), rows);
        // The buffer's own key stays as it was, even when the argument named another row or the
        // row was deleted.
        QCOMPARE(image.ID, memberId);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(clock.pauses.isEmpty());
        QCOMPARE(gConnState.count, 0);
    }

    // An item's text is the date and the SNo, and its data is the row's ID. Items are sorted by
    // date and SNo, whatever the order of insertion. Mode 1 adds one entry for the next image of
    // the start date, with data -1 and the highest SNo plus one: with 1 and 2 present it is
    // "2024/05/10-3|-1". It stands after the start date's rows and before later ones. Mode 0
    // leaves it out.
    void readToBox_data()
    {
        QTest::addColumn<QStringList>("rows"); // "id|date|sno" of patient 7, in insertion order
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("items"); // "text|item data"
        QTest::newRow("no rows") << QStringList() << 1 << QStringList {"2024/05/10-1|-1"};
        QTest::newRow("earlier only") << QStringList {"1|2024-05-01|1", "2|2024-05-01|2", "3|2024-05-09 23:59:59|1"}
                                      << 1
                                      << QStringList {
                                             "2024/05/01-1|1", "2024/05/01-2|2", "2024/05/09-1|3", "2024/05/10-1|-1"};
        const QStringList around = {"4|2024-06-01|1", "3|2024-05-10|2", "1|2024-05-01|1", "2|2024-05-10|1"};
        QTest::newRow("start date between, mode 1")
            << around << 1
            << QStringList {"2024/05/01-1|1", "2024/05/10-1|2", "2024/05/10-2|3", "2024/05/10-3|-1", "2024/06/01-1|4"};
        QTest::newRow("start date between, mode 0")
            << around << 0 << QStringList {"2024/05/01-1|1", "2024/05/10-1|2", "2024/05/10-2|3", "2024/06/01-1|4"};
        QTest::newRow("start date last, mode 1")
            << QStringList {"1|2024-05-01|1", "2|2024-05-10|1", "3|2024-05-10|2"} << 1
            << QStringList {"2024/05/01-1|1", "2024/05/10-1|2", "2024/05/10-2|3", "2024/05/10-3|-1"};
        QTest::newRow("start date last, mode 0") << QStringList {"2|2024-05-10|1", "3|2024-05-10|2"} << 0
                                                 << QStringList {"2024/05/10-1|2", "2024/05/10-2|3"};
        QTest::newRow("later only") << QStringList {"1|2024-06-01|1", "2|2024-06-02|1"} << 1
                                    << QStringList {"2024/05/10-1|-1", "2024/06/01-1|1", "2024/06/02-1|2"};
        // The same day with a time of day is later than the start date itself.
        QTest::newRow("same day with a time")
            << QStringList {"1|2024-05-10 09:00:00|1"} << 1 << QStringList {"2024/05/10-1|-1", "2024/05/10-1|1"};
    }
    void readToBox()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, mode);
        QFETCH(QStringList, items);
        TestProgramFolder folder;
        // A row of another patient on the start date must not show.
        QVERIFY(
            !makeMemberDb(folder, QStringList {tImageDdl(), seed(99, 8, QStringLiteral("2024-05-10"), 9)} + seeds(rows))
                 .isEmpty());
        FakeClock clock;
        HookPrompt prompt;
        CImage image;
        ItemDataBuffer list;
        // ReadToBox has to empty the list before filling it, or this item would show up in the
        // comparison.
        list.addItem(QStringLiteral("left over"), 0);
        QCOMPARE(image.ReadToBox(7, list, qint16(mode), kStart), qint16(0));
        QStringList shown;
        for (const auto &item : list.items)
            shown << item.text + QLatin1Char('|') + QString::number(item.itemData);
        QCOMPARE(shown, items);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(gConnState.count, 0);
    }

    // The result is the highest SNo, not the last one inserted or the number of rows, and 0 when
    // nothing matches.
    void readSNo_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("highest");
        QTest::newRow("none") << QStringList {seed(1, 7, QStringLiteral("2024-05-11"), 4)} << 0;
        QTest::newRow("1, 3, 2") << seeds({"1|2024-05-10|1", "2|2024-05-10|3", "3|2024-05-10|2"}) << 3;
        // Only the first row matches both patient and date. The 8 belongs to the next day, the 9
        // to another patient, and the 7 to 09:00, which is not equal to the midnight asked for.
        QTest::newRow("other dates and patients")
            << QStringList {seed(1, 7, QStringLiteral("2024-05-10"), 1), seed(2, 7, QStringLiteral("2024-05-11"), 8),
                   seed(3, 8, QStringLiteral("2024-05-10"), 9), seed(4, 7, QStringLiteral("2024-05-10 09:00:00"), 7)}
            << 1;
    }
    void readSNo()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, highest);
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, QStringList {tImageDdl()} + statements).isEmpty());
        FakeClock clock;
        HookPrompt prompt;
        CImage image;
        QCOMPARE(image.ReadSNo(7, kStart), highest);
        QVERIFY(prompt.shown.isEmpty());
    }

    void deletePatientData_data()
    {
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<bool>("dbMissing");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("rows");
        // Having nothing to delete still counts as success.
        QTest::newRow("no rows of the patient") << true << false << true << QStringList {"3:8"};
        QTest::newRow("rows of the patient") << true << false << true << QStringList {"3:8"};
        // A failing statement is no success, and is not retried or shown.
        QTest::newRow("no table") << false << false << false << QStringList();
        // Nothing was deleted, so it is no success either.
        QTest::newRow("database missing") << true << true << false << QStringList {"1:7", "2:7", "3:8"};
    }
    void deletePatientData()
    {
        QFETCH(bool, withTable);
        QFETCH(bool, dbMissing);
        QFETCH(bool, result);
        QFETCH(QStringList, rows);
        TestProgramFolder folder;
        QStringList statements;
        if (withTable) {
            statements << tImageDdl() << seed(3, 8, QStringLiteral("2024-05-10"), 1);
            // The choice hangs on the row's tag text, so renaming that row means changing it here
            // too.
            if (QByteArray(QTest::currentDataTag()) != "no rows of the patient")
                statements << seed(1, 7, QStringLiteral("2024-05-10"), 1)
                           << seed(2, 7, QStringLiteral("2024-05-11"), 1);
        }
        const QString file = makeMemberDb(folder, statements);
        QVERIFY(!file.isEmpty());
        // Only the data source is redirected. The seeded file stays in the folder, so the test can
        // look at its rows afterwards.
        if (dbMissing)
            gDataSource = QStringLiteral("Data Source=") + folder.file(QStringLiteral("missing.MDB"));
        FakeClock clock;
        HookPrompt prompt;
        CImage image;
        QCOMPARE(image.DeletePatientData(7), result);
        // Unlike the statements in runOp, this one does not wait and try again after a failure.
        QVERIFY(clock.pauses.isEmpty());
        QCOMPARE(prompt.shown.size(), dbMissing ? 1 : 0); // only the connection's own box
        QCOMPARE(m_ended, dbMissing ? 1 : 0);
        QCOMPARE(gConnState.count, 0);
        // keysAndPatients reads through the data source as well, so it has to point at the real
        // file again first.
        if (dbMissing)
            gDataSource = QStringLiteral("Data Source=") + file;
        if (withTable)
            QCOMPARE(keysAndPatients(), rows);
    }

    // TImage missing: every statement fails at its query.
    void failingQueryRetriesThenAsks_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("title");
        addOpRows([](const char *name, int op, const QString &title) { QTest::newRow(name) << op << title; });
    }
    void failingQueryRetriesThenAsks()
    {
        QFETCH(int, op);
        QFETCH(QString, title);
        TestProgramFolder folder;
        // No statements are passed, so the database opens but has no TImage.
        QVERIFY(!makeMemberDb(folder).isEmpty());
        HookClock clock;
        HookPrompt prompt;
        // The first box is answered with Retry, which fails once more and brings up the second;
        // Cancel there ends the statement with its preset result.
        prompt.answers << vbRetry << vbCancel;
        CImage image;
        ItemDataBuffer list;
        list.addItem(QStringLiteral("left over"), 0);
        QCOMPARE(runOp(op, image, list), presetOf(op));
        // Ten silent tries a second apart; a Retry that fails again asks at once.
        QCOMPARE(clock.pauses, QList<int>(10, 1000));
        QCOMPARE(prompt.shown.size(), 2);
        // The text is the error number in angle brackets, the error message, a blank line and the
        // title with the table name. The dot must match line breaks too, as a message may run over
        // several lines.
        const QRegularExpression text(
            QStringLiteral("^<\\d+> .+\r\n\r\n") + QRegularExpression::escape(title) + QStringLiteral("TImage）$"),
            QRegularExpression::DotMatchesEverythingOption);
        for (const MessageBoxRequest &box : prompt.shown) {
            QCOMPARE(box.title, QStringLiteral("エラー"));
            QCOMPARE(box.style, vbRetryCancel | vbExclamation);
            QVERIFY2(text.match(box.text).hasMatch(), qPrintable(box.text));
        }
        QCOMPARE(gConnState.count, 0);
        // Giving up must also let go of the connection, not just bring its count back to 0.
        QVERIFY(!gConn);
        QCOMPARE(m_ended, 0);
        // The list is emptied even though the read failed, so entries of an earlier patient cannot
        // remain in it.
        if (op == OpReadToBox)
            QVERIFY(list.items.isEmpty());
    }

    // The cause clears during the silent tries or while the box is up.
    void retryRepeatsTheFailedStep_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("fixAtPause"); // 0: while the box is shown
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("rows");
        const struct
        {
            const char *name;
            Op op;
            int result;
            QStringList rows;
        } ops[] = {
            {"Insert", OpInsert, 0, {"5:7", "6:7"}},
            {"Update", OpUpdate, 0, {"5:77"}},
            {"Read", OpRead, 0, {"5:7"}},
            {"ReadToBox", OpReadToBox, 0, {"5:7"}},
            {"ReadSNo", OpReadSNo, 4, {"5:7"}},
            {"Delete", OpDelete, 0, {}},
        };
        for (const auto &o : ops) {
            QTest::addRow("%s, third pause", o.name) << int(o.op) << 3 << o.result << o.rows;
            QTest::addRow("%s, at the box", o.name) << int(o.op) << 0 << o.result << o.rows;
        }
    }
    void retryRepeatsTheFailedStep()
    {
        QFETCH(int, op);
        QFETCH(int, fixAtPause);
        QFETCH(int, result);
        QFETCH(QStringList, rows);
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder).isEmpty());
        // Works through gConn, so the statement has to keep its connection open during the pauses
        // and while the box is up.
        auto fix = [] {
            gConn->execute(tImageDdl());
            gConn->execute(seed(5, 7, QStringLiteral("2024-05-10"), 4));
        };
        HookClock clock;
        HookPrompt prompt;
        if (fixAtPause > 0) {
            // The fix comes during the third pause, so the fourth try succeeds and no box is
            // needed.
            clock.onPause = [&](int count) {
                if (count == fixAtPause)
                    fix();
            };
        } else {
            prompt.onBox = fix;
            prompt.answers << vbRetry;
        }
        CImage image;
        ItemDataBuffer list;
        QCOMPARE(runOp(op, image, list), result);
        // In the other case all ten pauses pass first. The Retry then succeeds at once, without
        // adding an eleventh.
        QCOMPARE(clock.pauses.size(), fixAtPause > 0 ? fixAtPause : 10);
        QCOMPARE(prompt.shown.size(), fixAtPause > 0 ? 0 : 1);
        QCOMPARE(keysAndPatients(), rows);
        QCOMPARE(gConnState.count, 0);
        if (op == OpRead)
            QCOMPARE(image.nSNo, 4);
        if (op == OpReadToBox)
            QCOMPARE(list.items.size(), 2); // row 5, then the next one of the start date
    }

    // A key the table holds already fails at the row's update; Retry tries
    // that update again, not the whole statement.
    void insertWithKeyInUse_data()
    {
        QTest::addColumn<bool>("clearAtBox");
        QTest::newRow("cancel") << false;
        QTest::newRow("cleared, then retry") << true;
    }
    void insertWithKeyInUse()
    {
        QFETCH(bool, clearAtBox);
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {tImageDdl(), seed(5, 7, QStringLiteral("2024-05-10"), 4)}).isEmpty());
        HookClock clock;
        HookPrompt prompt;
        if (clearAtBox) {
            // Removes the row in the way while the box is up, so the repeated update finds key 5
            // free and stores patient 77.
            prompt.onBox = [] { gConn->execute(QStringLiteral("DELETE FROM TImage WHERE ID=5")); };
            prompt.answers << vbRetry;
        }
        CImage image;
        image.ID = 5;
        image.nPatientID = 77;
        // In the cancel case no answer is queued, and the single box is expected to end the insert
        // as failed, with row 5 still belonging to patient 7.
        QCOMPARE(image.Insert(), qint16(clearAtBox ? 0 : 2104));
        QCOMPARE(clock.pauses, QList<int>(10, 1000));
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.last().text.endsWith(QStringLiteral("\r\n\r\nレコード追加エラー（TImage）")));
        QCOMPARE(keysAndPatients(), QStringList {clearAtBox ? QStringLiteral("5:77") : QStringLiteral("5:7")});
        QCOMPARE(gConnState.count, 0);
    }

    // The database does not open: the connection asks on its own, and the
    // statement gives its preset result without a word of its own.
    void databaseDoesNotOpen_data()
    {
        QTest::addColumn<int>("op");
        addOpRows([](const char *name, int op, const QString &) { QTest::newRow(name) << op; });
    }
    void databaseDoesNotOpen()
    {
        QFETCH(int, op);
        TestProgramFolder folder;
        // No file of this name is created, so the failure comes before any statement reaches a
        // table.
        gDataSource = QStringLiteral("Data Source=") + folder.file(QStringLiteral("missing.MDB"));
        HookClock clock;
        HookPrompt prompt;
        CImage image;
        ItemDataBuffer list;
        list.addItem(QStringLiteral("left over"), 0);
        QCOMPARE(runOp(op, image, list), presetOf(op));
        QCOMPARE(prompt.shown.size(), 1);
        // This opening marks the connection's own box; a failing statement's text starts with a
        // number in angle brackets instead.
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("[Error:")));
        // The silent tries belong to failing statements. A database that does not open is not
        // tried again, and the end-process handler is called once.
        QVERIFY(clock.pauses.isEmpty());
        QCOMPARE(m_ended, 1);
        // Clearing the list does not depend on the connection: it is empty even when nothing could
        // be opened.
        if (op == OpReadToBox)
            QVERIFY(list.items.isEmpty());
        QCOMPARE(gConnState.count, 0);
    }
};

// The class with Q_OBJECT is declared in this source and not in a header, so its generated moc
// code has to be included after it.
QTEST_MAIN(tst_CImage)
#include "tst_CImage.moc"
