/*
 * Tests the copier's path settings, its copy step and the registration of a real library. Settings
 * are written to the store with setText and read back through the functions under test; files go
 * from a Sys folder to a target folder inside a TestProgramFolder. FakeRegistrar records paths to
 * show whether, and under what name, CopySysFile asked for registration. LibraryRegistrar is used
 * for the built library and the plain files, where the effect on the store matters. CopySysFile
 * reports success when a file was both copied and registered, so a false result can still leave a
 * copy behind.
 */
#include "FakePrompt.h"
#include "Registry.h"
#include "SysFileCopier.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

using namespace platform;
using namespace norvik;

namespace {

// Says yes to any path, so a false result from CopySysFile in the tests using it comes from the
// copy step.
struct FakeRegistrar : ComponentRegistrar
{
    QStringList registered;
    bool registerComponent(const QString &path) override
    {
        registered.append(path);
        return true;
    }
};

// QVERIFY here returns from the helper alone, so a caller goes on after a failed open, with the
// failure recorded. The file is flushed and closed when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one, which the empty file row
// of plainFileIsOnlyCopied depends on.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void setText(Registry::Hive hive, const QString &key, const QString &name, const QString &text)
{
    Registry::createKey(hive, key);
    Registry::Value value;
    value.text = text;
    Registry::setValue(hive, key, name, value);
}

const QString kInstallKey = QStringLiteral("Software\\Brenlo\\Dentavo EX\\Install");
const QString kSettings = QStringLiteral("Software\\Kolm-DB\\Settings");

QString classKey(const QString &path)
{
    return QStringLiteral("Software\\Classes\\") + path;
}

const QString kToothButton = QStringLiteral("CLSID\\{45331F3B-2B95-4925-9C39-8FA08DB34FA3}");

} // namespace

class tst_SysFileCopier : public QObject
{
    Q_OBJECT

private slots:
    // An invalid QVariant stands for a value that was never written, an empty QString for one
    // written empty; both must lead to the default folder.
    void sourceFolder_data()
    {
        QTest::addColumn<QVariant>("path"); // invalid: no value
        QTest::addColumn<QString>("fallbackSetting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path with trailing separator")
            << QVariant(QStringLiteral("/srv/DentavoEX/")) << QString() << QStringLiteral("/srv/DentavoEX/Sys");
        QTest::newRow("path without") << QVariant(QStringLiteral("/srv/DentavoEX")) << QString()
                                      << QStringLiteral("/srv/DentavoEX/Sys");
        QTest::newRow("path written with backslashes")
            << QVariant(QStringLiteral("\\srv\\DentavoEX\\")) << QString() << QStringLiteral("/srv/DentavoEX/Sys");
        // The text ends at the NUL before Sys is added: /srv/Dv, NUL, junk becomes /srv/Dv/Sys.
        QTest::newRow("path cut at a NUL") << QVariant(QStringLiteral("/srv/Dv") + QChar(0) + QStringLiteral("junk"))
                                           << QString() << QStringLiteral("/srv/Dv/Sys");
        QTest::newRow("missing value") << QVariant() << QString() << QStringLiteral("/opt/DentavoEX/Sys");
        QTest::newRow("empty value") << QVariant(QString()) << QString() << QStringLiteral("/opt/DentavoEX/Sys");
        // The fallback setting names the Sys folder itself, so nothing is appended: /srv/sys stays
        // /srv/sys.
        QTest::newRow("missing value, fallback set")
            << QVariant() << QStringLiteral("/srv/sys") << QStringLiteral("/srv/sys");
        QTest::newRow("path wins over the fallback")
            << QVariant(QStringLiteral("/srv/Dv")) << QStringLiteral("/srv/sys") << QStringLiteral("/srv/Dv/Sys");
    }
    void sourceFolder()
    {
        QFETCH(QVariant, path);
        QFETCH(QString, fallbackSetting);
        QFETCH(QString, expected);
        TestProgramFolder folder;
        // toString would turn an invalid value into an empty string, so without this test the
        // missing value rows would repeat the empty value case.
        if (path.isValid())
            setText(Registry::HKEY_LOCAL_MACHINE, kInstallKey, QStringLiteral("Path"), path.toString());
        if (!fallbackSetting.isEmpty())
            setText(Registry::HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("SiblingSysFolder"), fallbackSetting);
        QCOMPARE(SourceFolder(SiblingInstallPath()), expected);
    }

