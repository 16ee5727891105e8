#pragma once

#include <QDateTime>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class ColorfulButton;
class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class ToothButton;
namespace platform {
class DbError;
}

// A label that reports a press of the left mouse button as Click.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The examination entry window: the patient, examination and stage choice at
// the top, the grid of four rows of 32 tooth cells (one row per examination
// kind) with a tooth label above each cell, and the value, status and command
// buttons below. The window's handlers are spread over several source files,
// one per concern; all of them work on the state declared here.
class DFrmInput : public QWidget
{
    Q_OBJECT
    friend class tst_DFrmInput;

public:
    explicit DFrmInput(QWidget *parent = nullptr);
    ~DFrmInput() override;

    // Opens the tool window on the tab given. The tool window is not part of
    // this library: the program sets this once; while it is unset the entry
    // window stays where it is instead of making room for it.
    static std::function<void(int nTabNo)> showToolWindow;

    // ---- Controls ---------------------------------------------------------------
    ClickLabel *LblHead = nullptr;
    QLabel *LblPath = nullptr;
    QLabel *Label1 = nullptr; // 患者番号
    QComboBox *CmbOutNo = nullptr;
    QLabel *Label3 = nullptr; // 病院用患者番号
    QLineEdit *TxtInNo = nullptr;
    QLabel *Label2 = nullptr; // 症例番号
    QLineEdit *TxtApplyNo = nullptr;
    QLabel *Label7 = nullptr; // 申請者氏名
    QLineEdit *TxtAppName = nullptr;
    QLabel *Label4 = nullptr; // 検査データ
    QComboBox *CmbEntry = nullptr;
    QLabel *Label5 = nullptr; // 検査日
    QLineEdit *TxtY = nullptr;
    QLineEdit *TxtM = nullptr;
    QLineEdit *TxtD = nullptr;
    QLabel *Label6 = nullptr; // 治療ステージ
    QComboBox *CmbStage = nullptr;
    ColorfulButton *CmdPrevStage = nullptr;
    ColorfulButton *CmdNextStage = nullptr;

    std::array<QLabel *, 4> LblNowExam {};
    // Cell and label of grid row r and tooth index t: index r x 32 + t.
    std::array<ToothButton *, 128> Th {};
    std::array<ClickLabel *, 128> LblTh {};

    std::array<ColorfulButton *, 17> CmdVal {}; // value = index; 16 stands for 16 and more
    ColorfulButton *CmdBlood = nullptr;
    ColorfulButton *CmdBloodMode = nullptr;
    ColorfulButton *CmdHainou = nullptr;
    ColorfulButton *CmdHainouMode = nullptr;
    ColorfulButton *CmdFurcationNone = nullptr;
    ColorfulButton *CmdNot = nullptr;
    std::array<ColorfulButton *, 4> CmdPL {};
    ColorfulButton *CmdMT = nullptr;
    ColorfulButton *CmdImplant = nullptr;
    ColorfulButton *CmdPontic = nullptr;

    ColorfulButton *CmdSave = nullptr;
    ColorfulButton *CmdEnd = nullptr;
    ColorfulButton *CmdImport = nullptr;
    ColorfulButton *CmdChartDR = nullptr;
    ColorfulButton *CmdAdd = nullptr;
    ColorfulButton *CmdDate = nullptr;
    ColorfulButton *CmdDelPatient = nullptr;
    ColorfulButton *CmdDelExamData = nullptr;
    ColorfulButton *CmdFile = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *mnuCreate = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSave = nullptr;
    QPushButton *CmdImage = nullptr;
    QPushButton *CmdStyleDRS071 = nullptr;
    QTimer *TimerLoad = nullptr; // the start-up import offer, once a run

    // ---- Set-up -----------------------------------------------------------------
    void Form_Load();
    void ShowDbPath();
    void LoadStages();
    void LoadCharge();
    void LoadSubExams();
    void SetEntryDropHeight();
    void ApplyRowColors(qint16 r);
    void TimerLoad_Timer();
    void LblHead_Click();
    void CmdImage_Click();
    void CmdStyleDRS071_Click();

