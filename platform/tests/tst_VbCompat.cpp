/*
 * Checks the VB-compatible conversions declared in VbCompat.h: formatting, rounding to integers,
 * parsing of numbers and dates, width conversion and trimming. QtTest pairs each test slot with
 * the slot of the same name plus "_data", runs that one first to fill a table, then calls the test
 * once per row. The rows are the specification; the test bodies only fetch the columns and
 * compare. A column's type must agree in addColumn, in the row's values and in QFETCH, and no row
 * depends on another.
 */
#include "VbCompat.h"

#include <QTest>

using namespace platform;

// QtTest finds the tests through the meta-object, so a new check must be a private slot to run at
// all. A slot ending in "_data" is taken as a table and not run as a test.
class TestVbCompat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void formatDate_data();
    void formatDate();
    void integerConversion_data();
    void integerConversion();
    void numeric_data();
    void numeric();
    void date_data();
    void date();
    void narrow_data();
    void narrow();
    void wide_data();
    void wide();
    void trim_data();
    void trim();
};

// The rows hold two rules together: a half is rounded away from zero, and the half is judged on
// the value's decimal form at 15 significant digits, not on its binary form.
void TestVbCompat::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half up") << 2.25 << "0.0" << "2.3";
    QTest::newRow("0.15 is 0.1499.. in binary, 0.15 at 15 digits") << 0.15 << "0.0" << "0.2";
    QTest::newRow("negative half away from zero") << -2.25 << "0.0" << "-2.3";
    QTest::newRow("0.05") << 0.05 << "0.0" << "0.1";
    QTest::newRow("2.675 two places") << 2.675 << "0.00" << "2.68";
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. At 15 digits it reads 1.005 exactly, and the half goes up to 1.01.
    QTest::newRow("1.005 two places") << 1.005 << "0.00" << "1.01";
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.00" << "0.30";
    QTest::newRow("one third") << 100.0 / 3 << "0.0" << "33.3";
    // The integer conversions further down differ here: vbFormat turns 2.5 into 3, cInt turns it
    // into 2. The two roundings must not share one helper.
    QTest::newRow("whole half is not to even") << 2.5 << "0" << "3";
    QTest::newRow("whole negative half") << -2.5 << "0" << "-3";
    QTest::newRow("carry into integer") << 9.96 << "0.0" << "10.0";
    QTest::newRow("share 12 of 150") << 12.0 / 150 * 100 << "#0.0" << "8.0";
    QTest::newRow("#0.0 below one") << 0.04 << "#0.0" << "0.0";
    QTest::newRow("zero") << 0.0 << "0.00" << "0.00";
    // The sign bit of a zero is dropped, while -0.04 in the next row keeps its minus although its
    // digits also round to zero. The sign therefore depends on the value being below zero, not on
    // the sign bit or the rounded digits.
    QTest::newRow("negative zero double") << -0.0 << "0.0" << "0.0";
    // VB keeps the sign of a negative value that rounds to zero.
    QTest::newRow("negative rounds to zero keeps sign") << -0.04 << "0.0" << "-0.0";
    QTest::newRow("padding 00") << 5.0 << "00" << "05";
    QTest::newRow("00 wider value") << 123.0 << "00" << "123";
    // The value has 18 digits. The first 15 are 123456789012345, the next one is 6, so they round
    // up to ...346 and zeros fill the three places left.
    QTest::newRow("beyond 15 digits") << 123456789012345678.0 << "0" << "123456789012346000";
    QTest::newRow("grouping") << 1234567.5 << "#,##0" << "1,234,568";
    // Rounding has to come before grouping: 999.5 has three integer digits and no comma, but
    // becomes 1000 and then needs one.
    QTest::newRow("grouping carry") << 999.5 << "#,##0" << "1,000";
    QTest::newRow("grouping small") << 12.0 << "#,##0" << "12";
    QTest::newRow("grouping negative") << -1234.0 << "#,##0" << "-1,234";
    QTest::newRow("grouping zero") << 0.0 << "#,##0" << "0";
    // A "#" after the point prints a digit only when it is needed: 1.25 keeps its 5, while 1.2 in
    // the next row gets no padding zero.
    QTest::newRow("optional decimal kept") << 1.25 << "0.0#" << "1.25";
    QTest::newRow("optional decimal dropped") << 1.2 << "0.0#" << "1.2";
    // With only "#" before the point, a zero integer part prints nothing, hence ".50"; "#0.0"
    // above has a "0" there and prints "0.0".
    QTest::newRow("no integer digit") << 0.5 << "#.00" << ".50";
}

