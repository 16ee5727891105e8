#pragma once

// The applicant's contact data, kept in the row of TImage whose ID is 0 for
// the version-up program: ImgPath1 the clinic, ImgPath2 the person in charge,
// ImgPath3 that person's e-mail address, ExamDate and UpDate the last save.

#include "Database.h"

#include <QDateTime>
#include <QString>

class CContact
{
public:
    // Key of the contact row.
    static constexpr qint32 ContactRowId = 0;

    QString szClinic; // ImgPath1
    QString szTanto; // ImgPath2
    QString szMail; // ImgPath3
    QDateTime dExamDate; // time of the last save
    QDateTime dUpDate;

    CContact();

    // Texts empty, both dates the current time.
    void ClearBuffer();
    // Each column on its own, as CImage does: a failing one is passed over.
    void RecSetGet(platform::Recordset &rs);
    // Assigns the three texts (as they are, blanks kept), ExamDate from
    // dExamDate and UpDate from the clock; no other column is touched, so a
    // new row keeps the table's defaults.
    void RecSetPut(platform::Recordset &rs);

    // Loads the contact row: CImage::StatusDone; StatusReadFailed with the
    // buffer cleared when there is none, or untouched when it could not be read.
    qint16 Read();
    // Stores the buffer as the contact row, adding it when there is none;
    // both dates become the current time. StatusDone or StatusWriteFailed.
    qint16 Save();
};
