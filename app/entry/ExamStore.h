#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>

// Writing and deleting examinations and patients in the member database in
// use. Everything here works on the member connection gConn through counted
// opens; a caller that makes one piece of work of several of these pins the
// connection and runs them in one transaction on it.

// The row buffers of one examination in the order they are stored: the four
// grid rows, then the bleeding and suppuration layers of the pocket row.
inline constexpr std::array<int, 6> ExamRowsStored = {0, 1, 2, 3, 9, 10};

// How a save replaces what is stored, as the date question settled it.
enum ExamSaveMode : qint16 {
    ExamNotSaved = 0, // cancelled
    ExamAddNew = 1, // a new examination beside the stored ones
    ExamSaveAgain = 2, // the examination on show, at the new date: its old date's rows go
    ExamOverwrite = 3, // the rows stored at the new date go
    ExamMoveOverwrite = 4, // both the old date's and the new date's rows go
};

// The points of a save that a test may look in at (or stop the process at).
enum class ExamSaveStep {
    PatientWritten, // the patient row is written
    StageCleared, // the stage is taken off the patient's examinations
    RowsDeleted, // the rows that the save replaces are deleted
    RowWritten, // count = rows of the new examination written so far (1-6)
    Committed, // the save is stored for good
};
using ExamSaveProbe = std::function<void(ExamSaveStep step, int count)>;
void setExamSaveProbe(ExamSaveProbe probe);
void ExamSaveReached(ExamSaveStep step, int count = 0);

// True when the patient has rows of any stage at that date.
bool ExamDateHasRows(qint32 lPatientID, const QDateTime &dDate);

// Writes the patient's TPatient row: a new row from cleared values (through
// the shared buffer gPatient, cleared first), or the stored row with only
// these columns changed and all others kept as stored.
void WritePatientRow(qint32 lPatientID, const QString &szClinicCode, const QString &szKalteNo, const QString &szAppName,
    const QDateTime &dUpDate);

// One examination to store from the row buffers gExamData.
struct ExamRowsToStore
{
    qint32 lPatientID = 0;
    QDateTime dNewDate;
    QDateTime dOldDate; // invalid for an examination that was never stored
    qint16 nSaveMode = ExamNotSaved;
    qint32 lStage = 0;
    QString szStageText;
};

// The dates of the patient's other examinations that hold the stage and keep
// their rows through this save (none for no stage): the save takes the stage
// away from them.
QList<QDateTime> StageHeldElsewhere(const ExamRowsToStore &exam);

// Takes the stage off every examination of the patient, deletes the rows the
// mode replaces and stores the six buffers as new rows with new IDs. Throws
// platform::DbError; the caller's transaction undoes what was done.
void StoreExamRows(const ExamRowsToStore &exam);

// Deletes the rows of one examination list entry: the patient's rows at that
// date with that stage. Returns the number of rows deleted.
int DeleteExamination(qint32 lPatientID, const QDateTime &dDate, qint32 lStage);

// Deletes the patient's examinations, questionnaire row and patient row, all
// or nothing.
void DeletePatient(qint32 lPatientID);
