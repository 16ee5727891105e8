/*
 * Copies one member row between a recordset and the members, with the caller positioning the
 * recordset and storing the row.
 */
#include "CClinicCode.h"

#include "Clock.h"
#include "RecordFields.h"

namespace {

// Lets the three text columns be Null. ID and UpDateTime use the RecordFields converters instead,
// whose DbError reaches the caller and leaves the later members at their old values.
QString nullToEmpty(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

void CClinicCode::ClearBuffer()
{
    ID = 0;
    szClinicCode.clear();
    szClinicCodeSub.clear();
    szClinicName.clear();
    dUpdateTime = platform::clock().now();
}

void CClinicCode::RecSetGet(platform::Recordset &rs)
{
    ID = RecordFields::toLong(rs.value(QStringLiteral("ID")));
    szClinicCode = nullToEmpty(rs.value(QStringLiteral("ClinicCode")));
    szClinicCodeSub = nullToEmpty(rs.value(QStringLiteral("ClinicCodeSub")));
    szClinicName = nullToEmpty(rs.value(QStringLiteral("ClinicName")));
    dUpdateTime = RecordFields::toDate(rs.value(QStringLiteral("UpDateTime")));
}

void CClinicCode::RecSetPut(platform::Recordset &rs)
{
    rs.setValue(QStringLiteral("ID"), ID);
    rs.setValue(QStringLiteral("ClinicCode"), szClinicCode);
    rs.setValue(QStringLiteral("ClinicCodeSub"), szClinicCodeSub);
    rs.setValue(QStringLiteral("ClinicName"), szClinicName);
    rs.setValue(QStringLiteral("UpDateTime"), dUpdateTime);
}
