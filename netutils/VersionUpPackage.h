#pragma once

// What the version-up program checks of an update package before it lets a
// byte of it near the program folder, and how it puts the new files in place.
// Plain file work, no windows.

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QLockFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDateTime;

// The download area carries a SHA-256 list of the package files ("<hex>  <name>"
// lines) and a detached Ed25519 signature over the list.
extern const QString kPackageListFile;
extern const QString kPackageSignatureFile;
// The version file of the download area: signed with the list, it binds the
// package to its version.
extern const QString kPackageVersionFile;
// The folder the archives open into, and the folders of the program folder
// below it that an update may fill.
extern const QString kPackageFolderName;
extern const QStringList kPackageSubfolders;
// Written in the program folder before the first file is replaced, removed
// once the update is whole or undone: a run that finds it was cut short.
extern const QString kUpdateJournalFile;
// The most entries an archive may hold.
constexpr int kMaxArchiveEntries = 10000;

// The SHA-256 digest of a file's bytes; nothing when it cannot be read.
std::optional<QByteArray> FileSha256(const QString &path);

// A name that can only ever mean a file of the folder it is joined to.
bool IsPlainFileName(const QString &name);
// A plain name that the server's listing carries whole (no blank).
bool IsFetchableName(const QString &name);

// The names and SHA-256 digests of a list; nothing when a line is malformed,
// names a path or repeats a name.
std::optional<QMap<QString, QByteArray>> ParsePackageList(const QByteArray &text);

// What the check of a downloaded package found.
struct PackageCheck
{
    enum Status {
        Ok,
        NoKey, // no public key is set: no package can be trusted
        NoSignature, // the list or its signature is missing
        BadSignature,
        BadList,
        MissingFile, // a listed file did not arrive
        Mismatch, // a listed file differs from its digest
    };
    Status status = Ok;
    QString file; // the file at fault
    QStringList listed; // the names of a list that verified
};

// The signed list names a handful of files; its signature is 64 bytes.
inline constexpr qint64 kSignedListMaxBytes = 64 * 1024;
inline constexpr qint64 kSignatureMaxBytes = 4096;

// Checks the signed list of the package in folder on its own, before any file
// it names need be there: the public key (the setting's text), the signature
// over the list, the list's form. A verified list's names are in listed.
PackageCheck CheckSignedList(const QString &folder, const QString &publicKeyText);

// Checks the package in folder: the signed list, then every listed file
// against its digest.
PackageCheck CheckSignedPackage(const QString &folder, const QString &publicKeyText);

// One entry of the archiver's technical listing.
struct ArchiveEntry
{
    QString path;
    bool link = false;
    bool folder = false;
    qint64 size = 0;
};
QList<ArchiveEntry> ParseArchiveListing(const QByteArray &listing);
// An entry that extracts below the target folder as a file or folder: no
// absolute path, no "..", no link.
bool IsSafeArchiveEntry(const ArchiveEntry &entry);
// Everything below folder is a plain file or folder of its own (no link, no
// device), so nothing extracted there reaches outside.
bool TreeStaysInside(const QString &folder);
// An entry the update can put in place: the package folder, a file in it, one
// of its known subfolders or a file in one of those.
bool IsInstallableEntry(const ArchiveEntry &entry);

// What the walk of an extracted tree found: the first thing that is not a
// package folder with plain files (and known subfolders of plain files), or
// a total size above the limit.
struct TreeCheck
{
    bool ok = true;
    QString fault; // the path at fault, below the folder
    bool tooLarge = false;
    qint64 bytes = 0;
};
TreeCheck CheckExtractedTree(const QString &folder, qint64 limit);

// Makes path a new empty folder that only this user can enter. An old one is
// removed first; a link or someone else's folder in its place is not
// followed, and the result is false.
bool MakeOwnerOnlyFolder(const QString &path);

// Writes a copy of source beside target and renames it over target, so that
// target is always either the old file or the new one, whole. The copy gets
// permissions before it takes target's name.
bool ReplaceFileAtomically(const QString &source, const QString &target, QFileDevice::Permissions permissions,
    QString *error = nullptr, const std::function<void()> &afterStep = {});

// Makes a new folder with a name of its own (prefix followed by random
// characters) that only this user can enter; "" when it cannot.
QString MakePrivateFolder(const QString &parent, const QString &prefix);

// A run's own folder in the temporary folder ("KolmDBVerUp-" and six
// characters), marked in use by a lock file inside it that the run holds for
// as long as it lives. A run that was killed leaves a stale lock behind.
extern const QString kWorkFolderPrefix;
extern const QString kWorkFolderLock;
// The most entries of the temporary folder one look for leftovers examines.
constexpr int kMaxTempEntriesExamined = 20000;
struct WorkFolder
{
    QString path; // "" when no folder could be made
    std::unique_ptr<QLockFile> lock;
};
// Makes a new work folder in parent and takes its lock.
WorkFolder OpenWorkFolder(const QString &parent);
// Removes the folder and everything in it (links are removed, never
// followed), the lock last.
bool RemoveWorkFolder(WorkFolder &folder);
// Removes the work folders in parent that earlier runs of this user left
// behind: folders (not links) of our own with a work folder's name whose lock
// is stale, or that have no lock and were not changed for an hour (a folder
// being made, or one of a run that marked nothing). A folder whose lock a
// living run holds is kept. Gives the number removed.
int RemoveLeftWorkFolders(const QString &parent, const QDateTime &now);

// One file of the update and the place it goes.
struct ReplaceStep
{
    QString source;
    QString target;
    QFileDevice::Permissions permissions;
};
struct ReplaceResult
{
    bool ok = true;
    QString file; // the target that could not be replaced (or the journal)
    QString error;
    // Every replaced file was put back and the journal is gone. False while
    // the journal stays: it names the backups, which must then stay too.
    bool restored = true;
};
// Backs up the targets that exist into backupFolder (a folder directly in
// the program folder the journal lies in), writes the journal (every target
// relative to that folder, its backup and the digest of its new content),
// then replaces the targets one by one. When one fails, every target replaced
// so far gets its old content back and a target that did not exist before is
// removed. The journal goes once the targets are all new or all old again; a
// journal that cannot be written whole, or cannot be removed at the end,
// fails the step (the old files go back). afterStep runs after each write and
// each rename (tests end the process there).
ReplaceResult ReplaceFiles(const QList<ReplaceStep> &steps, const QString &backupFolder, const QString &journal,
    const std::function<void()> &afterStep = {});

// Finishes an update that was cut short: when the journal in folder exists
// and is whole, the targets it names are looked at first. When every one
// already holds its new content, the update was whole and only the journal
// and the backups go (Completed); otherwise every target gets its backup
// back (a target without one is removed), then the journal and the backups go
// (Undone). A journal that is not whole, a folder on the way that is a link,
// or a missing backup leaves everything as it is (Failed). Backup folders
// that no journal names are removed as well.
struct RecoveryResult
{
    enum Status { Nothing, Undone, Completed, Failed };
    Status status = Nothing;
    QString error;
};
RecoveryResult RecoverInterruptedUpdate(const QString &folder);

// Tests put failing calls in place of the sync and the removal of the
// journal; nullptr puts the system's back.
void SetJournalCallsForTests(int (*sync)(int), int (*unlink)(const char *));
