#include "ADODBMain.h"
#include "AccessBackend.h"
#include "AccessSamples.h"
#include "ColorfulButton.h"
#include "DamagedDatabase.h"
#include "DFrmImport.h"
#include "DFrmPlayWave.h"
#include "DFrmSplash.h"
#include "DFrmInput.h"
#include "DVMainStart.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FakeSound.h"
#include "MainRunTesting.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"
#include "ToolTabs.h"
#include "UpdateJournal.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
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

// A journal as a version-up run cut short leaves it.
QByteArray wholeJournal()
{
    return formatUpdateJournal({QStringLiteral(".DVKolmDBVerUp-backup-abc123"),
        {{QStringLiteral("DVKolmDB"), QStringLiteral("0"), QByteArray(32, 'n')},
            {QStringLiteral("wave/a.wav"), QString(), QByteArray(32, 'n')}}});
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every row of every table, value by value, in a fixed order.
QStringList everyRow(const QString &file)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    QStringList result;
    for (const QString &table : conn.tableNames()) {
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        QStringList rows;
        for (; !rs->eof(); rs->moveNext()) {
            QStringList names = rs->fieldNames();
            names.sort();
            QStringList values;
            for (const QString &name : names) {
                const QVariant value = rs->value(name);
                values << name + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<null>") : value.toString());
            }
            rows << table + QLatin1Char('|') + values.join(QLatin1Char('|'));
        }
        rows.sort();
        result << rows;
    }
    return result;
}

// A member's file after an import from the older chart program: 30 cases
// with 24 examinations of six rows each. False when it could not be made.
bool makeMemberWithCases(const QString &db, const QString &number)
{
    if (!QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), db))
        return false;
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A member who has not yet answered the offer of the older chart import.
    return makeSqliteFile(db,
        {QStringLiteral("UPDATE TClinicCode SET ClinicCode='%1', ClinicName='0'").arg(number),
            QStringLiteral("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM p WHERE i < 30) "
                           "INSERT INTO TPatient SELECT i, ClinicCode, i, Ruby, '患者' || i, BirthDay, Sex, TEL, Post, "
                           "Address1, Address2, NextExamDate, LastExamDate, Lock, AppName, \"UpDate\" "
                           "FROM TPatient, p WHERE ID=98"),
            QStringLiteral(
                "WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM p WHERE i < 30), "
                "e(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM e WHERE j < 23) "
                "INSERT INTO TExamData SELECT 50000000 + i * 10000 + j * 100 + Row, i, "
                "datetime('2020-01-06', '+' || (j * 30) || ' days'), Row, Examination, SubExam, Data1, Data2, "
                "Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, IsPrinted, \"UpDate\", "
                "CASE WHEN j = 0 THEN 1 ELSE 0 END, Comment FROM p, e, TExamData "
                "WHERE PatientID=98 AND ExamDate=(SELECT min(ExamDate) FROM TExamData WHERE PatientID=98)")});
}

// Damages the member's file as named: an index page put back from a copy of
// the file taken before its last change, or garbage over the first page,
// over a page of the schema or over the version row's page. The damage is
// made on a file whose earlier copy is given.
bool damageMemberFile(const QString &db, const QByteArray &earlier, const QString &where)
{
    if (where == QLatin1String("stale index page"))
        return putBackStalePage(db, earlier, QStringLiteral("TExamData_PatientID")) > 0;
    qint64 pageSize = 0;
    const QList<qint64> schema = pagesOf(db, QStringLiteral("sqlite_schema"), QString(), &pageSize);
    const QList<qint64> version = pagesOf(db, QStringLiteral("TVersion"));
    qint64 page = 0;
    if (where == QLatin1String("first page"))
        page = 1;
    else if (where == QLatin1String("schema page") && schema.size() > 1)
        page = schema.last();
    else if (where == QLatin1String("version page") && !version.isEmpty())
        page = version.first();
    return page > 0 && overwritePage(db, page, pageSize);
}

// Notes, for every box, whether an entry window was there when it came. A
// retry box nobody scripted is given up at once, as a member would after a
// few tries, so that a test never retries without end.
struct WindowWatchingPrompt : FakePrompt
{
    QList<bool> entryWindowUp;
    int messageBox(const MessageBoxRequest &request) override
    {
        bool up = false;
        for (QWidget *widget : QApplication::topLevelWidgets())
            up = up || (qobject_cast<DFrmInput *>(widget) && widget->isVisible());
        entryWindowUp << up;
        if (answers.isEmpty() && request.buttons() == vbRetryCancel) {
            shown.append(request);
            return vbCancel;
        }
        return FakePrompt::messageBox(request);
    }
};

} // namespace

