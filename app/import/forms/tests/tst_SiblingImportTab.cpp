/*
 * Drives the sibling import tab with real mouse and key events and checks its labels, lists,
 * focus, message boxes and the rows left in the member database. init() puts case 3 and an
 * examination of case 5 into the member database, openTab() sets up a sibling and opens the tool
 * window, and the helpers then work on the m_tab it stored, so a test has to call openTab() first.
 * Message boxes are answered and recorded by m_prompt, and tests of refusals and failures compare
 * written() before and after the click. The program's global objects are shared between tests, so
 * init() and cleanup() rebuild and clear them around each one.
 */
#include "SiblingImportTab.h"

#include "../../tests/SiblingStandIn.h"
#include "../../../questionnaire/forms/tests/ToolWindowTesting.h"

#include "AccessSamples.h"
#include "CCharge.h"
#include "CExamData.h"
#include "CSubExam.h"
#include "EntryState.h"
#include "CNextAutoNumber.h"
#include "CPatient.h"
#include "CPatientAdd.h"
#include "ImportTabs.h"
#include "SiblingDatabase.h"
#include "SiblingStages.h"

#include <QListWidget>

using namespace siblingtest;

namespace {

// The click goes to the viewport because visualItemRect() gives viewport coordinates. A click
// toggles the row here: clicking two rows leaves both selected, and clicking a selected row takes
// it out again. The row must exist in the list.
void clickItem(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Texts come in list order and untrimmed. An entry without a stage keeps its two trailing blanks,
// as in "2024/02/05  ", and expected lists must be written the same way.
QStringList entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Walking the rows gives list order whatever order they were clicked in, so results can be
// compared with a fixed list.
QStringList selected(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            texts << list->item(i)->text();
    }
    return texts;
}

// Sibling patient 7 ("12") with three dates (the second at a time of day,
// without a stage, holding a PCR row), patient 8 ("1") and patient 10 (no
// chart number).
QStringList siblingRows()
{
    // patientRow() takes the chart number as plain text, but name, birth date and sex as ready
    // SQL, hence the inner quotes and the bare NULL. Sex 1 is shown as 男 and 2 as 女. examRow()
    // takes patient, date, Row, SubExam and the text that Data1 begins with; statusRow() gives a
    // date its stage code.
    return {
        patientRow(7, QStringLiteral("12"), QStringLiteral("'山田 花子'"), QStringLiteral("'1990/04/01'"), QStringLiteral("2")),
        patientRow(8, QStringLiteral("1"), QStringLiteral("'一郎'"), QStringLiteral("NULL"), QStringLiteral("1")),
        patientRow(10, QString(), QStringLiteral("'番号なし'"), QStringLiteral("NULL"), QStringLiteral("0")),
        examRow(7, QStringLiteral("2024-01-10 00:00:00"), 0, 2, QStringLiteral("  1")),
        examRow(7, QStringLiteral("2024-01-10 00:00:00"), 9, 2, QStringLiteral("  2")),
        examRow(7, QStringLiteral("2024-02-05 09:30:00"), 0, 2, QStringLiteral("  3")),
        examRow(7, QStringLiteral("2024-02-05 09:30:00"), 3, 3, QStringLiteral("  4")),
        examRow(7, QStringLiteral("2024-03-01 00:00:00"), 0, 2, QStringLiteral("  5")),
        statusRow(7, QStringLiteral("2024-01-10 00:00:00"), 1),
        statusRow(7, QStringLiteral("2024-03-01 00:00:00"), 4),
    };
}

// The society's stage group of the sibling, named as older versions name it.
QStringList oldStageGroup()
{
    // The group has the number 2 in both tables, which ties the stages to it. "UpDate" is quoted
    // because UPDATE is a reserved word in SQL.
    QStringList sql = {
        QStringLiteral("CREATE TABLE TTreatLG (IDLG INTEGER, LGName TEXT(50))"),
        QStringLiteral("CREATE TABLE TTreatMG (IDLG INTEGER, IDMG INTEGER, MGName TEXT(50), \"UpDate\" DATETIME)"),
        QStringLiteral("INSERT INTO TTreatLG VALUES (2, '翠嶺会')"),
    };
    // The position sets the code, i + 1: 初診時 becomes 1, メインテナンス① 3, ＳＰＴ① 5 and ＳＰＴ② 6. Reordering
    // the names would change what the status rows of oldStageNamingOfAnAccessSibling() mean.
    const QStringList names = {QStringLiteral("初診時"), QStringLiteral("基本治療終了時"), QStringLiteral("メインテナンス①"),
        QStringLiteral("メインテナンス②"), QStringLiteral("ＳＰＴ①"), QStringLiteral("ＳＰＴ②")};
    for (int i = 0; i < names.size(); ++i) {
        sql << QStringLiteral("INSERT INTO TTreatMG VALUES (2, %1, %2, '2020-01-01 00:00:00')")
                   .arg(i + 1)
                   .arg(quoted(names.at(i)));
    }
    return sql;
}

} // namespace

// QObject has to stay the first base class, as moc requires. The second base supplies the window,
// folder and prompt that the tests use. m_tab is set by openTab() and must not be used once the
// tool window has been closed.
class tst_SiblingImportTab : public QObject, public ToolWindowFixture
{
    Q_OBJECT

    SiblingImportTab *m_tab = nullptr;
    // Boxes shown while the window was opening, moved here by openTab() so that m_prompt->shown
    // counts just the boxes a test itself brings up.
    QStringList m_loadMessages;

    void execute(const QString &sql) const { openDb()->execute(sql); }

