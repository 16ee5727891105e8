// Filling the questionnaire tab as the window loads: the choice lists and
// check-box captions from TMaster, then the case's record into the controls.

#include "DFrmImport.h"

#include "ADODBMain.h"
#include "DFrmInput.h"
#include "ListClick.h"
#include "PatientAddStore.h"
#include "Prompt.h"
#include "QuestionnaireCheck.h"
#include "State.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <span>

namespace {

// Callers that read from the database ask DamageAlreadyReported first, so that the same damage is
// not announced twice.
void showDbError(const platform::DbError &error)
{
    platform::msgBox(QStringLiteral("[Error:") + QString::number(error.number) + QStringLiteral("] \r\n")
            + error.description,
        platform::vbCritical, QStringLiteral("エラー"));
}

// The first entry carrying the code is chosen, as a user's choice would be;
// a code no entry carries leaves the list without a choice and runs nothing.
void loadChoice(QComboBox *list, qint16 code)
{
    // The codes compared here are the item data set by FillMasterLists, so the lists must have
    // been filled before a record is loaded.
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toInt() == code) {
            platform::selectListIndex(list, i);
            return;
        }
    }
    list->setCurrentIndex(-1);
}

// Character i of the flags belongs to box i, so "0100" ticks the second box only. Past the end of
// the string mid() gives an empty string, which is not "1", so a short or empty string clears the
// remaining boxes.
void loadChecks(std::span<QCheckBox *const> boxes, const QString &flags)
{
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(flags.mid(int(i), 1) == QStringLiteral("1"));
}

// Keeps an unanswered number apart from zero: NoAnswer gives an empty box, while 0 is shown as
// "0".
QString numberText(qint16 value)
{
    return value == CPatientAdd::NoAnswer ? QString() : QString::number(value);
}

} // namespace

// Adds to the lists without emptying them, so a second run needs clearQuestionnaire first or the
// choices would appear twice. If the read fails, items stays empty, the loop does nothing and the
// caller carries on.
void DFrmImport::FillMasterLists()
{
    if (!OpenMainDBKeep())
        return;
    QList<MasterItem> items;
    try {
        items = ReadMasterItems(*gConn);
    } catch (const platform::DbError &error) {
        // The member has been told of a damaged file, as it was opened.
        if (!DamageAlreadyReported(error))
            showDbError(error);
    }
    // Reached after a good read and after an error alike. The rows are already held in items, so
    // the controls are filled with the database closed.
    CloseMainDBAll();

    for (const MasterItem &item : items) {
        std::span<QCheckBox *const> boxes;
        // The cases that name a group of check boxes break out to the shared caption line below.
        // The others fill lists and continue, because boxes is still empty for them and must not
        // be indexed.
        switch (item.nIDLG) {
        case 2:
            boxes = ChkChiefComplaint;
            break;
        case 5:
            boxes = ChkDiseaseName;
            break;
        case 7:
            boxes = ChkIngestion;
            break;
        case 14:
            boxes = ChkMalocclusion;
            break;
        // One set of rows serves both sides of the jaw, so each entry is added to the right list
        // and the left list.
        case 13:
            CmbLowerPositionalRelationR->addItem(item.szSGName, int(item.nIDSG));
            CmbLowerPositionalRelationL->addItem(item.szSGName, int(item.nIDSG));
            continue;
        default:
            // The search does not stop at the first match, so lists that share a number each
            // receive the entry.
            for (const auto &[list, number] : choiceLists()) {
                if (number == item.nIDLG)
                    list->addItem(item.szSGName, int(item.nIDSG));
            }
            continue;
        }
        // The rows read are within the group's boxes.
        boxes[item.nIDSG - 1]->setText(item.szSGName);
    }
}

// The lists are filled before the record is read because loadChoice can only select a code that is
// already among the entries. Without a patient number the tab is disabled and no record is read.
void DFrmImport::ShowPatientAdd()
{
    FillMasterLists();
    if (gPatientId <= 0) {
        SSTabTool->setTabEnabled(TabPatientAdd, false);
        platform::msgBox(QStringLiteral("患者番号が指定されていないため追加情報は表示されません。"),
            platform::vbOKOnly | platform::vbInformation, QString());
        return;
    }
    SSTabTool->setTabEnabled(TabPatientAdd, true);
    LoadPatientAdd();
    // Comes after the load, since the load itself runs steps that set the enabled state of single
    // questions.
    if (gnInputOK == 0)
        SetInputsEnabled(false);
}