void TestVbCompat::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(vbFormat(value, pattern), expected);
}

// The token "m" is the hard case: it means the month unless the token before it is an hour, and
// then it means minutes. "n" is minutes in all these rows.
void TestVbCompat::formatDate_data()
{
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // All fields differ and those from the month down have one digit, so a swapped field or a lost
    // padding zero shows in the text.
    const QDateTime t(QDate(2024, 3, 4), QTime(9, 8, 7));
    QTest::newRow("log line") << t << "yyyy/mm/dd hh:nn" << "2024/03/04 09:08";
    QTest::newRow("rotation") << t << "yyyymmddhhnn" << "202403040908";
    QTest::newRow("file name") << t << "_yyyymmdd_hhnn_" << "_20240304_0908_";
    QTest::newRow("with seconds") << t << "yyyymmdd_hhnnss" << "20240304_090807";
    QTest::newRow("date only") << t << "yyyy/mm/dd" << "2024/03/04";
    QTest::newRow("year and month") << t << "yyyymm" << "202403";
    QTest::newRow("24-hour clock") << QDateTime(QDate(2026, 12, 14), QTime(21, 30)) << "yyyymmdd_hhnn"
                                   << "20261214_2130";
    QTest::newRow("unpadded") << t << "yy/m/d h:n:s" << "24/3/4 9:8:7";
    QTest::newRow("mm after hh is minutes") << t << "hh:mm" << "09:08";
    // Separators do not break the tie between hour and "m"; here a blank stands between them and
    // "m" still gives the minute 8.
    QTest::newRow("m after h across blank") << t << "h m" << "9 8";
    QTest::newRow("mm before hh is month") << t << "mm/dd hh" << "03/04 09";
    // A date token in between does break the tie: after "dd", "mm" is the month again and gives
    // 03, not 08.
    QTest::newRow("date token between") << t << "hh dd mm" << "09 04 03";
    QTest::newRow("upper case") << t << "YYYY/MM/DD" << "2024/03/04";
    // The zero date is 30 December 1899 at midnight, the day a VB date of 0 stands for. The bare
    // times in date_data fall on the same day.
    QTest::newRow("zero date") << vbZeroDate() << "yyyy/mm/dd hh:nn:ss"
                               << "1899/12/30 00:00:00";
}

void TestVbCompat::formatDate()
{
    QFETCH(QDateTime, dt);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(vbFormatDate(dt, pattern), expected);
}

