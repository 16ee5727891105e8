// Upkeep of TImage: created when missing, rebuilt when it still has an
// earlier release's layout. Its contact row (ID 0) is added without an ID,
// so the key's default of 0 matters.

#include "CImage.h"

#include "TableMaintenance.h"

using namespace TableMaintenance;

namespace {

const QString kTable = QStringLiteral("TImage");
// The column an earlier layout lacks.
const QString kProbeColumn = QStringLiteral("Rotate9");

const TableLayout &layout()
{
    static const TableLayout table = [] {
        TableLayout result;
        result.keyColumn = QStringLiteral("ID");
        auto add = [&](const QString &name, ColumnType type, int size, const QVariant &defaultValue) {
            result.columns << ColumnDef {name, type, size, defaultValue};
        };
        const auto family = [&](const char *stem, ColumnType type, int size, const QVariant &defaultValue) {
            for (int i = 1; i <= CImage::SlotCount; ++i)
                add(QString::fromLatin1(stem) + QString::number(i), type, size, defaultValue);
        };
        add(QStringLiteral("ID"), ColumnType::Long, 0, 0);
        add(QStringLiteral("PatientID"), ColumnType::Long, 0, 0);
        add(QStringLiteral("ExamDate"), ColumnType::Date, 0, QVariant());
        add(QStringLiteral("SNo"), ColumnType::Long, 0, 0);
        family("ImgPath", ColumnType::Text, 200, QString(QLatin1String("")));
        family("ReverseUD", ColumnType::Integer, 0, 0);
        family("ReverseLR", ColumnType::Integer, 0, 0);
        family("Rotate", ColumnType::Long, 0, 0);
        add(QStringLiteral("UpDate"), ColumnType::Date, 0, QVariant());
        return result;
    }();
    return table;
}

} // namespace

qint16 CImage::CheckTable()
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

    // One transaction for the whole rebuild: a step that fails or is
    // cancelled leaves the table and its rows as they were (the contact data
    // would otherwise be left only in the work table), and the next check
    // rebuilds again.
    RebuildTransaction rebuild(createErrorText(kTable));
    if (!rebuild.isOpen())
        return StatusNotDone;
    qint16 status = rebuildThroughWorkTable(*this, kTable);
    if (status == StatusDone)
        status = DeleteTable(work);
    if (status != StatusDone)
        return status;
    return rebuild.commit();
}

qint16 CImage::GetStatusTable()
{
    return tableStatus(kTable, kProbeColumn);
}

qint16 CImage::CreateTable(const QString &tableName)
{
    return createTable(tableName, layout());
}

qint16 CImage::DeleteTable(const QString &tableName)
{
    return deleteTable(tableName);
}

qint16 CImage::CopyTable(const QString &sourceTable, const QString &destinationTable)
{
    // The question names the table being rebuilt, whichever way the rows go.
    return copyTable(sourceTable, destinationTable, createErrorText(kTable));
}
