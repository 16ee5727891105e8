#pragma once

// The database side of the questionnaire tab: the choice lists of TMaster and
// the patient's TPatientAdd row.

#include "CPatientAdd.h"
#include "Database.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// One entry of a choice list or the caption of one check box.
struct MasterItem
{
    qint16 nIDLG = 0; // list number 1-30
    qint16 nIDSG = 0; // item code
    QString szSGName;
};

// The number of check boxes the list captions (lists 2, 5, 7 and 14); 0 for
// the lists that fill choice lists.
int MasterCheckBoxCount(int nIDLG);

// The rows of TMaster for lists 1 to 30 in list and SeqNo order. The version
// row and list numbers above 30 are passed over. A row the questionnaire
// cannot hold (a list number or code beyond 16 bits, a check-box code outside
// its boxes) is skipped and noted in the access log. Throws DbError.
QList<MasterItem> ReadMasterItems(platform::DbConnection &conn);

// Reads the patient's row into the buffer; without a row the buffer is
// cleared and takes the patient number. True when a row was there. Throws
// DbError.
bool ReadPatientAdd(platform::DbConnection &conn, qint32 lPatientID, CPatientAdd &buffer);

// The points of a save a test may look in at (or stop the process at).
enum class PatientAddSaveStep {
    RowWritten, // the row is written, not yet committed
    Committed, // the save is stored for good
};
void setPatientAddSaveProbe(std::function<void(PatientAddSaveStep)> probe);

// Stores the questionnaire of one patient as one piece of work: reads the row
// as stored (or the cleared defaults for a patient without one), lets fill
// copy the answers in, sets ID and the update time and writes all 61 columns
// in one transaction. On success the buffer holds the row as written; on an
// error (DbError, or VbError from fill) nothing is stored and the buffer is
// left as it was.
void StorePatientAdd(platform::DbConnection &conn, qint32 lPatientID, CPatientAdd &buffer,
    const std::function<void(CPatientAdd &)> &fill, const QDateTime &now);
