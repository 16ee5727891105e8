/*
 * Gives out record IDs from a single row of TNextAutoNumber, the one with ID 0, which holds a
 * counter per table; it also keeps the clinic-code row and looks up comment texts. The functions
 * that touch the database open a MainDbWork first and give up with 0, false or an empty string
 * when it is not open. GetNextId reads the row into the shared gNextAutoNumber, takes a number and
 * writes the row back. The clinic-code functions work through the shared gClinicCode in the same
 * way.
 */
#include "RecordIds.h"

#include "ADODBMain.h"
#include "DVMain.h"
#include "Prompt.h"
#include "SqliteBackend.h"
#include "QarnMessage.h"
#include "State.h"

#include <cmath>
#include <limits>

namespace {

const QString kCounterQuery = QStringLiteral("SELECT * FROM TNextAutoNumber WHERE ID=?");

// CounterOf must know each name listed here, because raiseBeyondIds uses the pointer it returns
// directly.
const char *const kCounterTables[] = {"TPatient", "TAttend", "TTreat",  "TComment", "TSubExam",  "TMainExam",
                                      "TCharge",  "TExamData", "TPlan", "TDoctor",  "TDisease", "TTreatment"};

// Each counter of a table the database holds is moved beyond the highest ID
// already given out in it, so that no two rows ever share an ID.
void raiseBeyondIds(CNextAutoNumber &counters)
{
    const QStringList tables = gConn->tableNames();
    // The product needs 64 bits: from prefix 215 on it is beyond the 32-bit range.
    const qint64 base = qint64(gIdPrefix) * 10000000;
    for (const char *table : kCounterTables) {
        const QString name = QLatin1String(table);
        if (!tables.contains(name, Qt::CaseInsensitive))
            continue;
        auto rs = gConn->openRecordset(QStringLiteral("SELECT MAX(ID) AS MaxID FROM ") + platform::quoteIdentifier(name));
        const QVariant highest = rs->eof() ? QVariant() : rs->value(QStringLiteral("MaxID"));
        // MAX gives null for an empty table, and a highest ID below the base belongs to a smaller
        // prefix; in both cases the counter stays as it is.
        if (highest.isNull() || highest.toLongLong() < base)
            continue;
        // With prefix 1 and highest ID 10000057 this gives 58, so the next ID is 10000058. The cap
        // keeps the cast to 32 bits in range.
        const qint32 beyond
            = qint32(qMin<qint64>(highest.toLongLong() - base + 1, std::numeric_limits<qint32>::max()));
        qint32 *counter = counters.CounterOf(name);
        // Counters only ever go up here: one already ahead of its table keeps its value.
        if (*counter < beyond)
            *counter = beyond;
    }
}

// A database without its counter row gets one whose counters lie beyond the
// IDs already given out.
void createCounterRow(CNextAutoNumber &counters)
{
    // Raising never lowers a counter, so values left in the buffer from earlier use would
    // otherwise end up in the new row.
    counters.ClearBuffer();
    raiseBeyondIds(counters);
    auto rs = gConn->openRecordset(kCounterQuery, {0}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    rs->addNew();
    rs->setValue(QStringLiteral("ID"), 0);
    counters.RecSetPut(*rs);
    rs->update();
}

} // namespace

QString GetIdPrefix()
{
    return QString::number(gIdPrefix);
}

// Returns 0 when the database is not open. A number that does not fit 32 bits throws DbError 6
// before the counter is changed or written.
qint32 GetNextId(const QString &tableName)
{
    MainDbWork work;
    if (!work.isOpen())
        return 0;
    CNextAutoNumber &counters = *gNextAutoNumber;
    {
        // This recordset goes out of scope before the row is opened again below for writing.
        auto rs = gConn->openRecordset(kCounterQuery, {0}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
        if (!rs->eof())
            counters.RecSetGet(*rs);
        else
            createCounterRow(counters);
    }
    qint32 *counter = counters.CounterOf(tableName);
    if (!counter) {
        platform::msgBox(QStringLiteral("次番号マスタのテーブル指定エラー."), platform::vbOKOnly);
        ShowMessage(9000);
        EndProgram(1);
        return 0;
    }
    if (*counter == std::numeric_limits<qint32>::max())
        throw platform::DbError(6, QStringLiteral("オーバーフローしました。"));
    // A double holds these sums exactly, so the range can be tested before the cast. With prefix
    // 214 the last counter that fits is 7483647, giving 2147483647.
    const double id = std::nearbyint(GetIdPrefix().toDouble() * 10000000.0 + *counter);
    if (id > std::numeric_limits<qint32>::max())
        throw platform::DbError(6, QStringLiteral("オーバーフローしました。"));
    *counter += 1;
    // The whole buffer is written back with the counter already advanced, so the next call reads
    // the number after this one.
    auto rs = gConn->openRecordset(kCounterQuery, {0}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    if (!rs->eof()) {
        counters.RecSetPut(*rs);
        rs->update();
    } else {
        counters.ClearBuffer();
    }
    return qint32(id);
}

void RaiseCountersBeyondIds()
{
    MainDbWork work;
    if (!work.isOpen())
        return;
    // A buffer of its own leaves gNextAutoNumber alone; GetNextId reads the row afresh and so sees
    // the raised counters.
    CNextAutoNumber counters;
    auto rs = gConn->openRecordset(kCounterQuery, {0}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    if (rs->eof()) {
        // The new row is already raised when it is made, so nothing is left to do.
        createCounterRow(counters);
        return;
    }
    counters.RecSetGet(*rs);
    raiseBeyondIds(counters);
    counters.RecSetPut(*rs);
    rs->update();
}

bool InitClinicCode()
{
    MainDbWork work;
    if (!work.isOpen())
        return false;
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=?"), {0},
                                   platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    if (rs->eof()) {
        gClinicCode->ClearBuffer();
        rs->addNew();
        gClinicCode->RecSetPut(*rs);
    } else {
        gClinicCode->RecSetGet(*rs);
    }
    rs->update();
    return true;
}

// Only the code is replaced; the other fields are written as gClinicCode holds them, so
// InitClinicCode should have read the row before. The shared buffer changes before the write, and
// a caller that must undo a failed save has to restore it.
bool SaveClinicCode(const QString &memberNo)
{
    MainDbWork work;
    if (!work.isOpen())
        return false;
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=?"), {0},
                                   platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    if (rs->eof()) {
        gClinicCode->ClearBuffer();
        rs->addNew();
    }
    gClinicCode->szClinicCode = memberNo;
    gClinicCode->RecSetPut(*rs);
    rs->update();
    return true;
}

// A missing row and a null comment both give an empty string, so the caller cannot tell them
// apart.
QString GetCommentText(qint32 stageCode)
{
    MainDbWork work;
    if (!work.isOpen())
        return QString();
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TComType WHERE ID=?"), {stageCode});
    if (rs->eof())
        return QString();
    const QVariant comment = rs->value(QStringLiteral("Comment"));
    return comment.isNull() ? QString() : comment.toString().trimmed();
}
