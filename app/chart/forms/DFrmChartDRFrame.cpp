/*
 * Builds the case bar at the top of the window and turns a patient number into a case on show. A
 * pick from the box, or leaving it with a listed number typed in, sets m_case; loadChosenCase then
 * empties the stage records, refills them and redraws the charts and the data sheet view. Database
 * errors are kept in m_loadFailure during loading and told afterwards by reportLoadFailure, once
 * the wait cursor is gone. buildFrame must run before Form_Load, which fills the box it creates.
 */
#include "DFrmChartDR.h"

#include "Color.h"
#include "Common.h"
#include "PlayVoice.h"
#include "Prompt.h"
#include "SheetPicture.h"
#include "State.h"
#include "WaitCursor.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    return label;
}

QLabel *field(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // The palette's white is painted only when the label fills its own background.
    label->setAutoFillBackground(true);
    label->setPalette(QPalette(Qt::white));
    label->setMinimumWidth(60);
    return label;
}

} // namespace

void DFrmChartDR::buildFrame()
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("FrameCase"));
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);

    CmbOutNo = new QComboBox(top);
    CmbOutNo->setObjectName(QStringLiteral("CmbOutNo"));
    CmbOutNo->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list as an entry with no
    // patient number behind it.
    CmbOutNo->setInsertPolicy(QComboBox::NoInsert);
    CmbOutNo->setMinimumWidth(70);
    LblOutNo = field(QStringLiteral("LblOutNo"), top);
    LblApplyNo = field(QStringLiteral("LblApplyNo"), top);
    TxtAppName = field(QStringLiteral("TxtAppName"), top);
    TxtAppName->setMinimumWidth(160);
    LstEntry = new QListWidget(top);
    LstEntry->setObjectName(QStringLiteral("LstEntry"));
    LstEntry->setFixedHeight(66);
    LstEntry->setMinimumWidth(220);
    BtnEnd = new QPushButton(QStringLiteral("終了"), top);
    BtnEnd->setObjectName(QStringLiteral("BtnEnd"));
    BtnEnd->setMinimumHeight(40);

    grid->addWidget(CmbOutNo, 0, 0);
    grid->addWidget(heading(QStringLiteral("患者番号"), top), 0, 1);
    grid->addWidget(LblOutNo, 0, 2);
    grid->addWidget(heading(QStringLiteral("症例番号"), top), 1, 1);
    grid->addWidget(LblApplyNo, 1, 2);
    grid->addWidget(heading(QStringLiteral("申請者氏名"), top), 0, 3);
    grid->addWidget(TxtAppName, 1, 3);
    grid->addWidget(heading(QStringLiteral("登録済一覧"), top), 0, 4);
    grid->addWidget(LstEntry, 1, 4, 2, 1);
    buildPrintButtons(top, grid);
    grid->addWidget(BtnEnd, 0, 6, 2, 1);
    grid->setColumnStretch(4, 1);
    // The cast is unchecked, so the window must already have a QVBoxLayout when this runs.
    static_cast<QVBoxLayout *>(layout())->addWidget(top);

    // A pick from the list loads the case; a typed number is taken when the
    // user leaves the box.
    connect(CmbOutNo, &QComboBox::activated, this, [this] { CmbOutNo_Click(); });
    // The box and its inner line edit are separate widgets, so both are watched for the loss of
    // focus.
    CmbOutNo->installEventFilter(this);
    CmbOutNo->lineEdit()->installEventFilter(this);
    connect(BtnEnd, &QPushButton::clicked, this, [this] { BtnEnd_Click(); });
}

