#include "SiblingImport.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "CPatient.h"
#include "Database.h"
#include "RecordIds.h"
#include "SiblingDatabase.h"

#include <QMap>
#include <QSet>

#include <array>
#include <cmath>
#include <optional>

using platform::CursorType;
using platform::DbError;
using platform::LockType;

namespace {

struct Era
{
    QDate start;
    const char16_t *name;
};

// Qt has no Japanese calendar: the eras from their first day.
const std::array<Era, 5> kEras = {{
    {QDate(2019, 5, 1), u"令和"},
    {QDate(1989, 1, 8), u"平成"},
    {QDate(1926, 12, 25), u"昭和"},
    {QDate(1912, 7, 30), u"大正"},
    {QDate(1868, 10, 23), u"明治"},
}};

QDateTime today()
{
    return QDateTime(platform::clock().now().date(), QTime(0, 0));
}

// A sibling row of an examination, read before anything is written.
struct CopiedRow
{
    qint32 row = 0;
    QVariantMap values;
};

struct CopiedDate
{
    QDate day;
    qint32 stage = 0;
    QList<CopiedRow> rows;
};

// The columns copied as they are, with how each is stored: 'i' a number,
// 't' a text, 'd' a date and time.
const std::array<std::pair<const char *, char>, 11> kCopiedColumns = {{
    {"Examination", 'i'},
    {"SubExam", 'i'},
    {"Data1", 't'},
    {"Data2", 't'},
    {"Data3", 't'},
    {"Data4", 't'},
    {"Bui", 't'},
    {"PocketFree", 'i'},
    {"StartTime", 'd'},
    {"EndTime", 'd'},
    {"IsPrinted", 'i'},
}};

// A sibling value as this program stores it; invalid when it is Null or does
// not convert, so the column keeps its default.
QVariant storedValue(const QVariant &value, char kind)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case 'i': {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (!ok) {
            const double real = value.toDouble(&ok);
            return ok ? QVariant(qint64(std::llround(real))) : QVariant();
        }
        return number;
    }
    case 'd': {
        const QDateTime dt = platform::fromDbDate(value);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    default:
        return value.toString();
    }
}

std::optional<qint64> numberOf(const QVariant &value)
{
    const QVariant stored = storedValue(value, 'i');
    if (!stored.isValid())
        return std::nullopt;
    return stored.toLongLong();
}

// Writes the case row; returns the sibling's birth date text when it reads as no date.
QString writePatient(qint32 target, const QVariantMap &sibling)
{
    auto rs = gConn->openRecordset(
        QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {target}, CursorType::Dynamic, LockType::Pessimistic);
    // Only what the sibling has a value for replaces what is there.
    QList<std::pair<QString, QVariant>> fields;
    for (const char *column : {"KalteNumber", "Ruby", "Name"}) {
        const QVariant value = sibling.value(QLatin1String(column));
        if (!value.isNull() && value.isValid())
            fields.append({QLatin1String(column), value.toString()});
    }
    // The case takes the sibling's patient: without a date of theirs it keeps
    // none, never the date of whoever the case held before.
    const QVariant birth = sibling.value(QStringLiteral("BirthDay"));
    const QDate birthDay = SiblingDateOf(birth);
    QString unreadBirthDay;
    if (birthDay.isValid()) {
        fields.append({QStringLiteral("BirthDay"), birthDay.toString(QStringLiteral("yyyy/MM/dd"))});
    } else {
        fields.append({QStringLiteral("BirthDay"), QStringLiteral("")});
        if (!birth.isNull() && birth.isValid() && !birth.toString().trimmed().isEmpty())
            unreadBirthDay = birth.toString().trimmed();
    }
    if (const auto sex = numberOf(sibling.value(QStringLiteral("Sex"))); sex && *sex >= -32768 && *sex <= 32767)
        fields.append({QStringLiteral("Sex"), qint16(*sex)});
    fields.append({QStringLiteral("UpDate"), today()});

    if (rs->eof()) {
        CPatient patient;
        patient.ClearBuffer();
        patient.ID = target;
        rs->addNew();
        patient.RecSetPut(*rs);
    }
    for (const auto &[column, value] : fields)
        rs->setValue(column, value);
    rs->update();
    rs->close();
    return unreadBirthDay;
}

