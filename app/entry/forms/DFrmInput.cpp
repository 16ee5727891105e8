#include "DFrmInput.h"

#include "ADODBMain.h"
#include "CToothPosition.h"
#include "ColorfulButton.h"
#include "Color.h"
#include "Common.h"
#include "DVMain.h"
#include "EntryState.h"
#include "ListClick.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RecordIds.h"
#include "State.h"
#include "ToothButton.h"
#include "VbCompat.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString kFont = QStringLiteral("ＭＳ Ｐゴシック");

constexpr int kCellWidth = 29;
constexpr int kPocketCellHeight = 44; // six sites in two lines
constexpr int kCellHeight = 34;
constexpr int kToothLabelHeight = 15;

// Faces of the tooth-status buttons, the same as the labels of such teeth.
constexpr quint32 kMissingColor = 0xFF8080;
constexpr quint32 kImplantColor = 0x80FFFF;
constexpr quint32 kPonticColor = 0xC0C0FF;
constexpr quint32 kBloodModeOffColor = 0x8080FF;
constexpr quint32 kHainouModeOffColor = 0xC0FFFF;

const QString kBloodModeOff = QStringLiteral(" 出血　一括");
const QString kHainouModeOff = QStringLiteral(" 排膿　一括");

// VB's Val: the number the text starts with, 0 when it starts with none.
double leadingNumber(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    bool digits = false;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 0x80) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 0x80) {
            ++i;
            digits = true;
        }
    }
    return digits ? text.mid(start, i - start).toDouble() : 0.0;
}

QFont windowFont(int points, bool bold = false)
{
    QFont font(kFont, points);
    font.setBold(bold);
    return font;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(windowFont(9));
    return label;
}

QLineEdit *makeText(const QString &name, int width, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFont(windowFont(10));
    edit->setFixedWidth(width);
    return edit;
}

ColorfulButton *makeButton(const QString &name, const QString &caption, QWidget *parent, int width = 0)
{
    auto *button = new ColorfulButton(caption, parent);
    button->setObjectName(name);
    button->setFont(windowFont(9));
    button->setMinimumHeight(26);
    if (width > 0)
        button->setFixedWidth(width);
    return button;
}

QComboBox *makeCombo(const QString &name, bool editable, int width, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setFont(windowFont(10));
    combo->setEditable(editable);
    if (editable) {
        // Typed numbers are taken when the box is left, never added as entries
        // nor completed into another patient's number.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
    }
    combo->setFixedWidth(width);
    // A wheel turned with the pointer resting on the patient, examination or
    // stage list would change the case or the stage on show unasked.
    KeepWheelToFocusedList(combo);
    return combo;
}

} // namespace

std::function<void(int nTabNo)> DFrmInput::showToolWindow;

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit Click();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

DFrmInput::DFrmInput(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The reinstaller of the suite finds the program by this title.
    setWindowTitle(QStringLiteral("Kolm-DB"));
    // With no cell to take them the window takes the grid's keys itself.
    platform::takeTypedAhead(this);
    buildControls();
    connectHandlers();
    connectValueEntry();
    connectStorage();
    connectKeysAfterCommands();
    Form_Load();
}

DFrmInput::~DFrmInput() = default;

// ---- Layout -----------------------------------------------------------------------

