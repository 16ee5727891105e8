/*
 * Stores, reads, lists and deletes image rows of TImage. A CImage is the buffer for one row, and
 * TImageStatement carries the database work: open, then query, then further steps under run, then
 * finish. A statement method returns early when a step is given up, and the destructor closes
 * whatever is still open. RecSetGet and RecSetPut move the columns one by one between the buffer
 * and the current row. DeletePatientData works directly on the connection, without retries or
 * messages.
 */
#include "CImage.h"

#include "State.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "Prompt.h"
#include "RecordFields.h"
#include "VbCompat.h"

using platform::CursorType;
using platform::DbError;
using platform::LockType;

namespace {

// The bracket left open in these titles is closed by run, which appends the table name and the
// closing bracket.
const QString kInsertTitle = QStringLiteral("レコード追加エラー（");
const QString kUpdateTitle = QStringLiteral("レコード更新エラー（");
const QString kReadTitle = QStringLiteral("レコード読取エラー（");
const QString kDeleteTitle = QStringLiteral("レコード削除エラー（");

const QString kAllRows = QStringLiteral("SELECT * FROM TImage");
const QString kRowById = QStringLiteral("SELECT * FROM TImage WHERE ID=?");

constexpr int kRetryPauseMs = 1000;

// One column is one step: a row of an older layout or with a Null in a number
// column must still give every other column.
template <typename Step> void each(Step step)
{
    // A column that fails on reading leaves its member as it was; one that fails on writing leaves
    // the field as it was.
    try {
        step();
    } catch (const DbError &) {
    }
}

QString column(const char *family, int slot)
{
    // Slots count from 0 but columns from 1: slot 0 of "ImgPath" is ImgPath1.
    return QLatin1String(family) + QString::number(slot + 1);
}

bool inRange(qint16 nID)
{
    // Guards the slot accessors: outside the range a getter returns an empty text or 0, and a
    // setter does nothing.
    return nID >= 0 && nID < CImage::SlotCount;
}

} // namespace

// ---- TImageStatement -----------------------------------------------------------

TImageStatement::TImageStatement(QString title)
    : m_title(std::move(title))
{
}

TImageStatement::~TImageStatement()
{
    // Still set when a method returned early or finish() failed. The recordset has to go before
    // the database it came from, and its error is swallowed because an exception must not leave a
    // destructor.
    if (rs) {
        try {
            rs->close();
        } catch (const DbError &) {
        }
        rs.reset();
    }
    // Pairs each successful OpenMainDB with one close; after a failed open there is nothing to
    // undo.
    if (m_opened)
        CloseMainDB();
}

bool TImageStatement::open()
{
    m_opened = OpenMainDB();
    return m_opened;
}

bool TImageStatement::run(const std::function<void()> &step)
{
    // Repeats the whole step until it succeeds or the user cancels, so a step must be able to run
    // again from its start. Exceptions other than DbError pass through.
    for (;;) {
        try {
            step();
            return true;
        } catch (const DbError &error) {
            // A locked file or a busy network share usually clears within
            // seconds; only then is the user asked.
            if (m_retries > 0) {
                // The count belongs to the object, so all steps of one statement share it. Once it
                // is used up, each further failure asks the user, and Retry gives one more
                // attempt.
                --m_retries;
                platform::waitMs(kRetryPauseMs);
                continue;
            }
            const QString text = QLatin1Char('<') + QString::number(error.number) + QStringLiteral("> ")
                + error.description + QStringLiteral("\r\n\r\n") + m_title + QStringLiteral("TImage）");
            if (platform::msgBox(text, platform::vbRetryCancel | platform::vbExclamation, QStringLiteral("エラー"))
                != platform::vbRetry)
                return false;
        }
    }
}

bool TImageStatement::query(const QString &sql, const QVariantList &params, bool forWriting)
{
    // Needs a successful open(), as it uses the global connection. Writing asks for a dynamic
    // cursor with pessimistic locking, so that the row can be changed and is held while it is
    // edited; reading takes the defaults of openRecordset.
    return run([&] {
        rs = forWriting ? gConn->openRecordset(sql, params, CursorType::Dynamic, LockType::Pessimistic)
                        : gConn->openRecordset(sql, params);
    });
}

bool TImageStatement::finish()
{
    // Call only after a successful query, since rs is used unchecked. If the close is given up, rs
    // stays set and the destructor tries once more.
    if (!run([&] { rs->close(); }))
        return false;
    rs.reset();
    return true;
}

// ---- CImage: the buffer --------------------------------------------------------

CImage::CImage()
    : dExamDate(platform::vbZeroDate())
    , dUpDate(platform::vbZeroDate())
{
}

QString CImage::ImgPath(qint16 nID) const
{
    return inRange(nID) ? m_imgPath[nID] : QString();
}

qint16 CImage::ReverseUD(qint16 nID) const
{
    return inRange(nID) ? m_reverseUD[nID] : 0;
}

qint16 CImage::ReverseLR(qint16 nID) const
{
    return inRange(nID) ? m_reverseLR[nID] : 0;
}

qint32 CImage::Rotate(qint16 nID) const
{
    return inRange(nID) ? m_rotate[nID] : 0;
}

