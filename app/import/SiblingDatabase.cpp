/*
 * Puts the sibling database's column names, stage codes, dates and connection lifetime into terms
 * this program can use. SiblingStageOf passes a code through the SiblingStatusRewrite table only
 * while gSiblingOldNaming is set and names the same group, so that shared global changes how
 * stored codes are read. The date helpers do not depend on it.
 */
#include "SiblingDatabase.h"

#include "ADODBMain.h"
#include "Database.h"
#include "VbCompat.h"

#include <cmath>

std::optional<SiblingOldNaming> gSiblingOldNaming;

QString SiblingSocietyGroupName()
{
    return QStringLiteral("翠嶺会");
}

QString SiblingStampColumn(qint16 kind)
{
    return kind == SiblingDbAccess ? QStringLiteral("UpDate") : QStringLiteral("UpDateTime");
}

bool SiblingDbWritable(qint16 kind)
{
    return kind == SiblingDbSqlHalv || kind == SiblingDbSqlDvex;
}

QString SiblingStageText(qint32 code)
{
    static const QString texts[] = {QStringLiteral("初診時"), QStringLiteral("基本治療終了時"),
        QStringLiteral("ＳＰＴ移行時"), QStringLiteral("最新ＳＰＴ時")};
    return code >= 1 && code <= 4 ? texts[code - 1] : QString();
}

// The two empty-looking results differ: nullopt leaves the status alone, while the cleared pair
// sets code 0.
std::optional<std::pair<qint32, QString>> SiblingStatusRewrite(qint32 oldCode, qint16 oldNaming)
{
    // A cleared stage keeps an empty text, not Null.
    const std::pair<qint32, QString> cleared(0, QStringLiteral(""));
    switch (oldCode) {
    case 1:
    case 2:
        return std::pair(oldCode, SiblingStageText(oldCode));
    case 3:
    case 4:
        if (oldNaming == 1 || oldNaming == 3)
            return std::pair(oldCode, SiblingStageText(oldCode));
        if (oldNaming == 2)
            return cleared;
        return std::nullopt;
    case 5:
    case 6:
        if (oldNaming == 1 || oldNaming == 3)
            return cleared;
        // Under naming 2 the later stages sit two higher: 5 becomes 3 and 6 becomes 4.
        if (oldNaming == 2)
            return std::pair(oldCode - 2, SiblingStageText(oldCode - 2));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

namespace {

std::optional<qint64> wholeNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    // Integers are parsed as text first, so large ones are not rounded through a double; the text
    // "3.0" fails here and passes below.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    if (ok)
        return number;
    const double real = value.toDouble(&ok);
    // NaN fails the floor comparison and infinity the size limit, so the cast below stays defined.
    if (!ok || real != std::floor(real) || std::abs(real) > 1e15)
        return std::nullopt;
    return qint64(real);
}

} // namespace

qint32 SiblingStageOf(const QVariant &group, const QVariant &code)
{
    const std::optional<qint64> stage = wholeNumber(code);
    if (!stage || *stage < 0 || *stage > 32767)
        return 0;
    qint32 result = qint32(*stage);
    // A null group never matches. With naming 2, code 5 of the matching group yields 3;
    // unrewritten it would yield 0.
    if (gSiblingOldNaming && wholeNumber(group) == qint64(gSiblingOldNaming->group)) {
        if (const auto rewritten = SiblingStatusRewrite(result, gSiblingOldNaming->naming))
            result = rewritten->first;
    }
    // Only the four stages have a slot in a case.
    return result >= 0 && result <= 4 ? result : 0;
}

SiblingDbWork::SiblingDbWork()
    : m_open(OpenLinkDB())
{
}

SiblingDbWork::~SiblingDbWork()
{
    // A failed open has nothing to give back, so closing is tied to m_open.
    if (m_open)
        CloseLinkDB();
}

QDate SiblingDateOf(const QVariant &value)
{
    const QDate date = platform::fromDbDate(value).date();
    if (date.isValid() || value.typeId() != QMetaType::QString)
        return date;
    const std::optional<QDateTime> read = platform::cDate(value.toString());
    // A bare time of day is no date.
    if (!read || read->date() == platform::vbZeroDate().date())
        return QDate();
    return read->date();
}

QVariantList DayBounds(const QDate &day)
{
    // For 5 March the pair is 5 March 00:00 and 6 March 00:00; the second must be compared with
    // "<", or midnight of the next day would match too.
    return {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
}
