#include "VersionUpPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QByteArray kDigest = QByteArray(64, 'a');

} // namespace

class tst_VersionUpPackage : public QObject
{
    Q_OBJECT

private slots:
    void archiveEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("safe");
        QTest::newRow("a package file") << "pf-kolmdb/DVKolmDB" << false << true;
        QTest::newRow("a folder") << "pf-kolmdb" << false << true;
        QTest::newRow("dots in a name") << "pf-kolmdb/a..b" << false << true;
        QTest::newRow("parent") << "../evil" << false << false;
        QTest::newRow("parent further in") << "pf-kolmdb/../../evil" << false << false;
        QTest::newRow("parent by backslash") << "pf-kolmdb\\..\\..\\evil" << false << false;
        QTest::newRow("absolute") << "/abs/x" << false << false;
        QTest::newRow("absolute by backslash") << "\\abs\\x" << false << false;
        QTest::newRow("drive") << "C:/x" << false << false;
        QTest::newRow("a line break") << "pf-kolmdb/a\nb" << false << false;
        QTest::newRow("a link") << "pf-kolmdb/lib" << true << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void archiveEntries()
    {
        QFETCH(QString, path);
        QFETCH(bool, link);
        QFETCH(bool, safe);
        QCOMPARE(IsSafeArchiveEntry({path, link}), safe);
    }

