/*
 * Runs CompactMainDB on a copy of the template database and checks the files left on disk, the
 * recorded prompts and the recorded pauses. A case sets up its program folder and fakes first,
 * then calls useMemberDatabase, which points the shared globals at the copy. Failure is brought
 * about in two ways: a file probe that throws, or a database renamed away beforehand.
 */
#include "DatabaseChecks.h"
#include "CompactMainDB.h"

#include "ADODBMain.h"
#include "Database.h"
#include "DatabaseFiles.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace platform;

namespace {

const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);

// The member's folder and database in the case's program folder, in use.
QString useMemberDatabase()
{
    gMemberNo = QStringLiteral("123456");
    gDataFolder = appFile(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    const QString file = joinPath(gDataFolder, gDbFileName);
    gDataSource = QStringLiteral("Data Source=") + file;
    // An empty result tells the caller that set-up failed; QFile::copy also refuses to overwrite,
    // so a file already at this path counts as failure.
    if (!QDir().mkpath(gDataFolder) || !QFile::copy(kTemplate, file))
        return QString();
    // QFile::copy carries the template's permissions over, so a read-only template would otherwise
    // give a read-only database.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}

int patients(const QString &file)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    return conn.openRecordset(QStringLiteral("SELECT count(*) AS n FROM TPatient"))->value(QStringLiteral("n")).toInt();
}

} // namespace

class tst_CompactMainDB : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each case and data row, even when a check returned early, so a
    // throwing probe can't leak into the next one.
    void cleanup() { setDatabaseFileProbe(nullptr); }

    void compactsAndRemovesALeftOver()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        const int before = patients(database);
        const QString leftOver = joinPath(gDataFolder, QStringLiteral("\\DVCP.MDB"));
        // The left-over has no TPatient table, so the patient count below can't succeed if this
        // file ends up in the database's place.
        QVERIFY(makeSqliteFile(leftOver, {QStringLiteral("CREATE TABLE Stale (A INTEGER)")}));

        QVERIFY(CompactMainDB(1));

        QVERIFY(!QFileInfo::exists(leftOver));
        QCOMPARE(patients(database), before);
        // Comparing the whole list rejects a second pause as well as a different length.
        QCOMPARE(clock.pauses, QList<int> {2000});
        QVERIFY(prompt.shown.isEmpty());
    }

    void onlyTheTenthFailureIsShown_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first") << 1 << false;
        QTest::newRow("ninth") << 9 << false;
        QTest::newRow("tenth") << 10 << true;
    }

    void onlyTheTenthFailureIsShown()
    {
        QFETCH(int, attempt);
        QFETCH(bool, shown);
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        const QByteArray before = fileDigest(database);
        // The probe ignores the stage and path, so the first probed file operation fails.
        setDatabaseFileProbe([](DatabaseFileStage, const QString &) {
            throw DbError(61, QStringLiteral("ディスクの空き容量が不足しています。"));
        });

        QVERIFY(!CompactMainDB(qint16(attempt)));

        // The digest covers the file's content, so a failed attempt may not alter even data that a
        // patient count would miss.
        QCOMPARE(fileDigest(database), before);
        QVERIFY(!QFileInfo::exists(joinPath(gDataFolder, QStringLiteral("\\DVCP.MDB"))));
        QCOMPARE(prompt.shown.size(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(prompt.last().title, QStringLiteral("最適化エラー"));
            QCOMPARE(prompt.last().text,
                QStringLiteral(
                    "最適化でエラー発生！　エラー番号：61\r\n\r\nエラー内容：ディスクの空き容量が不足しています。"));
            QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        }
    }

    void aLeftOverIsKeptWhenTheDatabaseIsGone()
    {
        TestProgramFolder folder;
        FakeClock clock;
        FakePrompt prompt;
        const QString database = useMemberDatabase();
        QVERIFY(!database.isEmpty());
        const QString leftOver = joinPath(gDataFolder, QStringLiteral("\\DVCP.MDB"));
        // From here the data exists only under the left-over's name, so deleting that file
        // unconditionally would lose it.
        QVERIFY(QFile::rename(database, leftOver));
        const QByteArray onlyCopy = fileDigest(leftOver);

        // Attempt 10 is the one that reports, hence the single prompt expected below.
        QVERIFY(!CompactMainDB(10));

        QCOMPARE(fileDigest(leftOver), onlyCopy);
        QCOMPARE(prompt.shown.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CompactMainDB)
#include "tst_CompactMainDB.moc"
