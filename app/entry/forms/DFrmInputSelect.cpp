// The entry window's choice of patient, examination, stage and date, and the
// start of a new examination.

#include "DFrmInput.h"

#include "ADODBMain.h"
#include "CToothPosition.h"
#include "Clock.h"
#include "ColorfulButton.h"
#include "Common.h"
#include "DFrmCalendar.h"
#include "EntryState.h"
#include "ListClick.h"
#include "PeriodontalMeasures.h"
#include "PlayVoice.h"
#include "Prompt.h"
#include "State.h"
#include "ToothButton.h"
#include "VbCompat.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kRed = 0x0000FF;
constexpr qint32 kPocketSubExam = 2; // the PPD kind, where every examination starts

QDateTime today()
{
    return QDateTime(platform::clock().now().date(), QTime(0, 0));
}

} // namespace

// ---- Patient -------------------------------------------------------------------------

void DFrmInput::CmbOutNo_GotFocus()
{
    // A refused number coming back for retyping is not the patient on show.
    if (!patientBoxDiffers())
        szFocusText = CmbOutNo->currentText();
}

void DFrmInput::CmbOutNo_Click()
{
    // The box left for a button held down with the mouse: the patient loads
    // (and the question about unsaved changes comes) as the button is
    // released, before its click acts.
    if (QAbstractButton *button = buttonBeingPressed()) {
        runOnRelease(button, [this] { CmbOutNo_Click(); });
        return;
    }
    // A click on a tooth cell confirms the number on the way to the grid: the
    // keys that follow belong to the place clicked. The loading below places
    // the keys itself, so the cell is taken first.
    const QPointer<ToothButton> clickedCell = gridCellWithFocus();
    // The number is confirmed as the box is left for another control: the
    // focus stays where the user clicked. Tab or Enter out of the box confirm
    // the number as a pick from the list does, and the keys go on as after a
    // pick. A pick from the list has the focus in the list.
    QWidget *focus = QApplication::focusWidget();
    const bool leftBox = focus && focus != CmbOutNo && !CmbOutNo->isAncestorOf(focus) && isAncestorOf(focus);
    const bool leftByKey
        = leftBox && (m_patientLeftBy == Qt::TabFocusReason || m_patientLeftBy == Qt::BacktabFocusReason);
    const bool clickedAway = leftBox && m_patientLeftBy == Qt::MouseFocusReason;
    // The entry chosen is what the box now says: nothing typed waits any
    // more, nor does the check of the box being left (it would run again
    // under the question about unsaved changes below, and ask it twice).
    m_patientTyped = false;
    m_patientCheckPending = false;
    bool loaded = false;
    // The same number again reloads nothing, but only when its rows are the
    // ones on show: a number typed and confirmed later has not been loaded
    // yet, and what the file did not give this time is read again.
    const bool samePatient = CmbOutNo->currentText() == szFocusText && selectedItemData(CmbOutNo, -1) == gPatientId;
    const bool sameAsShown = samePatient && (m_confirmingPatient || (!m_patientNotRead && !m_examNotRead));
    // Read again, the examination that was not read stays the one on show.
    QString entry = std::exchange(m_entryToShow, QString());
    if (samePatient && m_examNotRead && !m_patientNotRead && CmbEntry->currentIndex() >= 0)
        entry = CmbEntry->currentText();
    if (!sameAsShown && OpenMainDBKeep()) {
        const QScopedValueRollback<bool> hold(m_holdKeys, true);
        if (bModified && askSaveChanges()) {
            // The changes belong to the patient whose examination is on show.
            if (!SaveExam(gPatientId, CmbEntry->currentText().left(10), selectedItemData(CmbStage, -1))) {
                CloseMainDBAll();
                return;
            }
        }
        bModified = false;
        lFocusStage = -1;
        try {
            loadChosenPatient(entry);
        } catch (const platform::DbError &error) {
            showLoadError(error.number, error.description);
        }
        CloseMainDBAll();
        loaded = true;
        // The patient now shown counts as the box's text, so that leaving the
        // box does not load the same patient again.
        szFocusText = CmbOutNo->currentText();
    }
    // Only a load drops the changes; confirming the same number keeps them
    // offered for saving, and moves no focus, but for Tab or Enter out of the
    // box, which confirm it as a pick does.
    if (!loaded) {
        if (leftByKey && typedExamDate().isValid())
            keysToCursorCell();
        else
            keysAfterListPick();
        return;
    }
    bModified = false;
    // A patient without an examination date yet: the cell's focus check asks
    // for it and sends the focus to the year. A cell of a tooth the patient
    // turns out to miss takes no focus; the keys go to the cursor's cell.
    if (clickedCell && clickedCell->isEnabled()) {
        clickedCell->setFocus(Qt::MouseFocusReason);
        return;
    }
    if (clickedAway && !clickedCell && typedExamDate().isValid())
        return;
    keysAfterRoad();
}

