/*
 * Drives the file-backed registry through its calls and checks both the answers and the files left
 * on disk. Each test first makes a TestProgramFolder, in which the machine hive lies as a JSON
 * file. Two of the tests write that file by hand before the first registry call, one with bytes
 * that do not read as a store, the other with a single value spliced in, so that they test the
 * reading apart from the writing.
 */
#include "Registry.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The JSON written by hand below spells this key again, in lower case as the entry's name and as
// it stands in "key"; change them together.
const QString kKey = QStringLiteral("Software\\Brenlo\\Kolm");

// True only when the whole array was taken: a failed write gives -1, which equals no size, while
// an empty array passes with 0 and leaves an empty file. The file closes on return, so the next
// reader sees the bytes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty one both come back as an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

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
        // The type is left at its default here; the read below shows that such a value is stored
        // as REG_SZ.
        Registry::Value text;
        text.text = QStringLiteral("SQL Server");
        // No key, no value: a write does not make the key by itself.
        QVERIFY(!Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("DbType"), text));
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key));
        // Only the deepest key was created, yet its parent now exists too, and is found in lower
        // case.
        QVERIFY(Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("software\\velmdata")));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("DbType"), text));
        Registry::Value number;
        number.type = Registry::REG_DWORD;
        // The largest dword: it would come back as -1 or be refused if it passed through a signed
        // 32-bit number.
        number.dword = 0xFFFFFFFF;
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("Mode"), number));

        // Upper case and a trailing backslash must still lead to the same key.
        const auto readText = Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, key.toUpper() + QStringLiteral("\\"),
                                                   QStringLiteral("dbtype"));
        // A failed QVERIFY leaves the test, so the value is not dereferenced below when nothing
        // was found.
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
        // Deleting the parent takes the keys under it along, which the next line checks on the
        // deepest one.
        QVERIFY(Registry::deleteKey(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\VELMDATA")));
        QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, key));
    }

    void damagedStoreIsKeptAsideAndSaid_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("cut off") << QByteArray("{\"software\\\\brenlo\\\\kolm\": {\"key\": \"Soft");
        // This is well-formed JSON, so parsing alone does not reveal it: the top level has to be
        // an object.
        QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the array would otherwise end at the leading zero byte and
        // repeat the empty case. The 13 bytes are three escapes, nine characters of text and the
        // literal's closing zero.
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13 registry", 13);
    }

    // A store that no longer reads is not overwritten by the next write: it
    // stays beside the new one under another name, and the user is told.
    void damagedStoreIsKeptAsideAndSaid()
    {
        QFETCH(QByteArray, damage);
        TestProgramFolder folder;
        // Clock and prompt must be in place before the hive is first read: that read names the
        // kept file by the time and shows the message.
        FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(8, 30, 15)));
        FakePrompt prompt;
        const QString hive = Registry::hiveFile(Registry::HKEY_LOCAL_MACHINE);
        QVERIFY(writeFile(hive, damage));

        // A mere question is enough to move the damaged file aside; the key then counts as
        // missing.
        QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, kKey));
        // The suffix is the fake clock's time, 2024-06-03 08:30:15, written without separators.
        const QString aside = hive + QStringLiteral(".damaged-20240603083015");
        QCOMPARE(readFile(aside), damage);
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.shown.at(0).text.contains(aside));
        QCOMPARE(prompt.shown.at(0).icon(), int(vbExclamation));

        // Settings made now start a new store; the old one is left alone.
        Registry::Value value;
        value.text = QStringLiteral("x");
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, kKey));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Name"), value));
        QCOMPARE(Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Name"))->text,
            QStringLiteral("x"));
        QCOMPARE(readFile(aside), damage);
        QCOMPARE(prompt.shown.size(), 1);

        // A second damaged store in the same second gets a name of its own.
        QVERIFY(writeFile(hive, damage));
        QVERIFY(!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, kKey));
        QCOMPARE(readFile(aside + QStringLiteral("-2")), damage);
        QCOMPARE(readFile(aside), damage);
    }

    // Accepted are whole numbers from -2147483648 to 4294967295; the negative ones wrap by
    // 4294967296, so -1 gives 0xFFFFFFFF. In the refused rows the dword column is only a filler
    // and is not compared.
    void dwordReadsOnlyWhatADwordHolds_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("read");
        QTest::addColumn<quint32>("dword");

        QTest::newRow("largest") << QByteArray("4294967295") << true << 0xFFFFFFFFu;
        QTest::newRow("written signed") << QByteArray("-1") << true << 0xFFFFFFFFu;
        QTest::newRow("smallest signed") << QByteArray("-2147483648") << true << 0x80000000u;
        QTest::newRow("one beyond") << QByteArray("4294967296") << false << 0u;
        QTest::newRow("below signed") << QByteArray("-2147483649") << false << 0u;
        // Far outside any integer type: the range has to be checked on the floating-point number,
        // since converting it first is undefined in C++.
        QTest::newRow("huge") << QByteArray("1e300") << false << 0u;
        QTest::newRow("huge negative") << QByteArray("-1e300") << false << 0u;
        QTest::newRow("fraction") << QByteArray("1.5") << false << 0u;
        QTest::newRow("text") << QByteArray("\"12\"") << false << 0u;
    }

    void dwordReadsOnlyWhatADwordHolds()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, read);
        QFETCH(quint32, dword);
        TestProgramFolder folder;
        // The data goes in unquoted, so a row decides its JSON type as well: "\"12\"" arrives as a
        // string, 1.5 as a number. Four backslashes here are two in the file, which JSON reads as
        // one.
        QVERIFY(writeFile(Registry::hiveFile(Registry::HKEY_LOCAL_MACHINE),
            QByteArray("{\"software\\\\brenlo\\\\kolm\": {\"key\": \"Software\\\\Brenlo\\\\Kolm\", "
                       "\"values\": {\"mode\": {\"name\": \"Mode\", \"type\": 4, \"data\": ")
                + data + QByteArray("}}}}")));
        const auto value = Registry::queryValue(Registry::HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Mode"));
        QCOMPARE(bool(value), read);
        if (value)
            QCOMPARE(value->dword, dword);
        // One unusable value does not make the store a damaged one: its key is still found.
        QVERIFY(Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, kKey));
    }

    void unwritableHiveFailsQuietly()
    {
        TestProgramFolder folder;
        // Nothing can be created under /proc, even by root, so the failure does not depend on who
        // runs the test.
        Registry::setHiveFile(Registry::HKEY_CURRENT_USER, QStringLiteral("/proc/no-such-place/registry.json"));
        QVERIFY(!Registry::createKey(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\X")));
        QVERIFY(!Registry::keyExists(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\X")));
    }
};

QTEST_MAIN(tst_Registry)
#include "tst_Registry.moc"
