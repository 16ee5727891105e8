// The patient, date and stage fields of the entry window: the three date
// boxes, the hospital's patient number and the case number, and the buttons
// that step through the patient's examinations.

#include "DFrmInput.h"

#include "ColorfulButton.h"
#include "Common.h"
#include "ListClick.h"
#include "Prompt.h"
#include "Database.h"
#include "VbCompat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

// Hands the fields' focus moves to the window. The window turning active
// again (after a message box) or a popup closing gives the focus back
// without the user moving it; those are no moves, or a message shown from a
// focus handler would come back for ever.
class FieldFocusWatcher : public QObject
{
public:
    FieldFocusWatcher(QObject *parent, std::function<void(QObject *field, bool gotFocus)> handler)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_handler(watched, event->type() == QEvent::FocusIn);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject *, bool)> m_handler;
};

constexpr int kYearLength = 4;
constexpr int kMonthLength = 2;
constexpr int kDayLength = 2;

} // namespace

void DFrmInput::connectFields()
{
    auto *watcher = new FieldFocusWatcher(this, [this](QObject *field, bool gotFocus) {
        // A number typed into the patient box is settled first; when it was
        // refused, or a patient loaded and the focus placed elsewhere, the
        // field has nothing to do.
        if (gotFocus
            && (m_switchingCells || !static_cast<QWidget *>(field)->hasFocus() || !settlePatientNumber()
                || !static_cast<QWidget *>(field)->hasFocus()))
            return;
        if (field == TxtY)
            gotFocus ? TxtY_GotFocus() : TxtY_LostFocus();
        else if (field == TxtM)
            gotFocus ? TxtM_GotFocus() : TxtM_LostFocus();
        else if (field == TxtD)
            gotFocus ? TxtD_GotFocus() : TxtD_LostFocus();
        else if (field == TxtInNo)
            gotFocus ? TxtInNo_GotFocus() : TxtInNo_LostFocus();
        else if (field == TxtApplyNo)
            gotFocus ? TxtApplyNo_GotFocus() : TxtApplyNo_LostFocus();
    });
    for (QLineEdit *box : {TxtY, TxtM, TxtD, TxtInNo, TxtApplyNo})
        box->installEventFilter(watcher);
    // The user's typing and pasting; texts the window puts there itself move no focus.
    connect(TxtY, &QLineEdit::textEdited, this, &DFrmInput::TxtY_Change);
    connect(TxtM, &QLineEdit::textEdited, this, &DFrmInput::TxtM_Change);
    connect(TxtD, &QLineEdit::textEdited, this, &DFrmInput::TxtD_Change);
    connect(CmdPrevStage, &QPushButton::clicked, this, &DFrmInput::CmdPrevStage_Click);
    connect(CmdNextStage, &QPushButton::clicked, this, &DFrmInput::CmdNextStage_Click);
}

void DFrmInput::rememberFocusText(QLineEdit *box)
{
    // Only the user's own edits from here on count as a change (a text the
    // window puts there itself, as a newly shown examination does, does not).
    box->setModified(false);
    SelectAllText(box);
    // A click puts the text cursor after the focus has come: select again then.
    QTimer::singleShot(0, box, [box] {
        if (box->hasFocus())
            SelectAllText(box);
    });
    m_fieldFocusText = box->text();
    m_focusTextOwner = box;
}

// ---- Date boxes ---------------------------------------------------------------------------

