/*
 * Compacts the database as the last act of the program, then ends the process. Show creates the
 * one window and runs Form_Load, which does the whole work before it returns: it checks the file,
 * makes up to ten tries and starts a countdown. Between steps it hands control to the event loop,
 * so the user can act on the window in the middle of the work. m_countingDown tells closeEvent
 * which phase it is in: before the countdown a close is refused, afterwards it ends the process
 * just as the last timer tick does.
 */
#include "DFrmCompact.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Color.h"
#include "Common.h"
#include "CompactMainDB.h"
#include "Process.h"
#include "State.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// Guarded pointer: it turns null by itself when the window is deleted, so current() never returns
// a dead window and Show can then build a new one.
QPointer<DFrmCompact> DFrmCompact::s_current;

namespace {

constexpr qint16 kTries = 10;

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    return l;
}

} // namespace

DFrmCompact::DFrmCompact(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DFrmCompact"));
    setWindowTitle(QStringLiteral("データベースの最適化中"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()
                          ->standardIcon(QStyle::SP_DriveHDIcon)
                          .pixmap(48, 48)
                          .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setAlignment(Qt::AlignTop);
    Image1->setContentsMargins(4, 4, 12, 4);
    top->addWidget(Image1);
    auto *texts = new QVBoxLayout;
    Label1[0] = label(QStringLiteral("Label1_0"), QStringLiteral("データベースの最適化を行っています。"), this);
    Label1[1] = label(QStringLiteral("Label1_1"), QStringLiteral("しばらくお待ちください。"), this);
    texts->addWidget(Label1[0]);
    texts->addWidget(Label1[1]);
    texts->addStretch();
    top->addLayout(texts, 1);
    layout->addLayout(top);

    Frame1 = new QGroupBox(QStringLiteral("現在の状況"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    auto *frameLayout = new QVBoxLayout(Frame1);
    LstStatus = new QListWidget(Frame1);
    LstStatus->setObjectName(QStringLiteral("LstStatus"));
    LstStatus->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    frameLayout->addWidget(LstStatus);
    layout->addWidget(Frame1, 1);

    // No interval yet: the timer does not tick until the load gives it one.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &DFrmCompact::Timer1_Timer);

    resize(440, 330);
}

// s_current is set before Form_Load runs, because the load processes events: a nested call finds
// the window and merely shows it instead of starting a second compaction.
DFrmCompact *DFrmCompact::Show()
{
    if (!s_current) {
        s_current = new DFrmCompact;
        s_current->Form_Load();
    } else {
        s_current->show();
    }
    return s_current;
}

DFrmCompact *DFrmCompact::current()
{
    return s_current;
}

void DFrmCompact::addStatus(const QString &line)
{
    LstStatus->addItem(line);
    // The newest line is always the one in view.
    LstStatus->setCurrentRow(LstStatus->count() - 1);
}

void DFrmCompact::Form_Load()
{
    CenterForm(this);
    Frame1->setAutoFillBackground(true);
    QPalette palette = Frame1->palette();
    palette.setColor(QPalette::Window, platform::vbColor(gFormBackColor));
    Frame1->setPalette(palette);
    // Shown and painted before the file check, which blocks the user interface.
    show();
    platform::doEvents();

    addStatus(QStringLiteral("最適化情報を取得しています。"));
    bool compacted = false;
    // A damaged file is not compacted: every try would fail on its pages.
    const bool damaged = MainDbFileDamaged();
    // The list tells the outcome: success on the first try leaves 4 lines, ten failures leave 1 +
    // 20 + 2 = 23, and a damaged file, which skips the loop, leaves 3.
    for (qint16 i = 1; !damaged && i <= kTries; ++i) {
        addStatus(QStringLiteral("最適化の準備をしています。(") + QString::number(i) + QStringLiteral(" 回目)"));
        platform::doEvents();
        platform::waitMs(2000);
        addStatus(QStringLiteral("最適化を実行しています。　(") + QString::number(i) + QStringLiteral(" 回目)"));
        platform::doEvents();
        if (CompactMainDB(i)) {
            compacted = true;
            break;
        }
    }
    // A failed compaction does not keep the program open: the countdown starts either way.
    if (!compacted) {
        addStatus(QStringLiteral("最適化できません。最適化せずに終了します。"));
        platform::doEvents();
    }
    addStatus(QStringLiteral("終了処理を行っています。"));
    platform::doEvents();

    nEndCount = 2;
    // Set after the last doEvents, so a close that arrives during the load is still refused.
    m_countingDown = true;
    Timer1->setInterval(1000);
    Timer1->start();
}

void DFrmCompact::Timer1_Timer()
{
    // Tested before the decrement, hence three ticks for a start value of 2: 2 to 1, 1 to 0, then
    // the end.
    if (nEndCount < 1) {
        Timer1->stop();
        platform::endProcess(0);
        return;
    }
    --nEndCount;
}

void DFrmCompact::closeEvent(QCloseEvent *event)
{
    // While the compaction runs the window stays: stopping midway would only
    // leave a half-written copy behind. Once the countdown runs, closing the
    // window is the end it was counting to.
    if (!m_countingDown) {
        event->ignore();
        return;
    }
    // Stopped first, so that no later tick ends the process a second time when endProcess returns,
    // as it does under a test handler.
    Timer1->stop();
    event->accept();
    platform::endProcess(0);
}