// Copies the record into the controls, each governing list before the answers that depend on it.
// Both early returns leave m_loaded as it was, which is how ReloadPatientAdd notices a failed
// read.
void DFrmImport::LoadPatientAdd()
{
    if (!OpenMainDBKeep())
        return;
    bool found = false;
    try {
        found = ReadPatientAdd(*gConn, gPatientId, *gPatientAdd);
    } catch (const platform::DbError &error) {
        // Closed before the message, so the database is not held open while the box waits for an
        // answer.
        CloseMainDBAll();
        if (!DamageAlreadyReported(error))
            showDbError(error);
        return;
    }
    // Having no record is not an error: the dependent questions are set up here, and the load goes
    // on with gPatientAdd as it stands.
    if (!found) {
        SetSmokingEnabled();
        SetDiseaseNameEnabled();
        SetIngestionEnabled();
        SetOcclusalTraumaEnabled();
        SetPerioSurgeryEnabled();
    }

    const CPatientAdd &r = *gPatientAdd;
    auto loadGrid = [](ToothGrid &grid, const QString &flags) {
        for (int t = 0; t < 32; ++t)
            setCellColor(grid[t], flags.mid(t, 1) == QStringLiteral("1") ? kMarkedCell : kUnmarkedCell);
    };
    // Without a current entry currentData() would convert to 0, which could be taken for a real
    // code, so that case returns NoAnswer.
    auto chosenCode = [](const QComboBox *list) {
        return list->currentIndex() >= 0 ? list->currentData().toInt() : CPatientAdd::NoAnswer;
    };

    LblID->setText(QString::number(r.ID));
    TxtBirthDay->setText(YearMonthBoxText(r.szBirthDay));
    loadChoice(CmbSex, r.nSex);
    loadChecks(ChkChiefComplaint, r.szChiefComplaint);
    TxtHeight->setText(r.szHeight);
    TxtWeight->setText(r.szWeight);
    loadChoice(CmbSmokingHistory, r.nSmokingHistory);
    SetSmokingEnabled();
    // The position in the list decides here, not the code. At index 0, or -1 for no choice, the
    // saved number and years are not put into the boxes.
    if (CmbSmokingHistory->currentIndex() >= 1) {
        TxtPackDay->setText(r.szPackDay);
        TxtSmokingYear->setText(r.szSmokingYear);
    }
    loadChoice(CmbMedicalHistory, r.nMedicalHistory);
    SetDiseaseNameEnabled();
    // Kept for the end of the load, where it tells whether the saved diseases were shown.
    const bool diseasesShown = chosenCode(CmbMedicalHistory) == 1;
    if (diseasesShown)
        loadChecks(ChkDiseaseName, r.szDiseaseName);
    loadChoice(CmbIngestion, r.nIngestion);
    SetIngestionEnabled();
    const bool medicinesShown = chosenCode(CmbIngestion) == 1;
    if (medicinesShown)
        loadChecks(ChkIngestion, r.szMedicineName);
    loadChoice(CmbFinalEducation, r.nFinalEducation);
    loadChoice(CmbMedicalExamHistYear, r.nMedicalExamHistYear);
    loadChoice(CmbPeriodontalTreatment, r.nPeriodontalTreatment);
    loadChoice(CmbPeriodontalDiseaseFamily, r.nPeriodontalDiseaseFamily);
    TxtBrushTeethDay->setText(numberText(r.nBrushTeethDay));
    loadChoice(CmbAuxiliaryTool, r.nAuxiliaryTool);
    TxtMissingToothNum->setText(numberText(r.nMissingToothNum));
    TxtDentalCariesNum->setText(numberText(r.nDentalCariesNum));
    TxtTreatmentFinishedNum->setText(numberText(r.nTreatmentFinishedNum));
    loadChoice(CmbLowerPositionalRelationR, r.nLowerPositionalRelationR);
    loadChoice(CmbLowerPositionalRelationL, r.nLowerPositionalRelationL);
    loadChecks(ChkMalocclusion, r.szMalocclusion);
    loadChoice(CmbTeethRow, r.nTeethRow);
    loadChoice(CmbSideMoveRightContactNum, r.nSideMoveRightContactNum);
    loadChoice(CmbSideMoveLeftContactNum, r.nSideMoveLeftContactNum);
    loadChoice(CmbFrontMoveContactNum, r.nFrontMoveContactNum);
    loadChoice(CmbOcclusalTrauma, r.nOcclusalTrauma);
    loadGrid(LblPC, r.szPrematureContact);
    loadGrid(LblBS, r.szBalancingSideInterference);
    loadGrid(LblFR, r.szFremitus);
    loadChoice(CmbBruxism, r.nBruxism);
    loadChoice(CmbMouthBreathing, r.nMouthBreathing);
    loadChoice(CmbFoodImpaction, r.nFoodImpaction);
    loadChoice(CmbOrthodonticTreatmentHistory, r.nOrthodonticTreatmentHistory);
    loadChoice(CmbBoneResorptionAll, r.nBoneResorptionAll);
    TxtBoneResorptionMaxPer->setText(r.szBoneResorptionMaxPer);
    loadGrid(LblBR, r.szBoneResorptionMaxTh);
    loadChoice(CmbKolmDiagnosis, r.nKolmDiagnosis);
    loadChoice(CmbKolmDiagnosisLW, r.nKolmDiagnosisLW);
    loadChoice(CmbKolmDiagnosisCA, r.nKolmDiagnosisCA);
    loadChoice(CmbNewDiagnosisStage, r.nNewDiagnosisStage);
    loadChoice(CmbNewDiagnosisGrade, r.nNewDiagnosisGrade);
    // Runs once all five diagnosis lists hold their loaded choices.
    SetDiagnosisDetailEnabled();
    loadChoice(CmbPerioSurgeryTreatment, r.nPerioSurgeryTreatment);
    loadGrid(LblAT, r.szAblativeTherapy);
    loadGrid(LblTAT, r.szTissueAdhesionTherapy);
    loadGrid(LblPTRT, r.szPerioTissueRegenTherapy);
    loadGrid(LblPPS, r.szPerioPlasticSurgery);
    CloseMainDBAll();

    // Set only when the record has been read and every control filled.
    m_loaded = true;
    // Has to follow the last setText above, so that it finds the boxes as the record filled them.
    rememberLoadedTexts();
    // True when the record has diseases ticked but the medical history kept them from being shown.
    // Flags "0010" with a history code of 2 give true, while "0000" gives false because there is
    // nothing to hold. The medicines below follow the same rule.
    m_diseaseHeld = !diseasesShown && r.szDiseaseName.contains(QLatin1Char('1'));
    m_medicineHeld = !medicinesShown && r.szMedicineName.contains(QLatin1Char('1'));
    holdUnshownAnswers();
}

