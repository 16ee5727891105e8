#pragma once

#include "SetupFiles.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <unistd.h>

namespace platform {
class WindowAutomation;
}

namespace reinstall {

// The installer's product code of the suite (without braces).
QString ProductCode();
// The store key of the installed release's uninstall entry.
QString UninstallKey();
// The display names of the two editions a release may carry.
QString OlderEditionName(); // keeps its examination data in the program folder
QString CurrentEditionName();

// The folder the suite is installed in (setupfiles::InstallFolder), by
// default in the Program Files folder of GetFolderPathByCsidl.
QString InstallFolder();
using setupfiles::InstalledStoreFile;

QString GetFolderPathByCsidl(int folderId);
QString GetDesktopFolder();
// The installed release's display name from the machine store in use; "" when
// the entry or the value is missing.
QString GetUninstallDisplayName(const QString &productCode);
bool CheckFile(const QString &path);

// The older edition's examination data file and its dated copy (to the minute).
QString DataFile(const QString &installFolder);
QString DatedCopy(const QString &installFolder);

// Starts and waits for the scripts. Tests put a fake in its place.
class ProcessRunner
{
public:
    enum Result { NotStarted, Ended, TimedOut };
    virtual ~ProcessRunner() = default;
    // Starts the program with its arguments and waits for its end, at most limitMs.
    virtual Result runAndWait(const QString &program, const QStringList &arguments, int limitMs) = 0;
    // Starts the program without waiting; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

// Runs real processes, yielding to window messages while it waits.
class SystemProcessRunner : public ProcessRunner
{
public:
    Result runAndWait(const QString &program, const QStringList &arguments, int limitMs) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

// Copies the source to the target through a temporary file beside the target,
// checks the copy byte for byte against the source and only then puts it in
// place, replacing an earlier copy. False when the source is missing or any
// step fails; the source is never changed. The hook runs after each block
// written (tests stop the program there).
bool CopyIfPresent(const QString &source, const QString &target, const std::function<void()> &blockHook = {});
// CopyIfPresent, then the source is deleted; only a checked copy lets it go.
bool MoveIfPresent(const QString &source, const QString &target, const std::function<void()> &blockHook = {});

// How a run ended.
enum class Outcome {
    SuiteRunning, // refused: a window or the lock file of the suite
    ScriptsChangeable, // refused: run by root, another account could change the scripts
    SetupStarted, // nothing was installed: setup started at once
    Declined, // the user said no or cancelled
    DataCopyFailed, // the data file's copy failed: nothing uninstalled
    UninstallNotStarted,
    UninstallTimedOut, // nothing reinstalled
    Reinstalled, // uninstalled and setup started
};

// One run of the reinstaller.
struct Reinstaller
{
    Reinstaller(const QString &installFolder, const QString &ownFolder, platform::WindowAutomation &windows,
        ProcessRunner &processes)
        : installFolder(installFolder)
        , ownFolder(ownFolder)
        , windows(windows)
        , processes(processes)
    {
    }

    QString installFolder; // the installed release's program folder
    QString ownFolder; // where the install and uninstall scripts lie
    platform::WindowAutomation &windows;
    ProcessRunner &processes;
    // The account the run has; root starts only scripts no other account can change.
    uint effectiveUser = uint(::geteuid());
    // How long the uninstall may take before nothing more is done.
    int uninstallLimitMs = 10 * 60 * 1000;
    std::function<void()> copyBlockHook;

    Outcome Main();

    // The two programs started from ownFolder and their arguments.
    QString installScript() const;
    QString uninstallScript() const;
    QStringList setupArguments() const;
    QStringList uninstallArguments() const;
    QString installerLog() const;

private:
    bool suiteRunning(QString &name);
    bool scriptsChangeable();
    ProcessRunner::Result ShellAndWait(const QString &program, const QStringList &arguments);
    Outcome startSetup();
};

} // namespace reinstall
