#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace setupfiles {

// The folder the suite is installed in: the user's setting "InstallFolder"
// (user store, "Software\Kolm-DB\Settings"), which the install script writes;
// without it, "Kolm-DB" in programFiles.
QString InstallFolder(const QString &programFiles);
// The machine store of an installed suite lies in its program folder.
QString InstalledStoreFile(const QString &installFolder);

// A text value of the machine store in use, cut at a NUL; nothing when the
// value is missing or no text.
std::optional<QString> MachineText(const QString &key, const QString &name);

// True when an account other than trustedOwner could change what the path
// names: the path or a folder above it (as written and with its links
// resolved) belongs to another account, or its group or others may write it
// (but for a root folder with the sticky bit, such as /tmp). Parts that do
// not exist are not looked at; their folder is.
bool ChangeableByOthers(const QString &path, uint trustedOwner = 0);

// True for a regular file (a link is none).
bool IsRegularFile(const QString &path);
// Copies a regular file through a temporary file beside the target, which
// replaces the target only once complete, so a copy cut short never stands
// under the target's name; a link under that name is replaced, never written
// through. The copy takes the source's permissions (and, run by root, its
// owner). The hook runs after each block written.
bool CopyThroughTemporary(const QString &source, const QString &target, const std::function<void()> &blockHook = {});

} // namespace setupfiles