void replaceDate(qint32 target, const CopiedDate &date)
{
    gConn->execute(QStringLiteral("DELETE FROM TExamData WHERE PatientID=? AND ExamDate>=? AND ExamDate<?"),
        QVariantList {target} + DayBounds(date.day));
    if (date.rows.isEmpty())
        return;
    const QString comment = GetCommentText(date.stage);
    auto rs = gConn->openRecordset(
        QStringLiteral("SELECT * FROM TExamData WHERE ID=?"), {-1}, CursorType::Dynamic, LockType::Pessimistic);
    for (const CopiedRow &row : date.rows) {
        const qint32 id = GetNextId(QStringLiteral("TExamData"));
        rs->addNew();
        rs->setValue(QStringLiteral("ID"), id);
        rs->setValue(QStringLiteral("PatientID"), target);
        // The day only: the entry window finds an examination by its date.
        rs->setValue(QStringLiteral("ExamDate"), QDateTime(date.day, QTime(0, 0)));
        rs->setValue(QStringLiteral("Row"), row.row);
        for (const auto &[column, kind] : kCopiedColumns) {
            const QVariant value = storedValue(row.values.value(QLatin1String(column)), kind);
            if (value.isValid())
                rs->setValue(QLatin1String(column), value);
        }
        rs->setValue(QStringLiteral("ChargeID"), 1);
        rs->setValue(QStringLiteral("CommentID"), date.stage);
        rs->setValue(QStringLiteral("Comment"), comment);
        rs->setValue(QStringLiteral("UpDate"), today());
        rs->update();
    }
    rs->close();
}

// How the sibling's stage codes are read for one listing or one import.
struct StageReading
{
    // The society's group while its statuses hold codes of an old stage
    // naming that cannot be told which (no stage rows, as an interrupted
    // rewrite leaves the group, or a stage-3 name none of the old ones): its
    // codes 3 to 6 name other stages in each old naming, so none is taken.
    std::optional<qint32> unknownNamingGroup;
};

// With the sibling slot open.
StageReading stageReading()
{
    StageReading reading;
    // A known old naming is read as its rewrite would leave it (SiblingStageOf).
    if (gSiblingOldNaming && gSiblingOldNaming->naming >= 1 && gSiblingOldNaming->naming <= 3)
        return reading;
    std::optional<qint64> group;
    if (gSiblingOldNaming) {
        group = gSiblingOldNaming->group;
    } else {
        try {
            auto groups = gLinkConn->openRecordset(
                QStringLiteral("SELECT IDLG FROM TTreatLG WHERE LGName=?"), {SiblingSocietyGroupName()});
            if (!groups->eof())
                group = numberOf(groups->value(QStringLiteral("IDLG")));
            groups->close();
        } catch (const DbError &) {
            // No group table: no status is known to be the society's.
        }
    }
    if (!group)
        return reading;
    // Codes 5 and 6 exist only in the old namings, and a rewrite by a known
    // naming leaves none: while any is there, the group's codes are still
    // those of an old naming, whatever its stage rows say now.
    auto rs = gLinkConn->openRecordset(
        QStringLiteral("SELECT TreatMGID FROM TExamStatus WHERE TreatLGID=? AND TreatMGID IN (?, ?)"), {*group, 5, 6});
    if (!rs->eof())
        reading.unknownNamingGroup = qint32(*group);
    rs->close();
    return reading;
}

// The stage of an examination, and whether its code could not be read.
struct LinkStage
{
    qint32 stage = 0;
    bool unknown = false;
};

LinkStage stageOfStatus(const StageReading &reading, const QVariant &group, const QVariant &code)
{
    if (reading.unknownNamingGroup && numberOf(group) == qint64(*reading.unknownNamingGroup)) {
        const auto number = numberOf(code);
        if (number && *number >= 3 && *number <= 6)
            return {0, true};
    }
    return {SiblingStageOf(group, code), false};
}

// The sibling's stage of the patient's examination on that day: of a timed
// entry, only the status stamped at its own time; of a day, its first status.
// With the sibling slot open.
LinkStage linkStage(const StageReading &reading, qint32 siblingId, const QDate &day, const QTime &at)
{
    // The day is matched in here, not in the query: the engines behind the
    // sibling slot compare dates each in its own way.
    auto rs = gLinkConn->openRecordset(
        QStringLiteral("SELECT ExamDate, TreatLGID, TreatMGID FROM TExamStatus WHERE PatientID=?"), {siblingId});
    std::optional<LinkStage> found;
    for (; !rs->eof() && !found; rs->moveNext()) {
        const QVariant stored = rs->value(QStringLiteral("ExamDate"));
        if (SiblingDateOf(stored) != day)
            continue;
        // Another examination of the day says nothing of this one.
        if (at.isValid() && platform::fromDbDate(stored).time() != at)
            continue;
        found = stageOfStatus(reading, rs->value(QStringLiteral("TreatLGID")), rs->value(QStringLiteral("TreatMGID")));
    }
    rs->close();
    return found.value_or(LinkStage());
}

