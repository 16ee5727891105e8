/*
 * Exercises the checking and conversion of a member's database file, run through CheckTable and
 * TakeOverAccessFile. Each test builds a member folder inside a temporary program folder, writes
 * an old, current, foreign or damaged file there, points the global gDataSource at it and keeps
 * the file's bytes from before the call. Afterwards it compares the working file, the dated
 * backup, the messages shown and the files left in the folder with what that case should give. The
 * clock and the prompt are fakes, so names, dates and texts can be compared exactly. One test
 * starts this same program again as a child process that kills itself in the middle of a
 * take-over.
 */
#include "CPatient.h"
#include "CPatientTable.h"

#include "ADODBMain.h"
#include "AccessBackend.h"
#include "AccessSamples.h"
#include "Database.h"
#include "DiskSync.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "TImageFixture.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <csignal>

using namespace platform;

namespace {

const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);
const QString kBackupName = QStringLiteral("Kolm-DB_20240131_0905.mdb"); // FakeClock's start: 2024-01-31 09:05
// The same fixed moment written as a database time. Copied rows must carry it in UpDate, whatever
// the old row had there, so a row that kept 2020-01-01 or 2023-10-02 shows that the stamp was not
// renewed.
const QString kNow = QStringLiteral("2024-01-31 09:05:00");
// Compared as a whole, line breaks included. The title is checked separately, since the same text
// is used both for a file that is refused at once and for an import that failed half way.
const QString kFailureText = QStringLiteral("旧形式のデータベースを最新形式に変換できませんでした。\r\n\r\n"
                                            "翠嶺会事務局へ連絡をお願いします。");

// Column types as each kind of file names them: ours, and what the Access
// provider gives for the Jet types of a file of the Windows program.
struct Dialect
{
    // In the tables built below, longType goes to the ID-like columns, shortType to PocketFree and
    // CommentID, byteType to Lock and yesNoType to IsPrinted. With kAccess the first three are all
    // plain INTEGER, so a test on an Access file cannot tell the widths apart by the type name.
    QString longType;
    QString shortType;
    QString byteType;
    QString yesNoType;
};
const Dialect kOurs {QStringLiteral("LONG INTEGER"), QStringLiteral("SHORT INTEGER"), QStringLiteral("BYTE INTEGER"),
    QStringLiteral("YESNO INTEGER")};
const Dialect kAccess {
    QStringLiteral("INTEGER"), QStringLiteral("INTEGER"), QStringLiteral("INTEGER"), QStringLiteral("YESNO")};

// The types of BirthDay and Sex are parameters of their own and not part of the dialect, because
// they are the two columns that tell an old layout from the current one. No key is declared, so a
// file with the same patient number twice can be built.
QString patientTable(const QString &birthDayType, const QString &sexType, const Dialect &d = kOurs)
{
    return QStringLiteral(
        "CREATE TABLE TPatient (ID %1, KalteNumber TEXT(50), Ruby TEXT(50), Name TEXT(50), "
        "BirthDay %2, Sex %3, TEL TEXT(50), Post TEXT(50), Address1 TEXT(50), Address2 TEXT(50), "
        "NextExamDate DATETIME, LastExamDate DATETIME, Lock %4, AppName TEXT(50), \"UpDate\" DATETIME)")
        .arg(d.longType, birthDayType, sexType, d.byteType);
}

QString examTable(const Dialect &d = kOurs, bool withBui = true)
{
    // The Bui column brings its own trailing comma, so with withBui false the empty text leaves a
    // valid column list. Any row for that shorter table has to come from examRowWithoutBui, since
    // examRow names Bui.
    return QStringLiteral("CREATE TABLE TExamData (ID %1, PatientID %1, ExamDate DATETIME, Row %1, Examination %1, "
                          "SubExam %1, Data1 TEXT(144), Data2 TEXT(144), Data3 TEXT(144), Data4 TEXT(144), %2"
                          "PocketFree %3, StartTime DATETIME, EndTime DATETIME, ChargeID %1, IsPrinted %4, "
                          "\"UpDate\" DATETIME, CommentID %3, Comment TEXT(50))")
        .arg(d.longType, withBui ? QStringLiteral("Bui TEXT(192), ") : QString(), d.shortType, d.yesNoType);
}

// The values stand without column names, so their order must follow patientTable column by column.
// birthDay, sex and lock are pasted in as SQL text: a date needs its own quotes, and NULL can be
// passed as it is.
QString patientRow(int id, const QString &birthDay, const QString &sex, const QString &lock = QStringLiteral("0"))
{
    return QStringLiteral("INSERT INTO TPatient VALUES (%1, 'K%1', 'ルビ%1', '患者%1', %2, %3, '03-0000-%1', "
                          "'100-0001', '東京都', '一丁目', '2023-12-01 00:00:00', '2023-11-01 00:00:00', %4, "
                          "'症例%1', '2020-01-01 00:00:00')")
        .arg(QString::number(id), birthDay, sex, lock);
}

// The value texts carry the old row's ID, so each copied row can be told apart.
QString dataText(int oldId)
{
    // Three characters repeated 48 times fill the 144 characters of a Data column exactly. The
    // number is padded with blanks on the left: 900 gives "900900...", while 3002 leaves 2 and
    // gives "  2  2...", so a copy that trims leading blanks is noticed as well.
    return QStringLiteral("%1").arg(oldId % 1000, 3).repeated(48);
}

QString buiText()
{
    // 31 fields of six characters and one more with "-32768" make 32 * 6 = 192 characters, the
    // full width of the Bui column. The text starts with blanks and ends with the widest number
    // that fits a field, so trimming or cutting would show.
    return QStringLiteral("     0").repeated(31) + QStringLiteral("-32768");
}

// commentId and row are SQL text too, which lets a test pass NULL or a quoted word where a number
// belongs. The Comment column is filled with 'old' on purpose: the converted rows must show a text
// chosen from CommentID, so 'old' in the result would mean that the column was simply copied.
QString examRow(int oldId, int patient, const QString &commentId, const QString &row = QStringLiteral("0"))
{
    return QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, Data1, Data2, "
                          "Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, IsPrinted, \"UpDate\", "
                          "CommentID, Comment) VALUES (%1, %2, '2023-10-02 00:00:00', %3, 2, 2, '%4', '%4', '%4', "
                          "'%4', '%5', 0, '2023-10-02 10:00:00', '2023-10-02 10:30:00', 1, -1, "
                          "'2023-10-02 10:30:00', %6, 'old')")
        .arg(QString::number(oldId), QString::number(patient), row, dataText(oldId), buiText(), commentId);
}

QString examRowWithoutBui(int oldId, int patient)
{
    return QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, Data1, Data2, "
                          "Data3, Data4, PocketFree, StartTime, EndTime, ChargeID, IsPrinted, \"UpDate\", CommentID) "
                          "VALUES (%1, %2, '2023-10-02 00:00:00', 0, 2, 2, '', '', '', '', 0, "
                          "'2023-10-02 10:00:00', '2023-10-02 10:30:00', 1, 0, '2023-10-02 10:30:00', 1)")
        .arg(oldId)
        .arg(patient);
}

