/*
 * Reproduces Visual Basic's number and date formatting, conversions, width changes and trimming on
 * Qt types. Numbers are formatted from decimal digits made by scaledDigits(), while cInt() and
 * cLng() round halves to even and throw when the result does not fit. Text is parsed by toNumber()
 * and cDate(), which give nothing for text they do not accept; isNumeric() and isDate() just ask
 * whether they gave a value. toNarrow() and toWide() each build their kana table once, at the
 * first call.
 */
#include "VbCompat.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform {

namespace {

const QString overflowText = QStringLiteral("オーバーフローしました。");

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The white space VB skips around numbers and dates (not the full-width blank:
// callers narrow first).
bool isWhite(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The result is a view into the caller's text, which must live as long as the view is used.
QStringView trimWhite(QStringView s)
{
    while (!s.isEmpty() && isWhite(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isWhite(s.back()))
        s.chop(1);
    return s;
}

// Adds one to a text of decimal digits.
void incrementDigits(QByteArray &digits)
{
    // A 9 becomes 0 and carries to the left, so "199" gives "200". If all digits were 9 the text
    // grows by one: "99" gives "100".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

// |value| x 10^decimals as whole decimal digits: VB first takes the double to
// 15 significant digits and then rounds that decimal text, halves away from
// zero, so 0.15 (really 0.1499...) still rounds up.
QByteArray scaledDigits(double value, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const char *e = std::strchr(buf, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    // The text looks like "1.50000000000000e-01": one digit, the point, which is skipped, and 14
    // more digits.
    QByteArray digits(buf, 1);
    digits.append(buf + 2, 14);

    // The 15 digits stand for digits x 10^(exponent - 14). For 0.15 with one decimal, shift is -1
    // - 14 + 1 = -14, so one digit is kept; the next one is 5, and "1" becomes "2", meaning 0.2.
    const int shift = exponent - 14 + decimals;
    if (shift >= 0)
        return digits + QByteArray(shift, '0');
    const int keep = 15 + shift;
    // Below zero the value is less than a tenth of the last place and rounds to nothing. At
    // exactly zero the first digit still decides: 0.05 with one decimal gives "1", meaning 0.1.
    if (keep < 0)
        return QByteArrayLiteral("0");
    QByteArray kept = digits.left(keep);
    if (kept.isEmpty())
        kept = "0";
    if (digits[keep] >= '5')
        incrementDigits(kept);
    return kept;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Length of the run of the letter c (any case) starting at i.
qsizetype runLength(const QString &s, qsizetype i, QChar c)
{
    // c must be given in lower case, as just the text's letters are folded.
    qsizetype n = 0;
    while (i + n < s.size() && s[i + n].toLower() == c)
        ++n;
    return n;
}

double roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is
    // the odd -3, gives -2.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

template<typename T>
T checkedRound(double value)
{
    const double r = roundHalfEven(value);
    // The range is tested after rounding: for a qint16, 32767.4 passes as 32767, but 32767.5
    // becomes 32768 and throws. The test is written as a negation so that NaN, which fails both
    // comparisons, throws as well.
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        throw VbError{VbErrOverflow, overflowText};
    return static_cast<T>(r);
}

// "&H1F" and "&O17" as VB reads them: at most 32 bits, the upper half negative
// as in a Long.
std::optional<double> radixNumber(QStringView s)
{
    if (s.size() < 3 || s[0] != u'&')
        return std::nullopt;
    const QChar kind = s[1].toUpper();
    const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (base == 0)
        return std::nullopt;
    quint64 n = 0;
    for (QChar c : s.mid(2)) {
        const char16_t u = c.toUpper().unicode();
        // 99 is above either base, so a character that is no digit is refused by the same test as
        // an 8 in an octal number.
        const int d = isAsciiDigit(c) ? u - '0' : (u >= 'A' && u <= 'F') ? u - 'A' + 10 : 99;
        if (d >= base)
            return std::nullopt;
        n = n * base + d;
        // Testing after each digit keeps n far from overflowing its 64 bits, however long the text
        // is.
        if (n > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // Going through qint32 gives the sign: "&HFFFFFFFF" is -1, while "&H7FFFFFFF" stays
    // 2147483647.
    return double(qint32(quint32(n)));
}

} // namespace

QString vbFormat(double value, const QString &pattern)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // The pattern is counted, not walked: "#,##0.00" gives intMin 1, grouping, and fracMin and
    // decimals 2. Other characters in it are not copied to the result.
    const qsizetype dot = pattern.indexOf(u'.');
    const QString intPattern = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPattern = dot < 0 ? QString() : pattern.mid(dot + 1);
    const int intMin = int(intPattern.count(u'0'));
    const bool grouping = intPattern.contains(u',');
    const int fracMin = int(fracPattern.count(u'0'));
    const int decimals = fracMin + int(fracPattern.count(u'#'));
    if (dot < 0 && intMin == 0 && !intPattern.contains(u'#'))
        return QString::number(value, 'g', 15); // no placeholders: general number

    QByteArray scaled = scaledDigits(value, decimals);
    // At least one digit must stand before the decimals. 0.05 with two decimals comes as "5" and
    // is filled to "005", which splits into "0" and "05".
    if (scaled.size() < decimals + 1)
        scaled.prepend(QByteArray(decimals + 1 - scaled.size(), '0'));
    QByteArray intDigits = scaled.left(scaled.size() - decimals);
    QByteArray fracDigits = scaled.right(decimals);

    // All leading zeros go first, and then as many come back as the pattern has "0" places: 0.5 is
    // ".50" under "#.00" but "0.50" under "0.00".
    qsizetype firstNonZero = 0;
    while (firstNonZero < intDigits.size() && intDigits[firstNonZero] == '0')
        ++firstNonZero;
    intDigits = intDigits.mid(firstNonZero);
    if (intDigits.size() < intMin)
        intDigits.prepend(QByteArray(intMin - intDigits.size(), '0'));
    if (grouping) {
        // Working from the right, each insertion moves just the digits behind it, so the next
        // position stays correct. Stopping above 0 keeps a comma from leading "123".
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, ',');
    }
    // Zeros in "#" places are dropped from the end, those in "0" places stay: under "0.0##", 1.25
    // is "1.25" and 2 is "2.0".
    while (fracDigits.size() > fracMin && fracDigits.endsWith('0'))
        fracDigits.chop(1);

    // A negative value keeps its sign even when it rounds to zero ("-0.0"), as VB does.
    QString out = value < 0 ? QStringLiteral("-") : QString();
    out += QLatin1StringView(intDigits);
    // The point follows the pattern, not the digits: 2 under "0.#" is "2.".
    if (dot >= 0)
        out += u'.' + QLatin1StringView(fracDigits);
    return out;
}

QString vbFormatDate(const QDateTime &dt, const QString &pattern)
{
    if (!dt.isValid())
        return QString();
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    bool afterHour = false; // "m" right after an hour (separators between) is minutes
    // The loop has no step of its own, so each branch must move i forward or it would never end.
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        const qsizetype run = runLength(pattern, i, c);
        auto put = [&](int n, qsizetype width) {
            out += width >= 2 ? twoDigits(n) : QString::number(n);
            i += width;
        };
        if (c == u'y' && run >= 4) {
            out += QString::number(date.year());
            i += 4;
            afterHour = false;
        } else if (c == u'y' && run >= 2) {
            put(date.year() % 100, 2);
            afterHour = false;
        } else if (c == u'm') {
            // In "yyyy/mm/dd hh:mm" the first "mm" is the month and the second, coming after the
            // hour, the minute.
            put(afterHour ? time.minute() : date.month(), qMin<qsizetype>(run, 2));
            afterHour = false;
        } else if (c == u'd') {
            put(date.day(), qMin<qsizetype>(run, 2));
            afterHour = false;
        } else if (c == u'h') {
            put(time.hour(), qMin<qsizetype>(run, 2));
            afterHour = true;
        } else if (c == u'n') {
            put(time.minute(), qMin<qsizetype>(run, 2));
            afterHour = false;
        } else if (c == u's') {
            put(time.second(), qMin<qsizetype>(run, 2));
            afterHour = false;
        } else {
            // The character is copied in its own case, and afterHour is left alone, so the ":" in
            // "hh:mm" does not turn the minutes back into a month.
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

qint16 cInt(double value)
{
    return checkedRound<qint16>(value);
}

qint32 cLng(double value)
{
    return checkedRound<qint32>(value);
}

bool isNumeric(const QString &text)
{
    return toNumber(text).has_value();
}

std::optional<double> toNumber(const QString &text)
{
    QStringView s = trimWhite(text);
    if (s.isEmpty())
        return std::nullopt;
    // This comes before the sign handling, so a signed "-&H1F" is not a number.
    if (s[0] == u'&')
        return radixNumber(s);

    // One sign: leading, trailing ("5-") or accounting brackets ("(5)").
    bool negative = false;
    // Just one of the forms is removed. A second sign, as in "(-5)", stays in the text and stops
    // the digit loop before its first digit.
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        negative = true;
        s = s.mid(1, s.size() - 2);
    } else if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s = s.mid(1);
    } else if (s.back() == u'+' || s.back() == u'-') {
        negative = s.back() == u'-';
        s.chop(1);
    }

    QByteArray number;
    qsizetype i = 0;
    int digits = 0;
    // VB takes "," anywhere in the integer part after its first digit ("1,0,0").
    for (; i < s.size(); ++i) {
        if (isAsciiDigit(s[i])) {
            number += char(s[i].unicode());
            ++digits;
        } else if (s[i] != u',' || digits == 0) {
            break;
        }
    }
    // Digits on both sides of the point are counted together, so ".5" is a number and "." alone is
    // not.
    if (i < s.size() && s[i] == u'.') {
        number += '.';
        for (++i; i < s.size() && isAsciiDigit(s[i]); ++i) {
            number += char(s[i].unicode());
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && QStringLiteral("eEdD").contains(s[i])) {
        number += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            number += char(s[i++].unicode());
        int expDigits = 0;
        for (; i < s.size() && isAsciiDigit(s[i]); ++i, ++expDigits)
            number += char(s[i].unicode());
        if (expDigits == 0)
            return std::nullopt;
    }
    // Whatever is left over, as in "12abc" or "1 2", makes the whole text no number.
    if (i != s.size())
        return std::nullopt;
    bool ok = false;
    const double v = number.toDouble(&ok);
    // An exponent too large for a double, as in "1E999", gives nothing instead of an infinity.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

bool isDate(const QString &text)
{
    return cDate(text).has_value();
}

std::optional<QDateTime> cDate(const QString &text)
{
    // year, then "/", "-" or "." twice or 年月日, then an optional time after blanks
    static const QRegularExpression dateRe(
        QStringLiteral("^([0-9]{4}|[0-9]{2})"
                       "(?:([/.\\-])([0-9]{1,2})\\2([0-9]{1,2})|年([0-9]{1,2})月([0-9]{1,2})日)"
                       "(?: +(.*))?$"));
    static const QRegularExpression timeRe(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));

    const QString s = trimWhite(text).toString();
    if (s.isEmpty())
        return std::nullopt;

    // A time without a date falls on VB's day zero, so "12:30" is 1899-12-30 12:30.
    QDate date = vbZeroDate().date();
    QString timeText = s;
    const QRegularExpressionMatch dm = dateRe.match(s);
    if (dm.hasMatch()) {
        // Two-digit years turn at 30: "29/1/5" is in 2029 and "30/1/5" in 1930. Four digits are
        // taken as they are, but "0099" is refused.
        int year = dm.captured(1).toInt();
        if (dm.capturedLength(1) == 2)
            year += year < 30 ? 2000 : 1900;
        else if (year < 100)
            return std::nullopt; // below VB's date range
        // The separator group is empty in the 年月日 form, whose month and day sit in groups 5 and 6
        // instead of 3 and 4.
        const bool kanji = dm.capturedLength(2) == 0;
        const int month = dm.captured(kanji ? 5 : 3).toInt();
        const int day = dm.captured(kanji ? 6 : 4).toInt();
        // The pattern checks just the number of digits; QDate refuses days that do not exist, such
        // as 2023/2/29.
        date = QDate(year, month, day);
        if (!date.isValid())
            return std::nullopt;
        timeText = dm.captured(7);
        if (timeText.isEmpty())
            return QDateTime(date, QTime(0, 0));
    }
    const QRegularExpressionMatch tm = timeRe.match(timeText);
    if (!tm.hasMatch())
        return std::nullopt;
    // Missing seconds are an empty capture, which toInt() reads as 0. "24:00" matches the pattern
    // but is no valid QTime.
    const QTime time(tm.captured(1).toInt(), tm.captured(2).toInt(), tm.captured(3).toInt());
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString toNarrow(const QString &text)
{
    // Full-width kana -> half-width, built from the half-width forms' own
    // decompositions; voiced kana become base + "ﾞ"/"ﾟ".
    static const QHash<char16_t, QString> kana = [] {
        QHash<char16_t, QString> t;
        // Each half-width form names its full-width one: U+FF71 (ｱ) decomposes to U+30A2 (ア),
        // which becomes the key.
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
            const QChar half(c);
            const QString full = half.decomposition();
            if (half.decompositionTag() == QChar::Narrow && full.size() == 1)
                t.insert(full[0].unicode(), QString(half));
        }
        // The half-width marks decompose to the combining marks, so the spacing ones need entries
        // of their own.
        t.insert(0x309B, QString(QChar(0xFF9E))); // spacing ゛
        t.insert(0x309C, QString(QChar(0xFF9F))); // spacing ゜
        // This pass needs the entries made above: ガ splits into カ and the combining mark, both
        // already in the table, and is stored as the two characters "ｶﾞ".
        for (char16_t c = 0x30A1; c <= 0x30FA; ++c) {
            const QString parts = QChar(c).decomposition();
            if (QChar(c).decompositionTag() == QChar::Canonical && parts.size() == 2
                && t.contains(parts[0].unicode()) && t.contains(parts[1].unicode()))
                t.insert(c, t.value(parts[0].unicode()) + t.value(parts[1].unicode()));
        }
        return t;
    }();

    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The full-width forms of ASCII lie at a fixed distance: Ａ (U+FF21) less 0xFEE0 is A
        // (U+0041).
        if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(u - 0xFEE0);
        else if (u == 0x3000)
            out += u' ';
        else if (u == 0xFFE5)
            out += u'\\'; // the yen sign is the backslash byte in the Japanese code page
        else if (const auto it = kana.constFind(u); it != kana.constEnd())
            out += *it;
        else
            out += c;
    }
    return out;
}

QString toWide(const QString &text)
{
    static const QHash<char16_t, char16_t> kana = [] {
        QHash<char16_t, char16_t> t;
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
            const QChar half(c);
            const QString full = half.decomposition();
            if (half.decompositionTag() == QChar::Narrow && full.size() == 1)
                t.insert(c, full[0].unicode());
        }
        // These replace the combining marks the loop has just stored, which would attach
        // themselves to the character before.
        t.insert(0xFF9E, 0x309B); // ﾞ alone
        t.insert(0xFF9F, 0x309C); // ﾟ alone
        return t;
    }();

    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // This must come before the ASCII range, which contains the backslash and would give its
        // full-width form instead of the yen sign.
        if (u == u'\\') {
            out += QChar(0xFFE5);
        } else if (u >= 0x21 && u <= 0x7E) {
            out += QChar(u + 0xFEE0);
        } else if (u == u' ') {
            out += QChar(0x3000);
        } else if (const auto it = kana.constFind(u); it != kana.constEnd()) {
            QString full = QString(QChar(*it));
            // A voiced or semi-voiced mark after the kana joins it when the
            // pair has a composed form.
            if (i + 1 < text.size() && (text[i + 1] == QChar(0xFF9E) || text[i + 1] == QChar(0xFF9F))) {
                // Normalization joins just the combining marks, so the half-width mark is
                // exchanged for its combining form.
                const QChar mark = text[i + 1] == QChar(0xFF9E) ? QChar(0x3099) : QChar(0x309A);
                const QString composed = (full + mark).normalized(QString::NormalizationForm_C);
                // "ｶﾞ" composes to the single ガ, and the mark is skipped. "ｱﾞ" has no composed
                // form, so ア is written alone and the mark becomes a spacing ゛ on the next pass.
                if (composed.size() == 1) {
                    full = composed;
                    ++i;
                }
            }
            out += full;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString vbTrim(const QString &text)
{
    return vbRTrim(vbLTrim(text));
}

QString vbLTrim(const QString &text)
{
    qsizetype i = 0;
    // Just the plain blank is trimmed, here and in vbRTrim(); tabs and full-width blanks stay,
    // unlike in trimWhite(), which also takes tabs and line breaks.
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

QString vbRTrim(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

QDateTime vbZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

} // namespace platform