    void foldersFromSettings()
    {
        TestProgramFolder folder;
        // Read before anything is stored, so this is the built-in default; the later calls see the
        // setting.
        QCOMPARE(InstallFolder(), QStringLiteral("/opt/Kolm-DB"));
        setText(
            Registry::HKEY_CURRENT_USER, kSettings, QStringLiteral("InstallFolder"), QStringLiteral("/home/u/Kolm/"));
        QCOMPARE(InstallFolder(), QStringLiteral("/home/u/Kolm"));
        // The machine store file lies in the install folder, which is why main finds that folder
        // first and then sets the hive file.
        QCOMPARE(InstalledStoreFile(InstallFolder()), QStringLiteral("/home/u/Kolm/registry-machine.json"));

        // Without a SystemFileFolder setting the install folder is the target; once set, the
        // setting wins. It is read from the machine hive, InstallFolder from the user's.
        QCOMPARE(TargetFolder(QStringLiteral("/home/u/Kolm")), QStringLiteral("/home/u/Kolm"));
        setText(
            Registry::HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("SystemFileFolder"), QStringLiteral("/srv/lib"));
        QCOMPARE(TargetFolder(QStringLiteral("/home/u/Kolm")), QStringLiteral("/srv/lib"));
    }

    // The suffix is dropped at the end of the name and in either case: dvgrid.so.CPY arrives as
    // dvgrid.so, while a.cpy.so is left as it is.
    void copiesUnderItsNameAndRegisters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("plain name") << QStringLiteral("libdv.so") << QStringLiteral("libdv.so");
        QTest::newRow(".cpy dropped") << QStringLiteral("Molvex.ocx.cpy") << QStringLiteral("Molvex.ocx");
        QTest::newRow(".CPY dropped") << QStringLiteral("dvgrid.so.CPY") << QStringLiteral("dvgrid.so");
        QTest::newRow(".cpy inside the name kept") << QStringLiteral("a.cpy.so") << QStringLiteral("a.cpy.so");
    }
    void copiesUnderItsNameAndRegisters()
    {
        QFETCH(QString, name);
        QFETCH(QString, arrives);
        TestProgramFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Sys")));
        QDir().mkpath(folder.file(QStringLiteral("target")));
        writeFile(folder.file(QStringLiteral("Sys/") + name), "component");
        // An older copy is replaced.
        writeFile(folder.file(QStringLiteral("target/") + arrives), "older");
        FakeRegistrar registrar;

        QVERIFY(
            CopySysFile(folder.file(QStringLiteral("Sys/") + name), folder.file(QStringLiteral("target")), registrar));
        QCOMPARE(readAll(folder.file(QStringLiteral("target/") + arrives)), QByteArray("component"));
        QCOMPARE(registrar.registered, QStringList {folder.file(QStringLiteral("target/") + arrives)});
        // The target holds this one name, so neither the .cpy name nor a temporary file was left
        // behind.
        QCOMPARE(QDir(folder.file(QStringLiteral("target"))).entryList(QDir::Files), QStringList {arrives});
    }

    void uncopyableFileIsNotRegistered_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("target name taken by a folder") << QStringLiteral("folder in the way");
        QTest::newRow("source is a link") << QStringLiteral("link");
        QTest::newRow("source is missing") << QStringLiteral("missing");
        QTest::newRow("no separator in the source") << QStringLiteral("bare name");
    }
    void uncopyableFileIsNotRegistered()
    {
        QFETCH(QString, kind);
        TestProgramFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Sys")));
        QDir().mkpath(folder.file(QStringLiteral("target")));
        QString source = folder.file(QStringLiteral("Sys/libdv.so"));
        // Gives the link a readable file to point at, so that row fails because the source is a
        // link and not because it leads nowhere.
        writeFile(folder.file(QStringLiteral("elsewhere.so")), "component");
        // The missing kind has no branch: source then names a file that was never written.
        if (kind == QLatin1String("folder in the way")) {
            writeFile(source, "component");
            QDir().mkpath(folder.file(QStringLiteral("target/libdv.so")));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(folder.file(QStringLiteral("elsewhere.so")), source));
        } else if (kind == QLatin1String("bare name")) {
            source = QStringLiteral("libdv.so");
        }
        FakeRegistrar registrar;

        QVERIFY(!CopySysFile(source, folder.file(QStringLiteral("target")), registrar));
        QVERIFY(registrar.registered.isEmpty());
        // isFile is used and not exists, because in the first row a folder of that name is meant
        // to stand there.
        QVERIFY(!QFileInfo(folder.file(QStringLiteral("target/libdv.so"))).isFile());
        QCOMPARE(QDir(folder.file(QStringLiteral("target"))).entryList(QDir::Files), QStringList());
    }

    void builtToothLibraryIsRegistered()
    {
        TestProgramFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Sys")));
        QDir().mkpath(folder.file(QStringLiteral("target")));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_MOLVEX_LIBRARY), folder.file(QStringLiteral("Sys/libMolvex.so.cpy"))));
        // What an older registration left: the library removes it first.
        setText(Registry::HKEY_LOCAL_MACHINE, classKey(kToothButton + QStringLiteral("\\InprocServer32")), QString(),
            QStringLiteral("/old/place/libMolvex.so"));
        // A leftover subkey would survive if the new values were merely written over the old ones,
        // so its absence later shows that the old class key was removed first.
        setText(Registry::HKEY_LOCAL_MACHINE, classKey(kToothButton + QStringLiteral("\\Leftover")), QString(),
            QStringLiteral("stale"));
        LibraryRegistrar registrar;

        QVERIFY(CopySysFile(
            folder.file(QStringLiteral("Sys/libMolvex.so.cpy")), folder.file(QStringLiteral("target")), registrar));
        const QString copy = folder.file(QStringLiteral("target/libMolvex.so"));
        QCOMPARE(readAll(copy), readAll(QStringLiteral(KOLM_MOLVEX_LIBRARY)));
        const auto server = Registry::queryValue(
            Registry::HKEY_LOCAL_MACHINE, classKey(kToothButton + QStringLiteral("\\InprocServer32")), QString());
        QVERIFY(server);
        // The registered path is that of the copy under its shortened name, not that of the .cpy
        // source.
        QCOMPARE(server->text, copy);
        QVERIFY(
            !Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, classKey(kToothButton + QStringLiteral("\\Leftover"))));
        const auto progId = Registry::queryValue(
            Registry::HKEY_LOCAL_MACHINE, classKey(QStringLiteral("TOOTHBUTTON.ToothButtonCtrl.1\\CLSID")), QString());
        QVERIFY(progId);
        QCOMPARE(progId->text, QStringLiteral("{45331F3B-2B95-4925-9C39-8FA08DB34FA3}"));
        QVERIFY(Registry::keyExists(Registry::HKEY_LOCAL_MACHINE,
            classKey(QStringLiteral("TypeLib\\{45331F38-2B95-4925-9C39-8FA08DB34FA3}\\1.0"))));
    }

    void plainFileIsOnlyCopied_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text file") << QByteArray("readme\r\n");
        QTest::newRow("empty file") << QByteArray();
    }
    void plainFileIsOnlyCopied()
    {
        QFETCH(QByteArray, bytes);
        TestProgramFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("Sys")));
        QDir().mkpath(folder.file(QStringLiteral("target")));
        writeFile(folder.file(QStringLiteral("Sys/dv.ini")), bytes);
        LibraryRegistrar registrar;

        // False here means not registered; the file has arrived all the same, as the next check
        // shows.
        QVERIFY(
            !CopySysFile(folder.file(QStringLiteral("Sys/dv.ini")), folder.file(QStringLiteral("target")), registrar));
        QCOMPARE(readAll(folder.file(QStringLiteral("target/dv.ini"))), bytes);
        // The parent key itself must be absent, which rules out an entry for any class, not just
        // the tooth button's.
        QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes")));
    }
};

QTEST_MAIN(tst_SysFileCopier)
#include "tst_SysFileCopier.moc"
