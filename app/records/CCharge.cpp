/*
 * Moves one input-order row between a recordset and memory. The two position columns are kept as
 * fixed-width text and turned into arrays of six bytes by the helpers at the top, while the other
 * columns go through the RecordFields converters. Reading stops at the first DbError, and writing
 * sends the members out as they stand. Reader and writer share the width of three characters,
 * which holds every quint8, so written positions read back unchanged.
 */
#include "CCharge.h"

#include "Clock.h"
#include "RecordFields.h"
#include "VbCompat.h"

using platform::DbError;
using RecordFields::toDate;
using RecordFields::toInteger;
using RecordFields::toLong;
using RecordFields::toText;

namespace {

constexpr int ErrSubscript = 9;
constexpr int VectorLength = 48;
constexpr int PieceLength = 3;

// One piece of a position text: a whole number 0 to 255 with blanks around it.
quint8 readPiece(QStringView piece)
{
    // Blanks are allowed around the number but not inside it: " 7 " gives 7, while "1 2" is a type
    // mismatch.
    const QStringView digits = piece.trimmed();
    // A group of blanks only is an error, not a 0; an unused position has to be written as 0.
    if (digits.isEmpty())
        throw DbError(RecordFields::ErrTypeMismatch, QStringLiteral("型が一致しません。"));
    int value = 0;
    for (const QChar ch : digits) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            throw DbError(RecordFields::ErrTypeMismatch, QStringLiteral("型が一致しません。"));
        value = value * 10 + (ch.unicode() - '0');
        // Testing after each digit keeps the sum small: 25 followed by 6 gives 256 and throws.
        if (value > 255)
            throw DbError(RecordFields::ErrOverflow, QStringLiteral("オーバーフローしました。"));
    }
    return quint8(value);
}

// Six numbers, each in three characters; the last piece may be shorter. A
// seventh piece finds no place and stops the read after the first six.
void readPositions(const QString &text, std::array<quint8, CCharge::PositionCount> &positions)
{
    // Positions the text does not reach stay 0. After a throw, the groups read so far are kept and
    // the rest are 0.
    positions.fill(0);
    int i = 0;
    // Groups are cut by place, not by blanks: "  12" splits into "  1" and "2" and yields 1 and 2.
    // An empty text leaves all six at 0.
    for (qsizetype at = 0; at < text.size(); at += PieceLength, ++i) {
        // Tested before the store, so a nineteenth character throws even when it is a blank.
        if (i >= CCharge::PositionCount)
            throw DbError(ErrSubscript, QStringLiteral("インデックスが有効範囲にありません。"));
        positions[i] = readPiece(QStringView(text).mid(at, PieceLength));
    }
}

QString positionText(const std::array<quint8, CCharge::PositionCount> &positions)
{
    // The values 1, 0, 12, 0, 0, 0 become "  1  0 12  0  0  0", 18 characters in all.
    QString text;
    for (const quint8 value : positions)
        text += QString::number(value).rightJustified(PieceLength, QLatin1Char(' '));
    return text;
}

} // namespace

CCharge::CCharge()
    : dUpDate(platform::vbZeroDate())
{
}

quint8 CCharge::PocketPosition(int nIndex) const
{
    return nIndex >= 0 && nIndex < PositionCount ? m_pocketPosition[nIndex] : quint8(0);
}

void CCharge::setPocketPosition(int nIndex, quint8 value)
{
    if (nIndex >= 0 && nIndex < PositionCount)
        m_pocketPosition[nIndex] = value;
}

quint8 CCharge::PocketPositionKihon(int nIndex) const
{
    return nIndex >= 0 && nIndex < PositionCount ? m_pocketPositionKihon[nIndex] : quint8(0);
}

void CCharge::setPocketPositionKihon(int nIndex, quint8 value)
{
    if (nIndex >= 0 && nIndex < PositionCount)
        m_pocketPositionKihon[nIndex] = value;
}

void CCharge::ClearBuffer()
{
    // The clock is read once, because the milliseconds taken off below must belong to the same
    // moment: 10:15:30.250 becomes 10:15:30.000.
    const QDateTime now = platform::clock().now();
    ID = 0;
    szName.clear();
    VectorPattern = 0;
    PocketPattern = 0;
    PocketVector.clear();
    szPlaquePattern.clear();
    szPlaquePosition.clear();
    m_pocketPosition.fill(0);
    PocketPatternKihon = 0;
    PocketVectorKihon.clear();
    m_pocketPositionKihon.fill(0);
    // The database keeps whole seconds.
    dUpDate = now.addMSecs(-now.time().msec());
}

void CCharge::RecSetGet(platform::Recordset &rs)
{
    ID = toLong(rs.value(QStringLiteral("ID")));
    szName = toText(rs.value(QStringLiteral("Name")));
    VectorPattern = toLong(rs.value(QStringLiteral("VectorPattern")));
    PocketPattern = toInteger(rs.value(QStringLiteral("PocketPattern")));
    PocketVector = toText(rs.value(QStringLiteral("PocketVector")));
    szPlaquePattern = toText(rs.value(QStringLiteral("PlaquePattern")));

    // Held as a QVariant so that Null can be tested first; toText would throw on it.
    const QVariant plaquePosition = rs.value(QStringLiteral("PlaquePosition"));
    szPlaquePosition = plaquePosition.isNull() || plaquePosition.toString().isEmpty() ? QStringLiteral("33")
                                                                                      : plaquePosition.toString();

    readPositions(toText(rs.value(QStringLiteral("PocketPosition"))), m_pocketPosition);

    PocketPatternKihon = toInteger(rs.value(QStringLiteral("PocketPatternKihon")));
    PocketVectorKihon = toText(rs.value(QStringLiteral("PocketVectorKihon")));
    // The blanks go on the right, so the characters already stored keep their places. A text of 48
    // or more, or one under another pattern, stays as read.
    if (PocketPatternKihon == 1 && PocketVectorKihon.size() < VectorLength)
        PocketVectorKihon = PocketVectorKihon.leftJustified(VectorLength, QLatin1Char(' '));

    readPositions(toText(rs.value(QStringLiteral("PocketPositionKihon"))), m_pocketPositionKihon);

    dUpDate = toDate(rs.value(QStringLiteral("UpDate")));
}

void CCharge::RecWriteBack(platform::Recordset &rs) const
{
    // Values filled in on reading go out too: a row read with an empty PlaquePosition is written
    // with "33".
    rs.setValue(QStringLiteral("ID"), ID);
    rs.setValue(QStringLiteral("Name"), szName);
    rs.setValue(QStringLiteral("VectorPattern"), VectorPattern);
    rs.setValue(QStringLiteral("PocketPattern"), int(PocketPattern));
    rs.setValue(QStringLiteral("PocketVector"), PocketVector);
    rs.setValue(QStringLiteral("PocketPosition"), positionText(m_pocketPosition));
    rs.setValue(QStringLiteral("PocketPatternKihon"), int(PocketPatternKihon));
    rs.setValue(QStringLiteral("PocketVectorKihon"), PocketVectorKihon);
    rs.setValue(QStringLiteral("PocketPositionKihon"), positionText(m_pocketPositionKihon));
    rs.setValue(QStringLiteral("PlaquePattern"), szPlaquePattern);
    rs.setValue(QStringLiteral("PlaquePosition"), szPlaquePosition);
    rs.setValue(QStringLiteral("UpDate"), dUpDate);
}
