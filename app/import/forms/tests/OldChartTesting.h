/*
 * Builds a temporary program folder with its own member database, points the program's global
 * state at it, and takes both down again. A test class inherits the fixture, calls setUpMember
 * before a test and tearDownMember after it, and uses the helpers only in between. The helpers
 * that add or read rows open the file through a connection of their own, so they see what is
 * stored there and not what the program holds in memory. The row readers return sorted lines of
 * text that can be compared as whole lists.
 */
#pragma once

// What the tests of the older-chart import share: a member database (the
// template, with its sample patients 98 and 99) in the case's program folder,
// cases of the member's own beside them, and reads of what the file holds.

#include "ADODBMain.h"
#include "DatabaseChecks.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "OldChartImport.h"
#include "OldChartStandIn.h"
#include "ProgramFolder.h"
#include "RecordIds.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

// Serves as folder name, as part of the database file name and as the member number, so the three
// agree.
inline const QString kMember = QStringLiteral("123456");
// A fixed time keeps imports comparable. The child process in tst_OldChartImport.cpp sets its
// clock to the same value, and its rows are compared with those of an import made in the parent.
inline const QDateTime kImportTime(QDate(2024, 6, 3), QTime(11, 0));

class OldChartFixture
{
protected:
    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    QString m_db;

    // The order counts: the folder must exist before the database is copied into it, and the
    // globals must be set before InitClinicCode reads through them.
    void setUpMember()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(kImportTime);
        m_prompt = std::make_unique<FakePrompt>();
        QDir(m_folder->path()).mkpath(kMember);
        gDataFolder = m_folder->file(QStringLiteral("\\") + kMember);
        // Gives \Kolm-DB-123456.MDB; joinPath puts it behind the data folder.
        gDbFileName = QStringLiteral("\\Kolm-DB-") + kMember + QStringLiteral(".MDB");
        m_db = joinPath(gDataFolder, gDbFileName);
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), m_db));
        // A copied file takes over the permissions of its source, so a read-only template would
        // otherwise give a database that the tests cannot write to.
        QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gDataSource = QStringLiteral("Data Source=") + m_db;
        gMemberNo = kMember;
        gClinicCode = std::make_unique<CClinicCode>();
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        gPatientAdd = std::make_unique<CPatientAdd>();
        gLinkDbKind = 0;
        QVERIFY(InitClinicCode());
        // Each test starts with the program's own connection closed and has the import open it
        // itself.
        CloseMainDBAll();
    }

    void tearDownMember()
    {
        // The probe goes first, as it may refer to local variables of a test that has ended.
        setOldChartImportProbe(nullptr);
        resetSlots();
        gClinicCode.reset();
        gNextAutoNumber.reset();
        gPatientAdd.reset();
        m_prompt.reset();
        m_clock.reset();
        // Released last, after the objects that were set up on top of the folder and the database
        // in it.
        m_folder.reset();
    }

    // The caller owns the connection, and each call makes a new one.
    std::unique_ptr<DbConnection> openDb() const
    {
        auto conn = std::make_unique<DbConnection>();
        conn->setConnectionString(jetConnectionText(m_db));
        conn->open();
        return conn;
    }

    // Cases of the member's own: a patient row and one examination (six rows)
    // for each number.
    void addMemberCases(const QList<int> &numbers)
    {
        // Requires numbers that have no TPatient row yet, since each becomes the row's ID. The
        // template's 98 and 99 are therefore taken.
        auto conn = openDb();
        int id = 90000000;
        for (int n : numbers) {
            conn->execute(QStringLiteral("INSERT INTO TPatient (ID, ClinicCode, KalteNumber, Name, BirthDay, Sex) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                {n, kMember, QStringLiteral("M%1").arg(n), QStringLiteral("会員 患者%1").arg(n),
                    QStringLiteral("1970/01/01"), 1});
            for (int row : oldchart::kRows) {
                // IDs are spaced by 100 for each case: case 7 gets 90000700 plus the row number,
                // case 8 starts at 90000800. They stay distinct while row numbers are below 100.
                // The text in Comment is the mark by which examinations() tells these rows from
                // imported ones.
                conn->execute(QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Comment) "
                                             "VALUES (?, ?, ?, ?, ?)"),
                    {id + n * 100 + row, n, QStringLiteral("2023-03-01 00:00:00"), row, QStringLiteral("会員")});
            }
        }
    }

    // Changes the file and the copy in memory together, so that code reading either one finds the
    // same name. gClinicCode must exist, hence setUpMember comes first.
    void setClinicName(const QString &name)
    {
        auto conn = openDb();
        conn->execute(QStringLiteral("UPDATE TClinicCode SET ClinicName=? WHERE ID=0"), {name});
        gClinicCode->szClinicName = name;
    }

    // Reads the name from the file and not from gClinicCode, which shows whether a change was
    // really stored. The result is empty when the row is missing.
    QString storedClinicName() const
    {
        auto rs = openDb()->openRecordset(QStringLiteral("SELECT ClinicName FROM TClinicCode WHERE ID=0"));
        return rs->eof() ? QString() : rs->value(QStringLiteral("ClinicName")).toString();
    }

    // Counts on the row with ID 0 being present in TNextAutoNumber.
    qint32 examCounter() const
    {
        auto rs = openDb()->openRecordset(QStringLiteral("SELECT ExamData FROM TNextAutoNumber WHERE ID=0"));
        return rs->value(QStringLiteral("ExamData")).toInt();
    }

    // One line per patient row: "number|name".
    QStringList patients() const
    {
        QStringList result;
        // Sorted by number, so a test can compare the result with a fixed list.
        auto rs = openDb()->openRecordset(QStringLiteral("SELECT ID, Name FROM TPatient ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext())
            result << rs->value(QStringLiteral("ID")).toString() + QLatin1Char('|')
                    + rs->value(QStringLiteral("Name")).toString();
        return result;
    }

    // One line per patient number and source of its examination rows:
    // "number|own|rows", own 1 for the member's own rows.
    QStringList examinations() const
    {
        QStringList result;
        // A case holding both kinds of rows gives two lines. After addMemberCases({7}) the
        // member's examination appears as 7|1|6, and rows imported for the same number would form
        // a line with own 0.
        auto rs = openDb()->openRecordset(QStringLiteral(
            "SELECT PatientID, (Comment = '会員') AS Own, COUNT(*) AS N FROM TExamData "
            "GROUP BY PatientID, Own ORDER BY PatientID, Own"));
        for (; !rs->eof(); rs->moveNext())
            result << QStringLiteral("%1|%2|%3").arg(rs->value(QStringLiteral("PatientID")).toString(),
                rs->value(QStringLiteral("Own")).toString(), rs->value(QStringLiteral("N")).toString());
        return result;
    }

    QString oldFile(const QString &name, const OldChartStandInOptions &options) const
    {
        const QString path = m_folder->file(name);
        // Creates missing folders on the way, so the name may include a subfolder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        makeOldChartStandIn(path, options);
        return path;
    }
};