void DFrmInput::buildControls()
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 6, 8, 8);
    page->setSpacing(4);

    LblHead = new ClickLabel(QStringLiteral("翠嶺会 臨床データベース収集用"), this);
    LblHead->setObjectName(QStringLiteral("LblHead"));
    LblHead->setFont(windowFont(13, true));
    page->addWidget(LblHead);
    LblPath = makeLabel(QStringLiteral("LblPath"), QString(), this);
    page->addWidget(LblPath);

    // Patient
    auto *patientRow = new QHBoxLayout;
    patientRow->setSpacing(6);
    Label1 = makeLabel(QStringLiteral("Label1"), QStringLiteral("患者番号"), this);
    CmbOutNo = makeCombo(QStringLiteral("CmbOutNo"), true, 70, this);
    Label3 = makeLabel(QStringLiteral("Label3"), QStringLiteral("病院用患者番号"), this);
    TxtInNo = makeText(QStringLiteral("TxtInNo"), 130, this);
    Label2 = makeLabel(QStringLiteral("Label2"), QStringLiteral("症例番号"), this);
    TxtApplyNo = makeText(QStringLiteral("TxtApplyNo"), 130, this);
    TxtApplyNo->setToolTip(
        QStringLiteral("申請書に印刷する症例番号を指定します。未記入の場合は、患者番号が印刷されます。"));
    Label7 = makeLabel(QStringLiteral("Label7"), QStringLiteral("申請者氏名"), this);
    TxtAppName = makeText(QStringLiteral("TxtAppName"), 150, this);
    CmdFile = makeButton(QStringLiteral("CmdFile"), QStringLiteral("ファイル"), this, 90);
    for (QWidget *w :
        std::initializer_list<QWidget *> {Label1, CmbOutNo, Label3, TxtInNo, Label2, TxtApplyNo, Label7, TxtAppName})
        patientRow->addWidget(w);
    patientRow->addStretch();
    patientRow->addWidget(CmdFile);
    page->addLayout(patientRow);

    // Examination
    auto *examRow = new QHBoxLayout;
    examRow->setSpacing(6);
    Label4 = makeLabel(QStringLiteral("Label4"), QStringLiteral("検査データ"), this);
    CmbEntry = makeCombo(QStringLiteral("CmbEntry"), false, 220, this);
    Label5 = makeLabel(QStringLiteral("Label5"), QStringLiteral("検査日"), this);
    TxtY = makeText(QStringLiteral("TxtY"), 52, this);
    TxtM = makeText(QStringLiteral("TxtM"), 34, this);
    TxtD = makeText(QStringLiteral("TxtD"), 34, this);
    for (QLineEdit *box : {TxtY, TxtM, TxtD}) {
        box->setAlignment(Qt::AlignCenter);
        box->setAutoFillBackground(true);
    }
    TxtY->setMaxLength(4);
    TxtM->setMaxLength(2);
    TxtD->setMaxLength(2);
    CmdDate = makeButton(QStringLiteral("CmdDate"), QStringLiteral("検査日指定"), this, 90);
    Label6 = makeLabel(QStringLiteral("Label6"), QStringLiteral("治療ステージ"), this);
    CmbStage = makeCombo(QStringLiteral("CmbStage"), false, 150, this);
    CmdPrevStage = makeButton(QStringLiteral("CmdPrevStage"), QStringLiteral("前へ"), this, 48);
    CmdNextStage = makeButton(QStringLiteral("CmdNextStage"), QStringLiteral("後へ"), this, 48);
    CmdAdd = makeButton(QStringLiteral("CmdAdd"), QStringLiteral("検査データ追加"), this, 120);
    examRow->addWidget(Label4);
    examRow->addWidget(CmbEntry);
    examRow->addSpacing(8);
    examRow->addWidget(Label5);
    examRow->addWidget(TxtY);
    examRow->addWidget(new QLabel(QStringLiteral("/"), this));
    examRow->addWidget(TxtM);
    examRow->addWidget(new QLabel(QStringLiteral("/"), this));
    examRow->addWidget(TxtD);
    examRow->addWidget(CmdDate);
    examRow->addSpacing(8);
    examRow->addWidget(Label6);
    examRow->addWidget(CmbStage);
    examRow->addWidget(CmdPrevStage);
    examRow->addWidget(CmdNextStage);
    examRow->addStretch();
    examRow->addWidget(CmdAdd);
    page->addLayout(examRow);

    page->addSpacing(4);
    page->addLayout(buildGrid());
    page->addSpacing(6);

    // Value entry below the grid, commands at the bottom right.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    auto *values = new QVBoxLayout;
    values->setSpacing(4);
    auto *valueRow = new QHBoxLayout;
    valueRow->setSpacing(2);
    for (int i = 0; i < 17; ++i) {
        const QString caption = i < 16 ? QString::number(i) : QStringLiteral("16 以上");
        CmdVal[i] = makeButton(QStringLiteral("CmdVal%1").arg(i), caption, this, i < 16 ? 36 : 64);
        CmdVal[i]->setMinimumHeight(34);
        CmdVal[i]->setFont(windowFont(11, true));
        valueRow->addWidget(CmdVal[i]);
    }
    valueRow->addStretch();
    values->addLayout(valueRow);

    auto *flagRow = new QHBoxLayout;
    flagRow->setSpacing(2);
    CmdBlood = makeButton(QStringLiteral("CmdBlood"), QStringLiteral("出血"), this, 56);
    CmdBloodMode = makeButton(QStringLiteral("CmdBloodMode"), kBloodModeOff, this, 84);
    CmdHainou = makeButton(QStringLiteral("CmdHainou"), QStringLiteral("排膿"), this, 56);
    CmdHainouMode = makeButton(QStringLiteral("CmdHainouMode"), kHainouModeOff, this, 84);
    CmdFurcationNone = makeButton(QStringLiteral("CmdFurcationNone"), QStringLiteral("病変なし"), this, 72);
    CmdNot = makeButton(QStringLiteral("CmdNot"), QStringLiteral("  検査   データ クリア"), this, 132);
    CmdBloodMode->setBackColor(kBloodModeOffColor);
    CmdHainouMode->setBackColor(kHainouModeOffColor);
    for (QWidget *w :
        std::initializer_list<QWidget *> {CmdBlood, CmdBloodMode, CmdHainou, CmdHainouMode, CmdFurcationNone, CmdNot})
        flagRow->addWidget(w);
    flagRow->addSpacing(10);
    static const char *const plaqueCaptions[4] = {"PCR４面(+)", "PCR４面(-)", "PCR全歯(+)", "PCR全歯(-)"};
    for (int i = 0; i < 4; ++i) {
        CmdPL[i] = makeButton(QStringLiteral("CmdPL%1").arg(i), QString::fromUtf8(plaqueCaptions[i]), this, 82);
        flagRow->addWidget(CmdPL[i]);
    }
    flagRow->addStretch();
    values->addLayout(flagRow);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(2);
    CmdMT = makeButton(QStringLiteral("CmdMT"), QStringLiteral("ＭＴ"), this, 84);
    CmdImplant = makeButton(QStringLiteral("CmdImplant"), QStringLiteral("ｲﾝﾌﾟﾗﾝﾄ"), this, 84);
    CmdPontic = makeButton(QStringLiteral("CmdPontic"), QStringLiteral("ﾎﾟﾝﾃｨｯｸ"), this, 84);
    statusRow->addWidget(CmdMT);
    statusRow->addWidget(CmdImplant);
    statusRow->addWidget(CmdPontic);
    statusRow->addStretch();
    values->addLayout(statusRow);
    bottom->addLayout(values, 1);

    auto *commands = new QGridLayout;
    commands->setSpacing(3);
    CmdSave = makeButton(QStringLiteral("CmdSave"), QStringLiteral("保存"), this, 110);
    CmdChartDR = makeButton(QStringLiteral("CmdChartDR"), QStringLiteral("表示／印刷"), this, 110);
    CmdImport = makeButton(QStringLiteral("CmdImport"), QStringLiteral("追加情報／ツール"), this, 110);
    CmdDelExamData = makeButton(QStringLiteral("CmdDelExamData"), QStringLiteral("表示データ 削除"), this, 110);
    CmdDelPatient = makeButton(QStringLiteral("CmdDelPatient"), QStringLiteral("１患者 削除"), this, 110);
    CmdEnd = makeButton(QStringLiteral("CmdEnd"), QStringLiteral("終了"), this, 110);
    CmdImage = new QPushButton(QStringLiteral("口腔画像"), this);
    CmdImage->setObjectName(QStringLiteral("CmdImage"));
    CmdStyleDRS071 = new QPushButton(QStringLiteral("専門医 様式７－１"), this);
    CmdStyleDRS071->setObjectName(QStringLiteral("CmdStyleDRS071"));
    for (QPushButton *plain : {CmdImage, CmdStyleDRS071}) {
        plain->setFont(windowFont(9));
        plain->setAutoDefault(false);
        plain->setFixedWidth(110);
        plain->setMinimumHeight(26);
    }
    CmdSave->setFont(windowFont(11, true));
    CmdSave->setMinimumHeight(34);
    commands->addWidget(CmdSave, 0, 0);
    commands->addWidget(CmdChartDR, 0, 1);
    commands->addWidget(CmdImport, 0, 2);
    commands->addWidget(CmdDelExamData, 1, 0);
    commands->addWidget(CmdDelPatient, 1, 1);
    commands->addWidget(CmdEnd, 1, 2);
    commands->addWidget(CmdImage, 2, 0);
    commands->addWidget(CmdStyleDRS071, 2, 1);
    bottom->addLayout(commands);
    page->addLayout(bottom);

    mnuFile = new QMenu(QStringLiteral("ファイル"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuCreate = mnuFile->addAction(QStringLiteral("新規作成"));
    mnuCreate->setObjectName(QStringLiteral("mnuCreate"));
    mnuOpen = mnuFile->addAction(QStringLiteral("開く"));
    mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    mnuSave = mnuFile->addAction(QStringLiteral("コピーを作成"));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));

    TimerLoad = new QTimer(this);
    TimerLoad->setObjectName(QStringLiteral("TimerLoad"));
    TimerLoad->setSingleShot(true);
}