ToothButton *DFrmInput::gridCellWithFocus() const
{
    auto *cell = qobject_cast<ToothButton *>(QApplication::focusWidget());
    return cell && std::find(Th.begin(), Th.end(), cell) != Th.end() ? cell : nullptr;
}

void DFrmInput::keysAfterRoad()
{
    if (m_holdKeys || CmbOutNo->currentIndex() < 0)
        return;
    if (!typedExamDate().isValid()) {
        keysToField(TxtY);
        return;
    }
    keysToCursorCell();
}

void DFrmInput::connectKeysAfterCommands()
{
    // Connected after the commands' own handlers, so this runs once each has
    // finished. A button clicked with the mouse holds the keys, and a space
    // typed between depths would run it again. A command that sent the keys
    // on (to a field, to another window) has moved them off its button.
    auto after = [this](QWidget *button) {
        if (isVisible() && focusWidget() == button)
            keysAfterRoad();
    };
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        connect(button, &QPushButton::clicked, this, [after, button] { after(button); });
    const QList<QAction *> actions = mnuFile->actions();
    for (QAction *action : actions)
        connect(action, &QAction::triggered, this, [this, after] { after(CmdFile); });
}

void DFrmInput::keysToCursorCell()
{
    const CToothPosition *cursor = gToothPosition[nCurrentRow].get();
    ToothButton *cell = cursor ? Th[nCurrentRow * 32 + cursor->nNowTooth] : nullptr;
    if (cell && cell->isEnabled()) {
        cell->setFocus(Qt::OtherFocusReason);
        return;
    }
    // No cell can take them: the window does, so that no box keeps them.
    setFocus(Qt::OtherFocusReason);
}

void DFrmInput::keysToPatientBox()
{
    CmbOutNo->setFocus(Qt::OtherFocusReason);
    CmbOutNo->lineEdit()->selectAll();
}

void DFrmInput::keysToField(QLineEdit *box)
{
    box->setFocus(Qt::OtherFocusReason);
    // Also when the window is not active yet (a message box has just gone):
    // the focus arrives only as the window turns active, which runs no
    // handler of the box, and leaves the text as it is.
    rememberFocusText(box);
}

void DFrmInput::keysAfterListPick()
{
    const bool byMouse = m_listPickByMouse;
    m_listPickByMouse = false;
    if (byMouse)
        keysAfterRoad();
}

void DFrmInput::CmbOutNo_Validate()
{
    checkTypedPatientNumber();
}

bool DFrmInput::settlePatientNumber()
{
    if (!m_patientTyped || m_inValidate || m_inRequiredCheck)
        return true;
    return checkTypedPatientNumber();
}

bool DFrmInput::patientBoxDiffers() const
{
    const QString text = platform::vbTrim(platform::toNarrow(CmbOutNo->currentText()));
    if (text.isEmpty())
        return false;
    const std::optional<double> number = platform::toNumber(text);
    return !number || CmbOutNo->currentIndex() < 0 || CmbOutNo->currentData().toDouble() != *number;
}

