#include "DFrmCalendar.h"

#include "Clock.h"
#include "Common.h"
#include "PlayVoice.h"
#include "Prompt.h"
#include "State.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DFrmCalendar::DFrmCalendar(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("日付入力"));
    auto *layout = new QVBoxLayout(this);
    MonthView = new QCalendarWidget(this);
    MonthView->setObjectName(QStringLiteral("MonthView"));
    // Week numbers would only add a column of numbers that read like days.
    MonthView->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthView->setGridVisible(true);
    // Qt's title line puts the month before the year ("4月 2023"); a Japanese
    // calendar reads year then month, so the window draws its own.
    MonthView->setNavigationBarVisible(false);
    // A date is picked, never typed: values typed on for the grid behind
    // would otherwise open the month view's date editor and become a date.
    MonthView->setDateEditEnabled(false);
    auto *title = new QHBoxLayout;
    BtnPrevMonth = new QToolButton(this);
    BtnPrevMonth->setObjectName(QStringLiteral("BtnPrevMonth"));
    BtnPrevMonth->setArrowType(Qt::LeftArrow);
    BtnPrevMonth->setAutoRaise(true);
    LblMonth = new QLabel(this);
    LblMonth->setObjectName(QStringLiteral("LblMonth"));
    LblMonth->setAlignment(Qt::AlignCenter);
    BtnNextMonth = new QToolButton(this);
    BtnNextMonth->setObjectName(QStringLiteral("BtnNextMonth"));
    BtnNextMonth->setArrowType(Qt::RightArrow);
    BtnNextMonth->setAutoRaise(true);
    title->addWidget(BtnPrevMonth);
    title->addWidget(LblMonth, 1);
    title->addWidget(BtnNextMonth);
    layout->addLayout(title);
    layout->addWidget(MonthView);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    connect(BtnOK, &QPushButton::clicked, this, &DFrmCalendar::BtnOK_Click);
    connect(BtnCancel, &QPushButton::clicked, this, &DFrmCalendar::BtnCancel_Click);
    connect(BtnPrevMonth, &QToolButton::clicked, MonthView, &QCalendarWidget::showPreviousMonth);
    connect(BtnNextMonth, &QToolButton::clicked, MonthView, &QCalendarWidget::showNextMonth);
    connect(MonthView, &QCalendarWidget::currentPageChanged, this, &DFrmCalendar::showMonthTitle);
    connect(MonthView, &QCalendarWidget::clicked, this, &DFrmCalendar::MonthView_DateClick);
    // A double click on a day (or Enter in the month view) confirms that day.
    connect(MonthView, &QCalendarWidget::activated, this, &DFrmCalendar::MonthView_DateDblClick);

    // Nor do such values press OK or キャンセル, or move the day.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    Form_Load();
}

bool DFrmCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
        || event->type() == QEvent::ShortcutOverride) {
        if (platform::TypeAheadKeys::isValueKey(*static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DFrmCalendar::Form_Load()
{
    adjustSize();
    CenterForm(this);
    // A caller that set no date yet gets today's month rather than the zero date.
    const QDate start = CalendarDate.isValid() ? CalendarDate.date() : platform::clock().now().date();
    MonthView->setSelectedDate(start);
    MonthView->setCurrentPage(start.year(), start.month());
    showMonthTitle(MonthView->yearShown(), MonthView->monthShown());
}

void DFrmCalendar::showMonthTitle(int year, int month)
{
    LblMonth->setText(QStringLiteral("%1年%2月").arg(year).arg(month));
}

void DFrmCalendar::BtnOK_Click()
{
    PlayVoice(QStringLiteral("click1.wav"));
    CalendarDate = QDateTime(MonthView->selectedDate(), QTime(0, 0));
    accept();
}

void DFrmCalendar::BtnCancel_Click()
{
    PlayVoice(QStringLiteral("click1.wav"));
    reject();
}

void DFrmCalendar::MonthView_DateClick(QDate)
{
    // Enter then confirms the day just clicked.
    BtnOK->setFocus();
}

void DFrmCalendar::MonthView_DateDblClick()
{
    BtnOK_Click();
}
