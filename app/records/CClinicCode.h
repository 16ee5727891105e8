#pragma once

#include "Database.h"

#include <QDateTime>

// The member's own row of TClinicCode (ID 0): member number, category and the
// flag of the start-up import offer.
class CClinicCode
{
public:
    qint32 ID = 0;
    QString szClinicCode;
    QString szClinicCodeSub;
    QString szClinicName; // "1" once the import offer was made
    QDateTime dUpdateTime;

    void ClearBuffer();
    void RecSetGet(platform::Recordset &rs);
    void RecSetPut(platform::Recordset &rs);
};