    // Rows of a query on the member database, columns joined by "|".
    QStringList rows(const QString &sql) const
    {
        // The connection is held in a local so that it outlives the recordset read through it.
        auto conn = openDb();
        QStringList result;
        for (auto rs = conn->openRecordset(sql); !rs->eof(); rs->moveNext()) {
            QStringList columns;
            // An empty column still gets its separator, so a row without a comment ends in a bar,
            // as in "2024-02-05 00:00:00|0|2|0|".
            for (const QString &name : rs->fieldNames())
                columns << rs->value(name).toString();
            result << columns.join(QLatin1Char('|'));
        }
        return result;
    }

    // Everything the import may write.
    QStringList written() const
    {
        // SELECT * makes a change in whichever column show up, and ORDER BY keeps two snapshots
        // comparable. The number table is included so that a refused import that has used up a
        // number is noticed too.
        return rows(QStringLiteral("SELECT * FROM TPatient ORDER BY ID")) +
               rows(QStringLiteral("SELECT * FROM TExamData ORDER BY ID")) +
               rows(QStringLiteral("SELECT * FROM TNextAutoNumber")) + rows(QStringLiteral("SELECT * FROM TClinic"));
    }

    // Sorting by date and row keeps expected lists independent of the IDs and of the order in
    // which the import inserts.
    QStringList examsOf(int patient) const
    {
        return rows(QStringLiteral("SELECT ExamDate, Row, SubExam, CommentID, Comment FROM TExamData WHERE "
                                   "PatientID=%1 ORDER BY ExamDate, Row")
                        .arg(patient));
    }

    // Kind 1 is an Access file, 2 and 3 are catalogues. An empty sibling list means that the
    // caller has already set up the data source, which is then left alone. The sibling and
    // gLinkDbKind must be in place before openTool(), because the tab already looks up a patient
    // while it loads. Returns nullptr when the sibling cannot be made, so callers wrap the call in
    // QVERIFY.
    SiblingImportTab *openTab(int kind, const QStringList &sibling = siblingRows())
    {
        if (!sibling.isEmpty() && !useSibling(m_folder->path(), kind, sibling))
            return nullptr;
        gLinkDbKind = qint16(kind);
        openTool(gPatientId, DFrmImport::TabSiblingImport, 0);
        m_tab = siblingImportTab(*m_window);
        // What the load said (the questionnaire's note on no case chosen first).
        m_loadMessages.clear();
        for (const MessageBoxRequest &request : m_prompt->shown)
            m_loadMessages << request.text;
        // Without this, tests that expect exactly one or two boxes would also count those of the
        // load.
        m_prompt->shown.clear();
        return m_tab;
    }

    // Types into the chart number box as a user does, key by key.
    void type(const QString &text)
    {
        // With a mouse focus reason a Qt line edit keeps its text unselected; focus by Tab would
        // select it and the next key would replace it. Thus type("1") followed by type("2") gives
        // "12".
        m_tab->TxtInNo->setFocus(Qt::MouseFocusReason);
        for (const QChar c : text)
            QTest::keyClicks(m_tab->TxtInNo, QString(c));
    }

    // Selecting the text and pressing Delete once empties the box in a single change, so no
    // shortened chart number is looked up on the way. The empty number is then looked up itself
    // and finds patient 10 of siblingRows().
    void clearChartNo()
    {
        m_tab->TxtInNo->setFocus(Qt::MouseFocusReason);
        m_tab->TxtInNo->selectAll();
        QTest::keyClick(m_tab->TxtInNo, Qt::Key_Delete);
    }

    // Index 0 of the label arrays is the sibling patient's side.
    QStringList leftColumn() const
    {
        return {m_tab->LblName[0]->text(), m_tab->LblSex[0]->text(), m_tab->LblBirth[0]->text()};
    }

    // Index 1 is the side of the chosen case. Its name label is expected to be empty even when
    // TPatient holds a name, so the first text is "" throughout these tests.
    QStringList rightColumn() const
    {
        return {m_tab->LblName[1]->text(), m_tab->LblSex[1]->text(), m_tab->LblBirth[1]->text()};
    }

private slots:
    void initTestCase()
    {
        // When a check in initTestCase() fails, Qt Test runs none of the test functions, so a
        // missing driver gives one clear message in place of a failure per test.
        QVERIFY2(!sqliteOdbcDriver().isEmpty(), "the SQLite ODBC driver (libsqliteodbc) is missing");
        prepare();
    }

