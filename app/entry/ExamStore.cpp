/*
 * Stores, replaces and deletes examinations as sets of six TExamData rows, along with the patient
 * rows they belong to, through the shared connection gConn. Each database function first takes a
 * MainDbWork and throws the same not-open error when that fails. A save runs as one fixed
 * sequence: the stage is taken off, replaced dates are deleted, and new rows are added from
 * gExamData, with a probe call after each step. StoreExamRows opens no transaction itself, while
 * DeletePatient does. Examination dates are cut to midnight before they are compared or stored.
 */
#include "ExamStore.h"

#include "ADODBMain.h"
#include "CExamData.h"
#include "CPatient.h"
#include "RecordIds.h"
#include "State.h"

namespace {

// The kind code the bleeding and suppuration layers are stored under: the PPD kind.
constexpr qint32 kPocketSubExam = 2;
constexpr qint32 kExamination = 2;

// Empty unless one is set, and ExamSaveReached then does nothing.
ExamSaveProbe g_probe;

platform::DbError notOpen()
{
    return platform::DbError(platform::DbErrNotOpen, QStringLiteral("データベースを開けませんでした。"));
}

// The rows of one date: examination dates are stored at midnight.
QDateTime dayOf(const QDateTime &date)
{
    // A time of 14:30 becomes 00:00 of the same day, so the equality tests in the SQL match.
    return QDateTime(date.date(), QTime(0, 0));
}

// Removes the date's rows of every stage, since CommentID is not part of the condition.
void deleteDate(qint32 lPatientID, const QDateTime &dDate)
{
    gConn->execute(
        QStringLiteral("DELETE FROM TExamData WHERE PatientID=? AND ExamDate=?"), {lPatientID, dayOf(dDate)});
}

} // namespace

void setExamSaveProbe(ExamSaveProbe probe)
{
    g_probe = std::move(probe);
}

void ExamSaveReached(ExamSaveStep step, int count)
{
    if (g_probe)
        g_probe(step, count);
}

bool ExamDateHasRows(qint32 lPatientID, const QDateTime &dDate)
{
    MainDbWork work;
    if (!work.isOpen())
        throw notOpen();
    auto rs = gConn->openRecordset(
        QStringLiteral("SELECT ID FROM TExamData WHERE PatientID=? AND ExamDate=?"), {lPatientID, dayOf(dDate)});
    return !rs->eof();
}

void WritePatientRow(qint32 lPatientID, const QString &szClinicCode, const QString &szKalteNo, const QString &szAppName,
    const QDateTime &dUpDate)
{
    MainDbWork work;
    if (!work.isOpen())
        throw notOpen();
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {lPatientID},
        platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    if (rs->eof()) {
        CPatient cleared;
        CPatient &row = gPatient ? *gPatient : cleared;
        row.ClearBuffer();
        row.ID = lPatientID;
        row.szClinicCode = szClinicCode;
        row.szKalteNo = szKalteNo;
        row.szAppName = szAppName;
        row.dUpDate = dUpDate;
        rs->addNew();
        row.RecSetPut(*rs);
    } else {
        // The other columns stay as stored: the shared buffer may hold another
        // patient by now (the chart window loads its case into it).
        rs->setValue(QStringLiteral("ID"), lPatientID);
        rs->setValue(QStringLiteral("ClinicCode"), szClinicCode);
        rs->setValue(QStringLiteral("KalteNumber"), szKalteNo);
        rs->setValue(QStringLiteral("AppName"), szAppName);
        rs->setValue(QStringLiteral("UpDate"), dUpDate);
        // The shared buffer follows the stored row only while it holds this same patient;
        // otherwise another patient's fields would be overwritten.
        if (gPatient && gPatient->ID == lPatientID) {
            gPatient->szClinicCode = szClinicCode;
            gPatient->szKalteNo = szKalteNo;
            gPatient->szAppName = szAppName;
            gPatient->dUpDate = dUpDate;
        }
    }
    rs->update();
    rs->close();
}

namespace {

// Save modes 2 and 4 drop the old date, 3 and 4 the new one, and 1 neither; an invalid date
// switches its deletion off.
bool replacesOldDate(const ExamRowsToStore &exam)
{
    return exam.dOldDate.isValid() && (exam.nSaveMode == ExamSaveAgain || exam.nSaveMode == ExamMoveOverwrite);
}

bool replacesNewDate(const ExamRowsToStore &exam)
{
    return exam.dNewDate.isValid() && (exam.nSaveMode == ExamOverwrite || exam.nSaveMode == ExamMoveOverwrite);
}

} // namespace