    // Patient chosen, valid examination date, stage chosen; else tells the
    // user, moves the focus to the field at fault and returns false.
    bool CheckRequiredFields();

    // ---- Patient and examination choice -------------------------------------------
    void CmbOutNo_GotFocus();
    void CmbOutNo_Click();
    void CmbOutNo_Validate();
    void CmbEntry_GotFocus();
    void CmbEntry_Click();
    void LoadPatient();
    void ListExamDates();
    void LoadExamData();
    // Display row (1-4) of the shown kind with that code; 0 when none shows it.
    qint16 GetRowBySubExam(qint32 lSubExam) const;

    // ---- Stage, date and new examination --------------------------------------------
    void CmbStage_GotFocus();
    void CmbStage_Click();
    void CheckStagePeriod();
    void CmdAdd_Click();
    void CmdDate_Click();

    // ---- Tooth grid -------------------------------------------------------------
    void ShowExamData();
    void ShowToothLabels();
    void EnableTeethByStatus();
    void EnableAllTeeth(bool bEnabled);
    void HighlightToothLabels(int r, int t);
    void FocusCursorSite(int r, int t);
    void HighlightToothLabel(int r, int t);
    // Reads the 128 cells back into the row buffers (the inverse of ShowExamData).
    void CollectToothValues();

    // ---- Row set-up and cursor ----------------------------------------------------
    void SetupExamRow(qint32 nID, bool bMoveFirst);
    void CursorFirst(int r);
    void CursorLast(int r);
    bool CursorNext(int r);
    void CursorPrev(int r);
    // nSite -1: keep the cursor's site.
    bool CursorMoveTo(int r, int nTooth, int nSite = -1);
    // True when the row's cursor has no further place to move to.
    bool cursorAtRowEnd(int r) const;

    // ---- Cells and bulk modes -----------------------------------------------------
    void Th_ClickData(int Index, qint16 nPosition);
    void Th_GotFocus(int Index);
    void EndBloodMode();
    void EndHainouMode();

    // ---- Value entry: buttons, keys, cell and label clicks, tooth status, PCR ----
    // (DFrmInputValues.cpp)
    // A value is written at the cursor, which stays on it so the user sees it;
    // the next value first moves the cursor on (nAdvancePending).
    void CmdVal_Click(int Index);
    void CmdFurcationNone_Click();
    void CmdNot_Click();
    void CmdBlood_Click();
    void CmdBloodMode_Click();
    void CmdHainou_Click();
    void CmdHainouMode_Click();
    // Window-level keys, seen before the control with the focus. KeyCode is a
    // Windows key code (Esc 27, Enter 13, Left 37, Right 39), KeyAscii the
    // typed character; either is set to 0 when the window takes the key.
    void Form_KeyDown(int &KeyCode, int Shift);
    void Form_KeyPress(int &KeyAscii);
    void MoveByKey(int direction);
    void InputByKey(const QString &key);
    void BloodByKey(int onOff);
    void HainouByKey(int onOff);
    void LblTh_Click(int Index);
    void CmdMT_Click();
    void CmdImplant_Click();
    void CmdPontic_Click();
    // Sets or takes away one of the marks missing (0x8000), implant (0x2000)
    // and pontic (0x4000) on a tooth in all rows; other bits are ignored.
    void ApplyToothStatus(quint16 bit, int tooth);
    void StoreToothStatus(int tooth);
    void CmdPL_Click(int Index);

    // ---- Saving, deleting, the patient/date/stage fields, file menu, leaving ----
    // (DFrmInputStorage.cpp and its neighbours)
    // Stores the shown examination for the patient, the stored date
    // ("yyyy/mm/dd", empty for one not yet stored) and the stage; false when
    // nothing was written.
    bool SaveExam(qint32 lPatientID, const QString &szExamDate, qint32 lStage);
    void CmdSave_Click();
    // Saves with the patient, examination and stage chosen on the window.
    bool SaveWithPrompt();
    // The date question: ExamSaveMode 0-4 (0 = cancelled), also kept in nSaveMode.
    qint16 ConfirmExamDate(qint32 lPatientID, const QString &szNewDate, const QString &szOldDate);
    bool SavePatient(qint32 lPatientID);
    bool SaveExamRows(qint32 lPatientID, const QString &szNewDate, const QString &szOldDate, qint32 lStage);
    bool SaveExtra(qint32 lPatientID);
    // Counts what the grid leaves unexamined and shows the summary; the total.
    qint16 CheckUnexamined();
    void CmdDelExamData_Click();
    void CmdDelPatient_Click();
    // Opens the case chart window; set by the program, nothing opens while unset.
    static std::function<void()> showChartWindow;
    void CmdChartDR_Click();