    void init()
    {
        // gPatientId -1 opens the tool window with no case chosen, and the new objects keep data
        // loaded by one test out of the next.
        setUp();
        gIdPrefix = 1;
        gPatientId = -1;
        gPatient = std::make_unique<CPatient>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        InstallSiblingImportTab();
        // Case 3 with a row of its own and an examination on the first sibling date.
        execute(QStringLiteral("INSERT INTO TPatient (ID, ClinicCode, KalteNumber, Name, BirthDay, Sex, AppName) "
                               "VALUES (3, '123456', 'k3', '既存', '1970/01/01', 1, '症例3')"));
        // The first row has a date the sibling also has but another stage, so a replacement is
        // visible. The second has a date the sibling lacks and must survive. The third gives case
        // 5 an examination without a stage, while no patient row is added for that case here.
        execute(QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, SubExam, CommentID, Comment) "
                               "VALUES (1, 3, '2024-01-10 00:00:00', 0, 2, 2, '基本治療終了時'), "
                               "(2, 3, '2023-11-20 00:00:00', 0, 2, 1, '初診時'), "
                               "(3, 5, '2023-11-20 00:00:00', 0, 2, 0, '')"));
    }

    void cleanup()
    {
        // Qt Test calls this after a failed test as well. Left as they are, the stage naming and
        // data source found by one test would steer the next; oldStageNamingOfAnAccessSibling(),
        // for one, leaves gOldStage3Kind at 2.
        tearDown();
        gSiblingOldNaming.reset();
        gSiblingStages.clear();
        gOldStage3Kind = 0;
        gLinkDataSource.clear();
        gPatient.reset();
        gNextAutoNumber.reset();
    }

    void load()
    {
        SiblingImportTab *tab = openTab(2);
        QVERIFY(tab);
        QCOMPARE(m_window->SSTabTool->currentIndex(), int(DFrmImport::TabSiblingImport));
        QVERIFY(tab->FrmImport->isVisible());
        QCOMPARE(tab->LblArrow->text(), QStringLiteral("→"));
        // The entry index is one less than the case number up to 30: index 2 is case 3, index 4 is
        // case 5 and index 29 is case 30. The last entry, index 31, is case 99. The other tests
        // choose cases by these indexes.
        QCOMPARE(tab->CmbOutNo->count(), 32);
        QCOMPARE(tab->CmbOutNo->itemText(0), QStringLiteral("1"));
        QCOMPARE(tab->CmbOutNo->itemData(29).toInt(), 30);
        QCOMPARE(tab->CmbOutNo->itemData(31).toInt(), 99);
        QCOMPARE(tab->CmbOutNo->currentIndex(), -1);
        // The empty chart number is looked up as any other (patient 10 has
        // it); then the lists and labels are emptied.
        QCOMPARE(tab->lLinkPatientID, 10);
        QCOMPARE(leftColumn(), QStringList({"", "", ""}));
        QVERIFY(tab->LstDV3->count() == 0);
        QCOMPARE(rightColumn(), QStringList({"", "", ""}));
        QVERIFY(tab->LstPRL->count() == 0);
    }

    void lookupKeyByKey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue") << 2;
    }

    void lookupKeyByKey()
    {
        // The added chart number holds both kinds of quote character, and both kinds of sibling
        // have to find it as plain text.
        QFETCH(int, kind);
        QVERIFY(openTab(kind, siblingRows() << patientRow(11, QStringLiteral("O'Neil \"3\""), QStringLiteral("'引用'"),
                                                   QStringLiteral("'2019-05-01'"), QStringLiteral("1"))));
        // "1" is a complete chart number as well as the start of "12", so the lookup must follow
        // each key: first patient 8, then patient 7.
        type(QStringLiteral("1"));
        QCOMPARE(m_tab->lLinkPatientID, 8);
        QCOMPARE(leftColumn(), QStringList({"一郎", "男", ""}));
        type(QStringLiteral("2"));
        QCOMPARE(m_tab->TxtInNo->text(), QStringLiteral("12"));
        QCOMPARE(m_tab->lLinkPatientID, 7);
        // 1990 is the second year of Heisei, counted from 1989. The ages in these tests fit
        // 2024-06-03, the day that import() finds in "UpDate", so they do not change with the real
        // date.
        QCOMPARE(leftColumn(), QStringList({"山田 花子", "女", "平成02年04月01日  34歳"}));
        // Five examination rows become three entries, one for each date and time. The second date
        // has no status row and so no stage. Its 09:30 is left out because no other examination
        // falls on that day; timedEntryWithoutStatus() shows the other case.
        QCOMPARE(entries(m_tab->LstDV3),
            QStringList({"2024/01/10  初診時", "2024/02/05  ", "2024/03/01  最新ＳＰＴ時"}));
        QVERIFY(selected(m_tab->LstDV3).isEmpty());

        clearChartNo();
        type(QStringLiteral("O'Neil \"3\""));
        QCOMPARE(m_tab->lLinkPatientID, 11);
        QCOMPARE(leftColumn(), QStringList({"引用", "男", "令和01年05月01日  5歳"}));
        QVERIFY(m_tab->LstDV3->count() == 0);
        // One more character makes the number match nobody. The ID then becomes -1 and the labels
        // are cleared, so the previous patient does not stay on show.
        type(QStringLiteral("'"));
        QCOMPARE(m_tab->lLinkPatientID, -1);
        QCOMPARE(leftColumn(), QStringList({"", "", ""}));
        clearChartNo();
        QCOMPARE(m_tab->lLinkPatientID, 10);
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // 3, then 5, then 3 again: the right column always shows the chosen case.
    void caseChoice()
    {
        QVERIFY(openTab(2));
        pick(m_tab->CmbOutNo, 2);
        QCOMPARE(m_tab->shownOutNo(), 3);
        QCOMPARE(rightColumn(), QStringList({"", "男", "昭和45年01月01日  54歳"}));
        // The list is sorted by date: init() inserted 2024/01/10 before 2023/11/20.
        QCOMPARE(entries(m_tab->LstPRL), QStringList({"2023/11/20  初診時", "2024/01/10  基本治療終了時"}));
        pick(m_tab->CmbOutNo, 4);
        QCOMPARE(m_tab->shownOutNo(), 5);
        // init() adds no patient row for case 5, so its sex reads 未設定 and its birth date is empty.
        // Values of case 3 must not linger here.
        QCOMPARE(rightColumn(), QStringList({"", "未設定", ""}));
        QCOMPARE(entries(m_tab->LstPRL), QStringList({"2023/11/20  "}));
        pick(m_tab->CmbOutNo, 2);
        QCOMPARE(m_tab->shownOutNo(), 3);
        QCOMPARE(rightColumn(), QStringList({"", "男", "昭和45年01月01日  54歳"}));
        QCOMPARE(entries(m_tab->LstPRL).size(), 2);
        // Each choice reads the member database, and the count must be back at 0 afterwards.
        QCOMPARE(gConnState.open, qint16(0));
    }

    void selectAll()
    {
        QVERIFY(openTab(2));
        // No sibling patient has chart number 9, so the button meets an empty list and must not
        // move the focus into it.
        type(QStringLiteral("9"));
        QVERIFY(m_tab->LstDV3->count() == 0);
        QTest::mouseClick(m_tab->CmdAllOn, Qt::LeftButton);
        // Whether a button takes the focus when clicked can vary, so both places are accepted.
        QVERIFY(m_tab->CmdAllOn->hasFocus() || m_tab->TxtInNo->hasFocus());
        QVERIFY(!m_tab->LstDV3->hasFocus());

        clearChartNo();
        type(QStringLiteral("12"));
        QTest::mouseClick(m_tab->CmdAllOn, Qt::LeftButton);
        QCOMPARE(selected(m_tab->LstDV3).size(), 3);
        QVERIFY(m_tab->LstDV3->hasFocus());
        QTest::mouseClick(m_tab->CmdAllOff, Qt::LeftButton);
        QVERIFY(selected(m_tab->LstDV3).isEmpty());
        // Two plain clicks without Ctrl leave both rows selected.
        clickItem(m_tab->LstDV3, 1);
        clickItem(m_tab->LstDV3, 2);
        QCOMPARE(selected(m_tab->LstDV3), QStringList({"2024/02/05  ", "2024/03/01  最新ＳＰＴ時"}));
    }

    void nextPatient()
    {
        QVERIFY(openTab(2));
        type(QStringLiteral("12"));
        pick(m_tab->CmbOutNo, 2);
        clickItem(m_tab->LstDV3, 0);
        QTest::mouseClick(m_tab->CmdNext, Qt::LeftButton);
        QCOMPARE(m_tab->TxtInNo->text(), QString());
        QVERIFY(m_tab->TxtInNo->hasFocus());
        // Emptying the box looks up the empty number, as on loading, so the ID is that of patient
        // 10 although lists and labels are blank.
        QCOMPARE(m_tab->lLinkPatientID, 10);
        QVERIFY(m_tab->LstDV3->count() == 0);
        QVERIFY(m_tab->LstPRL->count() == 0);
        QCOMPARE(m_tab->CmbOutNo->currentIndex(), -1);
        QCOMPARE(m_tab->CmbOutNo->count(), 32);
        QCOMPARE(leftColumn() + rightColumn(), QStringList({"", "", "", "", "", ""}));
        // Lets waiting events run first, so that a cursor restored through the event queue is back
        // before the check.
        QApplication::processEvents();
        QVERIFY(!QApplication::overrideCursor());
    }

    void refusals_data()
    {
        // "77" belongs to no sibling patient; "5" belongs to patient 12, whom refusals() adds
        // without examinations.
        QTest::addColumn<QString>("chartNo");
        // Index in the case list, not the case number; -1 leaves the case unchosen.
        QTest::addColumn<int>("caseEntry");
        QTest::addColumn<bool>("chooseDate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // Name of the widget that must have the focus afterwards, or "unchanged" where the refusal
        // leaves it alone.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("escape"); // Esc and the box's close first

        QTest::newRow("no sibling patient") << "77" << 2 << false << "ＤＶの患者番号が指定されていません。" << "入力エラー"
                                            << "TxtInNo" << false;
        QTest::newRow("no case") << "12" << -1 << true << "ＫＯＬＭ（本システム）の患者番号が指定されていません。"
                                 << "入力エラー" << "CmbOutNo" << false;
        QTest::newRow("no date chosen") << "12" << 2 << false << "ＤＶの検査日付が指定されていません。" << "入力エラー"
                                        << "unchanged" << false;
        QTest::newRow("empty date list") << "5" << 2 << false << "ＤＶの検査日付が指定されていません。" << "入力エラー"
                                         << "unchanged" << false;
        QTest::newRow("No at the question") << "12" << 2 << true << "インポートを開始します。\r\n\r\nよろしいですか？"
                                            << "確認" << "TxtInNo" << false;
        // The question stays through Esc and its close; No then answers it.
        QTest::newRow("Esc, ×, No at the question") << "12" << 2 << true
                                                    << "インポートを開始します。\r\n\r\nよろしいですか？" << "確認"
                                                    << "TxtInNo" << true;
    }

    // Each refusal and No at the question write nothing.
    void refusals()
    {
        QFETCH(QString, chartNo);
        QFETCH(int, caseEntry);
        QFETCH(bool, chooseDate);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        QFETCH(bool, escape);
        QVERIFY(openTab(2, siblingRows() << patientRow(12, QStringLiteral("5"), QStringLiteral("'二'"),
                                               QStringLiteral("NULL"), QStringLiteral("1"))));
        type(chartNo);
        if (caseEntry >= 0)
            pick(m_tab->CmbOutNo, caseEntry);
        if (chooseDate)
            clickItem(m_tab->LstDV3, 0);
        const QStringList before = written();
        // The answers are used in order: two attempts to dismiss the box, which it refuses, then
        // the No queued below. It is still one box, so shown.size() stays 1 while escapesRefused
        // becomes 2.
        if (escape)
            m_prompt->answers << FakePrompt::Escape << FakePrompt::Escape;
        m_prompt->answers.enqueue(vbNo);
        // Noted before the click, since the "unchanged" rows are judged against it. The click may
        // itself move the focus to the button, so that is accepted as well.
        QWidget *focusBefore = QApplication::focusWidget();

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->escapesRefused, escape ? 2 : 0);
        QCOMPARE(m_prompt->last().text, message);
        QCOMPARE(m_prompt->last().title, title);
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QWidget *focused = QApplication::focusWidget();
        if (focus == QStringLiteral("TxtInNo"))
            QCOMPARE(focused, m_tab->TxtInNo);
        else if (focus == QStringLiteral("CmbOutNo"))
            QCOMPARE(focused, m_tab->CmbOutNo);
        else
            QVERIFY(focused == focusBefore || focused == m_tab->CmdImport);
        QCOMPARE(written(), before);
    }

    void import_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue 2") << 2;
        QTest::newRow("catalogue 3") << 3;
    }

    // Two dates into case 3: its row and those dates replaced, PCR rows
    // upgraded, the questionnaire untouched; again gives the same.
    void import()
    {
        QFETCH(int, kind);
        // Gives the case a questionnaire row, so that there is something the import could wrongly
        // change.
        execute(QStringLiteral("INSERT INTO TPatientAdd (ID, Height) VALUES (3, 170)"));
        const QStringList questionnaire = rows(QStringLiteral("SELECT * FROM TPatientAdd"));
        QVERIFY(openTab(kind));
        type(QStringLiteral("12"));
        // The third date, 2024-03-01, is left unselected and must not turn up in the case.
        clickItem(m_tab->LstDV3, 0);
        clickItem(m_tab->LstDV3, 1);
        pick(m_tab->CmbOutNo, 2);

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        // The question and the completion message. No answer is queued, and the import still goes
        // ahead, so the prompt's default counts as yes.
        QCOMPARE(m_prompt->shown.size(), 2);
        QCOMPARE(m_prompt->shown.at(0).title, QStringLiteral("確認"));
        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        QCOMPARE(m_prompt->last().title, QStringLiteral("完了"));
        QCOMPARE(m_prompt->last().icon(), int(vbInformation));
        QVERIFY(m_tab->TxtInNo->hasFocus());
        // 2023-11-20 is kept because the sibling lacks it. 2024-01-10 changes from stage 2 to the
        // sibling's stage 1 and gains row 9. The examination of 09:30 is stored at midnight, with
        // CommentID 0 and an empty comment because it has no status.
        const QStringList expected = {"2023-11-20 00:00:00|0|2|1|初診時", "2024-01-10 00:00:00|0|2|1|初診時",
            "2024-01-10 00:00:00|9|2|1|初診時", "2024-02-05 00:00:00|0|2|0|", "2024-02-05 00:00:00|3|3|0|"};
        QCOMPARE(examsOf(3), expected);
        // Chart number, name, birth date and sex come from the sibling, while ClinicCode and
        // AppName keep the values from init().
        QCOMPARE(rows(QStringLiteral("SELECT KalteNumber, Ruby, Name, BirthDay, Sex, ClinicCode, AppName, \"UpDate\" "
                                     "FROM TPatient WHERE ID=3")),
            QStringList({"12|ルビ|山田 花子|1990/04/01|2|123456|症例3|2024-06-03 00:00:00"}));
        // The copied PCR row now says which faces were not examined.
        QCOMPARE(rows(QStringLiteral("SELECT substr(Data2, 4, 3) FROM TExamData WHERE PatientID=3 AND SubExam=3")),
            QStringList({" 15"}));
        QCOMPARE(rows(QStringLiteral("SELECT * FROM TPatientAdd")), questionnaire);
        QCOMPARE(rows(QStringLiteral("SELECT Name FROM TClinic")), QStringList({""}));
        // The right column shows the case as it is now; the left stays for more dates.
        QCOMPARE(entries(m_tab->LstPRL), QStringList({"2023/11/20  初診時", "2024/01/10  初診時", "2024/02/05  "}));
        QCOMPARE(rightColumn(), QStringList({"", "女", "平成02年04月01日  34歳"}));
        QCOMPARE(selected(m_tab->LstDV3).size(), 2);
        QCOMPARE(m_tab->lLinkPatientID, 7);

        // The selection and the case are still set, so a second click repeats the import. The
        // dates must be replaced again and not added a second time.
        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);
        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        QCOMPARE(examsOf(3), expected);
        QCOMPARE(gConnState.open, qint16(0));
        QCOMPARE(gLinkConnState.count, qint16(0));
    }

    // Back on the entry window, the case shows the imported examinations with their stages.
    void entryWindowShowsTheImport()
    {
        // A new case row, made whole by the import.
        execute(QStringLiteral("DELETE FROM TPatient WHERE ID=3"));
        // Leaves case 3 just its examination of 2024-01-10, which the import replaces, so the
        // entry window should list the two imported dates and nothing else.
        execute(QStringLiteral("DELETE FROM TExamData WHERE ID=2"));
        QVERIFY(openTab(2));
        type(QStringLiteral("12"));
        clickItem(m_tab->LstDV3, 0);
        clickItem(m_tab->LstDV3, 1);
        pick(m_tab->CmbOutNo, 2);
        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);
        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        QTest::mouseClick(m_window->CmdEnd, Qt::LeftButton);
        // processEvents() does not deliver deferred deletes, so they are sent by hand. m_window
        // then reads as null, and m_tab must not be touched from here on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window);

        // init() creates just two of the global objects the entry window works with. The others
        // are made here before the window, and released at the end of the test once the window is
        // gone.
        gCharge = std::make_unique<CCharge>();
        for (auto &buffer : gExamData)
            buffer = std::make_unique<CExamData>();
        for (auto &kind : gSubExam)
            kind = std::make_unique<CSubExam>();
        CreateToothPositions();
        gFirstLoad = 0;
        gChargeId = 0;
        // The start-up offer of the other import has been answered.
        gClinicCode->szClinicName = QStringLiteral("1");
        QPointer<DFrmInput> entry = new DFrmInput;
        entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(entry));
        // Found by its number, not its position, so the test does not depend on how this window
        // orders its cases.
        int three = -1;
        for (int i = 0; i < entry->CmbOutNo->count(); ++i) {
            if (entry->CmbOutNo->itemData(i).toInt() == 3)
                three = i;
        }
        pick(entry->CmbOutNo, three);
        QStringList shown;
        for (int i = 0; i < entry->CmbEntry->count(); ++i)
            shown << entry->CmbEntry->itemText(i);
        QCOMPARE(shown, QStringList({"2024/01/10  初診時", "2024/02/05  "}));
        QCOMPARE(entry->TxtInNo->text(), QStringLiteral("12"));
        QCOMPARE(entry->CmbStage->currentText(), QStringLiteral("初診時"));
        pick(entry->CmbEntry, 1);
        QCOMPARE(entry->TxtD->text(), QStringLiteral("05"));
        // The last box is still that of the import, so the entry window has shown none of its own.
        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        entry->close();
        // The window and its deferred deletes must be finished before the buffers below are
        // released.
        delete entry;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gCharge.reset();
        for (auto &buffer : gExamData)
            buffer.reset();
        for (auto &kind : gSubExam)
            kind.reset();
    }

    // An Access sibling whose stage group still has the old naming cannot be
    // rewritten here: its stages are read as the rewrite would leave them.
    void oldStageNamingOfAnAccessSibling()
    {
        QStringList sibling = oldStageGroup();
        sibling << patientRow(7, QStringLiteral("12"), QStringLiteral("'山田 花子'"), QStringLiteral("'1990/04/01'"),
            QStringLiteral("2"));
        const QStringList days = {QStringLiteral("2024-01-10"), QStringLiteral("2024-02-05"), QStringLiteral("2024-03-01"),
            QStringLiteral("2024-04-02")};
        // Codes in the old naming: 1 stays 初診時, 3 (メインテナンス①) has no stage now, 5 (ＳＰＴ①) becomes
        // ＳＰＴ移行時 with code 3, and 6 (ＳＰＴ②) becomes 最新ＳＰＴ時 with code 4. Taken over unchanged, code
        // 3 would put a maintenance examination under ＳＰＴ移行時.
        const QList<int> oldStages = {1, 3, 5, 6};
        for (int i = 0; i < days.size(); ++i) {
            sibling << examRow(7, days.at(i) + QStringLiteral(" 00:00:00"), 0, 2, QStringLiteral("  1"))
                    << statusRow(7, days.at(i) + QStringLiteral(" 00:00:00"), oldStages.at(i));
        }
        QVERIFY(useSibling(m_folder->path(), 1, sibling));
        // The start-up upkeep finds the old naming and cannot rewrite the file.
        SyncSiblingStages();
        QCOMPARE(int(gOldStage3Kind), 2);
        // The empty list makes openTab() keep the sibling written above, along with what
        // SyncSiblingStages() has found out about it.
        QVERIFY(openTab(1, {}));
        type(QStringLiteral("12"));
        QCOMPARE(entries(m_tab->LstDV3), QStringList({"2024/01/10  初診時", "2024/02/05  ",
                                             "2024/03/01  ＳＰＴ移行時", "2024/04/02  最新ＳＰＴ時"}));
        QTest::mouseClick(m_tab->CmdAllOn, Qt::LeftButton);
        pick(m_tab->CmbOutNo, 4);

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        // The new codes 1, 0, 3 and 4 are stored, not the sibling's 1, 3, 5 and 6. The case's own
        // examination of 2023-11-20 stays.
        QCOMPARE(examsOf(5), QStringList({"2023-11-20 00:00:00|0|2|0|", "2024-01-10 00:00:00|0|2|1|初診時",
                                 "2024-02-05 00:00:00|0|2|0|", "2024-03-01 00:00:00|0|2|3|ＳＰＴ移行時",
                                 "2024-04-02 00:00:00|0|2|4|最新ＳＰＴ時"}));
        QCOMPARE(entries(m_tab->LstPRL), QStringList({"2023/11/20  ", "2024/01/10  初診時", "2024/02/05  ",
                                             "2024/03/01  ＳＰＴ移行時", "2024/04/02  最新ＳＰＴ時"}));
    }

    void timedEntryWithoutStatus_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue") << 2;
    }

    // Of 09:30 and 15:00 of one day only 09:30 has a status: 15:00 is listed
    // and taken without a stage, not under the stage of 09:30.
    void timedEntryWithoutStatus()
    {
        QFETCH(int, kind);
        QVERIFY(openTab(kind,
            {patientRow(
                 40, QStringLiteral("40"), QStringLiteral("'二回'"), QStringLiteral("NULL"), QStringLiteral("1")),
                examRow(40, QStringLiteral("2024-04-02 09:30:00"), 0, 2, QStringLiteral("am0")),
                examRow(40, QStringLiteral("2024-04-02 15:00:00"), 0, 2, QStringLiteral("pm0")),
                statusRow(40, QStringLiteral("2024-04-02 09:30:00"), 1)}));
        type(QStringLiteral("40"));
        // With two examinations on one day, each entry shows its time so that they can be told
        // apart.
        QCOMPARE(entries(m_tab->LstDV3), QStringList({"2024/04/02 09:30  初診時", "2024/04/02 15:00  "}));
        clickItem(m_tab->LstDV3, 1);
        pick(m_tab->CmbOutNo, 4);

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        // "pm0" proves that the 15:00 examination was taken. Its time is dropped on storing, which
        // is why a stage matched by day alone would wrongly come from 09:30.
        QCOMPARE(rows(QStringLiteral("SELECT ExamDate, substr(Data1, 1, 3), CommentID, Comment FROM TExamData "
                                     "WHERE PatientID=5 ORDER BY ExamDate, Row")),
            QStringList({"2023-11-20 00:00:00||0|", "2024-04-02 00:00:00|pm0|0|"}));
        QCOMPARE(entries(m_tab->LstPRL), QStringList({"2023/11/20  ", "2024/04/02  "}));
    }

    void unknownStageNaming_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("stageNames");
        // An empty list makes a stage group without stage rows.
        QTest::newRow("no stage rows, Access file") << 1 << QStringList();
        QTest::newRow("no stage rows, catalogue") << 2 << QStringList();
        QTest::newRow("an unknown stage-3 name, catalogue")
            << 2 << QStringList({"初診時", "基本治療終了時", "維持期①", "維持期②", "ＳＰＴ①", "ＳＰＴ②"});
    }

    // The society's group has lost its stage rows to an interrupted rewrite
    // (or names them as no known version does) while its statuses still hold
    // codes that only the old namings have: the start-up upkeep cannot tell
    // which naming, so the examinations of codes 3 to 6 come in without a
    // stage and the user is told which; a maintenance examination is never
    // put under ＳＰＴ移行時.
    void unknownStageNaming()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, stageNames);
        QStringList sibling = societyStageGroup(stageNames);
        sibling << patientRow(7, QStringLiteral("12"), QStringLiteral("'山田 花子'"), QStringLiteral("'1990/04/01'"),
            QStringLiteral("2"));
        const QStringList days
            = {QStringLiteral("2024-01-10"), QStringLiteral("2024-02-05"), QStringLiteral("2024-03-01")};
        // Code 1 is still shown as 初診時 whatever the group's names are, while 3 and 5 depend on the
        // naming and lose their stage.
        const QList<int> codes = {1, 3, 5};
        for (int i = 0; i < days.size(); ++i) {
            sibling << examRow(7, days.at(i) + QStringLiteral(" 00:00:00"), 0, 2, QStringLiteral("  1"))
                    << statusRow(7, days.at(i) + QStringLiteral(" 00:00:00"), codes.at(i));
        }
        QVERIFY(useSibling(m_folder->path(), kind, sibling));
        SyncSiblingStages();
        QVERIFY(openTab(kind, {}));
        type(QStringLiteral("12"));
        QCOMPARE(entries(m_tab->LstDV3), QStringList({"2024/01/10  初診時", "2024/02/05  ", "2024/03/01  "}));
        QTest::mouseClick(m_tab->CmdAllOn, Qt::LeftButton);
        pick(m_tab->CmbOutNo, 4);

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QCOMPARE(m_prompt->last().title, QStringLiteral("完了"));
        // The import succeeds, but the box carries an exclamation mark and lists the dates of
        // codes 3 and 5, one to a line. The date of code 1 kept its stage and is not listed.
        QCOMPARE(m_prompt->last().text,
            QStringLiteral("インポートが完了しました。\r\n\r\nDentavo のステージ名が確認できないため、"
                           "次の検査はステージなしでインポートしました。\r\n2024/02/05\r\n2024/03/01"));
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QCOMPARE(examsOf(5),
            QStringList({"2023-11-20 00:00:00|0|2|0|", "2024-01-10 00:00:00|0|2|1|初診時", "2024-02-05 00:00:00|0|2|0|",
                "2024-03-01 00:00:00|0|2|0|"}));
        QCOMPARE(entries(m_tab->LstPRL),
            QStringList({"2023/11/20  ", "2024/01/10  初診時", "2024/02/05  ", "2024/03/01  "}));
    }

    void birthDayTexts_data()
    {
        // The stored value is ready SQL with its own quotes, so NULL can be given too. "shown" is
        // the label on both sides, "kept" the text saved in TPatient, and "note" the unreadable
        // text quoted in the final message, empty when there is none.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("note");

        const QString shown = QStringLiteral("昭和25年03月05日  74歳");
        const QString kept = QStringLiteral("1950/03/05");
        // Six spellings of one day, including one with a time, must be saved alike as 1950/03/05.
        // 1950 is year 25 of Showa, counted from 1926.
        QTest::newRow("yyyy/MM/dd") << "'1950/03/05'" << shown << kept << "";
        QTest::newRow("yyyy-MM-dd") << "'1950-03-05'" << shown << kept << "";
        QTest::newRow("without leading zeros") << "'1950/3/5'" << shown << kept << "";
        QTest::newRow("with a time of day") << "'1950/03/05 0:00:00'" << shown << kept << "";
        QTest::newRow("年月日") << "'1950年3月5日'" << shown << kept << "";
        QTest::newRow("dots") << "'1950.3.5'" << shown << kept << "";
        // These two are not read as dates, so the birth date stays empty and the user is shown the
        // stored text.
        QTest::newRow("digits only") << "'19500305'" << "" << "" << "19500305";
        QTest::newRow("an era date") << "'昭和25年3月5日'" << "" << "" << "昭和25年3月5日";
        // Nothing was stored, so nothing failed to be read: the birth date is empty and there is
        // no note.
        QTest::newRow("empty") << "''" << "" << "" << "";
        QTest::newRow("Null") << "NULL" << "" << "" << "";
    }

    // Into case 3, which holds another person's birth date: the case takes
    // the sibling's date, or none, and the user is told of one not read.
    void birthDayTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, kept);
        QFETCH(QString, note);
        // The examination is needed because the import refuses to start without a chosen date.
        QVERIFY(openTab(2, {patientRow(30, QStringLiteral("30"), QStringLiteral("'誕生'"), stored, QStringLiteral("1")),
                               examRow(30, QStringLiteral("2024-05-01 00:00:00"), 0, 2, QStringLiteral("  1"))}));
        type(QStringLiteral("30"));
        QCOMPARE(leftColumn(), QStringList({"誕生", "男", shown}));
        clickItem(m_tab->LstDV3, 0);
        pick(m_tab->CmbOutNo, 2);

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QCOMPARE(rows(QStringLiteral("SELECT Name, BirthDay FROM TPatient WHERE ID=3")),
            QStringList({QStringLiteral("誕生|") + kept}));
        QCOMPARE(m_prompt->last().title, QStringLiteral("完了"));
        if (note.isEmpty()) {
            QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        } else {
            QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。\r\n\r\nDentavo の誕生日「") + note +
                    QStringLiteral("」は日付として読めないため、誕生日は空欄にしました。"));
        }
        QCOMPARE(rightColumn(), QStringList({"", "男", shown}));
    }

    void twoExaminationsOnOneDay_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue") << 2;
    }

    // Examinations at 09:30 and 15:00 of one day are listed each with its
    // time; one of them is taken, and the case's day holds one row of a kind.
    void twoExaminationsOnOneDay()
    {
        QFETCH(int, kind);
        // Each row's text names its examination and row number: "am1" is row 1 of 09:30, "pm0" is
        // row 0 of 15:00. Rows mixed from both examinations would therefore show up after the
        // import.
        QVERIFY(openTab(kind, {patientRow(40, QStringLiteral("40"), QStringLiteral("'二回'"), QStringLiteral("NULL"),
                                   QStringLiteral("1")),
                                  examRow(40, QStringLiteral("2024-04-02 09:30:00"), 0, 2, QStringLiteral("am0")),
                                  examRow(40, QStringLiteral("2024-04-02 09:30:00"), 1, 1, QStringLiteral("am1")),
                                  examRow(40, QStringLiteral("2024-04-02 15:00:00"), 0, 2, QStringLiteral("pm0")),
                                  examRow(40, QStringLiteral("2024-04-02 15:00:00"), 1, 1, QStringLiteral("pm1")),
                                  examRow(40, QStringLiteral("2024-05-01 00:00:00"), 0, 2, QStringLiteral("my0")),
                                  statusRow(40, QStringLiteral("2024-04-02 09:30:00"), 1),
                                  statusRow(40, QStringLiteral("2024-04-02 15:00:00"), 2)}));
        type(QStringLiteral("40"));
        QCOMPARE(entries(m_tab->LstDV3),
            QStringList({"2024/04/02 09:30  初診時", "2024/04/02 15:00  基本治療終了時", "2024/05/01  "}));
        QTest::mouseClick(m_tab->CmdAllOn, Qt::LeftButton);
        pick(m_tab->CmbOutNo, 4);
        const QStringList before = written();

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        // The refusal is the one box shown, so it comes before the question whether to start.
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text,
            QStringLiteral("2024/04/02 の検査が２つ以上選ばれています。\r\n同じ日の検査は１つだけ選んでください。"));
        QCOMPARE(m_prompt->last().title, QStringLiteral("入力エラー"));
        QCOMPARE(written(), before);

        // The first row is already selected, so this click takes 09:30 out and leaves one
        // examination for the day.
        clickItem(m_tab->LstDV3, 0);
        QCOMPARE(selected(m_tab->LstDV3), QStringList({"2024/04/02 15:00  基本治療終了時", "2024/05/01  "}));
        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QCOMPARE(m_prompt->last().text, QStringLiteral("インポートが完了しました。"));
        // Both rows of 15:00 get stage 2, since a status applies to the whole examination.
        // 2024-05-01 has no status and gets 0.
        QCOMPARE(rows(QStringLiteral("SELECT ExamDate, Row, substr(Data1, 1, 3), CommentID FROM TExamData "
                                     "WHERE PatientID=5 ORDER BY ExamDate, Row")),
            QStringList({"2023-11-20 00:00:00|0||0", "2024-04-02 00:00:00|0|pm0|2", "2024-04-02 00:00:00|1|pm1|2",
                "2024-05-01 00:00:00|0|my0|0"}));
    }

    // A row the member database refuses half-way: nothing changes, and the user is told.
    void importFailure()
    {
        // In siblingRows() just one row has SubExam 3, the PCR row of the second date. The abort
        // therefore hits in the middle of the chosen dates, and its text "refused" must reach the
        // user.
        execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TExamData WHEN NEW.SubExam=3 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(openTab(3));
        type(QStringLiteral("12"));
        QTest::mouseClick(m_tab->CmdAllOn, Qt::LeftButton);
        pick(m_tab->CmbOutNo, 2);
        const QStringList before = written();

        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);

        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("インポートができませんでした。データは変更されていません。\r\n\r\n")));
        QVERIFY(m_prompt->last().text.contains(QStringLiteral("refused")));
        QCOMPARE(written(), before);
        // The list still shows 基本治療終了時 for 2024/01/10, the stage from before the import.
        QCOMPARE(entries(m_tab->LstPRL), QStringList({"2023/11/20  初診時", "2024/01/10  基本治療終了時"}));
        QCOMPARE(gConnState.open, qint16(0));
    }

    // An Access file that is no sibling database: said once, nothing written.
    void notASiblingDatabase()
    {
        SKIP_WITHOUT_ACCESS_SAMPLES();
        const QString nwind = platform::accessSample(QStringLiteral("nwind.mdb"));
        QVERIFY(QFile::exists(nwind));
        // The data source is set by hand because useSibling() would write a proper sibling;
        // openTab() then gets an empty list so that it keeps this file.
        gLinkDataSource = DbConnection::dataSourceText(nwind);
        const QStringList before = written();
        QVERIFY(openTab(1, {}));
        // The questionnaire's note comes first, then the failure to read the sibling.
        QCOMPARE(m_loadMessages.size(), 2);
        QVERIFY(m_loadMessages.last().startsWith(QStringLiteral("Dentavo のデータを読み込めませんでした。")));
        type(QStringLiteral("12"));
        pick(m_tab->CmbOutNo, 2);
        // The failure was reported on loading; typing a number and choosing a case must not bring
        // it up again.
        QVERIFY(m_prompt->shown.isEmpty());
        QTest::mouseClick(m_tab->CmdImport, Qt::LeftButton);
        // No patient could be found, so the import stops at its check of the chart number.
        QCOMPARE(m_prompt->last().text, QStringLiteral("ＤＶの患者番号が指定されていません。"));
        QCOMPARE(written(), before);
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_SiblingImportTab)
#include "tst_SiblingImportTab.moc"
