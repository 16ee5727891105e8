#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {

// A run-time error as VB reports it: the number and the text its messages show.
struct VbError
{
    int number = 0;
    QString description;
};

// VB's error 6, raised by the integer conversions below.
inline constexpr int VbErrOverflow = 6;

// VB's Format for number patterns of "0", "#", "," and one "." ("0.0", "#,##0");
// halves go away from zero on the value taken to 15 significant digits.
QString vbFormat(double value, const QString &pattern);

// VB's Format for dates: yyyy yy mm m dd d hh h nn n ss s; m after an hour is minutes.
QString vbFormatDate(const QDateTime &dt, const QString &pattern);

// VB's CInt: nearest whole number, halves to even; throws VbError 6 out of range.
qint16 cInt(double value);
// VB's CLng: nearest whole number, halves to even; throws VbError 6 out of range.
qint32 cLng(double value);

// VB's IsNumeric for text (signs, "(5)", "1,000", exponents, &H and &O).
bool isNumeric(const QString &text);
// The number of a text that isNumeric accepts; nothing otherwise.
std::optional<double> toNumber(const QString &text);

// VB's IsDate for the date and time texts this program reads.
bool isDate(const QString &text);
// VB's CDate for the same texts; a bare time falls on vbZeroDate().
std::optional<QDateTime> cDate(const QString &text);

// VB's StrConv(vbNarrow) on a Japanese system.
QString toNarrow(const QString &text);
// VB's StrConv(vbWide) on a Japanese system: ASCII signs, digits and letters,
// the blank and half-width katakana (a voiced mark joined to its kana) become
// their full-width forms; the backslash becomes the yen sign.
QString toWide(const QString &text);

// VB's Trim: ASCII blanks only, not tabs nor the full-width blank.
QString vbTrim(const QString &text);
// VB's LTrim: leading ASCII blanks only.
QString vbLTrim(const QString &text);
// VB's RTrim: trailing ASCII blanks only.
QString vbRTrim(const QString &text);

// VB's date zero, 1899-12-30 00:00:00, which empty date fields hold.
QDateTime vbZeroDate();

} // namespace platform
