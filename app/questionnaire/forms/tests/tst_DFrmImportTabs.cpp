/*
 * Drives the tool window's submission, version-up and data tabs with simulated clicks and typing,
 * then compares the message boxes, labels, files on disk and database rows with what each case
 * expects. A case prepares files, shared state, scripted answers and failure probes first, because
 * the click runs the whole action before it returns. init() and cleanup() run around every case
 * and data row: the one builds the fixture and turns the program's end into a counter, the other
 * takes the probes down again. The window and the cases share globals such as gDataFolder,
 * gDataSource, gMemberNo and gClinicCode, so a case that changes them does so before it opens the
 * window. Names with a time in them come from the fixture's clock, which starts at 2024-06-03
 * 11:00.
 */
#include "ToolWindowTesting.h"

#include "AccessBackend.h"
#include "CImage.h"
#include "CPatientTable.h"
#include "ColorfulButton.h"
#include "DatabaseChecks.h"
#include "DamagedDatabase.h"
#include "DataManagement.h"
#include "DatabaseFiles.h"
#include "DiskSync.h"
#include "SqliteBackend.h"
#include "Process.h"
#include "RealMessageBoxes.h"
#include "RecordIds.h"
#include "TImageFixture.h"
#include "TextFile.h"
#include "ToolTabs.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>

using namespace platform;

namespace {

// Replaces what the file held, since WriteOnly truncates. A failed open marks the running case as
// failed, but QVERIFY returns from this helper only, so the caller goes on to its next line.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // setPermissions sets the whole set of rights rather than adding one, so read and write are
    // named along with execute. A shell script needs the read right too, as its interpreter opens
    // the file.
    if (executable)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Every file under folder with a digest of its content.
QStringList everyFile(const QString &folder)
{
    QStringList files;
    // Hidden is needed because unfinished copies and folders have names that start with a dot.
    // Folders themselves are not listed, so a leftover empty folder does not show here and has to
    // be checked by its own path.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path is relative and the content a digest, for instance "123456/Kolm.INI|" and 64
        // hex digits. Two lists taken at different times are equal when no file was added,
        // removed, renamed or changed.
        files << QDir(folder).relativeFilePath(path) + QLatin1Char('|')
                + QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
    }
    // The iterator promises no order, so without sorting two equal folders could give different
    // lists.
    files.sort();
    return files;
}

// Runs the system's archiver with the password on its input; its exit code.
int sevenZip(const QStringList &arguments, const QByteArray &input, QByteArray *output = nullptr)
{
    // An archiver that could not be started or did not finish within a minute gives -100, which no
    // exit code of a Unix process can be. A caller that expects a failure by "not 0" should also
    // have a call that succeeds, as archiveBuild does.
    QProcess p;
    p.start(QStringLiteral("7za"), arguments);
    p.write(input);
    // Closing the input gives the archiver an end of file after the password. Without it a second
    // prompt would wait until the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return -100;
    if (output)
        *output = p.readAllStandardOutput();
    return p.exitCode();
}

} // namespace

// QObject comes first among the bases because moc requires it. Qt Test runs the private slots as
// cases and pairs each with the slot of the same name ending in _data, so the helpers stay outside
// that section. One object serves all cases, which is why init() resets m_ended.
class tst_DFrmImportTabs : public QObject, public ToolWindowFixture
{
    Q_OBJECT

    int m_ended = 0;

    void clickTab(DFrmImport *w, int tab)
    {
        // tabRect() is in the tab bar's own coordinates, so the click goes to the bar and not to
        // the tab widget.
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {}, w->SSTabTool->tabBar()->tabRect(tab).center());
        // Confirms that the window accepted the change of tab. A mismatch fails the case but
        // leaves only this helper.
        QCOMPARE(w->SSTabTool->currentIndex(), tab);
    }

    // Gives the row nothing but its number, so the archive's check reports the case until
    // storeComplete() adds the answers.
    void addPatient(qint32 id)
    {
        auto conn = openDb();
        conn->execute(QStringLiteral("INSERT INTO TPatient (ID) VALUES (?)"), {id});
    }

    // Stores a set of answers that passes the archive's check without a complaint. archiveBuild
    // and archiveRefusesNumber need this: an incomplete case would stop the build before the step
    // they look at. The callers add the patient first.
    void storeComplete(qint32 id)
    {
        storeRow(id, [](CPatientAdd &row) {
            row.szBirthDay = QStringLiteral("1980/04/01");
            row.nSex = 1;
            row.szChiefComplaint = QStringLiteral("0010000000");
            row.nSmokingHistory = 0;
            row.nMedicalHistory = 0;
            row.nMissingToothNum = 2;
            row.nKolmDiagnosis = 2;
            row.nPerioSurgeryTreatment = 0;
        });
    }

    // Builds the expected name from the clock at the moment of the call:
    // S_123456_20240603_1100_Kolm-DB at the start, with 1101 after the clock moves a minute. A
    // case that moves the clock therefore calls this afterwards. The extension is left to the
    // caller, because the database copy and the archive share the name.
    QString archiveName(const QString &letter = QStringLiteral("S")) const
    {
        return letter + QStringLiteral("_123456_") + m_clock->current.toString(QStringLiteral("yyyyMMdd_HHmm_"))
            + QStringLiteral("Kolm-DB");
    }
    // Gives the path without making the folder. Cases of a refused build check that it does not
    // exist, so they must not create it themselves.
    QString outputFolder() const { return m_folder->desktop() + QStringLiteral("/Kolm-DB-SAVE"); }

    // Reads the row from the database instead of gClinicCode, so it proves that a click reached
    // the file and not just the shared object.
    QString storedCategory() const
    {
        auto conn = openDb();
        auto rs = conn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=0"));
        return rs->eof() ? QStringLiteral("<none>")
                         : rs->value(QStringLiteral("ClinicCode")).toString() + QLatin1Char('/')
                + rs->value(QStringLiteral("ClinicCodeSub")).toString();
    }

    // Gives the boxes as "title|text" in the order they came up, so one comparison covers their
    // number, order and wording. Cases clear m_prompt->shown just before the click to leave out
    // boxes from opening the window.
    QStringList messages() const
    {
        QStringList texts;
        for (const MessageBoxRequest &r : m_prompt->shown)
            texts << r.title + QLatin1Char('|') + r.text;
        return texts;
    }

    // After a change that did not go through, the program is the old
    // member's wherever it takes the member number from: the data tab, the
    // archive's proposed name and the category stored by a click.
    void checkStillOldMember(DFrmImport *w)
    {
        QCOMPARE(m_ended, 0);
        QCOMPARE(gMemberNo, kMember);
        QCOMPARE(gDataFolder, m_folder->file(QStringLiteral("\\123456")));
        QCOMPARE(DbConnection::dataSourcePath(gDataSource), m_db);
        QCOMPARE(gClinicCode->szClinicCode, kMember);
        QVERIFY(QFile::exists(m_db));
        // Looks for the new database and not for its folder: memberNumberRenameFails puts a folder
        // of its own under 654321, and that one has to survive.
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("\\654321\\Kolm-DB-654321.MDB"))));
        // The new folder is built as .654321.moving, so Hidden is needed to find one that was left
        // behind.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Dirs | QDir::Hidden).filter(QStringLiteral("moving")),
            QStringList());
        // From here on the window is asked instead of the globals. The visit to the tab fills its
        // boxes again, so a number kept from the failed change would appear now.
        clickTab(w, 1);
        SubmitTab *submit = SubmitTab::of(*w);
        QCOMPARE(submit->TxtClinicCode->text(), kMember);
        // This click writes the category N into the member's database. A caller that compares all
        // files with an earlier list has to do so before it calls this helper.
        QTest::mouseClick(submit->OptSyubetu[1], Qt::LeftButton);
        QCOMPARE(storedCategory(), QStringLiteral("123456/N"));
        QCOMPARE(submit->LblUploadKolmDBName->text(),
            joinPath(outputFolder(), archiveName(QStringLiteral("N")) + QStringLiteral(".zip")));
        // Tab 3 takes its number on the visit as well, apart from what tab 1 showed.
        clickTab(w, 3);
        QCOMPARE(DataTab::of(*w)->TxtKNoFrom->text(), kMember);
    }

    // A good backup of the file in use at backup, then the file in use damaged
    // as start-up's open finds it; its damaged bytes, empty when that failed.
    QByteArray damageFileInUse(const QString &backup)
    {
        // The copy is made first, while the file is still whole. Any step that fails returns an
        // empty array, which the callers check before they open the window.
        if (!CopyDatabase(m_db, backup))
            return QByteArray();
        // The damage goes into a table made for it, so the member's own tables are not the ones
        // hit. A hundred rows of 400 letters are about 40,000 characters, enough to fill several
        // database pages.
        QStringList filler {QStringLiteral("CREATE TABLE Filler (Text TEXT)")};
        for (int i = 0; i < 100; ++i)
            filler << QStringLiteral("INSERT INTO Filler VALUES ('%1')").arg(QString(400, QLatin1Char('a' + i % 26)));
        // A result of 0 or less from damageTablePage() counts as no page damaged, and the case
        // then stops instead of running on a whole file.
        if (!makeSqliteFile(m_db, filler) || damageTablePage(m_db, QStringLiteral("Filler")) <= 0)
            return QByteArray();
        // The file is opened and closed once so that the backend meets the damage and notes it.
        // The next line asks for that note, and the window acts on it later.
        openSqliteFile(m_db, false)->close();
        return SqliteBackend::isDamagedFile(m_db) ? readFile(m_db) : QByteArray();
    }

