/*
 * Loads the master item lists and reads or saves one patient's TPatientAdd row. Master rows are
 * filtered by number before they are narrowed to 16 bits. A save works on a private copy: it
 * rereads the row with a pessimistic lock, lets the caller's fill change it, writes and commits,
 * and only then updates the caller's buffer. A replaceable probe is told of two points along that
 * path.
 */
#include "PatientAddStore.h"

#include "Common.h"

#include <limits>

namespace {

std::function<void(PatientAddSaveStep)> g_probe;

void reached(PatientAddSaveStep step)
{
    if (g_probe)
        g_probe(step);
}

bool fits16(qint64 value)
{
    return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
}

constexpr int kLastList = 30;

} // namespace

int MasterCheckBoxCount(int nIDLG)
{
    switch (nIDLG) {
    case 2:
        return CPatientAdd::ChiefComplaintFlags;
    case 5:
        return CPatientAdd::DiseaseFlags;
    case 7:
        return CPatientAdd::MedicineFlags;
    case 14:
        return CPatientAdd::MalocclusionFlags;
    default:
        // Zero turns off the upper and lower code check in ReadMasterItems, so such a list takes
        // any 16-bit code.
        return 0;
    }
}

QList<MasterItem> ReadMasterItems(platform::DbConnection &conn)
{
    QList<MasterItem> items;
    auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TMaster ORDER BY IDLG,SeqNo"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint64 list = rs->value(QStringLiteral("IDLG")).toLongLong();
        const qint64 code = rs->value(QStringLiteral("IDSG")).toLongLong();
        const QString name = NullToEmpty(rs->value(QStringLiteral("SGName")));
        const QString row = QStringLiteral("IDLG=%1 IDSG=%2 SGName=%3").arg(list).arg(code).arg(name);
        // Tested while still 64 bits wide: cast to qint16, a code of 65537 would pass as 1.
        if (!fits16(list) || !fits16(code)) {
            WriteAccessLog(QStringLiteral("TMaster: 番号が範囲外の行を読み飛ばしました。") + row);
            continue;
        }
        if (list < 1 || list > kLastList)
            continue;
        const int boxes = MasterCheckBoxCount(int(list));
        if (boxes > 0 && (code < 1 || code > boxes)) {
            WriteAccessLog(QStringLiteral("TMaster: チェック項目のコードが範囲外の行を読み飛ばしました。") + row);
            continue;
        }
        items.append({qint16(list), qint16(code), name});
    }
    return items;
}

bool ReadPatientAdd(platform::DbConnection &conn, qint32 lPatientID, CPatientAdd &buffer)
{
    auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatientAdd WHERE ID=?"), {lPatientID});
    if (rs->eof()) {
        // Clearing first keeps an earlier patient's data from showing under this ID; the ID is set
        // afterwards so that clearing can't wipe it.
        buffer.ClearBuffer();
        buffer.ID = lPatientID;
        return false;
    }
    buffer.RecSetGet(*rs);
    return true;
}

void setPatientAddSaveProbe(std::function<void(PatientAddSaveStep)> probe)
{
    g_probe = std::move(probe);
}

void StorePatientAdd(platform::DbConnection &conn, qint32 lPatientID, CPatientAdd &buffer,
    const std::function<void(CPatientAdd &)> &fill, const QDateTime &now)
{
    // The row as written comes into the shared buffer only once it is stored
    // for good, so a failed save leaves the buffer matching the database.
    CPatientAdd row = buffer;
    platform::DbTransaction transaction(conn);
    auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TPatientAdd WHERE ID=?"), {lPatientID},
        platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    if (rs->eof()) {
        row.ClearBuffer();
        rs->addNew();
    } else {
        // Starts from the stored values, not the caller's, so fields that fill leaves alone keep
        // what the database holds.
        row.RecSetGet(*rs);
    }
    fill(row);
    // Set after fill, so that fill can't change the key or the time.
    row.ID = lPatientID;
    row.dUpdateTime = now;
    row.RecSetPut(*rs);
    rs->update();
    rs->close();
    reached(PatientAddSaveStep::RowWritten);
    transaction.commit();
    reached(PatientAddSaveStep::Committed);
    buffer = row;
}
