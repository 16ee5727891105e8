/*
 * Loads and stores the single contact row that shares TImage with the image records. Read and Save
 * each build a TImageStatement, which opens the database, runs the steps with retries and closes
 * everything when it goes out of scope. The row is fetched by its fixed key, and RecSetGet and
 * RecSetPut then move the columns one at a time.
 */
#include "CContact.h"

#include "ADODBMain.h"
#include "CImage.h"
#include "Clock.h"
#include "Common.h"
#include "RecordFields.h"
#include "VbCompat.h"

using platform::DbError;

namespace {

const QString kContactRow = QStringLiteral("SELECT * FROM TImage WHERE ID=?");

template <typename Step> void each(Step step)
{
    // Swallowing the error here limits it to one column: the member or field concerned keeps its
    // former value and the next step still runs.
    try {
        step();
    } catch (const DbError &) {
    }
}

} // namespace

CContact::CContact()
    : dExamDate(platform::vbZeroDate())
    , dUpDate(platform::vbZeroDate())
{
}

void CContact::ClearBuffer()
{
    szClinic.clear();
    szTanto.clear();
    szMail.clear();
    dExamDate = platform::clock().now();
    dUpDate = dExamDate;
}

void CContact::RecSetGet(platform::Recordset &rs)
{
    each([&] { szClinic = NullToEmpty(rs.value(QStringLiteral("ImgPath1"))); });
    each([&] { szTanto = NullToEmpty(rs.value(QStringLiteral("ImgPath2"))); });
    each([&] { szMail = NullToEmpty(rs.value(QStringLiteral("ImgPath3"))); });
    each([&] { dExamDate = RecordFields::toDate(rs.value(QStringLiteral("ExamDate"))); });
    each([&] { dUpDate = RecordFields::toDate(rs.value(QStringLiteral("UpDate"))); });
}

void CContact::RecSetPut(platform::Recordset &rs)
{
    each([&] { rs.setValue(QStringLiteral("ImgPath1"), szClinic); });
    each([&] { rs.setValue(QStringLiteral("ImgPath2"), szTanto); });
    each([&] { rs.setValue(QStringLiteral("ImgPath3"), szMail); });
    each([&] { rs.setValue(QStringLiteral("ExamDate"), dExamDate); });
    each([&] { rs.setValue(QStringLiteral("UpDate"), platform::clock().now()); });
}

qint16 CContact::Read()
{
    qint16 result = CImage::StatusReadFailed;
    TImageStatement st(QStringLiteral("レコード読取エラー（"));
    if (!st.open() || !st.query(kContactRow, {ContactRowId}, false))
        return result;
    if (st.rs->eof()) {
        // No row leaves an empty buffer, yet the result stays StatusReadFailed, so the caller can
        // tell this from a row with empty texts.
        ClearBuffer();
    } else {
        RecSetGet(*st.rs);
        result = CImage::StatusDone;
    }
    st.finish();
    return result;
}

qint16 CContact::Save()
{
    qint16 result = CImage::StatusWriteFailed;
    TImageStatement st(QStringLiteral("レコード更新エラー（"));
    if (!st.open() || !st.query(kContactRow, {ContactRowId}, true))
        return result;
    if (st.rs->eof()) {
        // The key is set as well as left to its default: a table made
        // without that default must still get its contact row at 0.
        if (!st.run([&] { st.rs->addNew(); }) || !st.run([&] { st.rs->setValue(QStringLiteral("ID"), ContactRowId); }))
            return result;
    }
    // Must come before RecSetPut, which takes ExamDate from this member.
    dExamDate = platform::clock().now();
    dUpDate = dExamDate;
    if (!st.run([&] { RecSetPut(*st.rs); }) || !st.run([&] { st.rs->update(); }))
        return result;
    // Set before finish(), since a failing close does not undo the stored row.
    result = CImage::StatusDone;
    st.finish();
    return result;
}