// The column "lng" picks cLng over cInt. A half goes to the even neighbour, and the range is
// checked on the rounded result, not on the input. In overflow rows the expected 0 is only a
// filler.
void TestVbCompat::integerConversion_data()
{
    QTest::addColumn<bool>("lng");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("overflow");

    QTest::newRow("2.5 to even") << false << 2.5 << qint64(2) << false;
    QTest::newRow("3.5 to even") << false << 3.5 << qint64(4) << false;
    QTest::newRow("-2.5 to even") << false << -2.5 << qint64(-2) << false;
    QTest::newRow("-3.5 to even") << false << -3.5 << qint64(-4) << false;
    QTest::newRow("0.5") << false << 0.5 << qint64(0) << false;
    QTest::newRow("above half") << false << 2.5000001 << qint64(3) << false;
    QTest::newRow("below half") << false << -2.4999999 << qint64(-2) << false;
    QTest::newRow("int max") << false << 32767.4 << qint64(32767) << false;
    // The half lies between 32767 and 32768; the even one is 32768, which is over the maximum. At
    // the other end -32768.5 goes to the even -32768 and still fits.
    QTest::newRow("int rounds over max") << false << 32767.5 << qint64(0) << true;
    QTest::newRow("int min half to even") << false << -32768.5 << qint64(-32768) << false;
    QTest::newRow("int below min") << false << -32768.6 << qint64(0) << true;
    QTest::newRow("long to even") << true << 1234567.5 << qint64(1234568) << false;
    QTest::newRow("long max half") << true << 2147483646.5 << qint64(2147483646) << false;
    QTest::newRow("long over max") << true << 2147483647.5 << qint64(0) << true;
    QTest::newRow("long min half") << true << -2147483648.5 << qint64(-2147483648LL) << false;
    // The range must be checked before any cast to a 32-bit integer, since casting a double that
    // does not fit is undefined in C++.
    QTest::newRow("long far out") << true << 1e12 << qint64(0) << true;
}

void TestVbCompat::integerConversion()
{
    QFETCH(bool, lng);
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QFETCH(bool, overflow);
    try {
        // Both results are widened to qint64 because QCOMPARE wants the same type on both sides.
        const qint64 got = lng ? qint64(cLng(value)) : qint64(cInt(value));
        // A row that should overflow but returned a value ends here, before its filler 0 could be
        // compared and perhaps match.
        QVERIFY2(!overflow, "expected an overflow");
        QCOMPARE(got, expected);
    } catch (const VbError &e) {
        QVERIFY2(overflow, "unexpected overflow");
        // 6 is VB's run-time error number for an overflow. The message is compared as well, so
        // changing its wording breaks this test.
        QCOMPARE(e.number, 6);
        QCOMPARE(e.description, QStringLiteral("オーバーフローしました。"));
    }
}

// In rows marked false the value is a filler that numeric() never compares.
void TestVbCompat::numeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<double>("value");

    QTest::newRow("digits") << "012345" << true << 12345.0;
    QTest::newRow("blanks around") << "  42  " << true << 42.0;
    QTest::newRow("leading minus") << "-5" << true << -5.0;
    QTest::newRow("leading plus") << "+5" << true << 5.0;
    QTest::newRow("trailing minus") << "5-" << true << -5.0;
    QTest::newRow("trailing plus") << "5+" << true << 5.0;
    // Brackets mean a negative amount, as in accounting, so they count as the sign and exclude
    // another one: "(-5)" is rejected below.
    QTest::newRow("brackets") << "(5)" << true << -5.0;
    QTest::newRow("thousands") << "1,000" << true << 1000.0;
    // Commas after the first digit are dropped without a check of the group size, so "1,0,0" reads
    // as 100. A comma before any digit, as in ",5", makes the text no number.
    QTest::newRow("odd commas") << "1,0,0" << true << 100.0;
    QTest::newRow("decimal") << "1.2345" << true << 1.2345;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1E+3" << true << 1000.0;
    QTest::newRow("exponent D") << "1d2" << true << 100.0;
    QTest::newRow("negative exponent") << "2.5e-1" << true << 0.25;
    QTest::newRow("hex") << "&H1F" << true << 31.0;
    QTest::newRow("hex lower case") << "&h1f" << true << 31.0;
    // Hex is read as a signed 32-bit value, so all bits set give -1 and not 4294967295. Nine
    // digits, as in "&H123456789", do not fit and are rejected.
    QTest::newRow("hex full 32 bits") << "&HFFFFFFFF" << true << -1.0;
    QTest::newRow("octal") << "&O17" << true << 15.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("digit and letter") << "12a" << false << 0.0;
    QTest::newRow("inner blank") << "12 3" << false << 0.0;
    QTest::newRow("point only") << "." << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("two signs") << "+-5" << false << 0.0;
    QTest::newRow("sign both ends") << "-5-" << false << 0.0;
    QTest::newRow("sign in brackets") << "(-5)" << false << 0.0;
    QTest::newRow("leading comma") << ",5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent alone") << "e5" << false << 0.0;
    // The result would be beyond the range of a double; it must be refused rather than returned as
    // infinity.
    QTest::newRow("exponent overflow") << "1e999" << false << 0.0;
    QTest::newRow("hex without digits") << "&H" << false << 0.0;
    QTest::newRow("hex bad digit") << "&HG" << false << 0.0;
    QTest::newRow("hex over 32 bits") << "&H123456789" << false << 0.0;
    QTest::newRow("octal bad digit") << "&O8" << false << 0.0;
    // QChar::isDigit accepts full-width digits, so a parser built on it would fail this row.
    QTest::newRow("full-width digits") << "１２３" << false << 0.0;
    QTest::newRow("path characters") << "12/34" << false << 0.0;
}

