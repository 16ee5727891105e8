// Value entry of the entry window: value buttons, keys, cell and label clicks,
// tooth status and PCR buttons.

#include "DFrmInput.h"

#include "ADODBMain.h"
#include "CExamData.h"
#include "ColorfulButton.h"
#include "DFrmMsgBoxBui.h"
#include "EntryState.h"
#include "PeriodontalMeasures.h"
#include "PlayVoice.h"
#include "Prompt.h"
#include "State.h"
#include "ToothButton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr int kNoValue = -1;
constexpr quint8 kStoredNoValue = ExamNoValue;

// Windows key codes the window acts on.
constexpr int kKeyBack = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kNoKeyCode = -1;

constexpr qint32 kAllFaces = 15;
constexpr qint32 kSiteChoiceAll = 201;
constexpr qint32 kSiteChoiceCancelled = -999;

const QString kModeOn = QStringLiteral(" 一括 選択中");
const QString kBloodModeOff = QStringLiteral(" 出血　一括");
const QString kHainouModeOff = QStringLiteral(" 排膿　一括");
constexpr quint32 kBloodModeOnColor = 0x0000FF;
constexpr quint32 kHainouModeOnColor = 0x00FFFF;

const QString kConfirmTitle = QStringLiteral("確認");

struct StatusMark
{
    quint16 bit;
    const char *setQuestion;
    const char *removeQuestion;
};

// Taken in this order when a label offers to take a mark away.
constexpr StatusMark kMarks[] = {
    {ToothMissing, "ＭＴ（欠損）にしますか。", "ＭＴ（欠損）を解除しますか。"},
    {ToothImplant, "インプラントにしますか。", "インプラントを解除しますか。"},
    {ToothPontic, "ポンティックにしますか。", "ポンティックを解除しますか。"},
};

const StatusMark *markOf(quint16 bit)
{
    for (const StatusMark &mark : kMarks) {
        if (mark.bit == bit)
            return &mark;
    }
    return nullptr;
}

bool isSixSiteMode(qint32 mode)
{
    return mode == 3 || mode == 5 || mode == 6 || mode == 9;
}

int vbKeyCode(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Backspace:
        return kKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyReturn;
    case Qt::Key_Escape:
        return kKeyEscape;
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_Down:
        return kKeyDown;
    default:
        break;
    }
    const int k = key.key();
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k;
    return kNoKeyCode;
}

int vbShift(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

// The character a key types, 0 for none. Space and Tab are left to the
// controls (a focused button is pressed with Space), and so are keys held
// with Ctrl or Alt.
int vbKeyAscii(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kKeyReturn;
    case Qt::Key_Backspace:
        return kKeyBack;
    case Qt::Key_Escape:
        return kKeyEscape;
    default:
        break;
    }
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    const QString text = key.text();
    if (text.size() != 1)
        return 0;
    const char16_t c = text.at(0).unicode();
    return c <= 0x20 || c == 0x7F ? 0 : int(c);
}

// What a key string does in a row of that kind; value carries the number
// written or the flag's on (1) or off (0).
enum class KeyAction { None, Value, NoLesion, Clear, Bleeding, Pus };

KeyAction keyActionOf(qint32 mode, const QString &key, int &value)
{
    bool isNumber = false;
    const int number = key.toInt(&isNumber);
    value = number;
    switch (mode) {
    case 3:
        if (isNumber && number >= 1 && number <= 16)
            return KeyAction::Value;
        if (key == QStringLiteral("+") || key == QStringLiteral("-")) {
            value = key == QStringLiteral("+") ? 1 : 0;
            return KeyAction::Bleeding;
        }
        if (key == QStringLiteral("*+") || key == QStringLiteral("*-")) {
            value = key == QStringLiteral("*+") ? 1 : 0;
            return KeyAction::Pus;
        }
        if (key == QStringLiteral("."))
            return KeyAction::Clear;
        break;
    case 1:
        if (isNumber && number >= 0 && number <= 3)
            return KeyAction::Value;
        if (key == QStringLiteral("."))
            return KeyAction::Clear;
        break;
    case 6:
        if (key == QStringLiteral("0"))
            return KeyAction::NoLesion;
        if (isNumber && number >= 1 && number <= 3)
            return KeyAction::Value;
        if (key == QStringLiteral("."))
            return KeyAction::Clear;
        break;
    default:
        break;
    }
    return KeyAction::None;
}

} // namespace

