#pragma once

// A stand-in for the sibling product's database with the tables the import
// reads, put into the sibling slot as each kind reaches it: kind 1 as an
// Access file through the slot's own open, kinds 2 and 3 (SQL Server, which
// cannot run here) as a SQLite file through the SQLite ODBC driver.

#include "ADODBMain.h"
#include "AccessBackend.h"
#include "Database.h"
#include "OdbcBackend.h"
#include "TestDatabase.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>

namespace siblingtest {

inline QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

inline QString sqliteOdbcDriver()
{
    return platform::odbcDriverName(QStringLiteral("libsqlite3odbc.so"));
}

inline QStringList siblingTables()
{
    return {
        QStringLiteral("CREATE TABLE TPatient (ID INTEGER, KalteNumber TEXT(20), Ruby TEXT(50), Name TEXT(50), "
                       "BirthDay TEXT(10), Sex INTEGER)"),
        QStringLiteral("CREATE TABLE TExamData (ID INTEGER PRIMARY KEY, PatientID INTEGER, ExamDate DATETIME, "
                       "Row INTEGER, Examination INTEGER, SubExam INTEGER, Data1 TEXT(144), Data2 TEXT(144), "
                       "Data3 TEXT(144), Data4 TEXT(144), Bui TEXT(192), PocketFree INTEGER, StartTime DATETIME, "
                       "EndTime DATETIME, IsPrinted INTEGER)"),
        QStringLiteral("CREATE TABLE TExamStatus (ID INTEGER PRIMARY KEY, PatientID INTEGER, ExamDate DATETIME, "
                       "TreatLGID INTEGER, TreatMGID INTEGER, TreatMG TEXT(50), \"UpDate\" DATETIME)"),
    };
}

inline QString patientRow(int id, const QString &kalteNo, const QString &name, const QString &birthDay, const QString &sex,
    const QString &ruby = QStringLiteral("'ルビ'"))
{
    return QStringLiteral("INSERT INTO TPatient VALUES (%1, %2, %3, %4, %5, %6)")
        .arg(id)
        .arg(quoted(kalteNo), ruby, name, birthDay, sex);
}

// An examination row whose values are all "no value" but Data1, which names the row.
inline QString examRow(int patient, const QString &date, int row, int subExam, const QString &marker)
{
    const QString none = QStringLiteral("128").repeated(48);
    return QStringLiteral("INSERT INTO TExamData (PatientID, ExamDate, Row, Examination, SubExam, Data1, Data2, "
                          "Data3, Data4, Bui, PocketFree, StartTime, EndTime, IsPrinted) VALUES (%1, '%2', %3, 2, %4, "
                          "%5, '%6', '%6', '%6', '%7', 1, '%2', '%2', 0)")
        .arg(patient)
        .arg(date)
        .arg(row)
        .arg(subExam)
        .arg(quoted(marker + none.mid(marker.size())), none, QStringLiteral("     0").repeated(32));
}

inline QString statusRow(int patient, const QString &date, int stage)
{
    return QStringLiteral("INSERT INTO TExamStatus (PatientID, ExamDate, TreatLGID, TreatMGID, TreatMG, \"UpDate\") "
                          "VALUES (%1, '%2', 2, %3, '', '2020-01-01 00:00:00')")
        .arg(patient)
        .arg(date)
        .arg(stage);
}

// The society's stage group (IDLG 2, the group of statusRow) with stage rows
// of these names, coded 1 on; no names leaves the group without stage rows.
inline QStringList societyStageGroup(const QStringList &names)
{
    QStringList sql = {
        QStringLiteral("CREATE TABLE TTreatLG (IDLG INTEGER, LGName TEXT(50))"),
        QStringLiteral("CREATE TABLE TTreatMG (IDLG INTEGER, IDMG INTEGER, MGName TEXT(50), \"UpDate\" DATETIME)"),
        QStringLiteral("INSERT INTO TTreatLG VALUES (1, 'ほかの会'), (2, '翠嶺会')"),
    };
    for (int i = 0; i < names.size(); ++i) {
        sql << QStringLiteral("INSERT INTO TTreatMG VALUES (2, %1, %2, '2020-01-01 00:00:00')")
                   .arg(i + 1)
                   .arg(quoted(names.at(i)));
    }
    return sql;
}

// Puts the stand-in made of `rows` at `file` into the sibling slot as `kind`.
// `wrap`, when set, may put an engine of its own around the catalogue's.
inline bool useSibling(const QString &folder, int kind, const QStringList &rows,
    const std::function<std::shared_ptr<platform::DbBackend>(std::shared_ptr<platform::DbBackend>)> &wrap = {})
{
    const QString source = folder + QStringLiteral("/sibling-source.db");
    QFile::remove(source);
    if (!platform::makeSqliteFile(source, siblingTables() + rows))
        return false;
    gLinkDbKind = qint16(kind);
    if (kind == 1) {
        const QString file = folder + QStringLiteral("/dv2.MDB");
        QFile::remove(file);
        platform::makeAccessStandIn(source, file);
        gLinkDataSource = platform::DbConnection::dataSourceText(file);
        return true;
    }
    auto conn = std::make_shared<platform::DbConnection>();
    std::shared_ptr<platform::DbBackend> backend = platform::OdbcBackend::connect(
        QStringLiteral("Driver={%1};Database=%2;NoCreat=1;").arg(sqliteOdbcDriver(), source));
    conn->adopt(wrap ? wrap(backend) : backend);
    gLinkConn = conn;
    // Held open as a kept connection would be, so each counted open uses it.
    gLinkConnState = DbSlotState {1, 1, 0};
    return true;
}

} // namespace siblingtest
