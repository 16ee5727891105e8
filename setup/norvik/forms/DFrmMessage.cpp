/*
 * Shows a small window whose row of squares grows on a timer, a sign of activity and not of
 * progress. The constructor only builds it; Form_Load must be called to centre it and start the
 * timer, and closing it stops the timer.
 */
#include "DFrmMessage.h"

#include "Clock.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSquares = QStringLiteral("■■");
constexpr int kLongestMeter = 24;
constexpr int kTickMs = 250;

} // namespace

DFrmMessage::DFrmMessage(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("コンポーネント登録"));
    LblMessage = new QLabel(QStringLiteral("コンポーネントを登録しています。"), this);
    LblMeter = new QLabel(this);
    // Reserves room for the longest meter, so the size fixed below still fits when it grows.
    LblMeter->setMinimumWidth(LblMeter->fontMetrics().horizontalAdvance(QString(kLongestMeter, QChar(0x25A0))));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblMessage);
    layout->addWidget(LblMeter);
    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, &DFrmMessage::Timer1_Timer);
    setFixedSize(sizeHint());
}

void DFrmMessage::Form_Load()
{
    CenterWindow(this);
    LblMeter->setText(kSquares);
    Timer1->setInterval(kTickMs);
    Timer1->start();
}

void DFrmMessage::Timer1_Timer()
{
    QString meter = LblMeter->text() + kSquares;
    // The meter grows by two squares, from 2 to 24; 26 would be too long, so it restarts at 2.
    if (meter.size() > kLongestMeter)
        meter = kSquares;
    LblMeter->setText(meter);
    Timer1->setInterval(kTickMs);
    platform::doEvents();
}

void DFrmMessage::Form_Unload()
{
    Timer1->stop();
}

void DFrmMessage::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void CenterWindow(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The screen's own origin is added so that the window stays on its screen when several are
    // joined.
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}