// A file of the Windows program with these tables and rows: made as a file of
// ours, then written as a stand-in the Access provider reads as it reads a
// Jet file.
bool makeAccessFile(const QString &path, const QStringList &statements)
{
    // The file of ours is built under a name of its own next to the target and must still exist
    // when the Access form is written from it. It is removed afterwards so that the member folder
    // holds the one database the test is about.
    const QString ours = path + QStringLiteral(".ours");
    if (!makeSqliteFile(ours, statements))
        return false;
    makeAccessStandIn(ours, path);
    QFile::remove(ours);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Compared with the
// filled bytes taken before a call, a file that has disappeared therefore counts as changed.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the whole result into memory, each row as a map from column name to value, so the caller
// needs no open connection. Two result columns of the same name would fall together into one
// entry, so queries must give their columns distinct names.
QList<QVariantMap> readRows(const QString &file, const QString &sql)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    auto rs = conn.openRecordset(sql);
    QList<QVariantMap> rows;
    for (; !rs->eof(); rs->moveNext()) {
        QVariantMap row;
        for (const QString &name : rs->fieldNames())
            row.insert(name, rs->value(name));
        rows << row;
    }
    return rows;
}

// Meant for a query that gives one row with one column. Any other shape gives an invalid QVariant,
// which turns into 0 or an empty text in the caller's conversion, so a wrong query does not stop
// here but shows up as a wrong value.
QVariant readValue(const QString &file, const QString &sql)
{
    const QList<QVariantMap> rows = readRows(file, sql);
    return rows.size() == 1 && rows.first().size() == 1 ? rows.first().first() : QVariant();
}

// Every table with its columns, types and defaults.
QStringList layoutOf(const QString &file)
{
    // Each column becomes one line of the form table.column type default, in the order the
    // connection reports them. Comparing two such lists therefore also compares the order of the
    // columns, not just their presence.
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    QStringList layout;
    for (const QString &table : conn.tableNames()) {
        for (const ColumnInfo &column : conn.columns(table))
            layout << table + QLatin1Char('.') + column.name + QLatin1Char(' ') + column.type + QLatin1Char(' ')
                    + column.defaultValue.toString();
    }
    return layout;
}

QStringList backupsIn(const QString &folder)
{
    // The underscore in the pattern keeps out the working file (Kolm-DB-123456.MDB) and the marker
    // (Kolm-DB.MDB). Folders are listed too, because one test blocks the backup names with
    // folders. The template copy would match as well, but it lies one level up in the program
    // folder.
    return QDir(folder).entryList(
        {QStringLiteral("Kolm-DB_*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList leftOvers(const QString &folder)
{
    // Hidden entries must be asked for, since the new file's name starts with a dot. Sorting by
    // name puts ".converting" before ".converting-journal", the order of kLeftOvers, so the two
    // lists can be compared directly.
    return QDir(folder).entryList(
        {QStringLiteral("*.converting"), QStringLiteral("*.copying"), QStringLiteral("*-journal")},
        QDir::Files | QDir::Hidden, QDir::Name);
}

// The new file and its engine's journal as a take-over cut off leaves them.
const QStringList kLeftOvers
    = {QStringLiteral(".Kolm-DB-123456.MDB.converting"), QStringLiteral(".Kolm-DB-123456.MDB.converting-journal")};

bool putLeftOvers(const QString &folder)
{
    // The 4096 bytes of 'x' are no database, so a conversion that opened such a left-over instead
    // of clearing it would fail in another way than expected. A file that cannot be written in
    // full gives false, and the caller's QVERIFY stops the test.
    for (const QString &name : kLeftOvers) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096)
            return false;
    }
    return true;
}

// One member folder in the case's program folder, with the template beside
// the program and the member database in use pointing at the working file.
struct MemberFolder
{
    // Makes the folder, copies the template and sets the global gDataSource, which is how the
    // tested code finds the working file. The working file itself is not created: each test writes
    // its own. The TestProgramFolder has to exist first and stay alive as long as these paths are
    // used.
    explicit MemberFolder(const TestProgramFolder &programFolder)
        : folder(programFolder.file(QStringLiteral("123456")))
        , working(joinPath(folder, QStringLiteral("\\Kolm-DB-123456.MDB")))
        , templateCopy(programFolder.file(QStringLiteral("Kolm-DB_ORG.MDB")))
    {
        QDir().mkpath(folder);
        QFile::copy(kTemplate, templateCopy);
        gDataSource = QStringLiteral("Data Source=") + working;
    }

    // Four bytes are enough, as the marker matters by being there and is no database itself. It
    // makes the difference for an old layout: the same file is converted with the marker and left
    // alone, or refused if it is an Access file, without it.
    bool putMarker() const
    {
        QFile marker(joinPath(folder, QStringLiteral("\\Kolm-DB.MDB")));
        return marker.open(QIODevice::WriteOnly) && marker.write("seed") == 4;
    }

    QString backup() const { return joinPath(folder, QLatin1Char('\\') + kBackupName); }

    // The member's file of the Windows program as the working file: a copy
    // of the template with the rows given, written as a stand-in. Returns the
    // copy of ours it was made from; empty when it could not be made.
    QString placeWindowsFile(const TestProgramFolder &programFolder, const QStringList &statements) const
    {
        // The copy is kept after the call, so a test can compare its rows with those of the
        // converted file. QFile::copy does not overwrite, so this works once for each program
        // folder; a second call would give an empty text.
        const QString ours = programFolder.file(QStringLiteral("ours.MDB"));
        if (!QFile::copy(templateCopy, ours))
            return QString();
        // QFile::copy hands on the permissions of its source. If the template is read-only, the
        // copy would be too, and the statements could not be run on it, so the owner gets write
        // access first.
        QFile::setPermissions(ours, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!makeSqliteFile(ours, statements))
            return QString();
        makeAccessStandIn(ours, working);
        return ours;
    }

    // The constructor builds working from folder, and members are initialised in the order they
    // are declared here. folder must stay in front of working.
    QString folder;
    QString working;
    QString templateCopy;
};

// A member's data in every table of a member database (run on a copy of the
// template): cases with their examinations and questionnaire rows, the
// member's settings rows, and counters that lag behind the IDs.
QStringList memberRows()
{
    // The UPDATE of TClinicCode and the INSERT after it belong together: if the table has a row,
    // the UPDATE sets it and the INSERT adds nothing; if it is empty, the INSERT supplies the row.
    // The values differ from plain defaults (a reversed input order, NULL memos, an empty
    // birthday), so a copy that falls back to defaults does not match.
    QStringList rows {
        QStringLiteral("INSERT INTO TPatient (ID, KalteNumber, Name, BirthDay, Sex, \"UpDate\") "
                       "VALUES (1, '1001', '患者一', '1950/03/05', 2, '2023-10-02 10:30:00')"),
        QStringLiteral("INSERT INTO TPatient (ID, KalteNumber, Name, BirthDay, Sex) VALUES (7, '1007', '患者七', '', 1)"),
        QStringLiteral("UPDATE TClinicCode SET ClinicCode='654321', ClinicCodeSub='N', ClinicName='1'"),
        QStringLiteral("INSERT INTO TClinicCode (ID, ClinicCode, ClinicCodeSub, ClinicName) "
                       "SELECT 0, '654321', 'N', '1' WHERE NOT EXISTS (SELECT 1 FROM TClinicCode)"),
        QStringLiteral("UPDATE TCharge SET Name='逆回り', VectorPattern=5, PocketVector='BLBL' WHERE ID=1"),
        QStringLiteral("UPDATE TClinic SET Name='やまだ歯科' WHERE ID=0"),
        QStringLiteral("UPDATE TSubExam SET GradPart2=6, Status=4096"),
        QStringLiteral("UPDATE TNextAutoNumber SET ExamData=5, Patient=77"),
        QStringLiteral("CREATE TABLE TPatientAdd (ID LONG INTEGER, KolmDiagnosis SHORT INTEGER DEFAULT 0, "
                       "ChiefComplaint TEXT(20) DEFAULT '', Memo LONGTEXT, \"UpDate\" DATETIME)"),
        QStringLiteral("INSERT INTO TPatientAdd VALUES (1, 1, '0100000000', '歯ぐきから血が出る', '2023-10-02 10:30:00')"),
        QStringLiteral("INSERT INTO TPatientAdd VALUES (7, 0, '0000000001', NULL, NULL)"),
        tImageDdl(),
        QStringLiteral("INSERT INTO TImage (ID, PatientID, ExamDate, SNo, ImgPath1, Rotate9) "
                       "VALUES (0, 0, NULL, 0, '連絡先', 90)"),
    };
    // Makes six examinations with IDs 10000900 to 10000905 and Row 0, 1, 2, 3, 9 and 10, so the
    // row numbers have a gap. The counter was set to 5 above, far behind these IDs. With the
    // prefix 1 an ID is 10000000 plus the counter, so after the take-over the counter has to be
    // 906, one beyond 905.
    for (int row = 0; row < 6; ++row) {
        rows << QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, Data1, Bui, "
                               "IsPrinted, CommentID, Comment) VALUES (%1, 1, '2023-10-02 00:00:00', %2, 2, 2, '%3', "
                               "'%4', -1, 1, '初診時')")
                    .arg(10000900 + row)
                    .arg(row < 4 ? row : row + 5)
                    .arg(dataText(row), buiText());
    }
    return rows;
}

// Every row of every table but the ones left out, value by value, table by
// table in name order and rows in key order.
QStringList everyRow(const QString &file, const QStringList &leftOut)
{
    // Turns each row into one line such as
    // TPatientAdd|ChiefComplaint=0000000001|ID=7|KolmDiagnosis=0|Memo=<null>|UpDate=<null>. Column
    // names are sorted first, so two files may differ in column order and still be equal. An empty
    // table adds no line, so it cannot be told from a table that is not there.
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    QStringList result;
    for (const QString &table : conn.tableNames()) {
        if (leftOut.contains(table))
            continue;
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        QStringList rows;
        for (; !rs->eof(); rs->moveNext()) {
            QStringList values;
            QStringList names = rs->fieldNames();
            names.sort();
            for (const QString &name : names) {
                // A null is written as <null>, because toString would give the same empty text for
                // a null and for an empty string. A take-over that turned one into the other must
                // not pass as equal.
                const QVariant value = rs->value(name);
                values << name + QLatin1Char('=') + (value.isNull() ? QStringLiteral("<null>") : value.toString());
            }
            rows << table + QLatin1Char('|') + values.join(QLatin1Char('|'));
        }
        // The finished lines are sorted as text, so the result does not depend on the order in
        // which the engine returns the rows. Rows that occur twice stay twice, so a row copied
        // double is noticed.
        rows.sort();
        result << rows;
    }
    return result;
}

} // namespace

