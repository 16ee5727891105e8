/*
 * Drives the reinstaller through its questions with fakes for prompt, clock, windows and child
 * processes, then checks the outcome, the boxes shown, the programs asked for and the files left.
 * Installed ties these together over a folder of its own and points the process-wide machine hive
 * at that folder's store until it is destroyed. Answers and files have to be in place before Main
 * is called, because it runs through in one go. The last two cases use real child processes
 * instead of the fake runner.
 */
#include "Automation.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Registry.h"
#include "Reinstaller.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace platform;
using namespace reinstall;

namespace {

// Stands for the desktop: a window exists if its exact title is in the list, so a case opens
// windows by filling it. Text and Enter are refused, as no case here types into a window.
struct FakeWindows : WindowAutomation
{
    QStringList open;
    bool windowExists(const QString &title) override { return open.contains(title); }
    bool activateWindow(const QString &title) override { return open.contains(title); }
    bool sendText(const QString &, const QString &) override { return false; }
    bool sendEnter(const QString &) override { return false; }
};

// One request to start a program, kept as data so that a case can compare path, arguments and time
// limit without anything being run.
struct Run
{
    QString program;
    QStringList arguments;
    int limitMs = 0;
};

// Records requests and starts nothing. Since no uninstall really happens, the installed files and
// the store entry are still there after a run.
struct FakeRunner : ProcessRunner
{
    // What the next waits report; a case sets it before Main to play an uninstall that cannot
    // start or takes too long.
    Result result = Ended;
    QList<Run> waited;
    QList<Run> started;
    // Called in the middle of the wait, which lets a case look at the disk at the moment the
    // uninstall would begin.
    std::function<void()> onUninstall;

    Result runAndWait(const QString &program, const QStringList &arguments, int limitMs) override
    {
        // Recorded before the result is known, so a start that fails is listed too.
        waited.append({program, arguments, limitMs});
        if (onUninstall)
            onUninstall();
        return result;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        // A detached start has no time limit, so the field is 0.
        started.append({program, arguments, 0});
        return true;
    }
};

// A missing file reads as "<missing>" and not as empty, so the two cannot be confused in a
// comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces what is there but creates no folders; the parent has to exist already.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Bytes that differ from block to block, so a shifted or cut copy shows.
QByteArray someData(int size)
{
    QByteArray bytes(size, '\0');
    // The pattern i * 7 repeats after 256 bytes, so by itself all blocks of 65536 bytes would be
    // alike. Adding i / 65536 moves it on by one per block: byte 0 is 0, byte 65536 is 1, byte
    // 131072 is 2.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 65536) & 0xFF);
    return bytes;
}

// An installed release in a folder of the case, the reinstaller's own folder
// beside it, and the store of the installed folder in use.
struct Installed
{
    // Declared first because the paths below are built from it. The same goes for the reinstaller
    // at the end: it is constructed from the paths, windows and runner, so they must stand above
    // it.
    TestProgramFolder folder;
    FakePrompt prompt;
    FakeClock clock;
    FakeWindows windows;
    FakeRunner runner;
    QString install = folder.file(QStringLiteral("opt/Kolm-DB"));
    // The folder the reinstaller is started from. The scripts are expected here and not in the
    // installed folder.
    QString medium = folder.file(QStringLiteral("medium"));
    Reinstaller reinstaller {install, medium, windows, runner};

