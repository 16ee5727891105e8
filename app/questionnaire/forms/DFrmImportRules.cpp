// The rules that run while the user edits the questionnaire: the reset entry
// of the lists, the groups that follow an answer, the disease boxes, the
// tooth grids, the number and birth-month boxes, and the read-only lock.

#include "DFrmImport.h"

#include "Color.h"
#include "Common.h"
#include "DFrmInput.h"
#include "ListClick.h"
#include "Prompt.h"
#include "QuestionnaireCheck.h"
#include "VbCompat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// ChoiceList_Click compares the trimmed text of the chosen entry with this one, so the reset entry
// is recognised wherever it stands in a list and whatever code it carries.
const QString kResetEntry = QStringLiteral("未選択");

} // namespace

// The controls must exist before this runs, since their pointers are used at once. It is meant for
// one run per window: a second one would connect the handlers again, and a click on a tooth cell
// would then mark and unmark it in one go.
void DFrmImport::connectQuestionnaire()
{
    // Table A: the lists with a click rule; the three guidance lists have none.
    const QList<QComboBox *> withRule = {CmbSex, CmbSmokingHistory, CmbMedicalHistory, CmbIngestion, CmbFinalEducation,
        CmbMedicalExamHistYear, CmbPeriodontalTreatment, CmbPeriodontalDiseaseFamily, CmbAuxiliaryTool,
        CmbLowerPositionalRelationR, CmbLowerPositionalRelationL, CmbTeethRow, CmbOcclusalTrauma, CmbBruxism,
        CmbMouthBreathing, CmbFoodImpaction, CmbOrthodonticTreatmentHistory, CmbBoneResorptionAll, CmbKolmDiagnosis,
        CmbKolmDiagnosisLW, CmbKolmDiagnosisCA, CmbNewDiagnosisStage, CmbNewDiagnosisGrade, CmbPerioSurgeryTreatment};
    for (QComboBox *list : withRule)
        platform::onListClick(list, this, [this, list] { ChoiceList_Click(list); });
    // Every answer list, with or without a click rule, gives up its hold when its index changes
    // outside loading. From then on copyControls stores what the list shows. While m_loading is
    // set the index changes come from filling the lists, and the hold has to survive them.
    for (const auto &[list, number] : choiceLists()) {
        Q_UNUSED(number);
        connect(list, &QComboBox::currentIndexChanged, this, [this, list = static_cast<const QComboBox *>(list)] {
            if (!m_loading)
                m_heldLists.remove(list);
        });
    }
    // The toggled signal also fires when code changes a tick, so clearing the boxes in
    // SetDiseaseNameEnabled passes through this handler too.
    for (int i = 0; i < int(ChkDiseaseName.size()); ++i)
        connect(ChkDiseaseName[i], &QCheckBox::toggled, this, [this, i] { ChkDiseaseName_Click(i); });
    // A medicine box only releases the stored flags; unlike a disease box it sets no answer in its
    // list.
    for (QCheckBox *box : ChkIngestion) {
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!m_loading)
                m_medicineHeld = false;
        });
    }
    // LblBR is connected like the other grids, but no answer in the rules below clears or disables
    // it.
    for (ToothGrid *grid : {&LblPC, &LblBS, &LblFR, &LblBR, &LblAT, &LblTAT, &LblPTRT, &LblPPS}) {
        for (int t = 0; t < 32; ++t)
            connect((*grid)[t], &ClickLabel::Click, this, [this, grid, t] { ToothCell_Click(*grid, t); });
    }
    // Six characters are just enough for a birth month typed as YYYYMM, such as 202403.
    for (QLineEdit *box : numberEntryBoxes())
        box->setMaxLength(box == TxtBirthDay ? 6 : 10);

    // Tab moves through the questions in their order on the tab.
    QList<QWidget *> order = {TxtBirthDay, CmbSex};
    order += QList<QWidget *>(ChkChiefComplaint.begin(), ChkChiefComplaint.end());
    order += {TxtHeight, TxtWeight, CmbSmokingHistory, TxtPackDay, TxtSmokingYear, CmbMedicalHistory};
    order += QList<QWidget *>(ChkDiseaseName.begin(), ChkDiseaseName.end());
    order += CmbIngestion;
    order += QList<QWidget *>(ChkIngestion.begin(), ChkIngestion.end());
    order += {CmbFinalEducation, CmbMedicalExamHistYear, CmbPeriodontalTreatment, CmbPeriodontalDiseaseFamily,
        TxtBrushTeethDay, CmbAuxiliaryTool, TxtMissingToothNum, TxtDentalCariesNum, TxtTreatmentFinishedNum,
        CmbLowerPositionalRelationR, CmbLowerPositionalRelationL};
    order += QList<QWidget *>(ChkMalocclusion.begin(), ChkMalocclusion.end());
    order += {CmbTeethRow, CmbSideMoveRightContactNum, CmbSideMoveLeftContactNum, CmbFrontMoveContactNum,
        CmbOcclusalTrauma, CmbBruxism, CmbMouthBreathing, CmbFoodImpaction, CmbOrthodonticTreatmentHistory,
        CmbBoneResorptionAll, TxtBoneResorptionMaxPer, CmbKolmDiagnosis, CmbKolmDiagnosisLW, CmbKolmDiagnosisCA,
        CmbNewDiagnosisStage, CmbNewDiagnosisGrade, CmbPerioSurgeryTreatment};
    // Each call places one widget behind its predecessor, so the pairs are linked from front to
    // back: for a, b, c first a-b, then b-c. Another direction would let later calls undo the
    // chain.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// No selection counts as code 0 here, so a group rule treats it like an entry whose code is 0.
