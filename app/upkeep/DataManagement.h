#pragma once

// The work of the tool window's data tab on the database in use: a backup
// under a name the user may change, a restore with a dated safety copy, and
// the move of the member's data to a corrected member number.

#include <QDateTime>
#include <QString>

// A backup's file name names one file in the chosen folder: not empty, no
// folder separator, no "..".
bool IsBackupFileName(const QString &name);

// How a restore ended.
enum class RestoreResult {
    Restored,
    SafetyCopyFailed, // nothing was changed
    CopyFailed, // the safety copy is made; the database in use is as it was
};

// Copies the database in use (current) to safety, then source over current.
// The connections to the database are closed first; source is written beside
// current, checked and renamed over it, so the file under current is always
// either the old or the new database, whole. The copy routines show their
// own messages.
RestoreResult RestoreDatabase(const QString &source, const QString &current, const QString &safety);

// The folder the data of a member number lives in: the program folder + "/" + number.
QString MemberFolder(const QString &memberNo);
// The member folder's name once it is moved away: the folder + "_yyyymmdd_hhnnss".
QString MovedFolderName(const QString &folder, const QDateTime &when);

// Moves the data to the member number newNo (checked by the caller): makes the
// new member folder with a copy of the database in use as its member database,
// then moves the old folder (gDataFolder) to its dated name in one rename.
// A failure after the new folder was made removes it again, and the old
// folder stays where it was. On success the shared state names the new
// member and its database carries the new number. False when it stopped;
// the reason has been shown.
bool MoveToMemberNumber(const QString &newNo, const QDateTime &now);
