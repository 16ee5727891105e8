#include "DFrmImport.h"

#include "ADODBMain.h"
#include "ColorfulButton.h"
#include "Color.h"
#include "Common.h"
#include "DFrmInput.h"
#include "DesktopOpen.h"
#include "ListClick.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "State.h"
#include "ToolLinks.h"
#include "TextFileWindow.h"
#include "UpdaterSwap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Layout of the frame in pixels (15 twips each).
constexpr QSize kClientSize(1017, 704);
constexpr QRect kTabRect(1, 1, 1015, 656);
constexpr QRect kLblMesRect(48, 672, 217, 23);
constexpr QRect kCmdEndRect(416, 660, 195, 40);
constexpr QRect kCmdSaveRect(856, 660, 131, 40);

ColorfulButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new ColorfulButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

std::array<DFrmImport::TabHooks, 7> DFrmImport::tabHooks;
std::function<void()> DFrmImport::showEntryWindow;

DFrmImport::DFrmImport(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kolm-Chart-DB"));
    buildFrame();
    connectQuestionnaire();
    for (int tab = 0; tab < int(tabHooks.size()); ++tab) {
        if (tabHooks[tab].build)
            tabHooks[tab].build(*this, TabPage[tab]);
    }
    watchKeysAndFocus();
}

DFrmImport::~DFrmImport() = default;

void DFrmImport::buildFrame()
{
    setFixedSize(kClientSize);
    SSTabTool = new QTabWidget(this);
    SSTabTool->setObjectName(QStringLiteral("SSTabTool"));
    SSTabTool->setGeometry(kTabRect);
    const QStringList captions = {QStringLiteral("追加情報"), QStringLiteral("提出用ファイル作成"),
        QStringLiteral("旧版Kolm-Chartインポート"), QStringLiteral("データの管理"), QStringLiteral("Dentavo インポート"),
        QStringLiteral("操作マニュアル他"), QStringLiteral("バージョンアップ")};
    for (int tab = 0; tab < int(TabPage.size()); ++tab) {
        TabPage[tab] = new QWidget(SSTabTool);
        TabPage[tab]->setObjectName(QStringLiteral("TabPage%1").arg(tab));
        SSTabTool->addTab(TabPage[tab], captions[tab]);
    }
    buildQuestionnaire(TabPage[TabPatientAdd]);

    auto *submit = new QVBoxLayout(TabPage[TabSubmit]);
    CmdLogKolmDB = makeButton(QStringLiteral("CmdLogKolmDB"), QStringLiteral("ログ表示"), TabPage[TabSubmit]);
    CmdLogKolmDB->setFixedSize(120, 30);
    submit->addStretch();
    submit->addWidget(CmdLogKolmDB, 0, Qt::AlignLeft);

    auto *manual = new QVBoxLayout(TabPage[TabManual]);
    manual->setContentsMargins(40, 40, 40, 40);
    manual->setSpacing(20);
    CmdManual = makeButton(QStringLiteral("CmdManual"), QStringLiteral("操作マニュアル"), TabPage[TabManual]);
    CmdFAQ = makeButton(QStringLiteral("CmdFAQ"), QStringLiteral("よくある質問  （Webに接続します）"), TabPage[TabManual]);
    for (ColorfulButton *button : {CmdManual, CmdFAQ}) {
        button->setFixedSize(300, 40);
        manual->addWidget(button, 0, Qt::AlignLeft);
    }
    manual->addStretch();

    LblMes = new QLabel(QStringLiteral("初診時のみ入力可能"), this);
    LblMes->setObjectName(QStringLiteral("LblMes"));
    LblMes->setGeometry(kLblMesRect);
    CmdEnd = makeButton(QStringLiteral("CmdEnd"), QStringLiteral("入力画面に戻る"), this);
    CmdEnd->setGeometry(kCmdEndRect);
    CmdSave = makeButton(QStringLiteral("CmdSave"), QStringLiteral("保　存"), this);
    CmdSave->setGeometry(kCmdSaveRect);

    connect(CmdEnd, &QPushButton::clicked, this, &DFrmImport::CmdEnd_Click);
    connect(CmdSave, &QPushButton::clicked, this, &DFrmImport::CmdSave_Click);
    connect(CmdManual, &QPushButton::clicked, this, &DFrmImport::CmdManual_Click);
    connect(CmdFAQ, &QPushButton::clicked, this, &DFrmImport::CmdFAQ_Click);
    connect(CmdLogKolmDB, &QPushButton::clicked, this, &DFrmImport::CmdLogKolmDB_Click);
    connect(SSTabTool, &QTabWidget::currentChanged, this, [this] {
        // Choosing the start tab is part of the load, not a change of the user's.
        if (!m_loading)
            SSTabTool_Click();
    });
}

