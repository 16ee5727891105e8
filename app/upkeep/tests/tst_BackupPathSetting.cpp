/*
 * Checks how a member's backup folder is kept as a BackUpPath line in Kolm.INI, and how a dated
 * database copy gets its name. Some tests give the key's reader and writer an explicit file, while
 * others use the pair ReadBackupPathSetting and WriteBackupPathSetting, whose file follows from
 * the globals set by useMember. Data rows carry placeholders in angle brackets, which the test
 * bodies turn into real paths once a TestProgramFolder exists. Written files are compared byte by
 * byte, so encoding and line ends are part of what is tested.
 */
#include "BackupPathSetting.h"

#include "ADODBMain.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// Sets the globals and makes the member folder, but no database file: these tests need only a
// place for the INI file. Call it once the TestProgramFolder exists.
void useMember()
{
    gMemberNo = QStringLiteral("123456");
    gDataFolder = appFile(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    QDir().mkpath(gDataFolder);
}

// Reads without text translation, so CR LF stays visible. A file that cannot be opened gives the
// same empty result as an empty file.
QByteArray bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content; a short write counts as failure.
bool writeBytes(const QString &file, const QByteArray &content)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace

class tst_BackupPathSetting : public QObject
{
    Q_OBJECT

private slots:
    void readsTheKeyByItsExactText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        // Stands for a value the reader must leave untouched, which tells a missing key from a key
        // with an empty value.
        const QString kept = QStringLiteral("<kept>");
        QTest::newRow("plain") << QStringList {QStringLiteral("BackUpPath=/media/usb")} << QStringLiteral("/media/usb");
        // Blanks are cut from the ends of the line, not around the equals sign: the row "blank
        // before the equals sign" below finds no key.
        QTest::newRow("blanks around the line")
            << QStringList {QStringLiteral("  BackUpPath=/media/usb  ")} << QStringLiteral("/media/usb");
        QTest::newRow("last line wins") << QStringList {QStringLiteral("BackUpPath=/a"),
            QStringLiteral("BackUpPath=/b")}
                                        << QStringLiteral("/b");
        // The line is split at its first equals sign, so the value keeps the second one: /x=y.
        QTest::newRow("equals sign in the value")
            << QStringList {QStringLiteral("BackUpPath=/x=y")} << QStringLiteral("/x=y");
        // A key with nothing after it empties the value instead of keeping the old one.
        QTest::newRow("empty value") << QStringList {QStringLiteral("BackUpPath=")} << QString();
        // An apostrophe makes the line a comment, even after leading blanks.
        QTest::newRow("comments only") << QStringList {QStringLiteral("'BackUpPath=/a"), QStringLiteral("  ' note")}
                                       << kept;
        QTest::newRow("other letter case") << QStringList {QStringLiteral("backuppath=/a")} << kept;
        QTest::newRow("blank before the equals sign") << QStringList {QStringLiteral("BackUpPath =/a")} << kept;
        QTest::newRow("line without equals sign") << QStringList {QStringLiteral("BackUpPath"), QString()} << kept;
        // The tab stays part of the key text, which then no longer matches.
        QTest::newRow("tab is not a blank") << QStringList {QStringLiteral("\tBackUpPath=/a")} << kept;
        QTest::newRow("Japanese folder") << QStringList {QStringLiteral("BackUpPath=/media/バックアップ")}
                                         << QStringLiteral("/media/バックアップ");
    }

    void readsTheKeyByItsExactText()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        TestProgramFolder folder;
        const QString ini = folder.file(QStringLiteral("\\Kolm.INI"));
        QVERIFY(writeTextLines(ini, lines));

        QString value = QStringLiteral("<kept>");
        // True is expected for the rows without the key as well, so the result does not tell
        // whether the key was found.
        QVERIFY(ReadBackUpPathValue(ini, value));
        QCOMPARE(value, expected);
    }

    // Uses full-width letters and kanji, which must come back unchanged from CP932 and not as
    // their half-width forms.
    void roundTripIsOneCp932Line()
    {
        TestProgramFolder folder;
        const QString ini = folder.file(QStringLiteral("\\Kolm.INI"));
        const QString chosen = QStringLiteral("/media/ＵＳＢ/歯科");

        QVERIFY(WriteBackUpPathValue(ini, chosen));

        // The file must hold this one line and nothing else, ended by CR LF.
        QCOMPARE(bytes(ini), QByteArray("BackUpPath=") + encodeCp932(chosen) + QByteArray("\r\n"));
        QString value;
        QVERIFY(ReadBackUpPathValue(ini, value));
        QCOMPARE(value, chosen);
    }

    void theWindowsPairKeepsFileLabelAndFolderInStep_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>": no file
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("fileAfter"); // "<same>": left as it was
        const QString deflt = QStringLiteral("<default>");
        const QString same = QStringLiteral("<same>");
        // With no file yet, reading also writes: the member folder becomes label, folder and
        // stored value.
        QTest::newRow("first backup of a member") << QStringLiteral("<none>") << deflt << deflt << deflt;
        // A stored program folder is not accepted as a backup place; it is replaced by the member
        // folder, in the file too.
        QTest::newRow("program folder stored") << QStringLiteral("<program>") << deflt << deflt << deflt;
        QTest::newRow("folder stored") << QStringLiteral("/media/usb") << QStringLiteral("/media/usb")
                                       << QStringLiteral("/media/usb") << same;
        // A file without the key gives an empty label and folder, and no default is written into
        // it.
        QTest::newRow("no key") << QStringLiteral("<comment>") << QString() << QString() << same;
    }

    void theWindowsPairKeepsFileLabelAndFolderInStep()
    {
        QFETCH(QString, stored);
        QFETCH(QString, label);
        QFETCH(QString, folder);
        QFETCH(QString, fileAfter);
        TestProgramFolder program;
        useMember();
        const QString deflt = program.file(QStringLiteral("\\123456"));
        // Takes its text by value because replace changes it in place. Plain paths pass through
        // unchanged.
        const auto resolve = [&](QString text) {
            text.replace(QStringLiteral("<default>"), deflt);
            text.replace(QStringLiteral("<program>"), programFolder());
            return text;
        };
        const QString ini = KolmIniFile();
        QCOMPARE(ini, program.file(QStringLiteral("\\123456\\Kolm.INI")));
        if (stored == QLatin1String("<comment>"))
            QVERIFY(writeBytes(ini, "' backup folder\r\n"));
        else if (stored != QLatin1String("<none>"))
            QVERIFY(WriteBackUpPathValue(ini, resolve(stored)));
        const QByteArray before = bytes(ini);

        QString labelText;
        QString backupFolder;
        ReadBackupPathSetting(labelText, backupFolder);

        QCOMPARE(labelText, resolve(label));
        QCOMPARE(backupFolder, resolve(folder));
        if (fileAfter == QLatin1String("<same>"))
            QCOMPARE(bytes(ini), before);
        else
            QCOMPARE(bytes(ini), QByteArray("BackUpPath=") + encodeCp932(resolve(fileAfter)) + "\r\n");
    }

    void writingABlankLabelStoresTheDefault_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks") << QStringLiteral("   ") << true;
        // The blank test ignores spaces, yet a label that names a folder is stored with its
        // leading space.
        QTest::newRow("folder, kept untrimmed") << QStringLiteral(" /media/usb") << false;
    }

    void writingABlankLabelStoresTheDefault()
    {
        QFETCH(QString, label);
        QFETCH(bool, isDefault);
        TestProgramFolder program;
        useMember();
        // The default is the same member folder that the reading side falls back to.
        const QString expected = isDefault ? program.file(QStringLiteral("\\123456")) : label;

        QString backupFolder;
        WriteBackupPathSetting(label, backupFolder);

        // The caller's folder and the stored line must agree, whichever of the two cases applied.
        QCOMPARE(backupFolder, expected);
        QCOMPARE(bytes(KolmIniFile()), QByteArray("BackUpPath=") + encodeCp932(expected) + "\r\n");
    }

    void datedNameToTheMinute_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        // Seconds are dropped, not rounded: 9:05:59 gives 0905. The leading backslash of the
        // global name goes too.
        QTest::newRow("member database, morning")
            << QStringLiteral("\\Kolm-DB-123456.MDB") << QDateTime(QDate(2024, 1, 31), QTime(9, 5, 59))
            << QStringLiteral("Kolm-DB-123456_20240131_0905.MDB");
        QTest::newRow("evening on the 24-hour clock")
            << QStringLiteral("\\Kolm-DB-123456.MDB") << QDateTime(QDate(2024, 12, 1), QTime(21, 7))
            << QStringLiteral("Kolm-DB-123456_20241201_2107.MDB");
        // Everything from the first dot on is lost, so clinic.old.mdb leaves clinic, and the
        // ending is written as .MDB whatever its case was.
        QTest::newRow("name cut at its first dot")
            << QStringLiteral("\\clinic.old.mdb") << QDateTime(QDate(2024, 1, 31), QTime(0, 0))
            << QStringLiteral("clinic_20240131_0000.MDB");
    }

    void datedNameToTheMinute()
    {
        QFETCH(QString, fileName);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        // The function takes only the time as argument and reads the name from this global, so no
        // program folder is needed.
        gDbFileName = fileName;
        QCOMPARE(DatedDatabaseCopyName(when), expected);
    }
};

// No window is opened here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_BackupPathSetting)
#include "tst_BackupPathSetting.moc"
