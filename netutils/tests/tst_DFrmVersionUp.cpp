// The version-up window's packages: versions, a whole run, and what it refuses.

#include "VersionUpFixture.h"

using namespace versionup_test;

class tst_DFrmVersionUp : public QObject, protected VersionUpFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { startServer(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void versions_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("shown");
        const QStringList offered
            = {"最新バージョンを確認しました。", "バージョンアップボタンをクリックしてください。"};
        const QStringList latest = {"最新バージョンです。バージョンアップは必要ありません。"};
        const QStringList notReady = {"リモートサーバが準備中です。"};
        QTest::newRow("newer") << "Version=1.0.2" << true << 1 << "1.0.1" << offered << "1.0.2";
        QTest::newRow("equal") << "Version=1.0.1" << true << -4 << "1.0.1" << latest << "1.0.1";
        QTest::newRow("lower") << "Version=1.0.0" << true << -4 << "1.0.1" << latest << "1.0.0";
        QTest::newRow("no local version file") << "Version=0.0.1" << false << 1 << "0.0.0" << offered << "0.0.1";
        QTest::newRow("no Version line") << "Build=7" << true << -2 << "1.0.1" << notReady << "";
        QTest::newRow("no server file") << "" << true << -1 << "1.0.1" << notReady << "";
    }
    void versions()
    {
        QFETCH(QString, server);
        QFETCH(bool, localFile);
        QFETCH(int, code);
        QFETCH(QString, installed);
        QFETCH(QStringList, lines);
        QFETCH(QString, shown);
        platform::FakePrompt prompt;
        installOldVersion(localFile);
        if (!server.isEmpty())
            QVERIFY(platform::writeTextLines(area("VersionKolmDB.txt"), {server}));

        QVERIFY(startProgram());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Kolm-chart-DB バージョンアップ"));
        QVERIFY(!m_window->LblTest->isVisible());
        QCOMPARE(shownLines(m_window), lines);
        QCOMPARE(m_window->lblLVer->text(), installed);
        QCOMPARE(m_window->lblRSVer->text(), shown);
        QCOMPARE(m_window->CmdDown->isEnabled(), code == 1);
        QCOMPARE(isRed(m_window->CmdDown), code == 1);
        QVERIFY(m_window->CmdEnd->isEnabled());
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("newer"))
            QVERIFY(m_window->grab().save(QCoreApplication::applicationDirPath() + "/DFrmVersionUp.png"));
        QCOMPARE(m_window->CompareVersions(), code);
        QVERIFY(prompt.shown.isEmpty());
    }

    void fullRun()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        publishNewVersion();
        // Two reports of this member in the same second already lie on the server.
        const QString upload = m_server.file(false, kUpload);
        QVERIFY(writeAll(upload + "/123456_20240131_090500_00.txt", "earlier"));
        QVERIFY(writeAll(upload + "/123456_20240131_090500_01.txt", "earlier"));
        // Names another account could take in a shared temporary folder.
        QVERIFY(QDir().mkpath(m_temp->filePath("elsewhere")));
        QVERIFY(QFile::link(m_temp->filePath("elsewhere"), m_temp->filePath("tmpDLKolmDB")));
        QVERIFY(writeAll(m_temp->filePath("tmpSVKolmDB"), "not ours"));

        QVERIFY(startProgram());
        QVERIFY(isRed(m_window->CmdDown));
        // The run works in a new folder of its own that nobody else can enter.
        const QString work = m_window->szWorkFolder;
        QCOMPARE(QFileInfo(work).absolutePath(), QDir(m_temp->path()).absolutePath());
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(work).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(int(info.st_mode & 0777), 0700);
        m_window->lstL->clear();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QVERIFY(!isRed(m_window->CmdDown));
        const QStringList lines = shownLines(m_window);
        QCOMPARE(lines.mid(0, 1), QStringList {"ダウンロードを開始します。 ．．しばらくお待ち下さい。"});
        QCOMPARE(QSet<QString>(lines.begin() + 1, lines.begin() + 5),
            (QSet<QString> {"VersionKolmDB.txt", "pk.zip", "KolmDBPackage.sha256", "KolmDBPackage.sha256.sig"}));
        QCOMPARE(lines.mid(5),
            (QStringList {"ダウンロードが完了しました。", "更新パッケージの署名を確認しました。",
                "解凍が完了しました。 ［ファイル：pk.zip］", "最新ファイルのコピーが完了しました。",
                "Kolm-chart-DB は、バージョンアップされました。", "【終了】ボタンをクリックしてください。"}));
        QVERIFY(m_window->CmdEnd->isEnabled() && m_window->CmdDown->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
        // The window shows the version now in place.
        QCOMPARE(m_window->lblLVer->text(), QStringLiteral("1.0.2"));

        // The program files are the new ones; the running updater is untouched
        // and its successor waits beside it, ready to run.
        QCOMPARE(readAll(folder.file("DVKolmDB")), kNewMain);
        QCOMPARE(modeOf(folder.file("DVKolmDB")), kExecutable);
        QCOMPARE(readAll(folder.file("Kolm-DB_ORG.MDB")), QByteArray("new template"));
        QCOMPARE(readAll(folder.file("Manual.txt")), QByteArray("new manual"));
        QCOMPARE(readAll(folder.file("BMP/Tooth.bmp")), QByteArray("new picture"));
        QCOMPARE(readAll(folder.file("wave/Hello.wav")), QByteArray("new voice"));
        QCOMPARE(readAll(folder.file("DVKolmDBVerUp")), kOldUpdater);
        QCOMPARE(readAll(folder.file("DVKolmDBVerUp.new")), kNewUpdater);
        QVERIFY(QFileInfo(folder.file("DVKolmDBVerUp.new")).isExecutable());
        QCOMPARE(readAll(folder.file("123456/Kolm-DB-123456.MDB")), QByteArray("patient data"));
        // Nothing of the members went to the temporary folder, and the backup is gone.
        QDirIterator temp(m_temp->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (temp.hasNext())
            QVERIFY2(readAll(temp.next()) != "patient data", qPrintable(temp.filePath()));
        QVERIFY(QDir(m_temp->filePath("elsewhere")).isEmpty());
        QCOMPARE(readAll(m_temp->filePath("tmpSVKolmDB")), QByteArray("not ours"));
        QVERIFY(!QFileInfo::exists(folder.file(kUpdateJournalFile)));
        QCOMPARE(QDir(folder.path()).entryList({".DVKolmDBVerUp-backup-*"}, QDir::AllEntries | QDir::Hidden),
            QStringList {});

        // The report went up under the member number, the taken names found
        // by listing them: nobody's report came down.
        QStringList report;
        QVERIFY(platform::readTextLines(upload + "/123456_20240131_090500_02.txt", report));
        QCOMPARE(report,
            QStringList({"＜＜ＫＯＬＭ－Ｃｈａｒｔ－ＤＢ　バージョンアップ結果 ： 123456_20240131_090500_02.txt＞＞",
                "", "ＰＣ名：" + GetComputerNameText(), "", "リモートバージョン：1.0.2", "ローカルバージョン：1.0.1",
                ""})
                + kInfoLines + QStringList {""});
        QCOMPARE(readAll(upload + "/123456_20240131_090500_00.txt"), QByteArray("earlier"));
        const QStringList left = QDir(folder.path()).entryList({"123456_*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));

        // The end button starts the main program, the new one.
        QTest::mouseClick(m_window->CmdEnd, Qt::LeftButton);
        QTRY_VERIFY(!m_window);
        QTRY_COMPARE(readAll(folder.file("started.txt")), QByteArray("new\n"));
        QVERIFY(!QFileInfo::exists(work));
    }

    // An older signed package served after a version file that promised a
    // newer one (or the same package again) is refused: the version that
    // counts is the one signed with the list.
    // So is it before the main program started again and wrote its version:
    // the update itself records the version it put in place.
    void replayedOlderPackage_data()
    {
        QTest::addColumn<QString>("signedVersion");
        QTest::addColumn<bool>("mainStarted");
        QTest::newRow("older") << "1.0.0" << true;
        QTest::newRow("the installed one") << "1.0.2" << true;
        QTest::newRow("older, the main program not started since") << "1.0.1.5" << false;
        QTest::newRow("the installed one, the main program not started since") << "1.0.2" << false;
    }
    void replayedOlderPackage()
    {
        QFETCH(QString, signedVersion);
        QFETCH(bool, mainStarted);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        // An earlier release, signed and kept by whoever watched the server.
        QTemporaryDir kept;
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=" + signedVersion.toLatin1() + "\r\n"));
        makeZip(area("pk.zip"), {{"DVKolmDB", "#!/bin/sh\n"}, {"Manual.txt", "release " + signedVersion.toLatin1()}});
        sign(1);
        for (const QString &name : QDir(area()).entryList(QDir::Files))
            QVERIFY(QFile::copy(area(name), kept.filePath(name)));

        // The real 1.0.2 is installed from a second signed area.
        clearFolder(area());
        publishNewVersion();
        QVERIFY(startProgram());
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QVERIFY(shownLines(m_window).contains("Kolm-chart-DB は、バージョンアップされました。"));
        QCOMPARE(readAll(folder.file("VersionKolmDBVerUp.txt")), QByteArray("Version=1.0.2\r\n"));
        // Closed by the title bar: the main program does not start.
        QVERIFY(m_window->close());
        QTRY_VERIFY(!m_window);
        // Its main program writes its version at its next start.
        if (mainStarted)
            QVERIFY(platform::writeTextLines(folder.file("VersionKolmDB.txt"), {"Version=1.0.2"}));
        else
            QCOMPARE(readAll(folder.file("VersionKolmDB.txt")), QByteArray("Version=1.0.1\r\n"));
        clearFolder(m_server.file(false, kUpload));

        // The server shows 9.9.9, then serves the kept area.
        clearFolder(area());
        for (const QString &name : QDir(kept.path()).entryList(QDir::Files))
            QVERIFY(QFile::copy(kept.filePath(name), area(name)));
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=9.9.9\r\n"));
        const auto before = snapshot(folder.path());
        QVERIFY(startProgram());
        QCOMPARE(m_window->lblLVer->text(), QStringLiteral("1.0.2"));
        QCOMPARE(m_window->lblRSVer->text(), QStringLiteral("9.9.9"));
        QVERIFY(isRed(m_window->CmdDown));
        QVERIFY(QFile::remove(area("VersionKolmDB.txt")));
        QVERIFY(QFile::copy(kept.filePath("VersionKolmDB.txt"), area("VersionKolmDB.txt")));
        m_window->lstL->clear();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        const QStringList lines = shownLines(m_window);
        QCOMPARE(lines.mid(lines.size() - 2),
            (QStringList {
                "更新パッケージのバージョン " + signedVersion + " は現バージョン 1.0.2 より新しくありません。",
                "バージョンアップを中止しました。"}));
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(QDir(m_server.file(false, kUpload)).isEmpty());
        QVERIFY(prompt.shown.isEmpty());
    }

    // What the release tool refuses to sign: what the program could not
    // install whole.
    void releaseToolRefusals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no version file") << "noversion"
                                         << "needs a VersionKolmDB.txt";
        QTest::newRow("a version file without Version") << "emptyversion"
                                                        << "needs a VersionKolmDB.txt";
        QTest::newRow("a subfolder") << "subfolder"
                                     << "extra cannot be part of a package";
        QTest::newRow("a name with a blank") << "blank"
                                             << "my pk.zip cannot be part of a package";
        QTest::newRow("an entry outside the package folder") << "raw:readme.txt=x"
                                                             << "readme.txt cannot be installed";
        QTest::newRow("a folder the program does not fill") << "raw:pf-kolmdb/docs/a.txt=x"
                                                            << "pf-kolmdb/docs/a.txt cannot be installed";
        QTest::newRow("a folder in the pictures") << "raw:pf-kolmdb/BMP/old/a.bmp=x"
                                                  << "pf-kolmdb/BMP/old/a.bmp cannot be installed";
        QTest::newRow("a link") << "raw:link:pf-kolmdb/lib=/etc"
                                << "pf-kolmdb/lib cannot be installed";
        QTest::newRow("a control character") << "raw:pf-kolmdb/a\u0001b=x"
                                             << "cannot be installed";
        QTest::newRow("a C1 control") << "raw:pf-kolmdb/a\u0085b=x"
                                      << "pf-kolmdb/a<U+0085>b cannot be installed";
        QTest::newRow("a right-to-left override") << "raw:pf-kolmdb/exe.\u202Efdp=x"
                                                  << "pf-kolmdb/exe.<U+202E>fdp cannot be installed";
        QTest::newRow("an entry listed under another name")
            << "raw:pf-kolmdb/a\nb=x"
            << "pf-kolmdb/a<U+000A>b is listed as another name than it is stored under";
        QTest::newRow("a file name with a C1 control") << "name:pk\u0085.zip"
                                                       << "pk<U+0085>.zip cannot be part of a package";
        QTest::newRow("a file name with a first-strong isolate") << "name:pk\u2068.zip"
                                                                 << "pk<U+2068>.zip cannot be part of a package";
        QTest::newRow("pictures and voices are fine") << ""
                                                      << "";
        QTest::newRow("Japanese names are fine") << "japanese"
                                                 << "";
    }
    void releaseToolRefusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir release;
        auto file = [&release](const QString &name) { return release.filePath(name); };
        if (fault != "noversion")
            QVERIFY(writeAll(file("VersionKolmDB.txt"), fault == "emptyversion" ? "Build=7\r\n" : "Version=1.0.2\r\n"));
        if (fault.startsWith("raw:"))
            QCOMPARE(run("/usr/bin/python3", {"-c", kRawZip, file("pk.zip"), "pf-kolmdb/DVKolmDB=x", fault.mid(4)}), 0);
        else if (fault == "japanese")
            makeZip(file("pk.zip"), {{"説明書.txt", "x"}, {"BMP/歯.bmp", "y"}});
        else
            makeZip(file(fault == "blank"               ? "my pk.zip"
                            : fault.startsWith("name:") ? fault.mid(5)
                                                        : "pk.zip"),
                newFiles());
        if (fault == "subfolder")
            QVERIFY(writeAll(file("extra/a.txt"), "x"));
        QProcess tool;
        tool.start(KOLM_SIGNRELEASE, {"--key", key(1), release.path()});
        QVERIFY(tool.waitForFinished(60000));
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), message.isEmpty() ? 0 : 1);
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QCOMPARE(QFileInfo::exists(file(kPackageListFile)), message.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("no key set") << "nokey"
                                    << "更新パッケージを確認する公開鍵が設定されていません。";
        QTest::newRow("no signature") << "nosig"
                                      << "更新パッケージに署名がありません。";
        QTest::newRow("another key") << "otherkey"
                                     << "更新パッケージの署名が正しくありません。";
        QTest::newRow("one byte changed in the ZIP")
            << "byte"
            << "更新パッケージのファイルが署名と一致しません。 ［ファイル：pk.zip］";
        QTest::newRow("a signed file missing") << "missing"
                                               << "更新パッケージのファイルがありません。 ［ファイル：pk.zip］";
        QTest::newRow("entry ../evil") << "../evil"
                                       << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ ../evil";
        QTest::newRow("entry /abs/x") << "/abs/x"
                                      << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ /abs/x";
        QTest::newRow("a link entry") << "link"
                                      << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/lib";
        QTest::newRow("wrong archive password") << "password"
                                                << "解凍エラー発生 ［ファイル：pk.zip］";
        QTest::newRow("listing name ../x") << "listing"
                                           << "ファイル名が正しくありません。 ［ファイル：../x］";
        QTest::newRow("listing name with a C1 control")
            << "listing:pk\u0085.zip"
            << "ファイル名が正しくありません。 ［ファイル：pk<U+0085>.zip］";
        QTest::newRow("listing name with a right-to-left override")
            << "listing:exe.\u202Efdp.zip"
            << "ファイル名が正しくありません。 ［ファイル：exe.<U+202E>fdp.zip］";
        QTest::newRow("entry with a C1 control")
            << "pf-kolmdb/a\u0085b"
            << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/a<U+0085>b";
        QTest::newRow("entry with a left-to-right isolate")
            << "pf-kolmdb/a\u2066b.txt"
            << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/a<U+2066>b.txt";
        QTest::newRow("entry outside the package folder")
            << "readme.txt"
            << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ readme.txt";
        QTest::newRow("entry in a folder that is not installed")
            << "pf-kolmdb/docs/a.txt"
            << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/docs/a.txt";
        QTest::newRow("entry with a control character")
            << "pf-kolmdb/a\u0001b"
            << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/a\u0001b";
        QTest::newRow("larger than the limit") << "large"
                                               << "更新パッケージが大きすぎます。 ［ファイル：pk.zip］";
        QTest::newRow("no signed version") << "noversion"
                                           << "更新パッケージのバージョンが署名されていません。";
    }
    void refusals()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        const bool raw = fault.contains('/') || fault.startsWith('.') || fault == "link" || fault == "readme.txt";
        if (raw) {
            const QString entry = fault == "link" ? "link:pf-kolmdb/lib=/etc" : fault + "=evil";
            QCOMPARE(
                run("/usr/bin/python3", {"-c", kRawZip, area("pk.zip"), "pf-kolmdb/DVKolmDB=" + kNewMain, entry}), 0);
        } else {
            auto files = newFiles();
            if (fault == "large")
                files.insert("Big.bin", QByteArray(300000, '\0'));
            makeZip(area("pk.zip"), files);
        }
        if (fault == "large")
            setNetSetting("UpdateMaxExtractedBytes", "200000");
        if (fault == "noversion") {
            // Signed without its version, as the release tool did before it bound one.
            QVERIFY(QFile::remove(area("VersionKolmDB.txt")));
            signAsIs();
            QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        } else if (raw) {
            signAsIs();
        } else {
            sign(fault == "otherkey" ? 2 : 1);
        }
        if (fault == "nokey")
            setNetSetting("UpdatePublicKey", "");
        if (fault == "nosig")
            QVERIFY(QFile::remove(area("KolmDBPackage.sha256.sig")));
        if (fault == "missing")
            QVERIFY(QFile::remove(area("pk.zip")));
        if (fault == "byte") {
            QByteArray zip = readAll(area("pk.zip"));
            zip[zip.size() / 2] = char(zip[zip.size() / 2] ^ 0x01);
            QVERIFY(writeAll(area("pk.zip"), zip));
        }
        if (fault == "password")
            setNetSetting("UpdateArchivePassword", "not-the-password");
        if (fault.startsWith("listing:"))
            QVERIFY(writeAll(area(fault.mid(8)), "x"));
        if (fault == "listing") {
            QVERIFY(writeAll(area(".listing-extra"), "../x\n"));
            QVERIFY(writeAll(m_server.file(false, "/kolm-chart-db/x"), "outside"));
        }
        const auto before = snapshot(folder.path());

        QVERIFY(startProgram());
        QVERIFY(m_window->CmdDown->isEnabled());
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        const QStringList lines = shownLines(m_window);
        QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
        QVERIFY(!lines.contains("Kolm-chart-DB は、バージョンアップされました。"));
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(QDir(m_server.file(false, kUpload)).isEmpty());
        QVERIFY(!QFileInfo::exists(m_temp->filePath("evil")));
        QVERIFY(!QFileInfo::exists("/abs/x"));
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(m_window->CmdEnd->isEnabled());
        QFile::remove(m_server.file(false, "/kolm-chart-db/x"));
        setNetSetting("UpdateMaxExtractedBytes", "");
    }

    // The signed list is fetched and checked first, then only the files it
    // names, within a bound for the whole update: whatever else the area
    // holds, and any file of a package that does not verify, stays on the
    // server.
    void downloadsOnlyWhatIsSigned_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fetched");
        const QStringList whole = {"KolmDBPackage.sha256", "KolmDBPackage.sha256.sig", "VersionKolmDB.txt", "pk.zip"};
        const QStringList listOnly = {"KolmDBPackage.sha256", "KolmDBPackage.sha256.sig"};
        QTest::newRow("twelve large names and an endless one beside the package")
            << "extra"
            << "Kolm-chart-DB は、バージョンアップされました。" << whole;
        QTest::newRow("signed by another key") << "otherkey"
                                               << "更新パッケージの署名が正しくありません。" << listOnly;
        QTest::newRow("the update past its bound")
            << "large"
            << "更新パッケージが大きすぎます。 ［ファイル：pk.zip］" << (listOnly + QStringList {"VersionKolmDB.txt"});
    }
    void downloadsOnlyWhatIsSigned()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        QFETCH(QStringList, fetched);
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        setNetSetting("FtpMaxPackageBytes", "100001");
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        auto files = newFiles();
        if (fault == "large") {
            // Noise that does not shrink in the ZIP.
            QByteArray noise(60000, '\0');
            quint32 x = 1;
            for (char &c : noise)
                c = char((x = x * 1103515245u + 12345u) >> 24);
            files.insert("Noise.bin", noise);
            setNetSetting("UpdateMaxDownloadBytes", "50000");
        }
        makeZip(area("pk.zip"), files);
        sign(fault == "otherkey" ? 2 : 1);
        if (fault == "extra") {
            for (int n = 0; n < 12; ++n) {
                QVERIFY(writeAll(area(QStringLiteral("extra%1.zip").arg(n)), QByteArray(100000, 'e')));
            }
            QVERIFY(writeAll(area("endless.zip"), "x"));
            QVERIFY(writeAll(area(".endless"), "endless.zip\n"));
        }

        QVERIFY(startProgram());
        QVERIFY(m_window->CmdDown->isEnabled());
        m_window->lstL->clear();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        const QStringList lines = shownLines(m_window);
        QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter("extra").size() + lines.filter("endless").size(), 0);
        QStringList arrived = QDir(m_window->szDownloadFolder).entryList(QDir::Files | QDir::Hidden);
        arrived.sort();
        fetched.sort();
        QCOMPARE(arrived, fetched);
        qint64 taken = 0;
        QDirIterator temp(m_temp->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (temp.hasNext())
            taken += QFileInfo(temp.next()).size();
        QVERIFY2(taken < 100000, qPrintable(QString::number(taken)));
        QVERIFY(prompt.shown.isEmpty());
        setNetSetting("UpdateMaxDownloadBytes", "");
        setNetSetting("FtpMaxPackageBytes", "");
    }

    void emptyDownloadArea()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        installOldVersion();
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        const auto before = snapshot(folder.path());
        QVERIFY(startProgram());
        QVERIFY(QFile::remove(area("VersionKolmDB.txt")));
        m_window->lstL->clear();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QCOMPARE(shownLines(m_window), QStringList {"ダウンロードファイルがありません。"});
        QCOMPARE(snapshot(folder.path()), before);
    }
};

QTEST_MAIN(tst_DFrmVersionUp)
#include "tst_DFrmVersionUp.moc"
