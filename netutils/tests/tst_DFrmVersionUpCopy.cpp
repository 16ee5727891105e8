// The version-up window's copy into the program folder and its journal.

#include "VersionUpFixture.h"

using namespace versionup_test;

class tst_DFrmVersionUpCopy : public QObject, protected VersionUpFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void failedCopyRestoresEverything_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a folder in a file's place") << "zz-folder";
        QTest::newRow("a link in the picture folder's place") << "BMP";
    }
    void failedCopyRestoresEverything()
    {
        QFETCH(QString, fault);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        auto files = newFiles();
        if (fault == "zz-folder") {
            // The last file of the package meets a folder of its name.
            QVERIFY(QDir(folder.path()).mkpath("zz-folder/inside"));
            files.insert("zz-folder", "a file");
        } else {
            QVERIFY(QDir().mkpath(m_temp->filePath("outside")));
            QVERIFY(QFile::link(m_temp->filePath("outside"), folder.file("BMP")));
        }
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        makeZip(area("pk.zip"), files);
        sign(1);
        const auto before = snapshot(folder.path());

        QVERIFY(startProgram());
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        QVERIFY2(prompt.last().text.startsWith("ファイルコピー(CopyVUP)でエラーが発生しました。\r\n<" + fault + "> "),
            qPrintable(prompt.last().text));
        QVERIFY(prompt.last().text.endsWith("\r\n\r\n元に戻します。"));
        QCOMPARE(prompt.last().style, int(platform::vbOKOnly | platform::vbCritical));
        const QStringList lines = shownLines(m_window);
        QVERIFY(lines.contains("バージョンアップ用ファイルをコピーできませんでした。"));
        QVERIFY(!lines.contains("Kolm-chart-DB は、バージョンアップされました。"));
        QCOMPARE(lines.last(), QStringLiteral("【終了】ボタンをクリックしてください。"));
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(QDir(m_temp->filePath("outside")).isEmpty());
        QCOMPARE(QDir(folder.path()).entryList({".DVKolmDBVerUp-backup-*"}, QDir::AllEntries | QDir::Hidden),
            QStringList {});
        // The report still tells the server how it went.
        QCOMPARE(QDir(m_server.file(false, kUpload)).entryList(QDir::Files).size(), 1);
    }

    void runKilledDuringCopy_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("moved");
        // Each of five files is written in two slices and renamed: 15 steps.
        // After the fifteenth every file is new and only the journal is left.
        for (int step = 1; step <= 15; ++step)
            QTest::newRow(qPrintable(QString::number(step))) << step << false;
        // The journal names the files by their place in the program folder,
        // so a folder moved after the cut still finds them.
        QTest::newRow("7, folder moved") << 7 << true;
        QTest::newRow("15, folder moved") << 15 << true;
    }
    void runKilledDuringCopy()
    {
        QFETCH(int, step);
        QFETCH(bool, moved);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        // The picture is new: the old folder has none.
        const QStringList names = {"DVKolmDB", "Kolm-DB_ORG.MDB", "Manual.txt", "DVKolmDBVerUp", "BMP/Tooth.bmp"};
        auto fill = [](const QString &name) { return QByteArray(100000, name.at(0).toLatin1()); };
        const QString package = m_temp->filePath("pf-kolmdb");
        QMap<QString, QByteArray> old;
        QString root = folder.path();
        auto target = [&root](const QString &name) {
            return root + "/" + (name == "DVKolmDBVerUp" ? "DVKolmDBVerUp.new" : name);
        };
        for (const QString &name : names) {
            QVERIFY(writeAll(package + "/" + name, "new" + fill(name), kExecutable));
            if (name != "BMP/Tooth.bmp")
                QVERIFY(writeAll(target(name), "old" + fill(name), kExecutable));
            old.insert(name, readAll(target(name)));
        }
        QCOMPARE(run(KOLM_COPY_KILLER, {package, QString::number(step)}), -1);
        QVERIFY(QFileInfo::exists(target(kUpdateJournalFile)));
        // The folder goes back under its own name at the end, for its removal.
        struct MovedBack
        {
            QString from, to;
            ~MovedBack()
            {
                if (!from.isEmpty()) {
                    QDir().rename(from, to);
                    qputenv("KOLM_PROGRAM_FOLDER", to.toUtf8());
                }
            }
        } movedBack;
        if (moved) {
            root = folder.path() + "-moved";
            QVERIFY(QDir().rename(folder.path(), root));
            movedBack.from = root;
            movedBack.to = folder.path();
            qputenv("KOLM_PROGRAM_FOLDER", root.toUtf8());
        }

        // The next start puts the old files back before anything else, or,
        // when every file was new already, keeps them.
        const bool whole = step == 15;
        QVERIFY(startProgram());
        QCOMPARE(shownLines(m_window).value(0),
            whole ? QStringLiteral("前回中断されたバージョンアップは、ファイルの更新を終えていました。")
                  : QStringLiteral("前回中断されたバージョンアップを元に戻しました。"));
        for (const QString &name : names) {
            QCOMPARE(readAll(target(name)), whole ? "new" + fill(name) : old.value(name));
            if (whole || old.value(name) != "<missing>")
                QCOMPARE(modeOf(target(name)), kExecutable);
        }
        QVERIFY(!QFileInfo::exists(target(kUpdateJournalFile)));
        QCOMPARE(QDir(root).entryList({".DVKolmDBVerUp-backup-*"}, QDir::AllEntries | QDir::Hidden), QStringList {});
        QVERIFY(prompt.shown.isEmpty());
        delete m_window;
    }

    // The work folders that killed runs left in the temporary folder go at the
    // next start; a folder a running updater holds, and anything that is not
    // such a folder of ours, stays as it is.
    void leftWorkFolders()
    {
        platform::FakePrompt prompt;
        installOldVersion();
        const QDir temp(m_temp->path());
        auto holder = [this](QProcess &process) {
            process.start(KOLM_COPY_KILLER, {"--work", m_temp->path()});
            if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000))
                return QString();
            return QFile::decodeName(process.readLine().trimmed());
        };
        auto ageBy = [](const QString &path, int seconds) {
            struct stat info;
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                return false;
            const utimbuf times {info.st_atime - seconds, info.st_mtime - seconds};
            return ::utime(QFile::encodeName(path).constData(), &times) == 0;
        };
        QVERIFY(writeAll(temp.filePath("elsewhere/keep.txt"), "not ours"));

        QProcess killedRun;
        const QString killed = holder(killedRun);
        QVERIFY(QFileInfo(killed).isDir());
        killedRun.kill();
        QVERIFY(killedRun.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(killed + "/" + kWorkFolderLock));
        // What the killed run left links out of its folder: removed, not followed.
        QVERIFY(QFile::link(temp.filePath("elsewhere"), killed + "/download/folder-link"));
        QVERIFY(QFile::link(temp.filePath("elsewhere/keep.txt"), killed + "/file-link"));
        QProcess liveRun;
        const QString live = holder(liveRun);
        QVERIFY(QFileInfo(live).isDir());

        // Folders that carry no lock: one untouched for two hours, one just made.
        QVERIFY(writeAll(temp.filePath("KolmDBVerUp-Old123/download/pk.zip"), "old"));
        QVERIFY(ageBy(temp.filePath("KolmDBVerUp-Old123"), 7200));
        QVERIFY(writeAll(temp.filePath("KolmDBVerUp-New123/VersionKolmDB.txt"), "new"));
        // Names that are not a work folder of ours, all old.
        QVERIFY(QFile::link(temp.filePath("elsewhere"), temp.filePath("KolmDBVerUp-abcdef")));
        const QStringList others
            = {"KolmDBVerUp-abcdefg", "KolmDBVerUp-abc", "KolmDBVerUp-ab.def", "xKolmDBVerUp-abcdef"};
        for (const QString &name : others) {
            QVERIFY(writeAll(temp.filePath(name + "/download/pk.zip"), "other"));
            QVERIFY(ageBy(temp.filePath(name), 7200));
        }
        QVERIFY(writeAll(temp.filePath("KolmDBVerUp-File12"), "a file"));
        QVERIFY(ageBy(temp.filePath("KolmDBVerUp-File12"), 7200));

        QVERIFY(startProgram());
        const QString own = QFileInfo(m_window->szWorkFolder).fileName();
        QVERIFY(own.startsWith("KolmDBVerUp-"));
        QVERIFY(!QFileInfo::exists(killed));
        QVERIFY(!QFileInfo::exists(temp.filePath("KolmDBVerUp-Old123")));
        QCOMPARE(readAll(live + "/download/pk.zip"), QByteArray(100000, 'z'));
        QVERIFY(QFileInfo::exists(live + "/" + kWorkFolderLock));
        QCOMPARE(readAll(temp.filePath("KolmDBVerUp-New123/VersionKolmDB.txt")), QByteArray("new"));
        QVERIFY(QFileInfo(temp.filePath("KolmDBVerUp-abcdef")).isSymLink());
        QCOMPARE(readAll(temp.filePath("elsewhere/keep.txt")), QByteArray("not ours"));
        for (const QString &name : others)
            QCOMPARE(readAll(temp.filePath(name + "/download/pk.zip")), QByteArray("other"));
        QCOMPARE(readAll(temp.filePath("KolmDBVerUp-File12")), QByteArray("a file"));
        QStringList expected = QStringList {"KolmDBVerUp-New123", "KolmDBVerUp-abcdef", "KolmDBVerUp-File12", own,
                                   QFileInfo(live).fileName()}
            + others;
        QStringList left = temp.entryList({"*KolmDBVerUp*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
        expected.sort();
        left.sort();
        QCOMPARE(left, expected);

        // The window's own folder goes with it, the running updater's stays.
        delete m_window;
        QVERIFY(!QFileInfo::exists(temp.filePath(own)));
        QVERIFY(QFileInfo::exists(live + "/download/pk.zip"));
        liveRun.closeWriteChannel();
        QVERIFY(liveRun.waitForFinished(10000));
        QVERIFY(prompt.shown.isEmpty());
    }

    // A journal the disk may not keep, or one that cannot be removed at the
    // end, fails the copy like any other step: the old files are back, and
    // backups the journal still names stay until the next start undoes it.
    void journalFaultsFailTheCopy_data()
    {
        QTest::addColumn<bool>("removable");
        QTest::newRow("not synced") << true;
        QTest::newRow("not removable") << false;
    }
    void journalFaultsFailTheCopy()
    {
        QFETCH(bool, removable);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        publishNewVersion();
        const auto before = snapshot(folder.path());
        struct Calls
        {
            ~Calls() { SetJournalCallsForTests(nullptr, nullptr); }
        } calls;
        if (removable)
            SetJournalCallsForTests(refusedSync, nullptr);
        else
            SetJournalCallsForTests(nullptr, refusedRemoval);

        QVERIFY(startProgram());
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY2(prompt.last().text.startsWith(
                     "ファイルコピー(CopyVUP)でエラーが発生しました。\r\n<DVKolmDBVerUp.journal> "),
            qPrintable(prompt.last().text));
        QVERIFY(shownLines(m_window).contains("バージョンアップ用ファイルをコピーできませんでした。"));
        QVERIFY(!shownLines(m_window).contains("Kolm-chart-DB は、バージョンアップされました。"));
        const QStringList backups
            = QDir(folder.path()).entryList({".DVKolmDBVerUp-backup-*"}, QDir::AllEntries | QDir::Hidden);
        if (removable) {
            QCOMPARE(snapshot(folder.path()), before);
            QCOMPARE(backups, QStringList {});
            return;
        }
        QVERIFY(QFileInfo::exists(folder.file(kUpdateJournalFile)));
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readAll(folder.file("DVKolmDB")), kOldMain);
        QCOMPARE(readAll(folder.file("Manual.txt")), QByteArray("<missing>"));

        // The next start, with a journal that goes, undoes it cleanly.
        delete m_window;
        SetJournalCallsForTests(nullptr, nullptr);
        QVERIFY(startProgram());
        QCOMPARE(shownLines(m_window).value(0), QStringLiteral("前回中断されたバージョンアップを元に戻しました。"));
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(!QFileInfo::exists(folder.file(kUpdateJournalFile)));
        QCOMPARE(QDir(folder.path()).entryList({".DVKolmDBVerUp-backup-*"}, QDir::AllEntries | QDir::Hidden),
            QStringList {});
    }

    // A journal that cannot be followed leaves the folder as it is and
    // offers no update over it.
    void unusableJournal()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        installOldVersion();
        publishNewVersion();
        QVERIFY(writeAll(folder.file(kUpdateJournalFile),
            "KolmDBVerUp journal\nbackup=" + QFile::encodeName(folder.file(".DVKolmDBVerUp-backup-x"))
                + "\n/etc/passwd\t\n"));
        const auto before = snapshot(folder.path());
        QVERIFY(startProgram());
        QCOMPARE(shownLines(m_window),
            QStringList {"前回中断されたバージョンアップを元に戻せませんでした。 ［ファイル：DVKolmDBVerUp.journal］"});
        QVERIFY(!m_window->CmdDown->isEnabled());
        QVERIFY(m_window->CmdEnd->isEnabled());
        QCOMPARE(snapshot(folder.path()), before);
    }
};

QTEST_MAIN(tst_DFrmVersionUpCopy)
#include "tst_DFrmVersionUpCopy.moc"