void DFrmImport::Show()
{
    Form_Load();
    show();
}

// ---- Load, tab change ----------------------------------------------------------------

void DFrmImport::Form_Load()
{
    m_loading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PlaceFormTop(this);
    QPalette back = SSTabTool->palette();
    back.setColor(QPalette::Window, platform::vbColor(gFormBackColor));
    SSTabTool->setPalette(back);
    SSTabTool->setAutoFillBackground(true);
    SSTabTool->setTabEnabled(TabSiblingImport, gLinkDbKind != 0);

    ShowPatientAdd();

    for (int tab = TabSubmit; tab < int(tabHooks.size()); ++tab) {
        if (!tabHooks[tab].load)
            continue;
        if (tab == TabSiblingImport && gLinkDbKind < 1)
            continue;
        tabHooks[tab].load(*this);
    }

    if (gnTabNo >= 0)
        SSTabTool->setCurrentIndex(gnTabNo);
    else
        SSTabTool->setCurrentIndex(SSTabTool->isTabEnabled(TabPatientAdd) ? TabPatientAdd : TabSubmit);
    // Follows the questionnaire's enabling, not the tab on show: a start on
    // another tab keeps both until the first change of tab.
    const bool questionnaire = SSTabTool->isTabEnabled(TabPatientAdd);
    CmdSave->setVisible(questionnaire);
    LblMes->setVisible(questionnaire);
    QApplication::restoreOverrideCursor();
    m_loading = false;
}

void DFrmImport::SSTabTool_Click()
{
    // A questionnaire box left for another tab is checked before that tab is
    // set up; a refusal has brought the questionnaire back.
    if (!CheckBoxBeingLeft())
        return;
    const int tab = SSTabTool->currentIndex();
    CmdSave->setVisible(tab == TabPatientAdd);
    LblMes->setVisible(tab == TabPatientAdd);
    if (tab >= 0 && tab < int(tabHooks.size()) && tabHooks[tab].selected)
        tabHooks[tab].selected(*this);
    if (tab == TabVersionUp)
        SwapInNewUpdater(platform::programFolder());
}

// ---- Closing ---------------------------------------------------------------------------

void DFrmImport::CmdEnd_Click()
{
    if (!confirmClose())
        return;
    m_closeConfirmed = true;
    close();
    m_closeConfirmed = false;
}

bool DFrmImport::confirmClose()
{
    // The title bar's close and Alt+F4 take no focus from the box: its text
    // is checked here as leaving it would, before the question on saving.
    if (!CheckBoxBeingLeft())
        return false;
    const bool keepOpen = !AskSaveQuestionnaire();
    const int tab = SSTabTool->currentIndex();
    if (tab >= 0 && tab < int(tabHooks.size()) && tabHooks[tab].closing)
        tabHooks[tab].closing(*this);
    return !keepOpen;
}

void DFrmImport::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The title bar's close goes the close button's road: typed answers are
    // offered for saving rather than dropped without a word.
    if (!m_closeConfirmed) {
        if (m_confirmingClose) {
            event->ignore();
            return;
        }
        m_confirmingClose = true;
        const bool goes = confirmClose();
        m_confirmingClose = false;
        if (!goes) {
            event->ignore();
            return;
        }
    }
    event->accept();
    m_closing = true;
    Form_Unload();
}

void DFrmImport::Form_Unload()
{
    if (showEntryWindow)
        showEntryWindow();
}

// ---- Links -------------------------------------------------------------------------------

void DFrmImport::CmdManual_Click()
{
    // A manual that is missing, or that nothing here can show, is told with
    // its path, so the user knows where to look.
    const QString manual = platform::appFile(ManualFileName);
    platform::openForUser(QUrl::fromLocalFile(manual),
        QStringLiteral("操作マニュアルを開けませんでした。") + QStringLiteral("\r\n\r\n") + manual,
        QStringLiteral("ファイルを開けません"));
}

