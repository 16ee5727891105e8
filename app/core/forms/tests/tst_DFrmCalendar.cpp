/*
 * Tests the calendar dialog from opening to answer, with the shared CalendarDate as both its input
 * and its output. Each test sets CalendarDate before it constructs the dialog, since the opening
 * date is taken from there. Tests that need a running dialog queue a script on FakePrompt;
 * execDialog then runs the script, which shows the window, sends mouse and key events and returns
 * the dialog's result. dayCell and monthViewport find the places to click inside Qt's calendar
 * widget.
 */
#include "DFrmCalendar.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Locale.h"
#include "Prompt.h"
#include "State.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace platform;

namespace {

// Where a day of the month shown is drawn in the month view; days of the
// neighbouring months shown around it are skipped.
QPoint dayCell(QCalendarWidget *calendar, int day)
{
    // This is the object name Qt gives its inner table, not one set by the program. If the lookup
    // fails, the helper returns a null point.
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return {};
    QAbstractItemModel *model = view->model();
    bool inMonth = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            bool isNumber = false;
            const int shown = model->data(index, Qt::DisplayRole).toInt(&isNumber);
            // The weekday names in the grid's heading are no numbers and are passed over here.
            if (!isNumber)
                continue;
            // Cells before the first 1 belong to the previous month. February 2024, with weeks
            // from Sunday, starts with 28 29 30 31 1 2 3, so asking for 29 skips the January cell
            // and finds the one in February. The scan stops at the first match, ahead of the same
            // number in the following month.
            if (shown == 1)
                inMonth = true;
            if (inMonth && shown == day)
                return view->visualRect(index).center();
        }
    }
    return {};
}

QWidget *monthViewport(QCalendarWidget *calendar)
{
    // An item view receives its mouse events on the viewport, and the points from dayCell are in
    // viewport coordinates.
    return calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"))->viewport();
}

enum Way { OkButton, ClickThenEnter, DoubleClick, CancelButton, Escape, CloseBox };

} // namespace

// Lets QTest carry a Way through addColumn and QFETCH, which store their values in the meta-type
// system.
Q_DECLARE_METATYPE(Way)

