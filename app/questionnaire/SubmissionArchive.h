#pragma once

// The submission file of tab 1 of the tool window: its names, the check of
// every stored questionnaire before it is built, and the encrypted archive.

#include "CPatientAdd.h"
#include "Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// "S_123456_20261214_2130_Kolm-DB.zip" for category S, member 123456 and
// 14 December 2026 at 21:30.
QString SubmitZipFileName(const QString &category, const QString &memberNo, const QDateTime &when);
// The database copy the archive holds: the archive's name with "MDB" for "zip".
QString SubmitCopyFileName(const QString &zipFileName);
// "\Log_Error.txt" in the member's data folder.
QString SubmitLogFile();

// The problems of one stored questionnaire, each message starting with two
// blanks, in the order of the window's own check and in its words (first
// sentence only). Numbers are tested against their ranges, so an unset
// answer (-9) fails like any other value outside them.
QStringList CheckStoredPatientAdd(const CPatientAdd &row);

// The check of every case numbered up to 30 (the sample cases 98 and 99 never
// enter it): one log line a problem, "患者番号:" + number + message. cases is
// the number of cases found. Throws DbError.
struct SubmitCheck
{
    int cases = 0;
    QStringList lines;
};
SubmitCheck CheckAllCases(platform::DbConnection &conn);

// Removes from folder what a build of submission files cut off before its
// end left there: the hidden archive being built (".S_..._Kolm-DB.zip.building")
// and the hidden database copy being written (".S_..._Kolm-DB.MDB.copying"),
// whatever minute they were named for. Finished files stay.
void RemoveStaleSubmitFiles(const QString &folder);

// The archiver: "7za" in the program folder when one lies there, else the
// system's.
QString SubmitArchiver();

// Builds the AES-256 ZIP archive zipPath holding the file content. The
// password goes to the archiver on its standard input, never among its
// arguments. The archiver writes a new file beside zipPath, which replaces an
// earlier archive of that name only when the archiver ended with 0 and the
// file is there; false otherwise, and an earlier archive stays as it was.
// The user's input waits while the archiver runs.
bool BuildSubmitArchive(
    const QString &archiver, const QString &zipPath, const QString &content, const QString &password);