void DFrmInput::connectValueEntry()
{
    for (int i = 0; i < int(CmdVal.size()); ++i)
        connect(CmdVal[i], &QPushButton::clicked, this, [this, i] { CmdVal_Click(i); });
    connect(CmdFurcationNone, &QPushButton::clicked, this, &DFrmInput::CmdFurcationNone_Click);
    connect(CmdNot, &QPushButton::clicked, this, &DFrmInput::CmdNot_Click);
    connect(CmdBlood, &QPushButton::clicked, this, &DFrmInput::CmdBlood_Click);
    connect(CmdBloodMode, &QPushButton::clicked, this, &DFrmInput::CmdBloodMode_Click);
    connect(CmdHainou, &QPushButton::clicked, this, &DFrmInput::CmdHainou_Click);
    connect(CmdHainouMode, &QPushButton::clicked, this, &DFrmInput::CmdHainouMode_Click);
    connect(CmdMT, &QPushButton::clicked, this, &DFrmInput::CmdMT_Click);
    connect(CmdImplant, &QPushButton::clicked, this, &DFrmInput::CmdImplant_Click);
    connect(CmdPontic, &QPushButton::clicked, this, &DFrmInput::CmdPontic_Click);
    for (int i = 0; i < int(CmdPL.size()); ++i)
        connect(CmdPL[i], &QPushButton::clicked, this, [this, i] { CmdPL_Click(i); });
    CmdPL[2]->setToolTip(
        QStringLiteral("＜未検査部位のみ＞ または ＜すべての部位＞ を指定して全歯を「あり」にします。"));
    CmdPL[3]->setToolTip(
        QStringLiteral("＜未検査部位のみ＞ または ＜すべての部位＞ を指定して全歯を「なし」にします。"));
    for (int i = 0; i < int(LblTh.size()); ++i)
        connect(LblTh[i], &ClickLabel::Click, this, [this, i] { LblTh_Click(i); });

    // The window sees every key before the control with the focus does: the
    // controls that can hold the focus, and the window itself when none does.
    installEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
    }
}

// ---- Keys ------------------------------------------------------------------------------

bool DFrmInput::previewKey(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    // A value key (a digit, + - . / * or the space typed between values)
    // never presses a button nor opens, searches or picks in the examination
    // and stage lists: neither the Enter that moved the focus there nor a
    // pick in a list gave them the keys. It goes to the cursor's cell.
    if (widget && platform::TypeAheadKeys::isValueKey(*key)) {
        QComboBox *openList = nullptr;
        for (QComboBox *list : {CmbEntry, CmbStage}) {
            if (widget == list->view() || list->view()->isAncestorOf(widget))
                openList = list;
        }
        QWidget *focus = QApplication::focusWidget();
        const bool onButton = qobject_cast<QAbstractButton *>(focus) && isAncestorOf(focus);
        const bool onList = focus == CmbEntry || focus == CmbStage;
        if (openList || (widget->window() == this && (onButton || onList))) {
            if (openList)
                openList->hidePopup();
            valueKeyToGrid(key->text().at(0).unicode());
            return true;
        }
    }
    // Open lists and other pop-ups have keys of their own.
    if (!widget || widget->window() != this)
        return false;
    // Where the key arrived decides, also when Enter has moved the focus on.
    const bool inField = focusInField();
    bool taken = false;
    int keyCode = vbKeyCode(*key);
    if (keyCode != kNoKeyCode) {
        Form_KeyDown(keyCode, vbShift(key->modifiers()));
        taken = keyCode == 0;
    }
    int keyAscii = vbKeyAscii(*key);
    if (keyAscii != 0 && !inField) {
        Form_KeyPress(keyAscii);
        taken = taken || keyAscii == 0;
    }
    return taken;
}