// QTest finds the private slots by name. A slot ending in _data fills the table for the test of
// the same name, which then runs once for each row, with init before and cleanup after every run.
// A failed QVERIFY or QCOMPARE leaves the slot at once, and cleanup still runs.
class tst_CPatientTable : public QObject
{
    Q_OBJECT
private:
    // Counts how often the tested code asked to end the process. The tests of refused and failed
    // conversions expect 0: such a file is reported, and the program goes on.
    int m_ended = 0;

private slots:
    void init()
    {
        m_ended = 0;
        // Without this handler, a request to end the process would reach the test program itself.
        // The lambda holds a pointer to this object, so cleanup takes it out again.
        setEndProcessHandler([this](int) { ++m_ended; });
        // The prefix is the leading digit of new examination IDs: with 1 they start at 10000000.
        // It is set together with a fresh counter object, so no number taken in one test carries
        // over into the next.
        gIdPrefix = 1;
        gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    }
    void cleanup()
    {
        // Undoes what a test may have left in the global connections and counter, also after a
        // test that stopped early. The next test puts its database at another path and must not
        // meet a connection to the old one.
        resetSlots();
        gConvConn.reset();
        setEndProcessHandler(nullptr);
        gNextAutoNumber.reset();
    }

    // Untouched and silent (0), converted (1) or refused with the failure
    // message, nothing backed up (2).
    void layoutDecidesConversion_data()
    {
        QTest::addColumn<QString>("birthDayType");
        QTest::addColumn<QString>("sexType");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<int>("outcome");

        // The one combination that counts as current for a file of ours. Each of the next five
        // rows changes one column type and is converted, so a single deviating type is enough.
        QTest::newRow("current layout") << "TEXT(10)"
                                        << "SHORT INTEGER" << false << true << 0;
        QTest::newRow("birthday a date") << "DATETIME"
                                         << "SHORT INTEGER" << false << true << 1;
        QTest::newRow("sex 32-bit") << "TEXT(10)"
                                    << "LONG INTEGER" << false << true << 1;
        QTest::newRow("sex yes/no") << "TEXT(10)"
                                    << "YESNO INTEGER" << false << true << 1;
        // Plain INTEGER is no current type in a file of ours, although an Access file uses the
        // same word for its current layout further down. The check therefore has to know which
        // kind of file it reads.
        QTest::newRow("sex of no stated width") << "TEXT(10)"
                                                << "INTEGER" << false << true << 1;
        QTest::newRow("birthday a memo") << "LONGTEXT"
                                         << "SHORT INTEGER" << false << true << 1;
        QTest::newRow("old layout, no marker") << "DATETIME"
                                               << "LONG INTEGER" << false << false << 0;
        // A file of the Windows program holding only these two tables is no
        // member database unless it is an old-format file beside its marker.
        QTest::newRow("access, current layout") << "TEXT(10)"
                                                << "INTEGER" << true << true << 2;
        // This row and the next differ in the marker alone. Without it the Access file is refused
        // with a message, while an old file of ours without a marker, two rows up, is passed over
        // in silence.
        QTest::newRow("access, old layout, no marker") << "DATETIME"
                                                       << "YESNO" << true << false << 2;
        QTest::newRow("access, old layout") << "DATETIME"
                                            << "YESNO" << true << true << 1;
    }

