/*
 * Holds one examination row and converts its 192 site values and 32 tooth words to and from
 * fixed-width text. RecSetGet collects the four value columns and decodes them into bData, then
 * decodes the status text into nBui; RecSetPut does the reverse. The free functions number teeth,
 * sites and cells and answer out-of-range arguments with -1 or an empty result, whereas the text
 * readers throw a DbError. No method here sets bRecExist or bIsModified.
 */
#include "CExamData.h"

#include "Clock.h"
#include "Database.h"
#include "RecordFields.h"
#include "VbCompat.h"

#include <algorithm>
#include <memory>

using platform::DbError;

namespace {

using RecordFields::toBool;
using RecordFields::toDate;
using RecordFields::toInteger;
using RecordFields::toLong;
using RecordFields::toText;

// A text with more groups than it has room for.
constexpr int ErrSubscript = 9;

DbError overflowError()
{
    return DbError(RecordFields::ErrOverflow, QStringLiteral("オーバーフローしました。"));
}

DbError subscriptError()
{
    return DbError(ErrSubscript, QStringLiteral("インデックスが有効範囲にありません。"));
}

DbError typeMismatchError()
{
    return DbError(RecordFields::ErrTypeMismatch, QStringLiteral("型が一致しません。"));
}

DbError invalidNullError()
{
    return DbError(RecordFields::ErrInvalidUseOfNull, QStringLiteral("Null の使い方が不正です。"));
}

// Indexed by tooth, so each run of eight is one quadrant: index 0 gives '8', and indexes 7 and 8
// both give '1'.
const char *const PermanentDigits = "87654321123456788765432112345678";
// Only the five teeth nearest the midline have letters: index 3 gives 'E' and index 7 gives 'A',
// while indexes 0 to 2 keep their digits.
const char *const DeciduousDigits = "876EDCBAABCDE678876EDCBAABCDE678";
const char *const SiteCodes[ExamSitesPerTooth] = {"BM", "BC", "BD", "LM", "LC", "LD"};

// Cell position of site code m per quadrant; each row is its own inverse.
constexpr int SiteOrder[4][ExamSitesPerTooth] = {
    {2, 1, 0, 5, 4, 3},
    {0, 1, 2, 3, 4, 5},
    {5, 4, 3, 2, 1, 0},
    {3, 4, 5, 0, 1, 2},
};

bool isPresent(qint16 word)
{
    // The word is signed but ToothMissing is its top bit, so a missing tooth is stored as a
    // negative number such as -32768. The cast compares plain bits. ToothOtherKind and
    // ToothDeciduous do not make a tooth absent.
    return (quint16(word) & (ToothMissing | ToothPontic | ToothImplant)) == 0;
}

// One group of a number text: blanks around an optional sign and digits.
int parseGroup(QStringView group, int minimum, int maximum)
{
    const QStringView text = group.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Catches an empty or blank group as well as a sign with no digits after it.
    if (i == text.size())
        throw typeMismatchError();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            throw typeMismatchError();
        value = value * 10 + (text[i].unicode() - '0'); // at most six digits
    }
    // The sign is applied before the range test, so that -32768 passes for a status word. A value
    // group of "-1" is therefore an overflow, not a type mismatch.
    if (negative)
        value = -value;
    if (value < minimum || value > maximum)
        throw overflowError();
    return int(value);
}

// The current time as the database keeps it, to the second.
QDateTime nowToSecond()
{
    // One clock reading serves both the time and the milliseconds removed from it.
    QDateTime now = platform::clock().now();
    return now.addMSecs(-now.time().msec());
}

} // namespace

// ---- Teeth and sites ------------------------------------------------------------

int ToothQuadrant(int t)
{
    return t >= 0 && t < ExamToothCount ? t / 8 : -1;
}

int SiteIndex(int t, int m)
{
    if (t < 0 || t >= ExamToothCount || m < 0 || m >= ExamSitesPerTooth)
        return -1;
    // Tooth 1 with code 2 gives 8; the highest index is 31 * 6 + 5 = 191, the last element of
    // ExamValues.
    return t * ExamSitesPerTooth + m;
}

int SiteCellPosition(int quadrant, int m)
{
    if (quadrant < 0 || quadrant > 3 || m < 0 || m >= ExamSitesPerTooth)
        return -1;
    return SiteOrder[quadrant][m];
}

int SiteCodeAtCell(int quadrant, int s)
{
    // The same lookup serves both directions: in quadrant 3, code 0 lies at cell 3 and cell 3
    // gives back code 0. Changing a table row so that it is no longer its own inverse would break
    // this function.
    return SiteCellPosition(quadrant, s);
}