// Saving has to tell the two apart and uses chosen() instead.
qint16 DFrmImport::answerCode(const QComboBox *list)
{
    return list->currentIndex() < 0 ? 0 : qint16(list->currentData().toInt());
}

// The background colour is the only place where a cell's mark is kept. This reads it back in the
// number form of kMarkedCell and kUnmarkedCell, so that it can be compared with them.
quint32 DFrmImport::cellColor(const QLabel *cell)
{
    return platform::toVbColor(cell->palette().color(QPalette::Window));
}

// Works on a copy of the cell's palette and replaces the window role alone, which leaves its other
// colours as they were.
void DFrmImport::setCellColor(QLabel *cell, quint32 bbggrr)
{
    QPalette p = cell->palette();
    p.setColor(QPalette::Window, platform::vbColor(bbggrr));
    cell->setPalette(p);
}

// ---- A: the reset entry ----------------------------------------------------------------

void DFrmImport::ChoiceList_Click(QComboBox *list)
{
    // The selection is dropped before the group rules below run. They then find no current entry,
    // get code 0 from answerCode, and clear and disable their group.
    if (platform::vbTrim(list->currentText()) == kResetEntry)
        platform::selectListIndex(list, -1);
    // A list not named in this chain, such as CmbSex, gets the reset entry's handling and nothing
    // more.
    if (list == CmbSmokingHistory)
        SetSmokingEnabled();
    else if (list == CmbMedicalHistory)
        SetDiseaseNameEnabled();
    else if (list == CmbIngestion)
        SetIngestionEnabled();
    else if (list == CmbOcclusalTrauma)
        SetOcclusalTraumaEnabled();
    else if (list == CmbKolmDiagnosis)
        SetDiagnosisDetailEnabled();
    else if (list == CmbPerioSurgeryTreatment)
        SetPerioSurgeryEnabled();
}

// ---- B: groups that follow an answer's code ---------------------------------------------

void DFrmImport::SetSmokingEnabled()
{
    const bool enabled = answerCode(CmbSmokingHistory) != 0;
    // The texts are emptied as well as disabled because copyControls reads a box whether it is
    // enabled or not. With "20" in TxtPackDay and the answer going to code 0, the record gets an
    // empty text rather than the old 20.
    for (QLineEdit *box : {TxtPackDay, TxtSmokingYear}) {
        if (!enabled)
            box->setText(QString());
        box->setEnabled(enabled);
    }
}

void DFrmImport::SetDiseaseNameEnabled()
{
    // The user's answer decides the boxes from here on, not what was stored.
    if (!m_loading)
        m_diseaseHeld = false;
    const bool enabled = answerCode(CmbMedicalHistory) != 0;
    for (QCheckBox *box : ChkDiseaseName) {
        // Unticking a ticked box runs ChkDiseaseName_Click, which leaves the medical history alone
        // for a box that is not checked, so this clearing cannot bring the answer back.
        if (!enabled)
            box->setChecked(false);
        box->setEnabled(enabled);
    }
}

void DFrmImport::SetIngestionEnabled()
{
    // With the hold gone, copyControls writes the flags of the boxes over the stored medicine
    // text. During loading the hold stays.
    if (!m_loading)
        m_medicineHeld = false;
    const bool enabled = answerCode(CmbIngestion) != 0;
    for (QCheckBox *box : ChkIngestion) {
        if (!enabled)
            box->setChecked(false);
        box->setEnabled(enabled);
    }
}