    void layoutDecidesConversion()
    {
        QFETCH(QString, birthDayType);
        QFETCH(QString, sexType);
        QFETCH(bool, access);
        QFETCH(bool, marker);
        QFETCH(int, outcome);

        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        const Dialect &dialect = access ? kAccess : kOurs;
        // The birthday literal follows the column type: TEXT(10) holds the short form with
        // slashes, the other types a full date and time. LONGTEXT does not begin with TEXT, so the
        // memo column also gets the date and time form.
        const QString birthDay = birthDayType.startsWith(QLatin1String("TEXT"))
            ? QStringLiteral("'1950/03/05'")
            : QStringLiteral("'1950-03-05 00:00:00'");
        const QStringList statements {patientTable(birthDayType, sexType, dialect), examTable(dialect),
            patientRow(1, birthDay, QStringLiteral("-1")), examRow(500, 1, QStringLiteral("1"))};
        QVERIFY(access ? makeAccessFile(member.working, statements) : makeSqliteFile(member.working, statements));
        // Checks the fixture before the code under test: if the file were not recognised as the
        // kind the row asks for, the outcome below would say nothing about the layout.
        QCOMPARE(isAccessFile(member.working), access);
        if (marker)
            QVERIFY(member.putMarker());
        const QByteArray before = bytesOf(member.working);

        CPatient patient;
        // CheckTable gives 0 in all three outcomes. Which one happened can therefore be read just
        // from the messages, the bytes of the working file and the backup folder, and these are
        // what the rest of the test looks at.
        QCOMPARE(patient.CheckTable(), qint16(0));

        if (outcome != 1) {
            QCOMPARE(bytesOf(member.working), before);
            QCOMPARE(prompt.shown.size(), outcome == 2 ? 1 : 0);
            if (outcome == 2)
                QCOMPARE(prompt.last().text, kFailureText);
            QVERIFY(backupsIn(member.folder).isEmpty());
            QVERIFY(leftOvers(member.folder).isEmpty());
            return;
        }
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        // The backup must equal the old file byte for byte, for an Access file too: it is a copy
        // of the file as it was, not of the converted data.
        QCOMPARE(bytesOf(member.backup()), before);
        QVERIFY(!isAccessFile(member.working));
        QCOMPARE(layoutOf(member.working), layoutOf(member.templateCopy));
        QCOMPARE(readValue(member.working, QStringLiteral("SELECT Name FROM TPatient WHERE ID=1")).toString(),
            QStringLiteral("患者1"));
        QCOMPARE(
            readValue(member.working, QStringLiteral("SELECT COUNT(*) FROM TExamData WHERE PatientID=1")).toInt(), 1);
    }

    // An old file of ours: the template's layout afterwards, the cases and
    // their examinations copied, new examination IDs, the dated backup kept.
    void convertsOldFileOfOurs()
    {
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        // Kept to show that the conversion puts the global data source back. If it still named
        // another file afterwards, the program would go on working on the wrong database.
        const QString source = gDataSource;
        // Patients 31 and 98 lie above the limit of 30 and must not come over, nor their
        // examinations 903 and 904. Examination 902 belongs to patient 7, who has no row in
        // TPatient: it is copied all the same, so the limit looks at the number and not at an
        // existing patient.
        QVERIFY(makeSqliteFile(member.working,
            {patientTable(QStringLiteral("DATETIME"), QStringLiteral("LONG INTEGER")), examTable(),
                patientRow(1, QStringLiteral("'1950-03-05 00:00:00'"), QStringLiteral("-1")),
                patientRow(2, QStringLiteral("NULL"), QStringLiteral("0")),
                QStringLiteral("UPDATE TPatient SET TEL=NULL WHERE ID=2"),
                patientRow(3, QStringLiteral("'1972-11-30 00:00:00'"), QStringLiteral("NULL")),
                // A yes/no value compares with True (-1): 1 is not True.
                patientRow(4, QStringLiteral("'1980-01-01 00:00:00'"), QStringLiteral("1")),
                patientRow(31, QStringLiteral("'1960-01-01 00:00:00'"), QStringLiteral("-1")),
                patientRow(98, QStringLiteral("'1960-01-01 00:00:00'"), QStringLiteral("-1")),
                examRow(900, 1, QStringLiteral("1")), examRow(901, 1, QStringLiteral("5")),
                examRow(902, 7, QStringLiteral("4"), QStringLiteral("9")), examRow(903, 31, QStringLiteral("1")),
                examRow(904, 98, QStringLiteral("2")), examRow(905, 2, QStringLiteral("0"), QStringLiteral("3"))}));
        QVERIFY(member.putMarker());
        const QByteArray before = bytesOf(member.working);
        // Read from the template and not written into the test, so the expected IDs follow the
        // template in use. A counter of 5, for example, would give the four new examinations
        // 10000005 to 10000008 and leave 9 as the next number.
        const int counter
            = readValue(member.templateCopy, QStringLiteral("SELECT ExamData FROM TNextAutoNumber")).toInt();
        const int templateExams
            = readValue(member.templateCopy, QStringLiteral("SELECT COUNT(*) FROM TExamData")).toInt();

        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("旧形式のデータベースを最新形式に変換しました。"));
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QCOMPARE(prompt.last().style, vbOKOnly | vbInformation);
        QCOMPARE(backupsIn(member.folder), QStringList {kBackupName});
        QCOMPARE(bytesOf(member.backup()), before);
        QVERIFY(leftOvers(member.folder).isEmpty());
        QCOMPARE(gDataSource, source);
        // Both global connections must be closed and their use counts back at zero. A count left
        // above zero would mean that some part of the conversion still holds the database open.
        QVERIFY(!gConn && gConnState.open == 0 && gConnState.pinned == 0);
        QVERIFY(!gConvConn && gConvConnState.open == 0);
        QVERIFY(!isAccessFile(member.working));
        QCOMPARE(layoutOf(member.working), layoutOf(member.templateCopy));

        // Patients up to 30 keep their numbers; the template's samples stay.
        const QList<QVariantMap> patients
            = readRows(member.working, QStringLiteral("SELECT * FROM TPatient ORDER BY ID"));
        QList<int> ids;
        for (const QVariantMap &row : patients)
            ids << row.value(QStringLiteral("ID")).toInt();
        // 1 to 4 come from the old file, 98 and 99 from the template. The old file had a patient
        // 98 as well; the name checked further down shows that the template's row was kept and not
        // replaced.
        QCOMPARE(ids, (QList<int> {1, 2, 3, 4, 98, 99}));
        const QVariantMap first = patients.at(0);
        QCOMPARE(first.value(QStringLiteral("BirthDay")).toString(), QStringLiteral("1950/03/05"));
        // The old yes/no value -1 becomes 1, and the date column becomes text in the form
        // yyyy/MM/dd. The old number would not do as it is, since it was stored as a yes/no value
        // and the new column is a short integer.
        QCOMPARE(first.value(QStringLiteral("Sex")).toInt(), 1);
        QCOMPARE(first.value(QStringLiteral("KalteNumber")).toString(), QStringLiteral("K1"));
        QCOMPARE(first.value(QStringLiteral("Ruby")).toString(), QStringLiteral("ルビ1"));
        QCOMPARE(first.value(QStringLiteral("TEL")).toString(), QStringLiteral("03-0000-1"));
        QCOMPARE(first.value(QStringLiteral("Address2")).toString(), QStringLiteral("一丁目"));
        QCOMPARE(first.value(QStringLiteral("NextExamDate")).toString(), QStringLiteral("2023-12-01 00:00:00"));
        QCOMPARE(first.value(QStringLiteral("AppName")).toString(), QStringLiteral("症例1"));
        QCOMPARE(first.value(QStringLiteral("UpDate")).toString(), kNow);
        QCOMPARE(first.value(QStringLiteral("ClinicCode")).toString(), QString(""));
        // A birthday that was empty becomes the day of the conversion, here the fake clock's date.
        // Patient 2 also had a null TEL, which must arrive as an empty text; the null check stands
        // on its own because toString cannot tell the two apart.
        QCOMPARE(patients.at(1).value(QStringLiteral("BirthDay")).toString(), QStringLiteral("2024/01/31"));
        QCOMPARE(patients.at(1).value(QStringLiteral("Sex")).toInt(), 0);
        QVERIFY(!patients.at(1).value(QStringLiteral("TEL")).isNull());
        QCOMPARE(patients.at(1).value(QStringLiteral("TEL")).toString(), QString(""));
        QCOMPARE(patients.at(2).value(QStringLiteral("BirthDay")).toString(), QStringLiteral("1972/11/30"));
        // Patient 3 has no sex stored and patient 4 has 1. Both become 0, since just -1 counts as
        // True in the old column.
        QCOMPARE(patients.at(2).value(QStringLiteral("Sex")).toInt(), 0);
        QCOMPARE(patients.at(3).value(QStringLiteral("Sex")).toInt(), 0);
        QCOMPARE(patients.at(4).value(QStringLiteral("Name")).toString(), QStringLiteral("見本 花子"));

