/*
 * Runs the clinic-code window against a temporary member database and checks what a save, a
 * refused save, a cancel and the Enter key leave behind. Each database case fills the tables
 * through patientTable(), drives the text box and buttons with typeText() and mouse clicks, then
 * reads the file again with readBack(). Results are compared in several places that have to agree:
 * the TClinicCode row, the patient rows, the global gClinicCode, the message shown and the
 * closedToEntry signal. The globals are set up in init() and torn down in cleanup(), so a window
 * has to be constructed after init() has filled gClinicCode.
 */
#include "ADODBMain.h"
#include "DFrmClinicCode.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

namespace {

// The same value is written out as '111111' in the SQL of patientTable(), and init() puts it into
// gClinicCode. All of these have to change together, because "nothing was stored" is recognised by
// finding this value everywhere.
const QString kOld = QStringLiteral("111111");
const QString kOldDate = QStringLiteral("2020-01-01 00:00:00");

// Statements handed to makeMemberDb(). TClinicCode is only filled here, not created, so it has to
// exist before these statements run. The list is returned by value, which lets a case append one
// more statement to the end.
QStringList patientTable()
{
    // "UpDate" is quoted wherever it is used as a column name, because UPDATE is an SQL keyword.
    QStringList statements = {
        QStringLiteral("CREATE TABLE TPatient (ID INTEGER NOT NULL DEFAULT 0, ClinicCode TEXT(255) DEFAULT '', "
                       "KalteNumber TEXT(255) DEFAULT '', Ruby TEXT(255) DEFAULT '', Name TEXT(255) DEFAULT '', "
                       "BirthDay TEXT(10) DEFAULT '', Sex SMALLINT DEFAULT 0, TEL TEXT(255) DEFAULT '', "
                       "Post TEXT(255) DEFAULT '', Address1 TEXT(255) DEFAULT '', Address2 TEXT(255) DEFAULT '', "
                       "NextExamDate DATETIME, LastExamDate DATETIME, Lock TINYINT DEFAULT 0, "
                       "AppName TEXT(255) DEFAULT '', \"UpDate\" DATETIME, CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
        QStringLiteral("INSERT INTO TClinicCode (ID, ClinicCode) VALUES (0, '111111')"),
    };
    // IDs 1, 2 and 30 are ordinary patients that a save must change; 98 and 99 are sample patients
    // that it must leave alone. Both %1 markers take the ID, so 30 gives the row (30, '111111',
    // 'P30', ...).
    for (int id : {1, 2, 30, 98, 99})
        statements << QStringLiteral("INSERT INTO TPatient (ID, ClinicCode, Name, \"UpDate\") VALUES (%1, '111111', "
                                     "'P%1', '2020-01-01 00:00:00')")
                          .arg(id);
    return statements;
}

// One reading of the database, with the maps keyed by patient ID. A row that does not exist reads
// as an empty string through value(), so it cannot pass for kOld.
struct Stored
{
    QString clinicRow;
    QMap<int, QString> codes;
    QMap<int, QString> updated;
};

// Reads the file through a connection of its own instead of the shared gConn, so the result shows
// what really reached the database and not what the program holds in memory.
Stored readBack(const QString &file)
{
    Stored stored;
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    auto row = conn.openRecordset(QStringLiteral("SELECT ClinicCode FROM TClinicCode WHERE ID=0"));
    stored.clinicRow = row->value(QStringLiteral("ClinicCode")).toString();
    // One case drops TPatient. The maps then stay empty and only the clinic row can be compared.
    if (!conn.tableNames().contains(QStringLiteral("TPatient")))
        return stored;
    auto rs = conn.openRecordset(QStringLiteral("SELECT ID, ClinicCode, \"UpDate\" FROM TPatient ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        const int id = rs->value(QStringLiteral("ID")).toInt();
        stored.codes[id] = rs->value(QStringLiteral("ClinicCode")).toString();
        // The date goes through the program's own conversions, which gives a text in the same form
        // as kOldDate whatever form the driver returns.
        stored.updated[id] = toDbDateText(fromDbDate(rs->value(QStringLiteral("UpDate"))));
    }
    return stored;
}

// Types as a user would: ASCII by key, anything else by its text.
void typeText(QLineEdit *edit, const QString &text)
{
    // The window starts with the current code in the box, so without this the typed text would be
    // added to it.
    edit->clear();
    for (const QChar c : text) {
        // keyClick() takes a Latin-1 character and cannot carry a full-width digit such as '０'
        // (U+FF10). Those are sent as the text of a key event with an unknown key.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Carries out pending deleteLater() calls at once. A test body does not return to the event loop,
// so a closed window would otherwise still exist when its QPointer is checked.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_DFrmClinicCode : public QObject
{
    Q_OBJECT
private:
    // Counts calls of the end-process handler. Closing this window must lead back to the entry
    // window and not end the program, so save() expects 0.
    int m_ended = 0;

private slots:
    // Qt Test calls this before each data row too, so a code stored by one row cannot reach the
    // next.
    void init()
    {
        m_ended = 0;
        setEndProcessHandler([this](int) { ++m_ended; });
        gClinicCode = std::make_unique<CClinicCode>();
        gClinicCode->szClinicCode = kOld;
    }
    void cleanup()
    {
        // Closed windows are destroyed first, while gClinicCode and the other globals still exist.
        flushDeletes();
        resetSlots();
        gClinicCode.reset();
        // The handler captured this object, so it is taken out again after each case.
        setEndProcessHandler(nullptr);
    }

    void load()
    {
        TestProgramFolder folder;
        // A value other than kOld, set before the window is built, shows that the box is filled
        // from gClinicCode during construction.
        gClinicCode->szClinicCode = QStringLiteral("654321");
        QPointer<DFrmClinicCode> window = new DFrmClinicCode;
        QCOMPARE(window->windowTitle(), QStringLiteral("Kolm-DB"));
        QCOMPARE(window->TxtClinicCode->text(), QStringLiteral("654321"));
        QCOMPARE(window->CmdSave->text(), QStringLiteral("保　存"));
        QCOMPARE(window->CmdEnd->text(), QStringLiteral("キャンセル"));
        QCOMPARE(window->palette().color(QPalette::Window), QColor(0xF9, 0xEC, 0xF8));
        window->close();
    }

    // The digit check comes before the length check: an empty text and "123 456" break both rules
    // and get the number message, while "12345" passes the first and fails the second.
    void save_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // the text box after 保存
        QTest::addColumn<QString>("title"); // of the message
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stored");
        const QString savedTitle = QStringLiteral("保存");
        const QString saved = QStringLiteral("病院コードを保存しました。");
        const QString numberTitle = QStringLiteral("数字エラー");
        const QString number = QStringLiteral("必ず、数字で入力してください。");
        const QString lengthTitle = QStringLiteral("桁数エラー");
        const QString length = QStringLiteral("必ず、６桁で入力してください。");
        QTest::newRow("valid") << QStringLiteral("234567") << QStringLiteral("234567") << savedTitle << saved << true;
        // The code is text and not a number; a conversion would turn 012345 into 12345.
        QTest::newRow("leading zero") << QStringLiteral("012345") << QStringLiteral("012345") << savedTitle << saved
                                      << true;
        QTest::newRow("full-width") << QStringLiteral("０１２３４５") << QStringLiteral("012345") << savedTitle << saved
                                    << true;
        QTest::newRow("blanks around") << QStringLiteral(" 234567 ") << QStringLiteral("234567") << savedTitle << saved
                                       << true;
        QTest::newRow("full-width blank")
            << QStringLiteral("２３４５６７　") << QStringLiteral("234567") << savedTitle << saved << true;
        QTest::newRow("too short") << QStringLiteral("12345") << QStringLiteral("12345") << lengthTitle << length
                                   << false;
        QTest::newRow("full-width too short")
            << QStringLiteral("１２３４５") << QStringLiteral("12345") << lengthTitle << length << false;
        // The box itself does not stop at six characters, so the seventh digit stays visible
        // beside the error.
        QTest::newRow("7 digits") << QStringLiteral("1234567") << QStringLiteral("1234567") << lengthTitle << length
                                  << false;
        QTest::newRow("letters") << QStringLiteral("12a456") << QStringLiteral("12a456") << numberTitle << number
                                 << false;
        // Conversion to half-width also shows in the box when the input is refused.
        QTest::newRow("full-width letter")
            << QStringLiteral("１２Ａ４５６") << QStringLiteral("12A456") << numberTitle << number << false;
        // This row and the next two are exactly six characters long and would read as numbers, so
        // only a check of each character for a digit refuses them.
        QTest::newRow("decimal point") << QStringLiteral("1.2345") << QStringLiteral("1.2345") << numberTitle << number
                                       << false;
        QTest::newRow("sign") << QStringLiteral("-12345") << QStringLiteral("-12345") << numberTitle << number << false;
        QTest::newRow("exponent") << QStringLiteral("1e+005") << QStringLiteral("1e+005") << numberTitle << number
                                  << false;
        QTest::newRow("blank inside") << QStringLiteral("123 456") << QStringLiteral("123 456") << numberTitle << number
                                      << false;
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("") << numberTitle << number << false;
    }
    void save()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, stored);
        TestProgramFolder folder;
        FakePrompt prompt;
        // A fixed time makes the date written to the patients predictable: 2024-05-01 10:20:30.
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)));
        const QString file = makeMemberDb(folder, patientTable());
        QVERIFY(!file.isEmpty());
        QPointer<DFrmClinicCode> window = new DFrmClinicCode;
        QSignalSpy toEntry(window.data(), &DFrmClinicCode::closedToEntry);
        window->show();
        // The focus check further down only works in an active window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        typeText(window->TxtClinicCode, typed);
        QTest::mouseClick(window->CmdSave, Qt::LeftButton);