QString entryDateText(const ExamDateEntry &entry)
{
    QString text = entry.date.toString(QStringLiteral("yyyy/MM/dd"));
    if (entry.time.isValid())
        text += entry.time.toString(QStringLiteral(" HH:mm"));
    return text;
}

// Keeps the member database pinned open for the length of one import.
class PinnedMainDb
{
public:
    PinnedMainDb() { OpenMainDBKeep(); }
    ~PinnedMainDb() { CloseMainDBAll(); }
    PinnedMainDb(const PinnedMainDb &) = delete;
    PinnedMainDb &operator=(const PinnedMainDb &) = delete;
};

} // namespace

// ---- Display texts ----------------------------------------------------------------

QString SexText(const QVariant &code)
{
    const auto value = numberOf(code);
    if (!value)
        return QString();
    switch (*value) {
    case 0:
        return QStringLiteral("未設定");
    case 1:
        return QStringLiteral("男");
    case 2:
        return QStringLiteral("女");
    default:
        return QString();
    }
}

QString EraDateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    for (const Era &era : kEras) {
        if (date >= era.start) {
            const int year = date.year() - era.start.year() + 1;
            return QString::fromUtf16(era.name) + QStringLiteral("%1年%2月%3日")
                                                      .arg(year, 2, 10, QLatin1Char('0'))
                                                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                                                      .arg(date.day(), 2, 10, QLatin1Char('0'));
        }
    }
    return QString();
}

QString BirthText(const QDate &birthDay)
{
    const QString era = EraDateText(birthDay);
    if (era.isEmpty())
        return QString();
    return era + QStringLiteral("  ") + QString::number(CalcAge(birthDay)) + QStringLiteral("歳");
}

QString ExamDateListText(const ExamDateEntry &entry)
{
    QString text = entry.date.toString(QStringLiteral("yyyy/MM/dd"));
    if (entry.time.isValid())
        text += entry.time.toString(QStringLiteral(" HH:mm"));
    return text + QStringLiteral("  ") + GetCommentText(entry.stage);
}

qint32 ImportedRow(const QVariant &subExam, const QVariant &row)
{
    const auto kind = numberOf(subExam);
    const auto number = numberOf(row);
    if (!kind || !number)
        return -1;
    if (*kind != 1 && *kind != 2 && *kind != 3 && *kind != 13)
        return -1;
    if (*number > 10)
        return -1;
    if (*number > 8)
        return qint32(*number);
    switch (*kind) {
    case 2:
        return 0;
    case 1:
        return 1;
    case 13:
        return 2;
    default:
        return 3;
    }
}

// ---- The sibling side ----------------------------------------------------------------

SiblingPatient FindLinkPatient(const QString &kalteNo)
{
    SiblingPatient found;
    SiblingDbWork link;
    if (!link.isOpen())
        return found;
    auto rs = gLinkConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE KalteNumber=?"),
        {kalteNo.isNull() ? QStringLiteral("") : kalteNo});
    if (!rs->eof()) {
        const auto id = numberOf(rs->value(QStringLiteral("ID")));
        if (id) {
            found.id = qint32(*id);
            found.name = NullToEmpty(rs->value(QStringLiteral("Name")));
            found.sex = rs->value(QStringLiteral("Sex"));
            found.birthDay = rs->value(QStringLiteral("BirthDay"));
        }
    }
    rs->close();
    return found;
}

QList<ExamDateEntry> ListLinkExamDates(qint32 siblingId)
{
    QList<ExamDateEntry> dates;
    if (siblingId == -1)
        return dates;
    SiblingDbWork link;
    if (!link.isOpen())
        return dates;
    // Per day, the kinds of rows each time of day would bring into the case.
    QMap<QDate, QMap<QTime, QSet<qint32>>> days;
    auto rs = gLinkConn->openRecordset(
        QStringLiteral("SELECT ExamDate, SubExam, Row FROM TExamData WHERE PatientID=? ORDER BY ExamDate"), {siblingId});
    for (; !rs->eof(); rs->moveNext()) {
        const QDateTime stamp = platform::fromDbDate(rs->value(QStringLiteral("ExamDate")));
        const QDate day = stamp.isValid() ? stamp.date() : SiblingDateOf(rs->value(QStringLiteral("ExamDate")));
        if (!day.isValid())
            continue;
        QSet<qint32> &kinds = days[day][stamp.isValid() ? stamp.time() : QTime(0, 0)];
        const qint32 row = ImportedRow(rs->value(QStringLiteral("SubExam")), rs->value(QStringLiteral("Row")));
        if (row >= 0)
            kinds.insert(row);
    }
    rs->close();
    const StageReading reading = stageReading();
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        // Rows stamped at other times of the day belong to one examination
        // unless two of them would fill the same row of the case.
        QSet<qint32> seen;
        bool overlapping = false;
        for (const QSet<qint32> &kinds : day.value()) {
            overlapping = overlapping || seen.intersects(kinds);
            seen.unite(kinds);
        }
        if (!overlapping) {
            dates.append({day.key(), linkStage(reading, siblingId, day.key(), QTime()).stage});
            continue;
        }
        for (auto time = day.value().cbegin(); time != day.value().cend(); ++time) {
            if (!time.value().isEmpty())
                dates.append({day.key(), linkStage(reading, siblingId, day.key(), time.key()).stage, time.key()});
        }
    }
    return dates;
}

