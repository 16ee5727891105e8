#pragma once

#include "Database.h"

// The counters of TNextAutoNumber (row ID 0) from which record IDs are made.
class CNextAutoNumber
{
public:
    qint32 lPatient = 0;
    qint32 lAttend = 0;
    qint32 lTreat = 0;
    qint32 lComment = 0;
    qint32 lSubExam = 0;
    qint32 lMainExam = 0;
    qint32 lCharge = 0;
    qint32 lExamData = 0;
    qint32 lPlan = 0;
    qint32 lDoctor = 0;
    qint32 lDisease = 0;
    qint32 lTreatment = 0;

    void ClearBuffer();
    void RecSetGet(platform::Recordset &rs);
    void RecSetPut(platform::Recordset &rs);

    // The counter of a table name ("TExamData" -> lExamData), compared exactly;
    // nullptr for a name outside the list.
    qint32 *CounterOf(const QString &tableName);
};
