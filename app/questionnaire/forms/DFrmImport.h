#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <array>
#include <functional>

class ClickLabel;
class ColorfulButton;
class CPatientAdd;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
struct QuestionnaireAnswers;

// The tool window "Kolm-Chart-DB": seven tabs of the member's occasional
// tools. It takes the entry window's place: the entry window closes as it
// opens it, and the tool window shows a new entry window when it closes.
// Its first tab is the society's questionnaire of the entry window's case;
// the other tabs are filled by their own parts of the program through the
// hooks below. The handlers are spread over several source files, one per
// concern; all of them work on the state declared here.
class DFrmImport : public QWidget
{
    Q_OBJECT
    friend class tst_DFrmImport;
    friend class tst_DFrmImportQuestionnaire;

public:
    explicit DFrmImport(QWidget *parent = nullptr);
    ~DFrmImport() override;

    // Set by the caller before Show: the tab to start on (-1: the questionnaire
    // when there is a case, else the submission tab) and whether the
    // questionnaire may be edited (1) or is only shown (0).
    qint16 gnTabNo = -1;
    qint16 gnInputOK = 0;
    // Loads the window and shows it without waiting.
    void Show();

    // Tab indexes.
    enum Tab : int {
        TabPatientAdd = 0,
        TabSubmit = 1,
        TabOldChartImport = 2,
        TabDataManagement = 3,
        TabSiblingImport = 4,
        TabManual = 5,
        TabVersionUp = 6,
    };

    // What another part of the program puts on one tab: its controls, built
    // into the tab's page when the window is made; its set-up when the window
    // loads (the sibling-import tab's only when a sibling product is there);
    // its refresh each time the tab becomes the current one; and its work when
    // the window is closed by its close button while the tab is current.
    struct TabHooks
    {
        std::function<void(DFrmImport &, QWidget *page)> build;
        std::function<void(DFrmImport &)> load;
        std::function<void(DFrmImport &)> selected;
        std::function<void(DFrmImport &)> closing;
    };
    static std::array<TabHooks, 7> tabHooks;
    // Shows the entry window again as the tool window goes; set by the program.
    static std::function<void()> showEntryWindow;

    // ---- Frame -------------------------------------------------------------------
    QTabWidget *SSTabTool = nullptr;
    std::array<QWidget *, 7> TabPage {};
    QLabel *LblMes = nullptr;
    ColorfulButton *CmdEnd = nullptr;
    ColorfulButton *CmdSave = nullptr;
    ColorfulButton *CmdLogKolmDB = nullptr; // tab 1
    ColorfulButton *CmdManual = nullptr; // tab 5
    ColorfulButton *CmdFAQ = nullptr; // tab 5

    void Form_Load();
    void SSTabTool_Click();
    void CmdEnd_Click();
    void Form_Unload();
    void CmdManual_Click();
    void CmdFAQ_Click();
    void CmdLogKolmDB_Click();

    // ---- Questionnaire controls (tab 0) -----------------------------------------
    using ToothGrid = std::array<ClickLabel *, 32>;
    QLabel *LblID = nullptr;
    QLineEdit *TxtBirthDay = nullptr;
    QComboBox *CmbSex = nullptr;
    std::array<QCheckBox *, 10> ChkChiefComplaint {};
    QLineEdit *TxtHeight = nullptr;
    QLineEdit *TxtWeight = nullptr;
    QComboBox *CmbSmokingHistory = nullptr;
    QLineEdit *TxtPackDay = nullptr;
    QLineEdit *TxtSmokingYear = nullptr;
    QComboBox *CmbMedicalHistory = nullptr;
    std::array<QCheckBox *, 22> ChkDiseaseName {};
    QComboBox *CmbIngestion = nullptr;
    std::array<QCheckBox *, 12> ChkIngestion {};
    QComboBox *CmbFinalEducation = nullptr;
    QComboBox *CmbMedicalExamHistYear = nullptr;
    QComboBox *CmbPeriodontalTreatment = nullptr;
    QComboBox *CmbPeriodontalDiseaseFamily = nullptr;
    QLineEdit *TxtBrushTeethDay = nullptr;
    QComboBox *CmbAuxiliaryTool = nullptr;
    QLineEdit *TxtMissingToothNum = nullptr;
    QLineEdit *TxtDentalCariesNum = nullptr;
    QLineEdit *TxtTreatmentFinishedNum = nullptr;
    QComboBox *CmbLowerPositionalRelationR = nullptr;
    QComboBox *CmbLowerPositionalRelationL = nullptr;
    std::array<QCheckBox *, 5> ChkMalocclusion {};
    QComboBox *CmbTeethRow = nullptr;
    QComboBox *CmbSideMoveRightContactNum = nullptr;
    QComboBox *CmbSideMoveLeftContactNum = nullptr;
    QComboBox *CmbFrontMoveContactNum = nullptr;
    QComboBox *CmbOcclusalTrauma = nullptr;
    ToothGrid LblPC {};
    ToothGrid LblBS {};
    ToothGrid LblFR {};
    QComboBox *CmbBruxism = nullptr;
    QComboBox *CmbMouthBreathing = nullptr;
    QComboBox *CmbFoodImpaction = nullptr;
    QComboBox *CmbOrthodonticTreatmentHistory = nullptr;
    QComboBox *CmbBoneResorptionAll = nullptr;
    QLineEdit *TxtBoneResorptionMaxPer = nullptr;
    ToothGrid LblBR {};
    QComboBox *CmbKolmDiagnosis = nullptr;
    QComboBox *CmbKolmDiagnosisLW = nullptr;
    QComboBox *CmbKolmDiagnosisCA = nullptr;
    QComboBox *CmbNewDiagnosisStage = nullptr;
    QComboBox *CmbNewDiagnosisGrade = nullptr;
    QLabel *LblKolmDiagnosisLW = nullptr; // the four required markers of the diagnosis details
    QLabel *LblKolmDiagnosisCA = nullptr;
    QLabel *LblNewDiagnosisStage = nullptr;
    QLabel *LblNewDiagnosisGrade = nullptr;
    QComboBox *CmbPerioSurgeryTreatment = nullptr;
    ToothGrid LblAT {};
    ToothGrid LblTAT {};
    ToothGrid LblPTRT {};
    ToothGrid LblPPS {};

