#include "OldChartImport.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Database.h"
#include "RecordFields.h"
#include "RecordIds.h"
#include "SqliteBackend.h"
#include "State.h"

#include <QFileInfo>
#include <QHash>

namespace {

// Patient numbers above this (the sample patients 98 and 99 among them) are
// neither deleted nor copied.
const int kHighestCase = 30;

// What the import reads of the older file; a file lacking any of them is not
// one of the older program's.
const QStringList kPatientColumns = {QStringLiteral("ID"), QStringLiteral("KalteNumber"), QStringLiteral("Ruby"),
    QStringLiteral("Name"), QStringLiteral("Sex"), QStringLiteral("TEL"), QStringLiteral("Post"),
    QStringLiteral("Address1"), QStringLiteral("Address2"), QStringLiteral("NextExamDate"),
    QStringLiteral("LastExamDate"), QStringLiteral("Lock"), QStringLiteral("AppName")};
const QStringList kExamColumns = {QStringLiteral("PatientID"), QStringLiteral("ExamDate"), QStringLiteral("Row"),
    QStringLiteral("Examination"), QStringLiteral("SubExam"), QStringLiteral("Data1"), QStringLiteral("Data2"),
    QStringLiteral("Data3"), QStringLiteral("Data4"), QStringLiteral("Bui"), QStringLiteral("PocketFree"),
    QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("ChargeID"), QStringLiteral("IsPrinted"),
    QStringLiteral("CommentID"), QStringLiteral("Comment")};

std::function<void(OldChartImportStep)> g_probe;

void reach(OldChartImportStep step)
{
    if (g_probe)
        g_probe(step);
}

using Rows = QVector<QVector<QVariant>>;

QString findTable(const QStringList &tables, const QString &name)
{
    for (const QString &table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return QString();
}

bool hasColumns(platform::DbConnection &conn, const QStringList &tables, const QString &name, const QStringList &wanted)
{
    const QString table = findTable(tables, name);
    if (table.isEmpty())
        return false;
    QStringList names;
    for (const platform::ColumnInfo &column : conn.columns(table))
        names << column.name.toLower();
    for (const QString &column : wanted) {
        if (!names.contains(column.toLower()))
            return false;
    }
    return true;
}

bool isOldChartFile(platform::DbConnection &conn)
{
    try {
        const QStringList tables = conn.tableNames();
        return hasColumns(conn, tables, QStringLiteral("TPatient"), kPatientColumns)
            && hasColumns(conn, tables, QStringLiteral("TExamData"), kExamColumns);
    } catch (const platform::DbError &) {
        return false;
    }
}

bool sameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

// The rows up to patient 30, the named columns in that order.
Rows readRows(platform::DbConnection &conn, const QString &sql, const QStringList &columns)
{
    Rows rows;
    auto rs = conn.openRecordset(sql, {kHighestCase});
    for (; !rs->eof(); rs->moveNext()) {
        QVector<QVariant> row;
        row.reserve(columns.size());
        for (const QString &column : columns)
            row << rs->value(column);
        rows << row;
    }
    return rows;
}

using ColumnTypes = QHash<QString, QString>; // lower-case name -> declared type, upper case

ColumnTypes columnTypes(const QString &table)
{
    ColumnTypes types;
    for (const platform::ColumnInfo &column : gConn->columns(table))
        types.insert(column.name.toLower(), column.type.simplified().toUpper());
    return types;
}


// One new row. A Null of the older file leaves the column's default, so that
// the record classes, which read texts and numbers without a Null test, can
// read the row.
class RowWriter
{
public:
    explicit RowWriter(QString table)
        : m_table(std::move(table))
        , m_types(columnTypes(m_table))
    {
    }

    void set(const QString &column, const QVariant &value)
    {
        if (value.isNull() || !value.isValid())
            return;
        m_names << platform::quoteIdentifier(column);
        m_values << RecordFields::asColumnValue(value, m_types.value(column.toLower()));
    }

    void insert()
    {
        QStringList marks;
        for (int i = 0; i < m_names.size(); ++i)
            marks << QStringLiteral("?");
        gConn->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(platform::quoteIdentifier(m_table), m_names.join(QLatin1Char(',')),
                               marks.join(QLatin1Char(','))),
            m_values);
        m_names.clear();
        m_values.clear();
    }

private:
    QString m_table;
    ColumnTypes m_types;
    QStringList m_names;
    QVariantList m_values;
};

void deleteCases(OldChartImportMode mode, const Rows &patients)
{
    if (mode == OldChartImportMode::DeleteAll) {
        gConn->execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID<=?"), {kHighestCase});
        gConn->execute(QStringLiteral("DELETE FROM TPatient WHERE ID<=?"), {kHighestCase});
        return;
    }
    for (const QVector<QVariant> &patient : patients) {
        const qint32 number = RecordFields::toLong(patient.at(0));
        gConn->execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID=?"), {number});
        gConn->execute(QStringLiteral("DELETE FROM TPatient WHERE ID=?"), {number});
    }
}

void appendPatients(const Rows &patients, const QDateTime &now)
{
    RowWriter row(QStringLiteral("TPatient"));
    for (const QVector<QVariant> &patient : patients) {
        row.set(QStringLiteral("ID"), patient.at(0));
        row.set(QStringLiteral("ClinicCode"), QString(QLatin1String("")));
        for (int c = 1; c <= 3; ++c) // KalteNumber, Ruby, Name
            row.set(kPatientColumns.at(c), patient.at(c));
        // The older file's birthday is not read: the import date stands in.
        row.set(QStringLiteral("BirthDay"), now.toString(QStringLiteral("yyyy/MM/dd")));
        for (int c = 4; c < kPatientColumns.size(); ++c)
            row.set(kPatientColumns.at(c), patient.at(c));
        row.set(QStringLiteral("UpDate"), now);
        row.insert();
    }
}

void appendExaminations(const Rows &exams, const QDateTime &now)
{
    RowWriter row(QStringLiteral("TExamData"));
    for (const QVector<QVariant> &exam : exams) {
        row.set(QStringLiteral("ID"), GetNextId(QStringLiteral("TExamData")));
        for (int c = 0; c < kExamColumns.size(); ++c)
            row.set(kExamColumns.at(c), exam.at(c));
        row.set(QStringLiteral("UpDate"), now);
        row.insert();
        reach(OldChartImportStep::ExamRowAppended);
    }
}

void closeBoth()
{
    CloseMainDBAll();
    CloseOldChartDBAll();
}

OldChartImportResult failed(const platform::DbError &error)
{
    OldChartImportResult result;
    result.outcome = OldChartImportResult::Failed;
    result.errorNumber = error.number;
    result.errorText = error.description;
    return result;
}

} // namespace