void DFrmInput::valueKeyToGrid(int keyAscii)
{
    // With the patient and the date on show the cell takes the keys; without
    // them the key acts as the grid's key does where the focus is (a value
    // asks for the missing field).
    if (CmbOutNo->currentIndex() >= 0 && typedExamDate().isValid())
        keysToCursorCell();
    if (keyAscii != ' ' && !focusInField())
        Form_KeyPress(keyAscii);
}

bool DFrmInput::focusInField() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QComboBox *>(focus))
        return true;
    // The text part of an editable list.
    return qobject_cast<const QComboBox *>(focus->parentWidget()) != nullptr;
}

void DFrmInput::Form_KeyDown(int &KeyCode, int)
{
    if (KeyCode == kKeyEscape) {
        // With a sibling product linked, Esc shows or hides its import button.
        if (gLinkDbKind > 0) {
            CmdImport->setVisible(CmdImport->isHidden());
            update();
        }
        KeyCode = 0;
        return;
    }
    if (focusInField()) {
        if (KeyCode == kKeyReturn) {
            // Enter goes on to the next field, as Tab does.
            KeyCode = 0;
            if (QWidget *focus = QApplication::focusWidget()) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                QCoreApplication::sendEvent(focus, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                if (QWidget *now = QApplication::focusWidget())
                    QCoreApplication::sendEvent(now, &release);
            }
        }
        return;
    }
    if (KeyCode == kKeyLeft) {
        MoveByKey(0);
        KeyCode = 0;
        nAdvancePending = 0;
    } else if (KeyCode == kKeyRight) {
        MoveByKey(1);
        KeyCode = 0;
        nAdvancePending = 0;
    }
}

void DFrmInput::Form_KeyPress(int &KeyAscii)
{
    if (focusInField())
        return;
    if (KeyAscii == kKeyEscape) {
        szKeyPrefix.clear();
        KeyAscii = 0;
        return;
    }
    // On the number pad "/" reaches the values 10 to 16 with one digit and
    // "*" turns "+" and "-" to suppuration.
    if (KeyAscii == '/' || KeyAscii == '*') {
        szKeyPrefix = QChar(KeyAscii);
        KeyAscii = 0;
        return;
    }
    QString key;
    if (KeyAscii == '.') {
        key = QStringLiteral(".");
    } else if (KeyAscii == '+' || KeyAscii == '-') {
        key = (szKeyPrefix == QStringLiteral("*") ? QStringLiteral("*") : QString()) + QChar(KeyAscii);
    } else if (KeyAscii >= '0' && KeyAscii <= '9') {
        key = (szKeyPrefix == QStringLiteral("/") ? QStringLiteral("1") : QString()) + QChar(KeyAscii);
    }

    // A number left in the patient box is settled before a key acts on the grid.
    const bool acts = KeyAscii == kKeyBack || KeyAscii == kKeyReturn || !key.isEmpty();
    if (acts && !settleGridNumber()) {
        szKeyPrefix.clear();
        KeyAscii = 0;
        return;
    }
    if (KeyAscii == kKeyBack) {
        MoveByKey(0);
        nAdvancePending = 0;
    } else if (KeyAscii == kKeyReturn) {
        MoveByKey(1);
        nAdvancePending = 0;
    } else if (!key.isEmpty()) {
        InputByKey(key);
    }
    szKeyPrefix.clear();
    KeyAscii = 0;
}

bool DFrmInput::readyForGrid()
{
    return settleGridNumber() && CheckRequiredFields();
}

void DFrmInput::MoveByKey(int direction)
{
    EndBloodMode();
    EndHainouMode();
    if (direction == 1)
        CursorNext(nCurrentRow);
    else
        CursorPrev(nCurrentRow);
}