class tst_DVMainStart : public QObject
{
    Q_OBJECT
private:
    int m_ended = 0;
    int m_endCode = -1;

private slots:
    void init()
    {
        m_ended = 0;
        setEndProcessHandler([this](int code) {
            ++m_ended;
            m_endCode = code;
        });
    }
    void cleanup()
    {
        delete EntryWindow();
        endMainRun();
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

    // A journal the version-up program can follow goes to it once; found
    // again, it could not be undone, and the program opens and says so
    // rather than sending the member back and forth.
    void interruptedUpdateStartsTheUpdater_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::newRow("whole") << wholeJournal();
        // The updater that wrote a journal of the earlier form still undoes it.
        QTest::newRow("earlier form") << QByteArray("KolmDBVerUp journal\nbackup=/opt/Kolm-DB/.DVKolmDBVerUp-backup-x\n"
                                                    "/opt/Kolm-DB/DVKolmDB\t/opt/Kolm-DB/.DVKolmDBVerUp-backup-x/0\n");
    }
    void interruptedUpdateStartsTheUpdater()
    {
        QFETCH(QByteArray, journal);
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        QVERIFY(writeBytes(folder.file(QStringLiteral("DVKolmDBVerUp.journal")), journal));
        const QString updater = folder.file(QStringLiteral("DVKolmDBVerUp"));
        QFile script(updater);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started >> \"$(dirname \"$0\")/updater.txt\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        placeTemplate(folder);

        QVERIFY(!Main());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text,
            QStringLiteral("前回のバージョンアップが中断されています。\r\nバージョンアッププログラムを起動して元に戻します。"));
        QCOMPARE(prompt.last().title, QStringLiteral("バージョンアップ"));
        QTRY_COMPARE(bytesOf(folder.file(QStringLiteral("updater.txt"))), QByteArray("started\n"));
        // Nothing of the program ran: no seed, no version file.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("Kolm-DB.MDB"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("VersionKolmDB.txt"))));
        QVERIFY(!EntryWindow());

