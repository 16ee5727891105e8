#pragma once

// The work of the tool window's data tab on the database in use: a backup
// under a name the user may change, a restore with a dated safety copy, and
// the move of the member's data to a corrected member number.

#include <QDateTime>
#include <QString>

#include <functional>

// A backup's file name names one file in the chosen folder: not empty, no
// folder separator, no "..".
bool IsBackupFileName(const QString &name);

// How a copy of the database in use ended.
enum class BackupResult {
    Failed, // the reason has been shown
    Copied,
    DamagedCopied, // a byte copy of a file found damaged, under its own name
};

// Copies the database in use (source) for safekeeping to target, or, when a
// file of that name is there, to the first free name after it (FreeCopyName):
// nothing is ever replaced. A file found damaged in this run cannot be read
// through the database engine; it is copied byte for byte under its
// DamagedCopyName and the user is told so. target becomes the name written.
// Refuses, with the message of the file menu's copy, a target that is the
// source itself or one of the program's own files.
BackupResult BackupDatabase(const QString &source, QString &target);

// How a restore ended.
enum class RestoreResult {
    Restored,
    SafetyCopyFailed, // nothing was changed
    CopyFailed, // the safety copy is made; the database in use is as it was
};

// Copies the database in use (current) to safety, then source over current.
// What an earlier restore cut off before its end left in the folder is
// removed first. The safety copy never replaces a file: safety becomes the
// name it was written under (see BackupDatabase). The connections to the
// database are closed first; source is written beside current, checked and
// renamed over it, so the file under current is always either the old or the
// new database, whole. The copy routines show their own messages. A backup
// restored into the member's own file that holds another member number (made
// before a change of number) takes the member's number.
RestoreResult RestoreDatabase(const QString &source, const QString &current, QString &safety);

// The folder the data of a member number lives in: the program folder + "/" + number.
QString MemberFolder(const QString &memberNo);
// The member folder's name once it is moved away: the folder + "_yyyymmdd_hhnnss".
QString MovedFolderName(const QString &folder, const QDateTime &when);

// Whether the database in use is the signed-in member's own: the member
// database in the member's folder under the program folder. Only then may
// the member number change move that folder.
bool UsesOwnMemberDatabase();
// The refusal of a member-number change on another file.
void ShowNotOwnMemberDatabase();

// The points of a member-number change that tests may look at (and end the
// program at): the new member folder complete under its work name with the
// new number written, and the new folder in its place.
enum class MemberMoveStage { NumberWritten, FolderPlaced };
void setMemberMoveProbe(std::function<void(MemberMoveStage)> probe);

// Moves the data to the member number newNo (checked by the caller). Refused
// unless the database in use is the member's own. The new member folder is
// built under a hidden work name: a copy of the database in use as its member
// database, the new number written into it; only then is it renamed into
// place and the old folder moved to its dated name; each step is on the disk
// before the next relies on it. A failure undoes what was done and says so;
// the old folder stays where it was and the shared state, the member number
// of the clinic-code row included, stays the old member's. What an earlier
// change cut off before its end left is removed first. On success the shared
// state names the new member. False when it stopped; the reason has been
// shown.
bool MoveToMemberNumber(const QString &newNo, const QDateTime &now);