bool DFrmInput::settleGridNumber()
{
    if (!settlePatientNumber())
        return false;
    if (m_inValidate || m_inRequiredCheck || !patientBoxDiffers())
        return true;
    // Refused a moment ago, as the focus came here: the keys are back in the box.
    if (CmbOutNo->hasFocus())
        return false;
    if (!m_patientTyped && CmbOutNo->currentText() == m_refusedPatientText) {
        keysToPatientBox();
        return false;
    }
    return checkTypedPatientNumber();
}

bool DFrmInput::checkTypedPatientNumber()
{
    if (m_inValidate || m_inRequiredCheck || !CmbOutNo->isVisible())
        return true;
    const bool typed = m_patientTyped;
    m_patientTyped = false;
    m_patientCheckPending = false;
    m_refusedPatientText.clear();
    // Full-width digits read as their narrow forms, as everywhere a number is typed.
    const QString text = platform::vbTrim(platform::toNarrow(CmbOutNo->currentText()));
    if (text.isEmpty())
        return true;
    m_inValidate = true;
    // A number left as it stood confirms the patient on show; only one typed
    // again reads again what the file did not give.
    const QScopedValueRollback<bool> confirming(m_confirmingPatient, !typed);
    const std::optional<double> number = platform::toNumber(text);
    int match = -1;
    if (number) {
        for (int i = 0; i < CmbOutNo->count(); ++i) {
            if (CmbOutNo->itemData(i).toDouble() == *number) {
                match = i;
                break;
            }
        }
    }
    if (match >= 0) {
        platform::selectListIndex(CmbOutNo, match);
    } else {
        platform::msgBox(QStringLiteral("患者番号が範囲外です。再入力してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("範囲外エラー"));
        // Retyped there: nothing typed or clicked on the grid meanwhile may
        // go to the patient on show.
        m_refusedPatientText = CmbOutNo->currentText();
        keysToPatientBox();
    }
    m_inValidate = false;
    return match >= 0;
}

void DFrmInput::LoadPatient()
{
    const qint32 patient = selectedItemData(CmbOutNo, 0);
    m_patientNotRead = false;
    std::optional<platform::DbError> rowError;
    {
        MainDbWork work;
        if (work.isOpen() && gPatient) {
            std::unique_ptr<platform::Recordset> rs;
            try {
                rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {patient});
            } catch (const platform::DbError &error) {
                if (!error.ioFailure)
                    throw;
                // Nothing of the patient shown before may stay under this
                // number, nor be saved over the row that was not read.
                gPatient->ClearBuffer();
                TxtInNo->clear();
                m_inNoLoaded.clear();
                TxtApplyNo->clear();
                gPatientId = patient;
                m_patientUnreadable = false;
                m_patientNotRead = true;
                throw;
            }
            if (rs->eof()) {
                gPatient->ClearBuffer();
            } else {
                try {
                    gPatient->RecSetGet(*rs);
                } catch (const platform::DbError &error) {
                    // Nothing of the patient shown before may stay in the
                    // buffer or the fields under this number.
                    gPatient->ClearBuffer();
                    rowError = error;
                }
            }
            rs->close();
            TxtInNo->setText(gPatient->szKalteNo);
            m_inNoLoaded = TxtInNo->text();
            TxtApplyNo->setText(gPatient->szAppName);
        }
    }
    gPatientId = patient;
    // The fields show nothing of the stored row, so a save must not write
    // them over it; the patient's examinations still load.
    m_patientUnreadable = rowError.has_value();
    if (rowError)
        showLoadError(rowError->number, rowError->description);
}

// ---- Examination list -------------------------------------------------------------------

void DFrmInput::CmbEntry_GotFocus()
{
    lFocusEntry = CmbEntry->currentIndex();
}

void DFrmInput::loadChosenPatient(const QString &entry)
{
    try {
        if (m_setupNotRead) {
            LoadStages();
            LoadCharge();
            LoadSubExams();
            m_setupNotRead = false;
            for (qint16 r = 0; r < 4; ++r)
                ApplyRowColors(r);
        }
        LoadPatient();
    } catch (const platform::DbError &error) {
        if (!error.ioFailure)
            throw;
        showPatientNotRead(error);
        return;
    }
    listExamDatesShowing(entry);
}

void DFrmInput::ListExamDates()
{
    listExamDatesShowing(QString());
}

void DFrmInput::listExamDatesShowing(const QString &entry)
{
    CmbEntry->clear();
    lFocusEntry = -1;
    MainDbWork work;
    if (!work.isOpen())
        return;
    const qint32 patient = selectedItemData(CmbOutNo, 0);
    std::unique_ptr<platform::Recordset> rs;
    try {
        rs = gConn->openRecordset(QStringLiteral("SELECT ExamDate, CommentID FROM TExamData WHERE PatientID=? "
                                                 "GROUP BY ExamDate, CommentID ORDER BY ExamDate, CommentID"),
            {patient});
    } catch (const platform::DbError &error) {
        if (!error.ioFailure)
            throw;
        showPatientNotRead(error);
        return;
    }
    for (; !rs->eof(); rs->moveNext()) {
        const QDateTime date = platform::fromDbDate(rs->value(QStringLiteral("ExamDate")));
        const qint32 stage = rs->value(QStringLiteral("CommentID")).toInt();
        // A stage code without a caption shows as no stage.
        const QString caption = stage >= 0 && stage < int(szStageName.size()) ? szStageName[stage] : QString();
        CmbEntry->addItem(
            platform::vbFormatDate(date, QStringLiteral("yyyy/mm/dd")) + QStringLiteral("  ") + caption, stage);
    }
    rs->close();
    CmbEntry->setCurrentIndex(-1);
    setDateBoxColor(kWhite);

    if (CmbEntry->count() > 0) {
        // Only the examination put on show is read: a road that wants another
        // one than the first does not read the first on the way.
        int shown = CmbEntry->findText(entry);
        for (int i = 0; i < CmbEntry->count() && shown < 0; ++i) {
            if (CmbEntry->itemText(i).startsWith(entry))
                shown = i;
        }
        platform::selectListIndex(CmbEntry, qMax(shown, 0));
        bNewExam = false;
        return;
    }
    // No stored examination: a new one for this patient.
    TxtY->clear();
    TxtM->clear();
    TxtD->clear();
    if (CmbStage->count() > 0)
        platform::selectListIndex(CmbStage, 0);
    LoadExamData();
    ShowExamData();
    SetupExamRow(kPocketSubExam, true);
    nAdvancePending = 0;
    bNewExam = true;
    bModified = false;
}

void DFrmInput::CmbEntry_Click()
{
    const int index = CmbEntry->currentIndex();
    if (index < 0 || (index == lFocusEntry && !m_examNotRead)) {
        // The entry on show picked again: the examination stays, unless the
        // file did not give it this time; then it is read again.
        keysAfterListPick();
        return;
    }
    m_listPickByMouse = false;
    if (!OpenMainDBKeep())
        return;
    if (bModified && askSaveChanges()) {
        const QString stored = bNewExam || lFocusEntry < 0 ? QString() : CmbEntry->itemText(lFocusEntry).left(10);
        const QString pickedDate = CmbEntry->itemText(index).left(10);
        const qint32 pickedStage = CmbEntry->itemData(index).toInt();
        // The examination belongs to the patient on show, whatever the box holds.
        if (!SaveExam(gPatientId, stored, selectedItemData(CmbStage, -1))) {
            CloseMainDBAll();
            return;
        }
        // The save lists the examinations again with the saved one on show;
        // the one the user picked is shown next, by its date (the save may
        // have taken its stage).
        int picked = -1;
        for (int i = 0; i < CmbEntry->count() && picked < 0; ++i) {
            if (CmbEntry->itemText(i).left(10) == pickedDate && CmbEntry->itemData(i).toInt() == pickedStage)
                picked = i;
        }
        for (int i = 0; i < CmbEntry->count() && picked < 0; ++i) {
            if (CmbEntry->itemText(i).left(10) == pickedDate)
                picked = i;
        }
        // Gone with the save (overwritten by it): the saved one stays on show.
        if (picked < 0 || picked == CmbEntry->currentIndex()) {
            CloseMainDBAll();
            return;
        }
        CmbEntry->setCurrentIndex(picked);
    }
    bModified = false;
    setDateBoxColor(kWhite);

    const QString date = CmbEntry->currentText().left(10);
    if (platform::isDate(date)) {
        TxtY->setText(date.mid(0, 4));
        TxtM->setText(date.mid(5, 2));
        TxtD->setText(date.mid(8, 2));
        bNewExam = false;
    } else {
        TxtY->clear();
        TxtM->clear();
        TxtD->clear();
        bNewExam = true;
    }
    LoadExamData();
    ShowExamData();
    SetupExamRow(kPocketSubExam, true);
    // The first value goes on the place the cursor marks.
    nAdvancePending = 0;
    try {
        SelectComboByItemData(CmbStage, CmbEntry->currentData().toInt(), true);
    } catch (const platform::DbError &) {
    }
    bModified = false;
    // The entry now on show is the one a second pick of it leaves alone.
    lFocusEntry = CmbEntry->currentIndex();

    keysAfterRoad();
    CloseMainDBAll();
}

void DFrmInput::LoadExamData()
{
    m_examUnreadable = false;
    m_examNotRead = false;
    for (auto &buffer : gExamData) {
        if (buffer)
            buffer->ClearBuffer();
    }
    if (CmbOutNo->currentIndex() < 0)
        return;
    const qint32 patient = selectedItemData(CmbOutNo, 0);
    QDateTime date = typedExamDate();
    if (!date.isValid())
        date = today();
    gStartDate = date;

    try {
        MainDbWork work;
        if (!work.isOpen())
            return;
        auto rs = gConn->openRecordset(
            QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? AND ExamDate=?"), {patient, date});
        if (rs->eof()) {
            // A new examination keeps the missing teeth, implants and pontics of
            // the patient's last one; when that cannot be read it starts plain.
            ToothStatusWords words {};
            try {
                gExamData[0]->SetLastBui(*gConn, patient, date, words);
            } catch (const platform::DbError &error) {
                // A read refused this time is read again by the next try.
                if (error.ioFailure)
                    throw;
                words.fill(0);
                showLoadError(error.number, error.description);
            }
            for (int t = 0; t < 32; ++t)
                nToothStatus[t] = words[t];
            for (int b : {0, 1, 2, 3, 9, 10}) {
                CExamData &buffer = *gExamData[b];
                buffer.lPatientID = patient;
                buffer.dExamDate = date;
                buffer.lRow = b;
                buffer.lExamination = 2;
                buffer.lSubExam = b < 4 ? (gSubExam[b] ? gSubExam[b]->ID : 0) : kPocketSubExam;
                buffer.nBui = words;
                buffer.lChargeID = gChargeId;
                buffer.nCommentID = 0;
                buffer.szComment.clear();
            }
        } else {
            // A row that cannot be read shows empty; the others still show.
            QStringList unreadable;
            for (; !rs->eof(); rs->moveNext()) {
                const qint32 row = rs->value(QStringLiteral("Row")).toInt();
                const qint32 subExam = rs->value(QStringLiteral("SubExam")).toInt();
                const int r = GetRowBySubExam(subExam) - 1;
                if (r < 0)
                    continue; // a kind the window does not show
                CExamData &buffer = row == 9 || row == 10 ? *gExamData[row] : *gExamData[r];
                try {
                    buffer.RecSetGet(*rs);
                } catch (const platform::DbError &error) {
                    buffer.ClearBuffer();
                    unreadable << QStringLiteral("TExamData ID ") + rs->value(QStringLiteral("ID")).toString()
                            + QStringLiteral("（Row ") + QString::number(row) + QStringLiteral("）　<")
                            + QString::number(error.number) + QStringLiteral("> ") + error.description;
                }
            }
            if (!unreadable.isEmpty()) {
                m_examUnreadable = true;
                const QString crlf = QStringLiteral("\r\n");
                platform::msgBox(QStringLiteral("検査データの読み込みでエラーが発生しました。") + crlf + crlf
                        + QStringLiteral("読み込めない行：") + crlf + unreadable.join(crlf) + crlf + crlf
                        + QStringLiteral(
                            "この検査データは保存できません。削除するか、新しい検査データを入力してください。"),
                    platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
            }
        }
        rs->close();
    } catch (const platform::DbError &error) {
        // What is stored at this date is not known: saving over it is refused.
        if (!error.ioFailure) {
            m_examUnreadable = true;
            showLoadError(error.number, error.description);
        } else {
            // The file was not read this time: nothing is on show, and the
            // next pick of the examination reads it again.
            m_examNotRead = true;
            for (auto &buffer : gExamData) {
                if (buffer)
                    buffer->ClearBuffer();
            }
            nToothStatus.fill(0);
            ShowExamData();
            showReadRefused(error, QStringLiteral("検査データ"));
        }
    }
    for (int t = 0; t < 32; ++t)
        nToothStatus[t] = gExamData[0]->nBui[t];
}

void DFrmInput::showPatientNotRead(const platform::DbError &error)
{
    m_patientNotRead = true;
    m_examUnreadable = false;
    m_examNotRead = false;
    if (m_setupNotRead) {
        // The patient's row was not read either.
        if (gPatient)
            gPatient->ClearBuffer();
        TxtInNo->clear();
        m_inNoLoaded.clear();
        TxtApplyNo->clear();
        m_patientUnreadable = false;
    }
    CmbEntry->clear();
    lFocusEntry = -1;
    TxtY->clear();
    TxtM->clear();
    TxtD->clear();
    setDateBoxColor(kWhite);
    if (CmbStage->count() > 0)
        platform::selectListIndex(CmbStage, 0);
    for (auto &buffer : gExamData) {
        if (buffer)
            buffer->ClearBuffer();
    }
    nToothStatus.fill(0);
    ShowExamData();
    SetupExamRow(kPocketSubExam, true);
    nAdvancePending = 0;
    bNewExam = false;
    bModified = false;
    showReadRefused(error,
        m_setupNotRead ? QStringLiteral("検査項目と治療ステージ")
                       : QStringLiteral("患者番号 ") + QString::number(selectedItemData(CmbOutNo, 0))
                + QStringLiteral(" のデータ"));
}

QString DFrmInput::readAgainHint() const
{
    if (m_patientNotRead && CmbOutNo->currentIndex() < 0)
        return QStringLiteral("「患者番号」で患者を選ぶと、読み直します。");
    if (m_patientNotRead)
        return QStringLiteral("「患者番号」でもう一度選ぶと、読み直します。");
    if (CmbEntry->currentIndex() < 0)
        return QStringLiteral("「検査データ追加」をもう一度押すと、読み直します。");
    return QStringLiteral("「検査データ」でもう一度選ぶと、読み直します。");
}

void DFrmInput::showReadRefused(const platform::DbError &error, const QString &what)
{
    const QString crlf = QStringLiteral("\r\n");
    platform::msgBox(what + QStringLiteral("を読み取れませんでした。") + crlf + crlf + readAgainHint() + crlf + crlf
            + QStringLiteral("<") + QString::number(error.number) + QStringLiteral("> ") + error.description,
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("読み込みエラー"));
}

qint16 DFrmInput::GetRowBySubExam(qint32 lSubExam) const
{
    for (const auto &kind : gSubExam) {
        if (kind && kind->ID == lSubExam)
            return kind->nDisplayRow;
    }
    return 0;
}

// ---- Stage -------------------------------------------------------------------------------

void DFrmInput::CmbStage_GotFocus()
{
    if (!CheckRequiredFields())
        return;
    lFocusStage = selectedItemData(CmbStage, -1);
}

void DFrmInput::CmbStage_Click()
{
    if (CmbStage->currentIndex() < 0) {
        m_listPickByMouse = false;
        return;
    }
    if (selectedItemData(CmbStage, -1) != lFocusStage)
        bModified = true;
    try {
        CheckStagePeriod();
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
    keysAfterListPick();
}

void DFrmInput::CheckStagePeriod()
{
    if (selectedItemData(CmbStage, -1) != StageLatestSpt)
        return;
    const qint32 patient = selectedItemData(CmbOutNo, -1);
    // The latest SPT examination must lie six months or more after both the
    // end of initial therapy and the move to SPT.
    auto lookUp = [patient](qint32 stage) {
        MainDbWork work;
        if (!work.isOpen())
            return QDateTime();
        auto rs = gConn->openRecordset(
            QStringLiteral("SELECT ExamDate FROM TExamData WHERE PatientID=? AND CommentID=?"), {patient, stage});
        const QDateTime found = rs->eof() ? QDateTime() : platform::fromDbDate(rs->value(QStringLiteral("ExamDate")));
        rs->close();
        return found;
    };
    const QDateTime typed = typedExamDate();
    const QDateTime endOfTherapy = lookUp(2);
    if (endOfTherapy.isValid() && typed.isValid()) {
        if (IsWithinMonths(endOfTherapy, typed, 6)) {
            setDateBoxColor(kRed);
            return;
        }
        setDateBoxColor(kWhite);
    }
    const QDateTime moveToSpt = lookUp(StageMoveToSpt);
    if (moveToSpt.isValid() && typed.isValid())
        setDateBoxColor(IsWithinMonths(moveToSpt, typed, 6) ? kRed : kWhite);
}

// ---- New examination and calendar -----------------------------------------------------------

void DFrmInput::CmdAdd_Click()
{
    if (bModified && askSaveChanges()) {
        if (!SaveExam(gPatientId, CmbEntry->currentText().left(10), selectedItemData(CmbStage, -1)))
            return;
    }
    bModified = false;
    platform::selectListIndex(CmbEntry, -1);
    // No entry of the list is on show now; picking any of them loads it.
    lFocusEntry = -1;
    TxtY->clear();
    TxtM->clear();
    TxtD->clear();
    if (CmbStage->count() > 0)
        platform::selectListIndex(CmbStage, 0);
    LoadExamData();
    ShowExamData();
    SetupExamRow(kPocketSubExam, true);
    nAdvancePending = 0;
    bNewExam = true;
    bModified = false;
    // The new examination starts with its date.
    TxtY->setFocus(Qt::OtherFocusReason);
}

void DFrmInput::CmdDate_Click()
{
    PlayVoice(QStringLiteral("click1.wav"));
    if (CmbOutNo->currentIndex() < 0) {
        platform::msgBox(QStringLiteral("患者番号を指定してください。"), platform::vbOKOnly | platform::vbExclamation,
            QStringLiteral("患者番号指定"));
        CmbOutNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QDateTime typed = typedExamDate();
    CalendarDate = typed.isValid() ? typed : today();
    {
        DFrmCalendar calendar(this);
        platform::execDialog(calendar);
    }
    const QString date = platform::vbFormatDate(CalendarDate, QStringLiteral("yyyy/mm/dd"));
    const QString before = TxtY->text() + QStringLiteral("/") + TxtM->text() + QStringLiteral("/") + TxtD->text();
    TxtY->setText(date.mid(0, 4));
    TxtM->setText(date.mid(5, 2));
    TxtD->setText(date.mid(8, 2));
    // The picked date counts as typed: a changed date is a change to save,
    // and the stage period is checked against it. The keys go on in the
    // grid: the hospital's number is no box the user chose here.
    if (date != before)
        bModified = true;
    try {
        CheckStagePeriod();
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
    keysAfterRoad();
}
