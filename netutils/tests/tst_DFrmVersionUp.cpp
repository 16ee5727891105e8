#include "DFrmVersionUp.h"

#include "Common.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FtpTestServer.h"
#include "NetTestFiles.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nettest;

namespace {

const QString kPassword = QStringLiteral("Hqmtr8604vk");
const QString kDownload = QStringLiteral("/kolm-chart-db/download");
const QString kUpload = QStringLiteral("/kolm-chart-db/upload");
const QStringList kInfoLines = {QStringLiteral("会員番号      ：123456"), QStringLiteral("病院名        ：翠嶺歯科"),
    QStringLiteral("担当者名      ：山田 花子"), QStringLiteral("担当者のE-mail：hanako@example.jp")};
const QByteArray kOldMain = "#!/bin/sh\necho old > \"$(dirname \"$0\")/started.txt\"\n";
const QByteArray kNewMain = "#!/bin/sh\necho new > \"$(dirname \"$0\")/started.txt\"\n";
const QByteArray kOldUpdater = "old updater\n";
const QByteArray kNewUpdater = "new updater\n";

bool writeAll(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

// The owner, group and other bits (what the file system keeps).
QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
}

int run(const QString &program, const QStringList &arguments, const QByteArray &input = {}, const QString &folder = {},
    QByteArray *output = nullptr)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Every file below folder with its bytes and permissions, but the program's
// own log and lock.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name == QLatin1String("Log_KolmDB.txt") || name == QLatin1String("DVKolmDBVerUp.lock"))
            continue;
        files.insert(name, readAll(path) + "|" + QByteArray::number(int(QFile::permissions(path))));
    }
    return files;
}

QStringList shownLines(const DFrmVersionUp *window)
{
    QStringList lines;
    for (int i = 0; i < window->lstL->count(); ++i)
        lines << window->lstL->item(i)->text();
    return lines;
}

bool isRed(const QPushButton *button)
{
    return button->palette().color(QPalette::Button) == QColor(255, 0, 0);
}

// Writes a ZIP with entries that no archiver of ours would make: "../x",
// "/x", links ("link:name" holds the link's target).
const char *kRawZip = R"(
import sys, zipfile, stat
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for pair in sys.argv[2:]:
        name, data = pair.split('=', 1)
        if name.startswith('link:'):
            info = zipfile.ZipInfo(name[5:])
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            z.writestr(info, data)
        else:
            z.writestr(name, data)
)";

} // namespace

class tst_DFrmVersionUp : public QObject
{
    Q_OBJECT
    FtpTestServer m_server;
    QTemporaryDir m_keys;
    QString m_publicKey; // the release tool's setting value for the first key
    QPointer<DFrmVersionUp> m_window;
    std::unique_ptr<platform::TestProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_temp;

    QString key(int n) const { return m_keys.filePath(QStringLiteral("release%1.pem").arg(n)); }
    QString area(const QString &name = {}) const
    {
        return m_server.file(false, kDownload) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }

    static void clearFolder(const QString &folder)
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // An installed suite of version 1.0.1 with one member's data.
    void installOldVersion(bool versionFile = true)
    {
        const platform::TestProgramFolder &folder = *m_folder;
        QVERIFY(writeAll(folder.file("DVKolmDB"), kOldMain, kExecutable));
        QVERIFY(writeAll(folder.file("DVKolmDBVerUp"), kOldUpdater, kExecutable));
        QVERIFY(writeAll(folder.file("Kolm-DB_ORG.MDB"), "old template"));
        QVERIFY(writeAll(folder.file("123456/Kolm-DB-123456.MDB"), "patient data"));
        if (versionFile)
            QVERIFY(platform::writeTextLines(folder.file("VersionKolmDB.txt"), {"Version=1.0.1"}));
        QVERIFY(platform::writeTextLines(folder.file("Info.txt"), kInfoLines));
    }