// Per category a row: the chart sheet on paper and as PDF, then the data
// sheet; the blank form under the end button.
void DFrmChartDR::buildPrintButtons(QWidget *parent, QGridLayout *grid)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("FramePrint"));
    auto *buttons = new QGridLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    const QStringList categories
        = {QStringLiteral("専門医"), QStringLiteral("認定医"), QStringLiteral("認定歯科衛生士")};
    const auto make = [&](const QString &name, qint16 index, const QString &caption) {
        auto *button = new QPushButton(caption, panel);
        button->setObjectName(name + QStringLiteral("_%1").arg(index));
        return button;
    };
    // The index carries category and output together: row is the paper button and row + 3 its PDF
    // partner, so the second category has 1 and 4. The click handlers receive this same index.
    for (qint16 row = 0; row < 3; ++row) {
        buttons->addWidget(heading(categories[row], panel), row, 0);
        BtnPrintChart[row] = make(QStringLiteral("BtnPrintChart"), row, QStringLiteral("チャート印刷"));
        BtnPrintChart[row + 3] = make(QStringLiteral("BtnPrintChart"), row + 3, QStringLiteral("PDF出力"));
        BtnPrintData[row] = make(QStringLiteral("BtnPrintData"), row, QStringLiteral("検査データ印刷"));
        BtnPrintData[row + 3] = make(QStringLiteral("BtnPrintData"), row + 3, QStringLiteral("PDF出力"));
        buttons->addWidget(BtnPrintChart[row], row, 1);
        buttons->addWidget(BtnPrintChart[row + 3], row, 2);
        buttons->addWidget(BtnPrintData[row], row, 3);
        buttons->addWidget(BtnPrintData[row + 3], row, 4);
    }
    for (qint16 index = 0; index < 6; ++index) {
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        connect(BtnPrintChart[index], &QPushButton::clicked, this, [this, index] { BtnPrintChart_Click(index); });
        connect(BtnPrintData[index], &QPushButton::clicked, this, [this, index] { BtnPrintData_Click(index); });
    }
    grid->addWidget(panel, 0, 5, 3, 1);

    BtnBlankPrint = new QPushButton(QStringLiteral("ブランク印刷"), parent);
    BtnBlankPrint->setObjectName(QStringLiteral("BtnBlankPrint"));
    grid->addWidget(BtnBlankPrint, 2, 6);
    connect(BtnBlankPrint, &QPushButton::clicked, this, [this] { BtnBlankPrint_Click(); });
}

bool DFrmChartDR::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == CmbOutNo || watched == CmbOutNo->lineEdit())) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The list dropping down or another window taking the focus is no
        // leaving of the box.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !CmbOutNo->hasFocus())
            CmbOutNo_Validate();
    }
    // The event is only observed: it is passed on, so the box still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

// A patientId of -1 opens the window with no case chosen, and so does a number that is not in the
// list.
void DFrmChartDR::Form_Load(qint32 patientId)
{
    setEnabled(false);
    PlaceFormTop(this);
    SSTab1->setAutoFillBackground(true);
    SSTab1->setPalette(QPalette(platform::vbColor(gFormBackColor)));
    {
        WaitCursor wait;
        show();

        CmbOutNo->clear();
        // Each entry carries its number as data, because position and number differ: 98 stands at
        // index 30.
        for (int i = 1; i <= 30; ++i)
            CmbOutNo->addItem(QString::number(i), i);
        CmbOutNo->addItem(QStringLiteral("98"), 98);
        CmbOutNo->addItem(QStringLiteral("99"), 99);
        // Adding the first entry to an empty box selects it, so the selection is taken back to
        // leave no patient chosen.
        CmbOutNo->setCurrentIndex(-1);
        CmbOutNo->setEditText(QString());

        if (patientId != -1) {
            const int index = CmbOutNo->findData(patientId);
            if (index >= 0) {
                CmbOutNo->setCurrentIndex(index);
                // The click handler would show its message while this function's wait cursor is
                // still up. The flag holds it back until the call at the end, after the cursor's
                // scope has closed.
                m_opening = true;
                CmbOutNo_Click();
                m_opening = false;
            }
        }
        TxtAppName->clear();
        SSTab1->setCurrentIndex(0);
    }
    setEnabled(true);
    reportLoadFailure();
}

void DFrmChartDR::CmbOutNo_Click()
{
    // Without a selected entry the case on show stays as it is.
    if (CmbOutNo->currentIndex() < 0)
        return;
    {
        WaitCursor wait;
        LblOutNo->setText(CmbOutNo->currentText());
        m_case = CmbOutNo->currentData().toInt();
        loadChosenCase();
    }
    // While the window opens the message waits for the normal pointer.
    if (!m_opening)
        reportLoadFailure();
}

