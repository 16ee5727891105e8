/*
 * Drives the tool window with mouse clicks, keys and close events and checks what a user would
 * notice: the boxes shown, the focus, the current tab, the stored questionnaire row and the return
 * to the entry window. Each case works on its own program folder and database copy from the
 * fixture, which also catches prompts and opened links. Answers are queued before the action that
 * brings up the boxes, in the order the boxes come. A stored row must be written before the window
 * opens, because the window reads it while loading. The cases go from the frame and its tabs
 * through the roads out of the window to the links and the updater.
 */
#include "ToolWindowTesting.h"

#include "DeactivatingPrompt.h"
#include "RealMessageBoxes.h"
#include "Process.h"
#include "Registry.h"
#include "TextFile.h"
#include "TextFileWindow.h"
#include "ToolTabs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

#include <sys/stat.h>

using namespace platform;

namespace {

// Writes a small program that its owner can run, replacing a file of that name. A failed QVERIFY
// leaves only this helper: the test is marked as failed, but the caller goes on.
void writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace

// QObject has to be the first base, as moc requires with multiple inheritance. The fixture is a
// plain class, so its prepare, setUp and tearDown are reached through the slots below.
class tst_DFrmImport : public QObject, public ToolWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before all cases. It makes the prepared database that setUp then
    // copies, so the costly table set-up is not repeated.
    void initTestCase() { prepare(); }
    // Runs before each data row, not just each function, so rows cannot see each other's stored
    // data, prompts or opened links.
    void init() { setUp(); }
    // Runs after a failed case too, so a window left open or a replaced handler does not reach the
    // next case.
    void cleanup() { tearDown(); }

    // ---- Frame -------------------------------------------------------------------------

    void frame()
    {
        DFrmImport *w = openTool(5);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kolm-Chart-DB"));
        // The order matters: the other cases address tabs by these positions, for example 1 for
        // the submission files, 5 for the manual and 6 for the version-up.
        const QStringList captions = {QStringLiteral("追加情報"), QStringLiteral("提出用ファイル作成"),
            QStringLiteral("旧版Kolm-Chartインポート"), QStringLiteral("データの管理"),
            QStringLiteral("Dentavo インポート"), QStringLiteral("操作マニュアル他"), QStringLiteral("バージョンアップ")};
        QCOMPARE(w->SSTabTool->count(), 7);
        for (int tab = 0; tab < 7; ++tab)
            QCOMPARE(w->SSTabTool->tabText(tab), captions[tab]);
        QCOMPARE(w->LblMes->text(), QStringLiteral("初診時のみ入力可能"));
        QCOMPARE(w->CmdEnd->text(), QStringLiteral("入力画面に戻る"));
        QCOMPARE(w->CmdSave->text(), QStringLiteral("保　存"));
        QCOMPARE(w->CmdLogKolmDB->text(), QStringLiteral("ログ表示"));
        QCOMPARE(w->CmdManual->text(), QStringLiteral("操作マニュアル"));
        QCOMPARE(w->CmdFAQ->text(), QStringLiteral("よくある質問  （Webに接続します）"));
        QCOMPARE(w->size(), QSize(1017, 704));
        QCOMPARE(gConnState.open, qint16(0)); // the load leaves the database closed
    }

    void startTab_data()
    {
        // A tabNo of -1 leaves the choice to the window: tab 0 with a case, tab 1 without one.
        // Patient 0 and patient -1 both count as no case.
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("tabNo");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("questionnaire");
        QTest::addColumn<bool>("saveShown");

        QTest::newRow("own choice, a case") << 5 << -1 << 0 << true << true;
        QTest::newRow("own choice, no case") << 0 << -1 << 1 << false << false;
        QTest::newRow("own choice, no case chosen") << -1 << -1 << 1 << false << false;
        // The save button is expected although tab 2 is in front: at the start it depends on the
        // case alone, and only a change of tab ties it to the questionnaire.
        QTest::newRow("import offer, a case") << 5 << 2 << 2 << true << true;
        QTest::newRow("import offer, no case") << -1 << 2 << 2 << false << false;
    }

