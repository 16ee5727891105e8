// Storing the questionnaire: the check with its question, the copy of the
// controls into the record, and the save itself.

#include "DFrmImport.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "DFrmInput.h"
#include "PatientAddStore.h"
#include "Prompt.h"
#include "QuestionnaireCheck.h"
#include "State.h"
#include "VbCompat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <span>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One row ties a list on the form to its master list and to its field in the record. The field is
// a pointer to member, not an address, so the same table serves gPatientAdd and the row handed
// over during a save.
struct ChoiceField
{
    QComboBox *list;
    int master; // TMaster list number
    qint16 CPatientAdd::*member;
};

// One character per box in array order: with the first and third of four boxes ticked the result
// is "1010". The position carries the meaning, so reordering a box array would change how stored
// flags are read. A partially checked box counts as 0.
QString flagsOf(std::span<QCheckBox *const> boxes)
{
    QString flags;
    for (const QCheckBox *box : boxes)
        flags += box->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

// Keeps "nothing selected" apart from an entry whose code is 0, which answerCode merges.
// copyControls stores the empty result as NoAnswer.
std::optional<qint16> chosen(const QComboBox *list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    return qint16(list->currentData().toInt());
}

// The single table behind choiceLists, holdUnshownAnswers and copyControls; a list missing here is
// neither held, compared nor saved. Both positional relation lists take their entries from master
// list 13 but keep separate fields.
QList<ChoiceField> choiceFields(const DFrmImport &w)
{
    using C = CPatientAdd;
    return {{w.CmbSex, 1, &C::nSex}, {w.CmbSmokingHistory, 3, &C::nSmokingHistory},
        {w.CmbMedicalHistory, 4, &C::nMedicalHistory}, {w.CmbIngestion, 6, &C::nIngestion},
        {w.CmbFinalEducation, 8, &C::nFinalEducation}, {w.CmbMedicalExamHistYear, 9, &C::nMedicalExamHistYear},
        {w.CmbPeriodontalTreatment, 10, &C::nPeriodontalTreatment},
        {w.CmbPeriodontalDiseaseFamily, 11, &C::nPeriodontalDiseaseFamily},
        {w.CmbAuxiliaryTool, 12, &C::nAuxiliaryTool},
        {w.CmbLowerPositionalRelationR, 13, &C::nLowerPositionalRelationR},
        {w.CmbLowerPositionalRelationL, 13, &C::nLowerPositionalRelationL}, {w.CmbTeethRow, 15, &C::nTeethRow},
        {w.CmbSideMoveRightContactNum, 27, &C::nSideMoveRightContactNum},
        {w.CmbSideMoveLeftContactNum, 28, &C::nSideMoveLeftContactNum},
        {w.CmbFrontMoveContactNum, 29, &C::nFrontMoveContactNum}, {w.CmbOcclusalTrauma, 16, &C::nOcclusalTrauma},
        {w.CmbBruxism, 17, &C::nBruxism}, {w.CmbMouthBreathing, 18, &C::nMouthBreathing},
        {w.CmbFoodImpaction, 19, &C::nFoodImpaction},
        {w.CmbOrthodonticTreatmentHistory, 20, &C::nOrthodonticTreatmentHistory},
        {w.CmbBoneResorptionAll, 21, &C::nBoneResorptionAll}, {w.CmbKolmDiagnosis, 30, &C::nKolmDiagnosis},
        {w.CmbKolmDiagnosisLW, 22, &C::nKolmDiagnosisLW}, {w.CmbKolmDiagnosisCA, 23, &C::nKolmDiagnosisCA},
        {w.CmbNewDiagnosisStage, 24, &C::nNewDiagnosisStage}, {w.CmbNewDiagnosisGrade, 25, &C::nNewDiagnosisGrade},
        {w.CmbPerioSurgeryTreatment, 26, &C::nPerioSurgeryTreatment}};
}

} // namespace

// Hands out only the list and its master number, as ChoiceField is known to this file alone.
QList<std::pair<QComboBox *, int>> DFrmImport::choiceLists() const
{
    QList<std::pair<QComboBox *, int>> lists;
    for (const ChoiceField &field : choiceFields(*this))
        lists.append({field.list, field.master});
    return lists;
}

// Needs filled lists with the stored answers already selected, and a record in gPatientAdd. If the
// record holds 7 and no entry has that code, the list stands at -1 and is held; without the hold
// the next save would replace the 7 with NoAnswer.
void DFrmImport::holdUnshownAnswers()
{
    m_heldLists.clear();
    for (const ChoiceField &field : choiceFields(*this)) {
        const qint16 code = (*gPatientAdd).*field.member;
        if (field.list->currentIndex() >= 0 || code == CPatientAdd::NoAnswer)
            continue;
        // A code no entry shows, or one whose only entries stand for no
        // answer: what is stored stays until the user answers anew. A code
        // that a rule cleared on purpose (the diagnosis details under another
        // diagnosis) is not held.
        bool shown = false;
        // The text is tested along with the code because the reset entry carries a code too, and a
        // match on it alone does not show the answer to the user.
        for (int i = 0; i < field.list->count(); ++i) {
            if (field.list->itemData(i).toInt() == code
                && platform::vbTrim(field.list->itemText(i)) != QStringLiteral("未選択"))
                shown = true;
        }
        if (!shown)
            m_heldLists.insert(field.list);
    }
}