void DFrmInput::InputByKey(const QString &key)
{
    // After the last place of a row the value typed now lands on the first
    // place of the next row, so that row judges the key: the mobility values
    // typed straight after the last depth start with "0", which the PPD row
    // has no use for. Keys that write no value of their own (the flags, ".")
    // and values only the row left behind takes act as that row has them.
    const int landing = landingRow();
    KeyAction action = KeyAction::None;
    int value = 0;
    if (landing != nCurrentRow) {
        action = keyActionOf(gSubExam[landing]->lMode, key, value);
        if (action != KeyAction::Value && action != KeyAction::NoLesion)
            action = KeyAction::None;
    }
    if (action == KeyAction::None)
        action = keyActionOf(gSubExam[nCurrentRow] ? gSubExam[nCurrentRow]->lMode : 0, key, value);
    switch (action) {
    case KeyAction::Value:
        CmdVal_Click(value);
        return;
    case KeyAction::NoLesion:
        CmdFurcationNone_Click();
        return;
    case KeyAction::Clear:
        CmdNot_Click();
        return;
    case KeyAction::Bleeding:
        BloodByKey(value);
        return;
    case KeyAction::Pus:
        HainouByKey(value);
        return;
    case KeyAction::None:
        break;
    }
    // A key neither row takes: a warning sound, nothing else.
    PlayVoice(QStringLiteral("phone1.wav"));
}

int DFrmInput::landingRow() const
{
    const int r = nCurrentRow;
    if (nAdvancePending == 0 || r >= 3 || !gSubExam[r + 1] || !gCharge)
        return r;
    // Only the value handlers move on, and only from these kinds of cell.
    const qint32 mode = Th[r * 32 + gToothPosition[r]->nNowTooth]->ExamMode();
    if (mode != 1 && mode != 3 && mode != 6)
        return r;
    const qint16 displayRow = GetRowBySubExam(gSubExam[r + 1]->ID);
    if (displayRow < 1 || displayRow > 4 || !gSubExam[displayRow - 1] || !cursorAtRowEnd(r))
        return r;
    return displayRow - 1;
}

void DFrmInput::BloodByKey(int onOff)
{
    EndBloodMode();
    EndHainouMode();
    setSiteFlag(1, onOff);
}

void DFrmInput::HainouByKey(int onOff)
{
    EndBloodMode();
    EndHainouMode();
    setSiteFlag(2, onOff);
}

void DFrmInput::setSiteFlag(int layer, int onOff)
{
    ToothButton *cell = Th[nCurrentRow * 32 + gToothPosition[nCurrentRow]->nNowTooth];
    if (cell->ExamMode() != 3)
        return;
    const int p = gToothPosition[nCurrentRow]->nNowPocket;
    // A site without a depth takes no flag.
    if (cell->Data(0, p) != kNoValue) {
        cell->SetData(layer, p, onOff == 1 ? 1 : 0);
        bModified = true;
    }
    cell->Refresh();
}

// ---- Value buttons ---------------------------------------------------------------------

void DFrmInput::CmdVal_Click(int Index)
{
    if (Index < 0 || Index >= int(CmdVal.size()))
        return;
    if (!readyForGrid())
        return;
    PlayVoice(QString::number(Index) + QStringLiteral(".wav"));
    EndBloodMode();
    EndHainouMode();
    enterValue(Index, CmdVal[Index], false);
}

void DFrmInput::CmdFurcationNone_Click()
{
    if (!readyForGrid())
        return;
    PlayVoice(QStringLiteral("無.wav"));
    EndBloodMode();
    EndHainouMode();
    enterValue(0, CmdFurcationNone, true);
}

void DFrmInput::enterValue(int nValue, const QPushButton *button, bool bFurcationOnly)
{
    const qint32 mode = Th[nCurrentRow * 32 + gToothPosition[nCurrentRow]->nNowTooth]->ExamMode();
    // "No lesion" also comes as the key "0" typed after the last place of the
    // row before a furcation row; it is written there when that row takes it.
    const bool accepted
        = bFurcationOnly ? mode == 6 || landingRow() != nCurrentRow : (mode == 3 || mode == 6 || mode == 1);
    if (!accepted)
        return;

    if (nAdvancePending == 0) {
        nAdvancePending = 1;
    } else if (!CursorNext(nCurrentRow) && nCurrentRow < 3) {
        // Past the end of the row the value goes to the first place of the
        // next row; in the last row the cursor stays where it is.
        const qint16 row = nCurrentRow;
        FocusCursorSite(row, gToothPosition[row]->nNowTooth);
        if (gSubExam[row + 1])
            SetupExamRow(gSubExam[row + 1]->ID, true);
        if (nCurrentRow == row) // the next row shows no kind: the cursor stays here
            HighlightToothLabels(row, gToothPosition[row]->nNowTooth);
    }

    const CToothPosition &cursor = *gToothPosition[nCurrentRow];
    ToothButton *cell = Th[nCurrentRow * 32 + cursor.nNowTooth];
    const qint32 now = cell->ExamMode();
    const int site = now == 3 || now == 6 ? cursor.nNowPocket : 0;
    if (button->isEnabled()) {
        cell->SetData(0, site, nValue);
        bModified = true;
    } else {
        // The value does not belong in the row the cursor has come to: it is
        // dropped, and the next value is written on this place.
        nAdvancePending = 0;
    }
    cell->Refresh();
}

