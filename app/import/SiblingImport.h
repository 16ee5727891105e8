#pragma once

// Bringing one patient of the sibling product over: the lookups that the
// import tab shows, and the copy of the patient and chosen dates into a case
// of the member database. Reads go through the sibling slot, writes through
// the member slot; database errors reach the caller as platform::DbError.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>

// The sibling patient found for a chart number.
struct SiblingPatient
{
    qint32 id = -1; // TPatient.ID, -1 when none was found
    QString name;
    QVariant sex;
    QVariant birthDay;
};

// One examination date of a patient with its stage code (0 none). The time
// is set only for a day on which the sibling holds more than one examination
// of a kind: the entry then stands for the examination stamped at that time.
struct ExamDateEntry
{
    ExamDateEntry(const QDate &day = QDate(), qint32 stageCode = 0, const QTime &at = QTime())
        : date(day)
        , stage(stageCode)
        , time(at)
    {
    }

    QDate date;
    qint32 stage = 0;
    QTime time;
};

// What an import could not take as it was, for the completion message.
struct SiblingImportNotes
{
    // The sibling's birth date text when it reads as no date (the case's
    // birth date is then left empty).
    QString unreadBirthDay;
    // The examinations ("yyyy/mm/dd", with " hh:mm" for a timed entry) whose
    // stage code could not be read, because the sibling's stage naming
    // cannot be told; they came in without a stage.
    QStringList unknownStages;
};

// ---- Display texts ----------------------------------------------------------------

// "未設定", "男", "女" for 0, 1, 2; nothing for any other value or none.
QString SexText(const QVariant &code);
// The date by the Japanese eras as "gggee年mm月dd日" (平成02年04月01日); empty
// for a date before the first of them or an invalid one.
QString EraDateText(const QDate &date);
// The era date, two blanks, the age and "歳"; empty for no valid date.
QString BirthText(const QDate &birthDay);
// "yyyy/mm/dd" (and " hh:mm" for an entry with a time), two blanks and the
// member database's text of the stage.
QString ExamDateListText(const ExamDateEntry &entry);

// ---- The sibling side ----------------------------------------------------------------

// The first sibling patient whose chart number is the text as typed.
SiblingPatient FindLinkPatient(const QString &kalteNo);
// The patient's examination dates, oldest first: one per calendar day, or,
// for a day whose examinations at different times would give the case two
// rows of one kind, one per time of that day.
QList<ExamDateEntry> ListLinkExamDates(qint32 siblingId);
// The sibling's stage of the patient's examination on that day, as this
// program reads it (SiblingStageOf): of a day, its first status; given `at`,
// only the status stamped at that time. 0 when there is none, and for codes 3
// to 6 of the society's group while its statuses keep codes 5 or 6 of an old
// naming that cannot be told (those codes mean other stages in each).
qint32 GetLinkTreatMGID(qint32 siblingId, const QDate &day, const QTime &at = QTime());

// ---- The member side ------------------------------------------------------------------

// The case's examination dates with their stages, as stored.
QList<ExamDateEntry> ListOutExamDates(qint32 patientNo);

// Copies the sibling patient into case `target` and, for each date, replaces
// the case's examinations of that day by the sibling's rows of that day (of
// its time only, for an entry with a time); of several rows of one kind the
// first is taken, so that a day never holds two.
// Everything is read from the sibling first; then the writes and `finish`
// (the examination upgrade) run in one transaction on the member database,
// kept whole or not at all. `afterDate`, when set, runs after each date is
// written, inside the transaction. Throws DbError; nothing is changed then.
SiblingImportNotes ImportLinkPatient(qint32 siblingId, qint32 target, const QList<ExamDateEntry> &dates,
    const std::function<void()> &finish, const std::function<void(const QDate &)> &afterDate = {});

// The row an examination row of the sibling takes in this program, or -1 when
// it is not copied.
qint32 ImportedRow(const QVariant &subExam, const QVariant &row);