QList<QDateTime> StageHeldElsewhere(const ExamRowsToStore &exam)
{
    QList<QDateTime> dates;
    // Stage 0 marks rows without a stage, so searching for it would report stageless dates.
    if (exam.lStage <= 0)
        return dates;
    MainDbWork work;
    if (!work.isOpen())
        throw notOpen();
    auto rs = gConn->openRecordset(QStringLiteral("SELECT DISTINCT ExamDate FROM TExamData WHERE PatientID=? AND "
                                                  "CommentID=? ORDER BY ExamDate"),
        {exam.lPatientID, exam.lStage});
    for (; !rs->eof(); rs->moveNext()) {
        const QDateTime date = dayOf(platform::fromDbDate(rs->value(QStringLiteral("ExamDate"))));
        // Rows the save deletes anyway lose nothing to it but what the user
        // already agreed to replace.
        if ((replacesOldDate(exam) && date == dayOf(exam.dOldDate))
            || (replacesNewDate(exam) && date == dayOf(exam.dNewDate)))
            continue;
        // DISTINCT compares the full stored value, so two times on one day could still give the
        // same date twice.
        if (!dates.contains(date))
            dates << date;
    }
    rs->close();
    return dates;
}

void StoreExamRows(const ExamRowsToStore &exam)
{
    // New IDs come from the shared counter record, which lives as long as the program runs.
    if (!gNextAutoNumber)
        throw platform::DbError(91, QStringLiteral("オブジェクト変数が設定されていません。"));
    MainDbWork work;
    if (!work.isOpen())
        throw notOpen();

    // A patient keeps each stage on one date at most.
    gConn->execute(QStringLiteral("UPDATE TExamData SET CommentID=?, Comment=? WHERE PatientID=? AND CommentID=?"),
        {0, QString(), exam.lPatientID, exam.lStage});
    // Clearing comes before the insert: run afterwards, it would take the stage off the new rows
    // as well.
    ExamSaveReached(ExamSaveStep::StageCleared);

    // Both deletions run before the inserts, or the second would remove the rows just written;
    // when old and new date are equal in mode 4, the second finds nothing left.
    if (replacesOldDate(exam))
        deleteDate(exam.lPatientID, exam.dOldDate);
    if (replacesNewDate(exam))
        deleteDate(exam.lPatientID, exam.dNewDate);
    ExamSaveReached(ExamSaveStep::RowsDeleted);

    // An empty updatable set: new rows need none of the stored ones read.
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE 0=1"), {},
        platform::CursorType::Dynamic, platform::LockType::Pessimistic);
    int written = 0;
    for (const int r : ExamRowsStored) {
        CExamData &row = *gExamData[r];
        row.lID = GetNextId(QStringLiteral("TExamData"));
        row.lPatientID = exam.lPatientID;
        row.dExamDate = dayOf(exam.dNewDate);
        row.lRow = r;
        row.lExamination = kExamination;
        // The test on r comes first and keeps rows 9 and 10 from indexing gSubExam; they get 2,
        // while a grid row without a kind object gets 0.
        row.lSubExam = r < 4 ? (gSubExam[r] ? gSubExam[r]->ID : 0) : kPocketSubExam;
        row.lChargeID = gIdPrefix;
        row.nCommentID = qint16(exam.lStage);
        row.szComment = exam.szStageText;
        rs->addNew();
        row.RecSetPut(*rs);
        rs->update();
        ExamSaveReached(ExamSaveStep::RowWritten, ++written);
    }
    rs->close();
}

int DeleteExamination(qint32 lPatientID, const QDateTime &dDate, qint32 lStage)
{
    MainDbWork work;
    if (!work.isOpen())
        throw notOpen();
    // The stage is matched too, so rows of another stage on that date stay; 0 comes back when
    // nothing matched.
    return gConn->execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID=? AND ExamDate=? AND CommentID=?"),
        {lPatientID, dayOf(dDate), lStage});
}

void DeletePatient(qint32 lPatientID)
{
    MainDbWork work;
    if (!work.isOpen())
        throw notOpen();
    const DbConnectionPtr conn = gConn;
    // Declared after work, so it ends before work does, also when a statement throws.
    platform::DbTransaction transaction(*conn);
    conn->execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID=?"), {lPatientID});
    // A database whose questionnaire table was never made has nothing there to delete.
    if (conn->tableNames().contains(QStringLiteral("TPatientAdd"), Qt::CaseInsensitive))
        conn->execute(QStringLiteral("DELETE FROM TPatientAdd WHERE ID=?"), {lPatientID});
    conn->execute(QStringLiteral("DELETE FROM TPatient WHERE ID=?"), {lPatientID});
    transaction.commit();
}
