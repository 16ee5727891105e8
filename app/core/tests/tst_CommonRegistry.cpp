/*
 * Checks how the program finds a sibling installation through the registry, and how registry
 * values are read, written and defaulted. The tests plant keys with setText and database files
 * with touch, then call the functions of Common.h and compare their results or the globals
 * declared in State.h. LoadSiblingSettings is the central case: it turns a registered install path
 * and the files below it into a database kind and a data source. TestProgramFolder comes first in
 * a test, before any key or file is planted.
 */
#include "Common.h"
#include "ADODBMain.h"
#include "FakePrompt.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// Both prefixes end with a backslash, so a subkey such as "Install" or "System" can be appended
// directly.
const QString kVelm = QStringLiteral("Software\\VELMDATA\\Velm Dentavo 2\\");
const QString kBrenlo = QStringLiteral("Software\\Brenlo\\Dentavo EX\\");

// The key is created before the value is set in it. Only the text of the value is filled in; its
// other members keep their defaults.
void setText(Registry::Hive hive, const QString &key, const QString &name, const QString &text)
{
    Registry::createKey(hive, key);
    Registry::Value v;
    v.text = text;
    Registry::setValue(hive, key, name, v);
}

// Leaves an empty file, because these tests depend only on whether a database file exists and not
// on its contents.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