QString SiteCodeName(int m)
{
    return m >= 0 && m < ExamSitesPerTooth ? QString::fromLatin1(SiteCodes[m]) : QString();
}

int SiteCodeNumber(QStringView code)
{
    for (int m = 0; m < ExamSitesPerTooth; ++m) {
        // The match is exact, so lower case or surrounding blanks give -1.
        if (code == QLatin1String(SiteCodes[m]))
            return m;
    }
    return -1;
}

QChar ToothDigit(int t, qint16 word)
{
    if (t < 0 || t >= ExamToothCount)
        return QChar();
    const char *digits = (quint16(word) & ToothDeciduous) ? DeciduousDigits : PermanentDigits;
    return QLatin1Char(digits[t]);
}

// ---- Text encodings -------------------------------------------------------------

QString ExamValueText(const ExamValues &values)
{
    // Values have one to three digits, so no group outgrows its width: 5 becomes "  5" and the
    // empty marker 128 fills all three places.
    QString text;
    text.reserve(ExamValueCount * 3);
    for (const quint8 value : values)
        text += QString::number(value).rightJustified(3, QLatin1Char(' '));
    return text;
}

void ReadExamValueText(const std::array<QVariant, ExamValuePieceCount> &pieces, ExamValues &values)
{
    // Tested before the fill, so four Null columns throw with the caller's values untouched.
    if (std::all_of(pieces.begin(), pieces.end(), [](const QVariant &piece) { return piece.isNull(); }))
        throw invalidNullError();
    // A site the text does not reach reads as 0; ExamNoValue appears only where the text itself
    // holds 128.
    values.fill(0);
    constexpr int valuesPerPiece = ExamValuePieceLength / 3;
    for (int k = 0; k < ExamValuePieceCount; ++k) {
        // Each column owns its 48 values: a Null or short column leaves its own
        // sites at 0 instead of letting the next column's values slide onto them.
        if (pieces[k].isNull())
            continue;
        const QString text = pieces[k].toString();
        int g = 0;
        for (qsizetype at = 0; at < text.size(); at += 3, ++g) {
            // Keeps a long column from writing into the next column's values, and the last one
            // from running past the array.
            if (g >= valuesPerPiece)
                throw subscriptError();
            // Group 2 of the second column (k = 1) lands at 48 + 2 = 50.
            values[k * valuesPerPiece + g] = quint8(parseGroup(QStringView(text).mid(at, 3), 0, 255));
        }
    }
}

QString ToothStatusText(const ToothStatusWords &words)
{
    // Six characters are just enough for "-32768". Two such words stand side by side with no blank
    // between them, so the text can only be split by width.
    QString text;
    text.reserve(ExamToothCount * 6);
    for (const qint16 word : words)
        text += QString::number(word).rightJustified(6, QLatin1Char(' '));
    return text;
}

void ReadToothStatusText(const QString &text, ToothStatusWords &words)
{
    // An empty text therefore means status 0 for all 32 teeth, and a text that fails part way
    // keeps the words read before the failing group.
    words.fill(0);
    int g = 0;
    for (qsizetype at = 0; at < text.size(); at += 6, ++g) {
        if (g >= ExamToothCount)
            throw subscriptError();
        words[g] = qint16(parseGroup(QStringView(text).mid(at, 6), -32768, 32767));
    }
}

// ---- The record -----------------------------------------------------------------

CExamData::CExamData()
    : dExamDate(platform::vbZeroDate())
    , dStartTime(platform::vbZeroDate())
    , dEndTime(platform::vbZeroDate())
    , dUpDate(platform::vbZeroDate())
{
    // A new object has empty sites and zero dates; ClearBuffer differs in setting the dates to the
    // current second.
    bData.fill(ExamNoValue);
    nBui.fill(0);
}

void CExamData::ClearBuffer()
{
    // Shared by all four dates, so that they are equal in a cleared record.
    const QDateTime now = nowToSecond();
    lID = 0;
    lPatientID = 0;
    dExamDate = now;
    lRow = 0;
    lExamination = 0;
    lSubExam = 0;
    bData.fill(ExamNoValue);
    nBui.fill(0);
    PocketFree = 0;
    dStartTime = now;
    dEndTime = now;
    lChargeID = 0;
    bIsPrinted = false;
    dUpDate = now;
    nCommentID = 0;
    szComment.clear();
}