QLayout *DFrmInput::buildGrid()
{
    static const char *const rowTitles[4] = {
        "ＰＰＤ   赤数字=BOP(+)　黄背景=排膿",
        "動揺度 ： Miller",
        "根分岐部病変 ： Lindhe & Nyman　",
        "ＰＣＲ ： O'Leary　　",
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Columns: one per tooth, with a narrow gap at each midline and a wider
    // one between the upper and the lower jaw.
    auto column = [](int t) { return t + (t >= 8 ? 1 : 0) + (t >= 16 ? 1 : 0) + (t >= 24 ? 1 : 0); };
    grid->setColumnMinimumWidth(column(7) + 1, 5);
    grid->setColumnMinimumWidth(column(15) + 1, 14);
    grid->setColumnMinimumWidth(column(23) + 1, 5);
    for (int r = 0; r < 4; ++r) {
        LblNowExam[r] = makeLabel(QStringLiteral("LblNowExam%1").arg(r), QString::fromUtf8(rowTitles[r]), this);
        LblNowExam[r]->setFont(windowFont(9, true));
        LblNowExam[r]->setContentsMargins(0, r == 0 ? 0 : 5, 0, 1);
        grid->addWidget(LblNowExam[r], r * 3, 0, 1, column(31) + 1);
        for (int t = 0; t < 32; ++t) {
            const int i = r * 32 + t;
            auto *label = new ClickLabel(this);
            label->setObjectName(QStringLiteral("LblTh%1").arg(i));
            label->setFont(windowFont(9));
            label->setAlignment(Qt::AlignCenter);
            label->setAutoFillBackground(true);
            label->setFixedSize(kCellWidth, kToothLabelHeight);
            label->setFrameShape(QFrame::Box);
            label->setLineWidth(1);
            LblTh[i] = label;
            auto *cell = new ToothButton(this);
            cell->setObjectName(QStringLiteral("Th%1").arg(i));
            cell->setFixedSize(kCellWidth, r == 0 ? kPocketCellHeight : kCellHeight);
            // Values typed on while a message box is up go on to the cell.
            platform::takeTypedAhead(cell);
            Th[i] = cell;
            grid->addWidget(label, r * 3 + 1, column(t));
            grid->addWidget(cell, r * 3 + 2, column(t));
        }
    }
    auto *holder = new QHBoxLayout;
    holder->addLayout(grid);
    holder->addStretch();
    return holder;
}

void DFrmInput::connectHandlers()
{
    connect(LblHead, &ClickLabel::Click, this, &DFrmInput::LblHead_Click);
    connect(CmdImage, &QPushButton::clicked, this, &DFrmInput::CmdImage_Click);
    connect(CmdStyleDRS071, &QPushButton::clicked, this, &DFrmInput::CmdStyleDRS071_Click);
    connect(CmdAdd, &QPushButton::clicked, this, &DFrmInput::CmdAdd_Click);
    connect(CmdDate, &QPushButton::clicked, this, &DFrmInput::CmdDate_Click);
    connect(TimerLoad, &QTimer::timeout, this, &DFrmInput::TimerLoad_Timer);
    platform::onListClick(CmbOutNo, this, [this] { CmbOutNo_Click(); });
    platform::onListClick(CmbEntry, this, [this] { CmbEntry_Click(); });
    platform::onListClick(CmbStage, this, [this] { CmbStage_Click(); });
    for (QComboBox *combo : {CmbOutNo, CmbEntry, CmbStage}) {
        combo->installEventFilter(this);
        // Seen before the list takes the release as its pick.
        combo->view()->viewport()->installEventFilter(this);
        // The keys typed into the open list, and a click that closes it.
        combo->view()->installEventFilter(this);
        if (QWidget *popup = combo->view()->parentWidget())
            popup->installEventFilter(this);
    }
    // A typed number waits for its check until the box is left or a handler
    // needs the patient.
    connect(CmbOutNo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_patientTyped = true; });
    // Whatever takes the focus from the patient box (a button too) finds the
    // typed number settled before its own handler runs.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now == CmbOutNo || CmbOutNo->isAncestorOf(now) || !isAncestorOf(now))
            return;
        // A button pressed with the mouse: a question about the typed number
        // asked now would take the button's release, and the click would be
        // lost. The number is settled as the button is released, before its
        // click acts.
        if (QAbstractButton *button = buttonBeingPressed(); button && m_patientTyped) {
            runOnRelease(button, [this] { settlePatientNumber(); });
            return;
        }
        settlePatientNumber();
    });
    for (int i = 0; i < 128; ++i) {
        connect(Th[i], &ToothButton::ClickData, this, [this, i](qint16 nPosition) { Th_ClickData(i, nPosition); });
        Th[i]->installEventFilter(this);
    }
}