class tst_CommonRegistry : public QObject
{
    Q_OBJECT
private slots:
    // The maker is looked at first, then DbType, and the product name only when DbType is absent.
    // The "unknown type" row proves the last step: its name contains SQL, which alone would give
    // 2, but the unrecognised "Oracle" already settles it as -1.
    void siblingDbKind_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("productName");
        QTest::addColumn<int>("kind");
        QTest::newRow("Brenlo, whatever Install says") << "Brenlo" << "Access" << "" << 3;
        QTest::newRow("Access") << "Velm" << "Access" << "" << 1;
        QTest::newRow("SQL Server") << "Velm" << "SQL Server" << "" << 2;
        QTest::newRow("unknown type") << "Velm" << "Oracle" << "Dentavo SQL" << -1;
        QTest::newRow("name with SQL") << "Velm" << "" << "Dentavo 2 SQL版" << 2;
        // The search for SQL in the name respects case, so "sql" counts as another edition and
        // gives 1.
        QTest::newRow("name with sql in lower case") << "Velm" << "" << "Dentavo 2 sql" << 1;
        QTest::newRow("name of another edition") << "Velm" << "" << "Dentavo 2 Standard" << 1;
        QTest::newRow("nothing") << "Velm" << "" << "" << -1;
    }
    void siblingDbKind()
    {
        QFETCH(QString, maker);
        QFETCH(QString, dbType);
        QFETCH(QString, productName);
        QFETCH(int, kind);
        TestProgramFolder folder;
        // An empty column means that the value is not written at all, so the function meets a
        // missing value and not an empty one.
        if (!dbType.isEmpty())
            setText(Registry::HKEY_LOCAL_MACHINE, kVelm + "Install", "DbType", dbType);
        if (!productName.isEmpty())
            setText(Registry::HKEY_LOCAL_MACHINE, kVelm + "Install", "ShowProductName", productName);
        QCOMPARE(int(GetSiblingDbKind(maker)), kind);
    }

    void loadSiblingSettings_data()
    {
        QTest::addColumn<QString>("registered");  // "", "velm" or "brenlo"
        QTest::addColumn<QString>("dbType");
        QTest::addColumn<QString>("dbFile");      // file made under the install folder's db folder
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dataSource");  // with {dir} for the install folder, {srv} for the instance
        QTest::newRow("no sibling") << "" << "" << "" << 0 << "";
        QTest::newRow("Access file") << "velm" << "Access" << "dv2.MDB" << 1 << "Data Source={dir}/db/dv2.MDB";
        // The sibling is registered here but its file is absent. The kind falls back to 0 with no
        // data source, while the path and the Execute entries are still expected.
        QTest::newRow("Access file missing") << "velm" << "Access" << "" << 0 << "";
        QTest::newRow("SQL Server catalogue") << "velm" << "SQL Server" << "Brenlo_Halv.mdf" << 2
                                              << "Data Source={srv};";
        // DbType says Access, yet the kind is 3: a path found under the Brenlo key decides before
        // the Install key is considered.
        QTest::newRow("Brenlo key") << "brenlo" << "Access" << "Brenlo_DVEX.mdf" << 3 << "Data Source={srv};";
        QTest::newRow("Brenlo catalogue missing") << "brenlo" << "" << "dv2.MDB" << 0 << "";
    }
    void loadSiblingSettings()
    {
        QFETCH(QString, registered);
        QFETCH(QString, dbType);
        QFETCH(QString, dbFile);
        QFETCH(int, kind);
        QFETCH(QString, dataSource);
        TestProgramFolder folder;
        FakePrompt prompt;
        // The globals outlive a row, so they are set to values that no row expects: 7 for the kind
        // and 0 for the prefix. If LoadSiblingSettings left one alone, the comparison below would
        // fail.
        gLinkPath.clear();
        gLinkDbKind = 7;
        gIdPrefix = 0;
        const QString install = folder.file(QStringLiteral("sibling"));
        if (registered == QLatin1String("velm"))
            setText(Registry::HKEY_LOCAL_MACHINE, kVelm + "System", "Path", install);
        if (registered == QLatin1String("brenlo"))
            setText(Registry::HKEY_LOCAL_MACHINE, kBrenlo + "System", "Path", install);
        if (!dbType.isEmpty())
            setText(Registry::HKEY_LOCAL_MACHINE, kVelm + "Install", "DbType", dbType);
        if (!dbFile.isEmpty())
            touch(install + QStringLiteral("/db/") + dbFile);

        LoadSiblingSettings();

        QCOMPARE(gIdPrefix, 1);
        QCOMPARE(gOrgDataSource, QStringLiteral("Data Source=") + folder.file(QStringLiteral("Kolm-DB_ORG.MDB")));
        QCOMPARE(int(gLinkDbKind), kind);
        // The install folder and the computer name are known only at run time, so the placeholders
        // of the row are filled in here. For the SQL Server kinds the instance is the computer
        // name followed by \Brenlo.
        QString expected = dataSource;
        expected.replace(QStringLiteral("{dir}"), install);
        expected.replace(QStringLiteral("{srv}"), GetComputerNameText() + QStringLiteral("\\Brenlo"));
        QCOMPARE(gLinkDataSource, expected);
        QVERIFY(QFileInfo(folder.desktop() + QStringLiteral("/Kolm-DB-SAVE")).isDir());

        // Read after the load, with an empty default, to see whether the program entered its own
        // path for the sibling. Both product names get the entry, whichever of the two keys was
        // registered.
        const QString exe = ReadVelmRegValue("Velm Dentavo 2", "Execute", "KolmExe", QString());
        const QString exe2 = ReadVelmRegValue("Dentavo EX", "Execute", "KolmExe", QString());
        if (registered.isEmpty()) {
            QCOMPARE(gLinkPath, QString());
            // Without a sibling not even the top key may appear. The check holds because that row
            // has an empty dbType, so the test itself writes nothing below it.
            QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\VELMDATA")));
        } else {
            QCOMPARE(gLinkPath, install);
            const QString self =
                folder.file(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QCOMPARE(exe, self);
            QCOMPARE(exe2, self);
        }
        QVERIFY(prompt.shown.isEmpty());
    }

    void stringThatDoesNotFitItsBuffer()
    {
        TestProgramFolder folder;
        // 1023 bytes and the NUL fit the sibling reader's 1024; one more does not.
        setText(Registry::HKEY_LOCAL_MACHINE, kVelm + "System", "Path", QString(1023, QLatin1Char('a')));
        QCOMPARE(ReadVelmRegValue("Velm Dentavo 2", "System", "Path", "d").size(), 1023);
        // Double-byte text counts in bytes: 512 characters are 1024 bytes.
        setText(Registry::HKEY_LOCAL_MACHINE, kVelm + "System", "Path", QString(512, QChar(0x3042)));
        // 512 characters pass a limit counted in characters, but their 1024 bytes plus the NUL
        // make 1025. The reader then returns the default "d", not a shortened path.
        QCOMPARE(ReadVelmRegValue("Velm Dentavo 2", "System", "Path", "d"), QStringLiteral("d"));
        // The generic reader has 256 bytes.
        setText(Registry::HKEY_CURRENT_USER, "Software\\T", "v", QString(255, QLatin1Char('b')));
        // 255 bytes and the NUL fill the 256 exactly. With 256 characters the total is 257 and the
        // default comes back.
        QCOMPARE(RegReadValue(Registry::HKEY_CURRENT_USER, "Software\\T", "v", REG_SZ, "d").toString().size(), 255);
        setText(Registry::HKEY_CURRENT_USER, "Software\\T", "v", QString(256, QLatin1Char('b')));
        QCOMPARE(RegReadValue(Registry::HKEY_CURRENT_USER, "Software\\T", "v", REG_SZ, "d").toString(),
                 QStringLiteral("d"));
    }

    void genericValues()
    {
        TestProgramFolder folder;
        QVERIFY(RegWriteValue(Registry::HKEY_CURRENT_USER, "Software\\A\\B", "n", REG_DWORD, 7));
        // Key and value names are found regardless of case, as in the Windows registry.
        QCOMPARE(RegReadValue(Registry::HKEY_CURRENT_USER, "software\\a\\b", "N", REG_DWORD, -1).toInt(), 7);
        QVERIFY(RegWriteValue(Registry::HKEY_CURRENT_USER, "Software\\A\\B", "s", REG_SZ, "テキスト"));
        QCOMPARE(RegReadValue(Registry::HKEY_CURRENT_USER, "Software\\A\\B", "s", REG_SZ, "").toString(),
                 QStringLiteral("テキスト"));
        // A missing value and a missing key both lead to the caller's default, so -1 can mark
        // absence where it is no valid number.
        QCOMPARE(RegReadValue(Registry::HKEY_CURRENT_USER, "Software\\A\\B", "none", REG_DWORD, -1).toInt(), -1);
        QCOMPARE(RegReadValue(Registry::HKEY_CURRENT_USER, "Software\\None", "s", REG_SZ, "d").toString(),
                 QStringLiteral("d"));
    }

    void legacyDefaultPrinterMode()
    {
        TestProgramFolder folder;
        const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
        // Absent: nothing is created.
        QCOMPARE(GetLegacyDefaultPrinterMode(), -1);
        // The setter changes an existing value only. With the value absent it returns -1 and
        // leaves the key uncreated.
        QCOMPARE(SetLegacyDefaultPrinterMode(1), -1);
        QVERIFY(!Registry::keyExists(Registry::HKEY_CURRENT_USER, key));

        QVERIFY(RegWriteValue(Registry::HKEY_CURRENT_USER, key, "LegacyDefaultPrinterMode", REG_DWORD, 0));
        QCOMPARE(SetLegacyDefaultPrinterMode(1), 0);
        QCOMPARE(GetLegacyDefaultPrinterMode(), 1);
        // The result is a status and not the earlier value: the mode is already 1 here, and the
        // call still returns 0.
        QCOMPARE(SetLegacyDefaultPrinterMode(1), 0);
    }
};

QTEST_MAIN(tst_CommonRegistry)
#include "tst_CommonRegistry.moc"