    void installableEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("installable");
        QTest::newRow("the package folder") << "pf-kolmdb" << true << true;
        QTest::newRow("a program file") << "pf-kolmdb/DVKolmDB" << false << true;
        QTest::newRow("the picture folder") << "pf-kolmdb/BMP" << true << true;
        QTest::newRow("a picture") << "pf-kolmdb/BMP/Tooth.bmp" << false << true;
        QTest::newRow("a voice prompt") << "pf-kolmdb/wave/Hello.wav" << false << true;
        QTest::newRow("another folder") << "pf-kolmdb/docs" << true << false;
        QTest::newRow("a file in another folder") << "pf-kolmdb/docs/a.txt" << false << false;
        QTest::newRow("a folder in the picture folder") << "pf-kolmdb/BMP/old" << true << false;
        QTest::newRow("deeper") << "pf-kolmdb/BMP/old/a.bmp" << false << false;
        QTest::newRow("outside the package folder") << "readme.txt" << false << false;
        QTest::newRow("a package folder that is a file") << "pf-kolmdb" << false << false;
        QTest::newRow("a control character") << "pf-kolmdb/a\u0001b" << false << false;
        QTest::newRow("a backslash") << "pf-kolmdb\\DVKolmDB" << false << false;
        QTest::newRow("an empty part") << "pf-kolmdb//DVKolmDB" << false << false;
        QTest::newRow("parent") << "pf-kolmdb/../x" << false << false;
    }
    void installableEntries()
    {
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(bool, installable);
        ArchiveEntry entry;
        entry.path = path;
        entry.folder = folder;
        QCOMPARE(IsInstallableEntry(entry), installable);
    }

    void extractedTrees_data()
    {
        QTest::addColumn<QStringList>("files"); // "name" a file, "name/" a folder, "name>target" a link
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("program files, pictures and voices")
            << QStringList {"pf-kolmdb/DVKolmDB", "pf-kolmdb/BMP/a.bmp", "pf-kolmdb/wave/a.wav"} << "" << false;
        QTest::newRow("nothing") << QStringList {} << "" << false;
        QTest::newRow("a link") << QStringList {"pf-kolmdb/lib>/etc"} << "pf-kolmdb/lib" << false;
        QTest::newRow("a linked picture folder") << QStringList {"pf-kolmdb/BMP>/tmp"} << "pf-kolmdb/BMP" << false;
        QTest::newRow("another folder") << QStringList {"pf-kolmdb/docs/a.txt"} << "pf-kolmdb/docs" << false;
        QTest::newRow("a folder in the pictures") << QStringList {"pf-kolmdb/BMP/old/"} << "pf-kolmdb/BMP/old" << false;
        QTest::newRow("a file beside the package folder") << QStringList {"x.txt"} << "x.txt" << false;
        QTest::newRow("a control character") << QStringList {"pf-kolmdb/a\u0001b"} << "pf-kolmdb/a\u0001b" << false;
        QTest::newRow("a pipe") << QStringList {"pf-kolmdb/fifo|"} << "pf-kolmdb/fifo" << false;
        QTest::newRow("above the limit")
            << QStringList {"pf-kolmdb/a", "pf-kolmdb/b", "pf-kolmdb/c", "pf-kolmdb/d"} << "pf-kolmdb/d" << true;
    }
    void extractedTrees()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, fault);
        QFETCH(bool, tooLarge);
        QTemporaryDir dir;
        for (const QString &item : files) {
            const QString path = dir.filePath(item.section('>', 0, 0).remove('|'));
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            if (item.endsWith('/')) {
                QVERIFY(QDir().mkpath(path));
            } else if (item.contains('>')) {
                QVERIFY(QFile::link(item.section('>', 1), path));
            } else if (item.endsWith('|')) {
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(300, 'x'));
            }
        }
        // 1000 bytes: three files of 300 pass, four do not.
        const TreeCheck check = CheckExtractedTree(dir.path(), 1000);
        QCOMPARE(check.ok, fault.isEmpty());
        QCOMPARE(check.fault, fault);
        QCOMPARE(check.tooLarge, tooLarge);
    }

    void archiveListing()
    {
        // The archiver's technical listing, as p7zip writes it.
        const QByteArray listing = "Path = pf-kolmdb\nFolder = +\nAttributes = D drwxr-xr-x\n\n"
                                   "Path = pf-kolmdb/a.txt\nFolder = -\nSize = 1234\nAttributes = V 01800000 0rw-------\n\n"
                                   "Path = pf-kolmdb/lib\nFolder = -\nAttributes =  lrwxrwxrwx\n\n"
                                   "Path = pf-kolmdb/other\nSymbolic Link = /etc\n";
        const QList<ArchiveEntry> entries = ParseArchiveListing(listing);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[1].path, QStringLiteral("pf-kolmdb/a.txt"));
        QCOMPARE((QList<bool> {entries[0].link, entries[1].link, entries[2].link, entries[3].link}),
            (QList<bool> {false, false, true, true}));
        QCOMPARE((QList<bool> {entries[0].folder, entries[1].folder}), (QList<bool> {true, false}));
        QCOMPARE(entries[1].size, 1234);
    }

    void packageLists_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two files") << kDigest + "  pk.zip\n" + kDigest + "  VersionKolmDB.txt\n"
                                   << QStringList {"VersionKolmDB.txt", "pk.zip"};
        QTest::newRow("binary mark, CR LF") << kDigest + " *pk.zip\r\n" << QStringList {"pk.zip"};
        QTest::newRow("a name with a blank") << kDigest + "  my pk.zip\n" << QStringList {"my pk.zip"};
        QTest::newRow("a path") << kDigest + "  ../pk.zip\n" << QStringList {};
        QTest::newRow("a name twice") << kDigest + "  pk.zip\n" + kDigest + "  pk.zip\n" << QStringList {};
        QTest::newRow("the list itself") << kDigest + "  KolmDBPackage.sha256\n" << QStringList {};
        QTest::newRow("a short digest") << QByteArray(63, 'a') + "  pk.zip\n" << QStringList {};
        QTest::newRow("capital hex") << QByteArray(64, 'A') + "  pk.zip\n" << QStringList {};
        QTest::newRow("empty") << QByteArray("\n") << QStringList {};
    }
    void packageLists()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        const auto list = ParsePackageList(text);
        QCOMPARE(list.has_value(), !names.isEmpty());
        if (list)
            QCOMPARE(list->keys(), names);
    }

    void ownerOnlyFolder()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        QFile file(outside + "/keep");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString work = dir.filePath("work");
        // A link planted under the folder's name is removed, not followed.
        QVERIFY(QFile::link(outside, work));
        QVERIFY(MakeOwnerOnlyFolder(work));
        QVERIFY(QFileInfo::exists(outside + "/keep"));
        QVERIFY(!QFileInfo(work).isSymLink());
        QCOMPARE(QFile::permissions(work) & QFileDevice::Permissions(0x0077), QFileDevice::Permissions {});
        // An old folder of ours starts afresh.
        QFile inside(work + "/old");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();
        QVERIFY(MakeOwnerOnlyFolder(work));
        QVERIFY(QDir(work).isEmpty());
        QVERIFY(QFile::link(outside, work + "/link"));
        QVERIFY(!TreeStaysInside(work));
    }
};

QTEST_MAIN(tst_VersionUpPackage)
#include "tst_VersionUpPackage.moc"