        // Examinations of numbers up to 30, in the old file's order, with IDs
        // from the template's counter.
        const QList<QVariantMap> exams = readRows(
            member.working, QStringLiteral("SELECT * FROM TExamData WHERE ID>=%1 ORDER BY ID").arg(10000000 + counter));
        QCOMPARE(exams.size(), 4);
        // These lists run in step, one entry for each copied examination: 903 and 904 are absent
        // because of their patients. A CommentID of 5 or 0 gives an empty Comment, 1 and 4 give
        // their stage texts, and the number itself is kept unchanged.
        const QList<int> oldIds {900, 901, 902, 905};
        const QList<int> patientIds {1, 1, 7, 2};
        const QStringList comments {QStringLiteral("初診時"), QString(""), QStringLiteral("最新ＳＰＴ時"), QString("")};
        const QList<int> commentIds {1, 5, 4, 0};
        // The size was compared above, and a mismatch would have left the test there, so the index
        // stays inside the four-entry lists. The IDs must follow each other without a gap, in the
        // order in which the old file held the rows.
        for (int i = 0; i < exams.size(); ++i) {
            const QVariantMap &row = exams.at(i);
            QCOMPARE(row.value(QStringLiteral("ID")).toInt(), 10000000 + counter + i);
            QCOMPARE(row.value(QStringLiteral("PatientID")).toInt(), patientIds.at(i));
            QCOMPARE(row.value(QStringLiteral("Data1")).toString(), dataText(oldIds.at(i)));
            QCOMPARE(row.value(QStringLiteral("Data4")).toString(), dataText(oldIds.at(i)));
            QCOMPARE(row.value(QStringLiteral("Bui")).toString(), buiText());
            QCOMPARE(row.value(QStringLiteral("CommentID")).toInt(), commentIds.at(i));
            QCOMPARE(row.value(QStringLiteral("Comment")).toString(), comments.at(i));
            QCOMPARE(row.value(QStringLiteral("ExamDate")).toString(), QStringLiteral("2023-10-02 00:00:00"));
            QCOMPARE(row.value(QStringLiteral("EndTime")).toString(), QStringLiteral("2023-10-02 10:30:00"));
            QCOMPARE(row.value(QStringLiteral("IsPrinted")).toInt(), -1);
            QCOMPARE(row.value(QStringLiteral("UpDate")).toString(), kNow);
        }
        QCOMPARE(exams.at(2).value(QStringLiteral("Row")).toInt(), 9);
        QCOMPARE(
            readValue(member.working, QStringLiteral("SELECT COUNT(*) FROM TExamData")).toInt(), templateExams + 4);
        QCOMPARE(
            readValue(member.working, QStringLiteral("SELECT ExamData FROM TNextAutoNumber")).toInt(), counter + 4);

