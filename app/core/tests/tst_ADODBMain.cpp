/*
 * Tests how the program opens, shares and closes its database connections, each held in a global
 * slot with an open flag, a pin flag and a use count. The tests call the open and close functions
 * in nested, pinned and failing sequences and compare the slot state after each step. Failures go
 * through a fake prompt that answers Retry or Cancel, and the request to end the program is
 * counted instead of carried out. The remaining tests cover the connection texts built from
 * settings and the server name derived from a path.
 */
#include "ADODBMain.h"
#include "AccessSamples.h"
#include "DamagedDatabase.h"
#include "DatabaseChecks.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "Common.h"
#include "Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// Puts the three slot values in one list, in the order open, pinned, count, so that a single
// comparison checks them all. {1, 0, 2} reads as open, not pinned, used twice.
QList<int> state(const DbSlotState &s)
{
    return {s.open, s.pinned, s.count};
}

} // namespace

class tst_ADODBMain : public QObject
{
    Q_OBJECT
private:
    int m_ended = 0;
    // Not reset in init, so it is meaningful only after m_ended shows that an end was requested.
    int m_endCode = -1;

private slots:
    void init()
    {
        m_ended = 0;
        // Returns to the caller instead of ending the process, so the open functions run on and
        // their return value and slot state can be checked after a fatal error.
        setEndProcessHandler([this](int code) {
            ++m_ended;
            m_endCode = code;
        });
    }
    void cleanup()
    {
        resetSlots();
        setEndProcessHandler(nullptr);
    }

