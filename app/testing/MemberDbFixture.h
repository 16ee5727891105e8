/*
 * Builds a small SQLite member database for a test case and points the global gDataSource at it;
 * resetSlots then puts the shared connection globals back so that one case's connections don't
 * carry over into the next.
 */
#pragma once

#include "ADODBMain.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

// A small member database in the case's own program folder, set as the member
// database in use.
inline QString makeMemberDb(const platform::TestProgramFolder &folder, const QStringList &extra = {})
{
    const QString file = folder.file(QStringLiteral("Kolm-DB-123456.MDB"));
    QStringList statements = {
        QStringLiteral("CREATE TABLE TNextAutoNumber (ID INTEGER, Patient INTEGER DEFAULT 0, Attend INTEGER DEFAULT 0, "
                       "Treat INTEGER DEFAULT 0, Comment INTEGER DEFAULT 0, SubExam INTEGER DEFAULT 0, "
                       "MainExam INTEGER DEFAULT 0, Charge INTEGER DEFAULT 0, ExamData INTEGER DEFAULT 0, "
                       "Plan INTEGER DEFAULT 0, Doctor INTEGER DEFAULT 0, Disease INTEGER DEFAULT 0, "
                       "Treatment INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE TABLE TClinicCode (ID INTEGER, ClinicCode TEXT(6) DEFAULT '', "
                       "ClinicCodeSub TEXT(1) DEFAULT '', ClinicName TEXT(50) DEFAULT '', UpDateTime DATETIME)"),
        QStringLiteral("CREATE TABLE TComType (ID INTEGER, Comment TEXT(50), CommentDR TEXT(50))"),
        QStringLiteral("CREATE TABLE TVersion (ID INTEGER, Major INTEGER, Minor INTEGER, Revision INTEGER)"),
        QStringLiteral("CREATE TABLE TExamData (ID INTEGER, PatientID INTEGER)"),
    };
    // Appended last, so a case's own statements can fill or alter the tables above.
    statements << extra;
    if (!platform::makeSqliteFile(file, statements))
        return QString();
    // Reached only when the file was made: on failure the caller gets a null string and the
    // earlier data source stays. resetSlots does not clear this value.
    gDataSource = QStringLiteral("Data Source=") + file;
    return file;
}

// Every slot closed again, as at start.
inline void resetSlots()
{
    // Closing comes first, while the slot states and connection objects are still in place.
    CloseMainDBAll();
    CloseConvDBAll();
    CloseOldChartDBAll();
    // Assigning a fresh DbSlotState drops whatever a case left in the slot.
    for (DbSlotState *state : {&gConnState, &gConvConnState, &gLinkConnState, &gOrgConnState, &gOldChartConnState})
        *state = DbSlotState();
    gConn.reset();
    gLinkConn.reset();
    gOrgConn.reset();
    gLinkDbKind = 0;
}
