/*
 * Drives the import tab of the tool window through simulated clicks, with a fake prompt answering
 * its file dialogs and message boxes. A test prepares the member database and an older file, opens
 * the tab, queues scripts and answers on m_prompt, then clicks, since a click runs its dialog or
 * import to the end. The outcome is read from the boxes shown, the stored rows and the shared
 * connections. Snapshots of the rows have to be taken after the set-up and before the import, or
 * the comparisons would measure the wrong change.
 */
#include "OldChartTesting.h"

#include "AccessSamples.h"
#include "ColorfulButton.h"
#include "Common.h"
#include "DFrmImport.h"
#include "DFrmInput.h"
#include "DVMain.h"
#include "EntryState.h"
#include "Fonts.h"
#include "ImportTabs.h"
#include "OldChartImport.h"
#include "OldChartImportTab.h"
#include "Process.h"
#include "ToolWindow.h"

#include "ListPicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Compared whole with the last box shown, so a change of wording in the tab has to be made here
// too.
const QString kNotOldChart = QStringLiteral("インポートする旧版Kolm-ChartのDBファイルではありません。");
const QString kDone = QStringLiteral("旧版Kolm-Chartからのインポートが完了しました。");

// The set-up of a file dialog, copied by chooseFile when its script runs. The expected mode and
// option differ from the defaults here, so a script that never ran fails the comparison instead of
// passing by accident.
struct DialogSeen
{
    QString title;
    QString directory;
    QString proposed;
    QStringList filters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool nonNative = false;
};

// Builds a script for m_prompt->dialogScripts that plays the user: it selects the path and returns
// the dialog's result code without showing the dialog. An empty path cancels. The pointer seen is
// kept in the script, so what it points to must live until the click is over.
std::function<int(QDialog &)> chooseFile(const QString &path, DialogSeen *seen = nullptr)
{
    return [path, seen](QDialog &dialog) {
        // The cast is unchecked: queue this script only ahead of a click that opens a QFileDialog.
        auto &files = static_cast<QFileDialog &>(dialog);
        // Recorded before selectFile below, which replaces the selection; afterwards the proposed
        // name would be the test's own choice.
        if (seen) {
            seen->title = files.windowTitle();
            seen->directory = files.directory().absolutePath();
            // value(0) gives an empty string when nothing is selected, so a dialog without a
            // proposal is recorded as an empty name.
            seen->proposed = QFileInfo(files.selectedFiles().value(0)).fileName();
            seen->filters = files.nameFilters();
            seen->fileMode = files.fileMode();
            seen->nonNative = files.testOption(QFileDialog::DontUseNativeDialog);
        }
        if (path.isEmpty())
            return int(QDialog::Rejected);
        files.selectFile(path);
        return int(QDialog::Accepted);
    };
}

// Types the path into the dialog's name field key by key and presses Enter,
// as a user does; the field's completer list opens on the way.
std::function<int(QDialog &)> typeFileAndEnter(const QString &path, bool *listOpened)
{
    // listOpened is written while the script runs, so the caller's variable must outlive the
    // click. Every early exit returns Rejected, which leaves the caller's check of the path label
    // to fail.
    return [path, listOpened](QDialog &dialog) {
        // open() returns at once, where exec() would block, so the script can go on to send keys
        // to the visible dialog.
        dialog.open();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return int(QDialog::Rejected);
        // This is the object name of the name field inside Qt's own dialog. A native dialog has no
        // such child, and the script then gives up with Rejected.
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!field)
            return int(QDialog::Rejected);
        field->setFocus();
        field->selectAll();
        // Each character goes as text with an unknown key code, so any character of a path can be
        // typed. The focus widget is asked for again each time, because the completer list opens
        // during the typing.
        for (const QChar c : path)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        *listOpened = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        // The key goes where the keyboard is: to the list while it is open.
        QWidget *keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : field;
        QTest::keyClick(keys, Qt::Key_Return);
        // Waits for Enter to close the dialog by itself; the script never closes it.
        if (!QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 3000))
            return int(QDialog::Rejected);
        // The dialog's own result is passed on, so an Enter that rejected the dialog isn't
        // reported as accepted.
        return dialog.result();
    };
}

// Titles in the order shown since the list was last cleared. Tests compare the whole list, so one
// box too many fails as surely as one missing.
QStringList titles(const FakePrompt &prompt)
{
    QStringList result;
    for (const MessageBoxRequest &request : prompt.shown)
        result << request.title;
    return result;
}

// Finds a window that the program opened itself, to which the test has no pointer. Hidden windows
// are passed over, and the result is null when no visible window has the type W.
template<class W>
W *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<W *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// Each test works on a member database of its own, made in init() and removed in cleanup(). The
// tool window is held by a QPointer, which turns null if the window is destroyed elsewhere, so
// cleanup() can't delete it twice.
class tst_OldChartImportTab : public QObject, public OldChartFixture
{
    Q_OBJECT

    QPointer<DFrmImport> m_window;

    // Opens the tool window on the import tab and returns that tab. Messages from loading the
    // window are dropped, so each test counts only the boxes its own clicks bring up.
    OldChartImportTab *openTab()
    {
        // No case on the entry window: the questionnaire tab says so as the
        // window loads, which is not this tab's business.
        gPatientId = -1;
        m_window = new DFrmImport;
        // Tabs count from 0, so this is the third one. It is set before Show so that the window
        // loads with it.
        m_window->gnTabNo = 2;
        m_window->Show();
        m_window->activateWindow();
        // A warning and not a QVERIFY, because that macro returns without a value and this method
        // returns a pointer.
        if (!QTest::qWaitForWindowActive(m_window))
            qWarning("tool window not active");
        m_prompt->shown.clear();
        return OldChartImportTab::of(*m_window);
    }

