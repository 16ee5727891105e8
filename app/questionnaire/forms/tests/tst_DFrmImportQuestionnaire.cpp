/*
 * Opens the questionnaire tab of the DFrmImport window on test data, works it by mouse, keys and
 * wheel, and checks what it shows, asks and stores. Most cases put rows in place with setMaster or
 * storeRow before openTool(5), because the window shows what it reads on opening. They then look
 * at the widgets, at the messages kept by the fake prompt and at the row read back with storedRow.
 * PutPatientAddFromForm(0) serves throughout as the measure of unsaved changes: 0 for none, 1 for
 * some. A slot whose name ends in _data supplies the rows for the slot named before it.
 */
#include "ToolWindowTesting.h"

#include "DatabaseChecks.h"
#include "DatabaseFiles.h"
#include "QuestionnaireCheck.h"
#include "RealMessageBoxes.h"
#include "ToolTabs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTabBar>
#include <QTest>

using namespace platform;

namespace {

// Captions that the ninth and tenth complaint boxes keep when no list-2 row names them. Two rows
// of fillMasterLists rely on them, so a changed caption on the form has to be changed here too.
const QString kDesignedBox9 = QStringLiteral("9 歯肉退縮");
const QString kDesignedBox10 = QStringLiteral("10 その他");

// Turns a list into one "text=code" string per entry, in the order shown, so that a single
// comparison covers captions, codes and order. An entry without a number as its data would read as
// code 0.
QStringList texts(const QComboBox *combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i) + QStringLiteral("=") + QString::number(combo->itemData(i).toInt());
    return result;
}

// Records which tab the window shows as each message comes.
class TabWatchingPrompt : public FakePrompt
{
public:
    // Set only once the window is open, though the prompt is made earlier. The QPointer turns null
    // if the tab widget is destroyed, and a message that comes without a tab widget is recorded as
    // -1.
    QPointer<QTabWidget> tabs;
    QList<int> tabAtMessage;

    // Notes the tab first and only then lets FakePrompt record and answer the message, so the list
    // holds the tab as it stood when the message came. tabAtMessage grows by one with each call.
    int messageBox(const MessageBoxRequest &request) override
    {
        tabAtMessage << (tabs ? tabs->currentIndex() : -1);
        return FakePrompt::messageBox(request);
    }
};