// Empties the lists of their entries as well as their choice, because FillMasterLists will add the
// entries again. The check boxes are only unticked and keep their captions.
void DFrmImport::clearQuestionnaire()
{
    for (const auto &[list, number] : choiceLists()) {
        Q_UNUSED(number);
        list->clear();
    }
    for (std::span<QCheckBox *const> boxes : {std::span<QCheckBox *const>(ChkChiefComplaint),
             std::span<QCheckBox *const>(ChkDiseaseName), std::span<QCheckBox *const>(ChkIngestion),
             std::span<QCheckBox *const>(ChkMalocclusion)}) {
        for (QCheckBox *box : boxes)
            box->setChecked(false);
    }
    for (QLineEdit *box : numberEntryBoxes())
        box->clear();
    m_loadedTexts.clear();
    for (ToothGrid *grid : {&LblPC, &LblBS, &LblFR, &LblBR, &LblAT, &LblTAT, &LblPTRT, &LblPPS}) {
        for (ClickLabel *cell : *grid)
            setCellColor(cell, kUnmarkedCell);
    }
}

// Shows the questionnaire afresh from the database now in use, clearing the old answers first so
// that none remains if the new read fails.
void DFrmImport::ReloadPatientAdd()
{
    // Without a case the questionnaire shows nothing that could be stale.
    if (!SSTabTool->isTabEnabled(TabPatientAdd))
        return;
    m_pendingFocusCheck = nullptr;
    // Stays set from before the clearing until the state of the tab is settled, so code run by the
    // changing controls can tell a reload from a user's entry.
    m_loading = true;
    // Reset first, so that a true value after ShowPatientAdd can only come from this load.
    m_loaded = false;
    clearQuestionnaire();
    ShowPatientAdd();
    // A questionnaire that could not be read from the new file takes no
    // input, so that nothing of the old one can be saved into it.
    if (!m_loaded)
        SSTabTool->setTabEnabled(TabPatientAdd, false);
    m_loading = false;
}