void DFrmInput::CmdNot_Click()
{
    if (!readyForGrid())
        return;
    PlayVoice(QStringLiteral("click1.wav"));
    EndBloodMode();
    EndHainouMode();
    const CToothPosition &cursor = *gToothPosition[nCurrentRow];
    ToothButton *cell = Th[nCurrentRow * 32 + cursor.nNowTooth];
    if (nExamMode == 4) {
        cell->SetPlaqueUnTreat(kAllFaces);
        cell->SetPlaqueData(kNoValue);
    } else {
        cell->SetData(0, cursor.nNowPocket, kNoValue); // takes the site's flags with it
    }
    cell->SetFocusItem(-1);
    // A move repaints the cell it leaves and the one it reaches.
    if (!CursorNext(nCurrentRow)) {
        ToothButton *current = Th[nCurrentRow * 32 + cursor.nNowTooth];
        current->SetFocusItem(cursor.nNowPocket);
        current->Refresh();
    }
    bModified = true;
    nAdvancePending = 0;
}

// ---- Bleeding and suppuration ------------------------------------------------------------

void DFrmInput::CmdBlood_Click()
{
    if (!readyForGrid())
        return;
    EndBloodMode();
    EndHainouMode();
    toggleSiteFlag(1);
}

void DFrmInput::CmdHainou_Click()
{
    if (!readyForGrid())
        return;
    EndBloodMode();
    EndHainouMode();
    toggleSiteFlag(2);
}

void DFrmInput::toggleSiteFlag(int layer)
{
    ToothButton *cell = Th[nCurrentRow * 32 + gToothPosition[nCurrentRow]->nNowTooth];
    if (cell->ExamMode() != 3)
        return;
    const int p = gToothPosition[nCurrentRow]->nNowPocket;
    if (cell->Data(0, p) != kNoValue) {
        cell->SetData(layer, p, cell->Data(layer, p) == 1 ? 0 : 1);
        bModified = true;
    }
    cell->Refresh();
}

void DFrmInput::CmdBloodMode_Click()
{
    if (!readyForGrid())
        return;
    if (nBloodMode == 0) {
        nBloodMode = 1;
        CmdBloodMode->setText(kModeOn);
        CmdBloodMode->setBackColor(kBloodModeOnColor);
        // Flag clicks in the mode leave the change mark alone, so it is set now.
        bModified = true;
    } else {
        EndBloodMode();
    }
}

void DFrmInput::CmdHainouMode_Click()
{
    if (!readyForGrid())
        return;
    if (nHainouMode == 0) {
        nHainouMode = 1;
        CmdHainouMode->setText(kModeOn);
        CmdHainouMode->setBackColor(kHainouModeOnColor);
        bModified = true;
    } else {
        EndHainouMode();
    }
}

// ---- Tooth labels ----------------------------------------------------------------------