// Clicks the middle of the tab itself instead of setting the index, so the box being left goes
// through the same focus change as under a user's hand. Events are run twice so that work put off
// during the first round is also done before the caller looks.
void clickTab(DFrmImport *w, int tab)
{
    QTabBar *bar = w->SSTabTool->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a list of master rows, which Qt Test holds by meta type.
// The macro has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(QList<MasterRow>)

class tst_DFrmImportQuestionnaire : public QObject, public ToolWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first case, but init and cleanup around each data row, so
    // a row does not build on the window or messages of the one before.
    void initTestCase() { prepare(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- Choice lists ------------------------------------------------------------------

    void fillMasterLists_data()
    {
        // A MasterRow reads as list number, code, SeqNo and text. For example {1, 9, 1, "a"}
        // belongs to list 1, carries code 9 and comes first, so CmbSex shows it as "a=9".
        QTest::addColumn<QList<MasterRow>>("rows");
        QTest::addColumn<QStringList>("sex"); // CmbSex entries, text=code
        QTest::addColumn<QStringList>("complaints"); // the ten chief-complaint captions, where the case looks

        // Only the list-1 row may reach CmbSex. The rows of lists 0 and 31 must neither turn up
        // there nor upset the opening of the window.
        QTest::newRow("lists 0, 1 and 31")
            << QList<MasterRow>({{0, 0, 0, "2026/12/01"}, {1, 0, 1, "男性"}, {31, 1, 1, "beyond"}})
            << QStringList({"男性=0"}) << QStringList();
        // The rows are given with SeqNo 3, 1, 2 and codes 5, 9, 7, so neither the order of
        // insertion nor the order of codes gives the expected a, b, c. Only sorting by SeqNo does.
        QTest::newRow("SeqNo order")
            << QList<MasterRow>({{1, 5, 3, "c"}, {1, 9, 1, "a"}, {1, 7, 2, "b"}})
            << QStringList({"a=9", "b=7", "c=5"}) << QStringList();
        // Two entries with the same code both stay in the list; neither replaces the other. Which
        // of them a stored answer selects is the matter of equalCodesSelectFirst.
        QTest::newRow("equal codes") << QList<MasterRow>({{1, 1, 1, "x"}, {1, 1, 2, "y"}})
                                     << QStringList({"x=1", "y=1"}) << QStringList();
        QList<MasterRow> eight;
        // List 2 holds the captions of the complaint boxes: code n names the box at index n - 1.
        // Eight codes leave the last two boxes with the captions they were designed with.
        for (int code = 1; code <= 8; ++code)
            eight << MasterRow {2, code, code, QStringLiteral("item %1").arg(code)};
        // A second row for code 3, with SeqNo 9 after the first one's 3. The row read later wins,
        // so the box at index 2 ends as "later three" and not "item 3".
        eight << MasterRow {2, 3, 9, "later three"};
        QTest::newRow("codes 1-8 of 10")
            << eight << QStringList()
            << QStringList({"item 1", "item 2", "later three", "item 4", "item 5", "item 6", "item 7", "item 8",
                   kDesignedBox9, kDesignedBox10});
        // Codes 11 and 0 would point at box indexes 10 and -1, outside the ten boxes. 70000 does
        // not fit 16 bits; cut down it would become 4464 and could slip in as a false code or list
        // number. Just the row for 女性 is left, and all ten captions stay as designed.
        QTest::newRow("out of range skipped")
            << QList<MasterRow>({{2, 11, 1, "eleven"}, {2, 0, 2, "zero"}, {1, 70000, 1, "big"}, {70000, 1, 1, "big list"},
                   {1, 2, 2, "女性"}})
            << QStringList({"女性=2"})
            << QStringList({"1 腫脹", "2 動揺", "3 疼痛", "4 出血", "5 咬めない", "6 抜歯宣告", "7 違和感", "8 口臭",
                   kDesignedBox9, kDesignedBox10});
    }

    // Opens the window on the rows of the case and compares the filled lists. An empty complaints
    // column means the captions are not looked at, whereas an empty sex column means that CmbSex
    // must be empty.
    void fillMasterLists()
    {
        QFETCH(QList<MasterRow>, rows);
        QFETCH(QStringList, sex);
        QFETCH(QStringList, complaints);
        // List 13 is added to the rows of each case, so the check of the two lower-jaw lists below
        // has entries to compare whatever the case itself brings.
        setMaster(rows + QList<MasterRow>({{13, 1, 1, "Ⅰ級"}, {13, 2, 2, "Ⅱ級"}}));
        DFrmImport *w = openTool(5);
        QCOMPARE(texts(w->CmbSex), sex);
        if (!complaints.isEmpty()) {
            for (int i = 0; i < 10; ++i)
                QCOMPARE(w->ChkChiefComplaint[i]->text(), complaints[i]);
        }
        // A list-13 row stands in both lower-jaw lists.
        QCOMPARE(texts(w->CmbLowerPositionalRelationR), QStringList({"Ⅰ級=1", "Ⅱ級=2"}));
        QCOMPARE(texts(w->CmbLowerPositionalRelationL), texts(w->CmbLowerPositionalRelationR));
        // No case has a list-3 row, so the smoking list must come up empty and not with entries of
        // its own.
        QCOMPARE(w->CmbSmokingHistory->count(), 0);
    }

    void equalCodesSelectFirst()
    {
        // Both entries carry code 1, so the stored answer matches twice. The load must settle on
        // position 0, the entry with the lower SeqNo.
        setMaster({{1, 1, 1, "x"}, {1, 1, 2, "y"}});
        storeRow(5, [](CPatientAdd &row) { row.nSex = 1; });
        DFrmImport *w = openTool(5);
        QCOMPARE(w->CmbSex->currentIndex(), 0);
    }

    // ---- Load ------------------------------------------------------------------------------

    void loadWithoutRow_data()
    {
        QTest::addColumn<int>("inputOK");
        QTest::newRow("editable") << 1;
        QTest::newRow("read-only") << 0;
    }

    // Opens a patient without a stored row, once editable and once read-only. Nothing may be
    // chosen, typed, ticked or marked, and what is enabled depends on the mode and on whether a
    // field waits for another answer.
    void loadWithoutRow()
    {
        QFETCH(int, inputOK);
        DFrmImport *w = openTool(5, -1, qint16(inputOK));
        QCOMPARE(w->LblID->text(), QStringLiteral("5"));
        // choiceLists gives each list together with a number; the number plays no part here, and
        // Q_UNUSED keeps the compiler quiet about it.
        for (const auto &[list, number] : w->choiceLists()) {
            Q_UNUSED(number);
            QCOMPARE(list->currentIndex(), -1);
            // The four detail lists stay off even in an editable window, because they open only
            // with the first diagnosis in CmbKolmDiagnosis, and nothing is chosen there yet.
            QCOMPARE(list->isEnabled(), inputOK == 1 && list != w->CmbKolmDiagnosisLW && list != w->CmbKolmDiagnosisCA
                    && list != w->CmbNewDiagnosisStage && list != w->CmbNewDiagnosisGrade);
        }
        for (QLineEdit *box : w->numberEntryBoxes()) {
            QVERIFY(box->text().isEmpty());
            // The pack-day and smoking-year boxes wait for an answer in the smoking list, so they
            // are off in both modes.
            QCOMPARE(box->isEnabled(), inputOK == 1 && box != w->TxtPackDay && box != w->TxtSmokingYear);
        }
        for (QCheckBox *box : w->ChkChiefComplaint) {
            QVERIFY(!box->isChecked());
            QCOMPARE(box->isEnabled(), inputOK == 1);
        }
        // Disease and drug boxes depend on the medical history and medication lists. With those
        // unanswered they are off whatever the mode.
        for (QCheckBox *box : w->ChkDiseaseName)
            QVERIFY(!box->isEnabled());
        for (QCheckBox *box : w->ChkIngestion)
            QVERIFY(!box->isEnabled());
        for (DFrmImport::ToothGrid *grid : {&w->LblPC, &w->LblBS, &w->LblFR, &w->LblBR, &w->LblAT, &w->LblTAT,
                 &w->LblPTRT, &w->LblPPS}) {
            for (ClickLabel *cell : *grid) {
                QCOMPARE(colorOf(cell), DFrmImport::kUnmarkedCell);
                // Of these grids only LblBR can be clicked without any earlier answer. The others
                // must be locked even when the window is editable.
                QCOMPARE(cell->isEnabled(), inputOK == 1 && grid == &w->LblBR);
            }
        }
        QVERIFY(!w->LblKolmDiagnosisLW->isVisible());
        QVERIFY(w->CmdSave->isEnabled());
        // Opening alone must not write: the patient still has no row after the load.
        QVERIFY(!hasRow(5));
        // Cells of a locked grid do not toggle.
        QTest::mouseClick(w->LblBR[3], Qt::LeftButton);
        QCOMPARE(colorOf(w->LblBR[3]), inputOK == 1 ? DFrmImport::kMarkedCell : DFrmImport::kUnmarkedCell);
    }

    // Each row names one way in which a stored answer and the form can differ, and whether that
    // difference counts as a change. Where nothing is counted, closing the window straight after
    // opening it has no reason to ask about saving.
    void loadRow_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("changed"); // what closing would find
        QTest::newRow("legacy chief complaint 3") << "legacy" << 0;
        // A flag text shorter than its boxes is written anew at full length.
        QTest::newRow("drug flags 10100") << "drugs" << 1;
        QTest::newRow("medication code 1 without its entry") << "noEntry" << 0;
        QTest::newRow("stored reset-entry code") << "resetCode" << 0;
        QTest::newRow("birth month, numbers, grid") << "values" << 0;
        // The pack days under a non-smoker are not shown, so a save would empty them.
        QTest::newRow("smoking answer on the first entry") << "smokingFirst" << 1;
    }

    void loadRow()
    {
        QFETCH(QString, what);
        QFETCH(int, changed);
        // List 6 lacks an entry for code 1, while the row below stores nIngestion 1. The
        // medication answer therefore cannot be shown, and the drug boxes that hang on it stay
        // off.
        if (what == QLatin1String("noEntry"))
            setMaster({{6, 0, 1, "なし"}, {6, -9, 3, "未選択"}});
        // The row below stores sex 7, which is here the code of the 未選択 entry. The load must leave
        // the list without a choice instead of selecting that entry; the blanks around its text
        // must not hide it.
        if (what == QLatin1String("resetCode"))
            setMaster({{1, 0, 1, "男性"}, {1, 7, 2, " 未選択 "}});
        // One row serves all the cases; each case looks only at the fields it is about. Sex 7, for
        // instance, is the reset entry's code under "resetCode" and a code without an entry under
        // "values".
        storeRow(5, [&](CPatientAdd &row) {
            row.nIngestion = 1;
            row.szMedicineName = what == QLatin1String("drugs") ? QStringLiteral("10100") : QStringLiteral("101000000000");
            row.nSex = 7;
            row.szBirthDay = QStringLiteral("1980/04/01");
            // Zero is a real answer and must show as "0". nMissingToothNum is left unset, so its
            // box must come up empty.
            row.nBrushTeethDay = 0;
            row.szPrematureContact = QStringLiteral("1") + QString(31, QLatin1Char('0'));
            // The LblPC grid shows its marks only while the occlusal trauma answer is 1, so the
            // stored first flag would otherwise not be seen.
            row.nOcclusalTrauma = 1;
            row.nSmokingHistory = 0;
            if (what == QLatin1String("smokingFirst"))
                row.szPackDay = QStringLiteral("20");
        });
        if (what == QLatin1String("legacy")) {
            // Puts the row into the older form, with a single complaint number and no flag text.
            // The load must turn the number 3 into the third box, which gives the flags
            // 0010000000.
            openDb()->execute(QStringLiteral("UPDATE TPatientAdd SET ChiefComplaint=3, ChiefComplaint2='' WHERE ID=5"));
        }
        DFrmImport *w = openTool(5);
        if (what == QLatin1String("legacy")) {
            QCOMPARE(checkFlags(w->ChkChiefComplaint), QStringLiteral("0010000000"));
        } else if (what == QLatin1String("drugs")) {
            QCOMPARE(w->CmbIngestion->currentData().toInt(), 1);
            // The five stored flags 10100 fill the first five boxes and the other seven count as
            // unticked. The form then writes twelve flags where five were stored, which is why
            // this case expects a change.
            QCOMPARE(checkFlags(w->ChkIngestion), QStringLiteral("101000000000"));
        } else if (what == QLatin1String("noEntry")) {
            QCOMPARE(w->CmbIngestion->currentIndex(), -1);
            // The row does hold flags for the first and third drug, but without a shown medication
            // answer the group is off and empty. Even so the comparison at the end must find no
            // change.
            QCOMPARE(checkFlags(w->ChkIngestion), QString(12, QLatin1Char('0')));
            QVERIFY(!w->ChkIngestion[0]->isEnabled());
        } else if (what == QLatin1String("resetCode")) {
            QCOMPARE(w->CmbSex->currentIndex(), -1);
            QVERIFY(w->CmbSex->currentText().isEmpty());
        } else if (what == QLatin1String("values")) {
            // The stored date is the first of the month; the box shows year and month alone, so
            // 1980/04/01 becomes 198004.
            QCOMPARE(w->TxtBirthDay->text(), QStringLiteral("198004"));
            QCOMPARE(w->TxtBrushTeethDay->text(), QStringLiteral("0"));
            QVERIFY(w->TxtMissingToothNum->text().isEmpty());
            QCOMPARE(gridFlags(w->LblPC), QStringLiteral("1") + QString(31, QLatin1Char('0')));
            QCOMPARE(w->CmbSex->currentIndex(), -1); // code 7 has no entry
        } else if (what == QLatin1String("smokingFirst")) {
            QCOMPARE(w->CmbSmokingHistory->currentIndex(), 0);
            QVERIFY(w->TxtPackDay->text().isEmpty());
        }
        // Whatever the load could not show counts as no change.
        QCOMPARE(int(w->PutPatientAddFromForm(0)), changed);
    }

    // ---- Input rules ------------------------------------------------------------------------

    void resetEntry_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("smoking") << "CmbSmokingHistory";
        QTest::newRow("sex, with blanks") << "CmbSex";
    }

    // A: the reset entry leaves no choice, and with it the dependent group off.
    void resetEntry()
    {
        QFETCH(QString, list);
        // The reset entry is known by its text 未選択, with blanks around it ignored, and not by its
        // code: it carries 99 in one list and -9 in the other. In both lists it stands at position
        // 1, so the pick further down fits both cases.
        setMaster({{1, 0, 1, "男性"}, {1, 99, 2, "  未選択 "}, {3, 1, 1, "現在喫煙者"}, {3, -9, 2, "未選択"}});
        DFrmImport *w = openTool(5);
        auto *combo = w->findChild<QComboBox *>(list);
        QVERIFY(combo);
        // Only the smoking list opens the pack-day box, so only there is a number typed first. The
        // checks after the reset then show that the box is emptied as well as locked. In the sex
        // case the box was off from the start.
        if (combo == w->CmbSmokingHistory) {
            pick(combo, 0);
            QVERIFY(w->TxtPackDay->isEnabled());
            typeInto(w->TxtPackDay, QStringLiteral("20"));
            leave(w->TxtPackDay);
        }
        pick(combo, 1);
        QCOMPARE(combo->currentIndex(), -1);
        QVERIFY(combo->currentText().isEmpty());
        QCOMPARE(w->TxtPackDay->isEnabled(), false);
        QVERIFY(w->TxtPackDay->text().isEmpty());
    }

    // B: a group follows its answer's code.
    void dependentGroups()
    {
        // Goes through two groups, the drug boxes and the occlusion grids, in the same way: open
        // with code 1, mark something, close with code 0, and see that the marks are gone and the
        // group is locked.
        DFrmImport *w = openTool(5);
        pick(w->CmbIngestion, entryOf(w->CmbIngestion, 1));
        for (QCheckBox *box : w->ChkIngestion)
            QVERIFY(box->isEnabled() && !box->isChecked());
        tick(w->ChkIngestion[4]);
        QVERIFY(w->ChkIngestion[4]->isChecked());
        QCOMPARE(w->CmbIngestion->currentData().toInt(), 1); // drug boxes leave their list alone
        // Code 0 locks the drug boxes and clears them. Going back to code 1 afterwards opens them
        // empty; the tick on box 4 must not come back.
        pick(w->CmbIngestion, entryOf(w->CmbIngestion, 0));
        for (QCheckBox *box : w->ChkIngestion)
            QVERIFY(!box->isEnabled() && !box->isChecked());
        pick(w->CmbIngestion, entryOf(w->CmbIngestion, 1));
        QCOMPARE(checkFlags(w->ChkIngestion), QString(12, QLatin1Char('0')));

        pick(w->CmbOcclusalTrauma, entryOf(w->CmbOcclusalTrauma, 1));
        // One cell is marked in a grid that hangs on the occlusion answer and one in LblBR, which
        // does not. When the answer goes to 0 the first mark must vanish and the second must stay.
        QTest::mouseClick(w->LblFR[5], Qt::LeftButton);
        QTest::mouseClick(w->LblBR[5], Qt::LeftButton);
        pick(w->CmbOcclusalTrauma, entryOf(w->CmbOcclusalTrauma, 0));
        for (DFrmImport::ToothGrid *grid : {&w->LblPC, &w->LblBS, &w->LblFR}) {
            QCOMPARE(gridFlags(*grid), QString(32, QLatin1Char('0')));
            QVERIFY(!(*grid)[5]->isEnabled());
        }
        // A click on the locked grid must leave its cell unmarked.
        QTest::mouseClick(w->LblFR[6], Qt::LeftButton);
        QCOMPARE(colorOf(w->LblFR[6]), DFrmImport::kUnmarkedCell);
        QCOMPARE(colorOf(w->LblBR[5]), DFrmImport::kMarkedCell); // not the occlusion's
        QVERIFY(w->LblBR[5]->isEnabled());
    }

    // C: the diagnosis details belong to the first diagnosis.
    void diagnosisDetails()
    {
        // The detail lists and their marks open with position 0 of the diagnosis list and close
        // with any other choice tried here. Two details are answered first so that closing has
        // something to clear.
        DFrmImport *w = openTool(5);
        pick(w->CmbKolmDiagnosis, 0);
        QVERIFY(w->CmbKolmDiagnosisLW->isEnabled());
        QVERIFY(w->LblKolmDiagnosisLW->isVisible() && w->LblNewDiagnosisGrade->isVisible());
        pick(w->CmbKolmDiagnosisLW, 0);
        pick(w->CmbNewDiagnosisGrade, 1);
        pick(w->CmbKolmDiagnosis, 1);
        for (QComboBox *list : {w->CmbKolmDiagnosisLW, w->CmbKolmDiagnosisCA, w->CmbNewDiagnosisStage,
                 w->CmbNewDiagnosisGrade}) {
            QCOMPARE(list->currentIndex(), -1);
            QVERIFY(!list->isEnabled());
        }
        for (QLabel *mark : {w->LblKolmDiagnosisLW, w->LblKolmDiagnosisCA, w->LblNewDiagnosisStage,
                 w->LblNewDiagnosisGrade})
            QVERIFY(!mark->isVisible());
        // Returning to the first diagnosis opens the detail lists again but does not bring back
        // the earlier answer: the grade picked at position 1 reads -1 now.
        pick(w->CmbKolmDiagnosis, 0);
        QVERIFY(w->CmbNewDiagnosisGrade->isEnabled());
        QCOMPARE(w->CmbNewDiagnosisGrade->currentIndex(), -1);
        QVERIFY(w->LblKolmDiagnosisCA->isVisible());
    }

    // D: a ticked disease box answers the medical history.
    void diseaseTick_data()
    {
        // Codes 0, 1 and 2 of list 4 stand at positions 0, 1 and 2. Ticking a box moves the answer
        // to code 1, so code 2 becomes position 1. Unticking leaves the list alone, so code 2
        // stays at position 2.
        QTest::addColumn<int>("listBefore"); // code chosen before, -1 none
        QTest::addColumn<bool>("ticking");
        QTest::addColumn<int>("listAfter"); // position after
        QTest::newRow("another answer") << 2 << true << 1;
        QTest::newRow("already there") << 1 << true << 1;
        QTest::newRow("untick") << 2 << false << 2;
    }

    void diseaseTick()
    {
        QFETCH(int, listBefore);
        QFETCH(bool, ticking);
        QFETCH(int, listAfter);
        setMaster({{4, 0, 1, "なし"}, {4, 1, 2, "あり"}, {4, 2, 3, "不明"}});
        DFrmImport *w = openTool(5);
        // Answer 1 opens the disease boxes, so that box 3 can be ticked before the list moves to
        // the code under test. Code 2 keeps the boxes open and the tick in place; if it cleared
        // them, the untick row would end up ticking box 3.
        pick(w->CmbMedicalHistory, entryOf(w->CmbMedicalHistory, 1));
        tick(w->ChkDiseaseName[3]);
        pick(w->CmbMedicalHistory, entryOf(w->CmbMedicalHistory, listBefore));
        if (ticking) {
            tick(w->ChkDiseaseName[7]);
            QVERIFY(w->ChkDiseaseName[7]->isChecked());
        } else {
            tick(w->ChkDiseaseName[3]);
            QVERIFY(!w->ChkDiseaseName[3]->isChecked());
        }
        QCOMPARE(w->CmbMedicalHistory->currentIndex(), listAfter);
        QVERIFY(w->ChkDiseaseName[0]->isEnabled());
    }

    // E: a cell toggles.
    void toothCell()
    {
        // LblBR is used because its cells take clicks without any earlier answer.
        DFrmImport *w = openTool(5);
        QTest::mouseClick(w->LblBR[0], Qt::LeftButton);
        QCOMPARE(colorOf(w->LblBR[0]), DFrmImport::kMarkedCell);
        QTest::mouseClick(w->LblBR[0], Qt::LeftButton);
        QCOMPARE(colorOf(w->LblBR[0]), DFrmImport::kUnmarkedCell);
    }


    // The page is scrolled with the wheel: a list under the pointer keeps its
    // answer and the page moves on, until the user has put the focus on it.
    void wheelOverList()
    {
        DFrmImport *w = openTool(5);
        auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("ScrPatientAdd"));
        QVERIFY(scroll);
        QComboBox *list = w->CmbMouthBreathing;
        pick(list, entryOf(list, 0));
        const int answer = list->currentIndex();
        // The list needs an entry after the chosen one. At its end it would stay put with or
        // without the focus, and the last check could not succeed.
        QVERIFY(answer >= 0 && answer + 1 < list->count());
        // Typing into another box takes the focus off the list that was just picked from, which is
        // the state a user scrolling past would find it in.
        typeInto(w->TxtBirthDay, QStringLiteral("198004"));
        QVERIFY(!list->hasFocus());
        // Qt::WheelFocus is StrongFocus plus the bit that lets the wheel itself give focus. Any
        // bit beyond StrongFocus would let a list take the focus merely by being scrolled over, so
        // every list on the page is checked.
        for (QComboBox *any : scroll->widget()->findChildren<QComboBox *>())
            QVERIFY2(!(any->focusPolicy() & ~Qt::StrongFocus), qPrintable(any->objectName()));

        // Returns whether the list kept the wheel to itself.
        auto wheelDown = [&] {
            const QPoint at = list->rect().center();
            // An angle delta of -120 is one notch of an ordinary wheel, turned down. The event is
            // built by hand so that its accepted state can be read after the list has handled it.
            QWheelEvent wheel(QPointF(at), QPointF(list->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &wheel);
            QCoreApplication::processEvents();
            return wheel.isAccepted();
        };
        // Left unaccepted, the wheel goes on to the page that holds the list.
        QVERIFY(!wheelDown());
        QCOMPARE(list->currentIndex(), answer);

        // Given the focus, the list turns to its next entry, as lists do.
        list->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(wheelDown());
        QCOMPARE(list->currentIndex(), answer + 1);
    }
    // F: leaving a number or birth-month box.
    void leaveBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message"); // empty: accepted

        // The three refusals differ: a comma has a message of its own, a birth month names the
        // expected YYYYMM form, and the rest get the general number message.
        const QString number = QStringLiteral("入力が間違っています。数値を再入力してください。");
        const QString comma = QStringLiteral("カンマは使用できません。数値を再入力してください。");
        const QString month = QStringLiteral("入力が間違っています。西暦年４桁月２桁(YYYYMM)を再入力してください。");
        QTest::newRow("empty") << "TxtHeight" << "" << "" << "";
        // Full-width digits and the blanks around them are turned to plain ones on leaving, so "
        // １７０ " stays in the box as 170 and is accepted.
        QTest::newRow("full-width with blanks") << "TxtHeight" << " １７０ " << "170" << "";
        QTest::newRow("full-width blanks") << "TxtHeight" << "　１７０　" << "170" << "";
        QTest::newRow("full-width blank only") << "TxtTreatmentFinishedNum" << "　" << "" << "";
        // The text is tidied even when it is refused: the full-width letters come back as ab
        // before the message asks for a number.
        QTest::newRow("full-width blanks, letters") << "TxtWeight" << "　ａｂ　" << "ab" << number;
        QTest::newRow("comma") << "TxtWeight" << "1,000" << "1,000" << comma;
        QTest::newRow("letters") << "TxtMissingToothNum" << "abc" << "abc" << number;
        // Decimals and negative numbers pass this check. How a decimal is stored is tested in
        // numberBoxes.
        QTest::newRow("decimal") << "TxtBrushTeethDay" << "1.5" << "1.5" << "";
        QTest::newRow("negative") << "TxtDentalCariesNum" << "-2" << "-2" << "";
        QTest::newRow("month empty") << "TxtBirthDay" << "" << "" << "";
        QTest::newRow("month") << "TxtBirthDay" << "202210" << "202210" << "";
        QTest::newRow("month full-width") << "TxtBirthDay" << "２０２２１０" << "202210" << "";
        QTest::newRow("five digits") << "TxtBirthDay" << "20221" << "20221" << month;
        // Six digits are not enough for a birth month; the last two must also name a month, and 00
        // does not.
        QTest::newRow("month 00") << "TxtBirthDay" << "202200" << "202200" << month;
    }

    // Types the text, leaves the box and compares what it holds. An accepted text brings no
    // message and lets the focus go. A refused one brings exactly one message and puts the focus
    // back.
    void leaveBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        DFrmImport *w = openTool(5);
        auto *edit = w->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        typeInto(edit, typed);
        leave(edit);
        QCOMPARE(edit->text(), kept);
        if (message.isEmpty()) {
            QVERIFY(m_prompt->shown.isEmpty());
            QVERIFY(!edit->hasFocus());
            return;
        }
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, message);
        QCOMPARE(m_prompt->last().title, QStringLiteral("再入力"));
        QCOMPARE(m_prompt->last().icon(), int(vbCritical));
        QVERIFY(edit->hasFocus());
        // The refused text is selected as a whole, so the next key typed replaces it.
        QCOMPARE(edit->selectedText(), kept);
        // Each try to leave asks again, once.
        leave(edit);
        QCOMPARE(m_prompt->shown.size(), 2);
        QVERIFY(edit->hasFocus());
    }

    // A refused box left for another tab: the questionnaire comes back before
    // the message, with the box focused, and the next keys go into it.
    void refusedBoxOnTabChange_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << "TxtHeight" << "abc" << "170"
                                << "入力が間違っています。数値を再入力してください。";
        QTest::newRow("comma") << "TxtMissingToothNum" << "1,000" << "1000"
                               << "カンマは使用できません。数値を再入力してください。";
        QTest::newRow("birth month") << "TxtBirthDay" << "20221" << "202210"
                                     << "入力が間違っています。西暦年４桁月２桁(YYYYMM)を再入力してください。";
    }

    void refusedBoxOnTabChange()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, retyped);
        QFETCH(QString, message);
        // The case moves to the data management tab, so the tool tabs are installed before the
        // window opens, as in restoreReloads.
        InstallToolTabs();
        // This case uses a prompt of its own instead of m_prompt, because it must know the tab at
        // the time of each message. Its messages and answers are therefore read from and put into
        // prompt.
        TabWatchingPrompt prompt;
        DFrmImport *w = openTool(5);
        prompt.tabs = w->SSTabTool;
        auto *edit = w->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        typeInto(edit, typed);
        clickTab(w, DFrmImport::TabDataManagement);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, message);
        // A single entry with the questionnaire's tab shows that the window had already gone back
        // when the message came. Had the message come first, the data tab would stand here.
        QCOMPARE(prompt.tabAtMessage, QList<int> {DFrmImport::TabPatientAdd});
        QCOMPARE(w->SSTabTool->currentIndex(), int(DFrmImport::TabPatientAdd));
        QVERIFY(w->CmdSave->isVisible() && w->LblMes->isVisible());
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->selectedText(), typed);

        // The keys go to whatever widget has the focus, not to edit directly, so a box that only
        // looked focused would fail here. The refused text is selected and so is replaced: abc
        // becomes 170.
        QTest::keyClicks(QApplication::focusWidget(), retyped);
        QCOMPARE(edit->text(), retyped);
        clickTab(w, DFrmImport::TabDataManagement);
        QCOMPARE(w->SSTabTool->currentIndex(), int(DFrmImport::TabDataManagement));
        QCOMPARE(prompt.shown.size(), 1);
        // The close button asks only of the unsaved answers.
        prompt.answers << vbNo;
        // The window is closed from the data tab with No as the answer. The second message must be
        // the question about unsaved answers and not another refusal, and the entry window must
        // then show once.
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.last().text, QStringLiteral("追加情報が変更されています。保存しますか？"));
        QCOMPARE(m_entryShown, 1);
    }

    // Two refused boxes never hand a message back and forth.
    void focusChecksDoNotLoop()
    {
        DFrmImport *w = openTool(5);
        // Set directly, the text puts a refused value in the weight box without the box having had
        // the focus, so no check has run on it yet.
        w->TxtWeight->setText(QStringLiteral("abc"));
        typeInto(w->TxtHeight, QStringLiteral("xyz"));
        // The focus goes to the weight box and is called back to the height box. That makes the
        // weight box lose the focus while it holds a refused text, and this must not bring a
        // second message or pull the focus away again.
        leave(w->TxtHeight); // to TxtWeight, which holds a refused text too
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY(w->TxtHeight->hasFocus());
    }

    // ---- Save ------------------------------------------------------------------------------

    void saveResults_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastMessage");
        // SavePatientAdd returns 0 when the row was written, -1 when the user answered No to the
        // question about missing answers, and -9 when saving failed.
        QTest::newRow("complete") << "complete" << QList<int>() << 0 << "患者追加情報は保存されました。";
        QTest::newRow("incomplete, Yes") << "incomplete" << QList<int>({vbYes}) << 0 << "患者追加情報は保存されました。";
        QTest::newRow("incomplete, No") << "incomplete" << QList<int>({vbNo}) << -1 << "";
        // 40000 passes the check on leaving the box, since it is a number, but is beyond 32767,
        // the top of the 16-bit field it is stored in. The save must end with the overflow error,
        // number 6, and write no row.
        QTest::newRow("number beyond 16 bits") << "overflow" << QList<int>() << -9
                                               << "患者追加情報の保存でエラーが発生しました。\r\n\r\n[Error:6] ";
    }

    void saveResults()
    {
        QFETCH(QString, how);
        QFETCH(QList<int>, answers);
        QFETCH(int, result);
        QFETCH(QString, lastMessage);
        DFrmImport *w = openTool(5);
        if (how != QLatin1String("incomplete"))
            answerAll(w);
        else
            typeInto(w->TxtHeight, QStringLiteral("170"));
        if (how == QLatin1String("overflow")) {
            typeInto(w->TxtBrushTeethDay, QStringLiteral("40000"));
            leave(w->TxtBrushTeethDay);
        }
        // Messages from filling in the form are dropped, so the count and the last message below
        // belong to the save alone.
        m_prompt->shown.clear();
        for (int answer : answers)
            m_prompt->answers.enqueue(answer);
        QCOMPARE(int(w->SavePatientAdd()), result);
        QCOMPARE(hasRow(5), result == 0);
        if (lastMessage.isEmpty()) {
            QCOMPARE(m_prompt->shown.size(), 1);
        } else {
            // Only the start is compared, so the wording that follows the error number is left
            // open.
            QVERIFY2(m_prompt->last().text.startsWith(lastMessage), qPrintable(m_prompt->last().text));
        }
        // The connection count must be back at 0 on every way out, after a No and after the
        // overflow as well as after a save.
        QCOMPARE(gConnState.count, qint16(0));
        if (result == 0) {
            const CPatientAdd stored = storedRow(5);
            QCOMPARE(stored.dUpdateTime, m_clock->current);
            // After a save the form and the stored row agree, so closing would find nothing to ask
            // about.
            QCOMPARE(w->PutPatientAddFromForm(0), qint16(0));
        }
    }

    // The check's question lists what is missing, with the exact texts.
    void checkQuestion()
    {
        // Nothing has been answered, so the question must list each of the required answers in its
        // fixed order. The first try is answered No and must leave no row behind.
        DFrmImport *w = openTool(5);
        m_prompt->answers << vbNo;
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        const MessageBoxRequest &question = m_prompt->last();
        QCOMPARE(question.text,
            QStringLiteral("生年月が入されていません。西暦年４桁月２桁を入力してください。\r\n"
                           "性別が選択されていません。\r\n"
                           "主訴が選択されていません。\r\n"
                           "喫煙歴が選択されていません。\r\n"
                           "既往歴が選択されていません。\r\n"
                           "喪失歯数（智歯を除く) が入力されていません。\r\n"
                           "診断が選択されていません。\r\n"
                           "歯周外科治療が選択されていません。\r\n\r\nこのまま保存しますか。"));
        QCOMPARE(question.title, QStringLiteral("保存確認"));
        QCOMPARE(question.buttons(), int(vbYesNo));
        QCOMPARE(question.defaultAnswer(), int(vbYes));
        QVERIFY(!hasRow(5));

        // Saved anyway: the reminder comes before the notice.
        m_prompt->shown.clear();
        m_prompt->answers << vbYes;
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        // Three messages in order: the question again, the reminder to complete the answers before
        // the submission file is made, and the notice that the row was saved.
        QCOMPARE(m_prompt->shown.size(), 3);
        QCOMPARE(m_prompt->shown[1].text, QStringLiteral("提出用ファイル作成までに正しく入力してください。"));
        QCOMPARE(m_prompt->shown[1].title, QStringLiteral("入力エラー"));
        QCOMPARE(m_prompt->shown[2].title, QStringLiteral("保存"));
        const CPatientAdd stored = storedRow(5);
        QCOMPARE(stored.ID, 5);
        // A list without a choice is stored as -9, so it stays apart from code 0, which is a real
        // answer. Unticked complaint boxes are stored as ten zeros, not as an empty text.
        QCOMPARE(stored.nSex, qint16(-9));
        QCOMPARE(stored.szChiefComplaint, QString(10, QLatin1Char('0')));
    }

    // The check's question through the program's own box, a Space typed on
    // it and on the window behind: a space answers no question, so it stays
    // up until it is answered; the notices after it wait for the user, and
    // the space presses no 保存 once the save is over.
    void checkQuestionTakesNoSpace_data()
    {
        QTest::addColumn<QString>("answer"); // a click on はい or いいえ, or Enter
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("saved");
        const QStringList saving = {QStringLiteral("保存確認"), QStringLiteral("入力エラー"), QStringLiteral("保存")};
        QTest::newRow("はい") << "はい" << saving << true;
        QTest::newRow("Enter (はい)") << "Enter" << saving << true;
        QTest::newRow("いいえ") << "いいえ" << QStringList {QStringLiteral("保存確認")} << false;
    }

    // Plays a user at the real message boxes, with one act waiting for each box expected. The acts
    // only note what they see; the comparisons come after the save has run its course, so a failed
    // check does not leave a box open.
    void checkQuestionTakesNoSpace()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, titles);
        QFETCH(bool, saved);
        DFrmImport *w = openTool(5);
        typeInto(w->TxtHeight, QStringLiteral("170"));
        leave(w->TxtHeight);
        QWindow *window = w->windowHandle();
        RealMessageBoxes hand;
        bool questionOnTop = false;
        QList<bool> noticesOnTop;
        // The Space goes once to the question and once to the window behind it. If either closed
        // the question, it would no longer be on top after settling, and the answer would not come
        // from the click or Enter that follows.
        hand.acts << [&](QDialog *question) {
            hand.key(question, Qt::Key_Space);
            hand.key(window, Qt::Key_Space);
            RealMessageBoxes::settle();
            questionOnTop = RealMessageBoxes::onTop(question);
            if (answer == QStringLiteral("Enter"))
                hand.key(question, Qt::Key_Return);
            else
                hand.click(question, answer == QStringLiteral("はい") ? vbYes : vbNo);
        };
        // Two acts stand ready for the reminder and the save notice. After いいえ neither box comes,
        // the acts go unused and noticesOnTop stays empty, which fits the expected titles.size() -
        // 1 = 0 entries.
        for (int notice = 0; notice < 2; ++notice) {
            hand.acts << [&](QDialog *box) {
                RealMessageBoxes::settle();
                noticesOnTop << RealMessageBoxes::onTop(box);
                hand.click(box, vbOK);
            };
        }
        hand.clickOn(w->CmdSave);
        // Keys still held back are let go before anything is compared. A late Space pressing 保存
        // would open another question and show up in the titles or in the count of unscripted
        // boxes.
        RealMessageBoxes::letKeptKeysGo();

        QVERIFY(questionOnTop);
        QCOMPARE(hand.titles(), titles);
        QVERIFY(hand.shown.first().text.endsWith(QStringLiteral("このまま保存しますか。")));
        QCOMPARE(hand.shown.first().answer, int(saved ? vbYes : vbNo));
        // The record of how the question was closed tells the intended click or Return from a
        // Space that might have answered it.
        QCOMPARE(hand.shown.first().by,
            answer == QStringLiteral("Enter") ? QStringLiteral("Return") : QStringLiteral("click"));
        for (const RealMessageBoxes::Box &notice : hand.shown.mid(1))
            QCOMPARE(notice.by, QStringLiteral("click")); // none closed unseen
        QCOMPARE(noticesOnTop, QList<bool>(titles.size() - 1, true));
        QCOMPARE(hand.unscripted, 0);
        QCOMPARE(hasRow(5), saved);
        if (saved)
            QCOMPARE(storedRow(5).szHeight, QStringLiteral("170"));
        QCOMPARE(w->TxtHeight->text(), QStringLiteral("170"));
        QVERIFY(m_window && m_window->isVisible());
    }

    void birthMonth_data()
    {
        // Six digits give year and month, and five are read with a one-digit month: 19804 becomes
        // 1980/04/01. Four digits hold no month, so the stored 1975/11/01 stays, as it does when
        // the box is emptied.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("198004") << "198004" << "1980/04/01";
        QTest::newRow("full-width") << "１９８００４" << "1980/04/01";
        QTest::newRow("19804") << "19804" << "1980/04/01";
        QTest::newRow("full-width blank, five digits") << "　19804" << "1980/04/01";
        QTest::newRow("1980 keeps the stored month") << "1980" << "1975/11/01";
        QTest::newRow("emptied keeps the stored month") << "" << "1975/11/01";
    }

    void birthMonth()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        storeRow(5, [](CPatientAdd &row) { row.szBirthDay = QStringLiteral("1975/11/01"); });
        DFrmImport *w = openTool(5);
        // Typed straight in, without leaving the box, as a paste would.
        w->TxtBirthDay->setText(typed);
        // The rest of the questionnaire is unanswered, so the save asks about it; the queued Yes
        // lets it go on.
        m_prompt->answers << vbYes;
        QCOMPARE(int(w->SavePatientAdd()), 0);
        // The save itself tidies the text in the box, since the check that runs on leaving was
        // passed by here.
        QCOMPARE(w->TxtBirthDay->text(), NormalizeEntryText(typed));
        QCOMPARE(storedRow(5).szBirthDay, stored);
    }

    // An emptied number box stores -9, never 0; a decimal stores its rounding.
    void numberBoxes()
    {
        storeRow(5, [](CPatientAdd &row) {
            row.nMissingToothNum = 4;
            row.nBrushTeethDay = 2;
        });
        DFrmImport *w = openTool(5);
        typeInto(w->TxtMissingToothNum, QString());
        leave(w->TxtMissingToothNum);
        typeInto(w->TxtBrushTeethDay, QStringLiteral("12.5"));
        leave(w->TxtBrushTeethDay);
        m_prompt->answers << vbYes;
        QCOMPARE(int(w->SavePatientAdd()), 0);
        const CPatientAdd stored = storedRow(5);
        QCOMPARE(stored.nMissingToothNum, qint16(-9));
        // 12.5 goes into a whole-number field as 12, so the half is not rounded up.
        QCOMPARE(stored.nBrushTeethDay, qint16(12));
        // The box still reads 12.5 while the row holds 12, so the form counts as changed directly
        // after the save. Whole numbers, as in saveResults, leave no such difference.
        QCOMPARE(w->PutPatientAddFromForm(0), qint16(1)); // 12.5 is not 12
    }

    // Texts the file holds that the boxes' check would refuse (earlier
    // versions stored free text): shown and stored back as they came, blanks
    // and all, on every road that saves. Typed over, the check applies to the
    // new text and nothing is stored; typed back, the stored text passes.
    void storedTextsStayAsTheyCame_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QStringList>("typed"); // into the weight box in turn, each left with Tab
        // The typed column holds one step per text. No step leaves the box untouched, an empty
        // text means entering and leaving without a key, and the others are typed in turn. 61kg
        // differs from the stored text and is refused; 60kg is the stored text and passes.
        const QList<std::pair<QString, QStringList>> edits = {{QStringLiteral("untouched"), {}},
            {QStringLiteral("entered and left"), {QString()}}, {QStringLiteral("changed"), {QStringLiteral("61kg")}},
            {QStringLiteral("changed, set back"), {QStringLiteral("61kg"), QStringLiteral("60kg")}}};
        // Three ways to save times four kinds of edit give twelve rows, each named after both.
        for (const QString &road : {QStringLiteral("保存"), QStringLiteral("終了"), QStringLiteral("title bar")}) {
            for (const auto &[edit, typed] : edits)
                QTest::newRow(qPrintable(road + QStringLiteral(", ") + edit)) << road << typed;
        }
    }
    void storedTextsStayAsTheyCame()
    {
        QFETCH(QString, road);
        QFETCH(QStringList, typed);
        const QString weight = QStringLiteral("60kg");
        // The height carries a full-width blank in front, a plain one behind and a unit. Typed in,
        // it would be tidied and refused, so any touch by the save or by the check shows.
        const QString height = QStringLiteral("　170cm ");
        storeRow(5, [&](CPatientAdd &row) {
            row.szWeight = weight;
            row.szHeight = height;
        });
        // Two of the three ways to save also close the window, which may then be gone. The
        // QPointer allows the test w && w->isVisible() further down.
        const QPointer<DFrmImport> w = openTool(5);
        QCOMPARE(w->TxtWeight->text(), weight);
        QCOMPARE(w->TxtHeight->text(), height);
        // Answers to save with the stored texts.
        answerAll(w);
        QVERIFY(m_prompt->shown.isEmpty());

        // last follows what the weight box holds after each step, and so decides which outcome is
        // expected below: the stored text is saved, any other is refused.
        QString last = weight;
        for (const QString &text : typed) {
            m_prompt->shown.clear();
            if (text.isEmpty()) {
                // Both boxes entered and left without a key typed.
                for (QLineEdit *box : {w->TxtHeight, w->TxtWeight}) {
                    // The boxes are entered by a real click and left again, which runs the check
                    // on the stored texts without an edit. Neither may be refused or tidied.
                    QTest::mouseClick(box, Qt::LeftButton);
                    leave(box);
                }
            } else {
                typeInto(w->TxtWeight, text);
                leave(w->TxtWeight);
            }
            last = w->TxtWeight->text();
            if (last == weight) {
                QVERIFY(m_prompt->shown.isEmpty());
            } else {
                QCOMPARE(m_prompt->shown.size(), 1);
                QCOMPARE(m_prompt->last().title, QStringLiteral("再入力"));
                QVERIFY(w->TxtWeight->hasFocus());
            }
        }
        QCOMPARE(w->TxtHeight->text(), height);

        m_prompt->shown.clear();
        m_prompt->answers << vbYes;
        if (road == QStringLiteral("保存"))
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        else if (road == QStringLiteral("終了"))
            QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        else
            w->close();
        QCoreApplication::processEvents();

        const CPatientAdd stored = storedRow(5);
        if (last != weight) {
            // Refused once, the box holds the keys, and nothing is written.
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->last().text, QStringLiteral("入力が間違っています。数値を再入力してください。"));
            QVERIFY(w && w->isVisible());
            QVERIFY(w->TxtWeight->hasFocus());
            QCOMPARE(w->TxtWeight->selectedText(), last);
            QCOMPARE(stored.szWeight, weight);
            // answerAll had filled in a birth month. Its absence from the row shows that the
            // refused weight held back the whole save and not just its own field.
            QVERIFY(stored.szBirthDay.isEmpty());
            QCOMPARE(m_entryShown, 0);
            return;
        }
        QCOMPARE(m_prompt->last().text, QStringLiteral("患者追加情報は保存されました。"));
        for (const MessageBoxRequest &box : m_prompt->shown)
            QVERIFY(box.title != QStringLiteral("再入力"));
        QCOMPARE(stored.szBirthDay, QStringLiteral("1980/04/01"));
        QCOMPARE(stored.szWeight, weight);
        QCOMPARE(stored.szHeight, height);
        // 保存 leaves the window open, so the entry window is not shown again. The two closing ways
        // show it once.
        QCOMPARE(m_entryShown, road == QStringLiteral("保存") ? 0 : 1);
    }

    // What the load could not show survives a save unless the user changes it.
    void unshownAnswersSurvive()
    {
        // The lists are cut down so that three stored answers have no entry: sex 7, teeth row 3
        // and medical history 1. The disease flags hang on the medical history and so are not
        // shown either.
        setMaster({{1, 0, 1, "男性"}, {4, 0, 1, "なし"}, {4, 2, 2, "不明"}, {16, 1, 1, "あり"}});
        storeRow(5, [](CPatientAdd &row) {
            row.nSex = 7;
            row.nTeethRow = 3;
            row.nMedicalHistory = 1;
            row.szDiseaseName = QStringLiteral("0100000000000000000000");
        });
        DFrmImport *w = openTool(5);
        QCOMPARE(w->CmbSex->currentIndex(), -1);
        QCOMPARE(w->PutPatientAddFromForm(0), qint16(0));
        m_prompt->answers << vbYes;
        QCOMPARE(int(w->SavePatientAdd()), 0);
        CPatientAdd stored = storedRow(5);
        // The unshown codes and flags must come through the save unchanged, although the form
        // shows no choice for them and would otherwise yield -9 or zeros.
        QCOMPARE(stored.nSex, qint16(7));
        QCOMPARE(stored.nTeethRow, qint16(3));
        QCOMPARE(stored.nMedicalHistory, qint16(1));
        QCOMPARE(stored.szDiseaseName, QStringLiteral("0100000000000000000000"));
        QCOMPARE(w->PutPatientAddFromForm(0), qint16(0));

        // Answered anew, the answer is the user's.
        pick(w->CmbSex, 0);
        // Once the medical history is answered anew, the old disease flags no longer count: what
        // is stored are the 22 boxes as shown, all unticked. The teeth row was not touched and
        // keeps its 3.
        pick(w->CmbMedicalHistory, entryOf(w->CmbMedicalHistory, 2));
        m_prompt->answers << vbYes;
        QCOMPARE(int(w->SavePatientAdd()), 0);
        stored = storedRow(5);
        QCOMPARE(stored.nSex, qint16(0));
        QCOMPARE(stored.nMedicalHistory, qint16(2));
        QCOMPARE(stored.szDiseaseName, QString(22, QLatin1Char('0')));
        QCOMPARE(stored.nTeethRow, qint16(3));
    }

    // A questionnaire answered, saved, and found again on the next opening.
    void roundTrip()
    {
        DFrmImport *w = openTool(5);
        answerAll(w);
        // The occlusion answer has to come before the click, because the cells of LblPC are locked
        // without it.
        pick(w->CmbOcclusalTrauma, entryOf(w->CmbOcclusalTrauma, 1));
        QTest::mouseClick(w->LblPC[9], Qt::LeftButton);
        tick(w->ChkMalocclusion[1]);
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
        QCOMPARE(m_prompt->last().text, QStringLiteral("患者追加情報は保存されました。"));
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCOMPARE(m_entryShown, 1);
        // A window closed through deleteLater is deleted only when deferred deletes are delivered.
        // This is done here so that the second opening does not meet the first window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The second opening is read-only: the saved answers must be shown all the same, with the
        // lists locked.
        DFrmImport *again = openTool(5, -1, 0);
        QCOMPARE(again->TxtBirthDay->text(), QStringLiteral("198004"));
        QCOMPARE(again->CmbSex->currentData().toInt(), 1);
        QCOMPARE(checkFlags(again->ChkChiefComplaint), QStringLiteral("0010000000"));
        QCOMPARE(checkFlags(again->ChkMalocclusion), QStringLiteral("01000"));
        QCOMPARE(gridFlags(again->LblPC), QString(9, QLatin1Char('0')) + QStringLiteral("1") + QString(22, QLatin1Char('0')));
        QCOMPARE(again->TxtMissingToothNum->text(), QStringLiteral("2"));
        QVERIFY(!again->CmbSex->isEnabled());
    }

    void restoreReloads_data()
    {
        QTest::addColumn<bool>("inBackup");
        QTest::addColumn<bool>("saved"); // saved before closing, else closed at once
        QTest::newRow("case in the backup, saved") << true << true;
        QTest::newRow("case in the backup, closed") << true << false;
        QTest::newRow("case entered after the backup, saved") << false << true;
        QTest::newRow("case entered after the backup, closed") << false << false;
    }

    // A restore on the data tab: the questionnaire shows the restored file's
    // answers, and neither a save nor the close question writes what was
    // typed before it.
    void restoreReloads()
    {
        // Makes a backup, changes the file, types more without saving, restores, and then checks
        // three places: the form, the question on closing and the stored row. None of them may
        // hold anything from after the backup.
        QFETCH(bool, inBackup);
        QFETCH(bool, saved);
        InstallToolTabs();
        auto addPatient = [this] { openDb()->execute(QStringLiteral("INSERT INTO TPatient (ID) VALUES (5)")); };
        if (inBackup) {
            addPatient();
            storeRow(5, [](CPatientAdd &row) {
                row.szHeight = QStringLiteral("160");
                row.nSex = 1;
                row.szChiefComplaint = QStringLiteral("0100000000");
            });
        }
        const QString backup = m_folder->file(QStringLiteral("\\Kolm-DB-123456_20240101_0900.MDB"));
        // The copy is taken between the two storeRow calls. When the case is in the backup it
        // holds height 160, and otherwise no patient 5 at all.
        QVERIFY(CopyDatabase(m_db, backup));
        if (!inBackup)
            addPatient();
        // The file moves on from the backup: other values for the shared fields, and a smoking
        // answer with pack days that the backup does not hold. After the restore these must be
        // gone too.
        storeRow(5, [](CPatientAdd &row) {
            row.szHeight = QStringLiteral("175");
            row.nSex = 0;
            row.nSmokingHistory = 1;
            row.szPackDay = QStringLiteral("20");
            row.szChiefComplaint = QStringLiteral("0010000000");
        });

        DFrmImport *w = openTool(5);
        // The number of entries is taken before the restore, so a reload that filled the lists a
        // second time on top of the first would be noticed.
        const int sexEntries = w->CmbSex->count();
        QCOMPARE(w->TxtHeight->text(), QStringLiteral("175"));
        // Part of the questionnaire answered, not saved.
        typeInto(w->TxtWeight, QStringLiteral("65"));
        leave(w->TxtWeight);
        // Each kind of input is touched without saving: a text box, a plain tick, a list with its
        // dependent boxes, and a tooth cell. A reload that skipped one of them would leave it on
        // the form.
        tick(w->ChkChiefComplaint[4]);
        pick(w->CmbMedicalHistory, entryOf(w->CmbMedicalHistory, 1));
        tick(w->ChkDiseaseName[2]);
        QTest::mouseClick(w->LblBR[7], Qt::LeftButton);

        clickTab(w, DFrmImport::TabDataManagement);
        DataTab *tab = DataTab::of(*w);
        // The script answers the file dialog that the path button opens: it selects the backup and
        // accepts. It has to be queued before the click.
        m_prompt->dialogScripts << [backup](QDialog &dialog) {
            static_cast<QFileDialog &>(dialog).selectFile(backup);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(tab->CmdPathRestore, Qt::LeftButton);
        m_prompt->shown.clear();
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
        QCOMPARE(m_prompt->shown.size(), 1); // the restore's own question only

        clickTab(w, DFrmImport::TabPatientAdd);
        QCOMPARE(w->SSTabTool->currentIndex(), int(DFrmImport::TabPatientAdd));
        QCOMPARE(w->CmbSex->count(), sexEntries);
        QCOMPARE(w->TxtHeight->text(), inBackup ? QStringLiteral("160") : QString());
        // No choice in the list is written as -9 here, the same value the row holds for a missing
        // answer.
        QCOMPARE(w->CmbSex->currentIndex() < 0 ? -9 : w->CmbSex->currentData().toInt(), inBackup ? 1 : -9);
        QCOMPARE(checkFlags(w->ChkChiefComplaint), inBackup ? QStringLiteral("0100000000") : QString(10, QLatin1Char('0')));
        QVERIFY(w->TxtWeight->text().isEmpty());
        QCOMPARE(w->CmbMedicalHistory->currentIndex(), -1);
        QCOMPARE(checkFlags(w->ChkDiseaseName), QString(22, QLatin1Char('0')));
        QVERIFY(!w->ChkDiseaseName[0]->isEnabled());
        QCOMPARE(w->CmbSmokingHistory->currentIndex(), -1);
        QVERIFY(w->TxtPackDay->text().isEmpty() && !w->TxtPackDay->isEnabled());
        QCOMPARE(gridFlags(w->LblBR), QString(32, QLatin1Char('0')));
        // After the reload the form agrees with the restored file, so what was typed earlier no
        // longer counts as a change.
        QCOMPARE(w->PutPatientAddFromForm(0), qint16(0));

        if (saved) {
            m_prompt->answers << vbYes; // saved with its answers missing
            QTest::mouseClick(w->CmdSave, Qt::LeftButton);
            QCOMPARE(m_prompt->last().text, QStringLiteral("患者追加情報は保存されました。"));
        }
        // Closing asks nothing; the file holds the restored answers only.
        m_prompt->shown.clear();
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QVERIFY(m_prompt->shown.isEmpty());
        QCOMPARE(m_entryShown, 1);
        // The row exists if the backup brought it or if the save wrote it. In the last case,
        // entered after the backup and closed at once, there must be none.
        QCOMPARE(hasRow(5), inBackup || saved);
        // In that last case there is no row to read, and the checks below still expect an empty
        // height, sex -9 and flags of zeros. They rely on storedRow giving these values for a
        // patient without a row.
        const CPatientAdd stored = storedRow(5);
        QCOMPARE(stored.szHeight, inBackup ? QStringLiteral("160") : QString());
        QVERIFY(stored.szWeight.isEmpty());
        QCOMPARE(stored.nSex, qint16(inBackup ? 1 : -9));
        QCOMPARE(stored.szChiefComplaint, inBackup ? QStringLiteral("0100000000") : QString(10, QLatin1Char('0')));
        QCOMPARE(stored.szDiseaseName, QString(22, QLatin1Char('0')));
        QCOMPARE(stored.szBoneResorptionMaxTh, QString(32, QLatin1Char('0')));
    }

    // ---- Picture ------------------------------------------------------------------------------

    void screenshot()
    {
        storeRow(5, [](CPatientAdd &row) {
            row.szBirthDay = QStringLiteral("1980/04/01");
            row.nSex = 1;
            row.szChiefComplaint = QStringLiteral("0011000000");
            row.nSmokingHistory = 1;
            row.szPackDay = QStringLiteral("20");
            // This diagnosis opens the detail lists, so their marks are in the picture. The
            // occlusion answer below does the same for the marked cells of LblPC.
            row.nKolmDiagnosis = 1;
            row.nOcclusalTrauma = 1;
            row.szPrematureContact = QStringLiteral("00010000000000000000000000001000");
        });
        DFrmImport *w = openTool(5);
        QCoreApplication::processEvents();
        QVERIFY(w->CmdSave->isVisible());
        QVERIFY(w->LblKolmDiagnosisLW->isVisible());
        QCOMPARE(colorOf(w->LblPC[3]), DFrmImport::kMarkedCell);
        // The page fits the window across: no question is cut at its right edge.
        auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("ScrPatientAdd"));
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // Takes the place of the list in the viewport's own coordinates, so its right edge can be
        // held against the viewport's width. The hidden scroll bar alone would not show that the
        // list lies inside.
        const QRect lastList(w->CmbLowerPositionalRelationL->mapTo(scroll->viewport(), QPoint(0, 0)),
            w->CmbLowerPositionalRelationL->size());
        QVERIFY(lastList.right() < scroll->viewport()->width());
        const QImage picture = w->grab().toImage();
        // The grabbed image counts device pixels, so the expected size grows with the screen's
        // ratio: at a ratio of 2 it is 2034 by 1408.
        QCOMPARE(picture.size(), QSize(1017, 704) * picture.devicePixelRatio());
        // The marked cell shows in light green on the picture.
        const QPoint cell = w->LblPC[3]->mapTo(w, w->LblPC[3]->rect().center() + QPoint(-5, -5));
        QCOMPARE(picture.pixelColor(cell), vbColor(DFrmImport::kMarkedCell));
        // The picture lies beside the test program, and each run writes over the one before.
        const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmImport.png");
        QVERIFY(picture.save(path));
        qInfo("questionnaire tab picture: %s", qPrintable(path));
    }
};

// Makes the QApplication the widgets need and runs the slots. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_DFrmImportQuestionnaire)
#include "tst_DFrmImportQuestionnaire.moc"
