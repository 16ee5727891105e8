#include "SiblingDatabase.h"

#include "ADODBMain.h"
#include "Database.h"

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

SiblingDbWork::SiblingDbWork()
    : m_open(OpenLinkDB())
{
}

SiblingDbWork::~SiblingDbWork()
{
    if (m_open)
        CloseLinkDB();
}

QDate SiblingDateOf(const QVariant &value)
{
    return platform::fromDbDate(value).date();
}

QVariantList DayBounds(const QDate &day)
{
    return {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
}