    // Chooses the file in the dialog, as a user does.
    void choose(OldChartImportTab *tab, const QString &path)
    {
        // The script has to be queued first: the click opens the dialog and returns only when it
        // has been answered.
        m_prompt->dialogScripts << chooseFile(path);
        QTest::mouseClick(tab->CmdPathImpKolmChart, Qt::LeftButton);
        QCOMPARE(tab->LblImpKolmChart->text(), QFileInfo(path).absoluteFilePath());
    }

    // Runs the import, answering Yes to its question.
    void runImport(OldChartImportTab *tab, int mode = 0)
    {
        // The mode is the index of the option button: 0 deletes all cases, 1 only those with the
        // same numbers. The import is over when the click returns, so callers can read the last
        // box at once.
        QTest::mouseClick(tab->OptBefore[mode], Qt::LeftButton);
        QVERIFY(tab->OptBefore[mode]->isChecked());
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdImpKolmChart, Qt::LeftButton);
    }

    // Checks that a refused or failed import left no trace: the same rows, no completion message,
    // and both shared connections released with their open counts back at 0. The argument must be
    // everyRow() taken after the last set-up write.
    void checkNothingChanged(const QStringList &before)
    {
        QCOMPARE(everyRow(m_db), before);
        QVERIFY(!titles(*m_prompt).contains(QStringLiteral("完了")));
        QVERIFY(!gConn);
        QVERIFY(!gOldChartConn);
        // QCOMPARE takes two values of one type, hence the cast of the expected 0.
        QCOMPARE(gConnState.open, qint16(0));
        QCOMPARE(gOldChartConnState.open, qint16(0));
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        InstallOldChartImportTab();
    }
    void init()
    {
        setUpMember();
        // Replaced by a function that does nothing, so a closing tool window brings up no entry
        // window. It is set before every test, so a hook left by another test doesn't carry over.
        DFrmImport::showEntryWindow = [] {};
    }
    void cleanup()
    {
        // Put back before the window closes, so a box shown during the close still goes to the
        // fake prompt and can't wait for a user.
        setPromptHandler(m_prompt.get());
        if (m_window) {
            m_window->close();
            delete m_window;
        }
        // Runs the pending deleteLater calls now, without an event loop. Windows still waiting for
        // deletion have to be gone before the member database under them is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownMember();
    }

    // ---- The tab as it opens ----------------------------------------------------------

    void load()
    {
        OldChartImportTab *tab = openTab();
        QVERIFY(tab);
        QCOMPARE(m_window->SSTabTool->currentIndex(), 2);
        // The default path is shown whether or not such a file exists; pathCheck covers the click
        // on a default path with no older program.
        QCOMPARE(tab->LblImpKolmChart->text(), GetProgramFilesFolder() + QStringLiteral("/Kolm2/DVKolm2.MDB"));
        QVERIFY(tab->OptBefore[0]->isChecked());
        QVERIFY(!tab->OptBefore[1]->isChecked());
        QCOMPARE(tab->Frame1->title(), QStringLiteral("Kolm-Chartからインポートする時の処理方法"));
        QCOMPARE(tab->CmdPathImpKolmChart->text(), QStringLiteral("ファイル指定"));
        QCOMPARE(tab->CmdImpKolmChart->text(), QStringLiteral("インポート実行"));
        QCOMPARE(tab->Label60->text(), QStringLiteral("インポートする旧版Kolm-ChartのDBファイル"));
        QVERIFY(tab->LblImpKolmChart->isVisible());
        // Loading the tab asks nothing and opens neither database; that waits for the import
        // button.
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(!gConn);
        QVERIFY(!gOldChartConn);
    }

    // ---- Choosing the file ------------------------------------------------------------

    void chooseAndCancel()
    {
        const QString old = oldFile(QStringLiteral("usb/DVKolm2.MDB"), {});
        // The dialog starts in the older program's folder beside ours.
        const QString program = m_folder->file(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir().mkpath(m_folder->file(QStringLiteral("Kolm2"))));
        // Set before the tab opens, so that loading and clicking both see it. With the program in
        // <folder>/program, the dialog is expected to start in <folder>/Kolm2.
        qputenv("KOLM_PROGRAM_FOLDER", program.toUtf8());
        OldChartImportTab *tab = openTab();
        DialogSeen seen;
        m_prompt->dialogScripts << chooseFile(old, &seen);
        QTest::mouseClick(tab->CmdPathImpKolmChart, Qt::LeftButton);
        QCOMPARE(tab->LblImpKolmChart->text(), old);
        QCOMPARE(seen.title, QStringLiteral("旧版Kolm-ChartのDBファイルを選択して下さい"));
        // The chosen file has this same name in another folder. The check still tests the tab's
        // proposal, because the script records it before selecting the file.
        QCOMPARE(seen.proposed, QStringLiteral("DVKolm2.MDB"));
        QCOMPARE(seen.filters, QStringList {QStringLiteral("データベース (*.mdb *.MDB)")});
        QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
        QVERIFY(seen.nonNative);
        QCOMPARE(seen.directory, m_folder->file(QStringLiteral("Kolm2")));
        // A cancelled dialog leaves the path as it was.
        m_prompt->dialogScripts << chooseFile(QString());
        QTest::mouseClick(tab->CmdPathImpKolmChart, Qt::LeftButton);
        QCOMPARE(tab->LblImpKolmChart->text(), old);
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // The file named by typing it and pressing Enter: the dialog's completer
    // list goes with the dialog, and the next click lands on インポート実行.
    void chooseByTypingAndEnter()
    {
        const QString old = oldFile(QStringLiteral("typed/DVKolm2.MDB"), {});
        OldChartImportTab *tab = openTab();
        bool listOpened = false;
        m_prompt->dialogScripts << typeFileAndEnter(old, &listOpened);
        QTest::mouseClick(tab->CmdPathImpKolmChart, Qt::LeftButton);
        // Without the list having opened, the checks below would prove nothing about its going
        // away.
        QVERIFY(listOpened);
        QCOMPARE(tab->LblImpKolmChart->text(), old);
        // Gives a list that would open late the time to do so before it is declared absent.
        QTest::qWait(100);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // Clicked through the window, as the pointer does.
        m_prompt->answers << vbNo;
        // Sent to the window at the button's position, so Qt decides which widget receives it. A
        // click sent straight to the button would arrive even with a leftover list in the way.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
            tab->CmdImpKolmChart->mapTo(m_window, tab->CmdImpKolmChart->rect().center()));
        // The question alone shows that the click reached the button; the No queued above ends it
        // without an import.
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認")}));
    }

    // ---- Before anything is opened ----------------------------------------------------

    void pathCheck_data()
    {
        // Captions in angle brackets are instructions that pathCheck carries out; the others are
        // put on the label as they stand.
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("default path, no older program") << QStringLiteral("<default>");
        QTest::newRow("moved away") << QStringLiteral("<moved>");
        QTest::newRow("a folder") << QStringLiteral("<folder>");
    }
    void pathCheck()
    {
        QFETCH(QString, caption);
        addMemberCases({1, 2});
        const QStringList before = everyRow(m_db);
        OldChartImportTab *tab = openTab();
        if (caption == QLatin1String("<moved>")) {
            const QString old = oldFile(QStringLiteral("DVKolm2.MDB"), {});
            // The file is there when it is chosen and gone when the import starts, so only a check
            // made at the import click can notice.
            choose(tab, old);
            QVERIFY(QFile::rename(old, old + QStringLiteral(".moved")));
        } else if (caption == QLatin1String("<folder>")) {
            // Set on the label directly, since a dialog for existing files wouldn't return a
            // folder.
            tab->LblImpKolmChart->setText(m_folder->path());
        } else if (caption != QLatin1String("<default>")) {
            tab->LblImpKolmChart->setText(caption);
        }
        // Clicked without runImport, because the path is checked before the question and a queued
        // Yes would find no box to answer.
        QTest::mouseClick(tab->CmdImpKolmChart, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("指定エラー"));
        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートする旧版Kolm-ChartのDBファイルが指定されていません。"));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        checkNothingChanged(before);
    }

    void declined_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("No") << QList<int> {vbNo};
        // Esc and the box's close leave the question standing.
        QTest::newRow("Esc, ×, No") << QList<int> {FakePrompt::Escape, FakePrompt::Escape, vbNo};
    }

    void declined()
    {
        QFETCH(QList<int>, answers);
        addMemberCases({1, 2});
        const QStringList before = everyRow(m_db);
        OldChartImportTab *tab = openTab();
        choose(tab, oldFile(QStringLiteral("DVKolm2.MDB"), {}));
        m_prompt->answers.append(answers);
        QTest::mouseClick(tab->CmdImpKolmChart, Qt::LeftButton);
        // Escape doesn't close the question and bring up another: the second case gives three
        // answers to this one box, two of which are counted as refused.
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->escapesRefused, int(answers.count(FakePrompt::Escape)));
        QCOMPARE(m_prompt->last().title, QStringLiteral("確認"));
        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートを開始します。\r\n\r\nよろしいですか？"));
        QCOMPARE(m_prompt->last().style, int(vbYesNo | vbExclamation));
        checkNothingChanged(before);
    }

    // ---- The import -------------------------------------------------------------------

    void import_data()
    {
        QTest::addColumn<int>("mode");
        // Patients read "number|name". Member case 40 stays even when all are deleted, and older
        // patient 31 arrives in neither mode: in these data, numbers from 31 up are out of the
        // import's reach on both sides.
        QTest::addColumn<QStringList>("wantPatients");
        // Examinations read as patient, a number that is 0 for the older file's rows and 1 for the
        // member's here, and the row count. Two older examinations of six rows give 12; a member
        // case has one examination, so 6.
        QTest::addColumn<QStringList>("wantExams");
        const QString member = QStringLiteral("会員 患者%1");
        const QString older = QStringLiteral("旧版 患者%1");
        // The member holds cases 1, 2, 4, 5 and 40; the older file patients
        // 0 to 3 and 31, and examination rows of patient 4 without a patient row.
        QTest::newRow("delete all") << 0
                                    << QStringList {QStringLiteral("0|") + older.arg(0), QStringLiteral("1|") + older.arg(1),
                                           QStringLiteral("2|") + older.arg(2), QStringLiteral("3|") + older.arg(3),
                                           QStringLiteral("40|") + member.arg(40), QStringLiteral("98|見本 花子"),
                                           QStringLiteral("99|見本 太郎")}
                                    << QStringList {QStringLiteral("0|0|12"), QStringLiteral("1|0|12"),
                                           QStringLiteral("2|0|12"), QStringLiteral("3|0|12"),
                                           QStringLiteral("4|0|12"), QStringLiteral("40|1|6")};
        // Only cases that have a patient row in the older file are replaced: 1 and 2 go, 4 and 5
        // stay. Patient 4 therefore ends up with the member's 6 rows beside 12 from the older
        // file.
        QTest::newRow("same numbers") << 1
                                      << QStringList {QStringLiteral("0|") + older.arg(0),
                                             QStringLiteral("1|") + older.arg(1), QStringLiteral("2|") + older.arg(2),
                                             QStringLiteral("3|") + older.arg(3), QStringLiteral("4|") + member.arg(4),
                                             QStringLiteral("5|") + member.arg(5),
                                             QStringLiteral("40|") + member.arg(40), QStringLiteral("98|見本 花子"),
                                             QStringLiteral("99|見本 太郎")}
                                      << QStringList {QStringLiteral("0|0|12"), QStringLiteral("1|0|12"),
                                             QStringLiteral("2|0|12"), QStringLiteral("3|0|12"),
                                             QStringLiteral("4|0|12"), QStringLiteral("4|1|6"),
                                             QStringLiteral("5|1|6"), QStringLiteral("40|1|6")};
    }
    void import()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, wantPatients);
        QFETCH(QStringList, wantExams);
        addMemberCases({1, 2, 4, 5, 40});
        setClinicName(QStringLiteral("2")); // any number but 0 is overwritten
        // The questionnaire rows stay with their numbers, whoever the patient is now.
        QCOMPARE(CPatientAdd().CheckTable(), qint16(0));
        // Closes whatever the table check opened on the shared connection, because the test later
        // expects gConn to be null.
        CloseMainDBAll();
        openDb()->execute(QStringLiteral("INSERT INTO TPatientAdd (ID, Height) VALUES (?, ?), (?, ?)"),
            {1, QStringLiteral("160"), 4, QStringLiteral("172")});
        // The escaped bar ends the table name, so rows of TPatient don't match. One of the two
        // rows belongs to case 1, which the import replaces, the other to case 4.
        const QStringList questionnaire = everyRow(m_db).filter(QRegularExpression(QStringLiteral("^TPatientAdd\\|")));
        QCOMPARE(questionnaire.size(), 2);
        OldChartStandInOptions options;
        options.patients = 3;
        options.examinations = 2;
        options.otherPatients = {0, 31};
        options.orphanExams = {4};
        const QString old = oldFile(QStringLiteral("usb/DVKolm2.MDB"), options);
        // Taken before the import and compared afterwards, to show that not one byte of the older
        // file was written.
        const QByteArray oldBytes = fileDigest(old);
        const QStringList samples = examinations().filter(QRegularExpression(QStringLiteral("^9[89]\\|")));
        // Must be read before the import, which moves the counter on.
        const qint32 counter = examCounter();

        OldChartImportTab *tab = openTab();
        choose(tab, old);
        runImport(tab, mode);
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("完了")}));
        QCOMPARE(m_prompt->last().text, kDone);
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbInformation));

        QCOMPARE(patients(), wantPatients);
        QCOMPARE(examinations().filter(QRegularExpression(QStringLiteral("^(?!9[89]\\|)"))), wantExams);
        // The sample patients keep every row.
        QCOMPARE(examinations().filter(QRegularExpression(QStringLiteral("^9[89]\\|"))), samples);
        // 5 x 2 examinations of six rows, each with a new ID in counter order.
        const int appended = 60;
        // The five patients are 0 to 3 and 4, whose rows have no patient row; the rows of 31 don't
        // count.
        QCOMPARE(examCounter(), counter + appended);
        {
            auto conn = openDb();
            auto rs = conn->openRecordset(
                QStringLiteral("SELECT ID FROM TExamData WHERE \"UpDate\"=? ORDER BY ID"), {toDbDateText(kImportTime)});
            // The query finds the imported rows by their update time, the fixed import time, so a
            // member or sample row carrying that time would break this count.
            QCOMPARE(rs->recordCount(), appended);
            // The first new row takes the counter's old value: with a counter of 5, the 60 rows
            // get 10000005 to 10000064 and the counter ends at 65.
            for (int i = 0; !rs->eof(); rs->moveNext(), ++i)
                QCOMPARE(rs->value(QStringLiteral("ID")).toInt(), 10000000 + counter + i);
            // Every imported patient: no clinic code, the import date as birthday.
            auto imported = conn->openRecordset(QStringLiteral(
                "SELECT * FROM TPatient WHERE Name LIKE '旧版%' ORDER BY ID"));
            QCOMPARE(imported->recordCount(), 4);
            for (; !imported->eof(); imported->moveNext()) {
                QCOMPARE(imported->value(QStringLiteral("ClinicCode")).toString(), QString());
                QCOMPARE(imported->value(QStringLiteral("BirthDay")).toString(), QStringLiteral("2024/06/03"));
                QCOMPARE(imported->value(QStringLiteral("UpDate")).toString(), toDbDateText(kImportTime));
                const int n = imported->value(QStringLiteral("ID")).toInt();
                QCOMPARE(imported->value(QStringLiteral("Sex")).toInt(), n % 2 + 1);
                QCOMPARE(imported->value(QStringLiteral("Address2")).toString(), QStringLiteral("%1番地").arg(n));
            }
            // The values arrive as the older file holds them.
            auto row = conn->openRecordset(QStringLiteral(
                "SELECT * FROM TExamData WHERE PatientID=2 AND Row=9 AND CommentID=2"));
            // The older file's examinations are indexed from 0 and its comment numbers run from 1,
            // so CommentID 2 is examination 1 in the oldchart calls below. In the same way
            // data.at(2) is the Data3 column.
            QCOMPARE(row->recordCount(), 1);
            const QStringList data = oldchart::valueTexts(2, 1, 9);
            QCOMPARE(row->value(QStringLiteral("Data3")).toString(), data.at(2));
            QCOMPARE(row->value(QStringLiteral("Bui")).toString(), oldchart::toothStatusText(2));
            QCOMPARE(row->value(QStringLiteral("Comment")).toString(), QStringLiteral("基本治療終了時"));
            QCOMPARE(fromDbDate(row->value(QStringLiteral("ExamDate"))).date(), oldchart::examDate(2, 1));
            // Each row under its own kind, as the older file keeps them: depths
            // 2, mobility 1, furcation 13, plaque 3, the bleeding and
            // suppuration layers 2.
            auto kinds = conn->openRecordset(QStringLiteral(
                "SELECT Row, SubExam, Examination, Data1 FROM TExamData WHERE PatientID=2 AND CommentID=2 ORDER BY Row"));
            // Each entry reads row, SubExam, Examination: "2:13:2" is the furcation row with kind
            // 13 in the second examination. The mobility text holds three characters a tooth, so "
            // 3  0128  2" is 3, 0, 128 for the missing 16, and (2 + 1 + 3) mod 4 = 2 for 15.
            QStringList rowKinds;
            for (; !kinds->eof(); kinds->moveNext()) {
                rowKinds << kinds->value(QStringLiteral("Row")).toString() + QLatin1Char(':')
                        + kinds->value(QStringLiteral("SubExam")).toString() + QLatin1Char(':')
                        + kinds->value(QStringLiteral("Examination")).toString();
                // Mobility of patient 2's second examination: (2 + 1 + t) mod 4
                // for 18 and 17, and 16 missing.
                if (kinds->value(QStringLiteral("Row")).toInt() == 1)
                    QVERIFY(kinds->value(QStringLiteral("Data1")).toString().startsWith(QStringLiteral("  3  0128  2")));
            }
            QCOMPARE(rowKinds, QStringList({QStringLiteral("0:2:2"), QStringLiteral("1:1:2"), QStringLiteral("2:13:2"),
                                   QStringLiteral("3:3:2"), QStringLiteral("9:2:2"), QStringLiteral("10:2:2")}));
        }
        QCOMPARE(everyRow(m_db).filter(QRegularExpression(QStringLiteral("^TPatientAdd\\|"))), questionnaire);
        // The offer is done with; the older file was only read.
        QCOMPARE(storedClinicName(), QStringLiteral("1"));
        // The copy in memory has to follow the stored value, or the running program would go by
        // the old one.
        QCOMPARE(gClinicCode->szClinicName, QStringLiteral("1"));
        QCOMPARE(fileDigest(old), oldBytes);
        QVERIFY(!gConn);
        QVERIFY(!gOldChartConn);

        // A second run leaves no duplicates of the cases the older file
        // holds. In the same-number mode the rows of patient 4, who has no
        // older patient row, are not deleted first and so come twice.
        runImport(tab, mode);
        // The tab still holds the path, so the second run needs no new choice of file.
        QCOMPARE(m_prompt->last().text, kDone);
        QCOMPARE(patients(), wantPatients);
        QStringList again = wantExams;
        if (mode == 1)
            again.replace(again.indexOf(QStringLiteral("4|0|12")), QStringLiteral("4|0|24"));
        QCOMPARE(examinations().filter(QRegularExpression(QStringLiteral("^(?!9[89]\\|)"))), again);
        // IDs aren't reused: the second run replaces most rows but draws 60 new numbers, so the
        // counter stands 120 above its start.
        QCOMPARE(examCounter(), counter + 2 * appended);
    }

    // An older file without cases still takes the member's cases away in the
    // delete-all mode, and still brings the examination rows it has.
    void noOlderPatients()
    {
        addMemberCases({1, 2});
        OldChartStandInOptions options;
        // With no patient rows, the 12 expected rows come only from patient 7, from the two
        // examinations the options give by default.
        options.patients = 0;
        options.orphanExams = {7};
        OldChartImportTab *tab = openTab();
        choose(tab, oldFile(QStringLiteral("DVKolm2.MDB"), options));
        runImport(tab);
        QCOMPARE(m_prompt->last().text, kDone);
        QCOMPARE(patients(), QStringList({QStringLiteral("98|見本 花子"), QStringLiteral("99|見本 太郎")}));
        QCOMPARE(examinations().filter(QRegularExpression(QStringLiteral("^(?!9[89]\\|)"))),
            QStringList {QStringLiteral("7|0|12")});
    }

    // The path reaches the provider whole: ";" and "=" add nothing to the
    // connection text.
    void pathWithSeparators()
    {
        // Split at the semicolons, this path would yield a share mode and a second data source
        // naming another file. The slash makes the first part a folder, so both a folder and a
        // file name carry the separators.
        OldChartImportTab *tab = openTab();
        choose(tab, oldFile(QStringLiteral("a;Mode=Share Deny None/x=1;Data Source=y.mdb"), {}));
        runImport(tab);
        QCOMPARE(m_prompt->last().text, kDone);
        // Three patients from the default older file and the two samples, 98 and 99.
        QCOMPARE(patients().size(), 5);
    }

    // ---- From the start-up offer to the entry window --------------------------------

    void fromTheStartUpOffer()
    {
        // The entry window works on tooth tables and record objects that init() doesn't build, so
        // this test makes them before the first DFrmInput and releases them at its end.
        InitToothNames();
        InitToothImageNames();
        InitFurcationKinds();
        gPatient = std::make_unique<CPatient>();
        gCharge = std::make_unique<CCharge>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        for (auto &kind : gSubExam)
            kind = std::make_unique<CSubExam>();
        CreateToothPositions();
        // Both windows have to open each other for real here, unlike in the other tests, where
        // init() leaves showEntryWindow doing nothing.
        InstallToolWindow();
        setClinicName(QStringLiteral("0"));
        const QString old = oldFile(QStringLiteral("usb/DVKolm2.MDB"), {});
        gPatientId = -1;
        gChargeId = 0;

        // A new member answers Yes to the offer: the tool window opens on tab 2.
        gFirstLoad = 1;
        QPointer<DFrmInput> entry = new DFrmInput;
        m_prompt->answers << vbYes;
        // Called directly instead of waiting for the timer, so the offer comes at a known point
        // with its Yes already queued.
        entry->TimerLoad_Timer();
        QCOMPARE(m_prompt->shown.first().title, QStringLiteral("インポート確認"));
        m_prompt->shown.clear();
        // If the entry window has queued its own deletion, it goes now and the QPointer turns
        // null; the search below then meets only living windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Kept in m_window although the program created it, so cleanup() closes it if a check
        // fails further on.
        m_window = shownWindow<DFrmImport>();
        QVERIFY(m_window);
        QCOMPARE(m_window->SSTabTool->currentIndex(), 2);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        OldChartImportTab *tab = OldChartImportTab::of(*m_window);
        choose(tab, old);
        runImport(tab);
        QCOMPARE(m_prompt->last().text, kDone);

        // Back on the entry window the cases and their examinations are there.
        QTest::mouseClick(m_window->CmdEnd, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        entry = shownWindow<DFrmInput>();
        QVERIFY(entry);
        entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(entry));
        pick(entry->CmbOutNo, 1); // patient 2
        QCOMPARE(entry->CmbEntry->count(), 2);
        // The order of the list isn't fixed here: the examination may stand in either of the two
        // places.
        QVERIFY(entry->CmbEntry->itemText(0).startsWith(
                    oldchart::examDate(2, 0).toString(QStringLiteral("yyyy/MM/dd")))
            || entry->CmbEntry->itemText(1).startsWith(
                oldchart::examDate(2, 0).toString(QStringLiteral("yyyy/MM/dd"))));
        // Deleted by hand, since cleanup() knows only the tool window.
        delete entry;

        // The next start makes no offer.
        InitClinicCode();
        CloseMainDBAll();
        QCOMPARE(gClinicCode->szClinicName, QStringLiteral("1"));
        // The boxes of the import are still in the list, so silence is shown by an unchanged count
        // and not by an empty list.
        const int shown = int(m_prompt->shown.size());
        gFirstLoad = 1;
        entry = new DFrmInput;
        entry->TimerLoad_Timer();
        QCOMPARE(int(m_prompt->shown.size()), shown);
        delete entry;
        // This hook is static and would otherwise reach into the tests that follow.
        DFrmInput::showToolWindow = nullptr;
        ReleaseRecordObjects();
        ReleaseToothPositions();
        // Other tests read gClinicCode without a null check, so a fresh record is put in place
        // after the release above.
        gClinicCode = std::make_unique<CClinicCode>();
    }

    // An older file copied into the program folder lies beside the seed
    // database "Kolm-DB.MDB": what it holds, not its neighbour, makes it an
    // older file.
    void besideTheSeed()
    {
        const QString program = m_folder->file(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program));
        // Counterpart of the "old-format member" case of refused(): the same neighbour in the
        // folder, but there the file must be turned away.
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), program + QStringLiteral("/Kolm-DB.MDB")));
        OldChartImportTab *tab = openTab();
        choose(tab, oldFile(QStringLiteral("program/DVKolm2.MDB"), {}));
        runImport(tab);
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("完了")}));
        QCOMPARE(patients().size(), 5);
        QCOMPARE(storedClinicName(), QStringLiteral("1"));
    }

    // The end of the start-up offer is stored with the rows: when it cannot
    // be written, nothing of the import is in, the message says so, and the
    // offer stays due.
    void offerFlagCannotBeWritten()
    {
        addMemberCases({1, 2});
        // Has to come before the trigger, which from then on aborts every UPDATE of TClinicCode.
        // Writes to the other tables still work, so it is the end of the offer that fails and not
        // the rows.
        setClinicName(QStringLiteral("0"));
        openDb()->execute(QStringLiteral("CREATE TRIGGER NoWrite BEFORE UPDATE ON TClinicCode "
                                         "BEGIN SELECT RAISE(ABORT, 'ディスクに書き込めません。'); END"));
        const QStringList before = everyRow(m_db);
        OldChartImportTab *tab = openTab();
        choose(tab, oldFile(QStringLiteral("DVKolm2.MDB"), {}));
        runImport(tab);
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("エラー")}));
        // Only the start is fixed; the trigger's own text is looked for separately below.
        QVERIFY2(m_prompt->last().text.startsWith(
                     QStringLiteral("旧版Kolm-Chartからのインポートができませんでした。データは変更されていません。")),
            qPrintable(m_prompt->last().text));
        QVERIFY(m_prompt->last().text.contains(QStringLiteral("ディスクに書き込めません。")));
        checkNothingChanged(before);
        QCOMPARE(storedClinicName(), QStringLiteral("0"));
        // The copy in memory must not run ahead of the database: had it changed to 1 here, the
        // program would treat a failed import as done.
        QCOMPARE(gClinicCode->szClinicName, QStringLiteral("0"));
    }

    // ---- Refused before anything is deleted -------------------------------------------

    void refused_data()
    {
        // A plain name is the table and column left out of an otherwise good older file. Names in
        // angle brackets are built or copied by refused().
        QTest::addColumn<QString>("file");
        QTest::newRow("no TExamData.Bui") << QStringLiteral("TExamData.Bui");
        QTest::newRow("no TPatient.AppName") << QStringLiteral("TPatient.AppName");
        QTest::newRow("no TExamData.CommentID") << QStringLiteral("TExamData.CommentID");
        QTest::newRow("the member database itself") << QStringLiteral("<member>");
        QTest::newRow("a copy of a member database") << QStringLiteral("<copy>");
        QTest::newRow("a member database as an Access file") << QStringLiteral("<access copy>");
        QTest::newRow("an old-format member database beside the seed") << QStringLiteral("<old-format member>");
        QTest::newRow("real Access file: nwind") << QStringLiteral("<nwind.mdb>");
        QTest::newRow("real Access file: dates") << QStringLiteral("<DateTestDatabase.mdb>");
    }
    void refused()
    {
        QFETCH(QString, file);
        addMemberCases({1, 2, 5});
        setClinicName(QString());
        QString path;
        if (file == QLatin1String("<member>")) {
            // The database being imported into is itself chosen as the source; checkNothingChanged
            // then also shows that it wasn't emptied.
            path = m_db;
        } else if (file == QLatin1String("<copy>")) {
            path = m_folder->file(QStringLiteral("copy/DVKolm2.MDB"));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY(QFile::copy(m_db, path));
        } else if (file == QLatin1String("<access copy>")) {
            path = m_folder->file(QStringLiteral("DVKolm2.MDB"));
            makeAccessStandIn(m_db, path);
        } else if (file == QLatin1String("<old-format member>")) {
            // Every table of a member database, TPatient in the old layout.
            const QString ours = m_folder->file(QStringLiteral("ours.MDB"));
            // Starts from a full copy, so TPatient is the one table that differs from a member
            // database.
            QVERIFY(QFile::copy(m_db, ours));
            {
                // The connection lives in this block so that the file is closed before
                // makeAccessStandIn reads it.
                DbConnection conn;
                conn.adopt(openSqliteFile(ours, false));
                conn.execute(QStringLiteral("DROP TABLE TPatient"));
                conn.execute(QStringLiteral("CREATE TABLE TPatient (ID INTEGER, KalteNumber TEXT(20), Ruby TEXT(50), "
                                            "Name TEXT(50), BirthDay DATETIME, Sex YESNO, TEL TEXT(20), Post TEXT(10), "
                                            "Address1 TEXT(100), Address2 TEXT(100), NextExamDate DATETIME, "
                                            "LastExamDate DATETIME, Lock INTEGER, AppName TEXT(50), \"UpDate\" DATETIME)"));
            }
            path = m_folder->file(QStringLiteral("seeded/DVKolm2.MDB"));
            QDir().mkpath(QFileInfo(path).absolutePath());
            makeAccessStandIn(ours, path);
            QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), m_folder->file(QStringLiteral("seeded/Kolm-DB.MDB"))));
        } else if (file.startsWith(QLatin1Char('<'))) {
            // Strips the brackets: "<nwind.mdb>" has 11 characters, and 9 from position 1 give
            // "nwind.mdb". This branch must stay behind the named cases, which begin with the same
            // bracket.
            const QString name = file.mid(1, file.size() - 2);
            path = m_folder->file(name);
            SKIP_WITHOUT_ACCESS_SAMPLES();
            QVERIFY(QFile::copy(platform::accessSample(name), path));
        } else {
            OldChartStandInOptions options;
            options.leaveOut = {file};
            path = oldFile(QStringLiteral("DVKolm2.MDB"), options);
        }
        const QStringList before = everyRow(m_db);
        OldChartImportTab *tab = openTab();
        choose(tab, path);
        runImport(tab);
        // The question still comes first: a file is judged by its contents only after the Yes,
        // unlike a missing path.
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("指定エラー")}));
        QCOMPARE(m_prompt->last().text, kNotOldChart);
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        checkNothingChanged(before);
        QCOMPARE(gClinicCode->szClinicName, QString());
    }

    // ---- A file that cannot be opened --------------------------------------------------

    void unreadableFile_data()
    {
        QTest::addColumn<int>("pages"); // nwind.mdb cut to this many pages (0: whole; -1: no database at all)
        QTest::addColumn<int>("zeroed"); // this page overwritten with zeros (-1: none)
        QTest::newRow("damaged Jet file, reader loops") << 747 << -1;
        QTest::newRow("damaged Jet file, catalogue hides tables") << 0 << 713;
        QTest::newRow("no database at all") << -1 << -1;
    }
    // Refused by the tab with its own message, once, as a damaged file is on
    // the entry window's open: no offer to try again, nothing changed, and
    // the program goes on (an older file imports afterwards).
    void unreadableFile()
    {
        QFETCH(int, pages);
        QFETCH(int, zeroed);
        addMemberCases({1, 2, 5});
        const QString path = m_folder->file(QStringLiteral("bad/DVKolm2.MDB"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QByteArray bytes;
            if (pages >= 0) {
                SKIP_WITHOUT_ACCESS_SAMPLES();
                QFile nwind(platform::accessSample(QStringLiteral("nwind.mdb")));
                QVERIFY(nwind.open(QIODevice::ReadOnly));
                bytes = nwind.readAll();
                // The data count in pages of 2048 bytes: 747 pages keep the first 1,529,856 bytes,
                // while 0 leaves the file whole.
                if (pages > 0)
                    bytes.truncate(qsizetype(pages) * 2048);
                // Replaces one page by zeros of the same length, so the pages behind it keep their
                // positions. Page 713 starts at byte 1,460,224.
                if (zeroed >= 0)
                    bytes.replace(qsizetype(zeroed) * 2048, 2048, QByteArray(2048, '\0'));
            } else {
                // 16 bytes repeated 300 times give a file of 4800 bytes, so it is refused for its
                // contents and not for being empty.
                bytes = QByteArray("not a database\r\n").repeated(300);
            }
            // The file object ends with this block, which writes out and closes the file before
            // the import opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const QStringList before = everyRow(m_db);
        QList<int> ended;
        // Records an attempt to end the program instead of carrying it out, so the test can show
        // that none was made.
        setEndProcessHandler([&](int code) { ended << code; });
        OldChartImportTab *tab = openTab();
        choose(tab, path);
        runImport(tab);
        // Taken out before the checks that follow, because a failing one returns at once and the
        // handler refers to the local list.
        setEndProcessHandler(nullptr);
        QVERIFY(ended.isEmpty());
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("エラー")}));
        QVERIFY2(m_prompt->last().text.startsWith(QStringLiteral(
                     "旧版Kolm-Chartからのインポートができませんでした。データは変更されていません。\r\n\r\n"
                     "[Error:3044] \r\n")),
            qPrintable(m_prompt->last().text));
        // All three files give error 3044, but the wording about damage is expected only of the
        // two Access files.
        if (pages >= 0)
            QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("ファイルが破損しているため読み取れません。")));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        checkNothingChanged(before);
        QVERIFY(m_window && m_window->isVisible());

        // Cleared so that the titles compared below belong to the second import alone.
        m_prompt->shown.clear();
        choose(tab, oldFile(QStringLiteral("DVKolm2.MDB"), {}));
        runImport(tab);
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("完了")}));
        QCOMPARE(m_prompt->last().text, kDone);
    }

    // ---- A failure half-way -----------------------------------------------------------

    void failureHalfway_data()
    {
        QTest::addColumn<int>("mode");
        // 0 fails after the deletions, a positive number at that appended examination row, and -1
        // just before the commit. The default file brings 3 patients with 2 examinations of 6
        // rows, 36 in all, so rows 7 and 20 are both reached.
        QTest::addColumn<int>("failAt");
        QTest::newRow("delete all, after the deletions") << 0 << 0;
        QTest::newRow("delete all, examination row 7") << 0 << 7;
        QTest::newRow("same numbers, examination row 20") << 1 << 20;
        QTest::newRow("same numbers, before the commit") << 1 << -1;
    }
    void failureHalfway()
    {
        QFETCH(int, mode);
        QFETCH(int, failAt);
        addMemberCases({1, 2, 5});
        const QStringList before = everyRow(m_db);
        int rows = 0;
        setOldChartImportProbe([&](OldChartImportStep step) {
            // The row counter moves only on an appended row, as the step is tested first. It is 1
            // at its first comparison, so 0 and -1 never match there and act only through their
            // own steps.
            if ((step == OldChartImportStep::Deleted && failAt == 0)
                || (step == OldChartImportStep::ExamRowAppended && ++rows == failAt)
                || (step == OldChartImportStep::BeforeCommit && failAt == -1))
                throw DbError(3146, QStringLiteral("ディスクに書き込めません。"));
        });
        OldChartImportTab *tab = openTab();
        choose(tab, oldFile(QStringLiteral("DVKolm2.MDB"), {}));
        runImport(tab, mode);
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("エラー")}));
        // Number and text are those of the error thrown by the probe, which shows that the cause
        // reaches the user unaltered.
        QCOMPARE(m_prompt->last().text,
            QStringLiteral("旧版Kolm-Chartからのインポートができませんでした。データは変更されていません。\r\n\r\n"
                           "[Error:3146] \r\nディスクに書き込めません。"));
        QCOMPARE(m_prompt->last().style, int(vbOKOnly | vbCritical));
        checkNothingChanged(before);
        QCOMPARE(storedClinicName(), QString());
    }

    // A value the member database cannot hold stops the import the same way.
    void refusedValue()
    {
        addMemberCases({1, 2});
        const QString old = oldFile(QStringLiteral("DVKolm2.MDB"), {});
        {
            // Closed at the end of the block, so the import finds the change written and the file
            // free.
            DbConnection conn;
            conn.adopt(openSqliteFile(old, false));
            // SQLite stores text even in a column declared for numbers, so the older file can hold
            // this value. Row 520 must exist: an UPDATE that matches nothing raises no error, and
            // the import would go through.
            conn.execute(QStringLiteral("UPDATE TExamData SET PocketFree='many' WHERE ID=520"));
        }
        const QStringList before = everyRow(m_db);
        OldChartImportTab *tab = openTab();
        choose(tab, old);
        runImport(tab);
        QCOMPARE(titles(*m_prompt), QStringList({QStringLiteral("確認"), QStringLiteral("エラー")}));
        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("旧版Kolm-Chartからのインポートができませんでした。データは変更されていません。")));
        checkNothingChanged(before);
    }
};

// Creates the QApplication the widgets need and runs the private slots in the order declared, with
// init() and cleanup() around each test and each of its data rows.
QTEST_MAIN(tst_OldChartImportTab)
#include "tst_OldChartImportTab.moc"