bool DFrmInput::eventFilter(QObject *watched, QEvent *event)
{
    for (QComboBox *combo : {CmbOutNo, CmbEntry, CmbStage}) {
        QAbstractItemView *view = combo->view();
        if (watched == view) {
            if (previewKey(watched, event))
                return true;
            return QWidget::eventFilter(watched, event);
        }
        if (watched == view->parentWidget()) {
            if (event->type() == QEvent::MouseButtonPress)
                clickClosingList(view->parentWidget(), static_cast<QMouseEvent *>(event));
            return QWidget::eventFilter(watched, event);
        }
        // A press whose focus move was refused (a required field's message
        // sent the keys to that field, or the patient number was refused)
        // opens no list: the keys stay where the message sent them.
        // The window's own focus is asked: the window system may not have
        // handed the activation back from the message yet.
        if (watched == combo && event->type() == QEvent::MouseButtonPress) {
            QWidget *focus = focusWidget();
            if (focus && focus != combo && !combo->isAncestorOf(focus))
                return true;
        }
    }
    if (auto *cell = qobject_cast<ToothButton *>(watched); cell && event->type() == QEvent::MouseButtonPress)
        m_cellPressed = true;
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QComboBox *combo : {CmbOutNo, CmbEntry, CmbStage}) {
            if (watched == combo->view()->viewport()) {
                // The pick this release makes is handled at once; a later one is not the mouse's.
                m_listPickByMouse = true;
                QTimer::singleShot(0, this, [this] { m_listPickByMouse = false; });
            }
        }
    }
    if (previewKey(watched, event))
        return true;
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);
    // The window turning active again (after a message box, say) or a list's
    // popup closing hands the focus back without the user moving it; only real
    // moves run the focus handlers, or a message would come back forever.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return QWidget::eventFilter(watched, event);

    if (event->type() == QEvent::FocusIn) {
        if (m_switchingCells)
            return QWidget::eventFilter(watched, event);
        // A number typed into the patient box is settled first; when it was
        // refused, or a patient loaded and the focus placed elsewhere, this
        // control's own handler has nothing to do.
        if (watched != CmbOutNo) {
            // The fields' own handler of this same move may have sent the
            // focus on already (a refused patient number takes it back).
            if (!static_cast<QWidget *>(watched)->hasFocus())
                return QWidget::eventFilter(watched, event);
            const bool accepted = settlePatientNumber();
            if (!accepted || !static_cast<QWidget *>(watched)->hasFocus())
                return QWidget::eventFilter(watched, event);
        }
        if (watched == CmbOutNo) {
            CmbOutNo_GotFocus();
        } else if (watched == CmbEntry) {
            CmbEntry_GotFocus();
        } else if (watched == CmbStage) {
            if (!m_inRequiredCheck && !m_inValidate)
                CmbStage_GotFocus();
        } else if (auto *cell = qobject_cast<ToothButton *>(watched)) {
            const auto found = std::find(Th.begin(), Th.end(), cell);
            if (found != Th.end() && !m_inRequiredCheck && !m_inValidate)
                Th_GotFocus(int(found - Th.begin()));
        }
    } else if (watched == CmbOutNo && !m_inRequiredCheck && !m_inValidate) {
        m_patientLeftBy = reason;
        // Checked once the focus has settled on its new place, so that the
        // check may move it again and show a message; a typed number is
        // checked sooner, as the focus arrives (above).
        m_patientCheckPending = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_patientCheckPending)
                return;
            // Left for a button pressed with the mouse: its release settles
            // the number.
            if (QAbstractButton *button = buttonBeingPressed()) {
                runOnRelease(button, [this] {
                    if (m_patientCheckPending)
                        CmbOutNo_Validate();
                });
                return;
            }
            CmbOutNo_Validate();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void DFrmInput::clickClosingList(QWidget *popup, QMouseEvent *press)
{
    const QPoint global = press->globalPosition().toPoint();
    if (press->button() != Qt::LeftButton || popup->rect().contains(popup->mapFromGlobal(global)))
        return;
    QWidget *under = childAt(mapFromGlobal(global));
    const auto found = std::find(Th.begin(), Th.end(), qobject_cast<ToothButton *>(under));
    if (found == Th.end())
        return;
    // The click closes the list; the cell under it takes the click too, as
    // it would with no list open: the keys and the cursor go there. Where
    // the window system hands such a click on by itself, it has arrived by
    // the time the list has gone.
    QPointer<ToothButton> cell = *found;
    const QPoint point = cell->mapFromGlobal(global);
    m_cellPressed = false;
    QTimer::singleShot(0, this, [this, cell, point, global] {
        if (!cell || m_cellPressed || !cell->isEnabled() || !isVisible())
            return;
        cell->setFocus(Qt::MouseFocusReason);
        if (!cell || focusWidget() != cell)
            return;
        QMouseEvent down(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &down);
        if (!cell)
            return;
        QMouseEvent up(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &up);
    });
}