void DFrmImport::CmdFAQ_Click()
{
    const QString address = FaqAddress();
    if (address.isEmpty()) {
        platform::msgBox(QStringLiteral("よくある質問のWebページのアドレスが設定されていません。"),
            platform::vbOKOnly | platform::vbExclamation, QStringLiteral("よくある質問"));
        return;
    }
    platform::openForUser(QUrl::fromUserInput(address),
        QStringLiteral("よくある質問のWebページを開けませんでした。") + QStringLiteral("\r\n\r\n") + address,
        QStringLiteral("Webページを開けません"));
}

void DFrmImport::CmdLogKolmDB_Click()
{
    const QString log = platform::appFile(UploadLogFileName);
    if (CheckFile(log)) {
        // Shown by the program itself: the log is CP932, which the desktop's
        // editors need not read.
        platform::showTextFile(log,
            QStringLiteral("ログファイルを開けませんでした。") + QStringLiteral("\r\n\r\n") + log,
            QStringLiteral("ファイルを開けません"), this);
        return;
    }
    platform::msgBox(QStringLiteral("ログファイルが見つかりません。") + QStringLiteral("\r\n\r\n") + log,
        platform::vbOKOnly | platform::vbExclamation, QStringLiteral("ファイルなし"));
}

// ---- Keys and focus -----------------------------------------------------------------------

void DFrmImport::watchKeysAndFocus()
{
    // The window sees every key before the control with the focus does.
    installEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
    }
}

bool DFrmImport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on as Tab does and reaches no control.
            focusNextPrevChild(true);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return QWidget::eventFilter(watched, event);
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box || !numberEntryBoxes().contains(box))
        return QWidget::eventFilter(watched, event);
    // The window turning active again (after a message) or a list's pop-up
    // closing is no move of the user's; and the focus handed back by a check
    // runs no further check, or two boxes could bounce a message between them.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_inFocusCheck)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        EntryBox_GotFocus(box);
    } else {
        // Checked once the focus has settled on its new place, so that the
        // check may move it back and speak to the user.
        m_pendingFocusCheck = box;
        QTimer::singleShot(0, this, [this, box] {
            if (m_pendingFocusCheck == box)
                runPendingFocusCheck();
        });
    }
    return QWidget::eventFilter(watched, event);
}

bool DFrmImport::runPendingFocusCheck()
{
    QLineEdit *box = m_pendingFocusCheck;
    m_pendingFocusCheck = nullptr;
    return !box || EntryBox_LostFocus(box);
}

bool DFrmImport::CheckBoxBeingLeft()
{
    // A check handing the focus back is already under way.
    if (m_inFocusCheck)
        return true;
    if (!runPendingFocusCheck())
        return false;
    // The box that still holds the window's focus is left by this road too,
    // whether or not the window is active (the focus stays with it then).
    auto *box = qobject_cast<QLineEdit *>(focusWidget());
    if (!box || !box->isEnabled() || !numberEntryBoxes().contains(box))
        return true;
    return EntryBox_LostFocus(box);
}

bool DFrmImport::CheckEntryBoxes()
{
    // A refusal is still handing the focus back: nothing is stored meanwhile.
    if (m_inFocusCheck)
        return false;
    if (!CheckBoxBeingLeft())
        return false;
    // A refused text stays in its box until it is corrected, and the box is
    // checked again as it is left; a save takes no text on trust all the
    // same. The birth month is not stored as typed: the save's own check
    // speaks of it.
    for (QLineEdit *box : numberEntryBoxes()) {
        if (box == TxtBirthDay || !box->isEnabled())
            continue;
        if (!EntryBox_LostFocus(box))
            return false;
    }
    return true;
}

void DFrmImport::holdFocusIn(QLineEdit *box)
{
    m_inFocusCheck = true;
    box->setFocus(Qt::OtherFocusReason);
    EntryBox_GotFocus(box);
    m_inFocusCheck = false;
    // The road that left the box goes on once the refusal returns: a tab
    // control switched by Ctrl+Tab gives its bar the focus of a window that
    // the message left inactive. Once that road has ended the box has the
    // focus again, so that the window's reactivation brings it back there.
    QTimer::singleShot(0, this, [this, held = QPointer<QLineEdit>(box)] {
        if (!held || !held->isEnabled())
            return;
        m_inFocusCheck = true;
        if (focusWidget() != held)
            held->setFocus(Qt::OtherFocusReason);
        EntryBox_GotFocus(held);
        m_inFocusCheck = false;
    });
}
