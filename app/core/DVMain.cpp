#include "DVMain.h"

#include "ADODBMain.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "State.h"
#include "TextFile.h"

#include <QApplication>
#include <QGuiApplication>

namespace {
constexpr int kMajor = 1;
constexpr int kMinor = 0;
constexpr int kRevision = 1;
} // namespace

void ReleaseRecordObjects()
{
    // In the order the start-up made them; one that fails to go does not stop the others.
    gClinicCode.reset();
    gPatient.reset();
    gPatientAdd.reset();
    gNextAutoNumber.reset();
    gMaster.reset();
    for (auto &exam : gExamData)
        exam.reset();
    gCharge.reset();
    for (auto &subExam : gSubExam)
        subExam.reset();
}

void EndProgram(int exitCode)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ReleaseRecordObjects();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    platform::endProcess(exitCode);
}

bool CheckDbVersion()
{
    if (!OpenMainDB())
        return false;
    int number = 0;
    for (;;) {
        try {
            auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TVersion WHERE ID=1"));
            number = 0;
            if (!rs->eof()) {
                number = rs->value(QStringLiteral("Major")).toInt() * 10000 +
                         rs->value(QStringLiteral("Minor")).toInt() * 1000 + rs->value(QStringLiteral("Revision")).toInt();
            }
            rs->close();
            break;
        } catch (const platform::DbError &error) {
            // A file found damaged cannot tell its version, and retrying
            // cannot change that: the start reports the damage instead, so
            // that the member can restore a backup over it.
            if (MainDbFileDamaged()) {
                CloseMainDB();
                return true;
            }
            if (ShowDbRetryBox(error) == platform::vbRetry)
                continue;
            CloseMainDB();
            return false;
        }
    }
    CloseMainDB();
    return number >= 1000;
}

void WriteVersionFile()
{
    platform::writeTextLines(platform::appFile(QStringLiteral("\\VersionKolmDB.txt")),
                             {QStringLiteral("Version=") + GetAppVersionText()});
}

QString GetAppVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}
