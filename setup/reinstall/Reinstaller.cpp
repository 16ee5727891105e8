/*
 * Removes an installed release and starts setup again, saving the older edition's examination data
 * first. Main drives it all: it refuses while the suite runs or, as root, when another account
 * could change the scripts, then uses the installed display name to choose between setup alone and
 * uninstall plus setup. Data is copied and compared before the uninstall script starts, and a
 * failure up to that point ends the run with nothing uninstalled. Setup is started detached, after
 * the end of the uninstall was seen. Windows and processes are reached through references handed
 * in by the caller.
 */
#include "Reinstaller.h"

#include "Automation.h"
#include "Clock.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SetupFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

using platform::msgBox;

namespace reinstall {

namespace {

constexpr qint64 kBlock = 64 * 1024;

const QString kEntryTitle = QStringLiteral("Kolm-DB");
const QString kToolTitle = QStringLiteral("Kolm-Chart-DB");

// True when the two files hold the same bytes.
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    // Two files of 150000 bytes are compared in blocks of 65536, 65536 and 18928. An empty read
    // before the end means a read error and counts as different; without that test the loop could
    // spin forever. Two empty files are equal, as the loop has no turns.
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kBlock);
        if (x.isEmpty() || x != fb.read(kBlock))
            return false;
    }
    return fb.atEnd();
}

// For message text: nothing is quoted, so a path with spaces cannot be told from two arguments in
// the result.
QString commandText(const QString &program, const QStringList &arguments)
{
    return (QStringList {program} + arguments).join(QLatin1Char(' '));
}

QString uninstallKeyOf(const QString &productCode)
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") + productCode
        + QLatin1Char('}');
}

} // namespace

QString ProductCode()
{
    return QStringLiteral("0CA6F87D-9583-4A00-BDF9-DB695251EE5C");
}

QString UninstallKey()
{
    return uninstallKeyOf(ProductCode());
}

QString OlderEditionName()
{
    return QStringLiteral("Kolm-DB Ver.1");
}

QString CurrentEditionName()
{
    return QStringLiteral("Kolm-Chart-DB Ver.1");
}

QString InstallFolder()
{
    return setupfiles::InstallFolder(GetFolderPathByCsidl(0x26));
}

QString GetFolderPathByCsidl(int folderId)
{
    switch (folderId) {
    case 0x26: // where programs are installed
        return QStringLiteral("/opt");
    default:
        msgBox(QStringLiteral("An invalid folder ID was specified"), platform::vbOKOnly);
        return QString();
    }
}

QString GetDesktopFolder()
{
    // The desktop may be missing on a machine without a desktop session; the
    // log then goes beside the reinstaller, without a message.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QString();
}

QString GetUninstallDisplayName(const QString &productCode)
{
    return setupfiles::MachineText(uninstallKeyOf(productCode), QStringLiteral("DisplayName")).value_or(QString());
}

bool CheckFile(const QString &path)
{
    return !path.trimmed().isEmpty() && QFileInfo(path.trimmed()).isFile();
}

QString DataFile(const QString &installFolder)
{
    return platform::joinPath(installFolder, QStringLiteral("Kolm-DB.MDB"));
}

QString DatedCopy(const QString &installFolder)
{
    // The name changes by the minute, so two calls can differ; Main calls this once and uses that
    // one name for the messages and the copy.
    return platform::joinPath(installFolder,
        platform::clock().now().toString(QStringLiteral("yyyyMMdd-HHmm-")) + QStringLiteral("Kolm-DB.MDB"));
}

bool CopyIfPresent(const QString &source, const QString &target, const std::function<void()> &blockHook)
{
    // Written under a temporary name and put in place only when complete, so
    // a cut-off copy never stands under the dated name.
    return setupfiles::CopyThroughTemporary(source, target, blockHook) && sameBytes(source, target);
}