    // ---- Questionnaire load (DFrmImportLoad.cpp) ------------------------------------
    void ShowPatientAdd();
    void LoadPatientAdd();
    void FillMasterLists();
    // Shows the questionnaire anew from the database now in use, after that
    // database was replaced under the open window: what was on screen and
    // not saved belongs to the file before and is let go.
    void ReloadPatientAdd();

    // ---- Input rules (DFrmImportRules.cpp) ------------------------------------------
    void SetSmokingEnabled();
    void SetDiseaseNameEnabled();
    void SetIngestionEnabled();
    void SetOcclusalTraumaEnabled();
    void SetPerioSurgeryEnabled();
    void SetDiagnosisDetailEnabled();
    void SetInputsEnabled(bool enabled);
    // The click rule of a choice list: the reset entry, then its dependent rule.
    void ChoiceList_Click(QComboBox *list);
    void ChkDiseaseName_Click(int Index);
    void ToothCell_Click(ToothGrid &grid, int Index);
    void EntryBox_GotFocus(QLineEdit *box);
    // False when the box refused its text and took the focus back.
    bool EntryBox_LostFocus(QLineEdit *box);

    // ---- Save and check (DFrmImportSave.cpp) ----------------------------------------
    // 0 saved, -1 cancelled at the check's question, -9 failed.
    qint16 SavePatientAdd();
    // 0 go on with the save, -1 the user declined.
    qint16 CheckPatientAdd();
    // Mode 1 stores the controls into the record, any other mode only
    // compares; 1 when a questionnaire field differs from the record.
    qint16 PutPatientAddFromForm(qint16 nMode);
    void CmdSave_Click();

    // Tooth-grid colours (&H00BBGGRR).
    static constexpr quint32 kMarkedCell = 0xC0FFC0;
    static constexpr quint32 kUnmarkedCell = 0xFFFFFF;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFrame();
    void buildQuestionnaire(QWidget *page); // DFrmImportLayout.cpp
    void connectQuestionnaire(); // DFrmImportRules.cpp
    void watchKeysAndFocus();

    // The answer code of a list: the chosen entry's item code, 0 for none.
    static qint16 answerCode(const QComboBox *list);
    static quint32 cellColor(const QLabel *cell);
    static void setCellColor(QLabel *cell, quint32 bbggrr);
    // Puts every choice list of the tab in one list with its TMaster list number.
    QList<std::pair<QComboBox *, int>> choiceLists() const;
    QList<QLineEdit *> numberEntryBoxes() const;
    QuestionnaireAnswers readAnswers() const;
    // Copies the controls into the record by the rules of their kinds.
    qint16 copyControls(CPatientAdd &record, bool store) const;
    // Answers that the load could not show keep their stored value (below).
    void holdUnshownAnswers();
    // Empties every questionnaire control and its choice lists, as before a load.
    void clearQuestionnaire();

    // ---- State ---------------------------------------------------------------------
    bool m_loading = false; // the window's load is running
    bool m_loaded = false; // the questionnaire's controls hold a record
    // Choice lists whose stored code has no entry to show it, and check-box
    // groups whose stored flags the load could not show: until the user
    // changes them, a save keeps what is stored and they count as unchanged.
    QSet<const QComboBox *> m_heldLists;
    bool m_diseaseHeld = false;
    bool m_medicineHeld = false;
    // The number boxes' texts as the file holds them: shown and stored back
    // as they came, though a box's check would refuse one (earlier versions
    // stored free text); only a text the user changed is checked.
    QHash<const QLineEdit *, QString> m_loadedTexts;
    void rememberLoadedTexts();
    // A focus-out check is speaking to the user or handing the focus back:
    // the focus moves it causes run no further checks.
    bool m_inFocusCheck = false;
    // The box whose leaving is still to be checked; a button's click checks it first.
    QPointer<QLineEdit> m_pendingFocusCheck;
    bool runPendingFocusCheck();
    // Gives a refused box the focus and selects its text, again once the road
    // that left it has run to its end.
    void holdFocusIn(QLineEdit *box);
    bool m_closing = false;
    // Every road out asks about unsaved answers once: the close button
    // before it closes, the title bar's close as it comes.
    bool confirmClose();
    bool m_closeConfirmed = false;
    bool m_confirmingClose = false;

    // ---- For the tabs of other files ---------------------------------------------
public:
    // The close button's question on changed questionnaire answers, for a
    // handler that ends the program: false when the window is to stay.
    bool AskSaveQuestionnaire();
    // Checks the number or birth-month box that a road out of the
    // questionnaire leaves (one whose leaving is still to be checked, and the
    // one holding the window's focus) as leaving it does; false when a box
    // refused its text and took the focus back.
    bool CheckBoxBeingLeft();
    // Checks the box being left, then every box whose text a save stores (the
    // number boxes and the text boxes for numbers that can be typed in), each
    // as leaving it does; false at the first refusal, whose box then holds the
    // focus with its text selected. Every save and every question on saving
    // runs it first, whichever box has the focus and whatever started it.
    bool CheckEntryBoxes();
};
