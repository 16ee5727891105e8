#pragma once

#include <QString>

#include <functional>

namespace platform {
class DbConnection;
class DbError;
}

// Whole-file work on member database files: compaction in place and copies
// of a file that may be open. Each writes a new file beside its target, checks
// it against the original and only then puts it in place, so a failure at any
// step leaves the original and any earlier copy exactly as they were.

// The points at which a new file may be looked at from outside: once written,
// and once checked (just before it replaces anything).
enum class DatabaseFileStage { Written, Checked };

// Called at each stage with the new file's path. Tests throw a DbError there
// or damage the file to see that nothing is replaced; nullptr removes it.
using DatabaseFileProbe = std::function<void(DatabaseFileStage stage, const QString &newFile)>;
void setDatabaseFileProbe(DatabaseFileProbe probe);

// Throws DbError unless the file copy passes the integrity check and holds the
// same schema objects and the same number of rows in every table as the
// database behind original.
void CheckDatabaseCopy(platform::DbConnection &original, const QString &copy);

// Compacts databaseFile into temporaryFile (which must not exist yet), checks
// the result and renames it over databaseFile in one step. Other writers are
// locked out from the start to the rename, so nothing written meanwhile is
// lost. Throws DbError; then databaseFile is untouched and temporaryFile gone.
void CompactDatabaseFile(const QString &databaseFile, const QString &temporaryFile);

// Writes a checked copy of a database file that may be open (never a raw copy
// of its bytes) and puts it in the place of target, replacing an earlier file
// of that name only once the new one is complete. Throws DbError; then target
// is as it was.
void CopyDatabaseFile(const QString &source, const QString &target);

// Removes from folder what backups of the database baseName ("Kolm-DB-123456")
// cut off before their end left there: the hidden copies of dated backup
// names (with a counter or the damaged mark, see FreeCopyName and
// DamagedCopyName), never a finished backup or a file of anyone else.
void RemoveStaleBackupCopies(const QString &folder, const QString &baseName);

// Whether two names lead to one file on the disk, whatever way they spell it
// (a link, another spelling of a folder): the same device and inode. A name
// that is not there yet is the same as another only when both name the same
// place in the same folder.
bool IsSameFile(const QString &a, const QString &b);

// Whether target names one of the program's own files: the template or the
// seed database (in any case of the letters, there or not), or any name but
// a database's (*.MDB) in the program folder itself or in its folders of
// sounds and pictures, there or not (the programs, their libraries, lists,
// settings and the files they look for at start, such as the version-up
// journal or the archiver). Copies never land on them: a new member would
// start from a member's data, the program would be gone, or a program would
// act on a member's data as on its own file. Names the database engine
// keeps for itself beside a database (ending in -journal, -wal or -shm, in
// any case and in any folder) count as such too: the engine deletes them.
bool IsProgramFile(const QString &target);

// path itself when nothing is there under that name; else the first free
// name with "_2", "_3", ... before the extension. Empty when none of them is
// free. A copy never replaces a file of the same name: that file may be the
// only copy of a member's data as it once was.
QString FreeCopyName(const QString &path);

// The name for a byte copy of a file found damaged: "_DAMAGED" before the
// extension, so that nobody takes it for a sound backup.
QString DamagedCopyName(const QString &path);

// CopyDatabaseFile with the rules of the program's file copy: false without
// copying when both names are the same text, and on failure the copy error
// message ("ファイルコピー(CopyFile)でエラーが発生しました。", the error's number and
// text) and false.
bool CopyDatabase(const QString &source, const QString &target);
// The message CopyDatabase shows for a failed copy.
void ShowDatabaseCopyError(const platform::DbError &error);
