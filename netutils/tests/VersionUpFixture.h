#pragma once

// What the version-up window's tests share: a test FTP server with a download
// and an upload area, release keys, an installed suite of an older version,
// signed packages, and the window as the program starts it.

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

namespace versionup_test {

using namespace nettest;

inline const QString kPassword = QStringLiteral("Hqmtr8604vk");
inline const QString kDownload = QStringLiteral("/kolm-chart-db/download");
inline const QString kUpload = QStringLiteral("/kolm-chart-db/upload");
inline const QStringList kInfoLines
    = {QStringLiteral("会員番号      ：123456"), QStringLiteral("病院名        ：翠嶺歯科"),
        QStringLiteral("担当者名      ：山田 花子"), QStringLiteral("担当者のE-mail：hanako@example.jp")};
inline const QByteArray kOldMain = "#!/bin/sh\necho old > \"$(dirname \"$0\")/started.txt\"\n";
inline const QByteArray kNewMain = "#!/bin/sh\necho new > \"$(dirname \"$0\")/started.txt\"\n";
inline const QByteArray kOldUpdater = "old updater\n";
inline const QByteArray kNewUpdater = "new updater\n";

inline bool writeAll(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

inline constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

// The owner, group and other bits (what the file system keeps).
inline QFileDevice::Permissions modeOf(const QString &path)
{
    return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
}

inline int run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
    const QString &folder = {}, QByteArray *output = nullptr)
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
inline QMap<QString, QByteArray> snapshot(const QString &folder)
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

inline QStringList shownLines(const DFrmVersionUp *window)
{
    QStringList lines;
    for (int i = 0; i < window->lstL->count(); ++i)
        lines << window->lstL->item(i)->text();
    return lines;
}

// What a disk that refuses the journal's sync or removal answers.
inline int refusedSync(int)
{
    errno = EIO;
    return -1;
}
inline int refusedRemoval(const char *)
{
    errno = EBUSY;
    return -1;
}

inline bool isRed(const QPushButton *button)
{
    return button->palette().color(QPalette::Button) == QColor(255, 0, 0);
}

// Writes a ZIP with entries that no archiver of ours would make: "../x",
// "/x", links ("link:name" holds the link's target).
inline const char *const kRawZip = R"(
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

class VersionUpFixture
{
protected:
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

    // The test server and two release keys, once for the program.
    void startServer()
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
    // A program folder, a temporary folder and an empty server for each case.
    void setUp()
    {
        m_folder = std::make_unique<platform::TestProgramFolder>();
        m_temp = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", m_temp->path().toUtf8());
        clearFolder(area());
        clearFolder(m_server.file(false, kUpload));
        pointAccountsAt(m_server.host(), m_server.host());
        setNetSetting("UpdatePublicKey", m_publicKey);
    }
    void tearDown()
    {
        delete m_window;
        qunsetenv("TMPDIR");
        m_temp.reset();
        m_folder.reset();
    }
};

} // namespace versionup_test