    // An AES-256 ZIP holding the package folder with the files given.
    void makeZip(const QString &zip, const QMap<QString, QByteArray> &files)
    {
        QTemporaryDir staging;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const bool executable = it.key() == "DVKolmDB" || it.key() == "DVKolmDBVerUp";
            QVERIFY(writeAll(staging.filePath("pf-kolmdb/" + it.key()), it.value(),
                executable ? kExecutable : QFileDevice::Permissions {}));
        }
        QCOMPARE(run("7za", {"a", "-tzip", "-mem=AES256", "-p", zip, "pf-kolmdb"}, kPassword.toUtf8() + "\n",
                     staging.path()),
            0);
    }

    QMap<QString, QByteArray> newFiles() const
    {
        return {{"DVKolmDB", kNewMain}, {"DVKolmDBVerUp", kNewUpdater}, {"Kolm-DB_ORG.MDB", "new template"},
            {"Manual.txt", "new manual"}};
    }

    void sign(int keyNumber)
    {
        QByteArray output;
        QCOMPARE(run(KOLM_SIGNRELEASE, {"--key", key(keyNumber), area()}, {}, {}, &output), 0);
        QVERIFY(output.startsWith("UpdatePublicKey="));
    }

    // The server offers version 1.0.2 in one signed package.
    void publishNewVersion()
    {
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        makeZip(area("pk.zip"), newFiles());
        sign(1);
    }

    bool startProgram()
    {
        m_window = new DFrmVersionUp;
        if (!m_window->Form_Load()) {
            delete m_window;
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        for (int n : {1, 2})
            QCOMPARE(run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key(n)}), 0);
        // The setting takes the release tool's line as it prints it.
        QTemporaryDir probe;
        QVERIFY(writeAll(probe.filePath("f"), "x"));
        QByteArray output;
        QCOMPARE(run(KOLM_SIGNRELEASE, {"--key", key(1), probe.path()}, {}, {}, &output), 0);
        m_publicKey = QString::fromLatin1(output.trimmed()).section('=', 1);
        QVERIFY(!m_publicKey.isEmpty());
    }
    void init()
    {
        m_folder = std::make_unique<platform::TestProgramFolder>();
        m_temp = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", m_temp->path().toUtf8());
        clearFolder(area());
        clearFolder(m_server.file(false, kUpload));
        pointAccountsAt(m_server.host(), m_server.host());
        setNetSetting("UpdatePublicKey", m_publicKey);
    }
    void cleanup()
    {
        delete m_window;
        qunsetenv("TMPDIR");
        m_temp.reset();
        m_folder.reset();
    }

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

        QVERIFY(startProgram());
        QVERIFY(isRed(m_window->CmdDown));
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

        // The program files are the new ones; the running updater is untouched
        // and its successor waits beside it, ready to run.
        QCOMPARE(readAll(folder.file("DVKolmDB")), kNewMain);
        QCOMPARE(modeOf(folder.file("DVKolmDB")), kExecutable);
        QCOMPARE(readAll(folder.file("Kolm-DB_ORG.MDB")), QByteArray("new template"));
        QCOMPARE(readAll(folder.file("Manual.txt")), QByteArray("new manual"));
        QCOMPARE(readAll(folder.file("DVKolmDBVerUp")), kOldUpdater);
        QCOMPARE(readAll(folder.file("DVKolmDBVerUp.new")), kNewUpdater);
        QVERIFY(QFileInfo(folder.file("DVKolmDBVerUp.new")).isExecutable());
        QCOMPARE(readAll(folder.file("123456/Kolm-DB-123456.MDB")), QByteArray("patient data"));
        // Nothing of the members went to the temporary folder, and the backup is gone.
        QDirIterator temp(m_temp->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (temp.hasNext())
            QVERIFY2(readAll(temp.next()) != "patient data", qPrintable(temp.filePath()));
        QVERIFY(!QFileInfo::exists(m_temp->filePath("tmpSVKolmDB")));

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
        if (fault.startsWith('/') || fault.startsWith('.') || fault == "link") {
            const QString entry = fault == "link" ? "link:pf-kolmdb/lib=/etc" : fault + "=evil";
            QCOMPARE(
                run("/usr/bin/python3", {"-c", kRawZip, area("pk.zip"), "pf-kolmdb/DVKolmDB=" + kNewMain, entry}), 0);
        } else {
            makeZip(area("pk.zip"), newFiles());
        }
        sign(fault == "otherkey" ? 2 : 1);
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

    // A server that sends without end or drips, at start or on the click,
    // ends in an error line within the bounds: no hang, no full disk.
    void hostileServerEndsInALine_data()
    {
        QTest::addColumn<QString>("endless");
        QTest::addColumn<int>("throttle");
        QTest::addColumn<QString>("line");
        const QString notReady = QStringLiteral("リモートサーバが準備中です。");
        QTest::newRow("endless version file") << "VersionKolmDB.txt" << 0 << notReady;
        QTest::newRow("dripping version file") << "drip:VersionKolmDB.txt" << 0 << notReady;
        QTest::newRow("endless service area listing")
            << "listing" << 0 << QStringLiteral("リモートサーバの応答エラー発生 ［エラー番号：63］");
        QTest::newRow("dripping service area listing")
            << "listing" << 50 << QStringLiteral("リモートサーバの応答エラー発生 ［エラー番号：28］");
        QTest::newRow("endless package") << "pk.zip" << 0
                                         << QStringLiteral("pk.zip ダウンロードエラー発生 ［エラー番号：63］");
    }
    void hostileServerEndsInALine()
    {
        QFETCH(QString, endless);
        QFETCH(int, throttle);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        FtpTestServer dripping(throttle);
        const FtpTestServer *server = &m_server;
        if (throttle > 0) {
            QVERIFY(dripping.start());
            pointAccountsAt(dripping.host(), dripping.host());
            server = &dripping;
        }
        setNetSetting("FtpTransferTimeoutS", "2");
        setNetSetting("FtpMaxPackageBytes", "100000");
        setNetSetting("FtpMaxListEntries", "1000");
        installOldVersion();
        const QString download = server->file(false, kDownload);
        QVERIFY(writeAll(download + "/VersionKolmDB.txt", "Version=1.0.2\r\n"));
        QVERIFY(writeAll(download + "/pk.zip", "x"));
        const QString endlessListing = server->file(false, "/kolm-chart-db/.listing-endless");
        const auto keepListing = qScopeGuard([&] { QFile::remove(endlessListing); });
        if (endless == QLatin1String("listing"))
            QVERIFY(writeAll(endlessListing, ""));
        else if (endless.startsWith(QLatin1String("drip:")))
            QVERIFY(writeAll(download + "/.dripping", endless.mid(5).toUtf8() + "\n"));
        else
            QVERIFY(writeAll(download + "/.endless", endless.toUtf8() + "\n"));
        const auto before = snapshot(folder.path());

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        if (endless == QLatin1String("pk.zip")) {
            QVERIFY(m_window->CmdDown->isEnabled());
            QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        } else {
            QVERIFY(!isRed(m_window->CmdDown));
        }
        QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(shownLines(m_window).contains(line), qPrintable(shownLines(m_window).join('\n')));
        QCOMPARE(snapshot(folder.path()), before);
        qint64 taken = 0;
        QDirIterator temp(m_temp->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (temp.hasNext())
            taken += QFileInfo(temp.next()).size();
        QVERIFY2(taken < 100000, qPrintable(QString::number(taken)));
        QVERIFY(prompt.shown.isEmpty());
    }

    void failedCopyRestoresEverything()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        // The last file of the package meets a folder of its name.
        QVERIFY(QDir(folder.path()).mkpath("zz-folder/inside"));
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        auto files = newFiles();
        files.insert("zz-folder", "a file");
        makeZip(area("pk.zip"), files);
        sign(1);
        const auto before = snapshot(folder.path());

        QVERIFY(startProgram());
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        QVERIFY(prompt.last().text.startsWith("ファイルコピー(CopyVUP)でエラーが発生しました。\r\n<zz-folder> "));
        QVERIFY(prompt.last().text.endsWith("\r\n\r\n元に戻します。"));
        QCOMPARE(prompt.last().style, int(platform::vbOKOnly | platform::vbCritical));
        const QStringList lines = shownLines(m_window);
        QVERIFY(lines.contains("バージョンアップ用ファイルをコピーできませんでした。"));
        QVERIFY(!lines.contains("Kolm-chart-DB は、バージョンアップされました。"));
        QCOMPARE(lines.last(), QStringLiteral("【終了】ボタンをクリックしてください。"));
        QCOMPARE(snapshot(folder.path()), before);
        // The report still tells the server how it went.
        QCOMPARE(QDir(m_server.file(false, kUpload)).entryList(QDir::Files).size(), 1);
    }

    void reportNames_data()
    {
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<QString>("name");
        QTest::newRow("no Info.txt") << QStringList {} << "NoCode_20240131_090500_00.txt";
        QTest::newRow("member number") << kInfoLines << "123456_20240131_090500_00.txt";
        QTest::newRow("not six digits") << QStringList {"会員番号      ：12345"} << "NoCode_20240131_090500_00.txt";
        QTest::newRow("a path") << QStringList {"会員番号      ：../../x"} << "NoCode_20240131_090500_00.txt";
        QTest::newRow("empty") << QStringList {"会員番号      ："} << "NoCode_20240131_090500_00.txt";
        QTest::newRow("old key only") << QStringList {"病院コード：654321"} << "NoCode_20240131_090500_00.txt";
    }
    void reportNames()
    {
        QFETCH(QStringList, info);
        QFETCH(QString, name);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        QFile::remove(folder.file("Info.txt"));
        if (!info.isEmpty())
            QVERIFY(platform::writeTextLines(folder.file("Info.txt"), info));
        QVERIFY(startProgram());
        QCOMPARE(m_window->SendResultReport(), 0);
        QStringList report;
        QVERIFY(platform::readTextLines(m_server.file(false, kUpload) + "/" + name, report));
        QCOMPARE(report.size(), 7 + (info.isEmpty() ? 0 : info.size() + 1));
        QVERIFY(!QFileInfo::exists(folder.file(name)));
    }

    void uploadFolderRefusingWrites()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        installOldVersion();
        QVERIFY(startProgram());
        QVERIFY(QDir(m_server.file(false, kUpload)).removeRecursively());
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(m_window->SendResultReport(), -2);
        QVERIFY(elapsed.elapsed() < 60000);
        QCOMPARE(clock.pauses, (QList<int> {1000, 1000}));
        QVERIFY(QDir(folder.path()).entryList({"123456_*"}, QDir::Files).isEmpty());
    }

    void logButtons()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        installOldVersion();
        QVERIFY(startProgram());
        QVERIFY(QFile::remove(folder.file("Log_KolmDB.txt")));
        QTest::mouseClick(m_window->CmdShowLog, Qt::LeftButton);
        QCOMPARE(prompt.last().title, QStringLiteral("ファイルなし"));
        QCOMPARE(prompt.last().text, "ログファイルが見つかりません。\r\n\r\n" + folder.file("Log_KolmDB.txt"));

        m_window->AddLogLine("一行");
        prompt.answers.enqueue(platform::vbCancel);
        QTest::mouseClick(m_window->CmdDeleteLog, Qt::LeftButton);
        QCOMPARE(prompt.last().text, QStringLiteral("ログファイルをクリアします。よろしいですか？"));
        QVERIFY(m_window->lstL->count() > 0);
        prompt.answers.enqueue(platform::vbOK);
        QTest::mouseClick(m_window->CmdDeleteLog, Qt::LeftButton);
        QCOMPARE(m_window->lstL->count(), 0);
        QCOMPARE(QFileInfo(folder.file("Log_KolmDB.txt")).size(), 0);
    }

    void runKilledDuringCopy_data()
    {
        QTest::addColumn<int>("step");
        // Each of four files is written in four slices and renamed: 20 steps.
        for (int step = 1; step <= 20; ++step)
            QTest::newRow(qPrintable(QString::number(step))) << step;
    }
    void runKilledDuringCopy()
    {
        QFETCH(int, step);
        const platform::TestProgramFolder &folder = *m_folder;
        const QStringList names = {"DVKolmDB", "Kolm-DB_ORG.MDB", "Manual.txt", "DVKolmDBVerUp"};
        const QString package = m_temp->filePath("pf-kolmdb");
        for (const QString &name : names) {
            const QByteArray fill = QByteArray(200000, name.at(0).toLatin1());
            QVERIFY(writeAll(package + "/" + name, "new" + fill, kExecutable));
            QVERIFY(
                writeAll(folder.file(name == "DVKolmDBVerUp" ? "DVKolmDBVerUp.new" : name), "old" + fill, kExecutable));
        }
        QCOMPARE(run(KOLM_COPY_KILLER, {package, m_temp->filePath("backup"), QString::number(step)}), -1);
        for (const QString &name : names) {
            const QString target = folder.file(name == "DVKolmDBVerUp" ? "DVKolmDBVerUp.new" : name);
            const QByteArray bytes = readAll(target);
            const QByteArray fill = QByteArray(200000, name.at(0).toLatin1());
            QVERIFY2(bytes == "old" + fill || bytes == "new" + fill, qPrintable(name));
            QCOMPARE(modeOf(target), kExecutable);
        }
    }
};

QTEST_MAIN(tst_DFrmVersionUp)
#include "tst_DFrmVersionUp.moc"
