/*
 * Puts a modal question with three buttons and leaves the answer as a number in the shared
 * gSiteChoice. Construction builds and wires the controls, then runs Form_Load, which presets the
 * cancelled answer and completes the message. Each button handler writes gSiteChoice before it
 * closes the dialog, so the caller reads the choice there once the dialog has ended. The static
 * lead-in text is read during construction, so it has to be set before the object is made.
 */
#include "DFrmMsgBoxBui.h"

#include "Common.h"
#include "State.h"
#include "VbCompat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString DFrmMsgBoxBui::szMsgBoxBuiMes;

namespace {

constexpr qint32 kAllSites = 201;
constexpr qint32 kSitesNotExamined = 200;
constexpr qint32 kCancelled = -999;

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    b->setMinimumHeight(32);
    return b;
}

} // namespace

DFrmMsgBoxBui::DFrmMsgBoxBui(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("部位指定"));
    auto *layout = new QVBoxLayout(this);
    LblMessage = new QLabel(QStringLiteral("入力する部位を指定してください。"), this);
    LblMessage->setObjectName(QStringLiteral("LblMessage"));
    LblMessage->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    LblMessage->setWordWrap(true);
    layout->addWidget(LblMessage);
    auto *buttons = new QHBoxLayout;
    CmdNonExam = button(QStringLiteral("CmdNonExam"), QStringLiteral("未検査部位のみ"), this);
    CmdAllExam = button(QStringLiteral("CmdAllExam"), QStringLiteral("すべての部位"), this);
    CmdCancel = button(QStringLiteral("CmdCancel"), QStringLiteral("キャンセル"), this);
    buttons->addWidget(CmdNonExam);
    buttons->addWidget(CmdAllExam);
    buttons->addWidget(CmdCancel);
    layout->addLayout(buttons);

    connect(CmdAllExam, &QPushButton::clicked, this, &DFrmMsgBoxBui::CmdAllExam_Click);
    connect(CmdNonExam, &QPushButton::clicked, this, &DFrmMsgBoxBui::CmdNonExam_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &DFrmMsgBoxBui::CmdCancel_Click);

    // Has to come last: it reads the text already in LblMessage and sizes the window to the
    // finished layout.
    Form_Load();
}

void DFrmMsgBoxBui::Form_Load()
{
    // Any way of closing other than the three buttons answers "cancelled".
    gSiteChoice = kCancelled;
    // The lead-in stays in szMsgBoxBuiMes afterwards, so the next dialog shows it again unless the
    // caller sets another.
    LblMessage->setText(platform::vbTrim(szMsgBoxBuiMes + LblMessage->text()));
    adjustSize();
    CenterForm(this);
    SetTopMost(this);
}

void DFrmMsgBoxBui::CmdAllExam_Click()
{
    gSiteChoice = kAllSites;
    accept();
}

void DFrmMsgBoxBui::CmdNonExam_Click()
{
    gSiteChoice = kSitesNotExamined;
    accept();
}

void DFrmMsgBoxBui::CmdCancel_Click()
{
    gSiteChoice = kCancelled;
    reject();
}
