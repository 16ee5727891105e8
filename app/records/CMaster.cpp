/*
 * Clears one choice-list row and carries its six columns between the members and the current row
 * of a recordset. Reads and writes put each column through its own guarded step, so a DbError
 * costs that column alone and is not reported to the caller.
 */
#include "CMaster.h"

#include "Clock.h"
#include "RecordFields.h"

#include <functional>

namespace {

// Catches DbError only; an exception of another type still ends the whole read or write.
void each(const std::function<void()> &step)
{
    try {
        step();
    } catch (const platform::DbError &) {
        // The table maintenance reloads the list anyway; one bad column must
        // not cost the others.
    }
}

// Null text empties the member, so the text of a row read before does not linger.
QString nullToEmpty(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

void CMaster::ClearBuffer()
{
    nIDLG = 0;
    nIDSG = 0;
    nSeqNo = 0;
    szSGName.clear();
    szSGComment.clear();
    dUpDate = platform::clock().now();
}

void CMaster::RecSetGet(platform::Recordset &rs)
{
    each([&] { nIDLG = RecordFields::toLong(rs.value(QStringLiteral("IDLG"))); });
    each([&] { nIDSG = RecordFields::toLong(rs.value(QStringLiteral("IDSG"))); });
    each([&] { nSeqNo = RecordFields::toLong(rs.value(QStringLiteral("SeqNo"))); });
    each([&] { szSGName = nullToEmpty(rs.value(QStringLiteral("SGName"))); });
    each([&] { szSGComment = nullToEmpty(rs.value(QStringLiteral("SGComment"))); });
    each([&] { dUpDate = RecordFields::toDate(rs.value(QStringLiteral("UpDate"))); });
}

void CMaster::RecSetPut(platform::Recordset &rs)
{
    each([&] { rs.setValue(QStringLiteral("IDLG"), nIDLG); });
    each([&] { rs.setValue(QStringLiteral("IDSG"), nIDSG); });
    each([&] { rs.setValue(QStringLiteral("SeqNo"), nSeqNo); });
    each([&] { rs.setValue(QStringLiteral("SGName"), szSGName); });
    each([&] { rs.setValue(QStringLiteral("SGComment"), szSGComment); });
    each([&] { rs.setValue(QStringLiteral("UpDate"), dUpDate); });
}
