// Saving the examination on show, deleting examinations and patients, and the
// chart button.

#include "DFrmInput.h"

#include "ADODBMain.h"
#include "CExamData.h"
#include "Clock.h"
#include "ColorfulButton.h"
#include "EntryState.h"
#include "ExamStore.h"
#include "ListClick.h"
#include "PeriodontalMeasures.h"
#include "Prompt.h"
#include "State.h"
#include "ToothButton.h"
#include "VbCompat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <bit>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Holds the member connection open for a piece of work unless a caller
// already does, so that a transaction and the counted opens inside it share
// one connection.
class PinnedMainDb
{
public:
    PinnedMainDb()
        : m_own(gConnState.pinned != 1)
    {
        m_open = m_own ? OpenMainDBKeep() : true;
    }
    ~PinnedMainDb()
    {
        if (m_own && m_open)
            CloseMainDBAll();
    }
    PinnedMainDb(const PinnedMainDb &) = delete;
    PinnedMainDb &operator=(const PinnedMainDb &) = delete;
    bool isOpen() const { return m_open; }

private:
    bool m_own = false;
    bool m_open = false;
};

QString errorText(const platform::DbError &error)
{
    return QStringLiteral("<") + QString::number(error.number) + QStringLiteral("> ") + error.description;
}

QDateTime dayOf(const QString &text)
{
    const std::optional<QDateTime> date = platform::cDate(text);
    return date ? QDateTime(date->date(), QTime(0, 0)) : QDateTime();
}

// The examination a save stores, by its dates as the window reads them.
ExamRowsToStore examToStore(
    qint32 lPatientID, const QString &szNewDate, const QString &szOldDate, qint16 nSaveMode, qint32 lStage)
{
    ExamRowsToStore exam;
    exam.lPatientID = lPatientID;
    exam.dNewDate = dayOf(szNewDate);
    exam.dOldDate = dayOf(szOldDate);
    exam.nSaveMode = nSaveMode;
    exam.lStage = lStage;
    return exam;
}

} // namespace

std::function<void()> DFrmInput::showChartWindow;

void DFrmInput::connectStorage()
{
    connect(CmdSave, &QPushButton::clicked, this, &DFrmInput::CmdSave_Click);
    connect(CmdDelExamData, &QPushButton::clicked, this, &DFrmInput::CmdDelExamData_Click);
    connect(CmdDelPatient, &QPushButton::clicked, this, &DFrmInput::CmdDelPatient_Click);
    connect(CmdChartDR, &QPushButton::clicked, this, &DFrmInput::CmdChartDR_Click);
    connectFields();
    connectFileMenu();
    connectExit();
}

// ---- Saving -------------------------------------------------------------------------------

void DFrmInput::CmdSave_Click()
{
    if (CmbOutNo->currentIndex() < 0) {
        platform::msgBox(QStringLiteral("患者番号が選択されていません。"), platform::vbOKOnly | platform::vbExclamation,
            QStringLiteral("患者番号選択"));
        return;
    }
    SaveWithPrompt();
}

bool DFrmInput::SaveWithPrompt()
{
    if (!OpenMainDBKeep())
        return false;
    const QString oldDate = CmbEntry->currentText().left(10);
    const qint32 stage = selectedItemData(CmbStage, -1);
    // The examination is stored under the patient whose rows are on show.
    const bool saved = SaveExam(gPatientId, oldDate, stage);
    CloseMainDBAll();
    return saved;
}

