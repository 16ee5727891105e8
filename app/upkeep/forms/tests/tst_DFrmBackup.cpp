/*
 * Drives the real backup dialog and compaction window over real database files, with the clock,
 * the prompts and the process end replaced. A test sets up the program folder and the fakes,
 * copies the template as the member database, may write Kolm.INI, and then opens the dialog and
 * clicks its buttons. Closing the dialog runs the compaction inside the same call, so the results
 * can be checked right after the click. The program's global paths and connections are shared by
 * the tests: useMemberDatabase sets the paths, and cleanup closes the connections and removes
 * leftover windows.
 */
#include "DatabaseChecks.h"
#include "DFrmBackup.h"

#include "ADODBMain.h"
#include "DFrmCompact.h"
#include "Database.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace platform;

namespace {

// The build supplies the path; the template is only copied from, so each test starts from the same
// content.
const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);
// Tied to the member number set below and to the start time of FakeClock, 2024-01-31 09:05.
const QString kBackupName = QStringLiteral("Kolm-DB-123456_20240131_0905.MDB");

// Points the global paths at member 123456 and puts a fresh copy of the template there. An empty
// result means that the folder or the copy failed, which callers check before going on. It must
// run after TestProgramFolder is set up, since the paths are built from the program folder.
QString useMemberDatabase()
{
    gMemberNo = QStringLiteral("123456");
    gDataFolder = appFile(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    const QString file = joinPath(gDataFolder, gDbFileName);
    gDataSource = QStringLiteral("Data Source=") + file;
    if (!QDir().mkpath(gDataFolder) || !QFile::copy(kTemplate, file))
        return QString();
    // QFile::copy carries the permissions over, so a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

// A file that cannot be opened reads as empty, so comparing with a non-empty expectation also
// proves that the file exists.
QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The entire expected content of Kolm.INI, so comparing it with the file's bytes also rules out
// extra lines, another encoding and other line ends.
QByteArray iniLine(const QString &folder)
{
    return QByteArray("BackUpPath=") + encodeCp932(folder) + "\r\n";
}

// The user moves to folder in the open dialog and confirms the proposed name.
std::function<int(QDialog &)> chooseFolder(const QString &folder, QString *proposed = nullptr)
{
    // The script runs later, inside the click that opens the dialog: folder is captured by value,
    // while the string behind proposed must still exist then.
    return [folder, proposed](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        // Read before selectFile replaces the name the dialog was opened with.
        if (proposed)
            *proposed = files.selectedFiles().value(0);
        // The dialog code cuts the result at its last slash, so the file name only has to be there
        // and folder is what remains.
        files.selectFile(joinPath(folder, QStringLiteral("バックアップフォルダ")));
        dialog.accept();
        return dialog.result();
    };
}

int cancelDialog(QDialog &dialog)
{
    dialog.reject();
    return dialog.result();
}

// Closing a WA_DeleteOnClose window only posts its deletion. Sending the posted events here makes
// a QPointer to it null at once, without running an event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_DFrmBackup : public QObject
{
    Q_OBJECT

    QList<int> m_ends;

    // The compaction window that followed the dialog, through to the end.
    void compactsAndEnds(const QString &database)
    {
        // A failed check in here returns from this helper only; the calling test is marked as
        // failed but carries on.
        DFrmCompact *compact = DFrmCompact::current();
        QVERIFY(compact);
        // Four lines mean success on the first try: information, preparation, execution,
        // finishing. Each further try would add two.
        QCOMPARE(compact->LstStatus->count(), 4);
        QCOMPARE(compact->LstStatus->item(3)->text(), QStringLiteral("終了処理を行っています。"));
        QCOMPARE(integrityCheck(database), QStringLiteral("ok"));
        // The compaction alone must not end the program; that is left to the countdown.
        QVERIFY(m_ends.isEmpty());
        // The ticks are called by hand, so the test need not wait three seconds. The first two
        // lower the count from 2 to 0 and the third ends the process, once and with code 0.
        for (int tick = 0; tick < 3; ++tick)
            compact->Timer1_Timer();
        QCOMPARE(m_ends, QList<int> {0});
    }

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void init()
    {
        m_ends.clear();
        // Records the exit code instead of ending the process, which would take the whole test run
        // with it.
        setEndProcessHandler([this](int code) { m_ends << code; });
    }

    void cleanup()
    {
        // Deleted, not closed: closeEvent would refuse during the work or call endProcess during
        // the countdown.
        delete DFrmCompact::current();
        // Dialogs are still open after a cancel, a refusal or a failed copy. Deleting them
        // directly bypasses closeEvent, which would start another compaction.
        QList<QPointer<DFrmBackup>> dialogs;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<DFrmBackup *>(w))
                dialogs << dialog;
        }
        qDeleteAll(dialogs);
        flushDeletes();
        setEndProcessHandler(nullptr);
        // The connection state is global; without this the next test could meet a connection to
        // this test's database.
        CloseMainDBAll();
        gConnState = DbSlotState();
        gConn.reset();
    }

    void exitWithBackupCopiesIntoTheChosenFolderThenCompacts()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        // Taken before anything runs, as the reference for both the backup and the compacted
        // database.
        const QStringList before = everyRow(database);
        const QString memberFolder = folder.file(QStringLiteral("\\123456"));
        const QString usb = folder.file(QStringLiteral("\\usb"));
        QVERIFY(QDir().mkpath(usb));

        QPointer<DFrmBackup> dialog = DFrmBackup::Show();

        // First backup of the member: the member folder is proposed and kept.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Kolm-DB"));
        // There was no Kolm.INI, so opening the dialog has already written the proposed folder to
        // it.
        QCOMPARE(bytes(joinPath(memberFolder, QStringLiteral("Kolm.INI"))), iniLine(memberFolder));
        QCOMPARE(dialog->LblPathBackUp->text(), memberFolder);
        QCOMPARE(dialog->LblSrcBackUp->text(), QStringLiteral("バックアップ元：") + database);
        QCOMPARE(
            dialog->LblDesBackUp->text(), QStringLiteral("バックアップ先：") + joinPath(memberFolder, kBackupName));
        const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmBackup.png");
        dialog->grab().save(shot);
        qInfo("screenshot: %s", qPrintable(shot));

        QString proposed;
        // The lambda captures local variables by reference, which works because the click below
        // runs it before they go out of scope.
        prompt.dialogScripts.enqueue([&](QDialog &d) {
            auto &files = static_cast<QFileDialog &>(d);
            // QVERIFY and QCOMPARE leave the function with a plain return, which a lambda
            // returning int does not allow; the inner lambda returns nothing.
            [&] {
                QVERIFY(files.testOption(QFileDialog::DontUseNativeDialog));
                QCOMPARE(files.nameFilters(), QStringList {QStringLiteral("すべてのファイル (*.*)")});
                QCOMPARE(files.acceptMode(), QFileDialog::AcceptOpen);
            }();
            return chooseFolder(usb, &proposed)(d);
        });
        QTest::mouseClick(dialog->CmdPathBackUp, Qt::LeftButton);

        QCOMPARE(proposed, joinPath(memberFolder, QStringLiteral("バックアップフォルダ")));
        QCOMPARE(dialog->LblPathBackUp->text(), usb);
        QCOMPARE(dialog->BackupFolder, usb);
        QCOMPARE(dialog->LblDesBackUp->text(), QStringLiteral("バックアップ先：") + joinPath(usb, kBackupName));
        // The choice is stored at once, before any backup is made.
        QCOMPARE(bytes(joinPath(memberFolder, QStringLiteral("Kolm.INI"))), iniLine(usb));

        // The name keeps the minute the dialog opened at.
        clock.current = clock.current.addSecs(180);
        // A name formed at the click would end in 0908; 0905 is expected because Form_Load fixed
        // it.
        QTest::mouseClick(dialog->CmdBackUp, Qt::LeftButton);

        const QString backup = joinPath(usb, kBackupName);
        // Hidden files are listed too, so a work copy left behind by the backup would fail here.
        QCOMPARE(QDir(usb).entryList(QDir::Files | QDir::Hidden), QStringList {kBackupName});
        QCOMPARE(integrityCheck(backup), QStringLiteral("ok"));
        QCOMPARE(everyRow(backup), before);
        QVERIFY(prompt.shown.isEmpty());
        flushDeletes();
        QVERIFY(!dialog);
        // The compaction already ran inside the click on the backup button; only its countdown is
        // left.
        compactsAndEnds(database);
        // Compaction may rearrange the file but must keep every row.
        QCOMPARE(everyRow(database), before);
    }

    void exitWithoutBackupStillCompacts_data()
    {
        QTest::addColumn<bool>("byTitleBar");
        QTest::newRow("cancel button") << false;
        QTest::newRow("title bar") << true;
    }

    // Both ways out meet in closeEvent, so neither can skip the compaction.
    void exitWithoutBackupStillCompacts()
    {
        QFETCH(bool, byTitleBar);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        QPointer<DFrmBackup> dialog = DFrmBackup::Show();

        if (byTitleBar)
            dialog->close();
        else
            QTest::mouseClick(dialog->CmdEnd, Qt::LeftButton);

        flushDeletes();
        QVERIFY(!dialog);
        // The compaction is over by now, so this shows both that no backup was made and that no
        // work file of the compaction stayed behind.
        QCOMPARE(QDir(gDataFolder).entryList(QDir::Files | QDir::Hidden),
            (QStringList {QStringLiteral("Kolm-DB-123456.MDB"), QStringLiteral("Kolm.INI")}));
        compactsAndEnds(database);
    }

    // The program folder is not accepted as a stored backup folder: loading the dialog puts the
    // member folder in its place, in the window and in Kolm.INI alike.
    void storedProgramFolderIsReplacedByTheMemberFolder()
    {
        TestProgramFolder folder;
        FakeClock clock;
        QVERIFY(!useMemberDatabase().isEmpty());
        const QString ini = joinPath(gDataFolder, QStringLiteral("Kolm.INI"));
        QVERIFY(writeTextLines(ini, {QStringLiteral("BackUpPath=") + programFolder()}));

        DFrmBackup *dialog = DFrmBackup::Show();

        QCOMPARE(dialog->LblPathBackUp->text(), gDataFolder);
        QCOMPARE(dialog->BackupFolder, gDataFolder);
        QCOMPARE(bytes(ini), iniLine(gDataFolder));
    }

    void cancellingTheFolderChoiceChangesNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("viaBackupButton");
        // The folder need not exist, since the choice is cancelled before anything is copied.
        QTest::newRow("folder button") << QStringLiteral("BackUpPath=/media/usb") << false;
        // No folder set: the backup button asks for one and opens the choice.
        QTest::newRow("backup button without a folder") << QStringLiteral("' only a comment") << true;
    }

    void cancellingTheFolderChoiceChangesNothing()
    {
        QFETCH(QString, stored);
        QFETCH(bool, viaBackupButton);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        QVERIFY(!useMemberDatabase().isEmpty());
        const QString ini = joinPath(gDataFolder, QStringLiteral("Kolm.INI"));
        QVERIFY(writeTextLines(ini, {stored}));
        const QByteArray before = bytes(ini);
        DFrmBackup *dialog = DFrmBackup::Show();
        const QString label = dialog->LblPathBackUp->text();
        const QString target = dialog->LblDesBackUp->text();
        prompt.dialogScripts.enqueue(cancelDialog);

        // Both buttons lead to the same folder dialog, the backup button by way of a message
        // first.
        QTest::mouseClick(viaBackupButton ? dialog->CmdBackUp : dialog->CmdPathBackUp, Qt::LeftButton);

        // An empty queue proves that the folder dialog did open and was answered.
        QVERIFY(prompt.dialogScripts.isEmpty());
        QCOMPARE(dialog->LblPathBackUp->text(), label);
        QCOMPARE(dialog->LblDesBackUp->text(), target);
        QCOMPARE(bytes(ini), before);
        QVERIFY(dialog->isVisible());
        QVERIFY(!DFrmCompact::current());
        if (viaBackupButton) {
            // A Kolm.INI without the entry leaves the folder empty, whereas a missing file, as in
            // the first test, brings up the member folder.
            QCOMPARE(label, QString());
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().title, QStringLiteral("フォルダ指定"));
            QCOMPARE(prompt.last().text, QStringLiteral("バックアップデータを保存するフォルダを指定してください。"));
            QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        } else {
            QVERIFY(prompt.shown.isEmpty());
        }
    }

    void folderChoiceMustFitTheSettingsFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // The circled digit belongs to CP932, unlike the Hangul, the emoji and the accented letter
        // in the rows below.
        QTest::newRow("Japanese") << QStringLiteral("バックアップ①") << true;
        QTest::newRow("Hangul") << QStringLiteral("백업") << false;
        QTest::newRow("emoji") << QStringLiteral("backup😀") << false;
        QTest::newRow("accented Latin") << QStringLiteral("sauvegarde-é") << false;
    }

    // Kolm.INI holds CP932 text: a folder it cannot name is refused when it is
    // chosen, and the earlier choice stays.
    void folderChoiceMustFitTheSettingsFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        QVERIFY(!useMemberDatabase().isEmpty());
        const QString ini = joinPath(gDataFolder, QStringLiteral("Kolm.INI"));
        const QString usb = folder.file(QStringLiteral("\\usb"));
        const QString chosen = joinPath(usb, name);
        // The folder really exists, so a refusal can only be due to its name.
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(writeTextLines(ini, {QStringLiteral("BackUpPath=") + usb}));
        DFrmBackup *dialog = DFrmBackup::Show();
        const QString target = dialog->LblDesBackUp->text();
        prompt.dialogScripts.enqueue(chooseFolder(chosen));

        QTest::mouseClick(dialog->CmdPathBackUp, Qt::LeftButton);

        QVERIFY(prompt.dialogScripts.isEmpty());
        if (accepted) {
            QVERIFY(prompt.shown.isEmpty());
            QCOMPARE(dialog->LblPathBackUp->text(), chosen);
            QCOMPARE(bytes(ini), iniLine(chosen));
        } else {
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().title, QStringLiteral("フォルダ指定"));
            QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
            // The refused name must not linger anywhere: label, field, target line and file all
            // keep the earlier folder.
            QCOMPARE(dialog->LblPathBackUp->text(), usb);
            QCOMPARE(dialog->BackupFolder, usb);
            QCOMPARE(dialog->LblDesBackUp->text(), target);
            QCOMPARE(bytes(ini), iniLine(usb));
        }
    }

    // A backup cut off before its end (the program killed, the stick pulled)
    // leaves a hidden copy under a name of its own minute; the next backup
    // clears it and leaves everything else in the folder alone.
    void backupClearsWhatACutOffBackupLeft()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        const QString usb = folder.file(QStringLiteral("\\usb"));
        QVERIFY(QDir().mkpath(usb));
        QVERIFY(writeTextLines(joinPath(gDataFolder, QStringLiteral("Kolm.INI")), {QStringLiteral("BackUpPath=") + usb}));
        // Work copies of this member, dated and with the leading dot: plain, with a journal,
        // numbered and marked DAMAGED. All of them must go, whatever their date.
        const QStringList stale = {QStringLiteral(".Kolm-DB-123456_20240130_1200.MDB.copying"),
            QStringLiteral(".Kolm-DB-123456_20240130_1200.MDB.copying-journal"),
            QStringLiteral(".Kolm-DB-123456_20231224_0001.MDB.copying"),
            QStringLiteral(".Kolm-DB-123456_20231224_0001_2.MDB.copying"),
            QStringLiteral(".Kolm-DB-123456_20231224_0001_DAMAGED.MDB.copying")};
        // Near misses that must stay: a finished backup, another member's work copy, a file that
        // is no database, and a copy without a date in its name.
        const QStringList kept = {QStringLiteral("Kolm-DB-123456_20240130_1200.MDB"),
            QStringLiteral(".Kolm-DB-654321_20240130_1200.MDB.copying"), QStringLiteral(".notes.txt.copying"),
            QStringLiteral(".Kolm-DB-123456.MDB.copying")};
        for (const QString &name : stale + kept) {
            QFile file(joinPath(usb, name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
        }
        DFrmBackup *dialog = DFrmBackup::Show();

        QTest::mouseClick(dialog->CmdBackUp, Qt::LeftButton);

        QVERIFY(prompt.shown.isEmpty());
        QStringList expected = kept + QStringList {kBackupName};
        // The comparison depends on order and the folder is listed by name, so the expected names
        // are sorted as well.
        expected.sort();
        QCOMPARE(QDir(usb).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        QCOMPARE(integrityCheck(joinPath(usb, kBackupName)), QStringLiteral("ok"));
        compactsAndEnds(database);
    }

    // A file of the proposed name (the safety copy a restore made this
    // minute) is kept: the backup takes the next free name.
    void backupKeepsAFileOfTheSameName()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        // Without a Kolm.INI the member folder is proposed, so this file sits exactly where the
        // backup would go.
        const QString safety = joinPath(gDataFolder, kBackupName);
        QVERIFY(QFile::copy(kTemplate, safety));
        const QByteArray kept = bytes(safety);
        // The safety file and the database both came from the template; the extra patient sets
        // them apart, so the row comparison below proves which one was backed up.
        QVERIFY(makeSqliteFile(database, {QStringLiteral("INSERT INTO TPatient (ID) VALUES (7)")}));
        DFrmBackup *dialog = DFrmBackup::Show();

        QTest::mouseClick(dialog->CmdBackUp, Qt::LeftButton);

        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(bytes(safety), kept);
        // The first name is taken, so the copy gets the suffix _2.
        const QString backup = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240131_0905_2.MDB"));
        QCOMPARE(everyRow(backup), everyRow(database));
        compactsAndEnds(database);
    }

    void failedCopyKeepsTheDialogOpen()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        const QByteArray original = bytes(database);
        // The folder is never created, like a stick that has been pulled out.
        const QString gone = folder.file(QStringLiteral("\\unplugged"));
        QVERIFY(
            writeTextLines(joinPath(gDataFolder, QStringLiteral("Kolm.INI")), {QStringLiteral("BackUpPath=") + gone}));
        DFrmBackup *dialog = DFrmBackup::Show();

        QTest::mouseClick(dialog->CmdBackUp, Qt::LeftButton);

        QCOMPARE(prompt.shown.size(), 1);
        // The user is told which folder is not there, not the engine's
        // failure on a hidden work file.
        QCOMPARE(prompt.last().text,
            QStringLiteral("ファイルコピー(CopyFile)でエラーが発生しました。\r\n\r\n<76> パスが見つかりません。 '")
                + gone + QStringLiteral("'"));
        QVERIFY(dialog->isVisible());
        QVERIFY(!DFrmCompact::current());
        // The failed backup must not create the missing folder itself.
        QVERIFY(!QFileInfo::exists(gone));
        // Identical bytes show that neither the failed copy nor a compaction touched the database.
        QCOMPARE(bytes(database), original);
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included here.
QTEST_MAIN(tst_DFrmBackup)
#include "tst_DFrmBackup.moc"