// isNumeric and toNumber must agree on every row, so that a text accepted by the one can be
// converted by the other.
void TestVbCompat::numeric()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QFETCH(double, value);
    QCOMPARE(isNumeric(text), numeric);
    const std::optional<double> n = toNumber(text);
    QCOMPARE(n.has_value(), numeric);
    // Reading the optional is sound here because a failed QCOMPARE above has already left the
    // function. For doubles QCOMPARE is approximate, so the last bit need not match.
    if (numeric)
        QCOMPARE(*n, value);
}

void TestVbCompat::date_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: not a date

    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    // A default-made QDateTime is invalid, which marks the texts that are no date.
    const QDateTime no;
    QTest::newRow("slashes") << "2024/3/4" << at(2024, 3, 4);
    QTest::newRow("padded") << "2024/03/04" << at(2024, 3, 4);
    QTest::newRow("hyphens") << "2024-03-04" << at(2024, 3, 4);
    QTest::newRow("points") << "2024.3.4" << at(2024, 3, 4);
    QTest::newRow("kanji") << "2024年3月4日" << at(2024, 3, 4);
    QTest::newRow("with time") << "2024/03/04 09:08" << at(2024, 3, 4, 9, 8);
    QTest::newRow("with seconds") << "2024/3/4 21:08:07" << at(2024, 3, 4, 21, 8, 7);
    QTest::newRow("kanji with time") << "2024年3月4日 21:30" << at(2024, 3, 4, 21, 30);
    // A time without a date falls on the zero date, 1899/12/30.
    QTest::newRow("bare time") << "9:30" << at(1899, 12, 30, 9, 30);
    QTest::newRow("bare time seconds") << "23:59:59" << at(1899, 12, 30, 23, 59, 59);
    QTest::newRow("blanks around") << "  2024/3/4  " << at(2024, 3, 4);
    QTest::newRow("leap day") << "2024/2/29" << at(2024, 2, 29);
    QTest::newRow("leap century") << "2000/2/29" << at(2000, 2, 29);
    // Two-digit years split between 29 and 30: 29 becomes 2029, 30 becomes 1930.
    QTest::newRow("two-digit 29 is 2029") << "29/1/1" << at(2029, 1, 1);
    QTest::newRow("two-digit 30 is 1930") << "30/1/1" << at(1930, 1, 1);
    QTest::newRow("two-digit 00 leap") << "00/2/29" << at(2000, 2, 29);
    QTest::newRow("not leap") << "2023/2/29" << no;
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has
    // one.
    QTest::newRow("century not leap") << "1900/2/29" << no;
    QTest::newRow("month 13") << "2024/13/1" << no;
    QTest::newRow("month 0") << "2024/0/1" << no;
    QTest::newRow("day 31 of April") << "2024/4/31" << no;
    QTest::newRow("hour 24") << "24:00" << no;
    QTest::newRow("minute 60") << "2024/3/4 9:60" << no;
    // The second separator must be the same as the first.
    QTest::newRow("mixed separators") << "2024/3-4" << no;
    QTest::newRow("time without minutes") << "2024/3/4 9" << no;
    QTest::newRow("trailing text") << "2024/3/4 abc" << no;
    QTest::newRow("three-digit year") << "202/3/4" << no;
    QTest::newRow("year month only") << "202403" << no;
    QTest::newRow("empty") << "" << no;
    QTest::newRow("blank") << "   " << no;
}