    void TxtY_GotFocus();
    void TxtY_Change();
    void TxtY_LostFocus();
    void TxtM_GotFocus();
    void TxtM_Change();
    void TxtM_LostFocus();
    void TxtD_GotFocus();
    void TxtD_Change();
    void TxtD_LostFocus();
    void TxtInNo_GotFocus();
    void TxtInNo_LostFocus();
    void TxtApplyNo_GotFocus();
    void TxtApplyNo_LostFocus();
    void CmdPrevStage_Click();
    void CmdNextStage_Click();

    class QFileDialog *ComDlg = nullptr; // the file menu's dialog, made when first used
    void CmdFile_Click();
    void mnuCreate_Click();
    void mnuOpen_Click();
    void mnuSave_Click();

    void CmdEnd_Click();
    void CmdImport_Click();
    // 1 when the tool window may edit the questionnaire (the first-visit
    // examination is on show); read by the tool window as it opens.
    static qint16 toolWindowInputOK;
    // The examination on show when the window made way for the tool window
    // (its patient and its entry in the examination list): the window shows
    // it again on its return, so the findings typed next go on in it.
    static qint32 lPatientAtToolWindow;
    static QString szEntryAtToolWindow;
    // Where the grid's cursor stands: its row, tooth and site, and whether
    // the next value moves it on first.
    struct GridCursor
    {
        int row = -1;
        int tooth = -1;
        int site = -1;
        qint16 advance = 0;
    };
    // And the cursor there.
    static GridCursor nCursorAtToolWindow;
    void Form_QueryUnload(bool &Cancel, int UnloadMode);
    void Form_Unload(bool &Cancel);
    void closeEvent(QCloseEvent *event) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectHandlers();
    void connectValueEntry(); // DFrmInputValues.cpp
    // The key preview, called first by eventFilter; true when the key is taken.
    bool previewKey(QObject *watched, QEvent *event);
    // The patient, date and stage fields keep the keys typed into them.
    bool focusInField() const;
    // A value key that reached a button or the examination or stage list:
    // the keys go to the cursor's cell, and the key with them.
    void valueKeyToGrid(int keyAscii);
    // The value buttons' shared road: deferred advance, then write when the
    // button still allows the value in the row the cursor is now in.
    void enterValue(int nValue, const QPushButton *button, bool bFurcationOnly);
    // The row the next value goes to: the next row when an advance is
    // pending on the last place of the current one, else the current row.
    int landingRow() const;
    void toggleSiteFlag(int layer);
    void setSiteFlag(int layer, int onOff);
    void askToothStatus(quint16 bit);
    friend class tst_DFrmInputValues;
    void connectStorage(); // DFrmInputStorage.cpp
    friend class tst_DFrmInputStorage;
    void connectFields(); // DFrmInputFields.cpp
    void connectFileMenu(); // DFrmInputFile.cpp
    void connectExit(); // DFrmInputExit.cpp
    // Puts the lists back on the patient and examination on show after a save
    // that did not happen; true when the patient box had to be put back.
    bool restoreChoiceOnShow();
    // The grid's cursor belongs to the user: only the user's keys and clicks
    // in the grid move it, or the load of another examination. A road that
    // reloads the examination on show (a save) puts it back where it stood.
    GridCursor gridCursor() const;
    void restoreGridCursor(const GridCursor &cursor);
    // Reloads the examination on show from the database, dropping changes.
    void dropChanges();
    // A number typed into the patient box is checked before anything else
    // acts on the patient: as the focus arrives elsewhere, and first thing in
    // the handlers that need a patient. False when the number was refused
    // (the user has seen why).
    bool settlePatientNumber();
    // The patient box's check of its number; false when it refused the text.
    bool checkTypedPatientNumber();
    // The patient box holds a text that is not the number of the patient on show.
    bool patientBoxDiffers() const;
    // Before a key or a click acts on the grid: the number in the patient box
    // is settled first, so that nothing lands in the patient on show while
    // the box names another. False when it was refused (the user has seen why).
    bool settleGridNumber();
    // The required fields, after the patient number: the value, flag, status
    // and PCR handlers' first step.
    bool readyForGrid();
    // The grid cell that holds the keyboard focus, or none.
    ToothButton *gridCellWithFocus() const;
    // Where the keys go once a road of the window has run (a load, a save,
    // a question, the chart or the tool window gone): the dentist's keys
    // belong to the grid, at the cell the cursor marks. Only an examination
    // without its date sends them to the year, where the date is typed. A
    // road that loads through another one places them once, at its end.
    void keysAfterRoad();
    // Work that would ask a question while a button is held down waits for
    // its release (a question would take the release and lose the click).
    void runOnRelease(QAbstractButton *button, std::function<void()> work);
    QAbstractButton *buttonBeingPressed() const;
    struct ReleaseWork;
    std::shared_ptr<ReleaseWork> m_releaseWork;
    // A command of the window done (its questions answered, its messages
    // read) gives the keys back to the grid, not to the button that ran it.
    void connectKeysAfterCommands();
    // The cell the cursor marks takes the keys.
    void keysToCursorCell();
    // The patient box takes the keys back, its text selected for retyping.
    void keysToPatientBox();
    // A box the window sends the keys to, its whole text selected: the next
    // keys replace it.
    void keysToField(QLineEdit *box);
    // A list picked with the mouse hands the keys back to the grid; one
    // opened and moved by the keyboard keeps them.
    void keysAfterListPick();
    // A press outside an open list closes it; on a cell it clicks the cell too.
    void clickClosingList(QWidget *popup, class QMouseEvent *press);
    void rememberFocusText(QLineEdit *box);
    void dateGotFocus(QLineEdit *box);
    void dateLostFocus(QLineEdit *box, int length);
    void patientTextGotFocus(QLineEdit *box);
    // The hospital number box's check of its text, with its message; on a
    // refusal the box takes the keys back with its text selected. Every save
    // runs it before anything is written, whichever box has the focus.
    bool checkHospitalNumber();
    // The unsaved-changes question of the file commands; false ends the command.
    bool beginFileCommand();
    // The chosen path, empty on cancel.
    QString chooseDatabaseFile(const QString &title, bool open);
    void useDatabaseFile(const QString &folder, const QString &name);
    void showFirstPatient();
    // The patient chosen in the patient box, read from the file: its row,
    // then its examinations with the first whose list text is entry (or
    // begins with it) on show, else the first of them.
    void loadChosenPatient(const QString &entry = QString());
    void listExamDatesShowing(const QString &entry);
    // A read of the patient, of its examination list or of the window's
    // stages and kinds that the system refused this time: nothing of another
    // patient or examination stays on show, and the user is told that
    // picking the patient again reads it.
    void showPatientNotRead(const platform::DbError &error);
    // How the user has what was not read read again: the pick that does it.
    QString readAgainHint() const;
    void showReadRefused(const platform::DbError &error, const QString &what);
    // The text a date or number field held when it got the focus, and that
    // field. Kept apart from szFocusText, which the patient list's check of a
    // typed number still compares with after the focus has moved on.
    QString m_fieldFocusText;
    QObject *m_focusTextOwner = nullptr;
    QLayout *buildGrid();
    // Yes/No on unsaved changes; true for Yes.
    bool askSaveChanges();
    // Item data of the selected entry, or fallback when none is selected.
    static qint32 selectedItemData(const QComboBox *combo, qint32 fallback);
    // The date in the three date boxes, invalid when they hold none (a year
    // of other than four digits is none).
    QDateTime typedExamDate() const;
    void setDateBoxColor(quint32 bbggrr);
    void setLabelColors(QLabel *label, quint32 fore, quint32 back);
    quint32 labelBackColor(const QLabel *label) const;
    void markCursorMove(int r);
    bool inGapRow(int r) const;
    void showLoadError(int number, const QString &description);

