// Text, form and printer utilities.

#include "Common.h"

#include "Clock.h"
#include "Color.h"
#include "PrintBasicModule.h"
#include "ListClick.h"
#include "Printers.h"
#include "Prompt.h"
#include "State.h"
#include "VbCompat.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

namespace {

// An answer is changed by a deliberate choice only: a wheel turned while the
// pointer merely rests on a list, or passes over it as a page scrolls, leaves
// the list alone.
class WheelOnFocusOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            const auto *list = qobject_cast<QComboBox *>(watched);
            if (list && !list->hasFocus()) {
                event->ignore(); // handed on to the widget below
                return true;
            }
        }
        return false;
    }
};

} // namespace

qint16 SplitQuotedFields(const QString &line, QChar delimiter, QVector<QString> &fields)
{
    const QString text = platform::vbTrim(line);
    if (text.isEmpty())
        return 0;
    int stored = 0;
    int delimiters = 0;
    int state = 0; // 0 outside quotes, 1 inside, 2 after a closing quote
    QString field;
    auto store = [&](const QString &value) {
        if (stored >= fields.size())
            return false;
        fields[stored++] = value;
        return true;
    };
    for (const QChar c : text) {
        switch (state) {
        case 0:
            if (c == QLatin1Char('"')) {
                field.clear();
                state = 1;
            } else if (c == delimiter) {
                if (!store(platform::vbTrim(field)))
                    return 0;
                ++delimiters;
                field.clear();
            } else {
                field += c;
            }
            break;
        case 1:
            if (c == QLatin1Char('"')) {
                if (!store(field))
                    return 0;
                field.clear();
                state = 2;
            } else {
                field += c;
            }
            break;
        default:
            if (c == delimiter) {
                ++delimiters;
                state = 0;
            }
            break;
        }
    }
    // The last field: unless a quoted field already closed it.
    if (stored == delimiters) {
        if (!store(platform::vbTrim(field)))
            return 0;
    }
    return qint16(stored);
}

qint16 NumericTextProblem(const QString &text)
{
    // Narrowed first: a full-width blank typed around the number is a blank too.
    const QString narrow = platform::vbTrim(platform::toNarrow(text));
    if (narrow.isEmpty())
        return 0;
    if (!platform::isNumeric(narrow))
        return -1;
    if (CountCommas(narrow) > 0)
        return -2;
    return 0;
}

qint16 CheckNumericText(const QString &text)
{
    const qint16 problem = NumericTextProblem(text);
    if (problem == -1) {
        platform::msgBox(QStringLiteral("入力が間違っています。数値を再入力してください。"), platform::vbCritical,
                         QStringLiteral("再入力"));
    } else if (problem == -2) {
        platform::msgBox(QStringLiteral("カンマは使用できません。数値を再入力してください。"), platform::vbCritical,
                         QStringLiteral("再入力"));
    }
    return problem;
}

qint16 CountCommas(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    return qint16(value.toString().count(QLatin1Char(',')));
}

QString GetOsVersionName()
{
    // None of the Windows versions the callers tell apart: they take their
    // general path.
    return QString();
}

QString NullToEmpty(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    return value.toString();
}

void SelectAllText(QWidget *input)
{
    if (auto *line = qobject_cast<QLineEdit *>(input)) {
        line->setSelection(0, int(line->text().size()));
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(input)) {
        spin->selectAll();
    } else if (auto *edit = qobject_cast<QTextEdit *>(input)) {
        edit->selectAll();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(input)) {
        plain->selectAll();
    }
}

bool SelectPrinter()
{
    platform::printer().endDoc();
    // No selection, no page numbers, no print-to-file; the printer chosen
    // becomes the default printer the sheets then draw on.
    const int flags = 0x4 | 0x8 | 0x100000;
    const platform::PrinterDialogResult result = platform::showPrinterDialog(flags, true);
    if (!result.accepted) {
        platform::doEvents();
        return false;
    }
    InitPrinter();
    platform::doEvents();
    return true;
}

qint16 CalcAge(const QDate &birthday)
{
    const QDate today = platform::clock().now().date();
    int years = today.year() - birthday.year() - 1;
    if (today.month() > birthday.month() || (today.month() == birthday.month() && today.day() >= birthday.day()))
        ++years;
    return qint16(years);
}

void SelectComboByItemData(QComboBox *combo, qint32 value, bool selectFirst)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toInt() == value) {
            platform::selectListIndex(combo, i);
            return;
        }
    }
    if (selectFirst && combo->count() > 0)
        platform::selectListIndex(combo, 0);
}

void KeepWheelToFocusedList(QComboBox *combo)
{
    if (!combo)
        return;
    // The wheel alone gives it no focus.
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->installEventFilter(new WheelOnFocusOnly(combo));
}