void DFrmImport::SetOcclusalTraumaEnabled()
{
    const bool enabled = answerCode(CmbOcclusalTrauma) != 0;
    for (int t = 0; t < 32; ++t) {
        // The colour is reset before the cell is disabled, since copyControls turns every cell in
        // the marked colour into a 1, enabled or not.
        for (ToothGrid *grid : {&LblPC, &LblBS, &LblFR}) {
            if (!enabled)
                setCellColor((*grid)[t], kUnmarkedCell);
            (*grid)[t]->setEnabled(enabled);
        }
    }
}

// Code 0 wipes the marks of all four treatment grids, 4 x 32 = 128 cells. Choosing a treatment
// again enables the cells but does not bring the old marks back.
void DFrmImport::SetPerioSurgeryEnabled()
{
    const bool enabled = answerCode(CmbPerioSurgeryTreatment) != 0;
    for (int t = 0; t < 32; ++t) {
        for (ToothGrid *grid : {&LblAT, &LblTAT, &LblPTRT, &LblPPS}) {
            if (!enabled)
                setCellColor((*grid)[t], kUnmarkedCell);
            (*grid)[t]->setEnabled(enabled);
        }
    }
}

// ---- C: the diagnosis details -------------------------------------------------------------

void DFrmImport::SetDiagnosisDetailEnabled()
{
    const QList<QComboBox *> details = {CmbKolmDiagnosisLW, CmbKolmDiagnosisCA, CmbNewDiagnosisStage,
        CmbNewDiagnosisGrade};
    const QList<QLabel *> marks = {LblKolmDiagnosisLW, LblKolmDiagnosisCA, LblNewDiagnosisStage,
        LblNewDiagnosisGrade};
    // They belong to the first answer of the diagnosis, whatever its code.
    if (CmbKolmDiagnosis->currentIndex() == 0) {
        // Nothing is selected here. When the user comes back from another diagnosis, the details
        // start empty, because the branch below cleared them.
        for (QComboBox *list : details)
            list->setEnabled(true);
        for (QLabel *mark : marks)
            mark->setVisible(true);
        return;
    }
    for (QComboBox *list : details) {
        // The hold is removed by hand because a held list was put on hold with nothing selected.
        // Setting -1 again would change no index, the index signal would not fire, and
        // copyControls would go on keeping the old code.
        if (!m_loading)
            m_heldLists.remove(list);
        platform::selectListIndex(list, -1);
    }
    for (QComboBox *list : details)
        list->setEnabled(false);
    for (QLabel *mark : marks)
        mark->setVisible(false);
}

// ---- D: the disease boxes answer the medical history ----------------------------------------

void DFrmImport::ChkDiseaseName_Click(int Index)
{
    if (!m_loading)
        m_diseaseHeld = false;
    // A ticked disease selects the second entry of the medical history, if there is one and it is
    // not already chosen. Unticking the last disease leaves that answer as it is.
    if (ChkDiseaseName[Index]->isChecked() && CmbMedicalHistory->count() > 1 && CmbMedicalHistory->currentIndex() != 1)
        platform::selectListIndex(CmbMedicalHistory, 1);
}

// ---- E: tooth-grid cells ------------------------------------------------------------------

void DFrmImport::ToothCell_Click(ToothGrid &grid, int Index)
{
    QLabel *cell = grid[Index];
    // Any colour other than the unmarked one counts as marked here, so a click always ends in one
    // of the two known colours.
    setCellColor(cell, cellColor(cell) == kUnmarkedCell ? kMarkedCell : kUnmarkedCell);
}

// ---- F: number and birth-month boxes ------------------------------------------------------

QList<QLineEdit *> DFrmImport::numberEntryBoxes() const
{
    // This list decides which boxes get a length limit and have their loaded text remembered. A
    // box left out would have no remembered text, and EntryBox_LostFocus would check it even when
    // untouched.
    return {TxtBirthDay, TxtHeight, TxtWeight, TxtPackDay, TxtSmokingYear, TxtBrushTeethDay, TxtMissingToothNum,
        TxtDentalCariesNum, TxtTreatmentFinishedNum, TxtBoneResorptionMaxPer};
}

void DFrmImport::EntryBox_GotFocus(QLineEdit *box)
{
    SelectAllText(box);
}