qint32 GetLinkTreatMGID(qint32 siblingId, const QDate &day, const QTime &at)
{
    SiblingDbWork link;
    if (!link.isOpen())
        return 0;
    return linkStage(stageReading(), siblingId, day, at).stage;
}

// ---- The member side ------------------------------------------------------------------

QList<ExamDateEntry> ListOutExamDates(qint32 patientNo)
{
    QList<ExamDateEntry> dates;
    MainDbWork work;
    if (!work.isOpen())
        return dates;
    auto rs = gConn->openRecordset(QStringLiteral("SELECT ExamDate, CommentID FROM TExamData WHERE PatientID=? "
                                                  "GROUP BY ExamDate, CommentID ORDER BY ExamDate"),
        {patientNo});
    for (; !rs->eof(); rs->moveNext()) {
        dates.append({platform::fromDbDate(rs->value(QStringLiteral("ExamDate"))).date(),
            qint32(numberOf(rs->value(QStringLiteral("CommentID"))).value_or(0))});
    }
    rs->close();
    return dates;
}

SiblingImportNotes ImportLinkPatient(qint32 siblingId, qint32 target, const QList<ExamDateEntry> &dates,
    const std::function<void()> &finish, const std::function<void(const QDate &)> &afterDate)
{
    SiblingImportNotes notes;
    // Everything of the sibling first, so that nothing is deleted before its
    // replacement is in hand.
    QVariantMap patient;
    QList<CopiedDate> copied;
    {
        SiblingDbWork link;
        if (!link.isOpen())
            return notes;
        auto rs = gLinkConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {siblingId});
        if (!rs->eof()) {
            for (const char *column : {"KalteNumber", "Ruby", "Name", "BirthDay", "Sex"})
                patient.insert(QLatin1String(column), rs->value(QLatin1String(column)));
        }
        rs->close();
        const StageReading reading = stageReading();
        for (const ExamDateEntry &entry : dates) {
            const QDate day = entry.date;
            const LinkStage stage = linkStage(reading, siblingId, day, entry.time);
            if (stage.unknown)
                notes.unknownStages << entryDateText(entry);
            CopiedDate date {day, stage.stage, {}};
            QSet<qint32> taken;
            auto exams = gLinkConn->openRecordset(
                QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? ORDER BY ExamDate"), {siblingId});
            for (; !exams->eof(); exams->moveNext()) {
                const QVariant stored = exams->value(QStringLiteral("ExamDate"));
                if (SiblingDateOf(stored) != day)
                    continue;
                if (entry.time.isValid() && platform::fromDbDate(stored).time() != entry.time)
                    continue;
                const qint32 row = ImportedRow(exams->value(QStringLiteral("SubExam")), exams->value(QStringLiteral("Row")));
                // The entry window shows one row of each kind a day.
                if (row < 0 || taken.contains(row))
                    continue;
                taken.insert(row);
                CopiedRow copiedRow {row, {}};
                for (const auto &column : kCopiedColumns)
                    copiedRow.values.insert(QLatin1String(column.first), exams->value(QLatin1String(column.first)));
                date.rows.append(copiedRow);
            }
            exams->close();
            copied.append(date);
        }
    }

    PinnedMainDb pinned;
    if (!gConn || !gConn->isOpen())
        throw DbError(platform::DbErrNotOpen, QStringLiteral("オブジェクトが閉じている場合は、操作は許可されません。"));
    platform::DbTransaction transaction(*gConn);
    if (!patient.isEmpty())
        notes.unreadBirthDay = writePatient(target, patient);
    for (const CopiedDate &date : copied) {
        replaceDate(target, date);
        if (afterDate)
            afterDate(date.day);
    }
    if (finish)
        finish();
    transaction.commit();
    return notes;
}