void DFrmInput::dateGotFocus(QLineEdit *box)
{
    m_focusTextOwner = nullptr;
    if (CmbOutNo->currentIndex() < 0) {
        platform::msgBox(QStringLiteral("患者番号を指定してください。"), platform::vbOKOnly | platform::vbExclamation,
            QStringLiteral("患者番号指定"));
        CmbOutNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    rememberFocusText(box);
}

void DFrmInput::dateLostFocus(QLineEdit *box, int length)
{
    // Only a field that took the focus has a text to compare with.
    if (m_focusTextOwner == box) {
        if (box->isModified() && box->text() != m_fieldFocusText)
            bModified = true;
        m_focusTextOwner = nullptr;
    }
    if (box->text().size() >= length) {
        try {
            CheckStagePeriod();
        } catch (const platform::DbError &error) {
            showLoadError(error.number, error.description);
        }
    }
}

void DFrmInput::TxtY_GotFocus()
{
    dateGotFocus(TxtY);
}

void DFrmInput::TxtY_Change()
{
    if (TxtY->text().size() >= kYearLength)
        TxtM->setFocus(Qt::OtherFocusReason);
}

void DFrmInput::TxtY_LostFocus()
{
    dateLostFocus(TxtY, kYearLength);
}

void DFrmInput::TxtM_GotFocus()
{
    dateGotFocus(TxtM);
}

void DFrmInput::TxtM_Change()
{
    if (TxtM->text().size() >= kMonthLength)
        TxtD->setFocus(Qt::OtherFocusReason);
}

void DFrmInput::TxtM_LostFocus()
{
    dateLostFocus(TxtM, kMonthLength);
}

void DFrmInput::TxtD_GotFocus()
{
    dateGotFocus(TxtD);
}

void DFrmInput::TxtD_Change()
{
    // The date is complete: what the dentist types next are the findings, so
    // the keys go to the cursor's cell (whose focus check reports a date that
    // is no date), not on into the hospital number, which is typed once per
    // patient and reached by Tab or a click.
    if (TxtD->text().size() >= kDayLength)
        keysToCursorCell();
}

void DFrmInput::TxtD_LostFocus()
{
    dateLostFocus(TxtD, kDayLength);
}

// ---- Hospital and case numbers ------------------------------------------------------------

void DFrmInput::patientTextGotFocus(QLineEdit *box)
{
    m_focusTextOwner = nullptr;
    if (m_inRequiredCheck || m_inValidate)
        return;
    if (!CheckRequiredFields())
        return;
    rememberFocusText(box);
}

void DFrmInput::TxtInNo_GotFocus()
{
    patientTextGotFocus(TxtInNo);
}

void DFrmInput::TxtInNo_LostFocus()
{
    // A refused text is checked again whichever way the focus came back to it.
    const bool owner = m_focusTextOwner == TxtInNo;
    if (!owner && !m_inNoRefused)
        return;
    m_focusTextOwner = nullptr;
    const bool edited = owner && TxtInNo->isModified();
    // The stored number stays as it came, blanks and all.
    const QString trimmed = TxtInNo->text() == m_inNoLoaded ? TxtInNo->text() : platform::vbTrim(TxtInNo->text());
    if (trimmed != TxtInNo->text())
        TxtInNo->setText(trimmed);
    if (edited && trimmed != m_fieldFocusText)
        bModified = true;
    // Sent on by the required-field check: its field comes first, and a
    // refused text here waits for the next leave or the save's own check.
    if (m_inRequiredCheck)
        return;
    m_inNoCheckPending = true;
    // Left for a button held down with the mouse: the check's message waits
    // for the release (shown now, it would take the release and leave the
    // button down). A refusal then answers the click, which does not act: the
    // question or the save it would start comes after the refusal otherwise.
    if (QAbstractButton *button = buttonBeingPressed()) {
        const QPointer<QAbstractButton> pressed = button;
        runOnRelease(button, [this, pressed] {
            if (!m_inNoCheckPending || checkHospitalNumber() || !pressed)
                return;
            pressed->blockSignals(true);
            QTimer::singleShot(0, pressed, [pressed] {
                if (pressed)
                    pressed->blockSignals(false);
            });
        });
        return;
    }
    // Otherwise the message and the move of the focus back wait until the
    // focus has settled where the user put it.
    QTimer::singleShot(0, this, [this] {
        if (m_inNoCheckPending)
            checkHospitalNumber();
    });
}

bool DFrmInput::checkHospitalNumber()
{
    m_inNoCheckPending = false;
    // An empty box passes; the check reads full-width digits as narrow ones.
    // The number the file holds passes as it is, however it came there (the
    // imports copy chart numbers as they find them): only a text the user
    // typed is checked, and typing the stored one back passes again.
    if (TxtInNo->text() == m_inNoLoaded || NumericTextProblem(TxtInNo->text()) == 0) {
        m_inNoRefused = false;
        return true;
    }
    m_inNoRefused = true;
    // A list opened by the click that left the box is not picked from.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    CheckNumericText(TxtInNo->text());
    // Back in the box for retyping, its whole text selected.
    keysToField(TxtInNo);
    return false;
}

void DFrmInput::TxtApplyNo_GotFocus()
{
    patientTextGotFocus(TxtApplyNo);
}

void DFrmInput::TxtApplyNo_LostFocus()
{
    if (m_focusTextOwner != TxtApplyNo)
        return;
    m_focusTextOwner = nullptr;
    if (TxtApplyNo->isModified() && TxtApplyNo->text() != m_fieldFocusText)
        bModified = true;
}

// ---- Stepping through the examinations -------------------------------------------------------

void DFrmInput::CmdPrevStage_Click()
{
    lFocusEntry = CmbEntry->currentIndex();
    if (lFocusEntry <= 0)
        return;
    try {
        platform::selectListIndex(CmbEntry, lFocusEntry - 1);
    } catch (const platform::DbError &) {
    }
}

void DFrmInput::CmdNextStage_Click()
{
    lFocusEntry = CmbEntry->currentIndex();
    if (lFocusEntry >= CmbEntry->count() - 1)
        return;
    try {
        platform::selectListIndex(CmbEntry, lFocusEntry + 1);
    } catch (const platform::DbError &) {
    }
}