class tst_DFrmCalendar : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so every dialog below is built with the
    // Japanese set-up in place.
    void initTestCase()
    {
        // As the program starts: Japanese texts and a Japanese (Japan) locale.
        installJapaneseUi(*qApp);
    }

    void opensOnTheCallersDate()
    {
        FakePrompt prompt;
        // A leap day, so a dialog that rebuilt the date with the wrong year or month length would
        // show up here.
        CalendarDate = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        DFrmCalendar dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("日付入力"));
        QCOMPARE(dialog.MonthView->selectedDate(), QDate(2024, 2, 29));
        QCOMPARE(dialog.MonthView->yearShown(), 2024);
        QCOMPARE(dialog.MonthView->monthShown(), 2);
        QCOMPARE(dialog.BtnOK->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.BtnCancel->text(), QStringLiteral("キャンセル"));
    }

    void readsAsOnAJapaneseSystem()
    {
        FakePrompt prompt;
        CalendarDate = QDateTime(QDate(2023, 4, 18), QTime(0, 0));
        DFrmCalendar dialog;
        QCOMPARE(dialog.LblMonth->text(), QStringLiteral("2023年4月"));
        // Weeks run from Sunday, with the days' one-character names.
        auto *view = dialog.MonthView->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QStringList header;
        for (int column = 0; column < view->model()->columnCount(); ++column) {
            // Row 0 of the calendar's model holds the weekday names; empty cells are left out, so
            // that only real names are joined.
            const QString name = view->model()->data(view->model()->index(0, column)).toString();
            if (!name.isEmpty())
                header.append(name);
        }
        QCOMPARE(header.join(QLatin1Char(' ')), QStringLiteral("日 月 火 水 木 金 土"));
        // The title follows the month shown, by its own arrows and by the month view.
        QTest::mouseClick(dialog.BtnPrevMonth, Qt::LeftButton);
        QCOMPARE(dialog.LblMonth->text(), QStringLiteral("2023年3月"));
        // Two steps from March pass through the starting month and reach May, which shows that the
        // arrows count from the month shown and not from the selected day.
        QTest::mouseClick(dialog.BtnNextMonth, Qt::LeftButton);
        QTest::mouseClick(dialog.BtnNextMonth, Qt::LeftButton);
        QCOMPARE(dialog.LblMonth->text(), QStringLiteral("2023年5月"));
        dialog.MonthView->setCurrentPage(2024, 12);
        QCOMPARE(dialog.LblMonth->text(), QStringLiteral("2024年12月"));
        QCOMPARE(dialog.MonthView->selectedDate(), QDate(2023, 4, 18)); // paging picks no day
    }

    void noDateYetOpensOnToday()
    {
        // Fixes today at 7 November 2023, so the expected date does not depend on the day the test
        // runs.
        FakeClock clock(QDateTime(QDate(2023, 11, 7), QTime(8, 0)));
        CalendarDate = QDateTime();
        DFrmCalendar dialog;
        QCOMPARE(dialog.MonthView->selectedDate(), QDate(2023, 11, 7));
    }

    void answer_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("result");
        QTest::addColumn<QDateTime>("expected");
        // The time of 14:30 tells the outcomes apart: a confirmed day comes back at 0:00, while a
        // cancelled dialog must leave the date and its time untouched.
        const QDateTime start(QDate(2024, 2, 29), QTime(14, 30));
        const QDateTime picked(QDate(2024, 2, 15), QTime(0, 0));
        QTest::newRow("click, OK") << OkButton << int(QDialog::Accepted) << picked;
        QTest::newRow("click, Enter") << ClickThenEnter << int(QDialog::Accepted) << picked;
        QTest::newRow("double click") << DoubleClick << int(QDialog::Accepted) << picked;
        QTest::newRow("click, cancel") << CancelButton << int(QDialog::Rejected) << start;
        QTest::newRow("click, Esc") << Escape << int(QDialog::Rejected) << start;
        QTest::newRow("click, close box") << CloseBox << int(QDialog::Rejected) << start;
    }
    void answer()
    {
        QFETCH(Way, way);
        QFETCH(int, result);
        QFETCH(QDateTime, expected);
        FakePrompt prompt;
        CalendarDate = QDateTime(QDate(2024, 2, 29), QTime(14, 30));
        bool clickedDayFocusesOk = false;
        // Queued before the dialog exists and run inside execDialog. It captures by reference, so
        // the locals it uses have to outlive that call, as they do here.
        prompt.dialogScripts.enqueue([&](QDialog &shown) {
            auto &dialog = static_cast<DFrmCalendar &>(shown);
            dialog.show();
            // Key presses and the focus check need an active window. The -1 matches neither
            // Accepted nor Rejected, so a window that never activates fails the comparison of the
            // result.
            if (!QTest::qWaitForWindowActive(&dialog))
                return -1;
            const QPoint day = dayCell(dialog.MonthView, 15);
            if (way == DoubleClick) {
                // Through the window, so that press, release, press and
                // release make the double click as the system would.
                QTest::mouseDClick(
                    dialog.windowHandle(), Qt::LeftButton, {}, monthViewport(dialog.MonthView)->mapTo(&dialog, day));
                // Leaves before the focus is recorded, which is why the focus check at the end
                // leaves the double click out.
                return dialog.result();
            }
            QTest::mouseClick(monthViewport(dialog.MonthView), Qt::LeftButton, {}, day);
            // Read before the chosen action, since that action closes the dialog. A clicked day is
            // expected to pass the focus to OK, so that Enter can confirm it at once.
            clickedDayFocusesOk = QApplication::focusWidget() == dialog.BtnOK;
            switch (way) {
            case OkButton:
                QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
                break;
            case ClickThenEnter:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                break;
            case CancelButton:
                QTest::mouseClick(dialog.BtnCancel, Qt::LeftButton);
                break;
            case Escape:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case CloseBox:
                dialog.close();
                break;
            // Already handled above; the case is listed so that the switch names each value of
            // Way.
            case DoubleClick:
                break;
            }
            return dialog.result();
        });
        DFrmCalendar dialog;
        QCOMPARE(execDialog(dialog), result);
        QVERIFY(!dialog.isVisible());
        // Covers both directions: the picked day after accepting, and the untouched starting value
        // after each way of cancelling.
        QCOMPARE(CalendarDate, expected);
        if (way != DoubleClick)
            QVERIFY(clickedDayFocusesOk);
    }

    // Values typed on (for the grid behind, or by a slip) neither become a
    // date nor press a button: the date stays the one shown or clicked, and
    // Enter then confirms it.
    void valueKeysChangeNothing_data()
    {
        QTest::addColumn<bool>("clickDay");
        QTest::addColumn<QDateTime>("expected");
        // Without a click, Enter confirms the date the dialog opened on, and its 14:30 becomes
        // 0:00 as with a picked day.
        QTest::newRow("on the month view") << false << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("after a clicked day, on OK") << true << QDateTime(QDate(2024, 2, 15), QTime(0, 0));
    }
    void valueKeysChangeNothing()
    {
        QFETCH(bool, clickDay);
        QFETCH(QDateTime, expected);
        FakePrompt prompt;
        CalendarDate = QDateTime(QDate(2024, 2, 29), QTime(14, 30));
        bool stayedAfterValues = false;
        QDate selectedAfterValues;
        prompt.dialogScripts.enqueue([&](QDialog &shown) {
            auto &dialog = static_cast<DFrmCalendar &>(shown);
            dialog.show();
            if (!QTest::qWaitForWindowActive(&dialog))
                return -1;
            if (clickDay)
                QTest::mouseClick(monthViewport(dialog.MonthView), Qt::LeftButton, {}, dayCell(dialog.MonthView, 15));
            // The blanks matter as much as the digits, because Space presses a focused button in
            // Qt. The focus is looked up anew for each key, as a key may move it, and the loop
            // ends if the dialog closes.
            for (const QChar c : QStringLiteral("6 5 4 3 2 1 +-./* ")) {
                QWidget *focus = QApplication::focusWidget();
                if (!focus || !dialog.isVisible())
                    break;
                QTest::keyClick(focus, c.toLatin1());
            }
            // Both values are taken before Enter is sent, because Enter closes the dialog and
            // would hide whether one of the typed keys had done so already.
            stayedAfterValues = dialog.isVisible();
            selectedAfterValues = dialog.MonthView->selectedDate();
            if (stayedAfterValues)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            return dialog.result();
        });
        DFrmCalendar dialog;
        QCOMPARE(execDialog(dialog), int(QDialog::Accepted));
        // An accepted result alone would not be enough, since a typed key that pressed OK would
        // give the same one.
        QVERIFY(stayedAfterValues);
        QCOMPARE(selectedAfterValues, expected.date());
        QCOMPARE(CalendarDate, expected);
    }
};

QTEST_MAIN(tst_DFrmCalendar)
#include "tst_DFrmCalendar.moc"
