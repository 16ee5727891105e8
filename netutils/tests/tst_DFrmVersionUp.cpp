#include "DFrmVersionUp.h"

#include "BusyWindowActs.h"
#include "FormLook.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FtpTestServer.h"
#include "NetTestFiles.h"
#include "PaintWatch.h"
#include "Signature.h"
#include "TestProgramFolder.h"
#include "TextFile.h"
#include "TextFileWindow.h"
#include "VersionUpPackage.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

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

// What a disk that refuses the journal's sync or removal answers.
int refusedSync(int)
{
    errno = EIO;
    return -1;
}
int refusedRemoval(const char *)
{
    errno = EBUSY;
    return -1;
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

// Counts the paints of the version-up window's widgets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(int *paints)
        : m_paints(paints)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget && qobject_cast<DFrmVersionUp *>(widget->window()))
            ++*m_paints;
        return false;
    }

private:
    int *m_paints;
};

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
            {"Manual.txt", "new manual"}, {"BMP/Tooth.bmp", "new picture"}, {"wave/Hello.wav", "new voice"}};
    }

    void sign(int keyNumber)
    {
        QByteArray output;
        QCOMPARE(run(KOLM_SIGNRELEASE, {"--key", key(keyNumber), area()}, {}, {}, &output), 0);
        QVERIFY(output.startsWith("UpdatePublicKey="));
    }

    // Signs the area as it is, whatever it holds, as a maker's slip or an
    // older release tool would have: what the program then gets is signed
    // with the real key.
    void signAsIs()
    {
        QByteArray list;
        for (const QFileInfo &file : QDir(area()).entryInfoList(QDir::Files, QDir::Name))
            list += FileSha256(file.absoluteFilePath())->toHex() + "  " + file.fileName().toUtf8() + '\n';
        const QByteArray signature = platform::signEd25519(key(1), list);
        QVERIFY(!signature.isEmpty());
        QVERIFY(writeAll(area(kPackageListFile), list));
        QVERIFY(writeAll(area(kPackageSignatureFile), signature));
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
        QVERIFY(writeAll(probe.filePath("VersionKolmDB.txt"), "Version=1.0.0\r\n"));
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
            (QStringList {"更新パッケージのバージョン " + signedVersion + " は現バージョン 1.0.2 より新しくありません。",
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
        QTest::newRow("no version file") << "noversion" << "needs a VersionKolmDB.txt";
        QTest::newRow("a version file without Version") << "emptyversion" << "needs a VersionKolmDB.txt";
        QTest::newRow("a subfolder") << "subfolder" << "extra cannot be part of a package";
        QTest::newRow("a name with a blank") << "blank" << "my pk.zip cannot be part of a package";
        QTest::newRow("an entry outside the package folder") << "raw:readme.txt=x" << "readme.txt cannot be installed";
        QTest::newRow("a folder the program does not fill")
            << "raw:pf-kolmdb/docs/a.txt=x" << "pf-kolmdb/docs/a.txt cannot be installed";
        QTest::newRow("a folder in the pictures")
            << "raw:pf-kolmdb/BMP/old/a.bmp=x" << "pf-kolmdb/BMP/old/a.bmp cannot be installed";
        QTest::newRow("a link") << "raw:link:pf-kolmdb/lib=/etc" << "pf-kolmdb/lib cannot be installed";
        QTest::newRow("a control character") << "raw:pf-kolmdb/a\u0001b=x" << "cannot be installed";
        QTest::newRow("a C1 control") << "raw:pf-kolmdb/a\u0085b=x" << "pf-kolmdb/a<U+0085>b cannot be installed";
        QTest::newRow("a right-to-left override")
            << "raw:pf-kolmdb/exe.\u202Efdp=x" << "pf-kolmdb/exe.<U+202E>fdp cannot be installed";
        QTest::newRow("an entry listed under another name")
            << "raw:pf-kolmdb/a\nb=x"
            << "pf-kolmdb/a<U+000A>b is listed as another name than it is stored under";
        QTest::newRow("a file name with a C1 control")
            << "name:pk\u0085.zip" << "pk<U+0085>.zip cannot be part of a package";
        QTest::newRow("a file name with a first-strong isolate")
            << "name:pk\u2068.zip" << "pk<U+2068>.zip cannot be part of a package";
        QTest::newRow("pictures and voices are fine") << "" << "";
        QTest::newRow("Japanese names are fine") << "japanese" << "";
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
            << "pf-kolmdb/a\u0085b" << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/a<U+0085>b";
        QTest::newRow("entry with a left-to-right isolate")
            << "pf-kolmdb/a\u2066b.txt"
            << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/a<U+2066>b.txt";
        QTest::newRow("entry outside the package folder")
            << "readme.txt" << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ readme.txt";
        QTest::newRow("entry in a folder that is not installed")
            << "pf-kolmdb/docs/a.txt" << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/docs/a.txt";
        QTest::newRow("entry with a control character")
            << "pf-kolmdb/a\u0001b" << "解凍できないファイルが含まれています。 ［ファイル：pk.zip］ pf-kolmdb/a\u0001b";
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
            << "extra" << "Kolm-chart-DB は、バージョンアップされました。" << whole;
        QTest::newRow("signed by another key") << "otherkey" << "更新パッケージの署名が正しくありません。" << listOnly;
        QTest::newRow("the update past its bound")
            << "large" << "更新パッケージが大きすぎます。 ［ファイル：pk.zip］" << (listOnly + QStringList {"VersionKolmDB.txt"});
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

    // A listing of the download area that fails on the click says its error;
    // only an empty area has no files.
    void failedListingAtClick_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("line");
        QTest::newRow("endless entries") << ".listing-endless" << "リモートサーバの応答エラー発生 ［エラー番号：63］";
        QTest::newRow("a line without end")
            << ".listing-endless-line" << "リモートサーバの応答エラー発生 ［エラー番号：63］";
    }
    void failedListingAtClick()
    {
        QFETCH(QString, marker);
        QFETCH(QString, line);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        setNetSetting("FtpMaxListEntries", "1000");
        setNetSetting("FtpMaxListBytes", "100000");
        setNetSetting("FtpTransferTimeoutS", "20");
        installOldVersion();
        publishNewVersion();
        const auto before = snapshot(folder.path());
        QVERIFY(startProgram());
        QVERIFY(isRed(m_window->CmdDown));
        QVERIFY(writeAll(area(marker), ""));
        m_window->lstL->clear();
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QVERIFY2(elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(shownLines(m_window), QStringList {line});
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(m_window->CmdDown->isEnabled() && m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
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
        // A package is fetched only once its signed list has come.
        if (endless == QLatin1String("pk.zip"))
            signAsIs();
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

    // A slow listing at start waits no longer than the version file may, not
    // a package's transfer time, and the window keeps painting meanwhile.
    void slowStartCheck()
    {
        platform::FakePrompt prompt;
        FtpTestServer dripping(50);
        QVERIFY(dripping.start());
        pointAccountsAt(dripping.host(), dripping.host());
        setNetSetting("FtpTransferTimeoutS", "20");
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        QVERIFY(writeAll(dripping.file(false, "/kolm-chart-db/.listing-endless"), ""));

        int ticks = 0;
        int paints = 0;
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, [&] {
            if (!m_window)
                return;
            ++ticks;
            m_window->lstL->viewport()->update();
        });
        PaintCounter counter(&paints);
        qApp->installEventFilter(&counter);
        repaint.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        const qint64 took = elapsed.elapsed();
        qApp->removeEventFilter(&counter);
        repaint.stop();
        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        QCOMPARE(shownLines(m_window), QStringList {"リモートサーバの応答エラー発生 ［エラー番号：28］"});
        QVERIFY2(ticks >= 8, qPrintable(QString::number(ticks)));
        QVERIFY2(paints >= 8, qPrintable(QString::number(paints)));
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // Hosts that take the connection and never greet: both together, with
    // the rest of the check, wait no longer than the short time, however
    // long one connection may take elsewhere.
    void silentHostsAtStart()
    {
        platform::FakePrompt prompt;
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        const auto closeListener = qScopeGuard([&] { ::close(listener); });
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
        QCOMPARE(::listen(listener, 8), 0);
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const QString silent = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
        pointAccountsAt(silent, silent);
        setNetSetting("FtpConnectTimeoutMs", "6000");
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();

        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        const qint64 took = elapsed.elapsed();
        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        QCOMPARE(shownLines(m_window), QStringList {"リモートサーバへの接続エラー発生 ［エラー番号：28］"});
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // The button's own connections to hosts that never greet: the window
    // keeps painting and names the host it waits for, each within the
    // connection time.
    void buttonShowsWhatItWaitsFor()
    {
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        SilentServer silent;
        pointAccountsAt(silent.host(), silent.host());
        setNetSetting("FtpConnectTimeoutMs", "1000");
        setNetSetting("FtpShortTimeoutS", "1");
        installOldVersion();
        QVERIFY(startProgram());
        // The check at start failed: the button stays for another try.
        QVERIFY(m_window->CmdDown->isEnabled());
        QCOMPARE(m_window->LblStatus->text(), QString());
        const auto before = snapshot(folder.path());

        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!m_window || m_window->CmdEnd->isEnabled())
                return;
            ++ticks;
            m_window->lstL->viewport()->update();
        });
        PaintWatch<DFrmVersionUp> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        const qint64 took = elapsed.elapsed();
        tick.stop();

        QVERIFY2(took >= 1500 && took < 8000, qPrintable(QString::number(took)));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(watch.paints >= 10, qPrintable(QString::number(watch.paints)));
        QCOMPARE(watch.statuses, QStringList {"サーバ " + silent.host() + " に接続しています。"});
        QCOMPARE(m_window->LblStatus->text(), QString());
        QCOMPARE(shownLines(m_window).last(), QStringLiteral("リモートサーバへの接続エラー発生 ［エラー番号：28］"));
        QCOMPARE(snapshot(folder.path()), before);
        QVERIFY(m_window->CmdDown->isEnabled() && m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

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

    // Only an answer that a name is there already sends the report's name
    // search on to the next name. A server that stalls after the upload,
    // holds another size or drops the connection ends the search at once,
    // with its line in the log, within the short time; the version-up
    // itself stands.
    void reportNameSearch_data()
    {
        const QString stem = "123456_20240131_090500_";
        QTest::addColumn<QStringList>("files"); // of the upload area: "name=content"
        QTest::addColumn<QString>("reported"); // the report's name; empty when none went up
        QTest::addColumn<QStringList>("onServer");
        QTest::addColumn<int>("code"); // of the log line; 0 none, -1 any
        QTest::newRow("a name taken since the listing")
            << QStringList {".no-overwrite=" + stem + "00.txt", ".listing-hidden=" + stem + "00.txt",
                   stem + "00.txt=earlier"}
            << stem + "01.txt" << QStringList {stem + "00.txt", stem + "01.txt"} << 0;
        QTest::newRow("a server that stalls after the upload")
            << QStringList {".upload-stall="} << "" << QStringList {stem + "00.txt"} << 28;
        QTest::newRow("a server that holds another size")
            << QStringList {".upload-cut=5"} << "" << QStringList {stem + "00.txt"} << 18;
        QTest::newRow("a connection lost after the upload")
            << QStringList {".upload-hangup="} << "" << QStringList {stem + "00.txt"} << -1;
        // Every name is there, though the listing shows none: a few uploads,
        // not three hundred, and the log says so (-2: all taken).
        QStringList all;
        QStringList allFiles;
        for (int n = 0; n <= 99; ++n) {
            const QString name = stem + QStringLiteral("%1.txt").arg(n, 2, 10, QLatin1Char('0'));
            all << name;
            allFiles << name + "=earlier";
        }
        QTest::newRow("a server that reports every name as taken")
            << QStringList {".no-overwrite=" + all.join('\n'), ".listing-hidden=" + all.join('\n')} + allFiles << ""
            << all << -2;
    }
    void reportNameSearch()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, reported);
        QFETCH(QStringList, onServer);
        QFETCH(int, code);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        publishNewVersion();
        const QString upload = m_server.file(false, kUpload);
        for (const QString &file : files)
            QVERIFY(writeAll(upload + "/" + file.section('=', 0, 0), file.section('=', 1).toUtf8()));
        QVERIFY(startProgram());

        QElapsedTimer elapsed;
        elapsed.start();
        QTest::mouseClick(m_window->CmdDown, Qt::LeftButton);
        QVERIFY2(elapsed.elapsed() < 15000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(shownLines(m_window).mid(shownLines(m_window).size() - 2),
            (QStringList {"Kolm-chart-DB は、バージョンアップされました。", "【終了】ボタンをクリックしてください。"}));
        QCOMPARE(QDir(upload).entryList(QDir::Files, QDir::Name), onServer);
        if (!reported.isEmpty()) {
            QStringList report;
            QVERIFY(platform::readTextLines(upload + "/" + reported, report));
            QCOMPARE(report.value(0), "＜＜ＫＯＬＭ－Ｃｈａｒｔ－ＤＢ　バージョンアップ結果 ： " + reported + "＞＞");
            QCOMPARE(readAll(upload + "/" + onServer.first()), QByteArray("earlier"));
        }
        // One name tried, no second pass.
        QCOMPARE(clock.pauses, QList<int> {});
        QStringList log;
        QVERIFY(platform::readTextLines(folder.file("Log_KolmDB.txt"), log));
        const QStringList failures = log.filter("結果報告のファイル名を確保できませんでした。");
        if (code == 0) {
            QCOMPARE(failures, QStringList {});
        } else if (code == -2) {
            // Five names proved taken one after another.
            QCOMPARE(failures,
                QStringList {"2024/01/31 09:05 結果報告のファイル名を確保できませんでした。 すべて使用中です。 ［ファイル："
                    + onServer.value(4) + "］"});
        } else {
            QCOMPARE(failures.size(), 1);
            const QString head = "2024/01/31 09:05 結果報告のファイル名を確保できませんでした。 ［エラー番号："
                + (code > 0 ? QString::number(code) + "］" : QString());
            QVERIFY2(failures[0].startsWith(head), qPrintable(failures[0]));
            QVERIFY2(failures[0].endsWith(" ［ファイル：" + onServer.first() + "］"), qPrintable(failures[0]));
        }
        const QStringList left = QDir(folder.path()).entryList({"123456_*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(prompt.shown.isEmpty());
    }

    // A click on the grey end button or the window system's close during the
    // check at start is not carried out when the check ends: the window
    // stays with its line and the main program is not started.
    void busyStartCheckTakesNoAction_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("the window system's close (title bar, Alt+F4)") << "close";
        QTest::newRow("a click on the grey end button") << "click";
        // No type-ahead here: after the check these keys would reach the end
        // button and start the main program.
        QTest::newRow("keys Tab Tab Space") << "keys:Tab Tab Space";
    }
    void busyStartCheckTakesNoAction()
    {
        QFETCH(QString, act);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        FtpTestServer dripping(50);
        QVERIFY(dripping.start());
        pointAccountsAt(dripping.host(), dripping.host());
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        QVERIFY(writeAll(dripping.file(false, "/kolm-chart-db/.listing-endless"), ""));

        nettest::BusyWindowActs<DFrmVersionUp> busy(m_window, act);
        QVERIFY(startProgram());
        busy.stop();
        QVERIFY2(busy.acts >= 2, qPrintable(QString::number(busy.acts)));

        // Whatever was still waiting has had its turn; the window stays.
        QTest::qWait(500);
        QVERIFY(m_window);
        QVERIFY(m_window->isVisible());
        QCOMPARE(shownLines(m_window), QStringList {"リモートサーバの応答エラー発生 ［エラー番号：28］"});
        QVERIFY(!QFileInfo::exists(folder.file("started.txt")));
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
    }

    // A server that never answers QUIT, or drips a byte now and then after
    // it: the report-name search, the end of its connection included, is
    // over within the short time, and the window keeps painting and says
    // what it waits for meanwhile.
    void reportNameSearchEndsInTime_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::newRow("a server that never answers QUIT") << ".quit-silent";
        QTest::newRow("a server that drips after QUIT") << ".quit-drip";
    }
    void reportNameSearchEndsInTime()
    {
        QFETCH(QString, marker);
        platform::FakePrompt prompt;
        platform::FakeClock clock;
        setNetSetting("FtpShortTimeoutS", "2");
        installOldVersion();
        QVERIFY(startProgram());
        const QString upload = m_server.file(false, kUpload);
        QVERIFY(writeAll(upload + "/" + marker, ""));

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (m_window)
                m_window->lstL->viewport()->update();
        });
        PaintWatch<DFrmVersionUp> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        const QString name = m_window->ReserveResultName("123456");
        const qint64 took = elapsed.elapsed();
        tick.stop();

        QCOMPARE(name, QStringLiteral("123456_20240131_090500_00.txt"));
        QCOMPARE(readAll(upload + "/" + name), QByteArray("GetResultFileName\r\n"));
        QVERIFY2(took >= 500 && took < 3000, qPrintable(QString::number(took)));
        QVERIFY2(watch.paints >= 5, qPrintable(QString::number(watch.paints)));
        QVERIFY2(watch.statuses.contains("サーバとの接続を終了しています。"), qPrintable(watch.statuses.join('\n')));
        QVERIFY(!readAll(m_folder->file("Log_KolmDB.txt")).contains("結果報告のファイル名を確保できませんでした。"));
        QVERIFY(prompt.shown.isEmpty());
    }

    // The check at start against a server that never answers QUIT: each
    // connection's end waits a short while, within the check's time, and
    // the check still shows the versions; the window paints meanwhile.
    void startCheckWithServerSilentAtQuit()
    {
        platform::FakePrompt prompt;
        setNetSetting("FtpShortTimeoutS", "6");
        installOldVersion();
        QVERIFY(writeAll(area("VersionKolmDB.txt"), "Version=1.0.2\r\n"));
        const QString baseMarker = m_server.file(false, "/kolm-chart-db/.quit-silent");
        const auto removeMarker = qScopeGuard([&] { QFile::remove(baseMarker); });
        QVERIFY(writeAll(baseMarker, ""));
        QVERIFY(writeAll(area(".quit-silent"), ""));

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (m_window)
                m_window->lstL->viewport()->update();
        });
        PaintWatch<DFrmVersionUp> watch;
        tick.start(100);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(startProgram());
        const qint64 took = elapsed.elapsed();
        tick.stop();
        QVERIFY2(took >= 1500 && took < 7000, qPrintable(QString::number(took)));
        QCOMPARE(shownLines(m_window),
            (QStringList {"最新バージョンを確認しました。", "バージョンアップボタンをクリックしてください。"}));
        QCOMPARE(m_window->lblRSVer->text(), QStringLiteral("1.0.2"));
        QVERIFY2(watch.statuses.contains("サーバとの接続を終了しています。"), qPrintable(watch.statuses.join('\n')));
        QVERIFY2(watch.paints >= 10, qPrintable(QString::number(watch.paints)));
        QCOMPARE(m_window->LblStatus->text(), QString());
        QVERIFY(m_window->CmdEnd->isEnabled());
        QVERIFY(prompt.shown.isEmpty());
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
        // The refusal is the same for every name: nothing more is tried.
        QCOMPARE(clock.pauses, QList<int> {});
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

    void logShown_data()
    {
        QTest::addColumn<QString>("kind"); // what lies under the log's name
        QTest::addColumn<QString>("message"); // title|text; empty: the window shows the log
        QTest::newRow("CP932 log") << "log" << "";
        QTest::newRow("too large") << "large" << "";
        // Not taken for the log at all, and nothing waits on it.
        QTest::newRow("not a plain file") << "fifo" << "ファイルなし|ログファイルが見つかりません。\r\n\r\n%LOG%";
    }

    // The log is CP932: the program shows it in its own read-only window.
    void logShown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const platform::TestProgramFolder &folder = *m_folder;
        platform::FakePrompt prompt;
        installOldVersion();
        QVERIFY(startProgram());
        const QString log = folder.file("Log_KolmDB.txt");
        message.replace("%LOG%", log);
        QVERIFY(QFile::remove(log));
        const QByteArray last = platform::encodeCp932(QStringLiteral("2026/12/17 10:00:05 バージョンアップ完了\r\n"));
        // The program writes its log as it closes: a pipe left there would hold it.
        auto removePipe = qScopeGuard([log] { QFile::remove(log); });
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        } else {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "large") {
                const QByteArray line = platform::encodeCp932(QStringLiteral("2026/12/16 09:00:00 接続\r\n"));
                for (qint64 written = 0; written <= platform::kTextFileShownBytes; written += line.size())
                    file.write(line);
            }
            file.write(last);
        }
        prompt.shown.clear();
        QTest::mouseClick(m_window->CmdShowLog, Qt::LeftButton);
        auto *window = m_window->findChild<platform::TextFileWindow *>();
        if (!message.isEmpty()) {
            QVERIFY(!window);
            QCOMPARE(prompt.shown.size(), 1);
            QCOMPARE(prompt.last().title + '|' + prompt.last().text, message);
            return;
        }
        QVERIFY(window);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Log_KolmDB.txt"));
        const QString text = window->TxtText->toPlainText();
        QVERIFY(text.endsWith(QStringLiteral("2026/12/17 10:00:05 バージョンアップ完了\n")));
        if (kind == "log")
            QCOMPARE(text, QStringLiteral("2026/12/17 10:00:05 バージョンアップ完了\n"));
        QCOMPARE(window->LblNote->isVisible(), kind == "large");
        QTest::mouseClick(window->CmdClose, Qt::LeftButton);
        QVERIFY(!window->isVisible());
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
        QStringList expected = QStringList {"KolmDBVerUp-New123", "KolmDBVerUp-abcdef",
            "KolmDBVerUp-File12", own, QFileInfo(live).fileName()} + others;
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
            "KolmDBVerUp journal\nbackup=" + QFile::encodeName(folder.file(".DVKolmDBVerUp-backup-x")) + "\n/etc/passwd\t\n"));
        const auto before = snapshot(folder.path());
        QVERIFY(startProgram());
        QCOMPARE(shownLines(m_window),
            QStringList {"前回中断されたバージョンアップを元に戻せませんでした。 ［ファイル：DVKolmDBVerUp.journal］"});
        QVERIFY(!m_window->CmdDown->isEnabled());
        QVERIFY(m_window->CmdEnd->isEnabled());
        QCOMPARE(snapshot(folder.path()), before);
    }
};

QTEST_MAIN(tst_DFrmVersionUp)
#include "tst_DFrmVersionUp.moc"