    void startTab()
    {
        QFETCH(int, patient);
        QFETCH(int, tabNo);
        QFETCH(int, shown);
        QFETCH(bool, questionnaire);
        QFETCH(bool, saveShown);
        DFrmImport *w = openTool(patient, qint16(tabNo));
        QCOMPARE(w->SSTabTool->currentIndex(), shown);
        QCOMPARE(w->SSTabTool->isTabEnabled(0), questionnaire);
        QCOMPARE(w->CmdSave->isVisible(), saveShown);
        QCOMPARE(w->LblMes->isVisible(), saveShown);
        if (questionnaire) {
            QVERIFY(m_prompt->shown.isEmpty());
        } else {
            // The message comes once for every start without a case, whichever tab was asked for.
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->last().text, QStringLiteral("患者番号が指定されていないため追加情報は表示されません。"));
            QCOMPARE(m_prompt->last().icon(), int(vbInformation));
            // The lists are filled all the same.
            QVERIFY(w->CmbSex->count() > 0);
        }
        // The first change of tab puts the save button with the questionnaire.
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {},
            w->SSTabTool->tabBar()->tabRect(3).center());
        QCOMPARE(w->SSTabTool->currentIndex(), 3);
        QVERIFY(!w->CmdSave->isVisible());
        QVERIFY(!w->LblMes->isVisible());
        // The way back is tried only with a case, since without one tab 0 is disabled and cannot
        // be clicked.
        if (questionnaire) {
            QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {},
                w->SSTabTool->tabBar()->tabRect(0).center());
            QCOMPARE(w->SSTabTool->currentIndex(), 0);
            QVERIFY(w->CmdSave->isVisible());
            QVERIFY(w->LblMes->isVisible());
        }
    }

    void siblingTab_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("none") << 0;
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue") << 3;
    }

    // Tab 4 is there only with a sibling product; so is its set-up at load.
    void siblingTab()
    {
        QFETCH(int, kind);
        gLinkDbKind = qint16(kind);
        // Filled by the load hooks, which hold it by reference. tearDown empties tabHooks before
        // it closes the window, because by then this list is gone.
        QList<int> loaded;
        for (int tab = 1; tab < 7; ++tab)
            DFrmImport::tabHooks[tab].load = [&loaded, tab](DFrmImport &) { loaded << tab; };
        // The hooks have to be set before this call, as the load runs while the window opens.
        DFrmImport *w = openTool(5);
        QCOMPARE(w->SSTabTool->isTabEnabled(4), kind != 0);
        QCOMPARE(loaded.contains(4), kind != 0);
        // Six hooks are set, for tabs 1 to 6. All of them run with a sibling product; without one
        // tab 4 is left out, which makes five.
        QCOMPARE(loaded.size(), kind != 0 ? 6 : 5);
        // Qt ignores a click on a disabled tab, so without a sibling product the window stays on
        // tab 0.
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {}, w->SSTabTool->tabBar()->tabRect(4).center());
        QCOMPARE(w->SSTabTool->currentIndex(), kind != 0 ? 4 : 0);
    }

    void tabHooks()
    {
        // Collects the hook calls in order. Tab 1 reports its build as the window opens, tab 3 its
        // selection, and tab 6 only the closing, so selecting tab 6 adds nothing to the list.
        QList<QString> calls;
        DFrmImport::tabHooks[1].build = [&](DFrmImport &, QWidget *page) {
            calls << QStringLiteral("build");
            QVERIFY(page->isAncestorOf(page) || page);
        };
        DFrmImport::tabHooks[3].selected = [&](DFrmImport &) { calls << QStringLiteral("selected 3"); };
        DFrmImport::tabHooks[6].closing = [&](DFrmImport &) { calls << QStringLiteral("closing 6"); };
        DFrmImport *w = openTool(5);
        w->SSTabTool->setCurrentIndex(3);
        w->SSTabTool->setCurrentIndex(6);
        // The contact data is stored even when the questionnaire keeps the window.
        typeInto(w->TxtHeight, QStringLiteral("170"));
        // はい to the question on saving, then いいえ to the one on incomplete answers: the close is
        // called off, yet the closing hook must have run by then, and only once.
        m_prompt->answers << vbYes << vbNo;
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(calls, QStringList({QStringLiteral("build"), QStringLiteral("selected 3"),
                            QStringLiteral("closing 6")}));
    }

    // Enter moves on as Tab does and leaves the text as it was.
    void enterMovesFocus()
    {
        DFrmImport *w = openTool(5);
        typeInto(w->TxtHeight, QStringLiteral("170"));
        // Return is the key of the main block and Enter, used further down, the one of the keypad.
        // Qt reports them as different keys, so both are tried.
        QTest::keyClick(w->TxtHeight, Qt::Key_Return);
        QVERIFY(w->TxtWeight->hasFocus());
        QCOMPARE(w->TxtHeight->text(), QStringLiteral("170"));
        typeInto(w->TxtBirthDay, QStringLiteral("198004"));
        QTest::keyClick(w->TxtBirthDay, Qt::Key_Enter);
        QVERIFY(w->CmbSex->hasFocus());
        QCOMPARE(w->TxtBirthDay->text(), QStringLiteral("198004"));
        // The check of a box just left may still wait in the event queue; without this call a late
        // message would be missed.
        QCoreApplication::processEvents();
        QVERIFY(m_prompt->shown.isEmpty());
    }

    void close_data()
    {
        // The answers follow the order of the boxes: the question on saving, the one on incomplete
        // answers, then two boxes with only OK. The window stays only if the user wants to save
        // but refuses to save incomplete answers.
        QTest::addColumn<bool>("change");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("saved");

        QTest::newRow("unchanged") << false << QList<int>() << 0 << false << false;
        QTest::newRow("No") << true << QList<int>({vbNo}) << 1 << false << false;
        // Two boxes are shown and nothing is stored: the second answer takes back the first, so
        // the window has to keep the typed height.
        QTest::newRow("Yes, then No at the check") << true << QList<int>({vbYes, vbNo}) << 2 << true << false;
        QTest::newRow("Yes, then Yes at the check")
            << true << QList<int>({vbYes, vbYes, vbOK, vbOK}) << 4 << false << true;
    }

    void close()
    {
        QFETCH(bool, change);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, stays);
        QFETCH(bool, saved);
        DFrmImport *w = openTool(5);
        if (change) {
            typeInto(w->TxtHeight, QStringLiteral("170"));
            leave(w->TxtHeight);
        }
        // The queue is used up from the front, one answer for each box. It must be filled before
        // the click, because the boxes come up during it.
        for (int answer : answers)
            m_prompt->answers.enqueue(answer);
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt->shown.size(), questions);
        if (questions > 0) {
            QCOMPARE(m_prompt->shown[0].text, QStringLiteral("追加情報が変更されています。保存しますか？"));
            QCOMPARE(m_prompt->shown[0].title, QStringLiteral("保存確認"));
            QCOMPARE(m_prompt->shown[0].buttons(), int(vbYesNo));
            QCOMPARE(m_prompt->shown[0].icon(), int(vbExclamation));
        }
        // m_window is a QPointer and turns null when the window is deleted, so a deleted window
        // and a hidden one both count as gone.
        QCOMPARE(bool(m_window) && m_window->isVisible(), stays);
        // The entry window is asked for once when the tool window goes and not at all while it
        // stays.
        QCOMPARE(m_entryShown, stays ? 0 : 1);
        QCOMPARE(hasRow(5), saved);
        if (saved)
            QCOMPARE(storedRow(5).szHeight, QStringLiteral("170"));
    }

    // The title bar's close asks what the close button asks: typed answers
    // are never dropped without a word.
    void closeByTitleBar_data()
    {
        QTest::addColumn<bool>("stored"); // the case has a questionnaire row with height 158
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("height"); // stored afterwards; empty: no row
        QTest::addColumn<QString>("birthDay");

        QTest::newRow("unchanged") << true << "" << "" << QList<int>() << 0 << false << "158" << "";
        QTest::newRow("height, No") << true << "TxtHeight" << "160" << QList<int>({vbNo}) << 1 << false << "158"
                                    << "";
        QTest::newRow("height, Yes") << true << "TxtHeight" << "160" << QList<int>({vbYes, vbYes, vbOK, vbOK}) << 4
                                     << false << "160" << "";
        QTest::newRow("height, Yes, then No at the check")
            << true << "TxtHeight" << "160" << QList<int>({vbYes, vbNo}) << 2 << true << "158" << "";
        // A typed birth month is stored with the first day added: 198004 becomes 1980/04/01. The
        // height was never filled in, so the new row holds an empty one.
        QTest::newRow("new case, birth month, Yes")
            << false << "TxtBirthDay" << "198004" << QList<int>({vbYes, vbYes, vbOK, vbOK}) << 4 << false << ""
            << "1980/04/01";
        QTest::newRow("new case, birth month, No")
            << false << "TxtBirthDay" << "198004" << QList<int>({vbNo}) << 1 << false << "" << "";
    }

    void closeByTitleBar()
    {
        QFETCH(bool, stored);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, stays);
        QFETCH(QString, height);
        QFETCH(QString, birthDay);
        // Without this step patient 5 has no row at all, which is what the rows for a new case
        // start from.
        if (stored)
            storeRow(5, [](CPatientAdd &row) { row.szHeight = QStringLiteral("158"); });
        DFrmImport *w = openTool(5);
        if (!box.isEmpty()) {
            auto *edit = w->findChild<QLineEdit *>(box);
            QVERIFY(edit);
            typeInto(edit, typed);
            leave(edit);
        }
        // Leaving the box must not have brought a message, or it would be counted among the
        // questions of the close.
        QVERIFY(m_prompt->shown.isEmpty());
        for (int answer : answers)
            m_prompt->answers.enqueue(answer);
        // What the window manager sends when the title bar's close is clicked.
        QCloseEvent close;
        // The event goes to the native window and not to the widget, so it takes the path of a
        // close from the window system instead of a direct call of close().
        QCoreApplication::sendEvent(w->windowHandle(), &close);
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt->shown.size(), questions);
        if (questions > 0) {
            QCOMPARE(m_prompt->shown[0].text, QStringLiteral("追加情報が変更されています。保存しますか？"));
            QCOMPARE(m_prompt->shown[0].title, QStringLiteral("保存確認"));
            QCOMPARE(m_prompt->shown[0].buttons(), int(vbYesNo));
            QCOMPARE(m_prompt->shown[0].icon(), int(vbExclamation));
        }
        QCOMPARE(bool(m_window) && m_window->isVisible(), stays);
        QCOMPARE(m_entryShown, stays ? 0 : 1);
        // An expectation with neither height nor birth day means that there must be no row:
        // answering いいえ on a new case may not leave an empty one behind.
        QCOMPARE(hasRow(5), !height.isEmpty() || !birthDay.isEmpty());
        if (hasRow(5)) {
            const CPatientAdd row = storedRow(5);
            QCOMPARE(row.szHeight, height);
            if (!birthDay.isEmpty())
                QCOMPARE(row.szBirthDay, birthDay);
        }
        if (stays) {
            // The window kept is closed by its close button as before, once.
            m_prompt->shown.clear();
            // The first close was called off and left the text changed, so the question comes
            // again; いいえ now closes the window, and only this close brings the entry window.
            m_prompt->answers << vbNo;
            QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
            QCOMPARE(m_prompt->shown.size(), 1);
            QVERIFY(!m_window || !m_window->isVisible());
            QCOMPARE(m_entryShown, 1);
        }
    }

    // Leaves the window by one of the user's roads: the title bar's close,
    // Alt+F4, the close button or another tab.
    void leaveBy(DFrmImport *w, const QString &road)
    {
        // The roads are known by their Japanese names. Any other text, タブ included, ends in the
        // last branch and clicks tab 1, so a new road needs its own branch.
        if (road == QStringLiteral("×") || road == QStringLiteral("Alt+F4")) {
            // Alt+F4 is the window manager's: the keys may reach the window
            // (they do nothing there), then it sends the close event, as the
            // title bar's close does. Neither takes the focus.
            if (road == QStringLiteral("Alt+F4") && QApplication::focusWidget())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier);
            QCloseEvent close;
            QCoreApplication::sendEvent(w->windowHandle(), &close);
        } else if (road == QStringLiteral("入力画面に戻る")) {
            QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        } else if (road == QStringLiteral("保存")) {
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        } else {
            QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {}, w->SSTabTool->tabBar()->tabRect(1).center());
        }
        // Two rounds, because work done in the first can post events of its own, such as a box's
        // check after the focus has moved.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Every road out checks the box being typed in exactly as leaving it
    // does, before anything is asked or stored: a text the box refuses never
    // reaches the file, and the window stays with the focus in the box, its
    // text selected for retyping.
    void leavingChecksBoxInFocus_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // the box's text after its check
        QTest::addColumn<QString>("refusal"); // the box's message; empty: taken

        const QString number = QStringLiteral("入力が間違っています。数値を再入力してください。");
        const QString comma = QStringLiteral("カンマは使用できません。数値を再入力してください。");
        // Four roads with two boxes and five texts each give 40 rows. タブ is the only road that
        // does not close the window.
        const QStringList roads = {QStringLiteral("×"), QStringLiteral("Alt+F4"), QStringLiteral("入力画面に戻る"),
            QStringLiteral("タブ")};
        const QList<std::pair<QString, QString>> boxes
            = {{QStringLiteral("TxtWeight"), QStringLiteral("体重")}, {QStringLiteral("TxtHeight"), QStringLiteral("身長")}};
        for (const QString &road : roads) {
            for (const auto &[box, label] : boxes) {
                auto row = [&](const QString &typed, const QString &shown, const QString &refusal) {
                    QTest::addRow("%s, %s %s", qPrintable(road), qPrintable(label), qPrintable(typed))
                        << road << box << typed << shown << refusal;
                };
                // The first three texts are refused and must stay as typed. The last two are
                // taken, with full-width digits turned into plain ones: ６２ becomes 62.
                row(QStringLiteral("60kg"), QStringLiteral("60kg"), number);
                row(QStringLiteral("abc"), QStringLiteral("abc"), number);
                row(QStringLiteral("1,0"), QStringLiteral("1,0"), comma);
                row(QStringLiteral("62.5"), QStringLiteral("62.5"), QString());
                row(QStringLiteral("６２"), QStringLiteral("62"), QString());
            }
        }
    }

    void leavingChecksBoxInFocus()
    {
        QFETCH(QString, road);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        storeRow(5, [](CPatientAdd &row) {
            row.szHeight = QStringLiteral("158");
            row.szWeight = QStringLiteral("58");
        });
        const QString before = box == QStringLiteral("TxtWeight") ? QStringLiteral("58") : QStringLiteral("158");
        // Reads the file through a new connection at each call, so it gives what is really stored
        // and still works when the window is gone.
        auto stored = [this, box] {
            const CPatientAdd row = storedRow(5);
            return box == QStringLiteral("TxtWeight") ? row.szWeight : row.szHeight;
        };
        DFrmImport *w = openTool(5);
        auto *edit = w->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        typeInto(edit, typed); // and not left
        QVERIFY(edit->hasFocus());
        // Separates the roads that close the window from the change of tab, which asks nothing and
        // stores nothing.
        const bool closes = road != QStringLiteral("タブ");
        // Saved with the check's incomplete answers.
        m_prompt->answers << vbYes << vbYes << vbOK << vbOK;
        // The answers for a complete save are ready even where a refusal is expected: were the
        // text let through, it would be stored and the comparison with the old value would fail.
        leaveBy(w, road);

        if (!refusal.isEmpty()) {
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->last().text, refusal);
            QCOMPARE(m_prompt->last().title, QStringLiteral("再入力"));
            QCOMPARE(m_prompt->last().icon(), int(vbCritical));
            QVERIFY(m_window && m_window->isVisible());
            QCOMPARE(m_entryShown, 0);
            // A refusal has to hold back the change of tab as well, so the questionnaire must
            // still be in front.
            QCOMPARE(w->SSTabTool->currentIndex(), 0);
            QCOMPARE(QApplication::focusWidget(), edit);
            QCOMPARE(edit->text(), shown);
            // The whole text is selected, so the next key typed replaces it.
            QCOMPARE(edit->selectedText(), shown);
            QCOMPARE(stored(), before);

            // Corrected, the same road goes on.
            m_prompt->shown.clear();
            m_prompt->answers.clear();
            // 61 is a valid number and differs from the stored 58 or 158, so a close asks once
            // whether to save. いいえ drops it, which is why the file still has the old value. A
            // change of tab asks nothing and keeps the window.
            m_prompt->answers << vbNo;
            typeInto(edit, QStringLiteral("61"));
            leaveBy(w, road);
            QCOMPARE(m_prompt->shown.size(), closes ? 1 : 0);
            QCOMPARE(bool(m_window) && m_window->isVisible(), !closes);
            QCOMPARE(stored(), before);
            return;
        }
        if (closes) {
            // The question on saving, the one on incomplete answers and two boxes with only OK. No
            // box for the number itself is among them.
            QCOMPARE(m_prompt->shown.size(), 4);
            QCOMPARE(m_prompt->shown[0].text, QStringLiteral("追加情報が変更されています。保存しますか？"));
            QVERIFY(!m_window || !m_window->isVisible());
            QCOMPARE(m_entryShown, 1);
            // The text after the check is what gets stored, so ６２ is in the file as 62.
            QCOMPARE(stored(), shown);
        } else {
            QVERIFY(m_prompt->shown.isEmpty());
            // The change of tab goes through and the checked text stays in its box, but the file
            // is untouched until the user saves.
            QCOMPARE(w->SSTabTool->currentIndex(), 1);
            QCOMPARE(edit->text(), shown);
            QCOMPARE(stored(), before);
        }
    }

    // A number box's refused text is never stored, whatever road follows the
    // refusal: the tab changes by keys and by the mouse, the closes, the save
    // and the version-up. Each refusal leaves the focus in the box with its
    // text selected once the window is active again, and the box is checked
    // again as it is next left.
    void refusedTextNeverStored_data()
    {
        QTest::addColumn<QString>("first"); // the road of the first refusal
        QTest::addColumn<QString>("then"); // the road taken after it
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // the box's text after its check
        QTest::addColumn<QString>("refusal");

        const QString number = QStringLiteral("入力が間違っています。数値を再入力してください。");
        const QString comma = QStringLiteral("カンマは使用できません。数値を再入力してください。");
        struct Text
        {
            const char *box;
            const char *label;
            QString typed;
            QString shown;
            QString refusal;
        };
        // The last entry shows that a refused text may still be changed by its check: ７b comes
        // back as 7b, with the digit made narrow, and that is the text left selected.
        const QList<Text> texts = {{"TxtWeight", "体重", QStringLiteral("60kg"), QStringLiteral("60kg"), number},
            {"TxtHeight", "身長", QStringLiteral("abc"), QStringLiteral("abc"), number},
            {"TxtHeight", "身長", QStringLiteral("1,0"), QStringLiteral("1,0"), comma},
            {"TxtBrushTeethDay", "1日の歯磨き回数", QStringLiteral("3kai"), QStringLiteral("3kai"), number},
            {"TxtWeight", "体重", QStringLiteral("７b"), QStringLiteral("7b"), number}};
        const QStringList firsts = {QStringLiteral("Ctrl+Tab"), QStringLiteral("Ctrl+Shift+Tab"), QStringLiteral("タブ")};
        const QStringList roads = {QStringLiteral("Ctrl+Tab"), QStringLiteral("Ctrl+Shift+Tab"), QStringLiteral("タブ"),
            QStringLiteral("×"), QStringLiteral("Alt+F4"), QStringLiteral("入力画面に戻る"), QStringLiteral("保存"),
            QStringLiteral("バージョンアップの確認")};
        // Runs on through both loops, so the first road alternates without tripling the 40 rows.
        // Row 0 starts with Ctrl+Tab, row 5, the first of the next road, with タブ. As 5 texts and 3
        // first roads have no common factor, each text meets each first road.
        int n = 0;
        for (const QString &then : roads) {
            for (const Text &text : texts) {
                const QString first = firsts[n++ % firsts.size()];
                QTest::addRow("%s %s, %s, then %s", text.label, qPrintable(text.typed), qPrintable(first),
                    qPrintable(then))
                    << first << then << QString::fromLatin1(text.box) << text.typed << text.shown << text.refusal;
            }
        }
    }

    void refusedTextNeverStored()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        // This case needs the real tabs, because the version-up road uses VersionUpTab. They must
        // be installed before the window opens; tearDown clears the hooks again.
        InstallToolTabs();
        // A script that does nothing takes the updater's place, so a version-up that got past the
        // check would start nothing real.
        writeScript(appFile(QStringLiteral("\\DVKolmDBVerUp")), "#!/bin/sh\n");
        int ended = 0;
        // Counts the requests to end the program, which would otherwise end the test run. The
        // count must stay 0 as long as the text is refused.
        setEndProcessHandler([&ended](int) { ++ended; });
        // The handler refers to the local counter, so it has to go on every way out of the
        // function, a failed check included.
        auto endHandler = qScopeGuard([] { setEndProcessHandler(nullptr); });
        storeRow(5, [](CPatientAdd &row) {
            row.szHeight = QStringLiteral("158");
            row.szWeight = QStringLiteral("58");
            row.nBrushTeethDay = 2;
        });
        auto stored = [this] {
            const CPatientAdd row = storedRow(5);
            return QStringList {row.szHeight, row.szWeight, QString::number(row.nBrushTeethDay)};
        };
        const QStringList before = stored();
        // Answers in place of the fixture's m_prompt for this case, so the checks below read
        // prompt.shown. tearDown makes m_prompt the handler again before it closes the window.
        DeactivatingPrompt prompt(true);
        // Any question on saving is answered はい: only the check keeps the text out.
        for (int i = 0; i < 8; ++i)
            prompt.answers << vbYes;
        DFrmImport *w = openTool(5);
        auto *edit = w->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        typeInto(edit, typed);

        auto take = [&](const QString &road) {
            // Keys go to the widget that has the focus, as from a real keyboard, and to the window
            // itself when nothing has it.
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : w;
            if (road == QStringLiteral("Ctrl+Tab")) {
                QTest::keyClick(keys, Qt::Key_Tab, Qt::ControlModifier);
            } else if (road == QStringLiteral("Ctrl+Shift+Tab")) {
                // Qt reports Tab with Shift as Key_Backtab, so a plain Key_Tab with the Shift
                // modifier would not be what a user's keys produce.
                QTest::keyClick(keys, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            } else if (road == QStringLiteral("タブ")) {
                QTabBar *bar = w->SSTabTool->tabBar();
                // タブ is handled here and goes to the data management tab; it never reaches
                // leaveBy, where the same name means tab 1.
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(DFrmImport::TabDataManagement).center());
            } else if (road == QStringLiteral("バージョンアップの確認")) {
                QTabBar *bar = w->SSTabTool->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(DFrmImport::TabVersionUp).center());
                // True only if the text got past the check on the way to the tab. Then the button
                // is pressed as well, with the contact boxes filled so that empty ones cannot be
                // what stops it.
                if (w->SSTabTool->currentIndex() == DFrmImport::TabVersionUp) {
                    VersionUpTab *tab = VersionUpTab::of(*w);
                    for (QLineEdit *contact : {tab->TxtClinic, tab->TxtTanto, tab->TxtMail})
                        contact->setText(QStringLiteral("x"));
                    QTest::mouseClick(tab->CmdVersionUp, Qt::LeftButton);
                }
            } else {
                leaveBy(w, road);
            }
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // w is a plain pointer and would dangle after a close, so this check has to come
            // before its next use.
            QVERIFY2(m_window, "the window was closed");
            // The window manager activates the window again.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
        };
        // Takes the total number of boxes so far, 1 after the first road and 2 after the second.
        // This proves that each road brings exactly one refusal and no question on saving.
        auto refused = [&](int times) {
            QCOMPARE(prompt.shown.size(), times);
            QCOMPARE(prompt.last().text, refusal);
            QCOMPARE(prompt.last().title, QStringLiteral("再入力"));
            QVERIFY(m_window && m_window->isVisible());
            QCOMPARE(m_entryShown, 0);
            QCOMPARE(ended, 0);
            QCOMPARE(w->SSTabTool->currentIndex(), int(DFrmImport::TabPatientAdd));
            // Holds only after take() has made the window active again, since an inactive window
            // has no focus widget.
            QCOMPARE(QApplication::focusWidget(), edit);
            QCOMPARE(edit->text(), shown);
            QCOMPARE(edit->selectedText(), shown);
            QCOMPARE(stored(), before);
        };
        // The second road starts from the state the first refusal left, without retyping. It shows
        // that a refused box is checked again and not taken as already dealt with.
        for (const auto &[road, times] : {std::pair {first, 1}, std::pair {then, 2}}) {
            take(road);
            // A failed check inside a lambda returns from the lambda only, so the loop has to look
            // for itself and stop before it uses a window that may be gone.
            if (QTest::currentTestFailed())
                return;
            refused(times);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The tool window's Yes/No questions on the user's answers cannot be
    // answered by Esc or the box's own close: the box stays, nothing is
    // dropped or stored, and the next button answers.
    void questionsIgnoreEscape_data()
    {
        // Ten rows: three closing roads with both answers to the question on saving, then four in
        // which the question on incomplete answers is the one that meets Esc.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("weight"); // in the file afterwards

        const QString save = QStringLiteral("追加情報が変更されています。保存しますか？");
        for (const QString &road : {QStringLiteral("×"), QStringLiteral("Alt+F4"), QStringLiteral("入力画面に戻る")}) {
            QTest::addRow("%s, はい", qPrintable(road)) << road << save << int(vbYes) << false << "61";
            QTest::addRow("%s, いいえ", qPrintable(road)) << road << save << int(vbNo) << false << "58";
        }
        // The save's own question on incomplete answers, asked by 保存 and by
        // a close answered はい.
        const QString incomplete = QStringLiteral("このまま保存しますか。");
        // The window stays even after はい, because 保存 stores the answers without closing. After いいえ
        // the file keeps 58.
        QTest::newRow("保存, incomplete, はい") << "保存" << incomplete << int(vbYes) << true << "61";
        QTest::newRow("保存, incomplete, いいえ") << "保存" << incomplete << int(vbNo) << true << "58";
        QTest::newRow("×, incomplete, いいえ") << "×" << incomplete << int(vbNo) << true << "58";
        QTest::newRow("入力画面に戻る, incomplete, いいえ") << "入力画面に戻る" << incomplete << int(vbNo) << true << "58";
    }

    void questionsIgnoreEscape()
    {
        QFETCH(QString, road);
        QFETCH(QString, question);
        QFETCH(int, answer);
        QFETCH(bool, stays);
        QFETCH(QString, weight);
        // Only the weight is stored, so the questionnaire is incomplete and every save brings the
        // second question.
        storeRow(5, [](CPatientAdd &row) { row.szWeight = QStringLiteral("58"); });
        DFrmImport *w = openTool(5);
        typeInto(w->TxtWeight, QStringLiteral("61"));
        // Esc, then the box's title-bar close, then a button.
        const bool first = question.startsWith(QStringLiteral("追加情報"));
        // A close asks first whether to save, so はい has to go ahead to reach the question on
        // incomplete answers. 保存 comes to it directly.
        if (!first && road != QStringLiteral("保存"))
            m_prompt->answers << vbYes;
        // With × and はい the queue is Escape, Escape, はい, はい, OK, OK. With × and いいえ at the
        // incomplete answers it is はい, Escape, Escape, いいえ.
        m_prompt->answers << FakePrompt::Escape << FakePrompt::Escape << answer;
        if (answer == vbYes && first)
            m_prompt->answers << vbYes; // the incomplete answers saved anyway
        if (answer == vbYes)
            m_prompt->answers << vbOK << vbOK;
        leaveBy(w, road);
        // Both attempts must have been turned away; a smaller number would mean that Esc had
        // answered the question.
        QCOMPARE(m_prompt->escapesRefused, 2);
        // The question under test is the first box, except where a close had to get past the
        // question on saving; there it is the second.
        const MessageBoxRequest &asked = m_prompt->shown[first || road == QStringLiteral("保存") ? 0 : 1];
        QVERIFY2(asked.text.endsWith(question), qPrintable(asked.text));
        QCOMPARE(asked.buttons(), int(vbYesNo));
        QCOMPARE(bool(m_window) && m_window->isVisible(), stays);
        QCOMPARE(storedRow(5).szWeight, weight);
        if (stays)
            QCOMPARE(w->TxtWeight->text(), QStringLiteral("61")); // nothing dropped
    }

    // The close question through the program's own box: while it is up, the
    // window manager's second and third close of the window and a click on
    // 入力画面に戻る are dropped; the window keeps its answers, no question
    // comes twice, and the answer decides as it does for one close. Answers
    // kept are saved afterwards.
    void closeAgainUnderItsQuestion_data()
    {
        // Both questions carry the title 保存確認, so the titles alone cannot tell them apart; the
        // test compares their texts too.
        QTest::addColumn<QList<int>>("answers"); // one per box, in the order they come
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("saved");
        const QString ask = QStringLiteral("保存確認");
        QTest::newRow("はい, then いいえ at the check")
            << QList<int> {vbYes, vbNo} << QStringList {ask, ask} << true << false;
        QTest::newRow("はい, then はい at the check")
            << QList<int> {vbYes, vbYes, vbOK, vbOK}
            << QStringList {ask, ask, QStringLiteral("入力エラー"), QStringLiteral("保存")} << false << true;
        QTest::newRow("いいえ") << QList<int> {vbNo} << QStringList {ask} << false << false;
    }

    void closeAgainUnderItsQuestion()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, titles);
        QFETCH(bool, stays);
        QFETCH(bool, saved);
        DFrmImport *w = openTool(5);
        typeInto(w->TxtHeight, QStringLiteral("170"));
        leave(w->TxtHeight);
        // Guarded, since the native window may be destroyed by the close while the helper still
        // refers to it.
        const QPointer<QWindow> window = w->windowHandle();
        // These start with values that fail the checks below, so a question that never came cannot
        // pass for a good result.
        int closesUnderQuestion = -1;
        bool questionOnTop = false;
        bool windowKept = false;
        {
            // Works on the program's real boxes instead of the scripted prompt, because the
            // subject is how a box on screen shields the window below it. Its block ends before
            // the second helper is made.
            RealMessageBoxes hand;
            hand.acts << [&](QDialog *question) {
                RealMessageBoxes::closeByWindowSystem(window);
                RealMessageBoxes::closeByWindowSystem(window);
                // One close is taken off for the one that raised the question. Had the two sent
                // here got through, the result would be 2 instead of 0.
                closesUnderQuestion = hand.closesReaching(window) - 1;
                hand.clickOn(w->CmdEnd);
                RealMessageBoxes::settle();
                questionOnTop = RealMessageBoxes::onTop(question);
                // m_window is tested first, so the text box is not read through w once the window
                // is gone.
                windowKept = m_window && m_window->isVisible() && w->TxtHeight->text() == QStringLiteral("170");
                hand.click(question, answers.first());
            };
            // Each later box gets one act that presses one button. The answer is captured by
            // value, as the loop variable is gone by the time the box opens.
            for (int answer : answers.mid(1))
                hand.acts << [&hand, answer](QDialog *box) { hand.click(box, answer); };
            // The acts run while this call is still busy with the boxes, so they must be queued
            // before it and their results can be read right after it.
            RealMessageBoxes::closeByWindowSystem(window);
            QCOMPARE(closesUnderQuestion, 0); // dropped before they reach the window
            QVERIFY(questionOnTop);
            QVERIFY(windowKept);
            QCOMPARE(hand.titles(), titles);
            QCOMPARE(hand.shown.first().text, QStringLiteral("追加情報が変更されています。保存しますか？"));
            // Where a second box is expected, its text proves that it is the question on
            // incomplete answers and not the first question asked twice.
            if (titles.size() > 1)
                QVERIFY(hand.shown[1].text.endsWith(QStringLiteral("このまま保存しますか。")));
            for (int i = 0; i < answers.size(); ++i) {
                QCOMPARE(hand.shown[i].answer, answers[i]);
                QCOMPARE(hand.shown[i].by, QStringLiteral("click"));
            }
            // Counts boxes that came without an act waiting for them; one more question from the
            // repeated closes would show here.
            QCOMPARE(hand.unscripted, 0);
        }
        QCOMPARE(bool(m_window) && m_window->isVisible(), stays);
        QCOMPARE(m_entryShown, stays ? 0 : 1);
        QCOMPARE(hasRow(5), saved);
        if (saved)
            QCOMPARE(storedRow(5).szHeight, QStringLiteral("170"));
        if (!stays)
            return;
        // Nothing typed was lost: 保存 stores it.
        QCOMPARE(w->TxtHeight->text(), QStringLiteral("170"));
        RealMessageBoxes hand;
        // 保存 does not ask whether to save, so はい already answers the question on incomplete
        // answers, and two boxes with only OK follow.
        for (int answer : {int(vbYes), int(vbOK), int(vbOK)})
            hand.acts << [&hand, answer](QDialog *box) { hand.click(box, answer); };
        hand.clickOn(w->CmdSave);
        QCOMPARE(hand.titles(),
            QStringList({QStringLiteral("保存確認"), QStringLiteral("入力エラー"), QStringLiteral("保存")}));
        QCOMPARE(storedRow(5).szHeight, QStringLiteral("170"));
        QVERIFY(m_window && m_window->isVisible());
    }

    // A questionnaire that is only shown asks nothing as it closes, even when
    // its stored flag texts are not of the length the window writes.
    void closeReadOnly()
    {
        // Eight flags are stored here. A plain comparison with the text the window would write
        // could take the difference in length for a change and ask about it.
        storeRow(5, [](CPatientAdd &row) {
            row.nSex = 1;
            row.szMalocclusion = QStringLiteral("01000000");
        });
        // The last argument sets gnInputOK to 0, which opens the questionnaire for reading only.
        DFrmImport *w = openTool(5, -1, 0);
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(!m_window || !m_window->isVisible());
        QCOMPARE(m_entryShown, 1);
    }

    // ---- Links -------------------------------------------------------------------------------

    void uploadLog_data()
    {
        QTest::addColumn<QString>("kind"); // what lies under the log's name
        QTest::addColumn<QString>("shown"); // the window's text; empty: none
        QTest::addColumn<QString>("message"); // title|text; empty: none
        // Qt Test calls the data function before setUp has made the row's program folder, so the
        // path is unknown here. The mark is replaced once the test runs.
        const QString log = QStringLiteral("%LOG%");
        QTest::newRow("CP932 log") << "log" << "2026/12/17 10:00:05 アップロード完了\n" << "";
        QTest::newRow("too large") << "large" << "2026/12/17 10:00:05 アップロード完了\n" << "";
        QTest::newRow("missing") << "none" << "" << "ファイルなし|ログファイルが見つかりません。\r\n\r\n" + log;
        QTest::newRow("not a plain file")
            << "fifo" << ""
            << "ファイルを開けません|ログファイルを開けませんでした。\r\n\r\n" + log
                + "\r\n\r\n通常のファイルではありません。";
    }

    // The upload program's log is CP932: the program shows it in its own
    // window, never through the desktop's editor.
    void uploadLog()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        const QString log = appFile(QStringLiteral("\\Log_KolmDB_Upload.txt"));
        message.replace(QStringLiteral("%LOG%"), log);
        // Written with CR and LF, while the expected text has only the line feed: the window's
        // plain text has single line ends.
        const QByteArray last = encodeCp932(QStringLiteral("2026/12/17 10:00:05 アップロード完了\r\n"));
        if (kind == QStringLiteral("log") || kind == QStringLiteral("large")) {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == QStringLiteral("large")) {
                const QByteArray line = encodeCp932(QStringLiteral("2026/12/16 09:00:00 接続 ftp.example.org\r\n"));
                // Goes on until the limit is passed, and the closing line comes on top, so the
                // file is certain to be larger than the part shown.
                for (qint64 written = 0; written <= kTextFileShownBytes; written += line.size())
                    file.write(line);
            }
            file.write(last);
        } else if (kind == QStringLiteral("fifo")) {
            // A named pipe has the right name but no content. Opening one for reading normally
            // waits for a writer, so the program has to notice the kind of file instead of
            // hanging.
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        }
        DFrmImport *w = openTool(5, 1);
        QTest::mouseClick(w->CmdLogKolmDB, Qt::LeftButton);
        // Nothing may be handed to the desktop, whatever lies under the log's name.
        QVERIFY(m_opened.isEmpty());
        auto *window = w->findChild<TextFileWindow *>();
        QCOMPARE(window != nullptr, !shown.isEmpty());
        if (window) {
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), QStringLiteral("Log_KolmDB_Upload.txt"));
            const QString text = window->TxtText->toPlainText();
            // The note appears only when part of the file is left out. The text then ends with the
            // newest entry and starts with a whole line, not in the middle of one.
            QCOMPARE(window->LblNote->isVisible(), kind == QStringLiteral("large"));
            if (kind == QStringLiteral("large"))
                QVERIFY(text.endsWith(shown) && text.startsWith(QStringLiteral("2026/12/16 09:00:00 接続")));
            else
                QCOMPARE(text, shown);
            QVERIFY(m_prompt->shown.isEmpty());
            QVERIFY(w->isVisible());
            // Closes the log's window only; the tool window was checked to be still open behind
            // it.
            QTest::mouseClick(window->CmdClose, Qt::LeftButton);
            QVERIFY(!window->isVisible());
            return;
        }
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title + QLatin1Char('|') + m_prompt->last().text, message);
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
    }

    void manual()
    {
        DFrmImport *w = openTool(5, 5);
        QTest::mouseClick(w->CmdManual, Qt::LeftButton);
        // setUp's handler records the address and reports success, so no viewer is started and no
        // message may follow.
        QCOMPARE(m_opened,
            QList<QUrl>({QUrl::fromLocalFile(appFile(QStringLiteral("\\Kolm-Chart-DB Ver1 操作マニュアル.pdf")))}));
        QVERIFY(m_prompt->shown.isEmpty());
        // The manual the build stages under that name is ours and reads as such.
        QProcess text;
        // Needs pdftotext on the machine; the case fails without it. The dash sends the text to
        // standard output instead of to a file.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral(KOLM_MANUAL_PDF), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(content.startsWith(QStringLiteral("Kolm-Chart-DB Ver1 操作マニュアル")));
        QVERIFY(content.contains(QStringLiteral("追加情報（問診票）")));
    }

    void faq()
    {
        DFrmImport *w = openTool(5, 5);
        // None set: the button says so and opens nothing.
        QTest::mouseClick(w->CmdFAQ, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("よくある質問のWebページのアドレスが設定されていません。"));
        QVERIFY(m_opened.isEmpty());

        const QString key = QStringLiteral("Software\\Kolm-DB\\Settings");
        // Set while the window is already open: the second click has to find the address, so the
        // button must look it up at each click.
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("FaqAddress"),
            {Registry::REG_SZ, QStringLiteral("https://faq.example.org/kolm"), 0}));
        QTest::mouseClick(w->CmdFAQ, Qt::LeftButton);
        // Still the one message from the first click; the second opened the page without a word.
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_opened, QList<QUrl>({QUrl(QStringLiteral("https://faq.example.org/kolm"))}));
    }

    void openFails_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target"); // a file of the program folder, or an address
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("manual") << 5 << "CmdManual" << "\\Kolm-Chart-DB Ver1 操作マニュアル.pdf"
                                << "操作マニュアルを開けませんでした。" << "ファイルを開けません";
        QTest::newRow("FAQ") << 5 << "CmdFAQ" << "https://faq.example.org/kolm"
                             << "よくある質問のWebページを開けませんでした。" << "Webページを開けません";
    }

    // A link that nothing here can show says so, with the file's path or the
    // address, instead of doing nothing.
    void openFails()
    {
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings")));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings"),
            QStringLiteral("FaqAddress"), {Registry::REG_SZ, QStringLiteral("https://faq.example.org/kolm"), 0}));
        // A leading backslash marks a file of the program folder; any other target is taken as an
        // address and shown unchanged.
        const bool file = target.startsWith(QLatin1Char('\\'));
        const QString shown = file ? appFile(target) : target;
        // The file has to exist, so that the message comes from the failed opening and not from a
        // missing manual.
        if (file) {
            QFile made(shown);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        // Replaces setUp's handler: it still records what was asked for but reports that nothing
        // could open it.
        setShellOpenHandler([this](const QUrl &url) {
            m_opened << url;
            return false;
        });
        DFrmImport *w = openTool(5, qint16(tab));
        auto *link = w->findChild<ColorfulButton *>(button);
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>({file ? QUrl::fromLocalFile(shown) : QUrl(shown)}));
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, text + QStringLiteral("\r\n\r\n") + shown);
        QCOMPARE(m_prompt->last().title, title);
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QVERIFY(w->isVisible());
    }

    // Without a program for PDF files the desktop's opener tries every way
    // it knows and gives up only after a while: the user is told all the
    // same, with the manual's file and folder.
    void manualWithoutViewer()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        // Sleeps two seconds and then fails, so the failure is known only well after the click.
        // sleep is given with its full path because PATH is about to lose the system's folders.
        writeScript(bin.filePath(QStringLiteral("xdg-open")),
            "#!/bin/sh\n/bin/sleep 2\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
        const QByteArray path = qgetenv("PATH");
        // Leaves only the temporary folder on the path, so the script is found and no real opener
        // or viewer can be.
        qputenv("PATH", QFile::encodeName(bin.path()));
        // The path belongs to the whole process; it is put back even when a check fails, as later
        // cases start programs by name.
        auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        // Takes away the recording handler so that the click goes through the program's real way
        // of opening a file.
        setShellOpenHandler(nullptr);
        const QString manual = appFile(QStringLiteral("\\Kolm-Chart-DB Ver1 操作マニュアル.pdf"));
        QFile made(manual);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        DFrmImport *w = openTool(5, 5);
        QTest::mouseClick(w->CmdManual, Qt::LeftButton);
        // Keeps the event loop running until the message arrives. Ten seconds leave ample room for
        // the script's two.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->shown.size(), 1, 10000);
        QCOMPARE(m_prompt->last().text, QStringLiteral("操作マニュアルを開けませんでした。\r\n\r\n") + manual);
        QCOMPARE(m_prompt->last().title, QStringLiteral("ファイルを開けません"));
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QVERIFY(w->isVisible());
    }

    // The version-up tab puts the updater's new copy in its place.
    void updaterSwap()
    {
        // The real tabs are not installed here, so the swap is seen to be done by the window
        // itself and not by a tab's hook.
        const QString oldPath = appFile(QStringLiteral("\\DVKolmDBVerUp"));
        const QString newPath = appFile(QStringLiteral("\\DVKolmDBVerUp.new"));
        for (const auto &[path, bytes] : {std::pair {oldPath, QByteArray("old")}, std::pair {newPath, QByteArray("new")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // Only the old copy is made executable. The check at the end therefore shows that the new
        // one gets the right to run during the swap.
        QFile::setPermissions(oldPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DFrmImport *w = openTool(5);
        QVERIFY(QFile::exists(newPath)); // nothing happens before the tab is opened
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {}, w->SSTabTool->tabBar()->tabRect(6).center());
        // The new copy must be moved and not just copied, so nothing is left under its name for a
        // second swap.
        QVERIFY(!QFile::exists(newPath));
        QFile file(oldPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        QVERIFY(QFileInfo(oldPath).isExecutable());
    }
};

// Makes a QApplication, which the widgets need, and runs every slot. The moc output is included
// after it because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(tst_DFrmImport)
#include "tst_DFrmImport.moc"