bool MoveIfPresent(const QString &source, const QString &target, const std::function<void()> &blockHook)
{
    if (!CopyIfPresent(source, target, blockHook))
        return false;
    // Reached only with a verified copy in place. A failed delete also gives false, and Main then
    // starts no uninstall.
    return QFile::remove(source);
}

ProcessRunner::Result SystemProcessRunner::runAndWait(const QString &program, const QStringList &arguments, int limitMs)
{
    platform::ChildProcess child;
    if (!child.start(program, arguments))
        return NotStarted;
    QElapsedTimer elapsed;
    elapsed.start();
    // Waits in slices of 100 ms so that events are handled in between. The limit is tested after a
    // slice, so the wait can run slightly past it, and even a limit of 0 allows one slice.
    while (!child.waitForEnd(100)) {
        platform::doEvents();
        if (elapsed.elapsed() >= limitMs)
            return TimedOut;
    }
    return Ended;
}

bool SystemProcessRunner::startDetached(const QString &program, const QStringList &arguments)
{
    return platform::startDetached(program, arguments);
}

QString Reinstaller::installScript() const
{
    return platform::joinPath(ownFolder, QStringLiteral("install.sh"));
}

QString Reinstaller::uninstallScript() const
{
    return platform::joinPath(ownFolder, QStringLiteral("uninstall.sh"));
}

QString Reinstaller::installerLog() const
{
    const QString desktop = GetDesktopFolder();
    return platform::joinPath(desktop.isEmpty() ? ownFolder : desktop, QStringLiteral("KolmDBInst.log"));
}

QStringList Reinstaller::setupArguments() const
{
    return {QStringLiteral("--log"), installerLog(), installFolder};
}

QStringList Reinstaller::uninstallArguments() const
{
    return {installFolder};
}