    // A null name means that no uninstall entry is written at all, so the store knows of no
    // installation.
    explicit Installed(const QString &displayName = QString())
    {
        // The clinic's own account, whoever runs the tests.
        reinstaller.effectiveUser = 1000;
        // Both folders must exist beforehand, since this file's writeFile does not create them.
        QDir().mkpath(install);
        QDir().mkpath(medium);
        // Has to come before the entry is written: createKey and setValue go to whichever file the
        // hive is set to.
        Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, InstalledStoreFile(install));
        if (!displayName.isNull()) {
            Registry::createKey(Registry::HKEY_LOCAL_MACHINE, UninstallKey());
            Registry::Value value;
            value.text = displayName;
            Registry::setValue(Registry::HKEY_LOCAL_MACHINE, UninstallKey(), QStringLiteral("DisplayName"), value);
        }
    }
    // The setting outlives this object, so it is cleared for the next case. A destructor's body
    // runs before the members go, so the folder still exists at this point.
    ~Installed() { Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, QString()); }

    QString data() const { return DataFile(install); }
    // Matches while the fake clock stands within 09:05 on 31 January 2024; a case that moves the
    // clock to another minute has to build the name itself.
    QString dated() const { return install + QStringLiteral("/20240131-0905-Kolm-DB.MDB"); }
    QStringList titles() const
    {
        QStringList t;
        for (const auto &box : prompt.shown)
            t.append(box.title);
        return t;
    }
    // True as soon as the uninstall was asked for, even if the runner then reported that it did
    // not start or timed out.
    bool uninstalled() const { return !runner.waited.isEmpty(); }
    bool setupStarted() const { return !runner.started.isEmpty(); }
};

} // namespace