        // The converted file is of the current layout: a further call, marker
        // or not, leaves it alone.
        const QByteArray converted = bytesOf(member.working);
        // Clearing the list makes the emptiness check below speak of the second call alone. The
        // backup list must also still hold the single name from the first conversion.
        prompt.shown.clear();
        QCOMPARE(patient.CheckTable(), qint16(0));
        QCOMPARE(bytesOf(member.working), converted);
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(backupsIn(member.folder), QStringList {kBackupName});
    }

    void oldFileWithoutPatients()
    {
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        // The patient table is there but empty, which is no failure: the examination of patient 5
        // is copied although no patient row exists. This differs from the failing case in which
        // the table itself is absent.
        QVERIFY(makeSqliteFile(member.working,
            {patientTable(QStringLiteral("DATETIME"), QStringLiteral("YESNO INTEGER")), examTable(),
                examRow(700, 5, QStringLiteral("2"))}));
        QVERIFY(member.putMarker());

        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QCOMPARE(
            readValue(member.working, QStringLiteral("SELECT Comment FROM TExamData WHERE PatientID=5")).toString(),
            QStringLiteral("基本治療終了時"));
    }

    // An old-format file of the Windows program (its marker beside it) goes
    // the old-format road through the Access provider: its cases are copied,
    // each column read by its own type.
    void convertsOldFormatAccessFile_data()
    {
        // Birthday and sex are given as SQL text as stored by the Access file, and the expected
        // values are those of the new layout. The second row takes the empty birthday to the fake
        // clock's date, as for a file of ours.
        QTest::addColumn<QString>("birthDay");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("expectedBirthDay");
        QTest::addColumn<int>("expectedSex");

        QTest::newRow("true") << "'1950-03-05 00:00:00'"
                              << "-1"
                              << "1950/03/05" << 1;
        QTest::newRow("false, no birthday") << "NULL"
                                            << "0"
                                            << "2024/01/31" << 0;
    }

    void convertsOldFormatAccessFile()
    {
        QFETCH(QString, birthDay);
        QFETCH(QString, sex);
        QFETCH(QString, expectedBirthDay);
        QFETCH(int, expectedSex);

        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        QVERIFY(makeAccessFile(member.working,
            {patientTable(QStringLiteral("DATETIME"), QStringLiteral("YESNO"), kAccess), examTable(kAccess),
                patientRow(12, birthDay, sex), examRow(3001, 12, QStringLiteral("3")),
                examRow(3002, 12, QStringLiteral("3"), QStringLiteral("1"))}));
        QVERIFY(member.putMarker());
        const QByteArray before = bytesOf(member.working);
        const int counter
            = readValue(member.templateCopy, QStringLiteral("SELECT ExamData FROM TNextAutoNumber")).toInt();

        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QCOMPARE(bytesOf(member.backup()), before);
        QCOMPARE(layoutOf(member.working), layoutOf(member.templateCopy));
        const QList<QVariantMap> rows = readRows(member.working, QStringLiteral("SELECT * FROM TPatient WHERE ID=12"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("BirthDay")).toString(), expectedBirthDay);
        QCOMPARE(rows.first().value(QStringLiteral("Sex")).toInt(), expectedSex);
        const QList<QVariantMap> exams = readRows(
            member.working, QStringLiteral("SELECT ID, Comment, Data2 FROM TExamData WHERE PatientID=12 ORDER BY ID"));
        QCOMPARE(exams.size(), 2);
        QCOMPARE(exams.at(0).value(QStringLiteral("ID")).toInt(), 10000000 + counter);
        QCOMPARE(exams.at(1).value(QStringLiteral("ID")).toInt(), 10000000 + counter + 1);
        QCOMPARE(exams.at(0).value(QStringLiteral("Comment")).toString(), QStringLiteral("ＳＰＴ移行時"));
        // 3002 leaves 2, so the expected text is "  2" repeated 48 times. It proves that the
        // second row kept its own data and its leading blanks on the way through the Access
        // provider.
        QCOMPARE(exams.at(1).value(QStringLiteral("Data2")).toString(), dataText(3002));
    }

    // A member database of the Windows program in the current layout: every
    // table it holds comes over whole (the template's rows give way), the
    // counters lie beyond the copied IDs, the file keeps its owner-only mode
    // and the dated backup holds the original bytes. No marker is needed.
    void takesOverMemberDatabase()
    {
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        // The template copy is made readable for group and others, so a new file that simply took
        // over the template's mode would fail the check below. That check masks with 0x7077 to
        // leave out Qt's bits for the current user, which would otherwise appear beside those of
        // the owner; 0x6000, read and write for the owner, has to remain.
        QFile::setPermissions(member.templateCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const QString ours = member.placeWindowsFile(programFolder, memberRows());
        QVERIFY(!ours.isEmpty());
        QVERIFY(QFile::setPermissions(member.working, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QByteArray before = bytesOf(member.working);

        QVERIFY(TakeOverAccessFile());

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, QStringLiteral("旧形式のデータベースを最新形式に変換しました。"));
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QCOMPARE(backupsIn(member.folder), QStringList {kBackupName});
        QCOMPARE(bytesOf(member.backup()), before);
        QVERIFY(leftOvers(member.folder).isEmpty());
        QVERIFY(!isAccessFile(member.working));
        // Owner, group and others: read and write for the owner alone.
        QCOMPARE(int(QFile::permissions(member.working) & 0x7077), int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The counter table is left out, because its examination counter is meant to change; its
        // values are checked one by one below. The rest must match the source copy in full, which
        // also shows that no sample row of the template remained among the member's rows.
        QCOMPARE(everyRow(member.working, {QStringLiteral("TNextAutoNumber")}),
            everyRow(ours, {QStringLiteral("TNextAutoNumber")}));
        // The counter row came over; its examination counter moved beyond the
        // highest copied ID, the others stayed.
        QCOMPARE(readValue(member.working, QStringLiteral("SELECT ExamData FROM TNextAutoNumber WHERE ID=0")).toInt(),
            906);
        QCOMPARE(readValue(member.working, QStringLiteral("SELECT Patient FROM TNextAutoNumber WHERE ID=0")).toInt(), 77);

        // A second look finds a file of ours and leaves it alone.
        prompt.shown.clear();
        const QByteArray converted = bytesOf(member.working);
        // The result is true here as well: with a file of ours there is nothing left to take over,
        // and that counts as success. The unchanged bytes and the empty message list show that
        // nothing was done.
        QVERIFY(TakeOverAccessFile());
        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(bytesOf(member.working), converted);
    }

    void takeOverNamesTablesNotFound_data()
    {
        QTest::addColumn<QStringList>("statements"); // run on the member's data before it becomes a Jet file
        QTest::addColumn<QStringList>("leftOut"); // tables that are not compared
        QTest::addColumn<QString>("named");
        // TPatientAdl exists in the source but has no counterpart in the layout, so it is not
        // compared. TPatientAdd is compared: the source no longer shows it, so the new file must
        // not hold any row in it either.
        QTest::newRow("questionnaire table renamed by damage")
            << QStringList {QStringLiteral("ALTER TABLE TPatientAdd RENAME TO TPatientAdl")}
            << QStringList {QStringLiteral("TPatientAdl")} << QStringLiteral("TPatientAdd（追加情報）");
        QTest::newRow("questionnaire table lost") << QStringList {QStringLiteral("DROP TABLE TPatientAdd")}
                                                  << QStringList() << QStringLiteral("TPatientAdd（追加情報）");
        // The message names TMaster before TImage although they are dropped the other way round,
        // so its order does not come from the order of the damage. TMaster is left out of the
        // comparison; TImage is not, so the new file must have no row in it.
        QTest::newRow("list and image tables lost")
            << QStringList {QStringLiteral("DROP TABLE TImage"), QStringLiteral("DROP TABLE TMaster")}
            << QStringList {QStringLiteral("TMaster")}
            << QStringLiteral("TMaster（選択リスト）、TImage（画像・連絡先）");
    }

    // A member database of the Windows program whose catalogue does not show
    // a table of the layout (lost or renamed by damage) is taken over with
    // what it shows; the message names what was not found and the dated copy
    // that still holds the file as it was.
    void takeOverNamesTablesNotFound()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, leftOut);
        QFETCH(QString, named);
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        // The damaging statements are added after memberRows, because they rename or drop tables
        // which those rows first create or fill.
        const QString ours = member.placeWindowsFile(programFolder, memberRows() + statements);
        QVERIFY(!ours.isEmpty());
        const QByteArray before = bytesOf(member.working);

        QVERIFY(TakeOverAccessFile());

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        // The title is that of a success, but the style is the warning sign instead of the
        // information sign. The call also returns true: a table that was not found does not stop
        // the take-over.
        QCOMPARE(prompt.last().style, vbOKOnly | vbExclamation);
        QCOMPARE(prompt.last().text,
            QStringLiteral("旧形式のデータベースを最新形式に変換しました。\r\n\r\n"
                           "次の表は元のファイルに見つからなかったため、引き継がれていません。\r\n")
                + named + QStringLiteral("\r\n\r\n元のファイルは次の名前で残してあります。\r\n") + member.backup());
        QCOMPARE(bytesOf(member.backup()), before);
        QVERIFY(!isAccessFile(member.working));
        // Every table that was found came over whole.
        QCOMPARE(everyRow(member.working, leftOut + QStringList {QStringLiteral("TNextAutoNumber")}),
            everyRow(ours, leftOut + QStringList {QStringLiteral("TNextAutoNumber")}));
    }

    void takeOverNotOnDisk_data()
    {
        QTest::addColumn<QString>("failing"); // in the member folder; empty: the folder itself
        QTest::addColumn<int>("nth"); // the n-th sync of it fails
        QTest::addColumn<bool>("backupKept");
        // The four rows follow the order in which things are made durable: the dated copy, its
        // folder, the new file, and the folder again after the rename. If one of the first two
        // fails, the copy is not kept, as it was not confirmed on the disk; from the third on it
        // stays.
        QTest::newRow("the dated copy") << kBackupName << 1 << false;
        QTest::newRow("the folder holding the dated copy") << QString() << 1 << false;
        QTest::newRow("the new file") << QStringLiteral(".Kolm-DB-123456.MDB.converting") << 1 << true;
        QTest::newRow("the folder after the rename") << QString() << 2 << true;
    }

    // A take-over counts only once what it wrote is on the disk: a sync that
    // fails is said, and the working file is the member's file of the
    // Windows program again, byte for byte.
    void takeOverNotOnDisk()
    {
        QFETCH(QString, failing);
        QFETCH(int, nth);
        QFETCH(bool, backupKept);
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        const QString ours = member.placeWindowsFile(programFolder, memberRows());
        QVERIFY(!ours.isEmpty());
        const QByteArray before = bytesOf(member.working);
        // Both sides of the comparison are cleaned, so a trailing or doubled separator does not
        // matter. With an empty name the path is the member folder itself.
        const QString path = QDir::cleanPath(joinPath(member.folder, failing));
        int seen = 0;
        // The counter moves just for the watched path, because && stops at the first false part.
        // With nth 2 the first sync of the folder passes and the second gives EIO; 0 lets a sync
        // go through.
        setDiskSyncFault(
            [&](const QString &synced) { return QDir::cleanPath(synced) == path && ++seen == nth ? EIO : 0; });

        const bool taken = TakeOverAccessFile();
        // Taken out before the first check, since a failing check leaves the function at once and
        // the lambda refers to local variables that would then be gone.
        setDiskSyncFault(nullptr);

        QVERIFY(!taken);
        // Shows that the fault was really reached, and that the watched path was not synced again
        // after it. Without this, a step that was never run could pass for one that failed
        // properly.
        QCOMPARE(seen, nth);
        // Two messages are expected: first the disk error with the path it concerns, then the
        // general failure text. The first is compared by its beginning alone, as more text may
        // follow the path.
        QCOMPARE(prompt.shown.size(), 2);
        QVERIFY(prompt.shown.first().text.startsWith(
            QStringLiteral("ディスクへの書き込みでエラーが発生しました。\r\n\r\n") + path));
        QCOMPARE(prompt.last().text, kFailureText);
        QCOMPARE(prompt.last().title, QStringLiteral("変換エラー"));
        QCOMPARE(bytesOf(member.working), before);
        QVERIFY(isAccessFile(member.working));
        QCOMPARE(backupsIn(member.folder), backupKept ? QStringList {kBackupName} : QStringList());
        if (backupKept)
            QCOMPARE(bytesOf(member.backup()), before);
        QVERIFY(leftOvers(member.folder).isEmpty());
    }

    // The process ends while the new file is filled: the working file is the
    // old one, and the next take-over clears what was left and goes through.
    void killedTakeOver()
    {
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        const QString ours = member.placeWindowsFile(programFolder, memberRows());
        QVERIFY(!ours.isEmpty());
        const QByteArray before = bytesOf(member.working);

        // A real process is needed, because the kill must leave the files as they are, with no
        // destructor or rollback running. The child is this same executable; main sees the first
        // argument and goes to runTakeOverChild. The path is passed on because the globals of this
        // process are not shared.
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--take-over-child"), member.working});
        child.start();
        QVERIFY(child.waitForFinished(60000));
        // A child ended by a signal counts as CrashExit. If it returned 2, 3 or 4, because of a
        // wrong call or because the kill was not reached, the exit would be a normal one and the
        // test would stop here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(bytesOf(member.working), before);
        QCOMPARE(leftOvers(member.folder), kLeftOvers);

        // The child's clock started at the same minute, so both runs use the same backup name. The
        // working file was not changed by the child, and the backup must hold those same bytes
        // after this second run.
        QVERIFY(TakeOverAccessFile());
        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QVERIFY(leftOvers(member.folder).isEmpty());
        QCOMPARE(bytesOf(member.backup()), before);
        QCOMPARE(everyRow(member.working, {QStringLiteral("TNextAutoNumber")}),
            everyRow(ours, {QStringLiteral("TNextAutoNumber")}));
    }

    // Only a member database is taken over: anything else is reported and
    // neither backed up nor replaced.
    void refusesForeignAccessFile_data()
    {
        QTest::addColumn<QStringList>("statements"); // run on a copy of the template
        // Each row takes away one thing a member database must have: its version row, a high
        // enough version, one of two tables, or the current patient layout. 0.0.999 is still too
        // old, so a high revision does not make up for the lower numbers in front of it.
        QTest::newRow("no version row") << QStringList {QStringLiteral("DELETE FROM TVersion")};
        QTest::newRow("version too old")
            << QStringList {QStringLiteral("UPDATE TVersion SET Major=0, Minor=0, Revision=999")};
        QTest::newRow("no stage table") << QStringList {QStringLiteral("DROP TABLE TComType")};
        QTest::newRow("no input order table") << QStringList {QStringLiteral("DROP TABLE TCharge")};
        QTest::newRow("old patient layout, no marker") << QStringList {QStringLiteral("DROP TABLE TPatient"),
            patientTable(QStringLiteral("DATETIME"), QStringLiteral("YESNO INTEGER"))};
    }

    void refusesForeignAccessFile()
    {
        QFETCH(QStringList, statements);
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        const QString ours = member.placeWindowsFile(programFolder, statements);
        QVERIFY(!ours.isEmpty());
        const QByteArray before = bytesOf(member.working);

        // The check is asked directly first, and the take-over must come to the same answer. Both
        // leave the file unwritten, as the bytes compared below show.
        QVERIFY(!MemberDatabase::isMemberDatabase(member.working));
        QVERIFY(!TakeOverAccessFile());

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, kFailureText);
        QCOMPARE(bytesOf(member.working), before);
        QVERIFY(backupsIn(member.folder).isEmpty());
        QVERIFY(leftOvers(member.folder).isEmpty());
        // No pause was made: the refusal comes before the import starts. A failed import, by
        // contrast, pauses once for 1000 in failureLeavesOldFile.
        QCOMPARE(clock.pauses, QList<int>());
    }

    // A real Jet file that is no member database (the older chart program's
    // or any other) goes the real road and is refused: nothing is backed up,
    // the file is never written. So is a damaged one, within seconds: one on
    // which the Jet reader would loop without end, or whose catalogue hides
    // tables.
    void realAccessFileIsNeverWritten_data()
    {
        QTest::addColumn<int>("pages"); // nwind.mdb cut to this many pages (0: whole)
        QTest::addColumn<int>("zeroed"); // this page overwritten with zeros (-1: none)
        QTest::newRow("sound") << 0 << -1;
        // 747 pages of 2048 bytes leave the first 1529856 bytes of the file. The next row keeps
        // the full length and clears page 713 instead, the 2048 bytes from offset 1460224 on.
        QTest::newRow("cut to 747 pages") << 747 << -1;
        QTest::newRow("catalogue page zeroed") << 0 << 713;
    }

    void realAccessFileIsNeverWritten()
    {
        QFETCH(int, pages);
        QFETCH(int, zeroed);
        // Must come before anything uses the sample file: where the Access samples are not
        // available, the test is skipped here and not failed.
        SKIP_WITHOUT_ACCESS_SAMPLES();
        const QString nwind = platform::accessSample(QStringLiteral("nwind.mdb"));
        QVERIFY2(QFile::exists(nwind), qPrintable(QStringLiteral("the Access sample file is missing: ") + nwind));

        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        {
            // The inner block closes the file before its bytes are read back for the later
            // comparison. Overwriting a page replaces as many bytes as it removes, so the length
            // and the place of the other pages stay the same.
            const int pageSize = 2048; // a Jet 3 file
            QByteArray bytes = bytesOf(nwind);
            if (pages > 0)
                bytes.truncate(qsizetype(pages) * pageSize);
            if (zeroed >= 0)
                bytes.replace(qsizetype(zeroed) * pageSize, pageSize, QByteArray(pageSize, '\0'));
            QFile file(member.working);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // With the marker in place, a refusal cannot be due to its absence. The file has to be
        // turned down for what it contains.
        QVERIFY(member.putMarker());
        const QByteArray before = bytesOf(member.working);

        QElapsedTimer timer;
        timer.start();
        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));
        // A limit on the whole call, in milliseconds. It catches a reader that takes far too long
        // but still returns; one that loops without end would not come back to this line.
        QVERIFY2(timer.elapsed() < 15000, QByteArray::number(timer.elapsed()));

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, kFailureText);
        QCOMPARE(prompt.last().title, QStringLiteral("変換エラー"));
        QCOMPARE(bytesOf(member.working), before);
        QVERIFY(backupsIn(member.folder).isEmpty());
        QVERIFY(isAccessFile(member.working));
        QVERIFY(leftOvers(member.folder).isEmpty());
        QCOMPARE(m_ended, 0);
    }

    // A row that cannot be copied stops the import; the working file is the
    // old file byte for byte, the backup stays, and a second attempt in the
    // same minute replaces that minute's backup.
    void failureLeavesOldFile_data()
    {
        QTest::addColumn<QStringList>("statements");

        const QString patients = patientTable(QStringLiteral("DATETIME"), QStringLiteral("YESNO INTEGER"));
        const QString good = patientRow(1, QStringLiteral("'1950-03-05 00:00:00'"), QStringLiteral("-1"));
        // The first examination is sound and the second has no CommentID, so the import has
        // already written rows when it fails. Those must not reach the working file.
        QTest::newRow("empty stage number") << QStringList {
            patients, examTable(), good, examRow(1, 1, QStringLiteral("1")), examRow(2, 1, QStringLiteral("NULL"))};
        QTest::newRow("patient number twice") << QStringList {
            patients, examTable(), good, patientRow(1, QStringLiteral("'1951-01-01 00:00:00'"), QStringLiteral("0"))};
        QTest::newRow("column missing in the old file")
            << QStringList {patients, examTable(kOurs, false), good, examRowWithoutBui(1, 1)};
        // Lock is a byte column, and 300 lies above its highest value of 255. SQLite still stores
        // it in the old file, so the fixture can be built, and the failure comes when the row is
        // copied. The word in the Row column of the next case works in the same way.
        QTest::newRow("number out of range") << QStringList {patients, examTable(), good,
            patientRow(2, QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("300"))};
        QTest::newRow("text for a number")
            << QStringList {patients, examTable(), good, examRow(1, 1, QStringLiteral("1"), QStringLiteral("'first'"))};
        QTest::newRow("no patient table") << QStringList {examTable(), examRow(1, 1, QStringLiteral("1"))};
    }

    void failureLeavesOldFile()
    {
        QFETCH(QStringList, statements);

        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        QVERIFY(makeSqliteFile(member.working, statements));
        QVERIFY(member.putMarker());
        // What a take-over cut off earlier left goes as well.
        QVERIFY(putLeftOvers(member.folder));
        const QByteArray before = bytesOf(member.working);
        const QString source = gDataSource;

        CPatient patient;
        // The second round starts from exactly what the first one left, its backup included. One
        // backup name after both rounds shows that the copy of the same file in the same minute
        // was used again and no second one piled up beside it.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE(patient.CheckTable(), qint16(0));
            QCOMPARE(prompt.shown.size(), attempt + 1);
            QCOMPARE(prompt.last().text, kFailureText);
            QCOMPARE(prompt.last().title, QStringLiteral("変換エラー"));
            QCOMPARE(prompt.last().style, vbOKOnly | vbCritical);
            QCOMPARE(bytesOf(member.working), before);
            QCOMPARE(backupsIn(member.folder), QStringList {kBackupName});
            QCOMPARE(bytesOf(member.backup()), before);
            QVERIFY(leftOvers(member.folder).isEmpty());
            // Each failed attempt adds one pause of 1000. The fake clock records it in a list, so
            // the number of pauses can be compared with the number of attempts.
            QCOMPARE(clock.pauses.size(), attempt + 1);
            QCOMPARE(clock.pauses.last(), 1000);
        }
        QCOMPARE(gDataSource, source);
        QVERIFY(!gConn && gConnState.open == 0);
        QVERIFY(!gConvConn && gConvConnState.open == 0);
        QCOMPARE(m_ended, 0);
    }

    // The copy of that minute holds another file: it keeps its place.
    void keepsBackupOfAnotherFile()
    {
        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        QVERIFY(makeSqliteFile(
            member.working, {patientTable(QStringLiteral("DATETIME"), QStringLiteral("YESNO INTEGER")), examTable()}));
        QVERIFY(member.putMarker());
        {
            // The other file is closed at the end of the block, so its text is on record under the
            // backup name before the conversion looks at it.
            QFile other(member.backup());
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("another member's old file");
        }
        const QByteArray before = bytesOf(member.working);

        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));

        QCOMPARE(prompt.last().title, QStringLiteral("変換完了"));
        QCOMPARE(bytesOf(member.backup()), QByteArray("another member's old file"));
        // When the name with the minute is taken by other content, the seconds are added: _0905
        // becomes _090500. The conversion goes on, and the old file's bytes are found under the
        // longer name.
        QCOMPARE(bytesOf(joinPath(member.folder, QStringLiteral("\\Kolm-DB_20240131_090500.mdb"))), before);
    }

    // Before a checked backup exists nothing is touched.
    void nothingChangesWithoutBackup_data()
    {
        QTest::addColumn<bool>("templateMissing");
        QTest::addColumn<bool>("backupNamesTaken");
        QTest::newRow("template missing") << true << false;
        QTest::newRow("no free backup name") << false << true;
    }

    void nothingChangesWithoutBackup()
    {
        QFETCH(bool, templateMissing);
        QFETCH(bool, backupNamesTaken);

        TestProgramFolder programFolder;
        FakeClock clock;
        FakePrompt prompt;
        const MemberFolder member(programFolder);
        QVERIFY(makeSqliteFile(
            member.working, {patientTable(QStringLiteral("DATETIME"), QStringLiteral("YESNO INTEGER")), examTable()}));
        QVERIFY(member.putMarker());
        if (templateMissing)
            QVERIFY(QFile::remove(member.templateCopy));
        if (backupNamesTaken) {
            // Folders stand under both names the backup can take, the one with the minute and the
            // one with the seconds. Neither can be replaced by a file, so no backup can be made
            // and the conversion has to stop before it touches the working file.
            QVERIFY(QDir(member.folder).mkdir(kBackupName));
            QVERIFY(QDir(member.folder).mkdir(QStringLiteral("Kolm-DB_20240131_090500.mdb")));
        }
        const QByteArray before = bytesOf(member.working);
        // Read after the folders were made, so the list holds the two names in that case and is
        // empty in the other. The comparison at the end then shows both that nothing was added and
        // that nothing was removed.
        const QStringList backups = backupsIn(member.folder);

        CPatient patient;
        QCOMPARE(patient.CheckTable(), qint16(0));

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, kFailureText);
        QCOMPARE(bytesOf(member.working), before);
        QCOMPARE(backupsIn(member.folder), backups);
        QVERIFY(leftOvers(member.folder).isEmpty());
    }
};

