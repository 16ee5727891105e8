/*
 * Holds the link settings that LoadSiblingSettings fills, and derives the SQL Server instance name
 * from gLinkPath.
 */
#include "Connections.h"

#include "Common.h"

QString gOrgDataSource;
qint16 gLinkDbKind = 0;
QString gLinkPath;
QString gLinkDataSource;

QString GetSqlServerName()
{
    const QString path = gLinkPath.trimmed();
    if (path.isEmpty())
        return QString();
    QString server;
    // A network install folder names its server; a local one is served here.
    if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        int end = -1;
        for (int i = 2; i < path.size(); ++i) {
            if (path.at(i) == QLatin1Char('\\') || path.at(i) == QLatin1Char('/')) {
                end = i;
                break;
            }
        }
        // In \\SRV1\Dentavo the separator is found at index 6, so mid(2, 4) gives SRV1. Without a
        // separator after the server, the result is empty.
        if (end > 2)
            server = path.mid(2, end - 2);
    } else {
        server = GetComputerNameText();
    }
    if (server.isEmpty())
        return QString();
    return server + QLatin1String("\\Brenlo");
}
