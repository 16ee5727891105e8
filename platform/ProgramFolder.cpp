/*
 * Builds the paths of the program's files, looking the folder up on each call, so a changed
 * environment variable takes effect at once.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString programFolder()
{
    const QString overridden = qEnvironmentVariable("KOLM_PROGRAM_FOLDER");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QCoreApplication::applicationDirPath();
}

QString joinPath(const QString &folder, const QString &name)
{
    QString tail = name;
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Folder "/data/" and name "\wave\a.wav" give the tail "wave/a.wav" and the result
    // "/data/wave/a.wav".
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    QString head = folder;
    head.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (tail.isEmpty())
        return head;
    // A separator after an empty folder would make the relative name start at the root.
    if (head.isEmpty())
        return tail;
    if (!head.endsWith(QLatin1Char('/')))
        head += QLatin1Char('/');
    return head + tail;
}

QString appFile(const QString &name)
{
    return joinPath(programFolder(), name);
}

} // namespace platform
