#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

// The date picker: starts from CalendarDate and, after OK, leaves the date
// picked there. Shown modally; Cancel and the close box leave CalendarDate as
// it was.
class DFrmCalendar : public QDialog
{
    Q_OBJECT
public:
    explicit DFrmCalendar(QWidget *parent = nullptr);

    QCalendarWidget *MonthView = nullptr;
    // The month view's own title line, as a Japanese system shows it: "2023年4月".
    QToolButton *BtnPrevMonth = nullptr;
    QLabel *LblMonth = nullptr;
    QToolButton *BtnNextMonth = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    void BtnOK_Click();
    void BtnCancel_Click();
    void MonthView_DateClick(QDate date);
    void MonthView_DateDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void showMonthTitle(int year, int month);
};
