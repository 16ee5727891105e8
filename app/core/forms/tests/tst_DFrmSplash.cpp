/*
 * Drives the sign-in window through its own widgets: text is typed, buttons are clicked, and the
 * outcome is read from the dialog result, the global sign-in values and the files in a test
 * program folder. Most tests queue answers in a fake prompt before clicking, while one puts up the
 * program's real message box and works under it. Ending the process is replaced by a counter, so
 * paths that would stop the program can be checked too. Globals outlive a single test, so the
 * setup and teardown steps reset them around each one.
 */
#include "ADODBMain.h"
#include "DFrmSplash.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "RealMessageBoxes.h"
#include "State.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace platform;

namespace {

// The seed database: a copy of the template the build makes.
void placeSeed(const TestProgramFolder &folder)
{
    // QFile::copy does not overwrite, so this has to run before anything else puts a Kolm-DB.MDB
    // in the folder.
    QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), folder.file(QStringLiteral("Kolm-DB.MDB")));
    // QFile::copy also copies the permissions of its source. A read-only template would give a
    // read-only seed, so the owner's read and write rights are set explicitly.
    QFile::setPermissions(folder.file(QStringLiteral("Kolm-DB.MDB")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Replaces the whole text, so a second try in the same window needs no clearing first. The click
// is delivered directly to the button, and its handler, prompts included, has finished when this
// returns. Queue the prompt answers before calling it.
void signIn(DFrmSplash &window, const QString &text)
{
    window.TxtKolmCode->setText(text);
    QTest::mouseClick(window.CmdOK, Qt::LeftButton);
}

} // namespace

// The tests share the two end counters and the program's globals. QTest runs init and cleanup
// around each test function and around each data row, so no row sees the sign-in of the row
// before.
class tst_DFrmSplash : public QObject
{
    Q_OBJECT
private:
    // Number of times the program asked to end since init; 0 means that it kept running.
    int m_ended = 0;
    // Code of the latest end request. It is not reset in init, so it means something only when
    // m_ended is above 0.
    int m_endCode = -1;

private slots:
    void init()
    {
        m_ended = 0;
        // With this handler a request to end is only counted and control returns to the caller, so
        // the test goes on and can look at what was left behind.
        setEndProcessHandler([this](int code) {
            ++m_ended;
            m_endCode = code;
        });
        // Both are set by signing in or cancelling, so they must start clear for the checks on
        // them to prove anything.
        gStartCancelled = false;
        gMemberNo.clear();
    }
    void cleanup()
    {
        resetSlots();
        // The handler captures this object, so it is taken out before the object can go away.
        setEndProcessHandler(nullptr);
    }

    // Columns are the typed text, the expected message and the text left in the field. Accepted
    // input is normalised to plain digits, as full-width １２３４５６ becomes 123456, while rejected
    // input stays as typed for the user to correct.
    void memberNumberInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("shown");
        const QString wrong = QStringLiteral("会員番号を正しく入力してください。");
        QTest::newRow("full-width digits") << QStringLiteral("１２３４５６") << QString() << QStringLiteral("123456");
        QTest::newRow("blanks around") << QStringLiteral("  123456 ") << QString() << QStringLiteral("123456");
        QTest::newRow("full-width blanks around")
            << QStringLiteral("　１２３４５６　") << QString() << QStringLiteral("123456");
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("未入力です。入力してください。")
                                     << QString();
        // Five and seven digits sit on either side of the one accepted length, six.
        QTest::newRow("five digits") << QStringLiteral("12345") << wrong << QStringLiteral("12345");
        QTest::newRow("seven digits") << QStringLiteral("1234567") << wrong << QStringLiteral("1234567");
        // This row and the three after it are all six characters long, so a check of the length
        // alone would let them through.
        QTest::newRow("letter") << QStringLiteral("12345A") << wrong << QStringLiteral("12345A");
        QTest::newRow("sign") << QStringLiteral("-12345") << wrong << QStringLiteral("-12345");
        QTest::newRow("decimal point") << QStringLiteral("1234.5") << wrong << QStringLiteral("1234.5");
        // The number becomes a folder name, so a text such as ../123 would point outside the
        // program folder if it were accepted.
        QTest::newRow("path") << QStringLiteral("../123") << wrong << QStringLiteral("../123");
    }
    void memberNumberInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TestProgramFolder folder;
        FakePrompt prompt;
        // An existing member, so that a valid number signs in at once.
        QDir(folder.path()).mkdir(QStringLiteral("123456"));
        // The database must lie in the folder under its numbered name. A folder alone leads to the
        // question tested in folderWithoutItsDatabase.
        QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), folder.file(QStringLiteral("123456/Kolm-DB-123456.MDB")));
        DFrmSplash window;
        window.show();
        signIn(window, typed);
        // Checked for accepted and rejected rows alike, because the field is rewritten in both
        // cases: three blanks end as an empty field.
        QCOMPARE(window.TxtKolmCode->text(), shown);
        if (message.isEmpty()) {
            QVERIFY(prompt.shown.isEmpty());
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QCOMPARE(gMemberNo, QStringLiteral("123456"));
            QCOMPARE(gDataFolder, folder.file(QStringLiteral("123456")));
            // The file name keeps its leading backslash, while the data source below holds the
            // full path with forward slashes.
            QCOMPARE(gDbFileName, QStringLiteral("\\Kolm-DB-123456.MDB"));
            QCOMPARE(gDataSource, QStringLiteral("Data Source=") + folder.file(QStringLiteral("123456/Kolm-DB-123456.MDB")));
            QVERIFY(!gStartCancelled);
        } else {
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().text, message);
            QCOMPARE(prompt.last().style, int(vbExclamation));
            QVERIFY(window.isVisible());
            // A rejected number leaves no access log. In newMember the log is there even after the
            // answer No, so it is written once the number has passed the check and before the user
            // agrees to anything.
            QVERIFY(!QFile::exists(folder.file(QStringLiteral("Log_Access.txt"))));
        }
    }

    void newMember()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        // The clock is fixed because the seed's new name carries the time. Starting at 16:12:05
        // with one recorded pause of 1000 ms, the name checked below ends in 161206.
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(16, 12, 5)));
        placeSeed(folder);
        DFrmSplash window;
        window.show();

        // No to the question: nothing is made, the window stays for another try.
        prompt.answers << vbNo;
        signIn(window, QStringLiteral("654321"));
        QVERIFY(window.isVisible());
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("654321"))));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("Log_Access.txt"))));

        // The same number is entered again in the same window, which shows that the answer No left
        // nothing behind that would block a second try.
        prompt.answers << vbYes;
        signIn(window, QStringLiteral("654321"));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(prompt.last().text, QStringLiteral("新規の会員番号に対して会員番号フォルダを作成します。\r\n\r\nよろしいですか？"));
        QCOMPARE(prompt.last().style, int(vbYesNo | vbExclamation));
        const QString db = folder.file(QStringLiteral("654321/Kolm-DB-654321.MDB"));
        QVERIFY(QFile::exists(db));
        // Personal health data: owner only.
        QCOMPARE(QFileInfo(folder.file(QStringLiteral("654321"))).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(db).permissions() & 0x0077, QFileDevice::Permissions());
        // The seed moved aside under its dated name.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("Kolm-DB.MDB"))));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("Kolm-DB-20240814_161206.MDB"))));
        QCOMPARE(clock.pauses, QList<int>{1000});

        // A separate connection reads the new file from disk, so the check does not depend on what
        // the sign-in left in memory.
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(db));
        conn.open();
        // Exactly one row with ID 0 is expected, and it carries the member number as its clinic
        // code with an empty name.
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=0"));
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("ClinicCode")).toString(), QStringLiteral("654321"));
        QCOMPARE(rs->value(QStringLiteral("ClinicName")).toString(), QString());
        QVERIFY(!gClinicCode);
        QCOMPARE(m_ended, 0);
    }

    // The new member's question through the program's own box, over the
    // sign-in shown modal as the start shows it: OK and キャンセル clicked
    // again and the window manager's close of the sign-in while it is up
    // are dropped, so no second question comes and the sign-in stays. いいえ
    // leaves it open for another try with nothing made; はい makes the member
    // once.
    void newMemberQuestionHoldsTheSignIn_data()
    {
        QTest::addColumn<QList<int>>("answers"); // one per try
        // One try that is accepted at once, and one where the number is refused first and then
        // accepted from the same open window.
        QTest::newRow("はい") << QList<int> {vbYes};
        QTest::newRow("いいえ, then はい on another try") << QList<int> {vbNo, vbYes};
    }

    void newMemberQuestionHoldsTheSignIn()
    {
        QFETCH(QList<int>, answers);
        TestProgramFolder folder;
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(16, 12, 5)));
        placeSeed(folder);
        const QString memberFolder = folder.file(QStringLiteral("654321"));
        DFrmSplash window;
        window.setWindowModality(Qt::ApplicationModal); // as its exec shows it
        window.show();
        window.activateWindow();
        // The digits below are sent to the window rather than to the field, so they arrive at
        // whatever has the focus. The window has to be active and the field clicked before typing
        // starts.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        RealMessageBoxes hand;
        hand.clickOn(window.TxtKolmCode);
        for (const char digit : QByteArrayLiteral("654321"))
            QTest::keyClick(window.windowHandle(), digit);
        QCOMPARE(window.TxtKolmCode->text(), QStringLiteral("654321"));
        for (int answer : answers) {
            // These start at values that fail the checks below, so a question that never appears
            // cannot pass unnoticed.
            int closesUnderQuestion = -1;
            bool questionOnTop = false;
            bool signInKept = false;
            // Queued before OK is clicked, because the results are read as soon as that click
            // returns, when the question has already been answered. The captured locals live until
            // the end of this pass of the loop.
            hand.acts << [&](QDialog *question) {
                hand.clickOn(window.CmdOK);
                hand.clickOn(window.CmdCansel);
                // Closes are counted before and after, so only the one sent on the next line
                // matters. A difference of 0 means that it never arrived at the sign-in window.
                const int before = hand.closesReaching(window.windowHandle());
                RealMessageBoxes::closeByWindowSystem(window.windowHandle());
                closesUnderQuestion = hand.closesReaching(window.windowHandle()) - before;
                RealMessageBoxes::settle();
                questionOnTop = RealMessageBoxes::onTop(question);
                // A result of 0 is both the starting value and QDialog::Rejected, so it cannot
                // show on its own that the window was left alone. Visibility and the cancel flag
                // are needed as well.
                signInKept = window.isVisible() && !gStartCancelled && window.result() == 0;
                hand.click(question, answer);
            };
            const qsizetype before = hand.shown.size();
            hand.clickOn(window.CmdOK);

            QVERIFY(questionOnTop);
            QVERIFY(signInKept);
            QCOMPARE(closesUnderQuestion, 0); // dropped before it reaches the sign-in
            // The extra click on OK made while the question was up must not add a second entry.
            QCOMPARE(hand.shown.size(), before + 1); // one question a try
            QCOMPARE(hand.shown.last().title, QStringLiteral("確認"));
            // The real box holds plain \n line ends, whereas the fake prompt in newMember receives
            // the same text with \r\n.
            QCOMPARE(hand.shown.last().text,
                QStringLiteral("新規の会員番号に対して会員番号フォルダを作成します。\n\nよろしいですか？"));
            QCOMPARE(hand.shown.last().answer, answer);
            QCOMPARE(hand.shown.last().by, QStringLiteral("click"));
            QVERIFY(!gStartCancelled);
            QCOMPARE(m_ended, 0);
            if (answer == vbNo) {
                // Open for another try, the number still there; nothing made.
                QVERIFY(window.isVisible());
                QCOMPARE(window.result(), 0);
                QCOMPARE(window.TxtKolmCode->text(), QStringLiteral("654321"));
                QVERIFY(!QFileInfo::exists(memberFolder));
                QVERIFY(QFile::exists(folder.file(QStringLiteral("Kolm-DB.MDB"))));
                // The focus comes back through events after the box has closed, so this waits for
                // it instead of checking once.
                QTRY_COMPARE(window.focusWidget(), window.TxtKolmCode);
            }
        }
        QCOMPARE(hand.unscripted, 0);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("654321/Kolm-DB-654321.MDB"))));
        // Made once: the seed moved aside under one dated name.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("Kolm-DB.MDB"))));
        // The pattern matches the dated names, which start with the year, and not Kolm-DB.MDB
        // itself. A second run of the creation would show up as another entry or another pause.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("Kolm-DB-2*.MDB")}, QDir::Files),
            QStringList {QStringLiteral("Kolm-DB-20240814_161206.MDB")});
        QCOMPARE(clock.pauses, QList<int> {1000});
    }

    // The member's folder exists but is empty. The question has a different text here; No leaves
    // the folder without a database, and Yes fills the existing folder from the seed.
    void folderWithoutItsDatabase()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        placeSeed(folder);
        QDir(folder.path()).mkdir(QStringLiteral("111111"));
        DFrmSplash window;
        window.show();
        prompt.answers << vbNo;
        signIn(window, QStringLiteral("111111"));
        QVERIFY(window.isVisible());
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("会員番号フォルダにデータファイルがありません。")));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("111111/Kolm-DB-111111.MDB"))));

        prompt.answers << vbYes;
        signIn(window, QStringLiteral("111111"));
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("111111/Kolm-DB-111111.MDB"))));
    }

    // No seed is placed, so after the answer Yes the copy has no source. The failure is reported
    // and the program asks to end once, with code 1.
    void seedThatCannotBeCopiedEndsTheProgram()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        DFrmSplash window;
        window.show();
        prompt.answers << vbYes;
        signIn(window, QStringLiteral("222222"));
        QCOMPARE(m_ended, 1);
        QCOMPARE(m_endCode, 1); // ended by an error
        QCOMPARE(prompt.last().title, QStringLiteral("ファイルコピーエラー"));
        QCOMPARE(prompt.last().text, QStringLiteral("会員番号ＤＢをコピーできません。\r\n\r\n会員番号ＤＢ：\\Kolm-DB-222222.MDB"
                                                    "\r\n\r\nプログラムを終了します。"));
    }

    // The state of the check box is kept as the presence of DocInfo.txt: ticking creates the file
    // and folds the window, unticking removes it and restores the full height.
    void explanationPanel()
    {
        // One folder serves both blocks, and the first window is destroyed before the second is
        // built. The file is thus the only thing that can carry the setting over.
        TestProgramFolder folder;
        {
            DFrmSplash window;
            QVERIFY(!window.ChkDoc->isChecked());
            QCOMPARE(window.height(), DFrmSplash::kFullHeight);
            QTest::mouseClick(window.ChkDoc, Qt::LeftButton);
            QVERIFY(QFile::exists(folder.file(QStringLiteral("DocInfo.txt"))));
            QCOMPARE(window.height(), DFrmSplash::kFoldedHeight);
        }
        {
            // The next run opens as it was left.
            DFrmSplash window;
            QVERIFY(window.ChkDoc->isChecked());
            QCOMPARE(window.height(), DFrmSplash::kFoldedHeight);
            QTest::mouseClick(window.ChkDoc, Qt::LeftButton);
            QVERIFY(!QFile::exists(folder.file(QStringLiteral("DocInfo.txt"))));
            QCOMPARE(window.height(), DFrmSplash::kFullHeight);
        }
    }

    void enterMovesOnAndCancelEnds()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        DFrmSplash window;
        window.show();
        // QApplication::focusWidget reports a widget only while a window of the application is
        // active, so the focus checks depend on this call.
        QApplication::setActiveWindow(&window);
        window.TxtKolmCode->setFocus();
        QTest::keyClick(window.TxtKolmCode, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), window.CmdOK);
        // Enter on the OK button moves on; it does not press it.
        QTest::keyClick(window.CmdOK, Qt::Key_Return);
        // A press of OK would have brought up a message or closed the window, so an empty prompt
        // list and a visible window together show that Enter only moved the focus.
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(window.isVisible());
        QTest::mouseClick(window.CmdCansel, Qt::LeftButton);
        // Rejected equals the dialog's starting result of 0, so this flag is what proves that the
        // cancel click took effect.
        QVERIFY(gStartCancelled);
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }
};

// Supplies main with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_DFrmSplash)
#include "tst_DFrmSplash.moc"
