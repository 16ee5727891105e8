/*
 * Checks that CContact keeps three texts and a date in the TImage row with ID 0, in ImgPath1 to
 * ImgPath3 and ExamDate. Each test builds a member database, calls Read or Save, and compares the
 * returned status, the members and the table as given by tImageRows. Save stamps the date from the
 * clock, so a fake clock must be in place before it runs. A failing statement is repeated with
 * pauses before a prompt appears, which the last test observes through hooks.
 */
#include "CContact.h"

#include "CImage.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "TImageFixture.h"

#include <QTest>

using namespace platform;

namespace {

// SNo, ImgPath4 and Rotate9 hold values other than the defaults so that a Save which overwrites or
// resets them is noticed.
const QString kContactRow = QStringLiteral(
    "INSERT INTO TImage (ID, PatientID, ExamDate, SNo, ImgPath1, ImgPath2, ImgPath3, ImgPath4, Rotate9, \"UpDate\") "
    "VALUES (0, 0, '2024-04-01 10:20:30', 5, 'みどり歯科', '担当 花子', 'hanako@example.jp', 'x', 90, "
    "'2024-04-01 10:20:30')");

} // namespace

class tst_CContact : public QObject
{
    Q_OBJECT
private:
    int m_ended = 0;

private slots:
    void init()
    {
        m_ended = 0;
        // Requests to end the process are counted here instead of being acted on, so a test can
        // assert that none was made.
        setEndProcessHandler([this](int) { ++m_ended; });
    }
    void cleanup()
    {
        resetSlots();
        // The handler captured this test object, so it must not stay installed after the test.
        setEndProcessHandler(nullptr);
    }

