/*
 * Runs the real install.sh and uninstall.sh from a folder built for the case and judges them by
 * exit code, by the files and owners left on disk and by the entries in the store. A case builds a
 * Staged, installs into its install folder, often changes something there as a user or a program
 * might, then runs a script again and compares. The scripts run as child processes, so the test
 * reads their store afterwards by pointing the process-wide hive setting at that file. Run by
 * root, some cases also name an account and check ownership; otherwise those checks are skipped.
 */
#include "Registry.h"
#include "Reinstaller.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Creates the parent folders first, so a name such as "BMP/11_b_h.gif" needs no preparation.
// Existing content is replaced, and where the bytes do not matter the file holds a single "x".
void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY returns from this helper alone: the case is marked as failed, but its next
    // lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file under the folder, by its path inside it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden files are included so that a leftover with a leading dot shows up in the comparisons.
    // Folders are not listed, so an empty one has to be checked for separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, and callers compare with fixed lists. The sort goes by
    // character code, so "TMaster.txt" comes before "libkolm_platform.so".
    files.sort();
    return files;
}

// Run by root, the scripts act for the account named here (as through sudo).
int runScript(const QString &script, const QStringList &arguments, const QString &sudoUser = {})
{
    // Returns the script's exit code, or -1 when it did not start, ran longer than a minute or was
    // ended by a signal. An expected 0 or 1 can therefore never be met by a script that broke
    // down.
    QProcess process;
    // With both channels merged, the one readAll below shows error messages and normal output in
    // the order they came.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!sudoUser.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable is added to a copy of the test's own environment, so PATH and HOME stay as
        // they are for the script.
        environment.insert(QStringLiteral("SUDO_USER"), sudoUser);
        process.setProcessEnvironment(environment);
    }
    process.start(script, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    // Also prints for the refusals a case expects, so a warning in the test log is not a failure
    // by itself.
    if (process.exitCode() != 0)
        qWarning("%s", process.readAll().constData());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Reads one text value from a given store file. No value gives nullopt, which keeps a removed
// entry apart from one that is present with an empty text.
std::optional<QString> textValue(const QString &storeFile, Registry::Hive hive, const QString &key, const QString &name)
{
    // The hive's file is a setting of the whole process. It is remembered here and put back
    // straight after the query, before the early return, so that no later access lands in this
    // store.
    const QString before = Registry::hiveFile(hive);
    Registry::setHiveFile(hive, storeFile);
    const auto value = Registry::queryValue(hive, key, name);
    Registry::setHiveFile(hive, before);
    if (!value)
        return std::nullopt;
    return value->text;
}

// A staged program folder of stand-ins, with what runs of the programs leave
// in it, and the two scripts beside them as the build stages them.
struct Staged
{
    // Must stay the first member: the two paths below are initialised by calls on it, and members
    // are initialised in the order they are declared.
    TestProgramFolder folder;
    QString staged = folder.file(QStringLiteral("program"));
    // Only the path is made here, not the folder, so the first install normally has to create it.
    // Cases that need leftovers in it write them before they run the script.
    QString install = folder.file(QStringLiteral("opt/Kolm-DB"));

    Staged()
    {
        QDir().mkpath(staged);
        for (const char *script : {"install.sh", "uninstall.sh"}) {
            QVERIFY(QFile::copy(QStringLiteral(KOLM_SCRIPTS_DIR "/") + QLatin1String(script),
                staged + QLatin1Char('/') + QLatin1String(script)));
        }
        // The store tool and the platform library are the built ones, because the cases read back
        // the entries that the install writes into the store.
        QVERIFY(QFile::copy(QStringLiteral(KOLM_SETUP_STORE), staged + QStringLiteral("/SetupStore")));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_PLATFORM_LIBRARY), staged + QStringLiteral("/libkolm_platform.so")));
        writeFile(staged + QStringLiteral("/DVKolmDB"), "#!/bin/sh\n");
        QFile::setPermissions(
            staged + QStringLiteral("/DVKolmDB"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The names before the inner comment are shipped files, the ones after it must not reach
        // an installation. The staged registry-machine.json holds just "x", so an installed store
        // with readable entries cannot be a copy of it. One name is Japanese, hence fromUtf8 below
        // and not QLatin1String.
        for (const char *name : {"Setup_DVKolmDB_V1_Uninstall", "Norvik", "Kolm-DB_ORG.MDB", "TMaster.txt",
                 "BMP/11_b_h.gif", "wave/0.wav", "Kolm-Chart-DB Ver1 操作マニュアル.pdf",
                 // left by runs from the staged folder
                 "registry-machine.json", "DVKolmDB.lock", "Log_Access.txt", "Kolm-DB.MDB", "Kolm-DB-20240131_0905.MDB",
                 "VersionKolmDB.txt", "UploadInfo.txt", "555555/Kolm-DB-555555.MDB", "PDF/BrenloPDF.pdf"})
            writeFile(staged + QLatin1Char('/') + QString::fromUtf8(name));
    }
};

