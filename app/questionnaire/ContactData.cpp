/*
 * Turns contact data into a text file and launches the program that reads it. No state is kept
 * between the steps: the caller passes lines and path on, and writes before starting.
 */
#include "ContactData.h"

#include "Process.h"
#include "ProgramFolder.h"
#include "TextFile.h"
#include "UpdaterSwap.h"

#include <QSaveFile>

QString InfoFilePath()
{
    return platform::appFile(QStringLiteral("\\Info.txt"));
}

QStringList InfoFileLines(const QString &memberNo, const QString &clinic, const QString &tanto, const QString &mail)
{
    const QString colon = QStringLiteral("：");
    // A full-width character counts as two columns: 会員番号 takes 8, so 6 blanks bring it to 14.
    return {QStringLiteral("会員番号      ") + colon + memberNo, QStringLiteral("病院名        ") + colon + clinic,
        QStringLiteral("担当者名      ") + colon + tanto, QStringLiteral("担当者のE-mail") + colon + mail};
}

bool WriteInfoFile(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += platform::encodeCp932(line) + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Fewer bytes written than given also counts as failure.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString UpdaterProgramPath()
{
    return platform::appFile(QStringLiteral("\\") + UpdaterProgramName);
}

bool StartUpdater()
{
    return platform::startDetached(UpdaterProgramPath(), {}, platform::programFolder());
}
