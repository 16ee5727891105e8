/*
 * Keeps at most one current notice window, with its text and lifetime handed over in two static
 * fields. The constructor builds the labels and timer, then reads both fields once through
 * Form_Load. Timer expiry, Unload() and a close by the user all end in closeEvent, which resets
 * the fields for the next notice.
 */
#include "DFrmMessageS.h"

#include "FormLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

QString DFrmMessageS::szMessage;
qint32 DFrmMessageS::nInterval = 0;
// A QPointer turns null by itself if the window is destroyed, so Show() and Unload() never follow
// a dangling pointer.
QPointer<DFrmMessageS> DFrmMessageS::s_current;

namespace {

constexpr int kDefaultInterval = 60000;
constexpr int kLongestInterval = 65535; // the most the window's timer takes

} // namespace

DFrmMessageS::DFrmMessageS(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // Unloading frees the window, as the work that showed it goes on without it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("準備中"));
    auto *layout = new QVBoxLayout(this);
    LblMessage = new QLabel(this);
    LblMessage->setObjectName(QStringLiteral("LblMessage"));
    LblMessage->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 11));
    LblMessage->setAlignment(Qt::AlignCenter);
    LblMessage->setWordWrap(true);
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    layout->addWidget(LblMessage);
    layout->addWidget(LblStatus);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kDefaultInterval);
    connect(Timer1, &QTimer::timeout, this, &DFrmMessageS::Timer1_Timer);
    resize(400, 120);
    Form_Load();
}

DFrmMessageS *DFrmMessageS::Show()
{
    // With a notice already open, newly set szMessage and nInterval are not read.
    if (!s_current)
        s_current = new DFrmMessageS;
    s_current->show();
    return s_current;
}

void DFrmMessageS::Unload()
{
    if (s_current)
        s_current->close();
}

DFrmMessageS *DFrmMessageS::current()
{
    return s_current;
}

void DFrmMessageS::Form_Load()
{
    CenterForm(this);
    SetTopMost(this);
    LblMessage->setText(szMessage);
    if (nInterval == -1) {
        Timer1->stop();
        return;
    }
    // For example, 0 gives 60000, 3000 stays 3000 and 70000 is cut to 65535; -1 has already
    // returned above.
    Timer1->setInterval(nInterval < 1 ? kDefaultInterval : qMin(nInterval, kLongestInterval));
    Timer1->start();
}

void DFrmMessageS::Timer1_Timer()
{
    Timer1->stop();
    close();
}

void DFrmMessageS::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
    // A new notice may be shown at once, before this one is deleted.
    if (s_current == this)
        s_current = nullptr;
}

void DFrmMessageS::Form_Unload()
{
    Timer1->stop();
    // Values for a following notice must be set after this one closes, or they are wiped here.
    szMessage.clear();
    nInterval = 0;
}