bool Reinstaller::suiteRunning(QString &name)
{
    name.clear();
    // With both windows open the second test wins and the message names Kolm-Chart-DB.
    if (windows.windowExists(kEntryTitle))
        name = kEntryTitle;
    if (windows.windowExists(kToolTitle))
        name = kToolTitle;
    if (!name.isEmpty())
        return true;
    // The main program holds its lock for the whole run, also before its
    // entry window shows and while only a dialog of it is open.
    QLockFile lock(platform::joinPath(installFolder, QStringLiteral("DVKolmDB.lock")));
    // With 0 a lock never counts as stale for its age, so a long run of the suite still holds it;
    // QLockFile can still take over the lock of a process that has died.
    lock.setStaleLockTime(0);
    // Testing for the file first avoids creating a lock where there is none. Getting the lock
    // means nobody holds it, and it is released at once. Failing to get it for whatever reason,
    // missing rights included, counts as running.
    if (!QFileInfo::exists(lock.fileName()) || lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    name = kEntryTitle;
    return true;
}

bool Reinstaller::scriptsChangeable()
{
    if (effectiveUser != 0)
        return false;
    // Both scripts are tested although a fresh setup needs just one, so a refusal comes before any
    // question or change.
    for (const QString &script : {uninstallScript(), installScript()}) {
        if (setupfiles::ChangeableByOthers(script)) {
            msgBox(
                QStringLiteral("次のファイルは他のアカウントが変更できるため、管理者 (root) としては起動しません。\r\n")
                    + script
                    + QStringLiteral("\r\n\r\nファイルとそのフォルダを root のものにするか、"
                                     "プログラムフォルダの所有者として実行してください。"),
                platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
            return true;
        }
    }
    return false;
}

ProcessRunner::Result Reinstaller::ShellAndWait(const QString &program, const QStringList &arguments)
{
    // The uninstall is a script without a window: its end is what is waited for.
    platform::doEvents();
    const ProcessRunner::Result result = processes.runAndWait(program, arguments, uninstallLimitMs);
    if (result == ProcessRunner::NotStarted) {
        msgBox(QStringLiteral("プログラムを起動できませんでした。 ＜") + commandText(program, arguments)
                + QStringLiteral("＞"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
    }
    return result;
}

// Serves two paths: with no known edition installed its outcome is Main's result, while after an
// uninstall Main drops it and reports Reinstalled.
Outcome Reinstaller::startSetup()
{
    processes.startDetached(installScript(), setupArguments());
    platform::clock().sleepMs(1000);
    return Outcome::SetupStarted;
}

Outcome Reinstaller::Main()
{
    QString running;
    if (suiteRunning(running)) {
        msgBox(running + QStringLiteral(" が起動されています。\r\n\r\n") + running
                + QStringLiteral(" を終了して、やり直してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("起動中"));
        return Outcome::SuiteRunning;
    }
    if (scriptsChangeable())
        return Outcome::ScriptsChangeable;

    const QString displayName = GetUninstallDisplayName(ProductCode());
    // A missing uninstall entry gives an empty name, which matches neither edition, so the run
    // goes straight to setup without a question.
    if (displayName != OlderEditionName() && displayName != CurrentEditionName())
        return startSetup();

    if (msgBox(QStringLiteral("インストール済みの [") + displayName
                + QStringLiteral("] を削除し、再インストールします。　　\r\n\r\nよろしいですか？"),
            platform::vbYesNo | platform::vbExclamation, QStringLiteral("確認"))
        != platform::vbYes)
        return Outcome::Declined;

    // The current edition skips this part, since it is the older one that keeps its data in the
    // program folder. An older edition without a data file skips it too.
    if (displayName == OlderEditionName() && CheckFile(DataFile(installFolder))) {
        const QString data = DataFile(installFolder);
        const QString copy = DatedCopy(installFolder);
        const int keep = msgBox(QStringLiteral("現在の検査データを残し、プログラムを更新します。　　\r\n\r\n"
                                               "よろしければ、「はい」を押してください。\r\n\r\n"
                                               "検査データも削除するのであれば、「いいえ」を押してください。\r\n\r\n"
                                               "＊現在の検査データは、以下のファイルに保存します。\r\n")
                + copy,
            platform::vbYesNoCancel | platform::vbExclamation, QStringLiteral("確認"));
        bool copied = false;
        if (keep == platform::vbYes) {
            // Yes leaves the data file where it is and adds the dated copy; No moves it there, so
            // the folder no longer has it when the uninstall starts.
            copied = CopyIfPresent(data, copy, copyBlockHook);
        } else if (keep == platform::vbNo) {
            if (msgBox(QStringLiteral(
                           "サンプルデータを含む検査データをすべて削除して、プログラムとサンプルデータを更新します。"
                           "　 \r\n\r\nよろしいですか？\r\n\r\n"
                           "＊現在の検査データは、以下のファイルに保存します。\r\n")
                        + copy,
                    platform::vbYesNo | platform::vbExclamation, QStringLiteral("確認"))
                != platform::vbYes)
                return Outcome::Declined;
            copied = MoveIfPresent(data, copy, copyBlockHook);
        } else {
            // Cancel, or any answer other than yes or no, ends the run with nothing touched.
            return Outcome::Declined;
        }
        // Without a checked copy the data would go with the uninstall.
        if (!copied) {
            msgBox(QStringLiteral("検査データを以下のファイルに保存できませんでした。\r\n") + copy
                    + QStringLiteral("\r\n\r\n削除と再インストールは行いません。"),
                platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
            return Outcome::DataCopyFailed;
        }
    }

    // Setup follows only after Ended: an uninstall still running past the limit could delete files
    // that setup is just putting in place.
    switch (ShellAndWait(uninstallScript(), uninstallArguments())) {
    case ProcessRunner::NotStarted:
        return Outcome::UninstallNotStarted;
    case ProcessRunner::TimedOut:
        return Outcome::UninstallTimedOut;
    case ProcessRunner::Ended:
        break;
    }
    startSetup();
    return Outcome::Reinstalled;
}

} // namespace reinstall