    // ---- State shared by all handlers of the window ----------------------------------
    qint32 nSubExamID = 0; // TSubExam.ID of the current grid row
    qint32 nExamMode = 0; // Mode of the current grid row
    qint16 nCurrentRow = 0; // current grid row 0-3
    bool bModified = false; // the shown examination has unsaved changes
    bool bNewExam = false; // the shown examination is not stored yet
    qint16 nBloodMode = 0; // 1: bulk bleeding mode on
    qint16 nHainouMode = 0; // 1: bulk suppuration mode on
    QString szFocusText; // text of the patient list or a text box when it got the focus
    qint32 lFocusEntry = 0; // CmbEntry index of the examination on show; -1 none
    qint32 lFocusStage = 0; // stage code when CmbStage got the focus; -1 none
    std::array<QString, 11> szStageName; // stage captions by stage code
    std::array<qint16, 32> nToothStatus {}; // tooth-status words of the shown examination
    qint16 nAdvancePending = 0; // 1: the next value first moves the cursor on
    QString szKeyPrefix; // pending key prefix: empty, "/" or "*"
    qint16 nSaveMode = 0; // how the save replaces the rows, 0-4
    qint16 bExitApp = 0; // 1: closing ends the program; 0: making room for the tool window
    qint16 nUnexaminedPpd = 0;
    qint16 nUnexaminedMobility = 0;
    qint16 nUnexaminedFurcation = 0;
    qint16 nUnexaminedPcr = 0;