bool DFrmInput::SaveExam(qint32 lPatientID, const QString &szExamDate, qint32 lStage)
{
    // A save that does not happen changes nothing on the window: the grid,
    // its cursor and the advance pending stay as the user left them. The
    // keys go back to the cursor's cell, unless a question sent them to a
    // field; a pick of another patient that waited for the save is undone,
    // and the patient box takes them to be retyped.
    auto stop = [&](bool keysPlaced = false) {
        const bool patientPutBack = restoreChoiceOnShow();
        if (!keysPlaced) {
            if (patientPutBack) {
                keysToPatientBox();
            } else {
                const QScopedValueRollback<bool> free(m_holdKeys, false);
                keysAfterRoad();
            }
        }
        return false;
    };
    const GridCursor cursorBefore = gridCursor();
    EndBloodMode();
    EndHainouMode();
    if (m_patientNotRead || m_examNotRead) {
        // The file did not give what is stored this time: the save would
        // write over rows, or a patient row, that the window never showed.
        platform::msgBox((m_patientNotRead ? QStringLiteral("この患者のデータは") : QStringLiteral("この検査データは"))
                + QStringLiteral("読み取れなかったため、保存できません。") + kCrLf + kCrLf + readAgainHint(),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("保存エラー"));
        return stop();
    }
    if (m_examUnreadable) {
        // Writing the examination replaces all its rows, the unreadable ones
        // too, with what the grid shows of them.
        platform::msgBox(QStringLiteral("この検査データは読み込めなかった行があるため、保存できません。") + kCrLf
                + kCrLf + QStringLiteral("削除するか、「検査データ追加」で新しい検査データを入力してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("保存エラー"));
        return stop();
    }
    if (m_patientUnreadable) {
        // The hospital and case numbers on show are not the stored ones; the
        // save writes them to the patient row.
        platform::msgBox(QStringLiteral("この患者番号の患者データは読み込めなかったため、保存できません。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("保存エラー"));
        return stop();
    }
    if (!CheckRequiredFields())
        return stop(true);
    // The patient row takes the hospital number as the box holds it: a text
    // its check refuses is never stored, however the save was started.
    if (!checkHospitalNumber())
        return stop(true);
    if (CmbOutNo->findData(lPatientID) < 0) {
        // Not a patient of the list: no patient's rows were loaded (the
        // database did not open), so there is none to store the examination under.
        platform::msgBox(QStringLiteral("患者番号を指定してください。"), platform::vbOKOnly | platform::vbCritical,
            QStringLiteral("患者番号エラー"));
        CmbOutNo->setFocus(Qt::OtherFocusReason);
        return stop(true);
    }
    // The same reading of the date boxes as the check above: it passed.
    const QString newDate = platform::vbFormatDate(typedExamDate(), QStringLiteral("yyyy/mm/dd"));

    bool stored = false;
    // The shared patient buffer takes a new patient row's values; a save that
    // is undone leaves it as it was too.
    const std::optional<CPatient> patientBefore = gPatient ? std::optional<CPatient>(*gPatient) : std::nullopt;
    {
        PinnedMainDb db;
        if (!db.isOpen())
            return stop();
        try {
            // The date question comes before anything is written, so that a
            // cancel leaves the database exactly as it was.
            if (ConfirmExamDate(lPatientID, newDate, szExamDate) == ExamNotSaved) {
                // Back to the date, as the question says, to be typed again.
                keysToField(TxtY);
                return stop(true);
            }
            // A patient keeps each stage on one date: taking it from another
            // examination takes that one out of the case's chart, sheets and
            // archive, so the user says so first.
            const QList<QDateTime> holders
                = StageHeldElsewhere(examToStore(lPatientID, newDate, szExamDate, nSaveMode, lStage));
            if (!holders.isEmpty()) {
                QStringList dates;
                for (const QDateTime &date : holders)
                    dates << platform::vbFormatDate(date, QStringLiteral("yyyy/mm/dd"));
                const QString held = dates.join(QStringLiteral("、"));
                const QString stage = QStringLiteral("「")
                    + (lStage < int(szStageName.size()) ? szStageName[lStage] : QString()) + QStringLiteral("」");
                if (platform::msgBox(held + QStringLiteral("の検査データは") + stage + QStringLiteral("です。") + kCrLf
                            + QStringLiteral("この検査データを") + stage + QStringLiteral("として保存すると、") + held
                            + QStringLiteral("の検査データの治療ステージはなくなります。") + kCrLf + kCrLf
                            + QStringLiteral("保存しますか？"),
                        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                        QStringLiteral("治療ステージ確認"))
                    != platform::vbYes)
                    return stop();
            }
            // The patient row, the stage and the six rows are one piece of
            // work: a failure anywhere leaves the stored examination whole.
            const DbConnectionPtr conn = gConn;
            platform::DbTransaction transaction(*conn);
            if (SavePatient(lPatientID) && SaveExamRows(lPatientID, newDate, szExamDate, lStage)
                && SaveExtra(lPatientID)) {
                transaction.commit();
                stored = true;
                // The file holds the box's text now.
                m_inNoLoaded = TxtInNo->text();
            }
        } catch (const platform::DbError &error) {
            platform::msgBox(
                QStringLiteral("検査データを保存できませんでした。保存されていたデータは変更されていません。") + kCrLf
                    + kCrLf + errorText(error),
                platform::vbOKOnly | platform::vbCritical, QStringLiteral("保存エラー"));
        }
    }
    if (!stored) {
        if (gPatient && patientBefore)
            *gPatient = *patientBefore;
        return stop();
    }
    ExamSaveReached(ExamSaveStep::Committed);

    CheckUnexamined();
    if (gToothPosition[nCurrentRow])
        FocusCursorSite(nCurrentRow, gToothPosition[nCurrentRow]->nNowTooth);
    QString fileName = gDbFileName;
    if (fileName.startsWith(u'\\') || fileName.startsWith(u'/'))
        fileName.remove(0, 1);
    platform::msgBox(QStringLiteral("正常に保存されました。　　") + kCrLf + kCrLf + QStringLiteral("基準フォルダ： ")
            + gDataFolder + kCrLf + kCrLf + QStringLiteral("使用ファイル： ") + fileName,
        platform::vbOKOnly | platform::vbInformation, QStringLiteral("正常終了"));
    bModified = false;

    try {
        const QScopedValueRollback<bool> hold(m_holdKeys, true);
        listExamDatesShowing(newDate);
        if (CmbEntry->currentIndex() >= 0 && CmbEntry->currentText().left(10) == newDate) {
            // The saved examination is on show again, read back as stored;
            // the next value goes on where the user was.
            restoreGridCursor(cursorBefore);
        }
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
    // Entry goes on in the grid: a digit typed next must not edit the
    // patient number (the next click would load another patient).
    keysAfterRoad();
    return true;
}

bool DFrmInput::restoreChoiceOnShow()
{
    // The values on screen stay unsaved and belong to the patient and the
    // examination they were loaded for; a list left on a newly picked entry
    // would make the next save store them under that one.
    bool patientPutBack = false;
    if (CmbOutNo->currentIndex() >= 0 && CmbOutNo->currentData().toInt() != gPatientId) {
        for (int i = 0; i < CmbOutNo->count(); ++i) {
            if (CmbOutNo->itemData(i).toInt() == gPatientId) {
                CmbOutNo->setCurrentIndex(i);
                szFocusText = CmbOutNo->itemText(i);
                patientPutBack = true;
                break;
            }
        }
    }
    if (CmbEntry->currentIndex() != lFocusEntry && lFocusEntry < CmbEntry->count())
        CmbEntry->setCurrentIndex(lFocusEntry);
    return patientPutBack;
}

qint16 DFrmInput::ConfirmExamDate(qint32 lPatientID, const QString &szNewDate, const QString &szOldDate)
{
    nSaveMode = ExamNotSaved;
    MainDbWork work;
    if (!work.isOpen())
        return nSaveMode;
    const QDateTime newDate = dayOf(szNewDate);
    const bool hasData = newDate.isValid() && ExamDateHasRows(lPatientID, newDate);
    auto overwrite = [&](qint16 mode) {
        const int answer
            = platform::msgBox(QStringLiteral("指定された検査日のデータが存在します。上書きしますか？") + kCrLf + kCrLf
                    + QStringLiteral("はい　：上書きする") + kCrLf + QStringLiteral("いいえ：検査日入力に戻る"),
                // いいえ by default: はい replaces the stored examination.
                platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2, QStringLiteral("上書確認"));
        return answer == platform::vbYes ? mode : qint16(ExamNotSaved);
    };

    // An examination that was never stored has no date to move.
    if (bNewExam || !platform::isDate(szOldDate)) {
        nSaveMode = hasData ? overwrite(ExamOverwrite) : qint16(ExamAddNew);
    } else if (szNewDate == szOldDate) {
        nSaveMode = ExamSaveAgain;
    } else {
        const int answer = platform::msgBox(szOldDate + QStringLiteral("の検査データの検査日を") + szNewDate
                + QStringLiteral("に変更しますか？") + kCrLf + kCrLf + QStringLiteral("はい　　　：変更する") + kCrLf
                + QStringLiteral("いいえ　　：この検査日（") + szNewDate + QStringLiteral("）を追加する") + kCrLf
                + QStringLiteral("キャンセル：検査日入力に戻る"),
            platform::vbYesNoCancel | platform::vbExclamation, QStringLiteral("確認"));
        if (answer == platform::vbYes)
            nSaveMode = hasData ? overwrite(ExamMoveOverwrite) : qint16(ExamSaveAgain);
        else if (answer == platform::vbNo)
            nSaveMode = hasData ? overwrite(ExamOverwrite) : qint16(ExamAddNew);
    }
    return nSaveMode;
}

bool DFrmInput::SavePatient(qint32 lPatientID)
{
    MainDbWork work;
    if (!work.isOpen())
        return false;
    WritePatientRow(lPatientID, gClinicCode ? gClinicCode->szClinicCode : QString(), TxtInNo->text(),
        TxtApplyNo->text(), platform::clock().now());
    ExamSaveReached(ExamSaveStep::PatientWritten);
    return true;
}

bool DFrmInput::SaveExamRows(qint32 lPatientID, const QString &szNewDate, const QString &szOldDate, qint32 lStage)
{
    CollectToothValues();
    // The six rows carry the tooth statuses the grid shows.
    for (const int r : ExamRowsStored) {
        for (int t = 0; t < 32; ++t)
            gExamData[r]->nBui[t] = nToothStatus[t];
    }
    MainDbWork work;
    if (!work.isOpen())
        return false;
    ExamRowsToStore exam = examToStore(lPatientID, szNewDate, szOldDate, nSaveMode, lStage);
    exam.szStageText = lStage >= 0 && lStage < int(szStageName.size()) ? szStageName[lStage] : QString();
    StoreExamRows(exam);
    return true;
}

bool DFrmInput::SaveExtra(qint32)
{
    return true;
}

qint16 DFrmInput::CheckUnexamined()
{
    nUnexaminedPpd = 0;
    nUnexaminedMobility = 0;
    nUnexaminedFurcation = 0;
    nUnexaminedPcr = 0;
    for (int r = 0; r < 4; ++r) {
        for (int t = 0; t < 32; ++t) {
            const quint16 w = quint16(nToothStatus[t]);
            const ToothButton *cell = Th[r * 32 + t];
            switch (cell->ExamMode()) {
            case 1:
                // Implants move too: only missing teeth and pontics have no mobility.
                if (!(w & (ToothMissing | ToothPontic)) && cell->Data(0, 0) == -1)
                    ++nUnexaminedMobility;
                break;
            case 3:
                if (IsToothPresent(qint16(w))) {
                    for (int c = 0; c < 6; ++c) {
                        if (cell->Data(0, c) == -1)
                            ++nUnexaminedPpd;
                    }
                }
                break;
            case 4:
                if (IsToothPresent(qint16(w))) {
                    if (cell->PlaqueData() == -1)
                        nUnexaminedPcr += 4;
                    else
                        nUnexaminedPcr += qint16(std::popcount(quint32(cell->PlaqueUnTreat()) & 15u));
                }
                break;
            case 6:
                if (IsToothPresent(qint16(w))) {
                    QList<int> positions;
                    switch (gFurcationKind[t]) {
                    case 3:
                        positions = {1, 3, 5};
                        break;
                    case 21:
                        positions = {0, 2};
                        break;
                    case 22:
                        positions = {1, 4};
                        break;
                    default:
                        break;
                    }
                    for (const int c : positions) {
                        if (cell->Data(0, c) == -1)
                            ++nUnexaminedFurcation;
                    }
                }
                break;
            default:
                break;
            }
        }
    }

    QString text;
    const qint16 total = qint16(nUnexaminedPpd + nUnexaminedMobility + nUnexaminedFurcation + nUnexaminedPcr);
    if (total > 0) {
        text += QStringLiteral("■以下の検査で未検査があります。") + kCrLf;
        const std::pair<QString, qint16> counts[] = {
            {QStringLiteral("ＰＰＤ："), nUnexaminedPpd},
            {QStringLiteral("動揺度："), nUnexaminedMobility},
            {QStringLiteral("根分岐部病変："), nUnexaminedFurcation},
            {QStringLiteral("ＰＣＲ："), nUnexaminedPcr},
        };
        for (const auto &[label, count] : counts) {
            if (count > 0)
                text += label + QString::number(count) + QStringLiteral("ヶ所") + kCrLf;
        }
    }
    // The case figures read the stored rows; the examination is stored by
    // now, so a failing read only leaves its section out.
    try {
        QString share = QStringLiteral("0");
        QString deep = QStringLiteral("0");
        if (GetFirstVisitRatios(share, deep)) {
            text += kCrLf + QStringLiteral("■初診時の症例は以下の通りです。") + kCrLf
                + QStringLiteral("歯周ポケット４mm以上の部位が ") + share + QStringLiteral("％") + kCrLf
                + QStringLiteral("６mm以上の歯周ポケットが ") + deep + QStringLiteral("ヶ所") + kCrLf;
        }
    } catch (const platform::DbError &) {
    }
    try {
        if (IsSptIntervalShort())
            text += kCrLf + QStringLiteral("■治療ステージの期間に問題がある場合があります｡");
    } catch (const platform::DbError &) {
    }
    if (!text.isEmpty())
        platform::msgBox(text, platform::vbOKOnly | platform::vbCritical, QStringLiteral("チェック"));
    return total;
}

// ---- Deleting -----------------------------------------------------------------------------

void DFrmInput::CmdDelExamData_Click()
{
    if (CmbOutNo->currentIndex() < 0) {
        platform::msgBox(QStringLiteral("患者番号が指定されていません。"), platform::vbOKOnly | platform::vbCritical,
            QStringLiteral("患者番号エラー"));
        return;
    }
    if (CmbEntry->currentIndex() < 0) {
        platform::msgBox(QStringLiteral("治療ステージが指定されていません。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("治療ステージエラー"));
        return;
    }
    if (platform::msgBox(QStringLiteral("表示されているデータを削除します。よろしいですか？　　"),
            platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2, QStringLiteral("確認"))
        != platform::vbYes) {
        keysAfterRoad();
        return;
    }
    const qint32 patient = selectedItemData(CmbOutNo, 0);
    const int index = CmbEntry->currentIndex();
    // The entry that takes the deleted one's place, the one before it for the last.
    const QString next
        = index + 1 < CmbEntry->count() ? CmbEntry->itemText(index + 1) : CmbEntry->itemText(qMax(index - 1, 0));
    const QDateTime date = dayOf(CmbEntry->currentText().left(10));
    const qint32 stage = CmbEntry->currentData().toInt();
    if (!date.isValid())
        return;
    try {
        // Only the entry picked: another stage stored at the same date stays.
        DeleteExamination(patient, date, stage);
    } catch (const platform::DbError &error) {
        platform::msgBox(QStringLiteral("検査データを削除できませんでした。") + kCrLf + kCrLf + errorText(error),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("削除エラー"));
        return;
    }
    platform::msgBox(QStringLiteral("表示されているデータを削除しました。"),
        platform::vbOKOnly | platform::vbInformation, QStringLiteral("表示データ削除完了"));
    lFocusStage = -1;
    // What the deleted examination showed is gone with it, not left to be saved again.
    bModified = false;
    try {
        const QScopedValueRollback<bool> hold(m_holdKeys, true);
        listExamDatesShowing(next);
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
    keysAfterRoad();
}

void DFrmInput::CmdDelPatient_Click()
{
    if (CmbOutNo->currentIndex() < 0) {
        platform::msgBox(QStringLiteral("患者番号が指定されていません。"), platform::vbOKOnly | platform::vbCritical,
            QStringLiteral("患者番号エラー"));
        return;
    }
    if (platform::msgBox(QStringLiteral("表示されている患者番号の全データを削除します。よろしいですか？　　"),
            platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2, QStringLiteral("確認"))
        != platform::vbYes)
        return;
    try {
        DeletePatient(selectedItemData(CmbOutNo, 0));
    } catch (const platform::DbError &error) {
        platform::msgBox(QStringLiteral("患者データを削除できませんでした。") + kCrLf + kCrLf + errorText(error),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("削除エラー"));
        return;
    }
    platform::msgBox(QStringLiteral("表示されている患者番号の全データを削除しました。"),
        platform::vbOKOnly | platform::vbInformation, QStringLiteral("１患者削除完了"));
    lFocusStage = -1;
    bModified = false;
    try {
        const QScopedValueRollback<bool> hold(m_holdKeys, true);
        // Reading the deleted patient again empties the hospital and case
        // numbers, which a later save would otherwise store again.
        loadChosenPatient();
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
    keysAfterRoad();
}

// ---- Chart window -------------------------------------------------------------------------

void DFrmInput::CmdChartDR_Click()
{
    EndBloodMode();
    EndHainouMode();
    gPatientId = selectedItemData(CmbOutNo, -1);
    if (bModified) {
        if (askSaveChanges()) {
            if (!SaveWithPrompt())
                return;
        } else {
            dropChanges();
        }
    }
    // The keys wait in the grid for the chart window to close, by its end
    // button or its title bar: the entry window gets them back there.
    keysAfterRoad();
    if (showChartWindow)
        showChartWindow();
}

void DFrmInput::dropChanges()
{
    // Picking the entry on show again reloads it from the database; it is
    // the same examination, so the cursor stays where the user left it.
    const int index = CmbEntry->currentIndex();
    const GridCursor cursor = gridCursor();
    const QScopedValueRollback<bool> hold(m_holdKeys, true);
    lFocusEntry = -1;
    bModified = false;
    platform::selectListIndex(CmbEntry, -1);
    if (index >= 0) {
        platform::selectListIndex(CmbEntry, index);
        restoreGridCursor(cursor);
    }
}