void CExamData::RecSetGet(platform::Recordset &rs)
{
    lID = toLong(rs.value(QStringLiteral("ID")));
    lPatientID = toLong(rs.value(QStringLiteral("PatientID")));
    dExamDate = toDate(rs.value(QStringLiteral("ExamDate")));
    lRow = toLong(rs.value(QStringLiteral("Row")));
    lExamination = toLong(rs.value(QStringLiteral("Examination")));
    lSubExam = toLong(rs.value(QStringLiteral("SubExam")));

    // All four columns are fetched before any is decoded, so a missing column throws while bData
    // still holds its old values.
    const std::array<QVariant, ExamValuePieceCount> pieces = {
        rs.value(QStringLiteral("Data1")),
        rs.value(QStringLiteral("Data2")),
        rs.value(QStringLiteral("Data3")),
        rs.value(QStringLiteral("Data4")),
    };
    ReadExamValueText(pieces, bData);
    ReadToothStatusText(toText(rs.value(QStringLiteral("Bui"))), nBui);

    PocketFree = toInteger(rs.value(QStringLiteral("PocketFree")));
    dStartTime = toDate(rs.value(QStringLiteral("StartTime")));
    dEndTime = toDate(rs.value(QStringLiteral("EndTime")));
    lChargeID = toLong(rs.value(QStringLiteral("ChargeID")));
    bIsPrinted = toBool(rs.value(QStringLiteral("IsPrinted")));
    dUpDate = toDate(rs.value(QStringLiteral("UpDate")));
    nCommentID = toInteger(rs.value(QStringLiteral("CommentID")));
    szComment = toText(rs.value(QStringLiteral("Comment")));
}

void CExamData::RecSetPut(platform::Recordset &rs) const
{
    // Encoded once and cut into four: Data2 receives characters 144 to 287, which are values 48 to
    // 95.
    const QString values = ExamValueText(bData);
    rs.setValue(QStringLiteral("ID"), lID);
    rs.setValue(QStringLiteral("PatientID"), lPatientID);
    rs.setValue(QStringLiteral("ExamDate"), dExamDate);
    rs.setValue(QStringLiteral("Row"), lRow);
    rs.setValue(QStringLiteral("Examination"), lExamination);
    rs.setValue(QStringLiteral("SubExam"), lSubExam);
    for (int k = 0; k < ExamValuePieceCount; ++k)
        rs.setValue(QStringLiteral("Data%1").arg(k + 1), values.mid(k * ExamValuePieceLength, ExamValuePieceLength));
    rs.setValue(QStringLiteral("Bui"), ToothStatusText(nBui));
    rs.setValue(QStringLiteral("PocketFree"), int(PocketFree));
    rs.setValue(QStringLiteral("StartTime"), dStartTime);
    rs.setValue(QStringLiteral("EndTime"), dEndTime);
    rs.setValue(QStringLiteral("ChargeID"), lChargeID);
    rs.setValue(QStringLiteral("IsPrinted"), bIsPrinted);
    rs.setValue(QStringLiteral("UpDate"), dUpDate);
    rs.setValue(QStringLiteral("CommentID"), int(nCommentID));
    rs.setValue(QStringLiteral("Comment"), szComment);
}

bool CExamData::SetLastBui(
    platform::DbConnection &conn, qint32 lPID, const QDateTime &dDate, ToothStatusWords &narBui) const
{
    // Cleared before the query, so narBui holds zeros even when opening the recordset throws.
    narBui.fill(0);
    const std::unique_ptr<platform::Recordset> rs = conn.openRecordset(
        QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? AND ExamDate<? AND Row=0 ORDER BY ExamDate DESC"),
        {lPID, dDate});
    bool found = false;
    // The newest date comes first, so only the first row is read. The strict comparison leaves out
    // a row dated exactly dDate. The words go to narBui; the record's own nBui is not changed.
    if (!rs->eof()) {
        ReadToothStatusText(toText(rs->value(QStringLiteral("Bui"))), narBui);
        found = true;
    }
    // Not reached when the status text fails to decode; the unique_ptr then destroys the recordset
    // while the DbError goes to the caller.
    rs->close();
    return found;
}

qint16 CExamData::GetRestToothCount() const
{
    return qint16(std::count_if(nBui.begin(), nBui.end(), isPresent));
}

void CExamData::GetRestToothStr(QString &szHi, QString &szLow) const
{
    szHi.clear();
    szLow.clear();
    // An absent tooth still adds a blank, so position gives the tooth: character 0 of szLow is
    // tooth 16. The two arguments must be different strings, as both are appended to in the same
    // loop.
    for (int t = 0; t < ExamToothCount; ++t) {
        const QChar digit = isPresent(nBui[t]) ? ToothDigit(t, nBui[t]) : QLatin1Char(' ');
        (t < 16 ? szHi : szLow) += digit;
    }
}
