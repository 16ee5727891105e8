#pragma once

// Writes stand-ins for the older chart program's database, of any size: a
// SQLite file with its tables TPatient and TExamData, marked so that the
// Access provider reads it as it reads a Jet file (read-only). Every value is
// drawn from the patient and examination number, so two files of the same
// options hold the same rows.
//
// The older program kept its examinations as the member database does: six
// rows to an examination, in the same encodings. For patient n, examination e
// (from 0), tooth index t and site code m (site index i = 6t + m; 128 is no
// value):
// - Teeth: tooth n mod 32 is missing (-32768), tooth (n + 10) mod 32 an
//   implant (8192), all others present natural teeth (0); the same 32 words
//   in all six rows.
// - Row 0, SubExam 2, pocket depths: at each site of a present tooth or an
//   implant 1 + (n + 2e + 3t + 5m) mod 12 (1 to 12 mm), except the sites with
//   (i + n + e) mod 29 = 0, which were not probed; 128 on a missing tooth.
// - Row 9, SubExam 2, bleeding on probing: at each probed site 1 when its
//   depth is 4 or more or (t + m + e) mod 5 = 0, else 0; 128 where row 0 has
//   no value.
// - Row 10, SubExam 2, suppuration: at each probed site 1 when its depth is 6
//   or more and t + m is even, else 0; 128 where row 0 has no value.
// - Row 1, SubExam 1, mobility: byte t of a present natural tooth holds
//   (n + e + t) mod 4; 128 for a missing tooth or an implant and in bytes 32
//   to 191.
// - Row 2, SubExam 13, furcation: the furcation sites of a present natural
//   tooth with furcations hold (n + e + t + m) mod 4; every other byte 128.
//   Upper molars 18-16 and 26-28 have theirs at BC, LM and LD, upper
//   premolars 15, 14, 24 and 25 at BM and BD, lower molars 48-46 and 36-38 at
//   BC and LC.
// - Row 3, SubExam 3, plaque (PCR): byte t of a present natural tooth holds
//   the plaque face bits (5n + 3e + t) mod 16 and byte 48 + t the faces not
//   examined: 8 (the fourth face, whose plaque bit is then clear) when
//   (t + e) mod 7 = 0, else 0; a missing tooth or an implant holds 128 at t
//   and 15 at 48 + t; every other byte 128.
// All rows of an examination carry Examination 2, ChargeID 1, PocketFree 0,
// IsPrinted 0, the examination date at midnight, StartTime 10:00 and EndTime
// and UpDate 10:40 of that day, and the stage: examinations 0 to 3 stages 1
// to 4 with the stage names of the template, later ones stage 0 with an empty
// name.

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

constexpr int kNoValue = 128;
constexpr qint16 kMissing = qint16(-32768);
constexpr qint16 kImplant = 8192;

// The examination kind code each row is stored under.
inline int subExamOf(int row)
{
    switch (row) {
    case 1:
        return 1;
    case 2:
        return 13;
    case 3:
        return 3;
    default:
        return 2;
    }
}

inline int positive(int value, int modulus)
{
    return ((value % modulus) + modulus) % modulus;
}

inline qint16 toothStatus(int patient, int tooth)
{
    if (tooth == positive(patient, 32))
        return kMissing;
    if (tooth == positive(patient + 10, 32))
        return kImplant;
    return 0;
}

// Whether the tooth's site code m is one of its furcations.
inline bool isFurcationSite(int tooth, int m)
{
    const bool upperMolar = tooth <= 2 || (tooth >= 13 && tooth <= 15);
    const bool upperPremolar = tooth == 3 || tooth == 4 || tooth == 11 || tooth == 12;
    const bool lowerMolar = (tooth >= 16 && tooth <= 18) || tooth >= 29;
    if (upperMolar)
        return m == 1 || m == 3 || m == 5;
    if (upperPremolar)
        return m == 0 || m == 2;
    if (lowerMolar)
        return m == 1 || m == 4;
    return false;
}

inline int depth(int patient, int exam, int tooth, int m)
{
    const int site = tooth * 6 + m;
    if (toothStatus(patient, tooth) == kMissing || positive(site + patient + exam, 29) == 0)
        return kNoValue;
    return 1 + positive(patient + 2 * exam + 3 * tooth + 5 * m, 12);
}

