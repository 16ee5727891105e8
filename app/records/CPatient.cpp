/*
 * Carries one patient row between the members and the current row of a recordset, column by column
 * in a fixed order. Nothing is caught here, so the first failing column ends the transfer and the
 * exception reaches the caller. Text lengths are checked on the way out only; a read takes the
 * text as it comes.
 */
#include "CPatient.h"

#include "Clock.h"
#include "RecordFields.h"
#include "VbCompat.h"

using RecordFields::toByte;
using RecordFields::toDate;
using RecordFields::toInteger;
using RecordFields::toLong;
using RecordFields::toText;

namespace {

// Declared lengths of the text columns: 255, the birth date 10 ("yyyy/mm/dd").
constexpr int kTextSize = 255;
constexpr int kBirthDaySize = 10;

// The length is checked before the assignment, so a text that is too long throws before its column
// is touched; a birth date of 11 characters fails against 10, a name only beyond 255.
void putText(platform::Recordset &rs, const QString &name, const QString &text, int size = kTextSize)
{
    RecordFields::checkTextFits(name, text, size);
    rs.setValue(name, text);
}

} // namespace

// A new object holds the zero date in its three dates, whereas ClearBuffer puts the current time
// there.
CPatient::CPatient()
    : dNextExamDate(platform::vbZeroDate())
    , dLastExamDate(platform::vbZeroDate())
    , dUpDate(platform::vbZeroDate())
{
}

void CPatient::ClearBuffer()
{
    // The clock is read once, so the three dates come out equal. A time of 10:15:30.250 loses its
    // 250 ms and is kept as 10:15:30.
    QDateTime now = platform::clock().now();
    // The database keeps whole seconds.
    now = now.addMSecs(-now.time().msec());
    ID = 0;
    szClinicCode.clear();
    szKalteNo.clear();
    szRuby.clear();
    szName.clear();
    szBirthDay.clear();
    nSex = 0;
    szTEL.clear();
    szPost.clear();
    szAddress1.clear();
    szAddress2.clear();
    dNextExamDate = now;
    dLastExamDate = now;
    bLock = 0;
    szAppName.clear();
    dUpDate = now;
}

void CPatient::RecSetGet(platform::Recordset &rs)
{
    ID = toLong(rs.value(QStringLiteral("ID")));
    szClinicCode = toText(rs.value(QStringLiteral("ClinicCode")));
    szKalteNo = toText(rs.value(QStringLiteral("KalteNumber")));
    szRuby = toText(rs.value(QStringLiteral("Ruby")));
    szName = toText(rs.value(QStringLiteral("Name")));
    szBirthDay = toText(rs.value(QStringLiteral("BirthDay")));
    nSex = toInteger(rs.value(QStringLiteral("Sex")));
    szTEL = toText(rs.value(QStringLiteral("TEL")));
    szPost = toText(rs.value(QStringLiteral("Post")));
    szAddress1 = toText(rs.value(QStringLiteral("Address1")));
    szAddress2 = toText(rs.value(QStringLiteral("Address2")));
    dNextExamDate = toDate(rs.value(QStringLiteral("NextExamDate")));
    dLastExamDate = toDate(rs.value(QStringLiteral("LastExamDate")));
    bLock = toByte(rs.value(QStringLiteral("Lock")));
    szAppName = toText(rs.value(QStringLiteral("AppName")));
    dUpDate = toDate(rs.value(QStringLiteral("UpDate")));
}

// An exception leaves the columns before it already assigned, so the caller should update the row
// only after a normal return.
void CPatient::RecSetPut(platform::Recordset &rs) const
{
    rs.setValue(QStringLiteral("ID"), ID);
    putText(rs, QStringLiteral("ClinicCode"), szClinicCode);
    putText(rs, QStringLiteral("KalteNumber"), szKalteNo);
    putText(rs, QStringLiteral("Ruby"), szRuby);
    putText(rs, QStringLiteral("Name"), szName);
    putText(rs, QStringLiteral("BirthDay"), szBirthDay, kBirthDaySize);
    rs.setValue(QStringLiteral("Sex"), int(nSex));
    putText(rs, QStringLiteral("TEL"), szTEL);
    putText(rs, QStringLiteral("Post"), szPost);
    putText(rs, QStringLiteral("Address1"), szAddress1);
    putText(rs, QStringLiteral("Address2"), szAddress2);
    rs.setValue(QStringLiteral("NextExamDate"), dNextExamDate);
    rs.setValue(QStringLiteral("LastExamDate"), dLastExamDate);
    rs.setValue(QStringLiteral("Lock"), int(bLock));
    putText(rs, QStringLiteral("AppName"), szAppName);
    rs.setValue(QStringLiteral("UpDate"), dUpDate);
}
