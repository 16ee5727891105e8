#include "DFrmCalendar.h"

#include "Clock.h"
#include "Common.h"
#include "PlayVoice.h"
#include "State.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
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
    connect(MonthView, &QCalendarWidget::clicked, this, &DFrmCalendar::MonthView_DateClick);
    // A double click on a day (or Enter in the month view) confirms that day.
    connect(MonthView, &QCalendarWidget::activated, this, &DFrmCalendar::MonthView_DateDblClick);

    Form_Load();
}

void DFrmCalendar::Form_Load()
{
    adjustSize();
    CenterForm(this);
    // A caller that set no date yet gets today's month rather than the zero date.
    const QDate start = CalendarDate.isValid() ? CalendarDate.date() : platform::clock().now().date();
    MonthView->setSelectedDate(start);
    MonthView->setCurrentPage(start.year(), start.month());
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