void setOldChartImportProbe(std::function<void(OldChartImportStep)> probe)
{
    g_probe = std::move(probe);
}

OldChartImportResult ImportOldChart(const QString &path, OldChartImportMode mode, const MemberFileTest &isMemberFile)
{
    OldChartImportResult result;
    // A member database passes the column test; imported into itself in the
    // delete-all mode it would lose its cases. Neither it nor any member file
    // of ours is an older file.
    const QString memberFile = platform::DbConnection::dataSourcePath(gDataSource.trimmed());
    if (sameFile(path, memberFile)) {
        result.outcome = OldChartImportResult::NotOldChartFile;
        return result;
    }

    // The path reaches the provider whole, whatever characters it holds.
    gOldChartDataSource = platform::DbConnection::dataSourceText(path);
    // The file is opened, and so checked, once, before anything else. One
    // that cannot be opened (damaged, or no database at all) is this tab's to
    // refuse: trying it again would only check it again, and giving up would
    // end the program. The connection opened is the one the import then
    // reads through, so the file read is the file checked.
    CloseOldChartDBAll();
    auto older = std::make_shared<platform::DbConnection>();
    try {
        older->setConnectionString(OldChartConnectionString());
        older->open();
    } catch (const platform::DbError &error) {
        return failed(error);
    }
    if (isMemberFile && isMemberFile(path)) {
        older->close();
        result.outcome = OldChartImportResult::NotOldChartFile;
        return result;
    }
    gOldChartConn = older;
    if (!OpenOldChartDBKeep()) {
        result.outcome = OldChartImportResult::Ended;
        return result;
    }
    if (!isOldChartFile(*gOldChartConn)) {
        CloseOldChartDBAll();
        result.outcome = OldChartImportResult::NotOldChartFile;
        return result;
    }
    Rows patients;
    Rows exams;
    try {
        patients = readRows(*gOldChartConn, QStringLiteral("SELECT * FROM TPatient WHERE ID<=?"), kPatientColumns);
        exams = readRows(*gOldChartConn, QStringLiteral("SELECT * FROM TExamData WHERE PatientID<=?"), kExamColumns);
    } catch (const platform::DbError &error) {
        CloseOldChartDBAll();
        return failed(error);
    }

    if (!OpenMainDBKeep()) {
        CloseOldChartDBAll();
        result.outcome = OldChartImportResult::Ended;
        return result;
    }
    const QDateTime now = platform::clock().now();
    // The rows and the end of the start-up offers are stored together: an
    // import is never in without the offer ending, nor the offer ended
    // without the import.
    const CClinicCode clinicCode = *gClinicCode;
    try {
        platform::DbTransaction transaction(*gConn);
        deleteCases(mode, patients);
        reach(OldChartImportStep::Deleted);
        appendPatients(patients, now);
        appendExaminations(exams, now);
        gClinicCode->szClinicName = QStringLiteral("1");
        if (!SaveClinicCode(gMemberNo))
            throw platform::DbError(platform::DbErrNotOpen,
                QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
        reach(OldChartImportStep::BeforeCommit);
        transaction.commit();
    } catch (const platform::DbError &error) {
        *gClinicCode = clinicCode;
        closeBoth();
        return failed(error);
    }
    reach(OldChartImportStep::Committed);
    closeBoth();
    result.outcome = OldChartImportResult::Done;
    result.patients = int(patients.size());
    result.examRows = int(exams.size());
    return result;
}