void CImage::SetImgPath(qint16 nID, const QString &value)
{
    if (inRange(nID))
        m_imgPath[nID] = value;
}

void CImage::SetReverseUD(qint16 nID, qint16 value)
{
    if (inRange(nID))
        m_reverseUD[nID] = value;
}

void CImage::SetReverseLR(qint16 nID, qint16 value)
{
    if (inRange(nID))
        m_reverseLR[nID] = value;
}

void CImage::SetRotate(qint16 nID, qint32 value)
{
    if (inRange(nID))
        m_rotate[nID] = value;
}

void CImage::ClearBuffer()
{
    ID = 0;
    nPatientID = 0;
    dExamDate = platform::clock().now();
    nSNo = 0;
    for (int i = 0; i < SlotCount; ++i) {
        m_imgPath[i].clear();
        m_reverseUD[i] = 0;
        m_reverseLR[i] = 0;
        m_rotate[i] = 0;
    }
    dUpDate = platform::clock().now();
}

void CImage::RecSetGet(platform::Recordset &rs)
{
    using namespace RecordFields;
    // Nothing is cleared first, so in a reused object a member whose column fails keeps the value
    // of the row read before.
    each([&] { ID = toLong(rs.value(QStringLiteral("ID"))); });
    each([&] { nPatientID = toLong(rs.value(QStringLiteral("PatientID"))); });
    each([&] { dExamDate = toDate(rs.value(QStringLiteral("ExamDate"))); });
    each([&] { nSNo = toLong(rs.value(QStringLiteral("SNo"))); });
    for (int i = 0; i < SlotCount; ++i) {
        each([&] { m_imgPath[i] = NullToEmpty(rs.value(column("ImgPath", i))); });
        each([&] { m_reverseUD[i] = toInteger(rs.value(column("ReverseUD", i))); });
        each([&] { m_reverseLR[i] = toInteger(rs.value(column("ReverseLR", i))); });
        each([&] { m_rotate[i] = toLong(rs.value(column("Rotate", i))); });
    }
    each([&] { dUpDate = toDate(rs.value(QStringLiteral("UpDate"))); });
}

void CImage::RecSetPut(platform::Recordset &rs)
{
    each([&] { rs.setValue(QStringLiteral("ID"), ID); });
    each([&] { rs.setValue(QStringLiteral("PatientID"), nPatientID); });
    each([&] { rs.setValue(QStringLiteral("ExamDate"), dExamDate); });
    each([&] { rs.setValue(QStringLiteral("SNo"), nSNo); });
    for (int i = 0; i < SlotCount; ++i) {
        each([&] { rs.setValue(column("ImgPath", i), m_imgPath[i]); });
        each([&] { rs.setValue(column("ReverseUD", i), m_reverseUD[i]); });
        each([&] { rs.setValue(column("ReverseLR", i), m_reverseLR[i]); });
        each([&] { rs.setValue(column("Rotate", i), m_rotate[i]); });
    }
    // Stamped from the clock rather than from dUpDate, which keeps its old value until the row is
    // read again.
    each([&] { rs.setValue(QStringLiteral("UpDate"), platform::clock().now()); });
}

// ---- CImage: the statements ----------------------------------------------------
//
// Each step returns false once the user has cancelled; the statement object
// then closes what is open and the result reached so far is returned.

qint16 CImage::Insert()
{
    // Starts as a failure, so that every early return below reports one.
    qint16 result = StatusWriteFailed;
    TImageStatement st(kInsertTitle);
    if (!st.open() || !st.query(kAllRows, {}, true))
        return result;
    // The chain stops at the first step given up, so update() runs only after the new row was
    // added and filled. RecSetPut absorbs column errors itself; retries matter for addNew and
    // update.
    if (!st.run([&] { st.rs->addNew(); }) || !st.run([&] { RecSetPut(*st.rs); }) || !st.run([&] { st.rs->update(); }))
        return result;
    result = StatusDone;
    st.finish();
    return result;
}

qint16 CImage::Update(std::optional<qint32> nID)
{
    qint16 result = StatusWriteFailed;
    TImageStatement st(kUpdateTitle);
    // The argument only selects the row; the values written, the ID column included, come from the
    // buffer.
    if (!st.open() || !st.query(kRowById, {nID.value_or(ID)}, true))
        return result;
    // An unknown ID shows no message but returns StatusWriteFailed.
    if (!st.rs->eof()) {
        if (!st.run([&] { RecSetPut(*st.rs); }) || !st.run([&] { st.rs->update(); }))
            return result;
        result = StatusDone;
    }
    st.finish();
    return result;
}

qint16 CImage::Read(qint32 nID)
{
    qint16 result = StatusReadFailed;
    TImageStatement st(kReadTitle);
    if (!st.open() || !st.query(kRowById, {nID}, false))
        return result;
    // When there is no such row the buffer is cleared and the result stays StatusReadFailed; when
    // the query was given up the buffer is untouched.
    if (st.rs->eof()) {
        ClearBuffer();
    } else {
        RecSetGet(*st.rs);
        result = StatusDone;
    }
    st.finish();
    return result;
}

