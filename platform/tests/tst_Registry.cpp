#include "Registry.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

using namespace platform;

class tst_Registry : public QObject
{
    Q_OBJECT
private slots:
    void roundTripIsCaseInsensitive()
    {
        TestProgramFolder folder;
        const QString key = QStringLiteral("Software\\VELMDATA\\Velm Dentavo 2\\Install");
        QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, key));
        Registry::Value text;
        text.text = QStringLiteral("SQL Server");
        // No key, no value: a write does not make the key by itself.
        QVERIFY(!Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("DbType"), text));
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key));
        QVERIFY(Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("software\\velmdata")));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("DbType"), text));
        Registry::Value number;
        number.type = Registry::REG_DWORD;
        number.dword = 0xFFFFFFFF;
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("Mode"), number));

        const auto readText = Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, key.toUpper() + QStringLiteral("\\"),
                                                   QStringLiteral("dbtype"));
        QVERIFY(readText);
        QCOMPARE(readText->type, Registry::REG_SZ);
        QCOMPARE(readText->text, QStringLiteral("SQL Server"));
        const auto readNumber = Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("MODE"));
        QVERIFY(readNumber);
        QCOMPARE(readNumber->type, Registry::REG_DWORD);
        QCOMPARE(readNumber->dword, 0xFFFFFFFFu);

        // The hives are apart, and the machine hive lies in the program folder.
        QVERIFY(!Registry::queryValue(Registry::HKEY_CURRENT_USER, key, QStringLiteral("DbType")));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("registry-machine.json"))));

        QVERIFY(Registry::deleteValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("dbtype")));
        QVERIFY(!Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("DbType")));
        QVERIFY(Registry::deleteKey(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\VELMDATA")));
        QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, key));
    }

    void unwritableHiveFailsQuietly()
    {
        TestProgramFolder folder;
        Registry::setHiveFile(Registry::HKEY_CURRENT_USER, QStringLiteral("/proc/no-such-place/registry.json"));
        QVERIFY(!Registry::createKey(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\X")));
        QVERIFY(!Registry::keyExists(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\X")));
    }
};

QTEST_MAIN(tst_Registry)
#include "tst_Registry.moc"
