#include "DatabaseChecks.h"
#include "DFrmCompact.h"

#include "DamagedDatabase.h"

#include "ADODBMain.h"
#include "Database.h"
#include "DatabaseFiles.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace platform;

namespace {

// The macro must expand to a string literal, because QStringLiteral pastes a prefix onto it.
const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);

// Points the member globals at member 123456 and puts a fresh template copy there. Callers make a
// TestProgramFolder first and must check the result: an empty string means the folder or the copy
// failed, though the globals are set by then.
QString useMemberDatabase()
{
    gMemberNo = QStringLiteral("123456");
    gDataFolder = appFile(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    const QString file = joinPath(gDataFolder, gDbFileName);
    gDataSource = QStringLiteral("Data Source=") + file;
    // QFile::copy does not overwrite, so a file already at that path also gives the empty result.
    if (!QDir().mkpath(gDataFolder) || !QFile::copy(kTemplate, file))
        return QString();
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

QStringList lines(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// Gives two lines per attempt, numbered from 1: a count of 10 yields 20 lines.
QStringList attemptLines(int count)
{
    QStringList result;
    for (int i = 1; i <= count; ++i)
        result << QStringLiteral("最適化の準備をしています。(%1 回目)").arg(i)
               << QStringLiteral("最適化を実行しています。　(%1 回目)").arg(i);
    return result;
}

const QString kFirst = QStringLiteral("最適化情報を取得しています。");
const QString kGiveUp = QStringLiteral("最適化できません。最適化せずに終了します。");
const QString kEnd = QStringLiteral("終了処理を行っています。");

} // namespace

class tst_DFrmCompact : public QObject
{
    Q_OBJECT

    QList<int> m_ends;

    // The timer's three ticks as the one-second timer would give them.
    void countDown(DFrmCompact *window)
    {
        // A failed check in this helper returns from the helper alone, so the tests call it as
        // their last step.
        QVERIFY(window->Timer1->isActive());
        QCOMPARE(window->Timer1->interval(), 1000);
        // Starting from 2, the first two ticks must leave m_ends empty and the third must deliver
        // code 0 and stop the timer. The ticks are direct calls, so no event loop has to run.
        QCOMPARE(window->nEndCount, qint16(2));
        window->Timer1_Timer();
        window->Timer1_Timer();
        QVERIFY(m_ends.isEmpty());
        window->Timer1_Timer();
        QCOMPARE(m_ends, QList<int> {0});
        QVERIFY(!window->Timer1->isActive());
    }

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void init()
    {
        m_ends.clear();
        // The handler returns to its caller, so code after the end request still runs in these
        // tests.
        setEndProcessHandler([this](int code) { m_ends << code; });
    }

    void cleanup()
    {
        // After a close there may be no current window; deleting a null pointer does nothing.
        delete DFrmCompact::current();
        setEndProcessHandler(nullptr);
        // A probe can hold a reference to a local of the finished test, so it must not stay
        // installed.
        setDatabaseFileProbe(nullptr);
        resetSlotsForTest();
    }

    void compactsAtTheFirstAttemptAndEndsOnTheThirdTick()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        // Compaction may rewrite the file's bytes, so the rows are compared here and not a digest.
        const QStringList before = everyRow(database);

        DFrmCompact *window = DFrmCompact::Show();

        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("データベースの最適化中"));
        QCOMPARE(lines(window->LstStatus), QStringList {kFirst} + attemptLines(1) + QStringList {kEnd});
        // One opening line, two for the attempt and one closing line make four, so index 3 is the
        // last.
        QCOMPARE(window->LstStatus->currentRow(), 3);
        QCOMPARE(clock.pauses, (QList<int> {2000, 2000}));
        QCOMPARE(integrityCheck(database), QStringLiteral("ok"));
        QCOMPARE(everyRow(database), before);
        QVERIFY(!QFileInfo::exists(joinPath(gDataFolder, QStringLiteral("\\DVCP.MDB"))));
        QVERIFY(prompt.shown.isEmpty());

        // The picture is for viewing; no check depends on it.
        const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmCompact.png");
        window->grab().save(shot);
        qInfo("screenshot: %s", qPrintable(shot));

        countDown(window);
    }

    void compactsOnlyAtTheTenthAttempt()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        int failures = 0;
        setDatabaseFileProbe([&failures](DatabaseFileStage stage, const QString &) {
            // The first nine Written stages throw and the tenth passes. The list therefore holds 1
            // + 20 + 1 lines, and no message box appears because the last attempt succeeds.
            if (stage == DatabaseFileStage::Written && failures < 9) {
                ++failures;
                throw DbError(3356, QStringLiteral("使用中です。"));
            }
        });

        DFrmCompact *window = DFrmCompact::Show();

        QCOMPARE(lines(window->LstStatus), QStringList {kFirst} + attemptLines(10) + QStringList {kEnd});
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(integrityCheck(database), QStringLiteral("ok"));
        countDown(window);
    }

    void aDatabaseHeldByAnotherWriterIsLeftAsItWas()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        const QByteArray before = fileDigest(database);
        DbConnection other;
        other.setConnectionString(jetConnectionText(database));
        other.open();
        // BEGIN IMMEDIATE takes SQLite's write lock without changing any data, so the digest taken
        // before stays comparable.
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));

        DFrmCompact *window = DFrmCompact::Show();

        // The lock is given back before the checks, since a failing check leaves the test at once.
        other.execute(QStringLiteral("ROLLBACK"));
        other.close();
        QCOMPARE(lines(window->LstStatus), (QStringList {kFirst} + attemptLines(10) + QStringList {kGiveUp, kEnd}));
        // One box for the whole run, not one for each of the ten attempts.
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("最適化エラー"));
        QCOMPARE(clock.pauses.size(), 10);
        QCOMPARE(fileDigest(database), before);
        countDown(window);
    }

    // A member file found damaged in the run is not compacted: no tries, no
    // error box, the file as it was, and the end as always.
    void aDamagedDatabaseIsNotTried()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        // Adds three shifted copies of every row: ID 5 also becomes 100005, 200005 and 300005. The
        // shift keeps the copies clear of the originals as long as those IDs stay below 100000.
        QVERIFY(makeSqliteFile(database,
            {QStringLiteral("INSERT INTO TExamData SELECT ID + 100000 * k.n, PatientID, ExamDate, Row, Examination, "
                            "SubExam, Data1, Data2, Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, "
                            "IsPrinted, \"UpDate\", CommentID, Comment FROM TExamData, "
                            "(SELECT 1 AS n UNION SELECT 2 UNION SELECT 3) AS k")}));
        QVERIFY(damageTablePage(database, QStringLiteral("TExamData")) > 0);
        // Taken after the damage, so it records the damaged state that the run must leave alone.
        const QByteArray before = fileDigest(database);
        QVERIFY(OpenMainDB()); // the run's first open finds the damage
        CloseMainDB();
        // The finding has to outlast CloseMainDB, because the window is shown after the connection
        // was closed.
        QVERIFY(MainDbFileDamaged());

        DFrmCompact *window = DFrmCompact::Show();

        QCOMPARE(lines(window->LstStatus), (QStringList {kFirst, kGiveUp, kEnd}));
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(clock.pauses.isEmpty());
        QCOMPARE(fileDigest(database), before);
        countDown(window);
    }

    void closingTheWindowDuringTheCountdownEndsAtOnce()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        QVERIFY(!useMemberDatabase().isEmpty());
        DFrmCompact *window = DFrmCompact::Show();
        // One tick is spent first, so the close falls inside the countdown; m_ends must then hold
        // exactly one 0.
        window->Timer1_Timer();

        window->close();

        QCOMPARE(m_ends, QList<int> {0});
    }

private:
    // Closes through the database module before dropping the connection and its state, so the next
    // test starts with a fresh slot.
    static void resetSlotsForTest()
    {
        CloseMainDBAll();
        gConnState = DbSlotState();
        gConn.reset();
    }
};

// The window needs an application with widgets. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_DFrmCompact)
#include "tst_DFrmCompact.moc"