qint16 CImage::ReadToBox(qint32 nPID, ItemDataList &lstDst, qint16 nMode, const QDateTime &dStartDate)
{
    // The old entries go even if the read then fails, and a failure part way leaves the entries
    // added up to then.
    lstDst.clear();
    qint16 result = StatusReadFailed;
    TImageStatement st(kReadTitle);
    if (!st.open()
        || !st.query(QStringLiteral("SELECT * FROM TImage WHERE PatientID=? ORDER BY ExamDate, SNo"), {nPID}, false))
        return result;

    // Start of the label for the extra entry that stands for a new row on the start date. That
    // entry carries -1, while listed rows carry their ID.
    const QString start = dStartDate.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('-');
    // 0: the start date not reached yet, 1: its entry settled, 2: listing its rows.
    enum { Before, Settled, Listing } state = Before;
    // SNo of the row listed last. Rows come sorted by date and SNo, so when the start date's rows
    // end it holds their highest number.
    qint32 last = -1;
    if (st.rs->eof()) {
        lstDst.addItem(start + QLatin1Char('1'), -1);
    } else {
        while (!st.rs->eof()) {
            QDateTime date;
            qint32 rowId = 0;
            qint32 sNo = 0;
            const bool read = st.run([&] {
                // A row without a date sorts first and counts as earlier.
                date = platform::fromDbDate(st.rs->value(QStringLiteral("ExamDate")));
                rowId = RecordFields::toLong(st.rs->value(QStringLiteral("ID")));
                sNo = RecordFields::toLong(st.rs->value(QStringLiteral("SNo")));
            });
            if (!read)
                return result;
            // The first row of another date closes the group: after start-date rows 1 and 2 the
            // entry "-3" is added here, ahead of that row. The sum is done in 64 bits so that the
            // largest SNo cannot overflow.
            if (state == Listing && date.isValid() && date != dStartDate) {
                lstDst.addItem(start + QString::number(qint64(last) + 1), -1);
                state = Settled;
            }
            if (state == Before && date.isValid()) {
                // The rows have passed the start date without meeting it, so its entry number 1
                // goes in before this row.
                if (date > dStartDate) {
                    lstDst.addItem(start + QLatin1Char('1'), -1);
                    state = Settled;
                } else if (date == dStartDate) {
                    // With mode 0 a start date that already has rows gets no extra entry; any
                    // other mode adds one after them.
                    state = nMode != 0 ? Listing : Settled;
                }
            }
            lstDst.addItem(
                date.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('-') + QString::number(sNo), rowId);
            last = sNo;
            st.rs->moveNext();
        }
        // Covers a list that ends too early for the loop to decide: no row reached the start date,
        // or its rows were the last ones.
        if (state == Before)
            lstDst.addItem(start + QLatin1Char('1'), -1);
        else if (state == Listing)
            lstDst.addItem(start + QString::number(qint64(last) + 1), -1);
    }
    result = StatusDone;
    st.finish();
    return result;
}

qint32 CImage::ReadSNo(qint32 nPID, const QDateTime &dEDate)
{
    // A failure must not read as "no rows yet": the caller would number its
    // new row 1 beside rows it could not see.
    qint32 result = -1;
    TImageStatement st(kReadTitle);
    if (!st.open()
        || !st.query(QStringLiteral("SELECT * FROM TImage WHERE PatientID=? AND ExamDate=? ORDER BY SNo DESC"),
            {nPID, dEDate}, false))
        return result;
    // Stays 0 when the date has no rows. The descending order puts the highest SNo first, so one
    // row is enough.
    qint32 highest = 0;
    if (!st.rs->eof() && !st.run([&] { highest = RecordFields::toLong(st.rs->value(QStringLiteral("SNo"))); }))
        return result;
    result = highest;
    st.finish();
    return result;
}

qint16 CImage::Delete(std::optional<qint32> nID)
{
    qint16 result = StatusWriteFailed;
    TImageStatement st(kDeleteTitle);
    if (!st.open() || !st.query(kRowById, {nID.value_or(ID)}, true))
        return result;
    // With no matching row the result remains StatusWriteFailed. A deletion does not clear the
    // buffer.
    if (!st.rs->eof()) {
        if (!st.run([&] { st.rs->deleteCurrent(); }))
            return result;
        result = StatusDone;
    }
    st.finish();
    return result;
}

bool CImage::DeletePatientData(qint32 lPID)
{
    // A database that did not open deleted nothing, so it is no success.
    if (!OpenMainDB())
        return false;
    bool result = false;
    try {
        // Succeeds also when the patient has no rows; only a DbError gives false.
        gConn->execute(QStringLiteral("DELETE FROM TImage WHERE PatientID=?"), {lPID});
        result = true;
    } catch (const DbError &) {
    }
    // Reached after success and after a caught error alike, so the open above is matched.
    CloseMainDB();
    return result;
}

qint16 CImage::ReadToBox(qint32 nPID, ItemDataList &lstDst, qint16 nMode)
{
    // Uses the global start date as it stands at the time of the call.
    return ReadToBox(nPID, lstDst, nMode, gStartDate);
}