// The same key path is used in two hives: the user's holds InstallFolder, the machine's gets
// FaqAddress in the uninstall case.
const QString kSettings = QStringLiteral("Software\\Kolm-DB\\Settings");

// Goes by the effective user, because that is the identity under which files are created and
// ownership may be changed.
bool isRoot()
{
    return ::geteuid() == 0;
}

// The account a root run installs for: another one than root.
const QString kClinicUser = QStringLiteral("nobody");

// The account is looked up by name, since its number differs between systems. The fallback is -2
// and not -1, because chown reads -1 as "leave the owner alone" and the ownership setups would
// then do nothing.
uint clinicUid()
{
    const passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uint(-2);
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes also proves
// that the file is still there.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the install list sorted and without the empty piece after the last line break, so two
// lists compare equal whatever order the script wrote them in.
QStringList listedNames(const QString &installFolder)
{
    QStringList names = QString::fromUtf8(bytesOf(installFolder + QStringLiteral("/InstallList.txt")))
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots as cases, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. Each case builds its own Staged, so none depends on what another
// left behind.
class tst_InstallScripts : public QObject
{
    Q_OBJECT

private slots:
    void installCopiesTheShippedFilesAndWritesTheEntries()
    {
        // The plain run: options come before the install folder on the command line, and the log
        // is written to a place outside that folder.
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"),
                     {QStringLiteral("--log"), s.folder.file(QStringLiteral("inst.log")), s.install}),
            0);
        // Twelve names: ten come from the staged folder, while InstallList.txt and
        // registry-machine.json are made by the install. The staged install.sh and
        // Setup_DVKolmDB_V1_Uninstall are absent because they are not installed. The order must
        // match the sort in filesUnder.
        const QStringList shipped {QStringLiteral("BMP/11_b_h.gif"), QStringLiteral("DVKolmDB"),
            QStringLiteral("InstallList.txt"), QStringLiteral("Kolm-Chart-DB Ver1 操作マニュアル.pdf"),
            QStringLiteral("Kolm-DB_ORG.MDB"), QStringLiteral("Norvik"), QStringLiteral("SetupStore"),
            QStringLiteral("TMaster.txt"), QStringLiteral("libkolm_platform.so"),
            QStringLiteral("registry-machine.json"), QStringLiteral("uninstall.sh"), QStringLiteral("wave/0.wav")};
        QCOMPARE(filesUnder(s.install), shipped);
        // The UninstallString checked below starts this installed copy directly, so it has to keep
        // its right to execute.
        QVERIFY(QFileInfo(s.install + QStringLiteral("/uninstall.sh")).isExecutable());
        QVERIFY(QFile::exists(s.folder.file(QStringLiteral("inst.log"))));

        const QString store = reinstall::InstalledStoreFile(s.install);
        // The reinstaller recognises an installed edition by this exact name, so the script and
        // the C++ code have to agree on it.
        QCOMPARE(
            textValue(store, Registry::HKEY_LOCAL_MACHINE, reinstall::UninstallKey(), QStringLiteral("DisplayName")),
            reinstall::CurrentEditionName());
        // Script and folder are quoted separately so that a path with blanks stays one argument.
        // For /t/opt/Kolm-DB the value is "/t/opt/Kolm-DB/uninstall.sh" "/t/opt/Kolm-DB"; a single
        // arg call fills both places.
        QCOMPARE(textValue(
                     store, Registry::HKEY_LOCAL_MACHINE, reinstall::UninstallKey(), QStringLiteral("UninstallString")),
            QStringLiteral("\"%1/uninstall.sh\" \"%1\"").arg(s.install));
        // The reinstaller finds the installation through the user's setting.
        QCOMPARE(textValue(s.folder.file(QStringLiteral("home/.config/Kolm-DB/registry-user.json")),
                     Registry::HKEY_CURRENT_USER, kSettings, QStringLiteral("InstallFolder")),
            s.install);
    }

    void uninstallRemovesExactlyTheListedFiles()
    {
        // Install, then add files, a setting and odd list lines, then uninstall: what goes must be
        // what the install listed, and the rest must stay.
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}), 0);
        // What the programs made in the installed folder since.
        writeFile(s.install + QStringLiteral("/123456/Kolm-DB-123456.MDB"), "member data");
        // This keeps BMP from becoming empty once its listed picture is gone. BMP must therefore
        // stay, while wave, which gets no such file, must go.
        writeFile(s.install + QStringLiteral("/BMP/mine.gif"));
        writeFile(s.install + QStringLiteral("/Log_Access.txt"));
        const QString store = reinstall::InstalledStoreFile(s.install);
        Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, store);
        // A setting beside the uninstall entry in the same store shows later that the uninstall
        // removes its own key and not the whole file.
        Registry::createKey(Registry::HKEY_LOCAL_MACHINE, kSettings);
        Registry::Value value;
        value.text = QStringLiteral("https://example.org/faq");
        Registry::setValue(Registry::HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("FaqAddress"), value);
        Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, QString());
        // A list that names what lies outside the folder touches nothing there.
        writeFile(s.folder.file(QStringLiteral("opt/outside.txt")));
        QFile list(s.install + QStringLiteral("/InstallList.txt"));
        // Opened for appending, so the real entries stay in the list and the uninstall still has
        // its normal work to do.
        QVERIFY(list.open(QIODevice::Append));
        // Four lines that must delete nothing: a path that climbs out of the folder, an absolute
        // path, a name with a leading "./", and a folder that holds member data.
        list.write(QStringLiteral("../outside.txt\n%1\n./DVKolmDB.keep\n123456/\n")
                       .arg(s.folder.file(QStringLiteral("opt/outside.txt")))
                       .toUtf8());
        // Closing writes out the buffered lines; the script is another process and reads what is
        // on disk.
        list.close();

        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 0);
        QCOMPARE(filesUnder(s.install),
            (QStringList {QStringLiteral("123456/Kolm-DB-123456.MDB"), QStringLiteral("BMP/mine.gif"),
                QStringLiteral("Log_Access.txt"), QStringLiteral("registry-machine.json")}));
        // filesUnder would not show an empty folder, so its removal needs this check of its own.
        QVERIFY(!QFileInfo::exists(s.install + QStringLiteral("/wave")));
        QVERIFY(QFile::exists(s.folder.file(QStringLiteral("opt/outside.txt"))));
        QVERIFY(
            !textValue(store, Registry::HKEY_LOCAL_MACHINE, reinstall::UninstallKey(), QStringLiteral("DisplayName")));
        // Together with the check above: the uninstall entry is gone, its neighbour in the store
        // is unchanged.
        QCOMPARE(textValue(store, Registry::HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("FaqAddress")),
            QStringLiteral("https://example.org/faq"));
        // Nothing left to uninstall: the script says so and changes nothing.
        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 1);
        // The same four files as after the first uninstall, so the refused second run removed
        // none.
        QCOMPARE(filesUnder(s.install).size(), 4);
    }

    // A later run, also by root for the clinic's account, takes nothing from
    // the old list: it lists and hands over exactly what it copied.
    void installListsOnlyWhatItCopies()
    {
        Staged s;
        // A run by root names the account to install for. Any other user installs for themselves,
        // and the ownership checks at the end are left out.
        const QString user = isRoot() ? kClinicUser : QString();
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}, user), 0);
        // The list of an untouched install is the yardstick for the second run.
        const QStringList first = listedNames(s.install);
        const QString outside = s.folder.file(QStringLiteral("opt/outside.txt"));
        writeFile(outside, "root's");
        QFile list(s.install + QStringLiteral("/InstallList.txt"));
        QVERIFY(list.open(QIODevice::Append));
        // The same outside file in three spellings: relative, absolute, and by way of a folder
        // that exists, where BMP/../../outside.txt climbs from opt/Kolm-DB/BMP up to opt.
        list.write(QStringLiteral("../outside.txt\n%1\nBMP/../../outside.txt\n").arg(outside).toUtf8());
        list.close();

        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}, user), 0);
        QCOMPARE(listedNames(s.install), first);
        // Two empty lists would also be equal, so one known name has to be in the list.
        QVERIFY(first.contains(QStringLiteral("BMP/11_b_h.gif")));
        QVERIFY(!first.filter(QStringLiteral("outside")).size());
        if (isRoot()) {
            // The test made this file as root. Had the second run handed over names from the old
            // list, it would now belong to the account.
            QCOMPARE(QFileInfo(outside).ownerId(), 0u);
            // The empty name stands for the install folder itself, and the store is added by name,
            // so both are checked along with the listed files.
            for (const QString &name : first + QStringList {QString(), QStringLiteral("registry-machine.json")})
                QCOMPARE(QFileInfo(s.install + QLatin1Char('/') + name).ownerId(), clinicUid());
        }
    }

    // A folder or store the user swapped for a link stops the install before
    // anything is written through it; the folder stays the user's.
    void installRefusesLinks_data()
    {
        QTest::addColumn<QString>("name");
        // True when the swapped entry is a folder. It decides whether the link's target is an
        // empty folder or a file with known bytes.
        QTest::addColumn<bool>("folder");
        QTest::newRow("BMP") << "BMP" << true;
        QTest::newRow("wave") << "wave" << true;
        QTest::newRow("machine store") << "registry-machine.json" << false;
    }
    void installRefusesLinks()
    {
        // Installs once, swaps one entry for a link, and installs again; the second run has to
        // stop with exit code 1.
        QFETCH(QString, name);
        QFETCH(bool, folder);
        Staged s;
        const QString user = isRoot() ? kClinicUser : QString();
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}, user), 0);
        // A path inside the case's own folder, not the system's. It plays a place that root can
        // write to and the account cannot.
        const QString victim = s.folder.file(QStringLiteral("etc/cron.d"));
        if (folder)
            QDir().mkpath(victim);
        else
            writeFile(victim, "root's own");
        const QString entry = s.install + QLatin1Char('/') + name;
        // A link cannot be created over an existing entry, so the installed one has to go first.
        QVERIFY(folder ? QDir(entry).removeRecursively() : QFile::remove(entry));
        QVERIFY(QFile::link(victim, entry));
        // The account made the link.
        if (isRoot())
            QCOMPARE(::lchown(QFile::encodeName(entry).constData(), clinicUid(), gid_t(-1)), 0);

        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}, user), 1);
        // The folder target started empty, so one copied file, even a hidden one, would show here.
        // The file target is compared byte for byte.
        if (folder)
            QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        else
            QCOMPARE(bytesOf(victim), QByteArray("root's own"));
        if (isRoot()) {
            // QFileInfo follows links, but this path is the target itself: a change of owner that
            // went through the link would be seen here.
            QCOMPARE(QFileInfo(victim).ownerId(), 0u);
            QCOMPARE(QFileInfo(s.install).ownerId(), clinicUid());
            // What the refused run had copied before it stopped is the
            // account's again, the link too.
            QDirIterator it(s.install, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                struct stat info;
                // lstat reports on the link itself, where stat would report on its target, which
                // has to stay root's. The iterator does not follow links either, so nothing inside
                // the target is visited.
                QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
                QVERIFY2(info.st_uid == clinicUid(), qPrintable(path));
            }
        }
    }

    // What a version-up run left in the staged folder is not installed, and
    // a journal in the install folder goes: every file is the install's now.
    void installLeavesWhatAVersionUpLeft()
    {
        // Puts version-up leftovers on both sides: those in the staged folder must not be copied,
        // those in the install folder must be removed.
        Staged s;
        for (const char *name : {"DVKolmDBVerUp.journal", "DVKolmDBVerUp.new", ".DVKolmDBVerUp.journal.Ab12Cd",
                 ".DVKolmDBVerUp-backup-Xy34Zw/0", ".DVKolmDBVerUp-backup-Xy34Zw/1"})
            writeFile(s.staged + QLatin1Char('/') + QLatin1String(name));
        // writeFile creates the install folder here, so the install meets a folder that already
        // exists and has content, but no list.
        writeFile(s.install + QStringLiteral("/DVKolmDBVerUp.journal"), "a journal of a cut update");
        // The version-up program an earlier update left to be swapped in
        // would replace the one installed now.
        writeFile(s.install + QStringLiteral("/DVKolmDBVerUp.new"), "an earlier update's version-up program");
        // The version an earlier update installed is not the one installed now.
        writeFile(s.install + QStringLiteral("/VersionKolmDBVerUp.txt"), "Version=9.9.9");
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}), 0);
        // filter looks for the text anywhere in a path, so this one check covers the journal, the
        // new program and the hidden backup folders.
        QCOMPARE(filesUnder(s.install).filter(QStringLiteral("DVKolmDBVerUp")), QStringList());
        QCOMPARE(listedNames(s.install).filter(QStringLiteral("DVKolmDBVerUp")), QStringList());
        // Checked by itself because the filter above cannot catch it: "VersionKolmDBVerUp.txt"
        // does not contain "DVKolmDBVerUp".
        QVERIFY(!QFile::exists(s.install + QStringLiteral("/VersionKolmDBVerUp.txt")));
    }

    // Run by root for the clinic's account, the install hands over no folder
    // that the account could have pointed elsewhere or that was not its own.
    void rootInstallRefusesFoldersItWouldHandOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a link to a system folder") << "link" << true;
        QTest::newRow("under a folder of the account") << "under" << true;
        QTest::newRow("a system folder") << "system" << true;
        QTest::newRow("a folder of the account") << "own" << false;
    }
    void rootInstallRefusesFoldersItWouldHandOver()
    {
        // Giving a folder to another account needs root, and so do the chown calls that set up the
        // rows.
        if (!isRoot())
            QSKIP("only a run by root hands a folder over");
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        Staged s;
        // Present in every row, used or not, so the checks after the run can always ask whether it
        // was left alone.
        const QString system = s.folder.file(QStringLiteral("usr/share/system"));
        writeFile(system + QStringLiteral("/keep"), "root's own");
        QVERIFY(QFile::setPermissions(system,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther));
        const QString home = s.folder.file(QStringLiteral("home/clinic"));
        QVERIFY(QDir().mkpath(home));
        // The usual target lies in a home folder that root made; the rows below vary who owns
        // what. The "system" row replaces the path altogether.
        QString target = home + QStringLiteral("/kolm");
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(system, target));
        } else if (kind == QLatin1String("under")) {
            // The account owns the parent, so it could put something else at the target's place at
            // any moment. The target is left uncreated, and a refusal must not create it.
            QCOMPARE(::chown(QFile::encodeName(home).constData(), clinicUid(), gid_t(-1)), 0);
        } else if (kind == QLatin1String("system")) {
            target = system;
        } else {
            // The accepted row: the target already belongs to the account while its parent is
            // still root's, so the account cannot exchange the folder itself.
            QVERIFY(QDir().mkpath(target));
            QCOMPARE(::chown(QFile::encodeName(target).constData(), clinicUid(), gid_t(-1)), 0);
        }

        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {target}, kClinicUser), refused ? 1 : 0);
        QCOMPARE(QFileInfo(system).ownerId(), 0u);
        QCOMPARE(QDir(system).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("keep")});
        QCOMPARE(QFileInfo(system + QStringLiteral("/keep")).ownerId(), 0u);
        // The refusal has to come before the install folder is made.
        if (kind == QLatin1String("under"))
            QVERIFY(!QFileInfo::exists(target));
        if (!refused) {
            QCOMPARE(QFileInfo(target).ownerId(), clinicUid());
            QVERIFY(QFileInfo::exists(target + QStringLiteral("/DVKolmDB")));
        }
    }

    // The uninstall run by root writes the store anew: its owner gets it back.
    void rootUninstallHandsTheStoreBack()
    {
        if (!isRoot())
            QSKIP("only a run by root writes the store as another account");
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}, kClinicUser), 0);
        const QString store = reinstall::InstalledStoreFile(s.install);
        // Establishes the starting point: without it, the owner check after the uninstall could
        // not show that the owner was kept.
        QCOMPARE(QFileInfo(store).ownerId(), clinicUid());
        // No account is passed to this run, unlike the install above, so the owner has to be taken
        // from what is on disk.
        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 0);
        // The missing entry proves that the store really was changed, which makes the owner check
        // below meaningful.
        QVERIFY(
            !textValue(store, Registry::HKEY_LOCAL_MACHINE, reinstall::UninstallKey(), QStringLiteral("DisplayName")));
        QCOMPARE(QFileInfo(store).ownerId(), clinicUid());
        QCOMPARE(QFileInfo(s.install).ownerId(), clinicUid());
    }

    // The uninstall deletes nothing through a linked folder, never runs the
    // installed folder's store tool and never writes through a linked store.
    void uninstallTouchesNothingTheUserSwapped_data()
    {
        QTest::addColumn<QString>("swapped");
        QTest::newRow("BMP a link") << "BMP";
        QTest::newRow("store a link") << "registry-machine.json";
        QTest::newRow("store tool replaced") << "SetupStore";
    }
    void uninstallTouchesNothingTheUserSwapped()
    {
        // Swaps one installed entry, then uninstalls from the staged folder. In all three rows the
        // run must succeed and leave the swapped thing's target alone.
        QFETCH(QString, swapped);
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}), 0);
        const QString victim = s.folder.file(QStringLiteral("victim"));
        const QString marker = s.folder.file(QStringLiteral("ran.txt"));
        const QString entry = s.install + QLatin1Char('/') + swapped;
        if (swapped == QLatin1String("BMP")) {
            // Bears the same name as a listed file, so deleting BMP/11_b_h.gif through the link
            // would hit it.
            writeFile(victim + QStringLiteral("/11_b_h.gif"), "root's own");
            QVERIFY(QDir(entry).removeRecursively());
            QVERIFY(QFile::link(victim, entry));
        } else if (swapped == QLatin1String("SetupStore")) {
            QVERIFY(QFile::remove(entry));
            // The replacement leaves a trace when it runs: it creates the marker file, whose
            // absence is checked below.
            writeFile(entry, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
            QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            // Another store that holds the entry the uninstall removes.
            QDir().mkpath(victim);
            // The real store is moved, not made up, so it still holds the uninstall entry and a
            // write through the link would change its bytes.
            QVERIFY(QFile::rename(entry, victim + QStringLiteral("/store")));
            QVERIFY(QFile::link(victim + QStringLiteral("/store"), entry));
        }
        // Taken before the uninstall for the later comparison. In the two rows without such a file
        // it is empty and not used.
        const QByteArray victimStore = bytesOf(victim + QStringLiteral("/store"));

        // Unlike the install, which stops with 1 at a linked entry, the uninstall passes over it
        // and ends with 0.
        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 0);
        QVERIFY(!QFileInfo::exists(marker));
        // Shows that the uninstall did its work and did not merely stop early without touching
        // anything.
        QVERIFY(!QFileInfo::exists(s.install + QStringLiteral("/DVKolmDB")));
        if (swapped == QLatin1String("BMP"))
            QCOMPARE(bytesOf(victim + QStringLiteral("/11_b_h.gif")), QByteArray("root's own"));
        else if (swapped == QLatin1String("registry-machine.json"))
            QCOMPARE(bytesOf(victim + QStringLiteral("/store")), victimStore);
    }

    // Root runs no store tool that another account can change.
    void uninstallAsRootRefusesAChangeableStoreTool()
    {
        if (!isRoot())
            QSKIP("only a run by root checks who can change its tools");
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}), 0);
        // The copy beside the script that is run gets the group's write right, on top of the
        // rights it had. The installed copy is left as it is.
        QFile::setPermissions(s.staged + QStringLiteral("/SetupStore"),
            QFile::permissions(s.staged + QStringLiteral("/SetupStore")) | QFile::WriteGroup);

        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 1);
        // The program is still there, so the refusal came before the first deletion.
        QVERIFY(QFileInfo::exists(s.install + QStringLiteral("/DVKolmDB")));
    }
};

// Supplies main. The moc output is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(tst_InstallScripts)
#include "tst_InstallScripts.moc"
