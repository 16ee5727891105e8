#pragma once

#include "Database.h"

#include <QDateTime>
#include <QString>

// One case patient of the member (TPatient), keyed by the patient number.
class CPatient
{
public:
    CPatient();

    qint32 ID = 0; // 1 to 30 for cases, 98 and 99 for the sample patients
    QString szClinicCode; // member number of the member whose case this is
    QString szKalteNo; // the hospital's own chart number
    QString szRuby;
    QString szName;
    QString szBirthDay; // carried as text ("yyyy/mm/dd" from the importers), never converted
    qint16 nSex = 0; // 0 unset, 1 male, 2 female
    QString szTEL;
    QString szPost;
    QString szAddress1;
    QString szAddress2;
    QDateTime dNextExamDate;
    QDateTime dLastExamDate;
    quint8 bLock = 0;
    QString szAppName; // the case label printed on the sheets and in PDF names
    QDateTime dUpDate;

    // Numbers 0, texts empty, the three dates the current time.
    void ClearBuffer();
    // Copies the current row in; the first column that is missing, Null or
    // does not convert throws its DbError, with the members read before it
    // already set.
    void RecSetGet(platform::Recordset &rs);
    // Assigns all sixteen columns of the current row; the first field that
    // cannot be assigned throws its DbError (3163 for a text longer than its
    // column). The caller adds and updates the row.
    void RecSetPut(platform::Recordset &rs) const;

    // Converts a member database of the old format to the current one (defined
    // with the database upkeep); the status of the conversion, 0 when nothing
    // was to do.
    qint16 CheckTable();
};