// The child: takes over the member database of the Windows program at the
// path given (the program folder comes from the environment) and ends itself
// at once, as a power cut would, when every row is in the new file.
int runTakeOverChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The arguments are the program, the switch and the path of the database, so fewer than three
    // mean a wrong call. The code 2 is a normal exit, which the waiting test tells apart from the
    // kill.
    if (args.size() < 3)
        return 2;
    FakeClock clock;
    FakePrompt prompt;
    // QTest does not run in the child, so init is not called. The prefix, the counter and the data
    // source have to be set here before the take-over can give out IDs or find the file.
    gIdPrefix = 1;
    gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    gDataSource = QStringLiteral("Data Source=") + args.at(2);
    // The probe is called from inside the conversion, and the first call ends the process. SIGKILL
    // cannot be caught, so no destructor closes or deletes the new file and its journal; both stay
    // in the folder for the parent to find.
    setConversionProbe([](ConversionStep) { std::raise(SIGKILL); });
    // Reached just when the probe was not called. 3 and 4 tell a finished take-over from a refused
    // one, and both are normal exits, so the parent's check for CrashExit fails with either.
    return TakeOverAccessFile() ? 3 : 4;
}

int main(int argc, char *argv[])
{
    // Checked before a QCoreApplication is made, since the child makes its own and a process may
    // have one at a time. It also keeps the switch away from QTest, which would not know it.
    if (argc >= 2 && qstrcmp(argv[1], "--take-over-child") == 0)
        return runTakeOverChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_CPatientTable test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CPatientTable.moc"