        // The version-up program could not undo it and started this one again.
        prompt.answers << vbOK << vbYes;
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("123456")));
        QVERIFY(Main());
        QCOMPARE(prompt.shown.at(1).text,
            QStringLiteral("前回のバージョンアップが中断されましたが、元に戻すことができませんでした。\r\n"
                           "プログラムのファイルに、古いものと新しいものが混ざっているおそれがあります。\r\n\r\n"
                           "プログラムを再インストールしてください。検査データはそのまま残ります。\r\n\r\n")
                + folder.file(QStringLiteral("DVKolmDBVerUp.journal")));
        QCOMPARE(prompt.shown.at(1).title, QStringLiteral("バージョンアップ"));
        QCOMPARE(prompt.shown.at(1).style, int(vbExclamation));
        QVERIFY(EntryWindow() && EntryWindow()->isVisible());
        QCOMPARE(bytesOf(folder.file(QStringLiteral("updater.txt"))), QByteArray("started\n"));
    }

    // A journal nobody can follow is not handed to the version-up program,
    // which could only refuse it: the program opens with the warning.
    void unusableJournalOpensTheProgram_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("empty") << "empty";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("a folder") << "folder";
    }
    void unusableJournalOpensTheProgram()
    {
        QFETCH(QString, journal);
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        const QString path = folder.file(QStringLiteral("DVKolmDBVerUp.journal"));
        if (journal == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(writeBytes(path, journal == QLatin1String("empty") ? QByteArray() : wholeJournal().chopped(30)));
        placeTemplate(folder);
        prompt.answers << vbOK << vbYes;
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("123456")));
        QVERIFY(Main());
        QVERIFY(prompt.shown.at(0).text.startsWith(
            QStringLiteral("前回のバージョンアップが中断されましたが、元に戻すことができませんでした。")));
        QVERIFY(prompt.shown.at(0).text.endsWith(path));
        QVERIFY(EntryWindow() && EntryWindow()->isVisible());
        QCOMPARE(gMemberNo, QStringLiteral("123456"));
        QVERIFY(QFileInfo::exists(path));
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

    // A member whose folder holds the member database of the Windows program
    // (read through the Access provider, which refuses every write) starts:
    // the file is taken over before anything writes to it, and the member
    // finds every case, examination and questionnaire row.
    void accessMemberDatabaseIsTakenOver()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(9, 30)));
        FakeSound sound;
        setSoundBackend(&sound);
        placeTemplate(folder);
        const QString ours = folder.file(QStringLiteral("ours.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), ours));
        QFile::setPermissions(ours, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(makeSqliteFile(ours,
            {QStringLiteral("INSERT INTO TPatient SELECT 3, ClinicCode, '33', Ruby, '患者三', '1970/01/02', 1, TEL, "
                            "Post, Address1, Address2, NextExamDate, LastExamDate, Lock, AppName, \"UpDate\" "
                            "FROM TPatient WHERE ID=98"),
                QStringLiteral("INSERT INTO TExamData SELECT ID + 5000, 3, ExamDate, Row, Examination, SubExam, "
                               "Data1, Data2, Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, IsPrinted, "
                               "\"UpDate\", CommentID, Comment FROM TExamData WHERE PatientID=98"),
                QStringLiteral("INSERT INTO TClinicCode VALUES (0, '333333', 'S', '1', '2024-08-01 10:00:00')"),
                QStringLiteral("CREATE TABLE TPatientAdd (ID LONG INTEGER, KolmDiagnosis SHORT INTEGER, "
                               "ChiefComplaint TEXT(20))"),
                QStringLiteral("INSERT INTO TPatientAdd VALUES (3, 1, '0100000000')")}));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("333333")));
        const QString db = folder.file(QStringLiteral("333333/Kolm-DB-333333.MDB"));
        makeAccessStandIn(ours, db);
        QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(isAccessFile(db));
        const QByteArray original = bytesOf(db);
        const QStringList rows = everyRow(ours);

        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("333333")));
        QVERIFY(Main());

        QCOMPARE(m_ended, 0);
        QVERIFY(EntryWindow() && EntryWindow()->isVisible());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QVERIFY(!isAccessFile(db));
        QCOMPARE(int(QFile::permissions(db) & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QStringList backups
            = QDir(folder.file(QStringLiteral("333333"))).entryList({QStringLiteral("Kolm-DB_*")}, QDir::Files);
        QCOMPARE(backups, QStringList {QStringLiteral("Kolm-DB_20240814_0930.mdb")});
        QCOMPARE(bytesOf(folder.file(QStringLiteral("333333/") + backups.first())), original);
        // Every row came over; the start-up upkeep may only have added to them.
        const QStringList after = everyRow(db);
        for (const QString &row : rows) {
            if (!row.startsWith(QLatin1String("TNextAutoNumber|")) && !row.startsWith(QLatin1String("TMaster|")))
                QVERIFY2(after.contains(row), qPrintable(row));
        }
        QCOMPARE(gClinicCode->szClinicCode, QStringLiteral("333333"));
        QCOMPARE(gClinicCode->szClinicCodeSub, QStringLiteral("S"));
        auto *window = qobject_cast<DFrmInput *>(EntryWindow());
        QVERIFY(window);
        QVERIFY(window->CmbOutNo->findData(3) >= 0);

        // The tool window takes the entry window's place, and gives it back.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::mouseClick(window->CmdImport, Qt::LeftButton);
        DFrmImport *tool = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<DFrmImport *>(widget); found && found->isVisible())
                tool = found;
        QVERIFY(tool);
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        QTest::mouseClick(tool->CmdEnd, Qt::LeftButton);
        // The end button waits for the focus to settle before it closes.
        QTRY_VERIFY(!tool->isVisible());
        const auto visibleEntryWindows = [] {
            int entries = 0;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (qobject_cast<DFrmInput *>(widget) && widget->isVisible())
                    ++entries;
            return entries;
        };
        QTRY_COMPARE(visibleEntryWindows(), 1);
        setSoundBackend(nullptr);
    }

    // A member file with a damaged page is reported once, before the entry
    // window can take anything typed; the program still opens, so that a
    // backup can be restored over the file on the tool window.
    void damagedMemberFileIsReportedAtStart()
    {
        TestProgramFolder folder;
        WindowWatchingPrompt prompt;
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(9, 30)));
        FakeSound sound;
        setSoundBackend(&sound);
        placeTemplate(folder);
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("555555")));
        const QString db = folder.file(QStringLiteral("555555/Kolm-DB-555555.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A member who has not yet answered the offer of the older chart import.
        QVERIFY(makeSqliteFile(db, {QStringLiteral("UPDATE TClinicCode SET ClinicCode='555555', ClinicName='0'"),
            QStringLiteral("INSERT INTO TExamData SELECT ID + 100000 * k.n, PatientID, ExamDate, Row, Examination, "
                           "SubExam, Data1, Data2, Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, "
                           "IsPrinted, \"UpDate\", CommentID, Comment FROM TExamData, "
                           "(SELECT 1 AS n UNION SELECT 2 UNION SELECT 3) AS k")}));
        QVERIFY(damageTablePage(db, QStringLiteral("TExamData")) > 0);
        const QByteArray damaged = bytesOf(db);
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("555555")));

        QVERIFY(Main());

        QCOMPARE(m_ended, 0);
        QVERIFY(EntryWindow() && EntryWindow()->isVisible());
        QList<qsizetype> reports;
        for (qsizetype i = 0; i < prompt.shown.size(); ++i) {
            if (prompt.shown.at(i).title == QStringLiteral("データベースファイルの破損"))
                reports << i;
        }
        QCOMPARE(reports.size(), 1);
        const qsizetype at = reports.first();
        QVERIFY(!prompt.entryWindowUp.at(at));
        const QString text = prompt.shown.at(at).text;
        QVERIFY2(text.startsWith(QStringLiteral("会員データベースファイルが壊れています。\r\n"
                                                "このファイルには、入力したデータを保存できません。")),
            qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("「データの管理」でバックアップから復元")));
        QVERIFY(text.contains(db));
        QCOMPARE(prompt.shown.at(at).style, int(vbCritical));
        // The entry window's offer, whose answer could be stored nowhere, is
        // not made, and nothing else is said.
        QTest::qWait(400);
        QCOMPARE(prompt.shown.size(), reports.size());
        QCOMPARE(bytesOf(db), damaged);
        setSoundBackend(nullptr);
    }

    void damagedPagesAreReportedAndRestored_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("stale index page") << QStringLiteral("stale index page");
        QTest::newRow("first page") << QStringLiteral("first page");
        QTest::newRow("schema page") << QStringLiteral("schema page");
        QTest::newRow("version page") << QStringLiteral("version page");
    }

    // A member file with a stale index page (which reads short without any
    // error) or with its schema or version row unreadable is told as damaged
    // at sign-in, once and before the entry window, with no retry box and no
    // end; the data tab keeps a byte copy of it and brings a good backup back.
    void damagedPagesAreReportedAndRestored()
    {
        QFETCH(QString, where);
        TestProgramFolder folder;
        WindowWatchingPrompt prompt;
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(9, 30)));
        FakeSound sound;
        setSoundBackend(&sound);
        const auto noSound = qScopeGuard([] { setSoundBackend(nullptr); });
        placeTemplate(folder);
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("555555")));
        const QString db = folder.file(QStringLiteral("555555/Kolm-DB-555555.MDB"));
        QVERIFY(makeMemberWithCases(db, QStringLiteral("555555")));
        const QByteArray earlier = bytesOf(db);
        // A later change of the cases, of which the member keeps a backup.
        QVERIFY(makeSqliteFile(
            db, {QStringLiteral("UPDATE TExamData SET ExamDate = datetime(ExamDate, '+1 day') WHERE PatientID <= 2")}));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("backup")));
        const QString backup = folder.file(QStringLiteral("backup/Kolm-DB-555555_20240813_1800.MDB"));
        QVERIFY(QFile::copy(db, backup));
        const QStringList good = everyRow(backup);
        QVERIFY(damageMemberFile(db, earlier, where));
        const QByteArray damaged = bytesOf(db);
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("555555")));

        QVERIFY(Main());

        QCOMPARE(m_ended, 0);
        auto *entry = qobject_cast<DFrmInput *>(EntryWindow());
        QVERIFY(entry && entry->isVisible());
        QStringList titles;
        for (const MessageBoxRequest &box : prompt.shown)
            titles << box.title + QLatin1Char('|') + box.text.left(40);
        const auto reported = [&prompt] {
            qsizetype n = 0;
            for (const MessageBoxRequest &box : prompt.shown)
                n += box.title == QStringLiteral("データベースファイルの破損");
            return n;
        };
        QVERIFY2(reported() == 1, qPrintable(titles.join(QLatin1Char('\n'))));
        QCOMPARE(prompt.shown.first().title, QStringLiteral("データベースファイルの破損"));
        QVERIFY(!prompt.entryWindowUp.first());
        QVERIFY(prompt.shown.first().text.contains(db));
        // Nor does the entry window, filling itself, say the same again.
        for (const MessageBoxRequest &box : prompt.shown) {
            QVERIFY2(!box.text.startsWith(QStringLiteral("[Error:")), qPrintable(box.text));
            QVERIFY2(!box.text.startsWith(QStringLiteral("データベースの読み込みでエラー")), qPrintable(box.text));
            QVERIFY2(box.title != QStringLiteral("バージョンエラー"), qPrintable(box.text));
        }
        QVERIFY(MainDbFileDamaged());
        QCOMPARE(bytesOf(db), damaged);

        // The data tab, reached from the entry window, puts the backup back.
        QVERIFY(QTest::qWaitForWindowExposed(entry));
        QTest::mouseClick(entry->CmdImport, Qt::LeftButton);
        DFrmImport *tool = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<DFrmImport *>(widget); found && found->isVisible())
                tool = found;
        QVERIFY(tool);
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        QTabBar *tabs = tool->SSTabTool->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
        DataTab *data = DataTab::of(*tool);
        QVERIFY(data);
        QCOMPARE(tool->SSTabTool->currentIndex(), 3);
        // The tool window, filling its lists, says nothing of the damage.
        QCOMPARE(reported(), 1);
        for (const MessageBoxRequest &box : prompt.shown) {
            QVERIFY2(!box.text.startsWith(QStringLiteral("[Error:")), qPrintable(box.text));
            QVERIFY2(!box.text.startsWith(QStringLiteral("データベースの読み込みでエラー")), qPrintable(box.text));
        }
        prompt.dialogScripts.enqueue([backup](QDialog &dialog) {
            static_cast<QFileDialog &>(dialog).selectFile(backup);
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(data->CmdPathRestore, Qt::LeftButton);
        QCOMPARE(data->LblPathRestore->text(), backup);
        prompt.shown.clear();
        prompt.answers << vbYes << vbOK;
        QTest::mouseClick(data->CmdRestore, Qt::LeftButton);
        QCOMPARE(data->LblResultRestore->text(), QStringLiteral("復元結果"));
        QCOMPARE(everyRow(db), good);
        QVERIFY(!MainDbFileDamaged());
        const QStringList copies
            = QDir(folder.file(QStringLiteral("555555"))).entryList({QStringLiteral("*_DAMAGED*.MDB")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(bytesOf(folder.file(QStringLiteral("555555/") + copies.first())), damaged);
    }

    // A member folder holding a damaged Jet file under the member file's name
    // (one on which the Jet reader would loop without end): the start reports
    // it within seconds, the file stays as it was, and giving up ends the
    // program in order.
    void damagedMemberFileIsRefused()
    {
        SKIP_WITHOUT_ACCESS_SAMPLES();
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        placeTemplate(folder);
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("555555")));
        const QString db = folder.file(QStringLiteral("555555/Kolm-DB-555555.MDB"));
        {
            QFile nwind(platform::accessSample(QStringLiteral("nwind.mdb")));
            QVERIFY(nwind.open(QIODevice::ReadOnly));
            QFile file(db);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(nwind.read(747 * 2048)), qint64(747 * 2048)); // 747 pages of a Jet 3 file
        }
        const QByteArray original = bytesOf(db);
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("555555")));
        prompt.answers << vbCancel;

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!Main());
        QVERIFY2(timer.elapsed() < 15000, QByteArray::number(timer.elapsed()));

        // The connection manager's box; its Cancel ends the program (here the
        // end is only noted, so the start goes on to its next message).
        QVERIFY(!prompt.shown.isEmpty());
        const MessageBoxRequest &box = prompt.shown.first();
        QCOMPARE(box.title, QStringLiteral("エラー"));
        QVERIFY2(box.text.startsWith(QStringLiteral("[Error:3044] \r\n")), qPrintable(box.text));
        QVERIFY(box.text.contains(db));
        QCOMPARE(m_ended, 1);
        QCOMPARE(bytesOf(db), original);
        QCOMPARE(QDir(folder.file(QStringLiteral("555555"))).entryList(QDir::Files | QDir::Hidden),
            QStringList {QStringLiteral("Kolm-DB-555555.MDB")});
        QVERIFY(!EntryWindow());
    }

    // A database error while the sign-in makes a new member's database ends
    // the program in order, with the start-up's message.
    void databaseErrorAtSignInEnds()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock;
        placeTemplate(folder);
        const QString seed = folder.file(QStringLiteral("Kolm-DB.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), seed));
        QFile::setPermissions(seed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(makeSqliteFile(seed, {QStringLiteral("DROP TABLE TClinicCode")}));
        prompt.answers << vbYes; // make the new member's folder
        prompt.dialogScripts.enqueue(signInAs(QStringLiteral("444444")));

        QVERIFY(!Main());

        QCOMPARE(m_ended, 1);
        QCOMPARE(m_endCode, 1); // ended by an error
        QVERIFY(prompt.last().text.startsWith(
            QStringLiteral("データベースの準備でエラーが発生しました。プログラムを終了します。\r\n\r\n<")));
        QCOMPARE(prompt.last().title, QStringLiteral("エラー"));
        QCOMPARE(prompt.last().style, int(vbCritical));
        QVERIFY(!EntryWindow());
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
