/*
 * Converts database values to the types of record members and reports each failure as a DbError
 * with its own number. Numeric conversions share one path: toNumber rejects Null and non-numbers,
 * then toWhole rounds and checks the range of the target type. asColumnValue picks among these
 * conversions by the declared column type.
 */
#include "RecordFields.h"

#include <cmath>
#include <limits>

namespace RecordFields {

namespace {

// Being noreturn, it lets callers go on without a return value after a failed check. A number
// without a case of its own gets the type mismatch text.
[[noreturn]] void fail(int number)
{
    switch (number) {
    case ErrInvalidUseOfNull:
        throw platform::DbError(number, QStringLiteral("Null の使い方が不正です。"));
    case ErrOverflow:
        throw platform::DbError(number, QStringLiteral("オーバーフローしました。"));
    default:
        throw platform::DbError(number, QStringLiteral("型が一致しません。"));
    }
}

double toNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        fail(ErrInvalidUseOfNull);
    bool ok = false;
    const double number = value.toString().trimmed().isEmpty() ? 0 : value.toDouble(&ok);
    if (!ok)
        fail(ErrTypeMismatch);
    return number;
}

template<typename T>
T toWhole(const QVariant &value)
{
    // Whole-number columns round halves to even, as the original conversion did.
    const double rounded = std::nearbyint(toNumber(value));
    // The range is tested after rounding: for qint16, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and overflows. Testing before the cast matters because converting an
    // out-of-range double to an integer is undefined.
    if (rounded < double(std::numeric_limits<T>::min()) || rounded > double(std::numeric_limits<T>::max()))
        fail(ErrOverflow);
    return T(rounded);
}

} // namespace

qint32 toLong(const QVariant &value)
{
    return toWhole<qint32>(value);
}

qint16 toInteger(const QVariant &value)
{
    return toWhole<qint16>(value);
}

quint8 toByte(const QVariant &value)
{
    return toWhole<quint8>(value);
}

// Tests the unrounded number, so 0.4 is true although toLong makes it 0.
bool toBool(const QVariant &value)
{
    return toNumber(value) != 0;
}

QString toText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        fail(ErrInvalidUseOfNull);
    return value.toString();
}

QDateTime toDate(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        fail(ErrInvalidUseOfNull);
    const QDateTime date = platform::fromDbDate(value);
    if (!date.isValid())
        fail(ErrTypeMismatch);
    return date;
}

QVariant asColumnValue(QVariant value, const QString &type)
{
    // True is stored as -1 in numeric columns, so a byte column, which starts at 0, rejects it
    // with an overflow.
    if (value.typeId() == QMetaType::Bool)
        value = value.toBool() ? -1 : 0;
    if (type.startsWith(QLatin1String("YESNO")) || type == QLatin1String("BIT") || type == QLatin1String("BOOLEAN"))
        return toBool(value);
    if (type.startsWith(QLatin1String("SHORT INTEGER")) || type == QLatin1String("SMALLINT"))
        return toInteger(value);
    if (type.startsWith(QLatin1String("BYTE INTEGER")))
        return toByte(value);
    // Must follow the short and byte tests, since those type names contain INT as well and would
    // otherwise get the wider range.
    if (type.contains(QLatin1String("INT")))
        return toLong(value);
    if (type.startsWith(QLatin1String("DATE")))
        return toDate(value);
    if (type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("CHAR")))
        return value.toString();
    return value;
}

void checkTextFits(const QString &column, const QString &text, int size)
{
    // Length is counted in UTF-16 units, and a text of exactly size units still fits.
    if (text.size() > size)
        throw platform::DbError(ErrFieldTooSmall,
            QStringLiteral("フィールド '%1' が小さすぎて、追加しようとするデータを格納できません。").arg(column));
}

} // namespace RecordFields