        // The box can still be read after a successful save has closed the window, because the
        // deletion waits until flushDeletes().
        QCOMPARE(window->TxtClinicCode->text(), shown);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, title);
        QCOMPARE(prompt.last().text, message);
        QCOMPARE(prompt.last().style, int(stored ? vbInformation : vbCritical));

        const Stored after = readBack(file);
        // A refused input must leave the old code in the row, in gClinicCode and in the patients
        // alike.
        const QString code = stored ? shown : kOld;
        const QString date = stored ? QStringLiteral("2024-05-01 10:20:30") : kOldDate;
        QCOMPARE(after.clinicRow, code);
        QCOMPARE(gClinicCode->szClinicCode, code);
        for (int id : {1, 2, 30}) {
            QCOMPARE(after.codes.value(id), code);
            QCOMPARE(after.updated.value(id), date);
        }
        // The sample patients keep their values.
        for (int id : {98, 99}) {
            QCOMPARE(after.codes.value(id), kOld);
            QCOMPARE(after.updated.value(id), kOldDate);
        }
        // The shared connection has to be given back on both paths, with its use count at zero and
        // the object gone.
        QCOMPARE(gConnState.count, qint16(0));
        QVERIFY(!gConn);

        if (stored) {
            QCOMPARE(toEntry.count(), 1);
            QVERIFY(!window->isVisible());
            flushDeletes();
            QVERIFY(window.isNull());
        } else {
            // Input errors keep the window, with the focus back in the text box.
            QCOMPARE(toEntry.count(), 0);
            QVERIFY(window->isVisible());
            QCOMPARE(QApplication::focusWidget(), window->TxtClinicCode);
            window->close();
        }
        QCOMPARE(m_ended, 0);
    }

    // Neither the clinic-code row nor any patient takes the code unless all of
    // them do, and the window then does not claim it was saved.
    void patientsThatCannotBeWrittenStoreNothing_data()
    {
        QTest::addColumn<QString>("statement");
        // The trigger blocks updates but not reads, so readBack() can still check the patients
        // afterwards.
        QTest::newRow("patient rows refuse writes") << QStringLiteral(
            "CREATE TRIGGER NoWrite BEFORE UPDATE ON TPatient BEGIN SELECT RAISE(ABORT, 'locked'); END");
        QTest::newRow("no patient table") << QStringLiteral("DROP TABLE TPatient");
    }
    void patientsThatCannotBeWrittenStoreNothing()
    {
        QFETCH(QString, statement);
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        // The extra statement comes last, since both the trigger and the DROP need TPatient to
        // exist already.
        const QString file = makeMemberDb(folder, patientTable() << statement);
        QVERIFY(!file.isEmpty());
        QPointer<DFrmClinicCode> window = new DFrmClinicCode;
        QSignalSpy toEntry(window.data(), &DFrmClinicCode::closedToEntry);
        window->show();
        typeText(window->TxtClinicCode, QStringLiteral("234567"));
        QTest::mouseClick(window->CmdSave, Qt::LeftButton);

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("保存エラー"));
        QCOMPARE(prompt.last().text, QStringLiteral("病院コードを保存できませんでした。"));
        QCOMPARE(prompt.last().style, int(vbCritical));
        // The value in memory must not run ahead of the database when the write fails.
        QCOMPARE(gClinicCode->szClinicCode, kOld);
        QCOMPARE(readBack(file).clinicRow, kOld);
        if (statement.startsWith(QStringLiteral("CREATE"))) {
            const Stored after = readBack(file);
            for (int id : {1, 2, 30, 98, 99})
                QCOMPARE(after.codes.value(id), kOld);
        }
        QCOMPARE(gConnState.count, qint16(0));
        // The window still closes to the entry window.
        QCOMPARE(toEntry.count(), 1);
        QVERIFY(!window->isVisible());
    }

    void cancelStoresNothing()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString file = makeMemberDb(folder, patientTable());
        QPointer<DFrmClinicCode> window = new DFrmClinicCode;
        QSignalSpy toEntry(window.data(), &DFrmClinicCode::closedToEntry);
        window->show();
        // A valid code that differs from the stored one, so an unwanted save would show in the
        // file.
        typeText(window->TxtClinicCode, QStringLiteral("234567"));
        QTest::mouseClick(window->CmdEnd, Qt::LeftButton);
        QCOMPARE(toEntry.count(), 1);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(readBack(file).clinicRow, kOld);
        QCOMPARE(readBack(file).codes.value(1), kOld);
        flushDeletes();
        QVERIFY(window.isNull());
    }

    void enterMovesOnInsteadOfSaving()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString file = makeMemberDb(folder, patientTable());
        QPointer<DFrmClinicCode> window = new DFrmClinicCode;
        QSignalSpy toEntry(window.data(), &DFrmClinicCode::closedToEntry);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->TxtClinicCode->setFocus();
        typeText(window->TxtClinicCode, QStringLiteral("234567"));
        // Return is the main key and Enter the one on the keypad; using one for each step covers
        // both.
        QTest::keyClick(window->TxtClinicCode, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), window->CmdSave);
        // Not even on the save button does Enter save.
        QTest::keyClick(window->CmdSave, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), window->CmdEnd);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(toEntry.count(), 0);
        QVERIFY(window->isVisible());
        QCOMPARE(readBack(file).clinicRow, kOld);
        window->close();
    }
};

// QTEST_MAIN supplies the QApplication that widgets need. The .moc file is included after the
// class because a Q_OBJECT class defined in a .cpp file has its generated code compiled there.
QTEST_MAIN(tst_DFrmClinicCode)
#include "tst_DFrmClinicCode.moc"