// Byte index (0-191) of one examination row.
inline int value(int patient, int exam, int row, int index)
{
    const int tooth = index / 6;
    const int m = index % 6;
    switch (row) {
    case 0:
        return depth(patient, exam, tooth, m);
    case 9:
    case 10: {
        const int d = depth(patient, exam, tooth, m);
        if (d == kNoValue)
            return kNoValue;
        if (row == 9)
            return d >= 4 || positive(tooth + m + exam, 5) == 0 ? 1 : 0;
        return d >= 6 && (tooth + m) % 2 == 0 ? 1 : 0;
    }
    case 1:
        if (index >= 32 || toothStatus(patient, index) != 0)
            return kNoValue;
        return positive(patient + exam + index, 4);
    case 2:
        if (toothStatus(patient, tooth) != 0 || !isFurcationSite(tooth, m))
            return kNoValue;
        return positive(patient + exam + tooth + m, 4);
    case 3: {
        const int t = index < 32 ? index : index - 48;
        if (index >= 80 || (index >= 32 && index < 48))
            return kNoValue;
        const bool natural = toothStatus(patient, t) == 0;
        const bool faceLeft = positive(t + exam, 7) == 0;
        if (index < 32)
            return natural ? positive(5 * patient + 3 * exam + t, 16) & (faceLeft ? 7 : 15) : kNoValue;
        return natural ? (faceLeft ? 8 : 0) : 15;
    }
    default:
        return kNoValue;
    }
}

// The 192 values of one examination row as four texts of 48 three-character numbers.
inline QStringList valueTexts(int patient, int exam, int row)
{
    QString all;
    for (int index = 0; index < 192; ++index)
        all += QStringLiteral("%1").arg(value(patient, exam, row, index), 3);
    return {all.mid(0, 144), all.mid(144, 144), all.mid(288, 144), all.mid(432, 144)};
}

inline QString toothStatusText(int patient)
{
    QString all;
    for (int tooth = 0; tooth < 32; ++tooth)
        all += QStringLiteral("%1").arg(toothStatus(patient, tooth), 6);
    return all;
}

inline QString dateText(const QDate &date, const QTime &time = QTime(0, 0))
{
    return date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss"));
}

inline QDate examDate(int patient, int exam)
{
    return QDate(2015, 1, 5).addDays(qAbs(patient) * 3 + exam * 40);
}

inline QString patientName(int patient)
{
    return QStringLiteral("旧版 患者%1").arg(patient);
}

// The stage of an examination and its name.
inline int stageOf(int exam)
{
    return exam < 4 ? exam + 1 : 0;
}

inline QString stageName(int stage)
{
    static const char *const names[] = {"", "初診時", "基本治療終了時", "ＳＰＴ移行時", "最新ＳＰＴ時"};
    return QString::fromUtf8(names[stage]);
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
        for (int n : std::as_const(examined)) {
            for (int e = 0; e < options.examinations; ++e) {
                const int stage = oldchart::stageOf(e);
                const QDate day = oldchart::examDate(n, e);
                const QString date = oldchart::dateText(day);
                const QString started = oldchart::dateText(day, QTime(10, 0));
                const QString ended = oldchart::dateText(day, QTime(10, 40));
                for (int row : oldchart::kRows) {
                    const QStringList data = oldchart::valueTexts(n, e, row);
                    insert(QStringLiteral("TExamData"), examKept,
                        {{QStringLiteral("ID"), ++id}, {QStringLiteral("PatientID"), n},
                            {QStringLiteral("ExamDate"), date}, {QStringLiteral("Row"), row},
                            {QStringLiteral("Examination"), 2}, {QStringLiteral("SubExam"), oldchart::subExamOf(row)},
                            {QStringLiteral("Data1"), data.at(0)}, {QStringLiteral("Data2"), data.at(1)},
                            {QStringLiteral("Data3"), data.at(2)}, {QStringLiteral("Data4"), data.at(3)},
                            {QStringLiteral("Bui"), oldchart::toothStatusText(n)}, {QStringLiteral("PocketFree"), 0},
                            {QStringLiteral("StartTime"), started}, {QStringLiteral("EndTime"), ended},
                            {QStringLiteral("ChargeID"), 1}, {QStringLiteral("IsPrinted"), 0},
                            {QStringLiteral("UpDate"), ended}, {QStringLiteral("CommentID"), stage},
                            {QStringLiteral("Comment"), oldchart::stageName(stage)}});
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