// The validity of the expected date doubles as the expected answer of isDate and of cDate's
// has_value.
void TestVbCompat::date()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(isDate(text), expected.isValid());
    const std::optional<QDateTime> d = cDate(text);
    QCOMPARE(d.has_value(), expected.isValid());
    if (d)
        QCOMPARE(*d, expected);
}

void TestVbCompat::narrow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits") << "０１２３４５" << "012345";
    QTest::newRow("letters") << "ＡＢＣａｂｃ" << "ABCabc";
    QTest::newRow("range ends") << "！～" << "!~";
    QTest::newRow("signs") << "－．，" << "-.,";
    // The ideographic space lies outside the block of full-width ASCII forms, so it needs a rule
    // of its own.
    QTest::newRow("ideographic space") << "１　２" << "1 2";
    QTest::newRow("yen sign") << "￥" << "\\";
    QTest::newRow("katakana") << "アイウエオヲン" << "ｱｲｳｴｵｦﾝ";
    QTest::newRow("small katakana") << "ァッャ" << "ｧｯｬ";
    // One voiced character becomes two, the base and its mark: three characters turn into six, so
    // the result can be longer than the text.
    QTest::newRow("voiced") << "ガパヴ" << "ｶﾞﾊﾟｳﾞ";
    QTest::newRow("marks") << "ー。「」、・゛゜" << "ｰ｡｢｣､･ﾞﾟ";
    QTest::newRow("hiragana and kanji stay") << "ひらがな漢字" << "ひらがな漢字";
    QTest::newRow("narrow stays") << "abc 123 ｶﾞ" << "abc 123 ｶﾞ";
}

void TestVbCompat::narrow()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(toNarrow(text), expected);
}

void TestVbCompat::wide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("case label") << "A-1" << "Ａ－１";
    QTest::newRow("range ends and blank") << "! ~" << "！　～";
    QTest::newRow("backslash") << "\\" << "￥";
    QTest::newRow("katakana") << "ｱｲｳｦﾝｰ｡" << "アイウヲンー。";
    // The way back has to look one character ahead: a base and its mark join into one, six
    // characters into three.
    QTest::newRow("voiced joined") << "ｶﾞﾊﾟｳﾞ" << "ガパヴ";
    // No composed form of this pair exists, so the base is widened alone and the mark becomes a
    // full-width character of its own.
    QTest::newRow("mark with no composed form") << "ｱﾞ" << "ア゛";
    QTest::newRow("wide and kanji stay") << "Ａ漢字ひら" << "Ａ漢字ひら";
}

void TestVbCompat::wide()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(toWide(text), expected);
}

// Only the plain blank is cut. QString::trimmed would fail the tab and full-width rows, as it
// strips all white space.
void TestVbCompat::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("both");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    QTest::newRow("blanks") << "  a b  " << "a b" << "a b  " << "  a b";
    QTest::newRow("tabs stay") << "\ta\t" << "\ta\t" << "\ta\t" << "\ta\t";
    QTest::newRow("full-width blank stays") << "　a　" << "　a　" << "　a　" << "　a　";
    QTest::newRow("all blanks") << "   " << "" << "" << "";
    QTest::newRow("empty") << "" << "" << "" << "";
}

void TestVbCompat::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, both);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(vbTrim(text), both);
    QCOMPARE(vbLTrim(text), left);
    QCOMPARE(vbRTrim(text), right);
}

// Makes a main() with a QCoreApplication, so the tests need no display. The .moc include after it
// is required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestVbCompat)
#include "tst_VbCompat.moc"