void DFrmInput::LblTh_Click(int Index)
{
    if (Index < 0 || Index >= int(LblTh.size()))
        return;
    const int t = Index % 32;
    ToothButton *cell = Th[Index];
    if (nBloodMode != 1 && nHainouMode != 1) {
        // A number typed into the patient box is settled first, so that the
        // label acts on the teeth of that patient.
        if (!settleGridNumber())
            return;
        const quint16 status = quint16(nToothStatus[t]);
        for (const StatusMark &mark : kMarks) {
            if (!(status & mark.bit))
                continue;
            const int answer = platform::msgBox(
                QString::fromUtf8(mark.removeQuestion), platform::vbYesNo | platform::vbExclamation, kConfirmTitle);
            if (answer == platform::vbYes) {
                PlayVoice(QStringLiteral("click1.wav"));
                ApplyToothStatus(mark.bit, t);
                bModified = true;
            }
            keysAfterRoad();
            return;
        }
        // Otherwise the label stands for a click on its cell: on a furcation
        // cell at the site the tooth's kind keeps, and a tooth without
        // furcations gets no action. The row's kind decides, as the cell may
        // only take it when the click settles a patient number.
        const qint32 kind = gSubExam[Index / 32] ? gSubExam[Index / 32]->lMode : 0;
        int site = 0;
        if (kind == 6) {
            switch (gFurcationKind[t]) {
            case 3:
                site = 3;
                break;
            case 22:
                site = 1;
                break;
            case 21:
                site = 0;
                break;
            default:
                return;
            }
        }
        // Like the click on the cell, the label takes the keys to the grid.
        if (cell->isEnabled() && !cell->hasFocus())
            cell->setFocus(Qt::MouseFocusReason);
        // A click on a PCR cell has turned a face and counts as a change; a
        // click on its label turns none.
        const bool modified = bModified;
        Th_ClickData(Index, qint16(site));
        if (cell->ExamMode() == 4)
            bModified = modified;
        return;
    }

    // Bulk mode: the label sets or clears the flag of every site of the tooth
    // that has a depth; all on when any of them is off.
    if (cell->ExamMode() != 3)
        return;
    for (int layer : {1, 2}) {
        if ((layer == 1 ? nBloodMode : nHainouMode) != 1)
            continue;
        int off = 0;
        for (int s = 0; s < 6; ++s) {
            if (cell->Data(0, s) != kNoValue && cell->Data(layer, s) != 1)
                ++off;
        }
        for (int s = 0; s < 6; ++s) {
            if (cell->Data(0, s) != kNoValue)
                cell->SetData(layer, s, off > 0 ? 1 : 0);
        }
    }
    cell->Refresh();
}

// ---- Tooth status ----------------------------------------------------------------------

void DFrmInput::CmdMT_Click()
{
    askToothStatus(ToothMissing);
}

void DFrmInput::CmdImplant_Click()
{
    askToothStatus(ToothImplant);
}

void DFrmInput::CmdPontic_Click()
{
    askToothStatus(ToothPontic);
}

void DFrmInput::askToothStatus(quint16 bit)
{
    const StatusMark *mark = markOf(bit);
    if (!mark || !readyForGrid())
        return;
    EndBloodMode();
    EndHainouMode();
    const int t = gToothPosition[nCurrentRow]->nNowTooth;
    const bool marked = quint16(nToothStatus[t]) & bit;
    const int answer = platform::msgBox(QString::fromUtf8(marked ? mark->removeQuestion : mark->setQuestion),
        platform::vbYesNo | platform::vbExclamation, kConfirmTitle);
    if (answer == platform::vbYes) {
        PlayVoice(QStringLiteral("click1.wav"));
        ApplyToothStatus(bit, t);
        bModified = true;
    }
    // Entry goes on at the cursor, which may have moved on.
    keysToCursorCell();
}

void DFrmInput::ApplyToothStatus(quint16 bit, int tooth)
{
    if (!markOf(bit) || tooth < 0 || tooth > 31)
        return;
    const quint16 word = quint16(nToothStatus[tooth]);
    // A tooth carries one mark at a time: setting one drops the others and
    // keeps only whether it is a deciduous tooth.
    const bool setting = !(word & bit);
    const quint16 next = setting ? quint16((word & ToothDeciduous) | bit) : quint16(word & ~bit);
    nToothStatus[tooth] = qint16(next);
    for (auto &buffer : gExamData) {
        if (buffer)
            buffer->nBui[tooth] = qint16(next);
    }
    for (auto &cursor : gToothPosition) {
        if (cursor)
            cursor->setNBuiStatus(tooth, qint16(next));
    }
    // What is on screen goes into the buffers first, so nothing typed is lost.
    CollectToothValues();
    StoreToothStatus(tooth);
    ShowExamData();

    if (setting) {
        if (!CursorNext(nCurrentRow))
            CursorLast(nCurrentRow);
        nAdvancePending = 0;
    } else {
        // The grid was redrawn with the labels in their status colours; the
        // cursor stays and is marked again.
        HighlightToothLabels(nCurrentRow, gToothPosition[nCurrentRow]->nNowTooth);
    }
}

