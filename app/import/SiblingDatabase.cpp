#include "SiblingDatabase.h"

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
