// Upkeep of TPatientAdd: created when missing, rebuilt and converted when it
// still has an earlier release's layout.

#include "CPatientAdd.h"

#include "ADODBMain.h"
#include "Common.h"
#include "Database.h"
#include "RecordFields.h"
#include "RetryPolicy.h"
#include "TableMaintenance.h"

using namespace TableMaintenance;

namespace {

const QString kTable = QStringLiteral("TPatientAdd");
// The column an earlier layout lacks.
const QString kProbeColumn = QStringLiteral("KolmDiagnosis");

const TableLayout &layout()
{
    static const TableLayout table = [] {
        TableLayout result;
        result.keyColumn = QStringLiteral("ID");
        for (const CPatientAdd::Column &column : CPatientAdd::Columns()) {
            ColumnType type = ColumnType::Long;
            switch (column.type) {
            case CPatientAdd::ColumnType::Long:
                type = ColumnType::Long;
                break;
            case CPatientAdd::ColumnType::Integer:
                type = ColumnType::Integer;
                break;
            case CPatientAdd::ColumnType::Text:
                type = ColumnType::Text;
                break;
            case CPatientAdd::ColumnType::Date:
                type = ColumnType::Date;
                break;
            }
            result.columns << ColumnDef {column.name, type, column.size, column.defaultValue};
        }
        return result;
    }();
    return table;
}

QString zeros(int count)
{
    return QString(count, QLatin1Char('0'));
}

// A question answered with one code 1..count in earlier releases: the code
// becomes its flag and is cleared; otherwise the flags are filled up.
void codeToFlags(qint16 &code, QString &flags, int count)
{
    if (code >= 1 && code <= count) {
        flags = zeros(count);
        flags[code - 1] = QLatin1Char('1');
        code = 0;
    } else if (flags.size() < count) {
        flags += zeros(count - flags.size());
    }
}

// One row as the current questionnaire reads it.
void convertRow(CPatientAdd &row, platform::Recordset &rs)
{
    row.RecSetGet(rs);

    // Taken again from the stored codes, not from what the read made of them.
    row.nChiefComplaint = RecordFields::toInteger(rs.value(QStringLiteral("ChiefComplaint")));
    codeToFlags(row.nChiefComplaint, row.szChiefComplaint, CPatientAdd::ChiefComplaintFlags);

    // A disease was added as the 12th option; older rows have 21 flags.
    row.szDiseaseName = NullToEmpty(rs.value(QStringLiteral("DiseaseName")));
    if (row.szDiseaseName.size() == CPatientAdd::DiseaseFlags - 1)
        row.szDiseaseName.insert(11, QLatin1Char('0'));
    if (row.szDiseaseName.size() < CPatientAdd::DiseaseFlags)
        row.szDiseaseName += zeros(CPatientAdd::DiseaseFlags - row.szDiseaseName.size());

    // One answer for both sides before the question was split.
    row.nLowerPositionalRelationR = row.nLowerPositionalRelation;
    row.nLowerPositionalRelationL = row.nLowerPositionalRelation;

    row.nMalocclusion = RecordFields::toInteger(rs.value(QStringLiteral("Malocclusion")));
    codeToFlags(row.nMalocclusion, row.szMalocclusion, CPatientAdd::MalocclusionFlags);

    // Counts stored by earlier releases are not carried over: asked again.
    row.nSideMoveRightContactNum = CPatientAdd::NoAnswer;
    row.nSideMoveLeftContactNum = CPatientAdd::NoAnswer;
    row.nFrontMoveContactNum = CPatientAdd::NoAnswer;

    // The diagnosis item is implied by a complete set of its details.
    if (row.nKolmDiagnosisLW >= 1 && row.nKolmDiagnosisCA >= 1 && row.nNewDiagnosisStage >= 1
        && row.nNewDiagnosisGrade >= 1)
        row.nKolmDiagnosis = 1;

    row.RecSetPut(rs);
    rs.update();
}

} // namespace

qint16 CPatientAdd::CheckTable()
{
    const QString work = kTable + QStringLiteral("Work");
    switch (GetStatusTable()) {
    case StatusDone:
        return StatusDone;
    case StatusMissing:
        return CreateTable(kTable);
    default:
        break;
    }

    // One transaction from the first drop to the last converted row: a step
    // that fails or is cancelled leaves the table and its rows as they were,
    // and the next start simply rebuilds again.
    RebuildTransaction rebuild(createErrorText(kTable));
    if (!rebuild.isOpen())
        return StatusNotDone;
    qint16 status = rebuildThroughWorkTable(*this, kTable);
    if (status != StatusDone)
        return status;
    // A work table that stays behind is harmless: the next rebuild drops it.
    DeleteTable(work);
    status = ConvertTable();
    if (status != StatusDone)
        return status;
    return rebuild.commit();
}

qint16 CPatientAdd::GetStatusTable()
{
    return tableStatus(kTable, kProbeColumn);
}

qint16 CPatientAdd::CreateTable(const QString &tableName)
{
    return createTable(tableName, layout());
}

qint16 CPatientAdd::DeleteTable(const QString &tableName)
{
    return deleteTable(tableName);
}

qint16 CPatientAdd::CopyTable(const QString &sourceTable, const QString &destinationTable)
{
    // The question names the table being rebuilt, whichever way the rows go.
    return copyTable(sourceTable, destinationTable, createErrorText(kTable));
}

qint16 CPatientAdd::ConvertTable()
{
    MainDbWork db;
    if (!db.isOpen())
        return StatusNotDone;
    RetryPolicy policy(importErrorText(kTable));
    std::unique_ptr<platform::Recordset> rs;
    if (!policy.run([&] {
            rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TPatientAdd"), {}, platform::CursorType::Dynamic,
                platform::LockType::Pessimistic);
        }))
        return StatusNotDone;
    for (; !rs->eof(); rs->moveNext()) {
        const bool stored = policy.run([&] {
            RebuildTransaction::requireIntact();
            convertRow(*this, *rs);
        });
        if (!stored) {
            rs->cancelUpdate();
            return StatusNotDone;
        }
    }
    return StatusDone;
}