// Collects what the form shows for CheckPatientAddText. A held list has nothing selected and so
// appears as unanswered, although its stored code survives the save.
QuestionnaireAnswers DFrmImport::readAnswers() const
{
    QuestionnaireAnswers a;
    a.szBirthDay = TxtBirthDay->text();
    a.nSex = chosen(CmbSex);
    a.bChiefComplaint = flagsOf(ChkChiefComplaint).contains(QLatin1Char('1'));
    a.nSmokingHistory = chosen(CmbSmokingHistory);
    a.nMedicalHistory = chosen(CmbMedicalHistory);
    a.szMissingToothNum = TxtMissingToothNum->text();
    a.nKolmDiagnosis = chosen(CmbKolmDiagnosis);
    // The same test on the first entry enables the detail lists in SetDiagnosisDetailEnabled; the
    // two must stay in step.
    a.bDiagnosisDetails = CmbKolmDiagnosis->currentIndex() == 0;
    a.nKolmDiagnosisLW = chosen(CmbKolmDiagnosisLW);
    a.nKolmDiagnosisCA = chosen(CmbKolmDiagnosisCA);
    a.nNewDiagnosisStage = chosen(CmbNewDiagnosisStage);
    a.nNewDiagnosisGrade = chosen(CmbNewDiagnosisGrade);
    a.nPerioSurgeryTreatment = chosen(CmbPerioSurgeryTreatment);
    a.bDiseaseName = flagsOf(ChkDiseaseName).contains(QLatin1Char('1'));
    a.nIngestion = chosen(CmbIngestion);
    a.bMedicineName = flagsOf(ChkIngestion).contains(QLatin1Char('1'));
    return a;
}

// Returns 1 if any field differs from the controls, else 0. With store false it only compares and
// leaves the record untouched, so the question about unsaved changes and the save itself follow
// the same rules.
qint16 DFrmImport::copyControls(CPatientAdd &record, bool store) const
{
    qint16 changed = 0;
    // Writes a field only when it differs, and notes the difference even when nothing is to be
    // stored.
    auto put = [&](auto &member, const auto &value) {
        if (member == value)
            return;
        changed = 1;
        if (store)
            member = value;
    };

    // The birth month: a box that makes no month leaves the stored one alone.
    const QString dateText = YearMonthDateText(TxtBirthDay->text());
    // The stored date and the box's text are both brought into date text first, so that a mere
    // difference in notation does not count as a change.
    const QString storedDate = StoredDateText(record.szBirthDay);
    if (const auto month = ReadYearMonthDate(dateText)) {
        const QString value = month->toString(QStringLiteral("yyyy/MM/dd"));
        if (value != storedDate) {
            changed = 1;
            if (store)
                record.szBirthDay = value;
        }
    } else if (dateText != storedDate) {
        // The text differs but gives no month: the change is reported, so the user is asked about
        // saving, while the record keeps its date.
        changed = 1;
    }

    for (const ChoiceField &field : choiceFields(*this)) {
        // A held list shows nothing although the record has a code; skipping it keeps that code
        // and reports no change.
        if (m_heldLists.contains(field.list))
            continue;
        put(record.*field.member, chosen(field.list).value_or(CPatientAdd::NoAnswer));
    }

    put(record.szChiefComplaint, flagsOf(ChkChiefComplaint));
    // While held, the stored flags stay as they are, since the boxes do not stand for them until
    // the user changes something.
    if (!m_diseaseHeld)
        put(record.szDiseaseName, flagsOf(ChkDiseaseName));
    if (!m_medicineHeld)
        put(record.szMedicineName, flagsOf(ChkIngestion));
    put(record.szMalocclusion, flagsOf(ChkMalocclusion));

    const std::pair<const ToothGrid *, QString CPatientAdd::*> grids[] = {
        {&LblPC, &CPatientAdd::szPrematureContact}, {&LblBS, &CPatientAdd::szBalancingSideInterference},
        {&LblFR, &CPatientAdd::szFremitus}, {&LblBR, &CPatientAdd::szBoneResorptionMaxTh},
        {&LblAT, &CPatientAdd::szAblativeTherapy}, {&LblTAT, &CPatientAdd::szTissueAdhesionTherapy},
        {&LblPTRT, &CPatientAdd::szPerioTissueRegenTherapy}, {&LblPPS, &CPatientAdd::szPerioPlasticSurgery}};
    for (const auto &[grid, member] : grids) {
        QString flags;
        // Character t of the text belongs to cell t of the grid. Only the exact marked colour
        // gives a 1.
        for (const ClickLabel *cell : *grid)
            flags += cellColor(cell) == kMarkedCell ? QLatin1Char('1') : QLatin1Char('0');
        put(record.*member, flags);
    }

    const std::pair<QLineEdit *, QString CPatientAdd::*> texts[] = {{TxtHeight, &CPatientAdd::szHeight},
        {TxtWeight, &CPatientAdd::szWeight}, {TxtPackDay, &CPatientAdd::szPackDay},
        {TxtSmokingYear, &CPatientAdd::szSmokingYear}, {TxtBoneResorptionMaxPer, &CPatientAdd::szBoneResorptionMaxPer}};
    // These fields are texts in the record and take the box's content without conversion.
    for (const auto &[box, member] : texts)
        put(record.*member, box->text());

    const std::pair<QLineEdit *, qint16 CPatientAdd::*> numbers[] = {{TxtBrushTeethDay, &CPatientAdd::nBrushTeethDay},
        {TxtMissingToothNum, &CPatientAdd::nMissingToothNum}, {TxtDentalCariesNum, &CPatientAdd::nDentalCariesNum},
        {TxtTreatmentFinishedNum, &CPatientAdd::nTreatmentFinishedNum}};
    for (const auto &[box, member] : numbers) {
        // The stored number goes in with the text, so ReadNumberBox can decide both the new value
        // and whether it counts as a change.
        const NumberBoxValue value = ReadNumberBox(record.*member, box->text());
        if (value.changed) {
            changed = 1;
            if (store)
                record.*member = value.value;
        }
    }
    return changed;
}

