#pragma once

// Writes stand-ins for the older chart program's database, of any size: a
// SQLite file with its tables TPatient and TExamData, marked so that the
// Access provider reads it as it reads a Jet file (read-only). Every value is
// drawn from the patient and examination number, so two files of the same
// options hold the same rows.

#include "AccessBackend.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <stdexcept>

struct OldChartStandInOptions
{
    int patients = 3;         // patients 1 .. patients
    int examinations = 2;     // examinations of each patient, six rows each
    QList<int> otherPatients; // further patient numbers with their examinations (above 30, 0 or below)
    QList<int> orphanExams;   // patient numbers with examination rows but no patient row
    QStringList leaveOut;     // columns not made, as "Table.Column"
    bool accessStandIn = true; // marked for the Access provider; false gives a plain file of ours
};

namespace oldchart {

inline const int kRows[] = {0, 1, 2, 3, 9, 10};

// The 192 values of one examination row as four texts of 48 three-character numbers.
inline QStringList valueTexts(int patient, int exam, int row)
{
    QString all;
    for (int site = 0; site < 192; ++site) {
        const int value = (site % 7 == 0) ? 128 : (patient * 3 + exam * 5 + row * 7 + site) % 10;
        all += QStringLiteral("%1").arg(value, 3);
    }
    return {all.mid(0, 144), all.mid(144, 144), all.mid(288, 144), all.mid(432, 144)};
}

inline QString toothStatusText(int patient)
{
    QString all;
    for (int tooth = 0; tooth < 32; ++tooth)
        all += QStringLiteral("%1").arg(tooth == patient % 32 ? -32768 : 0, 6);
    return all;
}

inline QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

inline QDate examDate(int patient, int exam)
{
    return QDate(2015, 1, 5).addDays(qAbs(patient) * 3 + exam * 40);
}

inline QString patientName(int patient)
{
    return QStringLiteral("旧版 患者%1").arg(patient);
}

} // namespace oldchart