private slots:
    // Runs once, before the first case; what each case needs afresh is done in init().
    void initTestCase() { prepare(); }
    void init()
    {
        // setUp() comes first because the lines below work on the database and the shared state
        // that it provides.
        setUp();
        InstallToolTabs();
        InitClinicCode(); // the member's row, as start-up makes it
        gClinicCode->szClinicCode = kMember;
        m_ended = 0;
        // Takes the place of the real end of the process. The count tells whether the program
        // wanted to end, and the window stays there for the checks that follow.
        setEndProcessHandler([this](int) { ++m_ended; });
    }
    void cleanup()
    {
        // Qt Test calls this after a failed case too. Several probes hold references to local
        // variables of their case, so one that stayed installed would read variables that no
        // longer exist and would also disturb the next case.
        setEndProcessHandler(nullptr);
        setDatabaseFileProbe(nullptr);
        setMemberMoveProbe(nullptr);
        setDiskSyncFault(nullptr);
        tearDown();
    }

    // ---- Submission archive ----------------------------------------------------------

    void archiveNoCategory()
    {
        // A patient without answers is there on purpose: if the category were not asked for first,
        // the check of the answers would run and write Log_Error.txt.
        addPatient(1);
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        QCOMPARE(tab->TxtClinicCode->text(), kMember);
        QCOMPARE(tab->LblUploadKolmDB->text(), m_db);
        // Without a category no archive name is proposed, as the category letter is its first
        // part.
        QVERIFY(tab->LblUploadKolmDBName->text().isEmpty());
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdUploadKolmDB, Qt::LeftButton);
        QCOMPARE(messages(), QStringList {QStringLiteral("未指定|区分が指定されていません。")});
        // Neither the log nor the output folder exists, so the refusal came before any work on
        // files.
        QVERIFY(!QFile::exists(joinPath(gDataFolder, QStringLiteral("Log_Error.txt"))));
        QVERIFY(!QFileInfo::exists(outputFolder()));
    }

    // The category is stored at once; a number that is no member number is not.
    void archiveCategory()
    {
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        // Five digits between blanks: the click tidies the box to "12345" and stores category N,
        // while the number in the row stays 123456. No archive name is shown for such a number.
        typeInto(tab->TxtClinicCode, QStringLiteral(" 12345 "));
        QTest::mouseClick(tab->OptSyubetu[1], Qt::LeftButton);
        QCOMPARE(storedCategory(), QStringLiteral("123456/N"));
        QCOMPARE(tab->TxtClinicCode->text(), QStringLiteral("12345"));
        QVERIFY(tab->LblUploadKolmDBName->text().isEmpty());
        typeInto(tab->TxtClinicCode, QStringLiteral("  123456 "));
        QTest::mouseClick(tab->OptSyubetu[2], Qt::LeftButton);
        QCOMPARE(storedCategory(), QStringLiteral("123456/H"));
        QCOMPARE(tab->TxtClinicCode->text(), kMember);
        QCOMPARE(tab->LblUploadKolmDBName->text(), joinPath(outputFolder(), archiveName(QStringLiteral("H")) + ".zip"));
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        // The closed window is deleted through a posted event, and no event loop runs here to
        // deliver it. Sending the event by hand removes the old window before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Reopened on the stored row.
        gClinicCode = std::make_unique<CClinicCode>();
        // The shared object has just been replaced by an empty one, so the category that the
        // reopened window shows can come only from the stored row.
        InitClinicCode();
        w = openTool(0, 1);
        tab = SubmitTab::of(*w);
        QVERIFY(tab->OptSyubetu[2]->isChecked());
        QVERIFY(!tab->OptSyubetu[0]->isChecked() && !tab->OptSyubetu[1]->isChecked());
        // Each visit of the tab renews the time in the name.
        m_clock->current = m_clock->current.addSecs(60);
        // The tab has to be left and entered again, as its texts are renewed on a visit. After the
        // added 60 seconds the name reads H_123456_20240603_1101_Kolm-DB.zip.
        clickTab(w, 3);
        clickTab(w, 1);
        QCOMPARE(tab->LblUploadKolmDBName->text(), joinPath(outputFolder(), archiveName(QStringLiteral("H")) + ".zip"));
    }

    // The column shown is what the box holds after the click. It is tidied even when the number is
    // not accepted, which is why shown and taken are separate.
    void archiveNumberTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("taken"); // a member number: stored and naming the archive
        QTest::newRow("blanks") << QStringLiteral("  654321 ") << QStringLiteral("654321") << true;
        // Digits and blanks are both full-width here and come out as the plain digits 654321, so
        // trimming alone would not pass.
        QTest::newRow("full-width with full-width blanks")
            << QStringLiteral("　６５４３２１　") << QStringLiteral("654321") << true;
        QTest::newRow("five digits") << QStringLiteral("　６５４３２　") << QStringLiteral("65432") << false;
    }

    // The member number typed for the archive is read as the sign-in reads it.
    void archiveNumberTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, taken);
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        typeInto(tab->TxtClinicCode, typed);
        QTest::mouseClick(tab->OptSyubetu[0], Qt::LeftButton);
        QCOMPARE(tab->TxtClinicCode->text(), shown);
        // The category S is stored in either case, and taken decides just the number before it:
        // "654321/S" for the accepted rows, "123456/S" for the five digits.
        QCOMPARE(storedCategory(), (taken ? shown : kMember) + QStringLiteral("/S"));
        // Put together by hand because archiveName() has the number 123456 built in.
        const QString name = QStringLiteral("S_") + shown + m_clock->current.toString(QStringLiteral("_yyyyMMdd_HHmm_"))
            + QStringLiteral("Kolm-DB.zip");
        QCOMPARE(tab->LblUploadKolmDBName->text(), taken ? joinPath(outputFolder(), name) : QString());
    }

    // Case 1 complete, case 2 without answers, the samples never checked.
    void archiveCheckLog()
    {
        addPatient(1);
        addPatient(2);
        storeComplete(1);
        // Sets the category in the shared object, which spares the click on an option. It has to
        // happen before the window opens.
        gClinicCode->szClinicCodeSub = QStringLiteral("S");
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdUploadKolmDB, Qt::LeftButton);
        const QString log = joinPath(gDataFolder, QStringLiteral("Log_Error.txt"));
        // The log is in code page 932 with CR LF line ends, so the bytes are compared and not
        // decoded text. Case 1 leaves no line in it.
        QCOMPARE(readFile(log), encodeCp932(QStringLiteral("患者番号:2  追加情報が入力されていません。\r\n")));
        // Said by the program itself, not left to the desktop's editor.
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(messages(),
            QStringList {QStringLiteral("追加情報の確認|追加情報に次の問題があるため、ファイル作成はできません。\r\n\r\n"
                                        "患者番号:2  追加情報が入力されていません。\r\n\r\nログファイル: ")
                + log});
        QVERIFY(!QFileInfo::exists(outputFolder()));
        // The button is usable again after the refusal, so the member can complete the answers and
        // press it a second time.
        QVERIFY(tab->CmdUploadKolmDB->isEnabled());
        // The connection used for the check is closed again. The cast is there because QCOMPARE
        // wants the same type on both sides.
        QCOMPARE(gConnState.open, qint16(0));
    }

    void archiveCheckBox_data()
    {
        // Both rows expect the same box. The opener's presence changes only whether a call to it
        // would succeed, and the case shows that none is made.
        QTest::addColumn<bool>("opener"); // a desktop opener on PATH
        QTest::newRow("with an opener") << true;
        QTest::newRow("without an opener") << false;
    }

    // The problems come in the program's own box, whatever the desktop could
    // open: the first twenty lines, the rest counted, and where the log lies.
    void archiveCheckBox()
    {
        QFETCH(bool, opener);
        QTemporaryDir bin;
        // The xdg-open script writes its first argument into this file, so the file exists only
        // when something was opened.
        const QString ran = bin.filePath(QStringLiteral("ran"));
        if (opener) {
            writeFile(bin.filePath(QStringLiteral("xdg-open")),
                "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(ran) + "'\n", true);
        }
        const QByteArray path = qgetenv("PATH");
        // PATH is reduced to the temporary folder. With no script in it the desktop's real opener
        // cannot be found either, which makes the second row hold on any machine.
        qputenv("PATH", QFile::encodeName(bin.path()));
        // The guard also runs when a check returns early. Without it later cases would start with
        // this PATH and not find the system's archiver.
        auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        setShellOpenHandler(nullptr); // the desktop's own opener, as on the user's machine
        // Of 22 patients only the first gets answers, which leaves 21 problems: patients 2 to 21
        // fill the twenty lines of the box and patient 22 becomes the "ほか 1 件".
        for (int patient = 1; patient <= 22; ++patient)
            addPatient(patient);
        storeComplete(1);
        gClinicCode->szClinicCodeSub = QStringLiteral("S");
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdUploadKolmDB, Qt::LeftButton);
        // Lets anything the click queued run first, so an opener started from the event loop would
        // have left its mark before the check.
        QCoreApplication::processEvents();
        const QString log = joinPath(gDataFolder, QStringLiteral("Log_Error.txt"));
        QVERIFY(!QFile::exists(ran));
        QStringList lines;
        for (int patient = 2; patient <= 21; ++patient)
            lines << QStringLiteral("患者番号:%1  追加情報が入力されていません。").arg(patient);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("追加情報の確認"));
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QCOMPARE(m_prompt->last().text,
            QStringLiteral("追加情報に次の問題があるため、ファイル作成はできません。\r\n\r\n") + lines.join(kCrLf)
                + QStringLiteral("\r\nほか 1 件\r\n\r\nログファイル: ") + log);
        // Only the start of the log is compared; the limit of twenty lines belongs to the box.
        QVERIFY(readFile(log).startsWith(encodeCp932(lines.first() + kCrLf)));
        QVERIFY(!QFileInfo::exists(outputFolder()));
        QVERIFY(tab->CmdUploadKolmDB->isEnabled());
    }

    void archiveBuild()
    {
        addPatient(1);
        storeComplete(1);
        // With a category set and one complete case nothing stops the build, so this case goes
        // through all its steps.
        gClinicCode->szClinicCodeSub = QStringLiteral("S");
        // What a build killed on another day left: the database copy being
        // written and the archive being built.
        QVERIFY(QDir().mkpath(outputFolder()));
        // Both names carry 2024-05-31, so they are not the names this build would use and
        // overwrite by itself. Their removal has to be a step of its own.
        const QString staleCopy = joinPath(gDataFolder, QStringLiteral(".S_123456_20240531_1700_Kolm-DB.MDB.copying"));
        const QString staleZip
            = joinPath(outputFolder(), QStringLiteral(".S_123456_20240531_1700_Kolm-DB.zip.building"));
        writeFile(staleCopy, "cut off");
        writeFile(staleZip, "cut off");
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdUploadKolmDB, Qt::LeftButton);
        // A single box is expected, so removing the leftovers is not reported to the member.
        QCOMPARE(messages(), QStringList {QStringLiteral("完了|ファイル作成が完了しました。")});
        QVERIFY(!QFileInfo::exists(staleCopy));
        const QString zip = joinPath(outputFolder(), archiveName() + ".zip");
        const QString copy = joinPath(gDataFolder, archiveName() + ".MDB");
        QVERIFY(QFile::exists(zip));
        // The copy holds patient data, so only its owner may read or write it. Qt reports the
        // rights of the owner and of the current user separately, and the process is both, hence
        // four flags for two rights.
        QCOMPARE(QFile::permissions(copy),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Hidden files are listed too, so this also proves that the stale .building archive is
        // gone and that the new build left none.
        QCOMPARE(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden), QStringList {archiveName() + ".zip"});
        // The log is rewritten empty when every case is complete.
        QCOMPARE(readFile(joinPath(gDataFolder, QStringLiteral("Log_Error.txt"))), QByteArray());

        QByteArray listing;
        // Listing needs no password: the file name inside is readable without it, while the
        // content is encrypted.
        QCOMPARE(sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), zip}, QByteArray(), &listing), 0);
        QVERIFY(listing.contains("Method = AES-256"));
        QVERIFY(listing.contains("Path = " + QFile::encodeName(archiveName() + ".MDB")));
        // The right password passes the archiver's own test and one that differs in its last
        // letter fails. The first call also shows that the archiver runs at all, which gives the
        // failure of the second its meaning.
        QCOMPARE(sevenZip({QStringLiteral("t"), zip}, "RWV7315XN\n"), 0);
        QVERIFY(sevenZip({QStringLiteral("t"), zip}, "RWV7315XM\n") != 0);
        QTemporaryDir out;
        QCOMPARE(sevenZip({QStringLiteral("x"), QStringLiteral("-o") + out.path(), zip}, "RWV7315XN\n"), 0);
        // The unpacked file equals the copy in the data folder byte for byte, so the archive was
        // made from the finished copy.
        QCOMPARE(readFile(joinPath(out.path(), archiveName() + ".MDB")), readFile(copy));
        QVERIFY(tab->CmdUploadKolmDB->isEnabled() && w->CmdEnd->isEnabled() && w->CmdLogKolmDB->isEnabled());
    }

    void archiveRefusesNumber()
    {
        addPatient(1);
        storeComplete(1);
        gClinicCode->szClinicCodeSub = QStringLiteral("S");
        DFrmImport *w = openTool(0, 1);
        SubmitTab *tab = SubmitTab::of(*w);
        // The number becomes part of file names, where "../x" would lead out of the folder. The
        // case is otherwise complete, so the number is the one reason left to refuse.
        typeInto(tab->TxtClinicCode, QStringLiteral("../x"));
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdUploadKolmDB, Qt::LeftButton);
        QCOMPARE(messages(), QStringList {QStringLiteral("エラー|会員番号を正しく入力してください。")});
        QVERIFY(!QFileInfo::exists(outputFolder()));
    }

    void archiveFailingArchiver_data()
    {
        // Each script stands for another way to fail: an error code, success without a file, and a
        // file followed by an error code. The second shows that an exit code of 0 is not enough
        // for the build to count as done.
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("fails") << QByteArray("#!/bin/sh\nexit 2\n");
        QTest::newRow("writes nothing") << QByteArray("#!/bin/sh\nexit 0\n");
        // The loop moves each argument through prev into last, so it ends with the last but one:
        // for "a b c" that is b. The script writes its half archive there and then fails.
        QTest::newRow("writes, then fails") << QByteArray("#!/bin/sh\nfor a; do last=\"$prev\"; prev=\"$a\"; done\n"
                                                          "echo half > \"$last\"\nexit 1\n");
    }

    // A same-minute archive is replaced only by a finished one.
    void archiveFailingArchiver()
    {
        QFETCH(QByteArray, script);
        // The build takes an archiver that lies in the program folder, so this script runs in
        // place of the system's. It has to be there before the button is pressed.
        writeFile(m_folder->file(QStringLiteral("\\7za")), script, true);
        gClinicCode->szClinicCodeSub = QStringLiteral("S");
        QDir().mkpath(outputFolder());
        const QString zip = joinPath(outputFolder(), archiveName() + ".zip");
        // An archive of the same minute has the very name the new one would get. Its content tells
        // whether it was touched.
        writeFile(zip, "earlier");
        DFrmImport *w = openTool(0, 1);
        m_prompt->shown.clear();
        QTest::mouseClick(SubmitTab::of(*w)->CmdUploadKolmDB, Qt::LeftButton);
        QCOMPARE(messages(), QStringList {QStringLiteral("エラー|ファイル作成ができませんでした。")});
        QCOMPARE(readFile(zip), QByteArray("earlier"));
        // Hidden files are included, so half an archive under its working name would show up here.
        QCOMPARE(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden), QStringList {archiveName() + ".zip"});
        // The database copy is made before the archiver starts and stays in the data folder when
        // that fails.
        QVERIFY(QFile::exists(joinPath(gDataFolder, archiveName() + ".MDB")));
    }

    // ---- Version-up launcher and contact data ------------------------------------------

    void contactData()
    {
        DFrmImport *w = openTool(0, 6);
        // The start tab runs no tab change: the boxes come with the first visit.
        clickTab(w, 1);
        // The number typed on the submission tab goes into Info.txt from there, with its leading
        // blank, and is not stored in the database by this alone.
        typeInto(SubmitTab::of(*w)->TxtClinicCode, QStringLiteral(" 654321"));
        clickTab(w, 6);
        VersionUpTab *tab = VersionUpTab::of(*w);
        QVERIFY(tab->TxtClinic->text().isEmpty());
        typeInto(tab->TxtClinic, QStringLiteral(" 翠嶺歯科"));
        typeInto(tab->TxtTanto, QStringLiteral("山田"));
        m_prompt->shown.clear();
        // The mail box is empty, so the click warns and does not end the program. It still writes
        // Info.txt and the row, so what was typed is kept.
        QTest::mouseClick(tab->CmdVersionUp, Qt::LeftButton);
        QCOMPARE(messages(), QStringList {QStringLiteral("未入力|入力項目に空欄があります。入力してください。")});
        QCOMPARE(m_ended, 0);
        // The blanks before the number and the clinic are those that were typed, while the
        // contact's name has none. The mail line is there although it is empty.
        const QByteArray expected
            = encodeCp932(QStringLiteral("会員番号      ： 654321\r\n病院名        ： 翠嶺歯科\r\n"
                                         "担当者名      ：山田\r\n担当者のE-mail：\r\n"));
        QCOMPARE(readFile(m_folder->file(QStringLiteral("\\Info.txt"))), expected);
        QMap<qint32, QStringList> rows = tImageRows();
        // The contact data lives in one row with ID 0. It has the same key after the second store,
        // so the row is replaced and none is added.
        QCOMPARE(rows.keys(), QList<qint32> {0});
        QCOMPARE(tImageColumn(rows[0], QStringLiteral("ImgPath1")), QStringLiteral(" 翠嶺歯科"));
        QCOMPARE(tImageColumn(rows[0], QStringLiteral("ImgPath3")), QString());

        // Closing on the tab stores the boxes; the next visit shows them.
        typeInto(tab->TxtMail, QStringLiteral("a@b.jp"));
        // No button of the tab is pressed for this change. Closing the window is what stores the
        // address and writes Info.txt anew.
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        rows = tImageRows();
        QCOMPARE(rows.keys(), QList<qint32> {0});
        QCOMPARE(tImageColumn(rows[0], QStringLiteral("ImgPath3")), QStringLiteral("a@b.jp"));
        QVERIFY(readFile(m_folder->file(QStringLiteral("\\Info.txt"))).endsWith("a@b.jp\r\n"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Opens on another tab and then clicks over, because a window that starts on tab 6 would
        // leave the boxes empty.
        w = openTool(0, 1);
        clickTab(w, 6);
        QCOMPARE(VersionUpTab::of(*w)->TxtMail->text(), QStringLiteral("a@b.jp"));
    }

    // The warning on an empty contact box through the program's own box, a
    // Space typed on it and on the window behind: a warning is not closed by
    // a space, Enter closes it, and the space presses nothing after it.
    void emptyContactWarningTakesNoSpace()
    {
        // The mail box is left empty on purpose, as that brings up the warning.
        DFrmImport *w = openTool(0, 1);
        clickTab(w, 6);
        VersionUpTab *tab = VersionUpTab::of(*w);
        typeInto(tab->TxtClinic, QStringLiteral("clinic"));
        typeInto(tab->TxtTanto, QStringLiteral("tanto"));
        QWindow *window = w->windowHandle();
        RealMessageBoxes hand;
        // The act runs inside the box's own event loop, where a failed QVERIFY would leave just
        // the lambda. What it sees is kept in these flags and checked after the box has closed.
        bool upAfterSpace = false;
        bool goneAfterEnter = false;
        hand.acts << [&](QDialog *warning) {
            hand.key(warning, Qt::Key_Space);
            // The second space goes to the window behind, where the button that opened the warning
            // was just clicked and would react to a space.
            hand.key(window, Qt::Key_Space);
            RealMessageBoxes::settle();
            upAfterSpace = RealMessageBoxes::onTop(warning);
            hand.key(warning, Qt::Key_Return);
            goneAfterEnter = !warning->isVisible();
        };
        hand.clickOn(tab->CmdVersionUp);
        // Keys that were held back are let through before the checks. Had a space pressed the
        // button again, titles() would hold a second warning.
        RealMessageBoxes::letKeptKeysGo();

        QVERIFY(upAfterSpace);
        QVERIFY(goneAfterEnter);
        QCOMPARE(hand.titles(), QStringList {QStringLiteral("未入力")});
        QCOMPARE(hand.shown.first().text, QStringLiteral("入力項目に空欄があります。入力してください。"));
        QCOMPARE(hand.shown.first().answer, int(vbOK));
        // The record says how the box was closed. With "Return" it is certain that the earlier
        // space did not do it.
        QCOMPARE(hand.shown.first().by, QStringLiteral("Return"));
        QCOMPARE(hand.unscripted, 0);
        QCOMPARE(m_ended, 0);
        QVERIFY(w->isVisible());
        QCOMPARE(w->SSTabTool->currentIndex(), 6);
    }

    void versionUp_data()
    {
        QTest::addColumn<bool>("updater");
        QTest::newRow("updater there") << true;
        QTest::newRow("no updater yet") << false;
    }

    void versionUp()
    {
        QFETCH(bool, updater);
        // The updater is a script that creates this file, which shows that it really ran and was
        // not merely found.
        const QString marker = m_folder->file(QStringLiteral("\\started"));
        if (updater)
            writeFile(m_folder->file(QStringLiteral("\\DVKolmDBVerUp")),
                "#!/bin/sh\ntouch \"" + QFile::encodeName(marker) + "\"\n", true);
        DFrmImport *w = openTool(0, 1);
        clickTab(w, 6);
        VersionUpTab *tab = VersionUpTab::of(*w);
        typeInto(tab->TxtClinic, QStringLiteral("clinic"));
        typeInto(tab->TxtTanto, QStringLiteral("tanto"));
        typeInto(tab->TxtMail, QStringLiteral("mail"));
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdVersionUp, Qt::LeftButton);
        // The program ends only once the updater has started. Without one it reports the error and
        // stays open, so the member is not left with neither program.
        QCOMPARE(m_ended, updater ? 1 : 0);
        if (updater) {
            QVERIFY(m_prompt->shown.isEmpty());
            // The updater is a process of its own and may create the file after the click has
            // returned, so the check is repeated for a while.
            QTRY_VERIFY(QFile::exists(marker));
        } else {
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->last().title, QStringLiteral("起動エラー"));
            QVERIFY(w->isVisible());
        }
        // The contact data is stored in both rows, before it is known whether the updater can
        // start.
        QCOMPARE(tImageColumn(tImageRows()[0], QStringLiteral("ImgPath2")), QStringLiteral("tanto"));
    }

    void versionUpQuestionnaire_data()
    {
        // The answers are used in order. The first No discards the changes and the program ends;
        // Yes starts the save, and the No after it answers the question of the save's own check,
        // which stops both the save and the end.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("ended");
        QTest::newRow("not saved") << QList<int> {vbNo} << true;
        QTest::newRow("save declined at its check") << QList<int> {vbYes, vbNo} << false;
        // Esc and the box's close leave the question standing.
        QTest::newRow("Esc, ×, not saved") << QList<int> {FakePrompt::Escape, FakePrompt::Escape, vbNo} << true;
        QTest::newRow("Esc, ×, save declined at its check")
            << QList<int> {FakePrompt::Escape, FakePrompt::Escape, vbYes, vbNo} << false;
    }

    // Answers of the questionnaire not yet saved are asked about before the program ends.
    void versionUpQuestionnaire()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, ended);
        writeFile(m_folder->file(QStringLiteral("\\DVKolmDBVerUp")), "#!/bin/sh\n", true);
        DFrmImport *w = openTool(5);
        // Typing a height is what makes the questionnaire count as changed. Without it the first
        // question would not come up.
        typeInto(w->TxtHeight, QStringLiteral("170"));
        clickTab(w, 6);
        VersionUpTab *tab = VersionUpTab::of(*w);
        typeInto(tab->TxtClinic, QStringLiteral("clinic"));
        typeInto(tab->TxtTanto, QStringLiteral("tanto"));
        typeInto(tab->TxtMail, QStringLiteral("mail"));
        m_prompt->shown.clear();
        m_prompt->answers.append(answers);
        QTest::mouseClick(tab->CmdVersionUp, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.first().text, QStringLiteral("追加情報が変更されています。保存しますか？"));
        // Each Escape in the row must have been refused, so the same question stood through both
        // of them. The cast matches the type of the counter.
        QCOMPARE(m_prompt->escapesRefused, int(answers.count(FakePrompt::Escape)));
        QCOMPARE(m_ended, ended ? 1 : 0);
        // The window is visible in the rows that end as well, because the end handler only counts.
        QVERIFY(w->isVisible());
    }

    // ---- Data management ---------------------------------------------------------------

    void dataLoad()
    {
        // Nothing is typed or clicked: these are the values the tab proposes by itself when the
        // window starts on it. The target number is left empty, and the backup's name has the
        // minute of the clock.
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        QCOMPARE(tab->TxtKNoFrom->text(), kMember);
        QVERIFY(tab->TxtKNoTo->text().isEmpty());
        QCOMPARE(tab->LblPathBackUp->text(), gDataFolder);
        QCOMPARE(tab->TxtFile->text(), QStringLiteral("Kolm-DB-123456_20240603_1100.MDB"));
    }

    void backup_data()
    {
        // An empty folder means the data folder, an empty name keeps the proposed one, and an
        // empty refusal means that both presses succeed. Names that start with "program" are taken
        // relative to the program folder by backup().
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        const QString same = QStringLiteral("指定エラー|コピー元とコピー先が同じです。処理を中止します。");
        const QString badName
            = QStringLiteral("指定エラー|バックアップデータを保存するファイル名を正しく入力してください。");
        const QString program
            = QStringLiteral("指定エラー|プログラムのファイルにはコピーできません。処理を中止します。");
        QTest::newRow("proposed") << QString() << QString() << QString();
        QTest::newRow("changed") << QString() << QStringLiteral("mine.MDB") << QString();
        QTest::newRow("the database itself") << QString() << QStringLiteral("Kolm-DB-123456.MDB") << same;
        // The link has another name than the database but leads to the same file, so comparing
        // paths as text would not catch it.
        QTest::newRow("a link to the database") << QString() << QStringLiteral("link.MDB") << same;
        QTest::newRow("up a folder") << QString() << QStringLiteral("../x") << badName;
        // One blank, because a truly empty name would tell backup() to keep the proposal.
        QTest::newRow("empty") << QString() << QStringLiteral(" ") << badName;
        QTest::newRow("the template") << QStringLiteral("program") << QStringLiteral("Kolm-DB_ORG.MDB") << program;
        // The name is compared without regard to case, so this spelling is refused although no
        // file with it exists here.
        QTest::newRow("the template, other case")
            << QStringLiteral("program") << QStringLiteral("kolm-db_org.mdb") << program;
        QTest::newRow("the seed") << QStringLiteral("program") << QStringLiteral("Kolm-DB.MDB") << program;
        QTest::newRow("the program") << QStringLiteral("program") << QStringLiteral("DVKolmDB") << program;
        // The folder alone is no reason to refuse: a name the program has no use for is accepted
        // beside its own files.
        QTest::newRow("a new name in the program folder")
            << QStringLiteral("program") << QStringLiteral("mine.MDB") << QString();
        // Names the programs act on at their next start or build, there or not.
        QTest::newRow("the version-up journal")
            << QStringLiteral("program") << QStringLiteral("DVKolmDBVerUp.journal") << program;
        QTest::newRow("the archiver") << QStringLiteral("program") << QStringLiteral("7za") << program;
        QTest::newRow("a new sound") << QStringLiteral("program/wave") << QStringLiteral("a.wav") << program;
        QTest::newRow("a database name among the pictures")
            << QStringLiteral("program/BMP") << QStringLiteral("mine.MDB") << QString();
        // The database engine deletes files of these names beside a database.
        QTest::newRow("the engine's journal") << QString() << QStringLiteral("Kolm-DB-123456.MDB-journal") << program;
        QTest::newRow("the engine's write-ahead log, upper case")
            << QString() << QStringLiteral("Kolm-DB-123456.MDB-WAL") << program;
        // The ending decides here, not the database in front of it: no mine.MDB exists in this
        // case.
        QTest::newRow("the engine's shared memory") << QString() << QStringLiteral("mine.MDB-shm") << program;
    }

    // A backup never replaces a file: pressed twice in one minute, the second
    // copy takes the next free name. The program's own files and the
    // database itself are refused.
    void backup()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const QStringList programFiles
            = {QStringLiteral("Kolm-DB_ORG.MDB"), QStringLiteral("Kolm-DB.MDB"), QStringLiteral("DVKolmDB")};
        // The three files get different contents, so a refused copy that still wrote into one of
        // them would change the list of digests.
        for (const QString &file : programFiles)
            writeFile(m_folder->file(QStringLiteral("\\") + file), "program file " + file.toUtf8(), true);
        QVERIFY(QFile::link(m_db, joinPath(gDataFolder, QStringLiteral("link.MDB"))));
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        // "program" has seven letters, so mid(7) leaves "/wave" of "program/wave" and nothing of
        // "program", which then means the program folder itself.
        const QString backupFolder = folder.isEmpty() ? gDataFolder : joinPath(m_folder->path(), folder.mid(7));
        QVERIFY(QDir().mkpath(backupFolder));
        if (!folder.isEmpty()) {
            // The script acts for the member in the folder dialog. It picks a made-up file name
            // inside the folder, and the label checked below shows that the folder part is what
            // the tab keeps.
            m_prompt->dialogScripts << [backupFolder](QDialog &dialog) {
                static_cast<QFileDialog &>(dialog).selectFile(
                    joinPath(backupFolder, QStringLiteral("バックアップフォルダ")));
                return int(QDialog::Accepted);
            };
            QTest::mouseClick(tab->CmdPathBackUp, Qt::LeftButton);
            QCOMPARE(tab->LblPathBackUp->text(), backupFolder);
        }
        if (!name.isEmpty())
            tab->TxtFile->setText(name);
        const QString target = joinPath(backupFolder, tab->TxtFile->text());
        // Taken after the window has opened and the folder is chosen, so files written by those
        // steps do not count as changes made by the backup.
        const QStringList before = everyFile(m_folder->path());
        const QByteArray database = readFile(m_db);
        m_prompt->shown.clear();
        // Two presses within the same minute of the clock meet the same proposed name, which is
        // what makes the second copy look for a free one.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(tab->CmdBackUp, Qt::LeftButton);
        QCOMPARE(readFile(m_db), database);
        if (!refusal.isEmpty()) {
            // Both presses are refused with the same words, and the comparison of all files shows
            // that neither left anything behind.
            QCOMPARE(messages(), QStringList({refusal, refusal}));
            QVERIFY(tab->LblResultBackUp->text().isEmpty());
            QCOMPARE(everyFile(m_folder->path()), before);
            return;
        }
        QVERIFY(m_prompt->shown.isEmpty());
        // Cuts the four characters of ".MDB" and puts the number before it, so mine.MDB is
        // followed by mine_2.MDB. The labels name the second copy, as they describe the last
        // press.
        const QString second = target.left(target.size() - 4) + QStringLiteral("_2.MDB");
        QCOMPARE(tab->LblResultBackUp->text(), QStringLiteral("バックアップ結果"));
        QCOMPARE(tab->LblSrcBackUp->text(), QStringLiteral("コピー元：") + m_db);
        QCOMPARE(tab->LblDesBackUp->text(), QStringLiteral("コピー先：") + second);
        for (const QString &copy : {target, second}) {
            // Integrity and rows are compared and not bytes: a copy is right when it is sound and
            // holds the same data.
            QCOMPARE(integrityCheck(copy), QStringLiteral("ok"));
            QCOMPARE(everyRow(copy), everyRow(m_db));
        }
    }

    // The member's file found damaged at start is copied as it stands, under
    // a name and with a message that say so; a restore over it keeps such a
    // copy as its safety copy.
    void backupDamaged()
    {
        const QString backup = m_folder->file(QStringLiteral("\\good.MDB"));
        const QByteArray damaged = damageFileInUse(backup);
        QVERIFY(!damaged.isEmpty());
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdBackUp, Qt::LeftButton);
        const QString copy = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100_DAMAGED.MDB"));
        // A byte comparison fits here, because a damaged file cannot be relied on to give its
        // rows.
        QCOMPARE(readFile(copy), damaged);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("破損ファイルのコピー"));
        QVERIFY(m_prompt->last().text.startsWith(QStringLiteral("使用中のファイルは破損しているため")));
        QVERIFY(m_prompt->last().text.endsWith(QStringLiteral("コピー先：") + copy));
        QCOMPARE(tab->LblResultBackUp->text(), QStringLiteral("バックアップ結果（破損したファイルのコピー）"));
        QCOMPARE(tab->LblDesBackUp->text(), QStringLiteral("コピー先：") + copy);

        tab->LblPathRestore->setText(backup);
        // The first answer agrees to the restore, the second closes a further box that this
        // restore shows.
        m_prompt->answers << vbYes << vbOK;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        // The backup above took the name ending in _DAMAGED within the same minute, so the safety
        // copy gets _2. Both are compared below to show that neither replaced the other.
        const QString safety = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100_DAMAGED_2.MDB"));
        QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
        QCOMPARE(tab->LblDesRestoreBackup->text(), QStringLiteral("復元先バックアップ：") + safety);
        QCOMPARE(readFile(safety), damaged);
        QCOMPARE(readFile(copy), damaged);
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
    }

    // The safety copy of a damaged file, a byte copy, is on the disk before
    // the restore replaces the file in use; when it cannot be, the restore
    // stops with the file in use as it was and no copy that might not last.
    void restoreDamagedSafetyNotOnDisk()
    {
        const QString backup = m_folder->file(QStringLiteral("\\good.MDB"));
        const QByteArray damaged = damageFileInUse(backup);
        QVERIFY(!damaged.isEmpty());
        const QString safety = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100_DAMAGED.MDB"));
        int seen = 0;
        // Reports an I/O error for the safety copy alone; other paths get 0 and are synced as
        // usual. The counter goes up only when the path matches, as && stops before it otherwise.
        setDiskSyncFault([&](const QString &path) { return path == safety && ++seen ? EIO : 0; });
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        tab->LblPathRestore->setText(backup);
        m_prompt->shown.clear();
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        // One attempt was made for that file and its failure was final.
        QCOMPARE(seen, 1);
        // The boxes are the question and the error. The second names the file that could not be
        // written.
        QCOMPARE(m_prompt->shown.size(), 2);
        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("ディスクへの書き込みでエラーが発生しました。\r\n\r\n") + safety));
        QVERIFY(tab->LblResultRestore->text().isEmpty());
        QVERIFY(tab->LblDesRestoreBackup->text().isEmpty());
        QCOMPARE(readFile(m_db), damaged);
        // The unsynced copy is taken away again, so no file stays that looks like a usable safety
        // copy.
        QVERIFY(!QFileInfo::exists(safety));
    }

    void restore_data()
    {
        // The source is a keyword that restore() turns into a path. Only "backup" succeeds; an
        // empty refusal in another row means that its message is not compared.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("backup") << QStringLiteral("backup") << QString();
        QTest::newRow("the database itself")
            << QStringLiteral("database") << QStringLiteral("指定エラー|復元元と復元先が同じです。処理を中止します。");
        // The safety copy of the file in use would get this very name. Restoring from it in the
        // same minute would mean using one file as source and as safety copy at once.
        QTest::newRow("this minute's safety copy")
            << QStringLiteral("safety")
            << QStringLiteral(
                   "再実行|"
                   "復元元とバックアップが同じです。処理を中止します。\r\n\r\n１分以上経過後に再度実行してください。");
        QTest::newRow("the database through a link") << QStringLiteral(
            "database link") << QStringLiteral("指定エラー|復元元と復元先が同じです。処理を中止します。");
        QTest::newRow("this minute's safety copy through a link")
            << QStringLiteral("safety link")
            << QStringLiteral(
                   "再実行|"
                   "復元元とバックアップが同じです。処理を中止します。\r\n\r\n１分以上経過後に再度実行してください。");
        QTest::newRow("missing") << QStringLiteral("missing")
                                 << QStringLiteral("指定エラー|復元元のファイルが見つかりません。処理を中止します。");
        QTest::newRow("no database")
            << QStringLiteral("text")
            << QStringLiteral(
                   "ファイルエラー|選択されたファイルはデータベースとして使用できません。処理を中止します。");
        QTest::newRow("safety copy fails") << QStringLiteral("failing") << QString();
        // Listed beside the program, and member databases to look at; but
        // neither holds the member's data.
        const QString program = QStringLiteral(
            "指定エラー|選択されたファイルはプログラムのファイルのため、復元には使用できません。処理を中止します。");
        QTest::newRow("the template") << QStringLiteral("Kolm-DB_ORG.MDB") << program;
        QTest::newRow("the program's own database") << QStringLiteral("Kolm-DB.MDB") << program;
    }

    void restore()
    {
        QFETCH(QString, source);
        QFETCH(QString, refusal);
        const QString backupFolder = m_folder->file(QStringLiteral("\\backups"));
        QDir().mkpath(backupFolder);
        // The folder the member chose for backups earlier.
        writeFile(joinPath(gDataFolder, QStringLiteral("Kolm.INI")), "BackUpPath=" + backupFolder.toUtf8() + "\r\n");
        // The backup is made before patient 7 is added. That patient marks the newer state: it
        // must be in the safety copy and gone from the restored database.
        const QString backup = joinPath(backupFolder, QStringLiteral("Kolm-DB-123456_20240101_0900.MDB"));
        QVERIFY(CopyDatabase(m_db, backup));
        addPatient(7); // the database moves on after the backup
        const QByteArray database = readFile(m_db);
        const QStringList rows = everyRow(m_db);
        const QString safety = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100.MDB"));
        QString chosen = backup;
        if (source == QStringLiteral("database")) {
            chosen = m_db;
        } else if (source == QStringLiteral("safety")) {
            // The file is filled from the backup, which differs from the database in use. Its rows
            // can therefore show later whether a safety copy was written over it.
            QVERIFY(QFile::copy(backup, safety));
            chosen = safety;
        } else if (source == QStringLiteral("database link")) {
            chosen = joinPath(backupFolder, QStringLiteral("database.MDB"));
            QVERIFY(QFile::link(m_db, chosen));
        } else if (source == QStringLiteral("safety link")) {
            QVERIFY(QFile::copy(backup, safety));
            chosen = joinPath(backupFolder, QStringLiteral("safety.MDB"));
            QVERIFY(QFile::link(safety, chosen));
        } else if (source == QStringLiteral("missing")) {
            chosen = joinPath(backupFolder, QStringLiteral("gone.MDB"));
        } else if (source == QStringLiteral("text")) {
            chosen = joinPath(backupFolder, QStringLiteral("notes.MDB"));
            writeFile(chosen, "not a database");
        } else if (source.startsWith(QStringLiteral("Kolm-DB"))) {
            // Both program databases are copies of the template, so they open as proper databases
            // and are refused for what they are, not for being unreadable.
            chosen = m_folder->file(QStringLiteral("\\") + source);
            QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), chosen));
        } else if (source == QStringLiteral("failing")) {
            // The probe throws whenever the copy reaches one of its stages, so the safety copy
            // cannot be finished. The file in use must then stay as it is.
            setDatabaseFileProbe(
                [](DatabaseFileStage, const QString &) { throw DbError(28, QStringLiteral("disk full")); });
        }
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        // A file that does not exist cannot be picked in the dialog, so the label is set as if the
        // file had been removed after the choice.
        if (source == QStringLiteral("missing")) {
            tab->LblPathRestore->setText(chosen); // chosen, then removed
        } else {
            QString shownFolder;
            m_prompt->dialogScripts << [chosen, &shownFolder](QDialog &dialog) {
                auto &files = static_cast<QFileDialog &>(dialog);
                // Read before selectFile(), which moves the dialog to the chosen file's folder. It
                // shows that the dialog opened in the folder from Kolm.INI.
                shownFolder = files.directory().absolutePath();
                files.selectFile(chosen);
                return int(QDialog::Accepted);
            };
            QTest::mouseClick(tab->CmdPathRestore, Qt::LeftButton);
            QCOMPARE(shownFolder, backupFolder);
            QCOMPARE(tab->LblPathRestore->text(), chosen);
        }
        m_prompt->shown.clear();
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        // The question comes first even when the source is refused afterwards. It is taken off the
        // list so that what remains is the refusal alone.
        QCOMPARE(m_prompt->shown.first().title, QStringLiteral("復元確認"));
        m_prompt->shown.removeFirst();
        if (source != QStringLiteral("backup")) {
            if (!refusal.isEmpty())
                QCOMPARE(messages(), QStringList {refusal});
            QCOMPARE(readFile(m_db), database);
            // A refused or failed restore leaves no new safety copy; the file is there only in the
            // rows that made it themselves.
            QCOMPARE(QFile::exists(safety), source.startsWith(QStringLiteral("safety")));
            if (QFile::exists(safety))
                QCOMPARE(everyRow(safety), everyRow(backup));
            QVERIFY(tab->LblDesRestoreBackup->text().isEmpty());
            return;
        }
        QVERIFY(m_prompt->shown.isEmpty());
        // The safety copy has the rows from just before the restore, patient 7 included.
        QCOMPARE(everyRow(safety), rows);
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        auto conn = openDb();
        QVERIFY(conn->openRecordset(QStringLiteral("SELECT ID FROM TPatient WHERE ID=7"))->eof());
        QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
        QCOMPARE(tab->LblSrcRestore->text(), QStringLiteral("復元元：") + backup);
        QCOMPARE(tab->LblDesRestore->text(), QStringLiteral("復元先：") + m_db);
        QCOMPARE(tab->LblDesRestoreBackup->text(), QStringLiteral("復元先バックアップ：") + safety);
    }

    void restoreQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Esc, ×, はい") << int(vbYes);
        QTest::newRow("Esc, ×, いいえ") << int(vbNo);
    }

    // Esc and the box's close do not answer the restore's question: it
    // stays until a button answers, and only はい replaces the data.
    void restoreQuestion()
    {
        QFETCH(int, answer);
        const QString backup = m_folder->file(QStringLiteral("\\Kolm-DB-123456_20240101_0900.MDB"));
        QVERIFY(CopyDatabase(m_db, backup));
        addPatient(7);
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        tab->LblPathRestore->setText(backup);
        m_prompt->shown.clear();
        // Both Escapes come before the button's answer. They must be refused and the question must
        // stay, or the last answer would go unused.
        m_prompt->answers << FakePrompt::Escape << FakePrompt::Escape << answer;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.first().title, QStringLiteral("復元確認"));
        QCOMPARE(m_prompt->shown.first().buttons(), int(vbYesNo));
        QCOMPARE(m_prompt->escapesRefused, 2);
        auto conn = openDb();
        // eof() is true when patient 7 is gone, which means the backup has replaced the data. This
        // must be so for Yes and not for No.
        QCOMPARE(conn->openRecordset(QStringLiteral("SELECT ID FROM TPatient WHERE ID=7"))->eof(), answer == vbYes);
    }

    // The restore's question through the program's own box, a Space typed
    // on it and on the window behind, then いいえ: a space answers no question
    // and presses no 復元実行 once the box is gone; the member file stays as
    // it was, byte for byte.
    void restoreDeclinedTakesNoSpace()
    {
        const QString backup = m_folder->file(QStringLiteral("\\Kolm-DB-123456_20240101_0900.MDB"));
        QVERIFY(CopyDatabase(m_db, backup));
        addPatient(7); // the database moves on after the backup
        // Bytes are compared here because nothing may write to the file at all, not even a change
        // that leaves the rows the same.
        const QByteArray before = readFile(m_db);
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        tab->LblPathRestore->setText(backup);
        QWindow *window = w->windowHandle();
        RealMessageBoxes hand;
        bool questionOnTop = false;
        hand.acts << [&](QDialog *question) {
            hand.key(question, Qt::Key_Space);
            // The restore button had the click, so a space that reached the window behind would
            // press it and ask again. titles() would then show the question twice.
            hand.key(window, Qt::Key_Space);
            RealMessageBoxes::settle();
            questionOnTop = RealMessageBoxes::onTop(question);
            hand.click(question, vbNo);
        };
        hand.clickOn(tab->CmdRestore);
        RealMessageBoxes::letKeptKeysGo();

        QVERIFY(questionOnTop);
        QCOMPARE(hand.titles(), QStringList {QStringLiteral("復元確認")});
        QCOMPARE(hand.shown.first().answer, int(vbNo));
        QCOMPARE(hand.shown.first().by, QStringLiteral("click"));
        QCOMPARE(hand.unscripted, 0);
        QCOMPARE(readFile(m_db), before);
        // A safety copy would have 20240603 in its name and match. The backup does not, as it lies
        // in the program folder and not in the data folder.
        QVERIFY(QDir(gDataFolder).entryList({QStringLiteral("*_2024*")}, QDir::Files).isEmpty()); // no safety copy
        QVERIFY(tab->LblResultRestore->text().isEmpty());
        QVERIFY(w->isVisible());
    }

    // A member database of the Windows program is restored as it stands and
    // taken over at the next start.
    void restoreAccess()
    {
        // The take-over builds the new file from the template beside the program.
        const QString templateFile = m_folder->file(QStringLiteral("\\Kolm-DB_ORG.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), templateFile));
        // QFile::copy() carries over the rights of its source, which may be read-only. The owner's
        // write right is set so that the copy can be worked on.
        QFile::setPermissions(templateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gOrgDataSource = DbConnection::dataSourceText(templateFile);
        const QString ours = m_folder->file(QStringLiteral("\\ours.MDB"));
        QVERIFY(QFile::copy(m_db, ours));
        QFile::setPermissions(ours, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Patient 7 exists only in this file, so finding it at the end proves that the data came
        // through both the restore and the take-over.
        QVERIFY(makeSqliteFile(ours, {QStringLiteral("INSERT INTO TPatient (ID) VALUES (7)")}));
        const QString access = m_folder->file(QStringLiteral("\\windows.MDB"));
        makeAccessStandIn(ours, access);
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        tab->LblPathRestore->setText(access);
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
        // The restore copies the file without converting it, so the file in use is in the Access
        // format until the take-over has run.
        QVERIFY(isAccessFile(m_db));
        // Called directly to stand for the next start. The result is kept first so that a failure
        // can print the boxes that were shown.
        const bool takenOver = TakeOverAccessFile();
        QVERIFY2(takenOver, qPrintable(messages().join(QLatin1Char('\n'))));
        QVERIFY(!isAccessFile(m_db));
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        auto conn = openDb();
        QVERIFY(!conn->openRecordset(QStringLiteral("SELECT ID FROM TPatient WHERE ID=7"))->eof());
    }

    // A backup made under a temporary number, changed since: restored, the
    // cases are the backup's and the member number is the member's, on the
    // tabs and in the file, so that the submission is named for this member.
    void restoreBackupOfEarlierNumber()
    {
        const QString backupFolder = m_folder->file(QStringLiteral("\\backups"));
        QDir().mkpath(backupFolder);
        const QString backup = joinPath(backupFolder, QStringLiteral("Kolm-DB-111111_20240101_0900.MDB"));
        // Patient 7 is in the backup and patient 8 is added after it, so the two tell which state
        // a file is in.
        addPatient(7);
        QVERIFY(CopyDatabase(m_db, backup));
        // Gives the copy another number and category H. The rows are read after this change, as
        // they are what the restore starts from.
        QVERIFY(makeSqliteFile(
            backup, {QStringLiteral("UPDATE TClinicCode SET ClinicCode='111111', ClinicCodeSub='H' WHERE ID=0")}));
        const QStringList backupRows = everyRow(backup);
        addPatient(8); // the database moves on after the backup
        const QStringList rows = everyRow(m_db);
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        tab->LblPathRestore->setText(backup);
        m_prompt->shown.clear();
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);

        QCOMPARE(messages().size(), 1); // the question only
        QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
        // Only the number is put back to the member's; the category H is the backup's.
        QCOMPARE(storedCategory(), QStringLiteral("123456/H"));
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        const QStringList restored = everyRow(m_db);
        QCOMPARE(restored.size(), backupRows.size());
        // The old number must not be left in any row, and the count above shows that no row was
        // lost or added by changing it.
        QCOMPARE(restored.filter(QStringLiteral("111111")), QStringList());
        // Rows without the old number have to come back unchanged. Those with it are skipped,
        // since they differ on purpose.
        for (const QString &row : backupRows) {
            if (!row.contains(QStringLiteral("111111")))
                QVERIFY2(restored.contains(row), qPrintable(row));
        }
        auto conn = openDb();
        QVERIFY(!conn->openRecordset(QStringLiteral("SELECT ID FROM TPatient WHERE ID=7"))->eof());
        QVERIFY(conn->openRecordset(QStringLiteral("SELECT ID FROM TPatient WHERE ID=8"))->eof());
        conn.reset();
        // The backup and the safety copy are as they were made.
        QCOMPARE(everyRow(backup), backupRows);
        QCOMPARE(everyRow(joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100.MDB"))), rows);
        // Visiting the tabs again reads the number as the window sees it after the restore,
        // without closing it.
        clickTab(w, 1);
        QCOMPARE(SubmitTab::of(*w)->TxtClinicCode->text(), kMember);
        clickTab(w, 3);
        QCOMPARE(tab->TxtKNoFrom->text(), kMember);
    }

    // Refused this minute, the same restore works a minute later.
    void restoreNextMinute()
    {
        // This is the name the restore would give its safety copy at 11:00, so the first attempt
        // is refused. At 11:01 the safety copy becomes ..._1101.MDB and no longer meets the
        // source.
        const QString safety = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100.MDB"));
        QVERIFY(CopyDatabase(m_db, safety));
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        tab->LblPathRestore->setText(safety);
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        QVERIFY(tab->LblResultRestore->text().isEmpty());
        m_clock->current = m_clock->current.addSecs(60);
        // Each press asks its question again, so a second answer is needed.
        m_prompt->answers << vbYes;
        QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
        QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
        QVERIFY(QFile::exists(joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1101.MDB"))));
    }

    // Two restores and a backup in one minute each keep what was there: the
    // data from before the first restore is still in its safety copy. What a
    // restore cut off on another day left behind is gone.
    void restoreTwiceInAMinute()
    {
        const QString stale = joinPath(gDataFolder, QStringLiteral(".Kolm-DB-123456_20240531_1700.MDB.copying"));
        writeFile(stale, "the whole database, cut off");
        const QString backupFolder = m_folder->file(QStringLiteral("\\backups"));
        QDir().mkpath(backupFolder);
        // Three states are built: older has neither patient, newer has 7, and the database in use
        // has 7 and 8. Each restore and each safety copy can be told by its rows.
        const QString older = joinPath(backupFolder, QStringLiteral("older.MDB"));
        QVERIFY(CopyDatabase(m_db, older));
        addPatient(7);
        const QString newer = joinPath(backupFolder, QStringLiteral("newer.MDB"));
        QVERIFY(CopyDatabase(m_db, newer));
        addPatient(8);
        const QStringList original = everyRow(m_db);
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        const QString safety = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100.MDB"));
        const QString second = joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100_2.MDB"));
        const QStringList safeties {safety, second};
        // Newer is restored first, so the first safety copy gets the original rows. Older comes
        // second, and its safety copy gets the rows of newer.
        const QStringList sources {newer, older};
        for (int i = 0; i < 2; ++i) {
            tab->LblPathRestore->setText(sources.at(i));
            m_prompt->answers << vbYes;
            QTest::mouseClick(tab->CmdRestore, Qt::LeftButton);
            QCOMPARE(tab->LblResultRestore->text(), QStringLiteral("復元結果"));
            // The result label reads the same after both rounds. The safety copy's name, with and
            // without _2, shows that the second restore really ran.
            QCOMPARE(tab->LblDesRestoreBackup->text(), QStringLiteral("復元先バックアップ：") + safeties.at(i));
        }
        QVERIFY(!QFileInfo::exists(stale));
        QCOMPARE(everyRow(safety), original);
        QCOMPARE(everyRow(second), everyRow(newer));
        QCOMPARE(everyRow(m_db), everyRow(older));
        // The tab's proposed backup of this minute leaves both alone.
        QCOMPARE(tab->TxtFile->text(), QStringLiteral("Kolm-DB-123456_20240603_1100.MDB"));
        // The proposed name and the one with _2 are taken by the safety copies, so the backup goes
        // to _3.
        QTest::mouseClick(tab->CmdBackUp, Qt::LeftButton);
        QCOMPARE(tab->LblDesBackUp->text(),
            QStringLiteral("コピー先：") + joinPath(gDataFolder, QStringLiteral("Kolm-DB-123456_20240603_1100_3.MDB")));
        QCOMPARE(everyRow(safety), original);
        QCOMPARE(everyRow(second), everyRow(newer));
    }

    void memberNumber_data()
    {
        // An empty refusal means that the change goes through; those rows all lead to the number
        // 654321.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("full-width") << QStringLiteral("６５４３２１") << QString();
        QTest::newRow("full-width with full-width blanks") << QStringLiteral("　６５４３２１　") << QString();
        QTest::newRow("five digits") << QStringLiteral("65432")
                                     << QStringLiteral("エラー|会員番号を正しく入力してください。");
        QTest::newRow("seven digits") << QStringLiteral("6543210")
                                      << QStringLiteral("エラー|会員番号を正しく入力してください。");
        QTest::newRow("a path") << QStringLiteral("../654")
                                << QStringLiteral("エラー|会員番号を正しく入力してください。");
        // The member's own number is not refused as such: its folder exists, and that is the
        // reason given.
        QTest::newRow("current") << QStringLiteral("123456")
                                 << QStringLiteral("エラー|変更後の会員番号フォルダが存在するため変更できません。");
        QTest::newRow("empty") << QStringLiteral("  ")
                               << QStringLiteral("未入力|会員番号が未入力です。入力してください。");
    }

    void memberNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        // The settings file shows what happens to the rest of the old folder: it moves along with
        // it and is not taken into the new one.
        writeFile(joinPath(gDataFolder, QStringLiteral("Kolm.INI")), "BackUpPath=/x\r\n");
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        typeInto(tab->TxtKNoTo, typed);
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        const QString newFolder = m_folder->file(QStringLiteral("\\654321"));
        if (!refusal.isEmpty()) {
            QCOMPARE(messages(), QStringList {refusal});
            QCOMPARE(m_ended, 0);
            QVERIFY(QFile::exists(m_db));
            QVERIFY(!QFileInfo::exists(newFolder));
            return;
        }
        QCOMPARE(tab->TxtKNoTo->text(), QStringLiteral("654321"));
        QCOMPARE(messages(),
            QStringList {QStringLiteral("完了|会員番号の変更が完了しました。\r\n\r\n"
                                        "プログラムを終了しますので、プログラムを再起動してください。")});
        QCOMPARE(m_ended, 1);
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("\\123456"))));
        // The old folder is kept under its number with date and time to the second. The database
        // in it still has its old file name.
        const QString moved = m_folder->file(QStringLiteral("\\123456_20240603_110000"));
        QVERIFY(QFile::exists(joinPath(moved, QStringLiteral("Kolm-DB-123456.MDB"))));
        QVERIFY(QFile::exists(joinPath(moved, QStringLiteral("Kolm.INI"))));
        // All kinds of entries and hidden ones are listed, so a journal or an unfinished copy in
        // the new folder would fail the case.
        QCOMPARE(QDir(newFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("Kolm-DB-654321.MDB")});
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Dirs | QDir::Hidden).filter(QStringLiteral("moving")),
            QStringList());
        auto conn = std::make_unique<DbConnection>();
        // Opens the new file by its own path, so the number is read from there and not from
        // wherever the shared state points.
        conn->setConnectionString(jetConnectionText(joinPath(newFolder, QStringLiteral("Kolm-DB-654321.MDB"))));
        conn->open();
        QCOMPARE(conn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode WHERE ID=0"))
                     ->value(QStringLiteral("ClinicCode"))
                     .toString(),
            QStringLiteral("654321"));
    }

    void memberNumberOtherFile_data()
    {
        // The folder is relative to the program folder, and an empty one means that folder itself.
        // The rows vary the folder, the file name, or both against the member's own file.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("a file in Documents")
            << QStringLiteral("home/Documents") << QStringLiteral("Kolm-DB-123456.MDB");
        QTest::newRow("another member's file") << QStringLiteral("654000") << QStringLiteral("Kolm-DB-654000.MDB");
        QTest::newRow("another file in the member folder") << QStringLiteral("123456") << QStringLiteral("other.MDB");
        QTest::newRow("the seed") << QString() << QStringLiteral("Kolm-DB.MDB");
    }

    // With another file in use (opened through the entry window's file menu,
    // which names it in the shared state), the change is refused and nothing
    // moves: neither that file's folder nor the member's.
    void memberNumberOtherFile()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const QString otherFolder = joinPath(m_folder->path(), folder);
        QVERIFY(QDir().mkpath(otherFolder));
        const QString other = joinPath(otherFolder, name);
        QVERIFY(CopyDatabase(m_db, other));
        // The three globals together describe the file in use, so they are changed together and
        // before the window opens.
        gDataFolder = otherFolder;
        gDbFileName = QStringLiteral("\\") + name;
        gDataSource = DbConnection::dataSourceText(other);
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        const QStringList before = everyFile(m_folder->path());
        typeInto(tab->TxtKNoTo, QStringLiteral("654321"));
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("エラー"));
        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("使用中のファイルが会員のデータベースではないため、会員番号を変更できません。")));
        QCOMPARE(m_ended, 0);
        // Covers the whole program folder, so it shows that neither the other file's folder nor
        // the member's was moved or written to.
        QCOMPARE(everyFile(m_folder->path()), before);
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("\\654321"))));
        QCOMPARE(gDataFolder, otherFolder);
        QCOMPARE(gMemberNo, kMember);
    }

    void memberNumberQuestionnaire_data()
    {
        // The answers work as in versionUpQuestionnaire_data: No drops the changes and goes on,
        // while Yes followed by No stops the save and with it the change of number.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("changed");
        QTest::newRow("not saved") << QList<int> {vbNo} << true;
        QTest::newRow("save declined at its check") << QList<int> {vbYes, vbNo} << false;
        QTest::newRow("Esc, ×, not saved") << QList<int> {FakePrompt::Escape, FakePrompt::Escape, vbNo} << true;
        QTest::newRow("Esc, ×, save declined at its check")
            << QList<int> {FakePrompt::Escape, FakePrompt::Escape, vbYes, vbNo} << false;
    }

    // Answers of the questionnaire not yet saved are asked about before
    // anything moves, as for every other way the program ends.
    void memberNumberQuestionnaire()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, changed);
        DFrmImport *w = openTool(5);
        // An unsaved height makes the window ask before the change. The new number is typed on the
        // data tab afterwards.
        typeInto(w->TxtHeight, QStringLiteral("170"));
        clickTab(w, 3);
        DataTab *tab = DataTab::of(*w);
        typeInto(tab->TxtKNoTo, QStringLiteral("654321"));
        m_prompt->shown.clear();
        m_prompt->answers.append(answers);
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.first().text, QStringLiteral("追加情報が変更されています。保存しますか？"));
        QCOMPARE(m_prompt->escapesRefused, int(answers.count(FakePrompt::Escape)));
        // End, new folder and old database are checked together: either all steps of the change
        // happened or none did.
        QCOMPARE(m_ended, changed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(m_folder->file(QStringLiteral("\\654321"))), changed);
        QCOMPARE(QFile::exists(m_db), !changed);
    }

    // A new number that cannot be written into the new database stops the
    // change, says so, and leaves no new folder: the member stays as before.
    void memberNumberNotWritten()
    {
        // The copy lacks the table the number is kept in.
        setDatabaseFileProbe([](DatabaseFileStage stage, const QString &file) {
            // At this stage the copy is complete, so the loss of the table does not stop the
            // copying but the later write of the number. The test for the name keeps the probe
            // away from other databases.
            if (stage == DatabaseFileStage::Checked && file.contains(QStringLiteral("654321")))
                makeSqliteFile(file, {QStringLiteral("DROP TABLE TClinicCode")});
        });
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        const QStringList before = everyFile(m_folder->path());
        typeInto(tab->TxtKNoTo, QStringLiteral("654321"));
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("新しい会員番号をデータベースに書き込めませんでした。会員番号の変更を中止します。")));
        QCOMPARE(m_ended, 0);
        QCOMPARE(everyFile(m_folder->path()), before);
        // Matches the final folder and the hidden one it is built in. An empty folder left behind
        // would not appear in everyFile().
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Dirs | QDir::Hidden).filter(QStringLiteral("654321")),
            QStringList());
        QCOMPARE(gDataFolder, m_folder->file(QStringLiteral("\\123456")));
        QCOMPARE(gMemberNo, kMember);
        QCOMPARE(gClinicCode->szClinicCode, kMember);
    }

    // A copy that fails after the new folder was made leaves no trace of it.
    void memberNumberCopyFails()
    {
        // The error is thrown from inside the copy, when the folder for it exists already, so the
        // change has to remove that folder again.
        setDatabaseFileProbe(
            [](DatabaseFileStage, const QString &) { throw DbError(28, QStringLiteral("disk full")); });
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        typeInto(tab->TxtKNoTo, QStringLiteral("654321"));
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        QCOMPARE(m_ended, 0);
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("\\654321"))));
        QVERIFY(QFile::exists(m_db));
        QCOMPARE(gDataFolder, m_folder->file(QStringLiteral("\\123456")));
    }

    void memberNumberRenameFails_data()
    {
        // A stage is stored as int, for which no metatype has to be declared, and compared as int
        // in the probe.
        QTest::addColumn<int>("stage"); // when the rename's target is taken
        QTest::addColumn<QString>("blocked"); // the name taken, in the program folder
        QTest::newRow("the new folder cannot be placed")
            << int(MemberMoveStage::NumberWritten) << QStringLiteral("654321");
        QTest::newRow("the old folder cannot be moved")
            << int(MemberMoveStage::FolderPlaced) << QStringLiteral("123456_20240603_110000");
    }

    // A rename that fails once the new number is in the new database (as
    // the move of a member folder that is a mount point fails) says so,
    // takes the new folder back and leaves the program the old member's.
    void memberNumberRenameFails()
    {
        QFETCH(int, stage);
        QFETCH(QString, blocked);
        // A folder with something in it cannot be renamed over.
        const QString inTheWay = joinPath(m_folder->file(blocked), QStringLiteral("in the way"));
        // The obstacle appears just before the rename it is meant for. Were it there from the
        // start, the change would refuse an existing 654321 folder early and never reach the
        // rename.
        setMemberMoveProbe([&](MemberMoveStage at) {
            if (int(at) == stage)
                QDir().mkpath(inTheWay);
        });
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        const QStringList before = everyFile(m_folder->path());
        typeInto(tab->TxtKNoTo, QStringLiteral("654321"));
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY(m_prompt->last().text.startsWith(QStringLiteral("フォルダ名変更でエラーが発生しました。")));
        // The obstacle is still there: undoing the change removes what the change made and not a
        // folder it merely ran into.
        QVERIFY(QFileInfo(inTheWay).isDir());
        // The obstacle is made of folders alone, so it does not appear in the list. This
        // comparison comes before the helper below, whose click writes to the database.
        QCOMPARE(everyFile(m_folder->path()), before);
        checkStillOldMember(w);
    }

    void memberNumberNotOnDisk_data()
    {
        // The path is relative to the program folder. That folder is synced twice, once after the
        // new folder is placed and once after the old one is moved, so nth picks which of the two
        // fails.
        QTest::addColumn<QString>("failing"); // the sync that fails
        QTest::addColumn<int>("nth"); // its n-th time
        QTest::newRow("the new database") << QStringLiteral(".654321.moving/Kolm-DB-654321.MDB") << 1;
        QTest::newRow("the new folder") << QStringLiteral(".654321.moving") << 1;
        QTest::newRow("the new folder placed") << QString() << 1;
        QTest::newRow("the old folder moved") << QString() << 2;
    }

    // What the change writes is on the disk before it counts: a sync that
    // fails (the program folder when failing is empty) stops the change
    // with a message, puts back what was done and leaves the program the old
    // member's.
    void memberNumberNotOnDisk()
    {
        QFETCH(QString, failing);
        QFETCH(int, nth);
        const QString path = joinPath(m_folder->path(), failing);
        int seen = 0;
        setDiskSyncFault([&](const QString &synced) {
            // Both paths are cleaned first, since joining an empty name may leave a slash at the
            // end. For nth = 2 the first sync raises seen to 1 and passes, the second raises it to
            // 2 and gets EIO.
            return QDir::cleanPath(synced) == QDir::cleanPath(path) && ++seen == nth ? EIO : 0;
        });
        DFrmImport *w = openTool(0, 3);
        DataTab *tab = DataTab::of(*w);
        const QStringList before = everyFile(m_folder->path());
        typeInto(tab->TxtKNoTo, QStringLiteral("654321"));
        m_prompt->shown.clear();
        QTest::mouseClick(tab->CmdConvKNo, Qt::LeftButton);
        // The counter goes on after the failure, so equality also shows that this path was not
        // synced through the hook again while the change was undone.
        QCOMPARE(seen, nth);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().title, QStringLiteral("エラー"));
        QVERIFY(m_prompt->last().text.startsWith(
            QStringLiteral("ディスクへの書き込みでエラーが発生しました。\r\n\r\n") + path));
        QCOMPARE(everyFile(m_folder->path()), before);
        // Both folders are checked by path because everyFile() would not show them if they were
        // left empty.
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("\\654321"))));
        QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("\\123456_20240603_110000"))));
        checkStillOldMember(w);
    }
};

// Makes the main function with the application object that the widgets need. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_DFrmImportTabs)
#include "tst_DFrmImportTabs.moc"
