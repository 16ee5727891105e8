// Upkeep of TMaster, the questionnaire's choice lists, against the master list
// file "TMaster.txt" that ships in the program folder.

#include "CMaster.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "ProgramFolder.h"
#include "RetryPolicy.h"
#include "TableMaintenance.h"
#include "TextFile.h"
#include "VbCompat.h"

#include <QRegularExpression>

#include <memory>
#include <optional>

namespace {

constexpr int kFieldSlots = 11;
constexpr int kLeastFields = 5;
constexpr int kTextSize = 100;

const QString kMasterTable = QStringLiteral("TMaster");

// While a reload runs, its drop, create and load share its one transaction, so
// that a failure at any step leaves the old lists in place. Outside a reload
// the import keeps its rows whole in a transaction of its own.
int reloadDepth = 0;

class ReloadScope
{
public:
    ReloadScope() { ++reloadDepth; }
    ~ReloadScope() { --reloadDepth; }
};

// Columns in table order; no key and no index. The texts default to the empty
// text itself; the import writes every column, so no row depends on a default.
TableMaintenance::TableLayout masterLayout()
{
    using TableMaintenance::ColumnType;
    TableMaintenance::TableLayout layout;
    layout.columns = {
        {QStringLiteral("IDLG"), ColumnType::Long, 0, 0},
        {QStringLiteral("IDSG"), ColumnType::Long, 0, 0},
        {QStringLiteral("SeqNo"), ColumnType::Long, 0, 0},
        {QStringLiteral("SGName"), ColumnType::Text, kTextSize, QStringLiteral("")},
        {QStringLiteral("SGComment"), ColumnType::Text, kTextSize, QStringLiteral("")},
        {QStringLiteral("UpDate"), ColumnType::Date, 0, QVariant()},
    };
    return layout;
}

QString masterFile()
{
    return platform::appFile(QStringLiteral("\\TMaster.txt"));
}

// The date that stands for "no version", in the file and in the table alike.
QDateTime noVersion()
{
    return QDateTime(QDate(1753, 1, 1), QTime(0, 0));
}

// "SELECT * FROM <name>": a recordset that writes back must name its table
// plainly, and the name is ours, never the user's.
QString selectAll(const QString &table)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(table).hasMatch())
        throw platform::DbError(3125, QStringLiteral("'%1' は正しい名前ではありません。").arg(table));
    return QStringLiteral("SELECT * FROM ") + table;
}

// The number a text begins with, 0 when it begins with none (VB's Val).
double leadingNumber(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]"));
    QString compact = text;
    compact.remove(blanks);
    static const QRegularExpression numberHead(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?"));
    const QRegularExpressionMatch m = numberHead.match(compact);
    if (!m.hasMatch())
        return 0;
    QString number = m.captured(0);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    return number.toDouble();
}

struct MasterLine
{
    int lineNumber = 0; // 1-based, for the error text
    QVector<QString> fields;
};

QString atLine(int lineNumber)
{
    return QStringLiteral("（TMaster.txt %1 行目）").arg(lineNumber);
}

// The lines of the file that carry a row: trimmed, neither empty nor a
// comment ("'"), and splitting into 5 to 11 fields. Others are passed over.
QList<MasterLine> readMasterLines(const QString &path)
{
    QStringList lines;
    if (!platform::readTextLines(path, lines))
        throw platform::DbError(53, QStringLiteral("ファイルが見つかりません。") + QStringLiteral(" (%1)").arg(path));
    QList<MasterLine> rows;
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = platform::vbTrim(lines.at(i));
        if (text.isEmpty() || text.startsWith(QLatin1Char('\'')))
            continue;
        MasterLine row;
        row.lineNumber = i + 1;
        row.fields = QVector<QString>(kFieldSlots);
        if (SplitQuotedFields(text, QLatin1Char(','), row.fields) < kLeastFields)
            continue;
        rows.append(row);
    }
    return rows;
}

// A version text as a date; fails as the conversion of a Null or a non-date
// does.
QDateTime versionDate(const QVariant &value, const QString &where)
{
    if (value.isNull())
        throw platform::DbError(94, QStringLiteral("Null の使い方が不正です。") + where);
    const std::optional<QDateTime> date = platform::cDate(value.toString());
    if (!date)
        throw platform::DbError(13, QStringLiteral("型が一致しません。") + where);
    return *date;
}

// The file's version date: field 4 of the first row whose first three fields
// read as 0. The row need not be the first one: a heading line that is not
// marked as a comment is taken for it.
QDateTime fileVersionDate(const QString &path)
{
    for (const MasterLine &row : readMasterLines(path)) {
        if (leadingNumber(row.fields.at(0)) == 0 && leadingNumber(row.fields.at(1)) == 0
            && leadingNumber(row.fields.at(2)) == 0)
            return versionDate(row.fields.at(3), atLine(row.lineNumber));
    }
    return noVersion();
}

// A field as a 32-bit integer column takes it: a number, rounded, in range.
qint32 longField(const QString &text, int lineNumber)
{
    const std::optional<double> number = platform::toNumber(text);
    if (!number)
        throw platform::DbError(13, QStringLiteral("型が一致しません。") + atLine(lineNumber));
    try {
        return platform::cLng(*number);
    } catch (const platform::VbError &) {
        throw platform::DbError(6, QStringLiteral("オーバーフローしました。") + atLine(lineNumber));
    }
}

QString textField(const QString &text, int lineNumber)
{
    if (text.size() > kTextSize)
        throw platform::DbError(3163,
            QStringLiteral("フィールドが小さすぎて、追加しようとしたデータを格納できません。") + atLine(lineNumber));
    return text;
}

