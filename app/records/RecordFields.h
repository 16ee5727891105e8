#pragma once

#include "Database.h"

#include <QDateTime>
#include <QVariant>

// Reading a column into a typed member fails as assigning it did in the
// original program: a Null or a value of the wrong kind stops the read.
namespace RecordFields {

enum : int { ErrTypeMismatch = 13, ErrInvalidUseOfNull = 94, ErrOverflow = 6 };

qint32 toLong(const QVariant &value);
qint16 toInteger(const QVariant &value);
quint8 toByte(const QVariant &value);
bool toBool(const QVariant &value);
QString toText(const QVariant &value);
QDateTime toDate(const QVariant &value);

// A value as a column of the given declared type takes it, converted as the
// engine converts on assignment: a text that is no number, a number out of the
// column's range or a text that is no date raises the error. The type is the
// declared type in capitals with single blanks.
QVariant asColumnValue(QVariant value, const QString &type);

// Engine number of a text that does not fit its column.
enum : int { ErrFieldTooSmall = 3163 };
// The file would keep an over-long text, but the column is declared shorter:
// a text longer than size throws ErrFieldTooSmall, so that no row outgrows the
// table's layout.
void checkTextFits(const QString &column, const QString &text, int size);

} // namespace RecordFields
