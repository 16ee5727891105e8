#include "Registry.h"
#include "Reinstaller.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace platform;

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file under the folder, by its path inside it.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

int runScript(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(script, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (process.exitCode() != 0)
        qWarning("%s", process.readAll().constData());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::optional<QString> textValue(const QString &storeFile, Registry::Hive hive, const QString &key, const QString &name)
{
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
    TestProgramFolder folder;
    QString staged = folder.file(QStringLiteral("program"));
    QString install = folder.file(QStringLiteral("opt/Kolm-DB"));

    Staged()
    {
        QDir().mkpath(staged);
        for (const char *script : {"install.sh", "uninstall.sh"}) {
            QVERIFY(QFile::copy(QStringLiteral(KOLM_SCRIPTS_DIR "/") + QLatin1String(script),
                staged + QLatin1Char('/') + QLatin1String(script)));
        }
        QVERIFY(QFile::copy(QStringLiteral(KOLM_SETUP_STORE), staged + QStringLiteral("/SetupStore")));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_PLATFORM_LIBRARY), staged + QStringLiteral("/libkolm_platform.so")));
        writeFile(staged + QStringLiteral("/DVKolmDB"), "#!/bin/sh\n");
        QFile::setPermissions(
            staged + QStringLiteral("/DVKolmDB"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char *name : {"Setup_DVKolmDB_V1_Uninstall", "Norvik", "Kolm-DB_ORG.MDB", "TMaster.txt",
                 "BMP/11_b_h.gif", "wave/0.wav", "Kolm-Chart-DB Ver1 操作マニュアル.pdf",
                 // left by runs from the staged folder
                 "registry-machine.json", "DVKolmDB.lock", "Log_Access.txt", "Kolm-DB.MDB", "Kolm-DB-20240131_0905.MDB",
                 "VersionKolmDB.txt", "UploadInfo.txt", "555555/Kolm-DB-555555.MDB", "PDF/BrenloPDF.pdf"})
            writeFile(staged + QLatin1Char('/') + QString::fromUtf8(name));
    }
};

const QString kSettings = QStringLiteral("Software\\Kolm-DB\\Settings");

} // namespace

class tst_InstallScripts : public QObject
{
    Q_OBJECT

private slots:
    void installCopiesTheShippedFilesAndWritesTheEntries()
    {
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"),
                     {QStringLiteral("--log"), s.folder.file(QStringLiteral("inst.log")), s.install}),
            0);
        const QStringList shipped {QStringLiteral("BMP/11_b_h.gif"), QStringLiteral("DVKolmDB"),
            QStringLiteral("InstallList.txt"), QStringLiteral("Kolm-Chart-DB Ver1 操作マニュアル.pdf"),
            QStringLiteral("Kolm-DB_ORG.MDB"), QStringLiteral("Norvik"), QStringLiteral("SetupStore"),
            QStringLiteral("TMaster.txt"), QStringLiteral("libkolm_platform.so"),
            QStringLiteral("registry-machine.json"), QStringLiteral("uninstall.sh"), QStringLiteral("wave/0.wav")};
        QCOMPARE(filesUnder(s.install), shipped);
        QVERIFY(QFileInfo(s.install + QStringLiteral("/uninstall.sh")).isExecutable());
        QVERIFY(QFile::exists(s.folder.file(QStringLiteral("inst.log"))));

        const QString store = reinstall::InstalledStoreFile(s.install);
        QCOMPARE(
            textValue(store, Registry::HKEY_LOCAL_MACHINE, reinstall::UninstallKey(), QStringLiteral("DisplayName")),
            reinstall::CurrentEditionName());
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
        Staged s;
        QCOMPARE(runScript(s.staged + QStringLiteral("/install.sh"), {s.install}), 0);
        // What the programs made in the installed folder since.
        writeFile(s.install + QStringLiteral("/123456/Kolm-DB-123456.MDB"), "member data");
        writeFile(s.install + QStringLiteral("/BMP/mine.gif"));
        writeFile(s.install + QStringLiteral("/Log_Access.txt"));
        const QString store = reinstall::InstalledStoreFile(s.install);
        Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, store);
        Registry::createKey(Registry::HKEY_LOCAL_MACHINE, kSettings);
        Registry::Value value;
        value.text = QStringLiteral("https://example.org/faq");
        Registry::setValue(Registry::HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("FaqAddress"), value);
        Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, QString());
        // A list that names what lies outside the folder touches nothing there.
        writeFile(s.folder.file(QStringLiteral("opt/outside.txt")));
        QFile list(s.install + QStringLiteral("/InstallList.txt"));
        QVERIFY(list.open(QIODevice::Append));
        list.write(QStringLiteral("../outside.txt\n%1\n./DVKolmDB.keep\n123456/\n")
                       .arg(s.folder.file(QStringLiteral("opt/outside.txt")))
                       .toUtf8());
        list.close();

        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 0);
        QCOMPARE(filesUnder(s.install),
            (QStringList {QStringLiteral("123456/Kolm-DB-123456.MDB"), QStringLiteral("BMP/mine.gif"),
                QStringLiteral("Log_Access.txt"), QStringLiteral("registry-machine.json")}));
        QVERIFY(!QFileInfo::exists(s.install + QStringLiteral("/wave")));
        QVERIFY(QFile::exists(s.folder.file(QStringLiteral("opt/outside.txt"))));
        QVERIFY(
            !textValue(store, Registry::HKEY_LOCAL_MACHINE, reinstall::UninstallKey(), QStringLiteral("DisplayName")));
        QCOMPARE(textValue(store, Registry::HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("FaqAddress")),
            QStringLiteral("https://example.org/faq"));
        // Nothing left to uninstall: the script says so and changes nothing.
        QCOMPARE(runScript(s.staged + QStringLiteral("/uninstall.sh"), {s.install}), 1);
        QCOMPARE(filesUnder(s.install).size(), 4);
    }
};

QTEST_MAIN(tst_InstallScripts)
#include "tst_InstallScripts.moc"