// Writes the file at path (which must not exist yet); throws std::runtime_error.
inline void makeOldChartStandIn(const QString &path, const OldChartStandInOptions &options = {})
{
    if (QFile::exists(path))
        throw std::runtime_error("the file exists already");
    struct Column
    {
        const char *name;
        const char *type;
    };
    const QList<Column> patientColumns = {{"ID", "INTEGER NOT NULL PRIMARY KEY"}, {"KalteNumber", "TEXT(20)"},
        {"Ruby", "TEXT(50)"}, {"Name", "TEXT(50)"}, {"BirthDay", "DATETIME"}, {"Sex", "INTEGER"},
        {"TEL", "TEXT(20)"}, {"Post", "TEXT(10)"}, {"Address1", "TEXT(100)"}, {"Address2", "TEXT(100)"},
        {"NextExamDate", "DATETIME"}, {"LastExamDate", "DATETIME"}, {"Lock", "INTEGER"}, {"AppName", "TEXT(50)"},
        {"UpDate", "DATETIME"}};
    const QList<Column> examColumns = {{"ID", "INTEGER NOT NULL PRIMARY KEY"}, {"PatientID", "INTEGER"},
        {"ExamDate", "DATETIME"}, {"Row", "INTEGER"}, {"Examination", "INTEGER"}, {"SubExam", "INTEGER"},
        {"Data1", "TEXT(144)"}, {"Data2", "TEXT(144)"}, {"Data3", "TEXT(144)"}, {"Data4", "TEXT(144)"},
        {"Bui", "TEXT(192)"}, {"PocketFree", "INTEGER"}, {"StartTime", "DATETIME"}, {"EndTime", "DATETIME"},
        {"ChargeID", "INTEGER"}, {"IsPrinted", "YESNO"}, {"UpDate", "DATETIME"}, {"CommentID", "INTEGER"},
        {"Comment", "TEXT(50)"}};

    const QString connection = QUuid::createUuid().toString();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open() || !db.transaction())
            failure = db.lastError().text();
        QSqlQuery query(db);
        const auto run = [&](const QString &sql, const QVariantList &values = {}) {
            if (!failure.isEmpty())
                return;
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (!query.exec())
                failure = query.lastError().text() + QStringLiteral(": ") + sql;
        };
        if (options.accessStandIn)
            run(QStringLiteral("PRAGMA application_id=%1").arg(qint32(platform::kAccessStandInId)));

        // Each table with the columns kept, and an insert that names them.
        const auto create = [&](const QString &table, const QList<Column> &columns, QStringList &kept) {
            QStringList definitions;
            for (const Column &column : columns) {
                const QString name = QLatin1String(column.name);
                if (options.leaveOut.contains(table + QLatin1Char('.') + name, Qt::CaseInsensitive))
                    continue;
                kept << name;
                definitions << QStringLiteral("\"%1\" %2").arg(name, QLatin1String(column.type));
            }
            run(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(QStringLiteral(", "))));
        };
        QStringList patientKept;
        QStringList examKept;
        create(QStringLiteral("TPatient"), patientColumns, patientKept);
        create(QStringLiteral("TExamData"), examColumns, examKept);
        const auto insert = [&](const QString &table, const QStringList &kept, const QVariantHash &row) {
            QStringList names;
            QStringList marks;
            QVariantList values;
            for (const QString &name : kept) {
                names << QStringLiteral("\"%1\"").arg(name);
                marks << QStringLiteral("?");
                values << row.value(name);
            }
            run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);
        };

        QList<int> numbers;
        for (int n = 1; n <= options.patients; ++n)
            numbers << n;
        numbers << options.otherPatients;
        QList<int> examined = numbers;
        examined << options.orphanExams;
        for (int n : std::as_const(numbers)) {
            const QDate last = oldchart::examDate(n, qMax(0, options.examinations - 1));
            insert(QStringLiteral("TPatient"), patientKept,
                {{QStringLiteral("ID"), n}, {QStringLiteral("KalteNumber"), QStringLiteral("K%1").arg(n, 4, 10, QLatin1Char('0'))},
                    {QStringLiteral("Ruby"), QStringLiteral("キュウバン カンジャ%1").arg(n)},
                    {QStringLiteral("Name"), oldchart::patientName(n)},
                    {QStringLiteral("BirthDay"), oldchart::dateText(QDate(1950 + qAbs(n) % 40, 1 + qAbs(n) % 12, 10))},
                    {QStringLiteral("Sex"), n % 2 + 1}, {QStringLiteral("TEL"), QStringLiteral("03-0000-%1").arg(qAbs(n), 4, 10, QLatin1Char('0'))},
                    {QStringLiteral("Post"), QStringLiteral("100-0001")}, {QStringLiteral("Address1"), QStringLiteral("東京都千代田区")},
                    {QStringLiteral("Address2"), QStringLiteral("%1番地").arg(n)},
                    {QStringLiteral("NextExamDate"), oldchart::dateText(last.addDays(90))},
                    {QStringLiteral("LastExamDate"), oldchart::dateText(last)}, {QStringLiteral("Lock"), 0},
                    {QStringLiteral("AppName"), QStringLiteral("症例%1").arg(n)},
                    {QStringLiteral("UpDate"), oldchart::dateText(last)}});
        }
        int id = 500;
        static const char *const stages[] = {"", "初診時", "基本治療終了時", "ＳＰＴ移行時", "最新ＳＰＴ時"};
        for (int n : std::as_const(examined)) {
            for (int e = 0; e < options.examinations; ++e) {
                const int stage = e < 4 ? e + 1 : 0;
                const QString date = oldchart::dateText(oldchart::examDate(n, e));
                for (int row : oldchart::kRows) {
                    const QStringList data = oldchart::valueTexts(n, e, row);
                    insert(QStringLiteral("TExamData"), examKept,
                        {{QStringLiteral("ID"), ++id}, {QStringLiteral("PatientID"), n},
                            {QStringLiteral("ExamDate"), date}, {QStringLiteral("Row"), row},
                            {QStringLiteral("Examination"), row < 4 ? row + 1 : 1}, {QStringLiteral("SubExam"), 2},
                            {QStringLiteral("Data1"), data.at(0)}, {QStringLiteral("Data2"), data.at(1)},
                            {QStringLiteral("Data3"), data.at(2)}, {QStringLiteral("Data4"), data.at(3)},
                            {QStringLiteral("Bui"), oldchart::toothStatusText(n)}, {QStringLiteral("PocketFree"), 0},
                            {QStringLiteral("StartTime"), date}, {QStringLiteral("EndTime"), date},
                            {QStringLiteral("ChargeID"), 1}, {QStringLiteral("IsPrinted"), 0},
                            {QStringLiteral("UpDate"), date}, {QStringLiteral("CommentID"), stage},
                            {QStringLiteral("Comment"), QString::fromUtf8(stages[stage])}});
                }
            }
        }
        query = QSqlQuery();
        if (failure.isEmpty() && !db.commit())
            failure = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty()) {
        QFile::remove(path);
        throw std::runtime_error(failure.toStdString());
    }
}