// Takes the texts against which EntryBox_LostFocus and CheckPatientAdd measure a change. It has to
// run again after each load or save, as SavePatientAdd does, or an unchanged text would be taken
// for an edited one.
void DFrmImport::rememberLoadedTexts()
{
    m_loadedTexts.clear();
    for (const QLineEdit *box : numberEntryBoxes())
        m_loadedTexts.insert(box, box->text());
}

// True means the box may be left. False means the message has been shown and the focus sent back.
// On the way the box's text may be replaced by its normalized form.
bool DFrmImport::EntryBox_LostFocus(QLineEdit *box)
{
    // What the file holds is neither narrowed, trimmed nor checked while it
    // stands as it came; typed back after a change, it passes again.
    const auto loaded = m_loadedTexts.constFind(box);
    const bool asLoaded = loaded != m_loadedTexts.cend();
    if (asLoaded && box->text() == *loaded)
        return true;
    box->setText(NormalizeEntryText(box->text()));
    const QString text = box->text();
    // The second comparison lets through an entry that differed from the loaded text only in what
    // normalizing changes.
    if (asLoaded && text == *loaded)
        return true;
    // An empty birth month is accepted as not given; for the other boxes NumericTextProblem judges
    // the empty text as well, and 0 means no problem.
    const bool accepted = box == TxtBirthDay ? text.isEmpty() || IsYearMonthText(text) : NumericTextProblem(text) == 0;
    if (accepted)
        return true;
    // Back into the box, its text kept and selected; these moves of the focus
    // run no check of the box they leave. A box left by a change of tab is
    // shown again first, so that the message speaks of what the user sees
    // and what is typed next goes where it can be seen.
    m_inFocusCheck = true;
    if (SSTabTool->currentIndex() != TabPatientAdd)
        SSTabTool->setCurrentIndex(TabPatientAdd);
    if (box == TxtBirthDay) {
        platform::msgBox(QStringLiteral("入力が間違っています。西暦年４桁月２桁(YYYYMM)を再入力してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("再入力"));
    } else {
        CheckNumericText(text);
    }
    m_inFocusCheck = false;
    holdFocusIn(box);
    return false;
}

// ---- G: the read-only lock ----------------------------------------------------------------

void DFrmImport::SetInputsEnabled(bool enabled)
{
    QList<QWidget *> inputs = {TxtBirthDay, CmbSex};
    inputs += QList<QWidget *>(ChkChiefComplaint.begin(), ChkChiefComplaint.end());
    inputs += {TxtHeight, TxtWeight, CmbSmokingHistory, TxtPackDay, TxtSmokingYear, CmbMedicalHistory};
    inputs += QList<QWidget *>(ChkDiseaseName.begin(), ChkDiseaseName.end());
    inputs += CmbIngestion;
    inputs += QList<QWidget *>(ChkIngestion.begin(), ChkIngestion.end());
    inputs += {CmbFinalEducation, CmbMedicalExamHistYear, CmbPeriodontalTreatment, CmbPeriodontalDiseaseFamily,
        TxtBrushTeethDay, CmbAuxiliaryTool, TxtMissingToothNum, TxtDentalCariesNum, TxtTreatmentFinishedNum,
        CmbLowerPositionalRelationR, CmbLowerPositionalRelationL};
    inputs += QList<QWidget *>(ChkMalocclusion.begin(), ChkMalocclusion.end());
    inputs += {CmbTeethRow, CmbSideMoveRightContactNum, CmbSideMoveLeftContactNum, CmbFrontMoveContactNum,
        CmbOcclusalTrauma};
    for (ToothGrid *grid : {&LblPC, &LblBS, &LblFR})
        inputs += QList<QWidget *>(grid->begin(), grid->end());
    inputs += {CmbBruxism, CmbMouthBreathing, CmbFoodImpaction, CmbOrthodonticTreatmentHistory, CmbBoneResorptionAll};
    inputs += QList<QWidget *>(LblBR.begin(), LblBR.end());
    inputs += {TxtBoneResorptionMaxPer, CmbKolmDiagnosis, CmbKolmDiagnosisLW, CmbKolmDiagnosisCA, CmbNewDiagnosisStage,
        CmbNewDiagnosisGrade, CmbPerioSurgeryTreatment};
    for (ToothGrid *grid : {&LblAT, &LblTAT, &LblPTRT, &LblPPS})
        inputs += QList<QWidget *>(grid->begin(), grid->end());
    // One state goes to every input, including groups that an answer had switched off. After
    // enabling, the group rules have to run again: with smoking at code 0, TxtPackDay would
    // otherwise stay open. Disabling leaves texts, ticks and marks untouched.
    for (QWidget *input : inputs)
        input->setEnabled(enabled);
}
