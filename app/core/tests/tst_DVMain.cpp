#include "DVMain.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"

#include <QFile>
#include <QTest>

using namespace platform;

class tst_DVMain : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { resetSlots(); }

    void checkDbVersion_data()
    {
        QTest::addColumn<QString>("row"); // empty: no row 1
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1.0.1") << QStringLiteral("(1, 1, 0, 1)") << true;
        QTest::newRow("exactly 1000") << QStringLiteral("(1, 0, 1, 0)") << true;
        QTest::newRow("999") << QStringLiteral("(1, 0, 0, 999)") << false;
        QTest::newRow("other row only") << QStringLiteral("(2, 9, 9, 9)") << false;
        QTest::newRow("no row") << QString() << false;
    }
    void checkDbVersion()
    {
        QFETCH(QString, row);
        QFETCH(bool, accepted);
        TestProgramFolder folder;
        QStringList extra;
        if (!row.isEmpty())
            extra << QStringLiteral("INSERT INTO TVersion VALUES ") + row;
        QVERIFY(!makeMemberDb(folder, extra).isEmpty());
        QCOMPARE(CheckDbVersion(), accepted);
        QCOMPARE(gConnState.count, qint16(0));
    }

    void versionFile()
    {
        TestProgramFolder folder;
        WriteVersionFile();
        QFile file(folder.file(QStringLiteral("VersionKolmDB.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Version=1.0.1\r\n"));
        QCOMPARE(GetAppVersionText(), QStringLiteral("1.0.1"));
    }

    void endProgramReleasesTheSharedObjects()
    {
        QList<int> ended;
        setEndProcessHandler([&](int code) { ended.append(code); });
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
        gExamData[11] = std::make_unique<CExamData>();
        EndProgram();
        QCOMPARE(ended, QList<int>{0}); // a normal end
        QVERIFY(!gNextAutoNumber);
        QVERIFY(!gExamData[11]);
        EndProgram(1);
        QCOMPARE(ended, (QList<int>{0, 1})); // an end forced by an error
        setEndProcessHandler(nullptr);
    }
};

QTEST_MAIN(tst_DVMain)
#include "tst_DVMain.moc"
