#pragma once

// Bringing what was written onto the disk before the program relies on it: a
// copy that a later step treats as the member's safekeeping, or a rename that
// makes a file or folder count. A sync that fails means the disk may lose
// what was written at the next power cut, so the step that needed it fails.

#include <QString>

#include <functional>

// 0 once what was written to path (a file, or a folder with its entries) is
// on the disk; else the error number. A folder on a file system that cannot
// sync folders at all counts as synced.
int SyncToDisk(const QString &path);

// SyncToDisk; on failure the message of a failed write to the disk, naming
// the path, and false.
bool SyncToDiskOrSay(const QString &path);

// For tests: fault(path) gives the error number a sync of path reports in
// place of the real one (0: the real sync). nullptr removes it.
void setDiskSyncFault(std::function<int(const QString &path)> fault);