class tst_Reinstaller : public QObject
{
    Q_OBJECT

private slots:
    void nothingInstalledStartsSetupAtOnce_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("no entry") << QString() << true;
        // The edition is recognised by its whole name, so a similar one counts as nothing
        // installed.
        QTest::newRow("another product's name") << QStringLiteral("Kolm-DB Ver.2") << true;
        QTest::newRow("no desktop: log beside the reinstaller") << QString() << false;
    }
    void nothingInstalledStartsSetupAtOnce()
    {
        QFETCH(QString, displayName);
        QFETCH(bool, desktop);
        Installed s(displayName);
        // Without a desktop folder the log has to go to the reinstaller's own folder; the expected
        // path below switches in the same way.
        if (!desktop)
            QVERIFY(QDir(s.folder.desktop()).removeRecursively());

        QCOMPARE(s.reinstaller.Main(), Outcome::SetupStarted);
        // With nothing to remove there is nothing to confirm, so no answer is queued and no box
        // may appear.
        QVERIFY(s.prompt.shown.isEmpty());
        QVERIFY(!s.uninstalled());
        QCOMPARE(s.runner.started.size(), 1);
        // By absolute path from the reinstaller's own folder, as a list.
        QCOMPARE(s.runner.started[0].program, s.medium + QStringLiteral("/install.sh"));
        const QString log = (desktop ? s.folder.desktop() : s.medium) + QStringLiteral("/KolmDBInst.log");
        // The log option comes first and the install folder last, the order in which install.sh
        // takes them.
        QCOMPARE(s.runner.started[0].arguments, (QStringList {QStringLiteral("--log"), log, s.install}));
        // The fake clock keeps the pauses asked for; exactly one of 1000 is expected.
        QCOMPARE(s.clock.pauses, QList<int> {1000});
    }

    void installFolderFromTheUserSetting()
    {
        TestProgramFolder folder;
        // The fallback while the user's hive holds no setting.
        QCOMPARE(InstallFolder(), QStringLiteral("/opt/Kolm-DB"));
        const QString key = QStringLiteral("Software\\Kolm-DB\\Settings");
        Registry::createKey(Registry::HKEY_CURRENT_USER, key);
        Registry::Value value;
        // The trailing slash is deliberate. It has to be dropped, since the paths of the store and
        // the data file are made by adding "/name" to this folder.
        value.text = QStringLiteral("/home/u/.local/share/Kolm-DB/");
        Registry::setValue(Registry::HKEY_CURRENT_USER, key, QStringLiteral("InstallFolder"), value);
        QCOMPARE(InstallFolder(), QStringLiteral("/home/u/.local/share/Kolm-DB"));
        QCOMPARE(
            InstalledStoreFile(InstallFolder()), QStringLiteral("/home/u/.local/share/Kolm-DB/registry-machine.json"));
    }

    // Run by root, the reinstaller starts no script that another account
    // could change: it says why and leaves everything as it was.
    void rootRefusesChangeableScripts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("refused");
        QTest::newRow("script of another account") << "owner" << true;
        QTest::newRow("script writable by its group") << "group" << true;
        QTest::newRow("folder writable by others") << "folder" << true;
        QTest::newRow("script a link to another account's file") << "link" << true;
        QTest::newRow("root's own scripts") << "" << false;
    }
    // Prepares two scripts that root would accept, changes one thing about them or their folder,
    // and expects Main to refuse before it asks its question.
    void rootRefusesChangeableScripts()
    {
        QFETCH(QString, change);
        QFETCH(bool, refused);
        const bool root = ::geteuid() == 0;
        // The refused rows need no root: the files then belong to the user running the tests, who
        // is already another account in the reinstaller's eyes.
        if (!refused && !root)
            QSKIP("only root owns root's scripts");
        Installed s(CurrentEditionName());
        // Makes the reinstaller judge the scripts as root would, whoever runs the tests.
        s.reinstaller.effectiveUser = 0;
        const QString uninstall = s.reinstaller.uninstallScript();
        const QString install = s.reinstaller.installScript();
        for (const QString &script : {uninstall, install}) {
            writeFile(script, "#!/bin/sh\n");
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The folder's own mode must not be the reason for a refusal, as it could be under a loose
        // umask; the "folder" row adds the right again below.
        QFile::setPermissions(s.medium, QFile::permissions(s.medium) & ~(QFile::WriteGroup | QFile::WriteOther));
        const uint other = 65534;
        // Changing the owner needs root. Without it the row still holds, because the script is
        // another account's anyway.
        if (change == QLatin1String("owner") && root)
            QCOMPARE(::chown(QFile::encodeName(install).constData(), other, other), 0);
        if (change == QLatin1String("group"))
            QFile::setPermissions(uninstall, QFile::permissions(uninstall) | QFile::WriteGroup);
        if (change == QLatin1String("folder"))
            QFile::setPermissions(s.medium, QFile::permissions(s.medium) | QFile::WriteOther);
        // The script moves to another folder and a link takes its place. The file keeps its owner
        // and mode; it is the folder around it that is given away, and its owner could exchange
        // the file. The check therefore has to follow the link and look at the folder there.
        if (change == QLatin1String("link")) {
            const QString target = s.folder.file(QStringLiteral("users/uninstall.sh"));
            QDir().mkpath(QFileInfo(target).path());
            QVERIFY(QFile::rename(uninstall, target));
            QVERIFY(QFile::link(target, uninstall));
            if (root)
                QCOMPARE(::chown(QFile::encodeName(QFileInfo(target).path()).constData(), other, other), 0);
        }

        // Queued for all rows, though just the accepted one gets as far as the question.
        s.prompt.answers.enqueue(vbYes);
        QCOMPARE(s.reinstaller.Main(), refused ? Outcome::ScriptsChangeable : Outcome::Reinstalled);
        QCOMPARE(s.uninstalled(), !refused);
        QCOMPARE(s.setupStarted(), !refused);
        if (refused) {
            // The single box is the error, which shows that the confirmation was not asked first.
            QCOMPARE(s.prompt.shown.size(), 1);
            QCOMPARE(s.prompt.last().title, QStringLiteral("エラー"));
            QCOMPARE(s.prompt.last().style, int(vbOKOnly | vbCritical));
            // Run by another account than root, every script of the case is another account's.
            QVERIFY(s.prompt.last().text.contains(change == QLatin1String("owner") && root ? install : uninstall));
        }
    }

    void runningSuiteRefuses_data()
    {
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<bool>("lockHeld");
        QTest::addColumn<QString>("name");
        QTest::newRow("entry window") << QStringList {QStringLiteral("Kolm-DB")} << false << QStringLiteral("Kolm-DB");
        QTest::newRow("tool window") << QStringList {QStringLiteral("Kolm-Chart-DB")} << false
                                     << QStringLiteral("Kolm-Chart-DB");
        // With both windows open and the lock held, the message names Kolm-Chart-DB, so that
        // window takes precedence.
        QTest::newRow("both windows") << QStringList {QStringLiteral("Kolm-DB"), QStringLiteral("Kolm-Chart-DB")}
                                      << true << QStringLiteral("Kolm-Chart-DB");
        // The lock alone is enough, and it is reported under the name Kolm-DB because there is no
        // title to go by.
        QTest::newRow("held lock file, no window") << QStringList() << true << QStringLiteral("Kolm-DB");
    }
    void runningSuiteRefuses()
    {
        QFETCH(QStringList, open);
        QFETCH(bool, lockHeld);
        QFETCH(QString, name);
        // An older edition with a data file would lead to most questions and to a copy, so a check
        // that came too late would show in the boxes or the files.
        Installed s(OlderEditionName());
        writeFile(s.data(), "data");
        s.windows.open = open;
        QLockFile lock(s.install + QStringLiteral("/DVKolmDB.lock"));
        // Zero means no waiting: the lock is free in a fresh folder or the case fails. It is then
        // held until the case ends, through the whole of Main.
        if (lockHeld)
            QVERIFY(lock.tryLock(0));

        QCOMPARE(s.reinstaller.Main(), Outcome::SuiteRunning);
        QCOMPARE(s.prompt.shown.size(), 1);
        // The name appears twice in the text, and both places have to carry the same one.
        QCOMPARE(s.prompt.last().text,
            name + QStringLiteral(" が起動されています。\r\n\r\n") + name
                + QStringLiteral(" を終了して、やり直してください。"));
        QCOMPARE(s.prompt.last().title, QStringLiteral("起動中"));
        QCOMPARE(s.prompt.last().style, int(vbOKOnly | vbCritical));
        QVERIFY(!s.uninstalled());
        QVERIFY(!s.setupStarted());
        QCOMPARE(readAll(s.data()), QByteArray("data"));
    }

    void lockFileLeftFreeIsNoRunningSuite()
    {
        Installed s(CurrentEditionName());
        {
            // A lock taken and given back, as after a normal end.
            QLockFile lock(s.install + QStringLiteral("/DVKolmDB.lock"));
            // Leaving this block destroys the QLockFile, which gives the lock back and removes its
            // file before Main runs.
            QVERIFY(lock.tryLock(0));
        }
        s.prompt.answers.append(QList<int> {vbYes});
        QCOMPARE(s.reinstaller.Main(), Outcome::Reinstalled);
        // The check takes nothing into the installed folder.
        QVERIFY(!QFile::exists(s.install + QStringLiteral("/DVKolmDB.lock")));
    }

    void olderEditionRoads_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("outcome");
        // Whether the data file is still under its own name afterwards. The next column tells
        // whether the dated copy exists.
        QTest::addColumn<bool>("dataKept");
        QTest::addColumn<bool>("copyMade");
        QTest::newRow("Yes: keep the data") << QList<int> {vbYes, vbYes} << int(Outcome::Reinstalled) << true << true;
        // The third answer confirms the removal. The data then survives in the dated copy alone,
        // which is why both columns are checked.
        QTest::newRow("No then Yes: remove it")
            << QList<int> {vbYes, vbNo, vbYes} << int(Outcome::Reinstalled) << false << true;
        // Declining at any point must leave the folder as it was, so these rows expect no copy
        // either.
        QTest::newRow("No then No") << QList<int> {vbYes, vbNo, vbNo} << int(Outcome::Declined) << true << false;
        QTest::newRow("Cancel") << QList<int> {vbYes, vbCancel} << int(Outcome::Declined) << true << false;
        QTest::newRow("No at the first question") << QList<int> {vbNo} << int(Outcome::Declined) << true << false;
    }
    void olderEditionRoads()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, outcome);
        QFETCH(bool, dataKept);
        QFETCH(bool, copyMade);
        Installed s(OlderEditionName());
        // 204817 bytes, three blocks of 65536 and a rest of 8209, so a copy that handled whole
        // blocks alone would lose its end.
        const QByteArray bytes = someData(200 * 1024 + 17);
        writeFile(s.data(), bytes);
        s.prompt.answers = QQueue<int>(answers);
        s.runner.onUninstall = [&] {
            // The data is safe before the uninstall starts.
            QCOMPARE(readAll(s.dated()), bytes);
        };

        QCOMPARE(int(s.reinstaller.Main()), outcome);
        // As many boxes as answers: Main stops asking at the first refusal and shows no extra
        // message.
        QCOMPARE(s.prompt.shown.size(), answers.size());
        QCOMPARE(s.prompt.shown[0].text,
            QStringLiteral("インストール済みの [Kolm-DB Ver.1] を削除し、再インストールします。"
                           "　　\r\n\r\nよろしいですか？"));
        // The first question offers Yes and No, the second adds Cancel, because there No means "do
        // not keep the data" and not "stop".
        QCOMPARE(s.prompt.shown[0].style, int(vbYesNo | vbExclamation));
        if (answers.size() > 1) {
            QCOMPARE(s.prompt.shown[1].style, int(vbYesNoCancel | vbExclamation));
            // The user is told the full path of the copy before choosing, and it has to be the
            // name that is written afterwards.
            QVERIFY(s.prompt.shown[1].text.endsWith(
                QStringLiteral("＊現在の検査データは、以下のファイルに保存します。\r\n") + s.dated()));
        }
        if (answers.size() > 2) {
            QCOMPARE(s.prompt.shown[2].style, int(vbYesNo | vbExclamation));
            QVERIFY(
                s.prompt.shown[2].text.startsWith(QStringLiteral("サンプルデータを含む検査データをすべて削除して")));
            QVERIFY(s.prompt.shown[2].text.endsWith(s.dated()));
        }
        QCOMPARE(s.titles(), QStringList(answers.size(), QStringLiteral("確認")));
        QCOMPARE(QFile::exists(s.data()), dataKept);
        if (dataKept)
            QCOMPARE(readAll(s.data()), bytes);
        QCOMPARE(QFile::exists(s.dated()), copyMade);
        // In the removal row this is the proof that the bytes are still complete after the
        // original has gone.
        if (copyMade)
            QCOMPARE(readAll(s.dated()), bytes);
        const bool reinstalled = outcome == int(Outcome::Reinstalled);
        QCOMPARE(s.uninstalled(), reinstalled);
        QCOMPARE(s.setupStarted(), reinstalled);
        if (reinstalled) {
            QCOMPARE(s.runner.waited[0].program, s.medium + QStringLiteral("/uninstall.sh"));
            // The uninstall script lies in the reinstaller's folder, so it has to be told which
            // folder to clear.
            QCOMPARE(s.runner.waited[0].arguments, QStringList {s.install});
        }
        // Only the data file and its copy: no temporary file stays behind.
        QCOMPARE(QDir(s.install).entryList(QDir::Files).size(), int(dataKept) + int(copyMade) + 1);
    }

    void noDataQuestionWithoutOlderData_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("dataFile");
        QTest::newRow("older edition without data file") << OlderEditionName() << false;
        // The data questions belong to the older edition. With the current one they are skipped
        // even though a data file is there.
        QTest::newRow("current edition") << CurrentEditionName() << true;
    }
    void noDataQuestionWithoutOlderData()
    {
        QFETCH(QString, edition);
        QFETCH(bool, dataFile);
        Installed s(edition);
        if (dataFile)
            writeFile(s.data(), "data");
        // One answer is enough: a second question would find the queue empty, and the count below
        // would be wrong.
        s.prompt.answers.append(QList<int> {vbYes});

        QCOMPARE(s.reinstaller.Main(), Outcome::Reinstalled);
        QCOMPARE(s.prompt.shown.size(), 1);
        QVERIFY(s.prompt.last().text.contains(QLatin1Char('[') + edition + QLatin1Char(']')));
        QCOMPARE(s.runner.waited.size(), 1);
        QCOMPARE(s.runner.started.size(), 1);
        QCOMPARE(s.runner.started[0].program, s.medium + QStringLiteral("/install.sh"));
        // Neither row may make a copy: the first has nothing to copy, the second does not ask.
        QVERIFY(!QFile::exists(s.dated()));
        QCOMPARE(s.clock.pauses, QList<int> {1000});
    }

    void failedUninstallReinstallsNothing_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("cannot start") << int(ProcessRunner::NotStarted);
        QTest::newRow("times out") << int(ProcessRunner::TimedOut);
    }
    void failedUninstallReinstallsNothing()
    {
        // Setup must not start over an installation whose removal failed or may still be going on.
        QFETCH(int, result);
        Installed s(CurrentEditionName());
        s.runner.result = ProcessRunner::Result(result);
        s.prompt.answers.append(QList<int> {vbYes});

        const Outcome outcome = s.reinstaller.Main();
        QVERIFY(!s.setupStarted());
        QCOMPARE(s.runner.waited.size(), 1);
        // The limit is read from the reinstaller and not repeated here, so it can be changed
        // without touching the test. The next check rules out a limit of zero.
        QCOMPARE(s.runner.waited[0].limitMs, s.reinstaller.uninstallLimitMs);
        QVERIFY(s.reinstaller.uninstallLimitMs > 0);
        if (result == ProcessRunner::NotStarted) {
            QCOMPARE(outcome, Outcome::UninstallNotStarted);
            // The confirmation and an error that shows the command line. After a timeout, in the
            // other branch, the confirmation stays the only box.
            QCOMPARE(s.prompt.shown.size(), 2);
            QCOMPARE(s.prompt.last().text,
                QStringLiteral("プログラムを起動できませんでした。 ＜") + s.medium + QStringLiteral("/uninstall.sh ")
                    + s.install + QStringLiteral("＞"));
            QCOMPARE(s.prompt.last().title, QStringLiteral("エラー"));
            QCOMPARE(s.prompt.last().style, int(vbOKOnly | vbCritical));
        } else {
            QCOMPARE(outcome, Outcome::UninstallTimedOut);
            QCOMPARE(s.prompt.shown.size(), 1);
        }
    }

    void failingCopyKeepsDataAndUninstallsNothing_data()
    {
        QTest::addColumn<QList<int>>("answers");
        // The two ways to a copy: one duplicates the data, the other moves it. Neither may go on
        // when the copy cannot be written.
        QTest::newRow("keep") << QList<int> {vbYes, vbYes};
        QTest::newRow("remove") << QList<int> {vbYes, vbNo, vbYes};
    }
    void failingCopyKeepsDataAndUninstallsNothing()
    {
        // The uninstall depends on the copy, so a failure there has to end the run with the data
        // file still complete, even when the user agreed to its removal.
        QFETCH(QList<int>, answers);
        Installed s(OlderEditionName());
        const QByteArray bytes = someData(100000);
        writeFile(s.data(), bytes);
        // A folder in the way of the dated copy: nothing can be written there.
        QVERIFY(QDir().mkpath(s.dated()));
        s.prompt.answers = QQueue<int>(answers);

        QCOMPARE(s.reinstaller.Main(), Outcome::DataCopyFailed);
        QCOMPARE(readAll(s.data()), bytes);
        QVERIFY(!s.uninstalled());
        QVERIFY(!s.setupStarted());
        // One box more than the answers: the error that names the file which could not be written.
        QCOMPARE(s.prompt.shown.size(), answers.size() + 1);
        QCOMPARE(s.prompt.last().title, QStringLiteral("エラー"));
        QCOMPARE(s.prompt.last().style, int(vbOKOnly | vbCritical));
        QVERIFY(s.prompt.last().text.contains(s.dated()));
        // The folder in the way is not counted, as files alone are listed. What remains is the
        // data and the store, with no half-written temporary file.
        QCOMPARE(QDir(s.install).entryList(QDir::Files),
            QStringList {QStringLiteral("Kolm-DB.MDB")} + QStringList {QStringLiteral("registry-machine.json")});
    }

    // A link the folder's user put under the dated name is replaced by the
    // copy; what it points to is never written.
    void datedCopyNeverWritesThroughALink()
    {
        Installed s(OlderEditionName());
        writeFile(s.data(), "patient data");
        const QString elsewhere = s.folder.file(QStringLiteral("etc-cron.d-job"));
        writeFile(elsewhere, "root's own");
        // The first argument is the link's target, the second its name. The dated name now leads
        // to a file outside the installed folder.
        QVERIFY(QFile::link(elsewhere, s.dated()));
        s.prompt.answers.append(QList<int> {vbYes, vbYes});

        QCOMPARE(s.reinstaller.Main(), Outcome::Reinstalled);
        QCOMPARE(readAll(elsewhere), QByteArray("root's own"));
        // isSymLink looks at the entry itself, so this shows that the link was replaced and not
        // followed.
        QVERIFY(!QFileInfo(s.dated()).isSymLink());
        QCOMPARE(readAll(s.dated()), QByteArray("patient data"));
    }

    // Run by root, the dated copy is the member's as the data file was, not
    // root's with the file's owner-only mode.
    void datedCopyKeepsTheDataOwner_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("kept") << QList<int> {vbYes, vbYes};
        QTest::newRow("removed") << QList<int> {vbYes, vbNo, vbYes};
    }
    void datedCopyKeepsTheDataOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only a run by root makes files another account's");
        QFETCH(QList<int>, answers);
        // Stands for a member's account; the user and group numbers come from the system and are
        // compared again at the end.
        const passwd *clinic = ::getpwnam("nobody");
        QVERIFY(clinic);
        Installed s(OlderEditionName());
        // The tests run as root here and the reinstaller is told so, which also brings in the
        // check of the scripts.
        s.reinstaller.effectiveUser = 0;
        writeFile(s.data(), "patient data");
        QVERIFY(QFile::setPermissions(s.data(), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(::chown(QFile::encodeName(s.data()).constData(), clinic->pw_uid, clinic->pw_gid), 0);
        // The check needs scripts that belong to root and that nobody else can write to; without
        // them Main would end before the copy.
        for (const char *script : {"uninstall.sh", "install.sh"}) {
            writeFile(s.medium + QLatin1Char('/') + QLatin1String(script), "#!/bin/sh\n");
            QFile::setPermissions(s.medium + QLatin1Char('/') + QLatin1String(script),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        s.prompt.answers = QQueue<int>(answers);

        QCOMPARE(s.reinstaller.Main(), Outcome::Reinstalled);
        const QFileInfo copy(s.dated());
        QCOMPARE(readAll(s.dated()), QByteArray("patient data"));
        QCOMPARE(copy.ownerId(), uint(clinic->pw_uid));
        QCOMPARE(copy.groupId(), uint(clinic->pw_gid));
        // Qt keeps owner, current user, group and others in four hex digits. A file of mode 0600
        // reads as 0x6600 here: 0x6000 for the owner, 0x0600 for what root as the current user may
        // do, and nothing for the rest.
        QCOMPARE(copy.permissions() & QFileDevice::Permissions(0x7777),
            QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    }

    void datedCopyCarriesTheMinute()
    {
        Installed s(OlderEditionName());
        // The seconds do not appear in the name: 09:05:10 and the later 09:05:50 both give
        // 20240131-0905.
        s.clock.current = QDateTime(QDate(2024, 1, 31), QTime(9, 5, 10));
        writeFile(s.data(), "first");
        s.prompt.answers.append(QList<int> {vbYes, vbYes});
        QCOMPARE(s.reinstaller.Main(), Outcome::Reinstalled);
        QCOMPARE(readAll(s.dated()), QByteArray("first"));

        // A second run in the same minute writes the same copy again.
        s.clock.current = QDateTime(QDate(2024, 1, 31), QTime(9, 5, 50));
        // The first run kept the data file, and the fake uninstall left the older edition's entry
        // in the store, so the second run goes the same way with new content.
        writeFile(s.data(), "second run");
        s.prompt.answers.append(QList<int> {vbYes, vbYes});
        QCOMPARE(s.reinstaller.Main(), Outcome::Reinstalled);
        QCOMPARE(readAll(s.dated()), QByteArray("second run"));

        // One minute on, the name changes. It is asked for directly, without a third run.
        s.clock.current = QDateTime(QDate(2024, 1, 31), QTime(9, 6));
        QCOMPARE(DatedCopy(s.install), s.install + QStringLiteral("/20240131-0906-Kolm-DB.MDB"));
    }

    void systemRunnerStartsByPathAndWaitsForTheEnd_data()
    {
        QTest::addColumn<QString>("script"); // written into the case's folder; empty: none
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("result");
        // The script writes its arguments, each followed by a bar, into a file beside itself. It
        // ends with code 3 and still counts as Ended, because the result tells that the program
        // ran to its end and not how it judged its work.
        QTest::newRow("ends") << QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\nexit 3\n") << true
                              << int(ProcessRunner::Ended);
        // A null script means that no file is written, so the path leads nowhere.
        QTest::newRow("missing") << QString() << false << int(ProcessRunner::NotStarted);
        QTest::newRow("not executable") << QStringLiteral("#!/bin/sh\n") << false << int(ProcessRunner::NotStarted);
    }
    void systemRunnerStartsByPathAndWaitsForTheEnd()
    {
        QFETCH(QString, script);
        QFETCH(bool, executable);
        QFETCH(int, result);
        TestProgramFolder folder;
        const QString path = folder.file(QStringLiteral("uninstall.sh"));
        if (!script.isNull()) {
            writeFile(path, script.toUtf8());
            if (executable)
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The real runner, not the fake: this case is about how programs are actually started.
        SystemProcessRunner runner;
        // An argument is passed as it stands, never read by a shell.
        QCOMPARE(int(runner.runAndWait(path, {QStringLiteral("; touch x")}, 30000)), result);
        // The argument arrives whole, with its semicolon and blanks, and the script's bar shows
        // where it ends. The two rows that never start write no such file.
        if (result == ProcessRunner::Ended)
            QCOMPARE(readAll(path + QStringLiteral(".args")), QByteArray("; touch x|"));
    }

    void killedDuringCopyLeavesDataWhole_data()
    {
        QTest::addColumn<QString>("step");
        // Counts from 1, and the helper kills itself when it reaches this block.
        QTest::addColumn<int>("block");
        QTest::newRow("copy, first block") << QStringLiteral("copy") << 1;
        QTest::newRow("copy, last block") << QStringLiteral("copy") << 5;
        QTest::newRow("move, middle block") << QStringLiteral("move") << 3;
    }
    void killedDuringCopyLeavesDataWhole()
    {
        QFETCH(QString, step);
        QFETCH(int, block);
        TestProgramFolder folder;
        const QString data = folder.file(QStringLiteral("Kolm-DB.MDB"));
        const QString copy = folder.file(QStringLiteral("20240131-0905-Kolm-DB.MDB"));
        // 327580 bytes: four blocks of 65536 and a last one of 65436. That makes five, so block 5
        // in the rows above is the final, shorter one.
        const QByteArray bytes = someData(5 * 64 * 1024 - 100);
        writeFile(data, bytes);

        QProcess killer;
        // The copy runs in a process of its own because SIGKILL cannot be caught and would end the
        // whole test program.
        killer.start(QStringLiteral(KOLM_COPY_KILLER), {step, data, copy, QString::number(block)});
        QVERIFY(killer.waitForFinished(30000));
        // Proves that the kill really came during the copy. Had the step finished first, the
        // helper would have ended normally with code 3 and the checks below would mean nothing.
        QCOMPARE(killer.exitStatus(), QProcess::CrashExit);
        // Holds for the move as well: the original may not be touched before the new file is
        // complete.
        QCOMPARE(readAll(data), bytes);
        // A cut-off copy never stands under the dated name.
        QVERIFY(!QFile::exists(copy));
    }
};

QTEST_MAIN(tst_Reinstaller)
#include "tst_Reinstaller.moc"
