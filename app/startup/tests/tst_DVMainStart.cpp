#include "ADODBMain.h"
#include "DFrmPlayWave.h"
#include "DFrmSplash.h"
#include "DFrmInput.h"
#include "DVMainStart.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FakeSound.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTest>

using namespace platform;

namespace {

// Answers the sign-in window as a member would.
std::function<int(QDialog &)> signInAs(const QString &number)
{
    return [number](QDialog &dialog) {
        auto &splash = static_cast<DFrmSplash &>(dialog);
        splash.TxtKolmCode->setText(number);
        QTest::mouseClick(splash.CmdOK, Qt::LeftButton);
        return splash.result();
    };
}

void placeTemplate(const TestProgramFolder &folder)
{
    QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), folder.file(QStringLiteral("Kolm-DB_ORG.MDB")));
    QFile::setPermissions(folder.file(QStringLiteral("Kolm-DB_ORG.MDB")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

class tst_DVMainStart : public QObject
{
    Q_OBJECT
private:
    int m_ended = 0;

private slots:
    void init()
    {
        m_ended = 0;
        setEndProcessHandler([this](int) { ++m_ended; });
    }
    void cleanup()
    {
        delete EntryWindow();
        DFrmPlayWave::Unload();
        ReleaseInstanceLock();
        resetSlots();
        setEndProcessHandler(nullptr);
    }

    void secondInstanceIsRefused()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        QLockFile running(folder.file(QStringLiteral("DVKolmDB.lock")));
        QVERIFY(running.tryLock(0));
        QVERIFY(!Main());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("すでに起動されています。プログラムを終了します。"));
        QCOMPARE(prompt.last().title, QStringLiteral("２重起動"));
        QCOMPARE(prompt.last().style, int(vbCritical));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("Kolm-DB.MDB"))));
    }

    void seedCopiedOnlyWhenMissing_data()
    {
        QTest::addColumn<bool>("seedThere");
        QTest::newRow("missing") << false;
        QTest::newRow("there") << true;
    }
    void seedCopiedOnlyWhenMissing()
    {
        QFETCH(bool, seedThere);
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        placeTemplate(folder);
        if (seedThere) {
            QFile seed(folder.file(QStringLiteral("Kolm-DB.MDB")));
            QVERIFY(seed.open(QIODevice::WriteOnly));
            seed.write("kept");
        }
        prompt.dialogScripts.enqueue([](QDialog &dialog) {
            static_cast<DFrmSplash &>(dialog).CmdCansel->click();
            return 0;
        });
        QVERIFY(!Main());
        QVERIFY(gStartCancelled);
        QVERIFY(prompt.shown.isEmpty()); // a cancelled sign-in ends without a word
        QVERIFY(QFile::exists(folder.file(QStringLiteral("Kolm-DB.MDB"))));
        QCOMPARE(QFile(folder.file(QStringLiteral("Kolm-DB.MDB"))).size() == 4, seedThere);
        QCOMPARE(clock.pauses, seedThere ? QList<int>() : QList<int>{1000});
    }

    void newMemberReachesTheWindow()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(9, 30)));
        FakeSound sound;
        setSoundBackend(&sound);
        placeTemplate(folder);
        prompt.answers << vbYes; // make the new member's folder
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("123456")));
        QVERIFY(Main());
        QCOMPARE(m_ended, 0);
        QVERIFY(EntryWindow());
        QVERIFY(EntryWindow()->isVisible());
        QCOMPARE(EntryWindow()->windowTitle(), QStringLiteral("Kolm-DB"));
        QVERIFY(qobject_cast<DFrmInput *>(EntryWindow()));
        QCOMPARE(gMemberNo, QStringLiteral("123456"));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("123456/Kolm-DB-123456.MDB"))));
        QFile version(folder.file(QStringLiteral("VersionKolmDB.txt")));
        QVERIFY(version.open(QIODevice::ReadOnly));
        QCOMPARE(version.readAll(), QByteArray("Version=1.0.1\r\n"));
        QVERIFY(DFrmPlayWave::Loaded());
        QCOMPARE(gVoiceOn, qint16(-1));
        QCOMPARE(gStartDate, QDateTime(QDate(2024, 8, 14), QTime(0, 0)));
        QCOMPARE(gFirstLoad, qint16(0)); // the entry window has loaded once
        QVERIFY(gPatient && gPatientAdd && gMaster && gClinicCode && gNextAutoNumber && gExamData[11]);
        QCOMPARE(gClinicCode->szClinicCode, QStringLiteral("123456"));
        QCOMPARE(gToothName[0], QStringLiteral("8"));
        QCOMPARE(gConnState.count, qint16(0));
        setSoundBackend(nullptr);
    }

    void databaseOfAnotherVersionIsRefused()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        placeTemplate(folder);
        // The member's database says it is older than this program reads.
        QDir(folder.path()).mkdir(QStringLiteral("222222"));
        const QString db = folder.file(QStringLiteral("222222/Kolm-DB-222222.MDB"));
        QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), db);
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(makeSqliteFile(db, {QStringLiteral("UPDATE TVersion SET Major=0, Minor=0, Revision=999")}));
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("222222")));
        QVERIFY(!Main());
        QCOMPARE(prompt.last().text, QStringLiteral("データベースのバージョンが一致しません。"));
        QCOMPARE(prompt.last().title, QStringLiteral("バージョンエラー"));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("VersionKolmDB.txt"))));
        QVERIFY(!EntryWindow());
    }
};

QTEST_MAIN(tst_DVMainStart)
#include "tst_DVMainStart.moc"
