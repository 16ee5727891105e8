/*
 * Checks the text, number, age, list, window and printer helpers of Common.h. The text and age
 * cases are tables of inputs and expected results, while the widget cases act on real Qt widgets
 * and read their state back. Where a helper talks to the user, FakePrompt records the message or
 * answers the dialog, and RecordingCanvas stands in for the printer. FakeClock supplies today's
 * date, so an age does not depend on the day of the run.
 */
#include "Common.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "ListClick.h"
#include "Printers.h"
#include "RecordingCanvas.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace platform;

class tst_CommonText : public QObject
{
    Q_OBJECT
private slots:
    // The room column is the number of slots in the output vector. Quotes protect the delimiter
    // and the blanks inside them, whereas unquoted fields are trimmed.
    void splitQuotedFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("room");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("quoted field keeps its blank") << QStringLiteral("1,\"a, b\",c") << 10
                                                      << QStringList{"1", "a, b", "c"};
        // A delimiter at the end opens one more, empty field, so "a,b," counts as three. A blank
        // line counts as none.
        QTest::newRow("trailing delimiter") << QStringLiteral("a,b,") << 10 << QStringList{"a", "b", ""};
        QTest::newRow("blank line") << QStringLiteral("   ") << 10 << QStringList{};
        QTest::newRow("unclosed quote") << QStringLiteral("\"abc") << 10 << QStringList{"abc"};
        QTest::newRow("text around quotes dropped") << QStringLiteral("x\"ab\"y,z") << 10 << QStringList{"ab", "z"};
        QTest::newRow("fields trimmed") << QStringLiteral("  a , b  ") << 10 << QStringList{"a", "b"};
        QTest::newRow("quoted last field once") << QStringLiteral("a,\"b\"") << 10 << QStringList{"a", "b"};
        // Three fields do not fit two slots, and the result is 0, not 2, so a caller cannot
        // mistake a cut line for a complete one.
        QTest::newRow("no room") << QStringLiteral("a,b,c") << 2 << QStringList{};
    }
    void splitQuotedFields()
    {
        QFETCH(QString, line);
        QFETCH(int, room);
        QFETCH(QStringList, fields);
        // The function fills slots that already exist and returns how many it used, so the vector
        // is sized beforehand and only that many slots are compared.
        QVector<QString> out(room);
        QCOMPARE(int(SplitQuotedFields(line, QLatin1Char(','), out)), int(fields.size()));
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(out[i], fields[i]);
    }

    void checkNumericText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        const QString input = QStringLiteral("入力が間違っています。数値を再入力してください。");
        const QString comma = QStringLiteral("カンマは使用できません。数値を再入力してください。");
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << 0 << QString();
        QTest::newRow("full-width digits") << QStringLiteral("５０") << 0 << QString();
        QTest::newRow("full-width blanks around") << QStringLiteral("　１７０　") << 0 << QString();
        QTest::newRow("full-width blank only") << QStringLiteral("　") << 0 << QString();
        QTest::newRow("decimal") << QStringLiteral("-1.5") << 0 << QString();
        // A comma has its own code, -2, and its own message, in half and full width alike. Other
        // text that is no number gives -1. Blank input is accepted with 0.
        QTest::newRow("comma") << QStringLiteral("1,000") << -2 << comma;
        QTest::newRow("full-width comma") << QStringLiteral("１，０００") << -2 << comma;
        QTest::newRow("letters") << QStringLiteral("12a") << -1 << input;
    }
    void checkNumericText()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QString, message);
        FakePrompt prompt;
        // NumericTextProblem only returns the code and must stay silent. CheckNumericText returns
        // the same code and also shows the message, so the prompt is checked between the two
        // calls.
        QCOMPARE(int(NumericTextProblem(text)), result);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(int(CheckNumericText(text)), result);
        if (message.isEmpty()) {
            QVERIFY(prompt.shown.isEmpty());
        } else {
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().text, message);
            QCOMPARE(prompt.last().title, QStringLiteral("再入力"));
            QCOMPARE(prompt.last().style, int(vbCritical));
        }
    }

    void smallConversions()
    {
        // A null variant counts as empty text: no commas, and an empty string instead of an error.
        QCOMPARE(int(CountCommas(QVariant())), 0);
        QCOMPARE(int(CountCommas(QStringLiteral("1,2,3"))), 2);
        QCOMPARE(NullToEmpty(QVariant()), QString());
        QCOMPARE(NullToEmpty(12), QStringLiteral("12"));
        QCOMPARE(GetOsVersionName(), QString());
    }

    // The birth date is 15 March 1980. The years differ by 44 in all rows, and one is taken off
    // while the birthday is still ahead: 14 March gives 43, 15 March gives 44.
    void calcAge_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age");
        QTest::newRow("day before") << QDate(2024, 3, 14) << 43;
        QTest::newRow("birthday") << QDate(2024, 3, 15) << 44;
        QTest::newRow("later month") << QDate(2024, 4, 1) << 44;
        QTest::newRow("earlier month") << QDate(2024, 2, 28) << 43;
    }
    void calcAge()
    {
        QFETCH(QDate, today);
        QFETCH(int, age);
        FakeClock clock(QDateTime(today, QTime(12, 0)));
        QCOMPARE(int(CalcAge(QDate(1980, 3, 15))), age);
    }

    void selectComboByItemData()
    {
        QComboBox combo;
        int clicks = 0;
        onListClick(&combo, this, [&] { ++clicks; });
        combo.addItem(QStringLiteral("1"), 1);
        combo.addItem(QStringLiteral("98"), 98);
        combo.addItem(QStringLiteral("99"), 99);
        // A combo box selects its first entry when it is filled, so the selection is cleared to
        // let the first call make a real change. The later count of 2 shows that neither the
        // filling nor this line counted as a click.
        combo.setCurrentIndex(-1);

        SelectComboByItemData(&combo, 98);
        QCOMPARE(combo.currentIndex(), 1);
        // Selecting the entry already selected still runs the list's Click.
        SelectComboByItemData(&combo, 98);
        QCOMPARE(clicks, 2);
        // With false as the third argument a value that is not in the list changes nothing and
        // runs no click. Without it, the same missing 42 selects the first entry and does run the
        // click.
        SelectComboByItemData(&combo, 42, false);
        QCOMPARE(combo.currentIndex(), 1);
        QCOMPARE(clicks, 2);
        SelectComboByItemData(&combo, 42);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(clicks, 3);
    }

    void forms()
    {
        QLineEdit edit(QStringLiteral("12345"));
        SelectAllText(&edit);
        QCOMPARE(edit.selectedText(), QStringLiteral("12345"));

        QWidget window;
        window.resize(200, 100);
        PlaceFormTop(&window);
        QCOMPARE(window.y(), window.screen()->geometry().top());
        QCOMPARE(window.palette().color(QPalette::Window), QColor(0xF9, 0xEC, 0xF8));
        CenterForm(&window);
        // This is x = (screen - window) / 2 rearranged to avoid the division. On a screen 800
        // wide, a window of 200 belongs at 300, and 300 * 2 + 200 is 800.
        QCOMPARE(window.x() * 2 + window.frameGeometry().width(), window.screen()->geometry().width());
        QVERIFY(SetTopMost(&window) != 0);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void selectPrinter()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        RecordingCanvas canvas;
        setPrinterForTests(&canvas);
        // A size of 30 differs from the 10 that an accepted choice sets, so the two outcomes can
        // be told apart.
        canvas.setFontSize(30);

        // Cancel leaves the drawing state alone.
        prompt.dialogScripts.enqueue([](QDialog &) { return 0; });
        QVERIFY(!SelectPrinter());
        QCOMPARE(canvas.fontSize(), 30.0f);

        // The script is queued before the call because the dialog is answered while SelectPrinter
        // is running. Returning 1 accepts, which resets the font size and the scale mode.
        prompt.dialogScripts.enqueue([](QDialog &) { return 1; });
        QVERIFY(SelectPrinter());
        QCOMPARE(canvas.fontSize(), 10.0f);
        QCOMPARE(canvas.scaleMode(), 6);
        // The canvas is local to this test, so it is unregistered before it is destroyed.
        setPrinterForTests(nullptr);
    }
};

QTEST_MAIN(tst_CommonText)
#include "tst_CommonText.moc"
