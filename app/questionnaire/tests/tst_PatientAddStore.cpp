/*
 * Checks reading and storing of the questionnaire row and of the master items against a real
 * database file. Before each test function and each data row, init() builds a new program folder
 * with a copy of the template and points the global gDataSource at it; tests that use gConn first
 * create a MainDbWork. killedSave() also runs a helper program that dies in the middle of a save,
 * then compares the table contents with a copy on which the same save ran to its end.
 */
#include "PatientAddStore.h"

#include "ADODBMain.h"
#include "DatabaseChecks.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "TestProgramFolder.h"
#include "TextFile.h"
#include "VbCompat.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace platform;

namespace {

const QDateTime kNow(QDate(2024, 6, 3), QTime(11, 0));

// One row for TMaster. The numbers are 64 bits wide so that the test can insert values the 16-bit
// fields of the questionnaire cannot hold.
struct Row
{
    qint64 list;
    qint64 code;
    qint64 seq;
    QString name;
};

} // namespace

class tst_PatientAddStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    QString m_db;

    // A copy of the template with the questionnaire table made as start-up makes it.
    void placeDatabase()
    {
        m_db = m_folder->file(QStringLiteral("\\Kolm-DB-123456.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), m_db));
        // QFile::copy takes the template's permissions over, so a read-only template would give a
        // copy that no test could write to.
        QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gDataSource = QStringLiteral("Data Source=") + m_db;
        CPatientAdd table;
        // CheckTable() gets no path, so gDataSource has to point at the copy before this call.
        QCOMPARE(table.CheckTable(), qint16(0));
        resetSlots();
    }

    QStringList accessLog() const
    {
        QStringList lines;
        readTextLines(m_folder->file(QStringLiteral("\\Log_Access.txt")), lines);
        return lines;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(kNow);
        m_prompt = std::make_unique<FakePrompt>();
        // A failed check inside placeDatabase() returns only from that helper, but it marks the
        // test as failed during init(), and Qt Test then does not run the test function.
        placeDatabase();
    }

    void cleanup()
    {
        // Takes things down in the reverse order of init(). The folder goes last because the
        // database and the log lie in it.
        resetSlots();
        setPatientAddSaveProbe(nullptr);
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // Rows the questionnaire cannot hold are skipped and noted; the version
    // row and lists it does not have are passed over quietly.
    void masterRows()
    {
        DbConnection conn;
        conn.setConnectionString(jetConnectionText(m_db));
        conn.open();
        conn.execute(QStringLiteral("DELETE FROM TMaster"));
        // List 1 is inserted with SeqNo 3, 1, 2, so the expected order 7, 2, 1 can only come from
        // sorting by SeqNo. List 2 takes box 10 but neither 11 nor 0, while -9 is accepted as the
        // code for no choice. 70000 and 40000 do not fit 16 bits; cut down to them, 70000 would
        // turn into list 4464.
        const QList<Row> rows = {
            {0, 0, 0, QStringLiteral("2026/12/01")},
            {1, 1, 3, QStringLiteral("c")},
            {1, 7, 1, QStringLiteral("a")},
            {1, 2, 2, QStringLiteral("b")},
            {31, 1, 1, QStringLiteral("beyond the lists")},
            {2, 10, 1, QStringLiteral("last box")},
            {2, 11, 2, QStringLiteral("box 11 of 10")},
            {2, 0, 3, QStringLiteral("box 0")},
            {70000, 1, 1, QStringLiteral("list beyond 16 bits")},
            {3, 40000, 1, QStringLiteral("code beyond 16 bits")},
            {3, -9, 2, QStringLiteral("未選択")},
        };
        for (const Row &row : rows) {
            conn.execute(QStringLiteral("INSERT INTO TMaster (IDLG, IDSG, SeqNo, SGName) VALUES (?, ?, ?, ?)"),
                {row.list, row.code, row.seq, row.name});
        }
        QStringList read;
        for (const MasterItem &item : ReadMasterItems(conn))
            read << QStringLiteral("%1/%2/%3").arg(item.nIDLG).arg(item.nIDSG).arg(item.szSGName);
        QCOMPARE(read, QStringList({QStringLiteral("1/7/a"), QStringLiteral("1/2/b"), QStringLiteral("1/1/c"),
                           QStringLiteral("2/10/last box"), QStringLiteral("3/-9/未選択")}));
        const QString log = accessLog().join(QLatin1Char('\n'));
        for (const char *skipped : {"box 11 of 10", "box 0", "list beyond 16 bits", "code beyond 16 bits"})
            QVERIFY2(log.contains(QLatin1String(skipped)), skipped);
        QVERIFY(!log.contains(QStringLiteral("beyond the lists")));
        // Four skipped rows give four lines. The count also shows that the version row 0/0 left no
        // note, which no check on its text covers.
        QCOMPARE(accessLog().size(), 4);
    }

    void readMissingRow()
    {
        MainDbWork work;
        CPatientAdd buffer;
        // The old height shows that a read which finds no row still clears the buffer: afterwards
        // it holds the ID asked for, -9 for an unset choice and 22 zeros for the disease ticks.
        buffer.szHeight = QStringLiteral("old");
        QVERIFY(!ReadPatientAdd(*gConn, 5, buffer));
        QCOMPARE(buffer.ID, 5);
        QCOMPARE(buffer.nSex, qint16(-9));
        QVERIFY(buffer.szHeight.isEmpty());
        QCOMPARE(buffer.szDiseaseName, QString(22, QLatin1Char('0')));
    }

    // A new row takes the cleared defaults for what the answers do not give;
    // a stored row keeps them; every save gets the time.
    void store()
    {
        MainDbWork work;
        CPatientAdd buffer;
        StorePatientAdd(*gConn, 5, buffer, [](CPatientAdd &row) {
            row.nSex = 1;
            // The second save does not touch this field, so finding it again afterwards shows that
            // a save carries over what its answers leave alone.
            row.szFirstExamDay = QStringLiteral("2020/01/01"); // as an older release left it
        }, kNow);
        QCOMPARE(buffer.ID, 5);
        QCOMPARE(buffer.dUpdateTime, kNow);

        CPatientAdd stored;
        QVERIFY(ReadPatientAdd(*gConn, 5, stored));
        QCOMPARE(stored.nSex, qint16(1));
        QCOMPARE(stored.nYobiIntA, qint16(-9));
        QCOMPARE(stored.dUpdateTime, kNow);

        // A time different from kNow is needed to tell that the second save wrote its own time and
        // did not keep the first one.
        const QDateTime later = kNow.addDays(1);
        StorePatientAdd(*gConn, 5, buffer, [](CPatientAdd &row) { row.szHeight = QStringLiteral("170"); }, later);
        QVERIFY(ReadPatientAdd(*gConn, 5, stored));
        QCOMPARE(stored.szHeight, QStringLiteral("170"));
        QCOMPARE(stored.nSex, qint16(1));
        QCOMPARE(stored.szFirstExamDay, QStringLiteral("2020/01/01"));
        QCOMPARE(stored.dUpdateTime, later);
        // One row after two saves for the same patient means the second save changed the row
        // instead of adding another.
        auto rs = gConn->openRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM TPatientAdd"));
        QCOMPARE(rs->value(QStringLiteral("n")).toInt(), 1);
    }

    // An answer that cannot be stored stops the save: nothing is written and
    // the buffer keeps the stored row.
    void storeFails()
    {
        MainDbWork work;
        CPatientAdd buffer;
        StorePatientAdd(*gConn, 5, buffer, [](CPatientAdd &row) { row.nSex = 1; }, kNow);
        const QStringList before = everyRow(m_db);
        try {
            // The callback changes nSex before it throws. The checks below therefore show that a
            // half-made change reaches neither the caller's buffer nor the table.
            StorePatientAdd(*gConn, 5, buffer, [](CPatientAdd &row) {
                row.nSex = 0;
                throw VbError {VbErrOverflow, QStringLiteral("オーバーフローしました。")};
            }, kNow.addDays(1));
            QFAIL("no error");
        } catch (const VbError &error) {
            QCOMPARE(error.number, VbErrOverflow);
        }
        QCOMPARE(buffer.nSex, qint16(1));
        QCOMPARE(buffer.dUpdateTime, kNow);
        QCOMPARE(everyRow(m_db), before);
    }

    // A save cut off before its commit leaves the old row, after it the new one.
    void killedSave_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("newRow");
        QTest::newRow("row written") << "RowWritten" << false;
        QTest::newRow("committed") << "Committed" << true;
    }

    void killedSave()
    {
        QFETCH(QString, step);
        QFETCH(bool, newRow);
        {
            // The block ends the life of MainDbWork before the database file is copied and handed
            // to another process.
            MainDbWork work;
            CPatientAdd buffer;
            StorePatientAdd(*gConn, 5, buffer, [](CPatientAdd &row) { row.szHeight = QStringLiteral("160"); }, kNow);
        }
        resetSlots();
        auto run = [](const QString &db, const QString &at) {
            QProcess child;
            child.setProgram(QStringLiteral(KOLM_SAVE_KILLER));
            child.setArguments({db, at});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            // -100 stands for a child that did not start or did not finish within 60 seconds, and
            // -1 for one ended by a signal. Neither can be mistaken for the helper's own exit
            // codes 2 and 3.
            if (!child.waitForFinished(60000))
                return -100;
            return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
        };
        // The helper runs a full save on a copy to show what the new row looks like. Its clock is
        // fixed, so the update time is the same in every run and whole rows can be compared.
        const QString reference = m_folder->file(QStringLiteral("\\reference.MDB"));
        QVERIFY(QFile::copy(m_db, reference));
        QCOMPARE(run(reference, QStringLiteral("none")), 3);
        const QStringList saved = everyRow(reference);
        const QStringList before = everyRow(m_db);
        // If the save changed nothing, old and new row would look alike and the comparison after
        // the kill would prove nothing.
        QVERIFY(saved != before);

        QCOMPARE(run(m_db, step), -1);
        QCOMPARE(everyRow(m_db), newRow ? saved : before);
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
    }
};

QTEST_MAIN(tst_PatientAddStore)
#include "tst_PatientAddStore.moc"