qint16 DFrmImport::PutPatientAddFromForm(qint16 nMode)
{
    // Mode 1 writes into the shared record and lets an error reach the caller; any other mode only
    // compares.
    if (nMode == 1)
        return copyControls(*gPatientAdd, true);
    try {
        return copyControls(*gPatientAdd, false);
    } catch (const platform::VbError &) {
        // A box holding what no field can take differs from any stored value.
        return 1;
    }
}

qint16 DFrmImport::CheckPatientAdd()
{
    // A text still as loaded is left alone, so that checking does not alter a value the user never
    // touched.
    if (TxtBirthDay->text() != m_loadedTexts.value(TxtBirthDay))
        TxtBirthDay->setText(NormalizeEntryText(TxtBirthDay->text()));
    const QString messages = CheckPatientAddText(readAnswers());
    if (messages.isEmpty())
        return 0;
    const int answer = platform::msgBox(messages + kCrLf + kCrLf + QStringLiteral("このまま保存しますか。"),
        platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton1, QStringLiteral("保存確認"));
    // Every answer but Yes stops the save with -1. After Yes the second message is only a
    // reminder, and the 0 returned lets the save go on.
    if (answer != platform::vbYes)
        return -1;
    platform::msgBox(QStringLiteral("提出用ファイル作成までに正しく入力してください。"), platform::vbInformation,
        QStringLiteral("入力エラー"));
    return 0;
}

// Returns 0 when stored, -1 when a check or the user stopped it, and -9 when the database work
// failed. AskSaveQuestionnaire lets the program end only on 0.
qint16 DFrmImport::SavePatientAdd()
{
    // Whatever road started the save, a text that its box refuses is never
    // stored: the save stops with the box focused and its text selected.
    if (!CheckEntryBoxes())
        return -1;
    const qint16 check = CheckPatientAdd();
    if (check != 0)
        return check;
    auto fail = [](int number, const QString &description) {
        platform::msgBox(QStringLiteral("患者追加情報の保存でエラーが発生しました。") + kCrLf + kCrLf
                + QStringLiteral("[Error:") + QString::number(number) + QStringLiteral("] ") + kCrLf + description,
            platform::vbCritical, QStringLiteral("エラー"));
        return qint16(-9);
    };
    try {
        // Opened before gConn is used and kept until the store is done; its scope ends with the
        // try block.
        MainDbWork work;
        if (!work.isOpen())
            return -9;
        // The copying is passed in as a function, so the controls go into the row StorePatientAdd
        // supplies, with the holds applied to that row.
        StorePatientAdd(*gConn, gPatientId, *gPatientAdd, [this](CPatientAdd &row) { copyControls(row, true); },
            platform::clock().now());
    } catch (const platform::DbError &error) {
        return fail(error.number, error.description);
    } catch (const platform::VbError &error) {
        return fail(error.number, error.description);
    }
    // The file holds the boxes' texts now.
    rememberLoadedTexts();
    platform::msgBox(QStringLiteral("患者追加情報は保存されました。"), platform::vbInformation, QStringLiteral("保存"));
    return 0;
}

void DFrmImport::CmdSave_Click()
{
    // A box still to be checked as it was left speaks first.
    if (!CheckBoxBeingLeft())
        return;
    // The result is dropped because nothing follows the click that depends on it.
    SavePatientAdd();
}