void DFrmInput::StoreToothStatus(int tooth)
{
    if (tooth < 0 || tooth > 31)
        return;
    constexpr quint16 kMarkBits = ToothImplant | ToothOtherKind | ToothPontic | ToothMissing;
    for (int r = 0; r < 4; ++r) {
        if (!gSubExam[r] || !gExamData[r])
            continue;
        const qint32 mode = gSubExam[r]->lMode;
        const quint16 mask = quint16(gSubExam[r]->nStatus);
        CExamData &row = *gExamData[r];
        const bool ruledOut = (quint16(row.nBui[tooth]) & kMarkBits & ~mask) != 0;
        if (isSixSiteMode(mode)) {
            if (ruledOut) {
                for (int s = 0; s < 6; ++s)
                    row.bData[tooth * 6 + s] = kStoredNoValue;
                row.bIsModified = true;
            }
            if (mode == 3) {
                // Bleeding and suppuration are examined afresh after any change of status.
                for (int layer : {9, 10}) {
                    if (!gExamData[layer])
                        continue;
                    for (int s = 0; s < 6; ++s)
                        gExamData[layer]->bData[tooth * 6 + s] = kStoredNoValue;
                    gExamData[layer]->bIsModified = true;
                }
            }
        } else if (ruledOut) {
            // The PCR row's unexamined faces stay as they are.
            row.bData[tooth] = kStoredNoValue;
            row.bIsModified = true;
        }
    }
}

// ---- PCR -------------------------------------------------------------------------------

void DFrmInput::CmdPL_Click(int Index)
{
    if (Index < 0 || Index >= int(CmdPL.size()))
        return;
    if (!readyForGrid())
        return;
    const bool plaque = Index % 2 == 0;
    PlayVoice(plaque ? QStringLiteral("subeteari.wav") : QStringLiteral("subetenashi.wav"));
    EndBloodMode();
    EndHainouMode();
    const CToothPosition &cursor = *gToothPosition[nCurrentRow];
    if (Th[nCurrentRow * 32 + cursor.nNowTooth]->ExamMode() != 4)
        return;
    const qint32 faces = plaque ? kAllFaces : 0;

    if (Index < 2) {
        // One tooth, with the deferred advance of the value buttons; the PCR
        // row is the last, so at its end the cursor stays.
        if (nAdvancePending == 0)
            nAdvancePending = 1;
        else
            CursorNext(nCurrentRow);
        ToothButton *cell = Th[nCurrentRow * 32 + cursor.nNowTooth];
        if (CmdPL[Index]->isEnabled()) {
            cell->SetPlaqueUnTreat(0);
            cell->SetPlaqueData(faces);
            bModified = true;
        } else {
            platform::msgBox(QStringLiteral("入力できません。再入力してください。"),
                platform::vbOKOnly | platform::vbExclamation, QStringLiteral("再入力"));
            nAdvancePending = 0;
        }
        cell->Refresh();
        return;
    }

    // All present teeth: only the faces not yet examined, or all faces.
    DFrmMsgBoxBui::szMsgBoxBuiMes.clear();
    {
        DFrmMsgBoxBui choice(this);
        platform::execDialog(choice);
    }
    const qint32 answer = gSiteChoice;
    if (answer == kSiteChoiceCancelled)
        return;
    for (int t = 0; t < 32; ++t) {
        ToothButton *cell = Th[nCurrentRow * 32 + t];
        if (IsToothPresent(nToothStatus[t])) {
            if (answer == kSiteChoiceAll || cell->PlaqueData() == kNoValue) {
                cell->SetPlaqueUnTreat(0);
                cell->SetPlaqueData(faces);
            } else {
                const qint32 open = cell->PlaqueUnTreat();
                for (qint16 face = 0; face < 4; ++face) {
                    if (open & (1 << face))
                        cell->SetPlaqueFace(face, plaque ? 1 : 0);
                }
            }
        }
        cell->Refresh();
    }
    bModified = true;
}