    void roundTripKeepsTheRow()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {tImageDdl(), kContactRow}).isEmpty());
        // Save writes the current time into the row. The clock is set to the stored date, which
        // lets the whole row be compared for equality afterwards.
        FakeClock clock(QDateTime(QDate(2024, 4, 1), QTime(10, 20, 30)));
        const QStringList before = tImageRows().value(0);
        CContact contact;
        QCOMPARE(contact.Read(), qint16(0));
        QCOMPARE(contact.szClinic, QStringLiteral("みどり歯科"));
        QCOMPARE(contact.szTanto, QStringLiteral("担当 花子"));
        QCOMPARE(contact.szMail, QStringLiteral("hanako@example.jp"));
        QCOMPARE(contact.dExamDate, clock.current);
        QCOMPARE(contact.Save(), qint16(0));
        QCOMPARE(tImageRows().value(0), before);
        // One row means that Save updated row 0 and did not add a second one.
        QCOMPARE(tImageRows().size(), 1);
    }

    void firstSaveAddsRowZero()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder, {tImageDdl()}).isEmpty());
        FakeClock clock(QDateTime(QDate(2024, 6, 2), QTime(8, 0, 1)));
        CContact contact;
        contact.szMail = QStringLiteral("old");
        // With the table present but no row 0, Read reports failure, empties the texts and sets
        // the date to the current time. This differs from a failing statement, which leaves the
        // texts alone.
        QCOMPARE(contact.Read(), qint16(CImage::StatusReadFailed));
        QCOMPARE(contact.szMail, QString());
        QCOMPARE(contact.dExamDate, clock.current);

        // Blanks around the texts are kept; only the window's emptiness test trims.
        contact.szClinic = QStringLiteral("  医院 ");
        contact.szTanto = QStringLiteral("担当");
        QCOMPARE(contact.Save(), qint16(0));
        const auto rows = tImageRows();
        // The added row must get ID 0, since that is the row Read looks for.
        QCOMPARE(rows.keys(), QList<qint32> {0});
        const QStringList row = rows.value(0);
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath1")), QStringLiteral("  医院 "));
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath2")), QStringLiteral("担当"));
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath3")), QString());
        QCOMPARE(tImageColumn(row, QStringLiteral("ExamDate")), QStringLiteral("2024-06-02 08:00:01"));
        QCOMPARE(tImageColumn(row, QStringLiteral("UpDate")), QStringLiteral("2024-06-02 08:00:01"));
        // Every other column keeps the table's default.
        QCOMPARE(tImageColumn(row, QStringLiteral("SNo")), QStringLiteral("0"));
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath9")), QString());
        QCOMPARE(tImageColumn(row, QStringLiteral("Rotate9")), QStringLiteral("0"));
    }

    void saveTouchesOnlyItsColumns()
    {
        TestProgramFolder folder;
        // Row 3 is an ordinary neighbour; its ImgPath1 must survive, which proves that the update
        // is limited to ID 0.
        QVERIFY(!makeMemberDb(
            folder, {tImageDdl(), kContactRow, QStringLiteral("INSERT INTO TImage (ID, ImgPath1) VALUES (3, 'image')")})
                     .isEmpty());
        FakeClock clock(QDateTime(QDate(2024, 7, 1), QTime(7, 0)));
        CContact contact;
        contact.szClinic = QStringLiteral("新医院");
        // An empty text has to replace the stored one, not be taken as "leave unchanged".
        contact.szTanto = QStringLiteral("");
        contact.szMail = QStringLiteral("a@b.jp");
        QCOMPARE(contact.Save(), qint16(0));
        const auto rows = tImageRows();
        QCOMPARE(rows.keys(), (QList<qint32> {0, 3}));
        const QStringList row = rows.value(0);
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath1")), QStringLiteral("新医院"));
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath2")), QString());
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath3")), QStringLiteral("a@b.jp"));
        QCOMPARE(tImageColumn(row, QStringLiteral("ImgPath4")), QStringLiteral("x"));
        QCOMPARE(tImageColumn(row, QStringLiteral("SNo")), QStringLiteral("5"));
        QCOMPARE(tImageColumn(row, QStringLiteral("Rotate9")), QStringLiteral("90"));
        QCOMPARE(tImageColumn(row, QStringLiteral("ExamDate")), QStringLiteral("2024-07-01 07:00:00"));
        QCOMPARE(tImageColumn(rows.value(3), QStringLiteral("ImgPath1")), QStringLiteral("image"));
        // Save also sets the member, so object and row carry the same date without another Read.
        QCOMPARE(contact.dExamDate, clock.current);
    }

    // Null texts read as empty; a Null date keeps the member's value.
    void nullColumnsAreSkipped()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder,
            {tImageDdl(false),
                QStringLiteral("INSERT INTO TImage (ID, ImgPath1, ImgPath2, ExamDate) "
                               "VALUES (0, NULL, 'b', NULL)")})
                     .isEmpty());
        FakeClock clock;
        CContact contact;
        const QDateTime kept(QDate(2000, 2, 2), QTime(2, 2));
        contact.szClinic = QStringLiteral("old");
        contact.dExamDate = kept;
        // A Null is no failure here: Read still returns 0 and goes on to the columns after it.
        QCOMPARE(contact.Read(), qint16(0));
        QCOMPARE(contact.szClinic, QString());
        QCOMPARE(contact.szTanto, QStringLiteral("b"));
        QCOMPARE(contact.dExamDate, kept);
    }

    void failingStatementRetriesThenAsks_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::newRow("Read") << false << int(CImage::StatusReadFailed)
                              << QStringLiteral("レコード読取エラー（TImage）");
        QTest::newRow("Save") << true << int(CImage::StatusWriteFailed)
                              << QStringLiteral("レコード更新エラー（TImage）");
    }
    void failingStatementRetriesThenAsks()
    {
        QFETCH(bool, save);
        QFETCH(int, status);
        QFETCH(QString, title);
        TestProgramFolder folder;
        // No table definition is passed, so TImage does not exist and the statements of both Read
        // and Save fail.
        QVERIFY(!makeMemberDb(folder).isEmpty());
        HookClock clock;
        HookPrompt prompt;
        CContact contact;
        contact.szClinic = QStringLiteral("kept");
        QCOMPARE(save ? contact.Save() : contact.Read(), qint16(status));
        QCOMPARE(contact.szClinic, QStringLiteral("kept"));
        // Ten pauses of 1000 are expected before the prompt. The parentheses matter: they build a
        // list of ten equal entries, where braces would give the two entries 10 and 1000.
        QCOMPARE(clock.pauses, QList<int>(10, 1000));
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        // Only the end of the message is compared, as the part before the blank line is the
        // error's own text.
        QVERIFY(prompt.last().text.endsWith(QStringLiteral("\r\n\r\n") + title));
        // The connection count must be back at 0, so the failing path has to release what it
        // opened.
        QCOMPARE(gConnState.count, 0);
        QCOMPARE(m_ended, 0);
    }
};

QTEST_MAIN(tst_CContact)
#include "tst_CContact.moc"