    // A message shown from a focus handler moves the focus itself; the focus
    // events this causes must not run the handlers again.
    bool m_inRequiredCheck = false;
    bool m_inValidate = false;
    // Cells being switched on or off: a cell turned off while it holds the
    // focus passes it on, which is no move of the user's and runs no focus
    // handler (the fields of an examination being loaded are not all set yet).
    bool m_switchingCells = false;
    // The patient box was typed into and its number is not checked yet.
    bool m_patientTyped = false;
    // The patient box was left and its check is still to run.
    bool m_patientCheckPending = false;
    // The patient box's check runs on a number nobody typed since.
    bool m_confirmingPatient = false;
    // How the patient box was last left: a click elsewhere keeps the focus
    // where the user clicked; Tab or Enter confirm the number as a pick does.
    Qt::FocusReason m_patientLeftBy = Qt::OtherFocusReason;
    // The patient box's text that was just refused, while it stands untouched:
    // a click that arrives after the message (a window manager gives the focus
    // back to the box only once the window is active again) is not asked twice.
    QString m_refusedPatientText;
    // The hospital number box was left and its check is still to run.
    bool m_inNoCheckPending = false;
    // Its text was refused: the box is checked whenever it is left, until the text passes.
    bool m_inNoRefused = false;
    // The hospital number as the file holds it for the patient on show: the
    // box's check is for what the user types, and this text is stored back as
    // it came, though the check would refuse it (imports and earlier versions
    // stored such numbers).
    QString m_inNoLoaded;
    // Set while a road loads through another one (keysAfterRoad).
    bool m_holdKeys = false;
    // The list pick being handled was made with the mouse.
    bool m_listPickByMouse = false;
    // A cell was pressed since an open list was closed by a click on it.
    bool m_cellPressed = false;
    // Rows of the examination on show could not be read: saving it would
    // replace stored rows the window never showed, so it is refused.
    bool m_examUnreadable = false;
    // The patient row on show could not be read: its fields are empty, not its values.
    bool m_patientUnreadable = false;
    // A read of the file was refused this time while the examination on show
    // (or, for the patient, its row or examination list) was loaded: nothing
    // of what is stored is on show, a save would write over rows never
    // shown, and picking it again reads it again.
    bool m_examNotRead = false;
    bool m_patientNotRead = false;
    // The stages, the order settings or the grid rows' kinds were not read
    // this time: no examination shows right without them, so the next pick
    // of a patient reads them first.
    bool m_setupNotRead = false;
    // The list entry a road wants on show once the patient it picks is read
    // (the examination that was on show when the tool window took over).
    QString m_entryToShow;
};