struct DFrmInput::ReleaseWork
{
    QPointer<QAbstractButton> button;
    QList<std::function<void()>> works;
    bool started = false;
    int waitedMs = 0;
    QTimer mouseUp; // the press may end off the button: no release then
};

void DFrmInput::runOnRelease(QAbstractButton *button, std::function<void()> work)
{
    // Several roads of one press (the list's confirmation, the focus change,
    // the box's check) wait together and run one after another, each after
    // the one before has finished: a question is asked once.
    if (m_releaseWork && !m_releaseWork->started && m_releaseWork->button == button) {
        m_releaseWork->works.append(std::move(work));
        return;
    }
    auto pending = std::make_shared<ReleaseWork>();
    pending->button = button;
    pending->works.append(std::move(work));
    m_releaseWork = pending;
    // Runs once: on the release on the button, before its click acts, or once
    // the mouse has let go elsewhere, within a bounded wait. The work is held
    // by the window only (its timer must not hold it in turn).
    const std::weak_ptr<ReleaseWork> weak = pending;
    auto run = [this, weak] {
        const std::shared_ptr<ReleaseWork> work = weak.lock();
        if (!work || work->started)
            return;
        work->started = true;
        work->mouseUp.stop();
        if (m_releaseWork == work)
            m_releaseWork.reset();
        for (int i = 0; i < work->works.size(); ++i)
            work->works.at(i)();
    };
    connect(button, &QAbstractButton::released, this, run, Qt::SingleShotConnection);
    constexpr int kStepMs = 20;
    constexpr int kLongestMs = 60000;
    pending->mouseUp.setInterval(kStepMs);
    connect(&pending->mouseUp, &QTimer::timeout, this, [run, weak] {
        const std::shared_ptr<ReleaseWork> work = weak.lock();
        if (!work)
            return;
        work->waitedMs += kStepMs;
        if (QGuiApplication::mouseButtons() != Qt::NoButton && work->waitedMs < kLongestMs)
            return;
        run();
    });
    pending->mouseUp.start();
}

