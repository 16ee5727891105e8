#include "VersionUpPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

    void archiveListing()
    {
        // The archiver's technical listing, as p7zip writes it.
        const QByteArray listing = "Path = pf-kolmdb\nFolder = +\nAttributes = D drwxr-xr-x\n\n"
                                   "Path = pf-kolmdb/a.txt\nFolder = -\nAttributes = V 01800000 0rw-------\n\n"
                                   "Path = pf-kolmdb/lib\nFolder = -\nAttributes =  lrwxrwxrwx\n\n"
                                   "Path = pf-kolmdb/other\nSymbolic Link = /etc\n";
        const QList<ArchiveEntry> entries = ParseArchiveListing(listing);
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[1].path, QStringLiteral("pf-kolmdb/a.txt"));
        QCOMPARE((QList<bool> {entries[0].link, entries[1].link, entries[2].link, entries[3].link}),
            (QList<bool> {false, false, true, true}));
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
