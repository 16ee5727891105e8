#include "SiblingDatabase.h"

QString SiblingSocietyGroupName()
{
    return QStringLiteral("翠嶺会");
}

QString SiblingTextLiteral(const QString &text, qint16 kind)
{
    const QChar quote = kind == SiblingDbAccess ? QLatin1Char('"') : QLatin1Char('\'');
    QString inner = text;
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}

QString SiblingDateLiteral(const QDateTime &value, qint16 kind)
{
    QString text = value.date().toString(QStringLiteral("yyyy/MM/dd"));
    if (value.time() != QTime(0, 0))
        text += value.time().toString(QStringLiteral(" HH:mm:ss"));
    const QChar mark = kind == SiblingDbAccess ? QLatin1Char('#') : QLatin1Char('\'');
    return mark + text + mark;
}

QString SiblingStampColumn(qint16 kind)
{
    return kind == SiblingDbAccess ? QStringLiteral("UpDate") : QStringLiteral("UpDateTime");
}

bool SiblingDbWritable(qint16 kind)
{
    return kind == SiblingDbSqlHalv || kind == SiblingDbSqlDvex;
}