void DFrmChartDR::loadChosenCase()
{
    // Nothing of the case shown before may stay on show or reach the sheets,
    // whichever read fails below.
    for (TStageData &stage : tStage)
        stage.Reset();
    LstEntry->clear();
    for (QLabel *caption : LblStage)
        caption->clear();
    LblApplyNo->clear();

    // Each read on its own: a patient row that cannot be read must not hide
    // the examinations. The first failure is told once.
    m_loadFailure.reset();
    // Only database errors are held here; any other exception leaves loadChosenCase at once.
    const auto attempt = [this](const auto &read) {
        try {
            read();
        } catch (const platform::DbError &error) {
            if (!m_loadFailure)
                m_loadFailure = error;
        }
    };
    attempt([this] {
        // This read hands its error back through a parameter instead of throwing. It is thrown
        // here so that attempt records it like the others, after any label that was returned has
        // been shown.
        std::optional<platform::DbError> rowError;
        if (const auto label = ReadCasePatient(m_case, &rowError))
            LblApplyNo->setText(*label);
        if (rowError)
            throw *rowError;
    });
    attempt([this] {
        const ExamListText list = ReadExamList(m_case);
        // Bounded by both counts, so a shorter list leaves the remaining captions cleared and a
        // longer one does not run past the slots.
        for (int slot = 0; slot < list.szStageCaptions.size() && slot < StageSlotCount; ++slot)
            LblStage[slot]->setText(list.szStageCaptions[slot]);
        LstEntry->addItems(list.szEntryLines);
    });
    // The records keep what was read of this case up to a failure.
    attempt([this] { ReadStageData(m_case, tStage); });
    // A complete load forgets the earlier failure, so if the same case fails again later, it is
    // told again.
    if (!m_loadFailure)
        m_failedCase.reset();
    // Drawn after a failed read too: the records were reset above, so the charts show whatever was
    // read of this case and nothing of the previous one.
    DrawChartHalves();
    // The preview follows the case on show.
    DrawDataSheetView();
}

void DFrmChartDR::reportLoadFailure()
{
    if (!m_loadFailure)
        return;
    const platform::DbError error = *m_loadFailure;
    // Taken out before the message opens, so another call meanwhile finds nothing left to tell.
    m_loadFailure.reset();
    // Leaving the case box loads the case again; its failure is told once.
    if (m_failedCase == m_case)
        return;
    m_failedCase = m_case;
    platform::msgBox(QStringLiteral("患者番号 ") + LblOutNo->text()
            + QStringLiteral(" のデータの一部を読み込めませんでした。\r\n\r\nエラー発生: ")
            + QString::number(error.number) + QStringLiteral("\r\n\r\n") + error.description,
        platform::vbExclamation, platform::appTitle());
}

void DFrmChartDR::CmbOutNo_Validate()
{
    // The message below can move the focus and bring the filter back here; the flag stops a second
    // check from starting inside the first.
    if (m_inValidate)
        return;
    const QString text = CmbOutNo->currentText().trimmed();
    if (text.isEmpty())
        return;
    m_inValidate = true;
    bool ok = false;
    // The text is compared as a number, so "05" and "5.0" both find patient 5, while "5.5" finds
    // none. Text that is no number skips the search and ends in the range message.
    const double number = text.toDouble(&ok);
    int found = -1;
    for (int i = 0; ok && i < CmbOutNo->count(); ++i) {
        if (CmbOutNo->itemData(i).toInt() == number) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        CmbOutNo->setCurrentIndex(found);
        // Setting the index in code does not emit activated, so the load is started by hand.
        CmbOutNo_Click();
    } else {
        // The rejected text stays in the box, and m_case and the case on show are unchanged.
        platform::msgBox(QStringLiteral("患者番号が範囲外です。再入力してください。"), platform::vbCritical,
            QStringLiteral("範囲外エラー"));
    }
    m_inValidate = false;
}

void DFrmChartDR::BtnEnd_Click()
{
    // Disabled first, so no further click or key reaches the controls while the window is closing.
    setEnabled(false);
    PlayVoice(QStringLiteral("warp.wav"));
    close();
}
