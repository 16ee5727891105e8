#include "SampleRefresh.h"

#include "ADODBMain.h"
#include "CPatient.h"
#include "Clock.h"
#include "Common.h"
#include "ProgramFolder.h"
#include "RecordFields.h"
#include "RecordIds.h"
#include "State.h"
#include "VbCompat.h"
#include "UpkeepSteps.h"

#include <QSet>

#include <functional>

namespace {

using UpkeepSteps::attempt;
using UpkeepSteps::holdsNumber;

using platform::CursorType;
using platform::DbError;
using platform::LockType;

class OrgDbWork
{
public:
    ~OrgDbWork() { CloseOrgDB(); }
};

QDateTime nowToTheSecond()
{
    const QDateTime now = platform::clock().now();
    return now.addMSecs(-now.time().msec());
}

// A column without a value is written back without a value (a typed null
// text would be stored as the empty text).
QVariant asStored(const QVariant &value)
{
    return value.isNull() ? QVariant() : value;
}

const QStringList kPatientColumns = {
    QStringLiteral("ID"),
    QStringLiteral("ClinicCode"),
    QStringLiteral("KalteNumber"),
    QStringLiteral("Ruby"),
    QStringLiteral("Name"),
    QStringLiteral("BirthDay"),
    QStringLiteral("Sex"),
    QStringLiteral("TEL"),
    QStringLiteral("Post"),
    QStringLiteral("Address1"),
    QStringLiteral("Address2"),
    QStringLiteral("NextExamDate"),
    QStringLiteral("LastExamDate"),
    QStringLiteral("Lock"),
    QStringLiteral("AppName"),
    QStringLiteral("UpDate"),
};

// The examination columns taken over from the template unchanged.
const QStringList kCopiedExamColumns = {
    QStringLiteral("ExamDate"),
    QStringLiteral("Row"),
    QStringLiteral("Examination"),
    QStringLiteral("SubExam"),
    QStringLiteral("Data1"),
    QStringLiteral("Data2"),
    QStringLiteral("Data3"),
    QStringLiteral("Data4"),
    QStringLiteral("Bui"),
    QStringLiteral("PocketFree"),
    QStringLiteral("StartTime"),
    QStringLiteral("EndTime"),
    QStringLiteral("ChargeID"),
    QStringLiteral("IsPrinted"),
    QStringLiteral("CommentID"),
    QStringLiteral("Comment"),
};

// The birth date as "yyyy/mm/dd" when it reads as a date, else the text as
// it stands; a missing value fails.
QString birthDayText(const QVariant &value)
{
    const QString text = RecordFields::toText(value);
    const std::optional<QDateTime> date = platform::cDate(text);
    return date ? platform::vbFormatDate(*date, QStringLiteral("yyyy/mm/dd")) : text;
}

} // namespace

void RefreshSamplePatients()
{
    const QString marker = platform::appFile(QStringLiteral("\\UpdateSample.txt"));
    if (CheckDir(marker, 0).isEmpty())
        return;
    CopySamplePatient(98, 98);
    CopySampleExams(98, 98);
    CopySamplePatient(99, 99);
    CopySampleExams(99, 99);
    // Once per marker, whatever the copies achieved.
    DeleteFile(marker);
}

void CopySamplePatient(qint32 sourceId, qint32 targetId)
{
    if (!OpenOrgDB())
        return;
    OrgDbWork org;
    MainDbWork work;
    if (!work.isOpen())
        return;

    std::unique_ptr<platform::Recordset> source;
    if (!attempt(
            [&] { source = gOrgConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {sourceId}); })
        || source->eof())
        return;
    std::unique_ptr<platform::Recordset> rs;
    if (!attempt([&] {
            rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {targetId},
                CursorType::Dynamic, LockType::Pessimistic);
        }))
        return;

    CPatient spare;
    CPatient &patient = gPatient ? *gPatient : spare;
    bool rowRead = true;
    QVector<QVariant> stored;
    if (!rs->eof()) {
        for (const QString &column : kPatientColumns)
            stored << (rs->hasField(column) ? rs->value(column) : QVariant());
        rowRead = attempt([&] { patient.RecSetGet(*rs); });
    } else {
        patient.ClearBuffer();
        if (!attempt([&] { rs->addNew(); }))
            return;
    }

    // A template value that is missing or does not convert leaves the field as
    // the member row (or the cleared buffer) had it.
    QSet<QString> copied = {QStringLiteral("ID"), QStringLiteral("UpDate")};
    patient.ID = targetId;
    if (attempt([&] { patient.szKalteNo = RecordFields::toText(source->value(QStringLiteral("KalteNumber"))); }))
        copied << QStringLiteral("KalteNumber");
    if (attempt([&] { patient.szRuby = RecordFields::toText(source->value(QStringLiteral("Ruby"))); }))
        copied << QStringLiteral("Ruby");
    if (attempt([&] { patient.szBirthDay = birthDayText(source->value(QStringLiteral("BirthDay"))); }))
        copied << QStringLiteral("BirthDay");
    if (attempt([&] { patient.nSex = RecordFields::toInteger(source->value(QStringLiteral("Sex"))); }))
        copied << QStringLiteral("Sex");
    patient.dUpDate = nowToTheSecond();

    attempt([&] { patient.RecSetPut(*rs); });
    if (!rowRead) {
        // The buffer holds only part of this row (the rest is left over from
        // earlier work): the member's own columns are put back as they stood.
        for (int i = 0; i < kPatientColumns.size(); ++i) {
            if (!copied.contains(kPatientColumns.at(i)))
                attempt([&] { rs->setValue(kPatientColumns.at(i), asStored(stored.at(i))); });
        }
    }
    if (!attempt([&] { rs->update(); }))
        rs->cancelUpdate();
}

void CopySampleExams(qint32 sourceId, qint32 targetId)
{
    if (!OpenOrgDB())
        return;
    OrgDbWork org;
    MainDbWork work;
    if (!work.isOpen())
        return;

    // The template is read first: when it cannot be read the member's rows stay.
    std::unique_ptr<platform::Recordset> source;
    if (!attempt([&] {
            source = gOrgConn->openRecordset(
                QStringLiteral(
                    "SELECT * FROM TExamData WHERE PatientID=? ORDER BY ExamDate, Examination, SubExam, Row"),
                {sourceId});
        }))
        return;

    // Removal and copy are one piece of work: a failure midway leaves the
    // patient's examinations as they were, never partly gone.
    attempt([&] {
        platform::DbTransaction transaction(*gConn);
        auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE PatientID=?"), {targetId},
            CursorType::Dynamic, LockType::Pessimistic);
        // Deleting a row brings the next one under the cursor.
        while (!rs->eof())
            rs->deleteCurrent();
        for (; !source->eof(); source->moveNext()) {
            rs->addNew();
            rs->setValue(QStringLiteral("ID"), GetNextId(QStringLiteral("TExamData")));
            rs->setValue(QStringLiteral("PatientID"), targetId);
            for (const QString &column : kCopiedExamColumns)
                rs->setValue(column, asStored(source->value(column)));
            rs->setValue(QStringLiteral("UpDate"), nowToTheSecond());
            rs->update();
        }
        transaction.commit();
    });
}
