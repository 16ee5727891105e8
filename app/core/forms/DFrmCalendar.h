#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

// The date picker: starts from CalendarDate and, after OK, leaves the date
// picked there. Shown modally; Cancel and the close box leave CalendarDate as
// it was.
class DFrmCalendar : public QDialog
{
    Q_OBJECT
public:
    explicit DFrmCalendar(QWidget *parent = nullptr);

    QCalendarWidget *MonthView = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    void BtnOK_Click();
    void BtnCancel_Click();
    void MonthView_DateClick(QDate date);
    void MonthView_DateDblClick();

private:
    void Form_Load();
};