QAbstractButton *DFrmInput::buttonBeingPressed() const
{
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    return button && isAncestorOf(button) && QGuiApplication::mouseButtons() != Qt::NoButton ? button : nullptr;
}

// ---- Set-up -----------------------------------------------------------------------

void DFrmInput::Form_Load()
{
    PlaceFormTop(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    show();

    LblHead->setText(QStringLiteral("翠嶺会 専門医・認定医・認定歯科衛生士用") + QStringLiteral(" ")
        + QStringLiteral("歯周検査ソフト　Kolm-Chart-DB Ver.1") + QStringLiteral(" (") + GetAppVersionText()
        + QStringLiteral(")"));
    ShowDbPath();
    CmdMT->setBackColor(kMissingColor);
    CmdImplant->setBackColor(kImplantColor);
    CmdPontic->setBackColor(kPonticColor);

    gChargeId = 1;
    bModified = false;
    nAdvancePending = 0;
    nBloodMode = 0;
    nHainouMode = 0;
    lFocusEntry = 0;
    lFocusStage = 0;
    for (QLineEdit *box : {TxtInNo, TxtY, TxtM, TxtD, TxtAppName, TxtApplyNo})
        box->clear();
    CmbEntry->clear();
    CmbStage->clear();
    CmbOutNo->clear();
    for (int n = 1; n <= 30; ++n)
        CmbOutNo->addItem(QString::number(n), n);
    CmbOutNo->addItem(QStringLiteral("98"), 98);
    CmbOutNo->addItem(QStringLiteral("99"), 99);
    // No patient is chosen until the user (or the patient shown before) picks one.
    CmbOutNo->setCurrentIndex(-1);

    std::optional<platform::DbError> setupRefused;
    if (OpenMainDBKeep()) {
        try {
            LoadStages();
            LoadCharge();
            LoadSubExams();
        } catch (const platform::DbError &error) {
            // The member has been told of a damaged file, as it was opened.
            if (error.ioFailure)
                setupRefused = error;
            else if (!DamageAlreadyReported(error))
                showLoadError(error.number, error.description);
        }
        CloseMainDBAll();
    }
    m_setupNotRead = setupRefused.has_value();

    for (qint16 r = 0; r < 4; ++r)
        ApplyRowColors(r);
    for (int i = 0; i < 128; ++i) {
        Th[i]->SetSystemType(1);
        Th[i]->SetToothIndex(i);
        Th[i]->SetExamIndex(0);
    }
    nToothStatus.fill(0);
    ShowToothLabels();

    // Back from the tool window: the examination that was on show, not the
    // patient's first, when it is still there (read once, as the patient is).
    const bool backFromTool = gPatientId != -1 && gPatientId == lPatientAtToolWindow;
    if (gPatientId != -1) {
        if (backFromTool)
            m_entryToShow = szEntryAtToolWindow;
        const int patient = CmbOutNo->findData(gPatientId);
        // Without the stages and kinds the patient waits, named in the box,
        // for the pick that reads them all.
        if (patient >= 0 && m_setupNotRead)
            CmbOutNo->setCurrentIndex(patient);
        else if (patient >= 0)
            platform::selectListIndex(CmbOutNo, patient);
        m_entryToShow.clear();
    }
    if (setupRefused)
        showPatientNotRead(*setupRefused);
    if (backFromTool && !szEntryAtToolWindow.isEmpty()) {
        const int entry = CmbEntry->findText(szEntryAtToolWindow);
        // The cursor where the user left it, the keys with it.
        if (entry >= 0 && CmbEntry->currentIndex() == entry && nCursorAtToolWindow.row >= 0) {
            restoreGridCursor(nCursorAtToolWindow);
            keysAfterRoad();
        }
    }
    lPatientAtToolWindow = -1;
    szEntryAtToolWindow.clear();
    nCursorAtToolWindow = GridCursor();

    SetEntryDropHeight();
    QApplication::restoreOverrideCursor();

    if (gFirstLoad == 1) {
        TimerLoad->setInterval(100);
        TimerLoad->start();
        gFirstLoad = 0;
    }
}

void DFrmInput::showLoadError(int number, const QString &description)
{
    platform::msgBox(QStringLiteral("データベースの読み込みでエラーが発生しました。") + QStringLiteral("\r\n\r\n<")
            + QString::number(number) + QStringLiteral("> ") + description,
        platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
}

void DFrmInput::ShowDbPath()
{
    const QString inUse = platform::joinPath(gDataFolder, gDbFileName);
    LblPath->setText(QStringLiteral("使用中ファイル ： ") + inUse);
    // Anything but the shared seed file is shown larger and in red, so that
    // the user sees at once which member's file is open.
    const bool seed = inUse == platform::appFile(QStringLiteral("\\Kolm-DB.MDB"));
    QPalette p = LblPath->palette();
    p.setColor(QPalette::WindowText, platform::vbColor(seed ? 0x000000 : 0x0000FF));
    LblPath->setPalette(p);
    LblPath->setFont(windowFont(seed ? 9 : 11));

    QString name = gDbFileName;
    if (name.startsWith(u'\\') || name.startsWith(u'/'))
        name.remove(0, 1);
    const int dot = name.indexOf(u'.');
    gDbBaseName = dot >= 0 ? name.left(dot) : name;
}

void DFrmInput::LoadStages()
{
    for (QString &name : szStageName)
        name.clear();
    CmbStage->clear();
    MainDbWork work;
    if (!work.isOpen())
        return;
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TComType ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 id = rs->value(QStringLiteral("ID")).toInt();
        const QString comment = NullToEmpty(rs->value(QStringLiteral("Comment")));
        CmbStage->addItem(comment, id);
        // Codes outside 0-10 stay choosable but have no caption of their own.
        if (id >= 0 && id < int(szStageName.size()))
            szStageName[id] = comment;
    }
    rs->close();
    CmbStage->setCurrentIndex(-1);
}

void DFrmInput::LoadCharge()
{
    MainDbWork work;
    if (!work.isOpen() || !gCharge)
        return;
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TCharge WHERE ID=?"), {gChargeId});
    if (rs->eof())
        gCharge->ClearBuffer();
    else
        gCharge->RecSetGet(*rs);
    rs->close();
}

void DFrmInput::LoadSubExams()
{
    MainDbWork work;
    if (!work.isOpen())
        return;
    for (int i = 0; i < 4; ++i) {
        if (!gSubExam[i])
            continue;
        auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TSubExam WHERE DisplayRow=?"), {i + 1});
        if (rs->eof())
            gSubExam[i]->ClearBuffer();
        else
            gSubExam[i]->RecSetGet(*rs);
        rs->close();
    }
}

void DFrmInput::SetEntryDropHeight()
{
    // All 32 patient numbers show in the drop-down without scrolling.
    CmbOutNo->setMaxVisibleItems(qMax(1, CmbOutNo->count()));
}

void DFrmInput::ApplyRowColors(qint16 r)
{
    if (r < 0 || r > 3 || !gSubExam[r])
        return;
    const CSubExam &kind = *gSubExam[r];
    for (int t = 0; t < 32; ++t) {
        ToothButton *cell = Th[r * 32 + t];
        for (int i = 0; i < 3; ++i)
            cell->SetGradationPart(i, kind.GradationPart(i));
        for (int i = 0; i < 4; ++i) {
            cell->SetBrightness(i, kind.Brightness(i));
            cell->SetValueColor(i, kind.ValueColor(i));
        }
    }
}

void DFrmInput::TimerLoad_Timer()
{
    TimerLoad->stop();
    if (!gClinicCode || leadingNumber(gClinicCode->szClinicName) != 0)
        return;
    // A damaged member file (the start said so) can take neither the import
    // nor the answer to this question.
    if (MainDbFileDamaged())
        return;
    const QString crlf = QStringLiteral("\r\n");
    const QString question = QStringLiteral("<追加情報／ツール>の<旧版Kolm-Chartインポート>を表示しますか？") + crlf
        + crlf + QStringLiteral("■表示／実行する必要がある場合") + crlf
        + QStringLiteral("　　・「旧版Kolm-Chart Ver.4」のデータを継続使用する場合") + crlf + crlf
        + QStringLiteral("■表示／実行する必要がない場合") + crlf
        + QStringLiteral("　　・ 新規利用のため継続するデータがない場合") + crlf
        + QStringLiteral("　　・「旧版Kolm-Chart Ver.4」のデータを継続使用しない場合") + crlf
        + QStringLiteral("　　・「Kolm-DB Ver.1」を使用している場合（自動継続）") + crlf + crlf
        + QStringLiteral("「旧版Kolm-Chartインポート」を表示し、実行しますか？");
    const int answer
        = platform::msgBox(question, platform::vbYesNo | platform::vbInformation, QStringLiteral("インポート確認"));
    if (answer == platform::vbYes) {
        if (!showToolWindow)
            return;
        // Tab 2 is the import from the older chart program.
        showToolWindow(2);
        bExitApp = 0;
        close();
        return;
    }
    gClinicCode->szClinicName = QStringLiteral("1");
    try {
        SaveClinicCode(gMemberNo);
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
}

void DFrmInput::LblHead_Click()
{
    platform::msgBox(QStringLiteral("    詳細バージョンは、") + QStringLiteral("Ver.") + GetAppVersionText()
            + QStringLiteral(" です。"),
        platform::vbOKOnly);
}

void DFrmInput::CmdImage_Click() { }

void DFrmInput::CmdStyleDRS071_Click() { }

// ---- Required fields ----------------------------------------------------------------

bool DFrmInput::CheckRequiredFields()
{
    // A number still being typed decides which patient is meant; a refused
    // one has had its message.
    if (!settlePatientNumber())
        return false;
    QWidget *fault = nullptr;
    QString text;
    QString title;
    if (CmbOutNo->currentIndex() < 0) {
        fault = CmbOutNo;
        text = QStringLiteral("患者番号を指定してください。");
        title = QStringLiteral("患者番号エラー");
    } else if (!typedExamDate().isValid()) {
        fault = TxtY;
        text = QStringLiteral("正しい検査日を入力してください。");
        title = QStringLiteral("検査日エラー");
    } else if (CmbStage->currentIndex() < 0) {
        fault = CmbStage;
        text = QStringLiteral("治療ステージを指定してください。");
        title = QStringLiteral("治療ステージエラー");
    } else {
        return true;
    }
    const bool nested = m_inRequiredCheck;
    m_inRequiredCheck = true;
    platform::msgBox(text, platform::vbOKOnly | platform::vbCritical, title);
    // A refused year is typed again, not added to.
    if (fault == TxtY)
        keysToField(TxtY);
    else
        fault->setFocus(Qt::OtherFocusReason);
    m_inRequiredCheck = nested;
    return false;
}

// ---- Helpers ------------------------------------------------------------------------

bool DFrmInput::askSaveChanges()
{
    return platform::msgBox(QStringLiteral("データが保存されていません。保存しますか？　　"),
               platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton1, QStringLiteral("確認"))
        == platform::vbYes;
}

qint32 DFrmInput::selectedItemData(const QComboBox *combo, qint32 fallback)
{
    const int index = combo->currentIndex();
    return index < 0 ? fallback : combo->itemData(index).toInt();
}

QDateTime DFrmInput::typedExamDate() const
{
    // The year is taken only whole: a short one would be read as 19xx or
    // 20xx, and two stray digits in the year box would move an examination
    // by decades without a word.
    const QString year = TxtY->text();
    if (year.size() != 4 || !std::all_of(year.cbegin(), year.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QDateTime();
    const std::optional<QDateTime> date
        = platform::cDate(TxtY->text() + QStringLiteral("/") + TxtM->text() + QStringLiteral("/") + TxtD->text());
    if (!date)
        return QDateTime();
    return QDateTime(date->date(), QTime(0, 0));
}

void DFrmInput::setDateBoxColor(quint32 bbggrr)
{
    for (QLineEdit *box : {TxtY, TxtM, TxtD}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, platform::vbColor(bbggrr));
        box->setPalette(p);
    }
}

void DFrmInput::setLabelColors(QLabel *label, quint32 fore, quint32 back)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, platform::vbColor(fore));
    p.setColor(QPalette::Window, platform::vbColor(back));
    label->setPalette(p);
}

quint32 DFrmInput::labelBackColor(const QLabel *label) const
{
    return platform::toVbColor(label->palette().color(QPalette::Window));
}

void DFrmInput::EndBloodMode()
{
    if (nBloodMode != 1)
        return;
    nBloodMode = 0;
    CmdBloodMode->setText(kBloodModeOff);
    CmdBloodMode->setBackColor(kBloodModeOffColor);
}

void DFrmInput::EndHainouMode()
{
    if (nHainouMode != 1)
        return;
    nHainouMode = 0;
    CmdHainouMode->setText(kHainouModeOff);
    CmdHainouMode->setBackColor(kHainouModeOffColor);
}