    void nestedCountedWorkUsesOneConnection()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder).isEmpty());
        QVERIFY(OpenMainDB());
        // This copy keeps the connection object alive after the slot lets go of it, so the test
        // can still ask at the end whether it was closed.
        const DbConnectionPtr a = gConn;
        QCOMPARE(state(gConnState), QList<int>({1, 0, 1}));
        QVERIFY(OpenMainDB());
        QCOMPARE(gConn, a);
        QCOMPARE(state(gConnState), QList<int>({1, 0, 2}));
        // The inner close marks the slot not open but leaves the outer work's connection.
        QVERIFY(CloseMainDB());
        // The open flag is 0 although the connection is still open: with a count of 1 the outer
        // work still uses it. The count, not the flag, decides when the connection is really
        // closed.
        QCOMPARE(state(gConnState), QList<int>({0, 0, 1}));
        QVERIFY(a->isOpen());
        // The next inner open takes that same connection up again: never a second one.
        QVERIFY(OpenMainDB());
        QCOMPARE(gConn, a);
        QCOMPARE(state(gConnState), QList<int>({1, 0, 2}));
        QVERIFY(CloseMainDB());
        QVERIFY(CloseMainDB());
        // Over the whole test the count runs 1, 2, 1, 2, 1, 0, and only the last step closes the
        // connection and empties the slot.
        QCOMPARE(state(gConnState), QList<int>({0, 0, 0}));
        QVERIFY(!a->isOpen());
        QVERIFY(!gConn);
    }

    void pinnedPeriod()
    {
        TestProgramFolder folder;
        QVERIFY(!makeMemberDb(folder).isEmpty());
        QVERIFY(OpenMainDBKeep());
        const DbConnectionPtr pinned = gConn;
        // Opening to keep sets the pin and leaves the count at 0, because the pin itself is not a
        // counted use.
        QCOMPARE(state(gConnState), QList<int>({1, 1, 0}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(OpenMainDB());
        for (int i = 0; i < 5; ++i)
            QVERIFY(CloseMainDB());
        // Three opens and five closes give 0 + 3 - 5 = -2. While the slot is pinned, surplus
        // closes lower the count but never close the connection.
        QCOMPARE(state(gConnState), QList<int>({1, 1, -2}));
        QVERIFY(pinned->isOpen());
        QCOMPARE(gConn, pinned);
        // A second keep-open starts afresh.
        QVERIFY(OpenMainDBKeep());
        QCOMPARE(state(gConnState), QList<int>({1, 1, 0}));
        // The earlier connection is closed, not just replaced, and the count of -2 is back at 0.
        QVERIFY(!pinned->isOpen());
        // Clears the pin together with the connection, which the counted closes above could not
        // do.
        QVERIFY(CloseMainDBAll());
        QCOMPARE(state(gConnState), QList<int>({0, 0, 0}));
        QVERIFY(!gConn);
        // Closing a closed slot fails quietly.
        QVERIFY(!CloseMainDBAll());
        QCOMPARE(state(gConnState), QList<int>({0, 0, 0}));
    }

    void linkSlotWithoutSibling()
    {
        // Kind 0 makes both opening and closing return false and leaves the link slot untouched.
        gLinkDbKind = 0;
        QVERIFY(!OpenLinkDB());
        QVERIFY(!gLinkConn);
        QVERIFY(!CloseLinkDB());
        QCOMPARE(state(gLinkConnState), QList<int>({0, 0, 0}));
    }

    void missingMemberFileOffersRetryThenEnds()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString missing = folder.file(QStringLiteral("Kolm-DB-999999.MDB"));
        gDataSource = QStringLiteral("Data Source=") + missing;
        // Retry leads to a second attempt, which fails as well and brings the second box; Cancel
        // there ends the program. That is why two boxes and one end are expected.
        prompt.answers << vbRetry << vbCancel;
        QVERIFY(!OpenMainDB());
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("[Error:")));
        QVERIFY(prompt.last().text.contains(QStringLiteral("] \r\n")));
        QCOMPARE(prompt.last().style, int(vbRetryCancel | vbCritical));
        QCOMPARE(m_ended, 1);
        QCOMPARE(m_endCode, 1); // ended by an error
        // A failed open must not leave a count behind, or later closes would no longer balance.
        QCOMPARE(state(gConnState), QList<int>({0, 0, 0}));
        // Nothing was created in its place.
        QVERIFY(!QFile::exists(missing));
    }

    // A sibling database of the Access kind that is damaged so that the Jet
    // reader would loop without end (as the start-up's stage upkeep meets it):
    // the box comes within seconds, nothing is left open.
    void damagedSiblingFileOffersRetryThenEnds()
    {
        SKIP_WITHOUT_ACCESS_SAMPLES();
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString file = folder.file(QStringLiteral("dv2.MDB"));
        {
            // The inner block closes both files, so the shortened copy is completely on disk
            // before the engine opens it.
            QFile nwind(platform::accessSample(QStringLiteral("nwind.mdb")));
            QVERIFY(nwind.open(QIODevice::ReadOnly));
            QFile cut(file);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            // Comparing the written size also proves that the sample was long enough: 747 * 2048 =
            // 1529856 bytes.
            QCOMPARE(cut.write(nwind.read(747 * 2048)), qint64(747 * 2048)); // 747 pages of a Jet 3 file
        }
        gLinkDbKind = 1;
        gLinkDataSource = DbConnection::dataSourceText(file);
        prompt.answers << vbCancel;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!OpenLinkDB());
        // The limit of 15000 ms is what catches an endless read; the elapsed time is printed if it
        // is exceeded.
        QVERIFY2(timer.elapsed() < 15000, QByteArray::number(timer.elapsed()));
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("[Error:3044] \r\n")));
        QCOMPARE(m_ended, 1);
        QVERIFY(!gLinkConn);
        QCOMPARE(state(gLinkConnState), QList<int>({0, 0, 0}));
        gLinkDbKind = 0;
        gLinkDataSource.clear();
    }

    // The member's file too damaged for the engine to read its schema opens
    // as it stands, without a retry that could never succeed: each read
    // tells the damage and nothing is written. The template is not the
    // member's data: its damage still ends the program.
    void unreadableMemberFileOpensAsItStands()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString file = makeMemberDb(folder, {QStringLiteral("INSERT INTO TClinicCode (ID) VALUES (0)")});
        QVERIFY(!file.isEmpty());
        qint64 pageSize = 0;
        QVERIFY(!pagesOf(file, QStringLiteral("sqlite_schema"), QString(), &pageSize).isEmpty());
        // In an SQLite file page 1 holds the file header and the root of the schema table, so
        // overwriting it makes the schema unreadable.
        QVERIFY(overwritePage(file, 1, pageSize));
        // Taken after the damage, so the comparison further down shows that opening, the failed
        // read, the failed delete and closing all left the file unchanged.
        const QByteArray damaged = fileDigest(file);
        // Opening the member file must not use up this answer, as the empty prompt list shows. It
        // is there for the template open at the end.
        prompt.answers << vbCancel;

        QVERIFY(OpenMainDB());
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(m_ended, 0);
        QVERIFY(MainDbFileDamaged());
        QCOMPARE(state(gConnState), QList<int>({1, 0, 1}));
        try {
            gConn->openRecordset(QStringLiteral("SELECT * FROM TClinicCode"));
            QFAIL("read");
        } catch (const DbError &error) {
            QCOMPARE(error.number, 11);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, gConn->execute(QStringLiteral("DELETE FROM TClinicCode")));
        QVERIFY(CloseMainDB());
        QCOMPARE(fileDigest(file), damaged);

        // The same damaged file is now opened as the template, so the different outcome comes from
        // the slot it is opened for and not from the kind of damage.
        gOrgDataSource = DbConnection::dataSourceText(file);
        QVERIFY(!OpenOrgDB());
        QCOMPARE(prompt.shown.size(), 1);
        QVERIFY(prompt.last().text.startsWith(QStringLiteral("[Error:3044] \r\n")));
        QCOMPARE(m_ended, 1);
        gOrgDataSource.clear();
    }

    void retryThatSucceeds()
    {
        TestProgramFolder folder;
        const QString file = folder.file(QStringLiteral("late.MDB"));
        gDataSource = QStringLiteral("Data Source=") + file;
        // While the box is up the user makes the file available, then retries.
        struct UserFixesIt : FakePrompt
        {
            QString file;
            int messageBox(const MessageBoxRequest &request) override
            {
                makeSqliteFile(file, {QStringLiteral("CREATE TABLE T (ID INTEGER)")});
                FakePrompt::messageBox(request);
                return vbRetry;
            }
        } prompt;
        prompt.file = file;
        QVERIFY(OpenMainDB());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(m_ended, 0);
        // The count is 1, not 2: the attempt that failed before the retry is not counted.
        QCOMPARE(state(gConnState), QList<int>({1, 0, 1}));
    }

    void connectionTextsUseTheSettings()
    {
        TestProgramFolder folder;
        gDataSource = QStringLiteral("Data Source=/m/a.MDB");
        QCOMPARE(MainConnectionString(), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database "
                                                        "Password=QWXRT8416;Data Source=/m/a.MDB"));
        gOldChartDataSource = QStringLiteral("Data Source=/o/b.MDB");
        QVERIFY(OldChartConnectionString().contains(QStringLiteral("Password=TRAMVEK;Data Source=/o/b.MDB")));
        // Kinds 2 and 3 both lead to SQL Server and differ in the catalog that the text names.
        gLinkDbKind = 2;
        gLinkDataSource = QStringLiteral("Data Source=SRV\\Brenlo;");
        QCOMPARE(LinkConnectionString(), QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=Brenlo_Halv;User "
                                                        "ID=brenlouser;Password=kqz3958wd;Data Source=SRV\\Brenlo;"));
        gLinkDbKind = 3;
        QVERIFY(LinkConnectionString().contains(QStringLiteral("Initial Catalog=Brenlo_DVEX;")));
        // A site can set its own password.
        Registry::createKey(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings"));
        Registry::Value v;
        v.text = QStringLiteral("other");
        // The value is read each time the text is built, so the change shows in the very next
        // call.
        Registry::setValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings"),
                           QStringLiteral("MemberDbPassword"), v);
        QVERIFY(MainConnectionString().contains(QStringLiteral("Password=other;")));
        // One holding ";" or quotes stays one value: it cannot add attributes.
        v.text = QStringLiteral("a;Data Source=/x.MDB\"'");
        Registry::setValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings"),
                           QStringLiteral("MemberDbPassword"), v);
        // Parsing the text back shows that the value was quoted: the Data Source inside the
        // password stays part of it, and the real data source is still /m/a.MDB. The parsed keys
        // are looked up in lower case.
        const auto parts = platform::DbConnection::parseConnectionString(MainConnectionString());
        QCOMPARE(parts.value(QStringLiteral("jet oledb:database password")), v.text);
        QCOMPARE(parts.value(QStringLiteral("data source")), QStringLiteral("/m/a.MDB"));
    }

    void sqlServerName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("server");
        // From a network path only the server part is used: \\SRV01\share gives SRV01, to which
        // the instance name is added. Without a share after the server the result is empty.
        QTest::newRow("network share") << "\\\\SRV01\\share" << "SRV01\\Brenlo";
        QTest::newRow("server without share") << "\\\\SRV01" << "";
        // A local path holds no server name, so the name of this computer takes its place.
        QTest::newRow("local folder") << "/opt/dentavo" << GetComputerNameText() + "\\Brenlo";
        QTest::newRow("blank") << "   " << "";
    }
    void sqlServerName()
    {
        QFETCH(QString, path);
        QFETCH(QString, server);
        gLinkPath = path;
        QCOMPARE(GetSqlServerName(), server);
        gLinkPath.clear();
    }
};

QTEST_MAIN(tst_ADODBMain)
#include "tst_ADODBMain.moc"