// Adds one row of the file; a row that fails is discarded whole.
void addMasterRow(platform::Recordset &rs, const MasterLine &row)
{
    TableMaintenance::RebuildTransaction::requireIntact();
    rs.addNew();
    try {
        rs.setValue(QStringLiteral("IDLG"), longField(row.fields.at(0), row.lineNumber));
        rs.setValue(QStringLiteral("IDSG"), longField(row.fields.at(1), row.lineNumber));
        rs.setValue(QStringLiteral("SeqNo"), longField(row.fields.at(2), row.lineNumber));
        rs.setValue(QStringLiteral("SGName"), textField(row.fields.at(3), row.lineNumber));
        rs.setValue(QStringLiteral("SGComment"), textField(row.fields.at(4), row.lineNumber));
        rs.setValue(QStringLiteral("UpDate"), platform::clock().now());
        rs.update();
    } catch (...) {
        rs.cancelUpdate();
        throw;
    }
}

} // namespace

qint16 CMaster::CheckTable()
{
    if (!CheckFile(masterFile()))
        return TableMaintenance::StatusDone;
    if (!CheckUpdate())
        return TableMaintenance::StatusDone;

    // Drop, create and load as one piece of work: the old lists stay until the
    // new ones are complete.
    TableMaintenance::RebuildTransaction transaction(TableMaintenance::importErrorText(kMasterTable));
    if (!transaction.isOpen())
        return TableMaintenance::StatusNotDone;
    {
        ReloadScope reloading;
        qint16 status = DeleteTable(kMasterTable);
        if (status != TableMaintenance::StatusDone)
            return status;
        status = CreateTable(kMasterTable);
        if (status != TableMaintenance::StatusDone)
            return status;
        status = ImportTable(kMasterTable);
        if (status != TableMaintenance::StatusDone)
            return status;
    }
    return transaction.commit();
}

bool CMaster::CheckUpdate()
{
    QDateTime fileDate = noVersion();
    QDateTime tableDate = noVersion();
    RetryPolicy policy(QStringLiteral("CheckUpdate（") + kMasterTable + QStringLiteral("）"));

    const QString path = masterFile();
    if (!policy.run([&] { fileDate = fileVersionDate(path); }))
        return false;

    MainDbWork db;
    if (!db.isOpen())
        return false;
    const bool read = policy.run([&] {
        tableDate = noVersion();
        auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TMaster WHERE IDLG=? AND IDSG=?"), {0, 0},
            platform::CursorType::Dynamic, platform::LockType::Pessimistic);
        if (!rs->eof())
            tableDate = versionDate(rs->value(QStringLiteral("SGName")), QString());
    });
    if (!read)
        return false;

    if (tableDate == noVersion())
        return true;
    // Any difference reloads, an older file as well as a newer one.
    return fileDate != tableDate;
}

qint16 CMaster::ImportTable(const QString &szTableName)
{
    const QString path = masterFile();
    if (!CheckFile(path))
        return TableMaintenance::StatusDone;
    // Alone, the import is whole or nothing; within a reload, the reload's
    // transaction holds it.
    std::optional<TableMaintenance::RebuildTransaction> transaction;
    if (reloadDepth == 0) {
        transaction.emplace(TableMaintenance::importErrorText(szTableName));
        if (!transaction->isOpen())
            return TableMaintenance::StatusNotDone;
    }
    MainDbWork db;
    if (!db.isOpen())
        return TableMaintenance::StatusDone;
    RetryPolicy policy(TableMaintenance::importErrorText(szTableName));

    std::unique_ptr<platform::Recordset> rs;
    QList<MasterLine> rows;
    const bool opened = policy.run([&] {
        rs = gConn->openRecordset(
            selectAll(szTableName), {}, platform::CursorType::Dynamic, platform::LockType::Pessimistic);
        rows = readMasterLines(path);
    });
    if (!opened)
        return TableMaintenance::StatusNotDone;
    // Every qualifying line is a row, a second version line too.
    for (const MasterLine &row : std::as_const(rows)) {
        if (!policy.run([&] { addMasterRow(*rs, row); }))
            return TableMaintenance::StatusNotDone;
    }
    return transaction ? transaction->commit() : qint16(TableMaintenance::StatusDone);
}

qint16 CMaster::CreateTable(const QString &szTableName)
{
    return TableMaintenance::createTable(szTableName, masterLayout());
}

qint16 CMaster::DeleteTable(const QString &szTableName)
{
    return TableMaintenance::deleteTable(szTableName);
}

qint16 CMaster::CopyTable(const QString &szSrcTable, const QString &szDstTable)
{
    return TableMaintenance::copyTable(szSrcTable, szDstTable, TableMaintenance::createErrorText(kMasterTable));
}

qint16 CMaster::GetStatusTable()
{
    MainDbWork db;
    if (!db.isOpen())
        return TableMaintenance::StatusDone;
    RetryPolicy policy(TableMaintenance::checkErrorText(kMasterTable));
    qint16 status = TableMaintenance::StatusMissing;
    const bool checked = policy.run([&] {
        status = TableMaintenance::StatusMissing;
        if (!TableMaintenance::hasTable(*gConn, kMasterTable))
            return;
        QStringList present;
        for (const platform::ColumnInfo &info : gConn->columns(kMasterTable))
            present << info.name;
        // The table has no probe column of its own: any column of the layout
        // that is missing marks an older layout.
        status = TableMaintenance::StatusOlderLayout;
        for (const TableMaintenance::ColumnDef &column : masterLayout().columns) {
            if (!present.contains(column.name, Qt::CaseInsensitive))
                return;
        }
        status = TableMaintenance::StatusDone;
    });
    // Cancel: no maintenance in this start.
    return checked ? status : qint16(TableMaintenance::StatusDone);
}
