/*
 * Checks the step that puts a newly delivered updater in place of the old one. Every table row
 * prepares a fresh folder with one kind of new copy and with or without an old program, then calls
 * SwapInNewUpdater(). There are only two accepted outcomes: the new program has fully taken the
 * old one's place, or both files are as they were before the call.
 */
#include "UpdaterSwap.h"

#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace platform;

namespace {

// The states a table row can ask for. They travel through the table as int and are cast back in
// swap(), because the enums are not registered as Qt meta types.
enum class NewFile { Regular, Missing, Link, Folder, OtherOwner };
enum class OldFile { Present, Missing };

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_UpdaterSwap : public QObject
{
    Q_OBJECT

private slots:
    void swap_data()
    {
        QTest::addColumn<int>("newFile");
        QTest::addColumn<int>("oldFile");
        QTest::addColumn<bool>("swapped");
        QTest::newRow("both present") << int(NewFile::Regular) << int(OldFile::Present) << true;
        QTest::newRow("no new copy") << int(NewFile::Missing) << int(OldFile::Present) << false;
        QTest::newRow("no old program") << int(NewFile::Regular) << int(OldFile::Missing) << false;
        QTest::newRow("new copy is a link") << int(NewFile::Link) << int(OldFile::Present) << false;
        QTest::newRow("new copy is a folder") << int(NewFile::Folder) << int(OldFile::Present) << false;
        QTest::newRow("new copy of another user") << int(NewFile::OtherOwner) << int(OldFile::Present) << false;
    }

    void swap()
    {
        QFETCH(int, newFile);
        QFETCH(int, oldFile);
        QFETCH(bool, swapped);
        TestProgramFolder folder;
        const QString oldPath = folder.file(QStringLiteral("\\DVKolmDBVerUp"));
        const QString newPath = folder.file(QStringLiteral("\\DVKolmDBVerUp.new"));
        const QString elsewhere = folder.file(QStringLiteral("\\elsewhere"));
        const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner;
        if (OldFile(oldFile) == OldFile::Present) {
            QVERIFY(write(oldPath, "old program"));
            QVERIFY(QFile::setPermissions(oldPath, executable));
        }
        switch (NewFile(newFile)) {
        case NewFile::Regular:
        case NewFile::OtherOwner:
            // The new copy starts without the execute right, so the later check on isExecutable()
            // shows that the swap itself grants it.
            QVERIFY(write(newPath, "new program"));
            // Delivered out of an archive: not executable yet.
            QVERIFY(QFile::setPermissions(newPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            if (NewFile(newFile) == NewFile::OtherOwner) {
                // Without superuser rights chown() would fail, so this row is skipped instead of
                // reported as an error.
                if (::getuid() != 0)
                    QSKIP("only the superuser can give a file to another user");
                QCOMPARE(::chown(QFile::encodeName(newPath).constData(), 65534, 65534), 0);
            }
            break;
        case NewFile::Link:
            QVERIFY(write(elsewhere, "not the program"));
            QVERIFY(QFile::link(elsewhere, newPath));
            break;
        case NewFile::Folder:
            QVERIFY(QDir().mkpath(newPath));
            break;
        case NewFile::Missing:
            break;
        }
        const QByteArray oldBefore = contentOf(oldPath);
        // exists() follows a link to its target; isSymLink() also counts a link whose target is
        // gone.
        const bool newBefore = QFileInfo(newPath).exists() || QFileInfo(newPath).isSymLink();

        QCOMPARE(SwapInNewUpdater(folder.path()), swapped);
        if (swapped) {
            QCOMPARE(contentOf(oldPath), QByteArray("new program"));
            QVERIFY(!QFileInfo::exists(newPath));
            QVERIFY(QFileInfo(oldPath).isExecutable());
        } else {
            QCOMPARE(contentOf(oldPath), oldBefore);
            QCOMPARE(QFileInfo(newPath).exists() || QFileInfo(newPath).isSymLink(), newBefore);
            // The file the link points to must keep its content too: a refused swap may not write
            // through the link.
            if (NewFile(newFile) == NewFile::Link)
                QCOMPARE(contentOf(elsewhere), QByteArray("not the program"));
        }
    }
};

QTEST_MAIN(tst_UpdaterSwap)
#include "tst_UpdaterSwap.moc"
