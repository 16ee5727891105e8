/*
 * Checks the template member database against literal expectations: its tables, column types and
 * defaults, row keys, settings rows and two sample patients. init copies the template into a new
 * program folder and opens it through m_conn, the connection that query reads from, and cleanup
 * drops both, so no case sees another's state. The helpers above the class cut the fixed-width
 * text columns into numbers and test tooth-status bits. The two cases at the end open connections
 * of their own, because they test opening and closing itself.
 */
#include "Common.h"
#include "DatabaseChecks.h"
#include "Database.h"
#include "FakePrompt.h"
#include "TestProgramFolder.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace platform;

namespace {

// The macro has to expand to a plain string literal, since QStringLiteral builds the text at
// compile time.
const QString kTemplate = QStringLiteral(KOLM_TEMPLATE_PATH);

// Indexed by stage number, which is both TComType.ID and TExamData.CommentID, so the order of the
// entries matters.
const QStringList kStageText = {QString(), QStringLiteral("初診時"), QStringLiteral("基本治療終了時"),
    QStringLiteral("ＳＰＴ移行時"), QStringLiteral("最新ＳＰＴ時")};

// Tooth-status bits of the kinds that are not a present tooth.
constexpr int kMissing = 0x8000;
constexpr int kPontic = 0x4000;
// An implant is no present tooth but still takes pocket values, so samplePatients tests this bit
// on its own beside isPresent.
constexpr int kImplant = 0x2000;

// The text keeps the Jet form although the template itself is an SQLite file, as the header test
// in readingLeavesTheFileUnchanged shows. The path comes last, so it can simply be appended.
QString connectionText(const QString &file)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=QWXRT8416;Data Source=") + file;
}

// The template as the program gets it: a copy in the program folder.
QString copyTemplate(const TestProgramFolder &folder)
{
    const QString copy = folder.file(QStringLiteral("Kolm-DB_ORG.MDB"));
    // QFile::copy does not overwrite, so a target that already exists fails just as a missing
    // template does. The empty result is the signal that init tests for.
    return QFile::copy(kTemplate, copy) ? copy : QString();
}

// Cuts text into numbers of the given width; false when a piece is no number
// or lies outside [low, high].
bool readNumbers(const QString &text, int width, int low, int high, QList<int> *numbers)
{
    // A length that is no multiple of the width would shift the later pieces. Empty text passes
    // and yields no numbers, so callers that need a fixed count check the length themselves.
    if (text.size() % width != 0)
        return false;
    for (int i = 0; i < text.size(); i += width) {
        bool ok = false;
        // Trimming lets a number be padded with blanks: "  1" at width 3 gives 1. A piece of
        // blanks alone fails the conversion.
        const int value = text.mid(i, width).trimmed().toInt(&ok);
        if (!ok || value < low || value > high)
            return false;
        // Numbers read before a bad piece stay in the list, so its content counts only when the
        // result is true.
        numbers->append(value);
    }
    return true;
}

bool isPresent(int word)
{
    // The inner parentheses are needed because == binds tighter than &. Any one of the three bits
    // is enough to rule the tooth out.
    return (word & (kMissing | kPontic | kImplant)) == 0;
}

// The four kinds of surface run that cover one jaw, side and face each.
const QStringList kRunCodes
    = {QStringLiteral("URB1"), QStringLiteral("URB8"), QStringLiteral("ULB8"), QStringLiteral("ULB1"),
        QStringLiteral("URL1"), QStringLiteral("URL8"), QStringLiteral("ULL8"), QStringLiteral("ULL1"),
        QStringLiteral("LRL1"), QStringLiteral("LRL8"), QStringLiteral("LLL8"), QStringLiteral("LLL1"),
        QStringLiteral("LRB1"), QStringLiteral("LRB8"), QStringLiteral("LLB8"), QStringLiteral("LLB1")};

// True when the text is eight run codes that visit every jaw, side and face once.
bool coversEveryFaceOnce(const QString &runs)
{
    // Eight codes of four characters each. This also keeps the mid calls below inside the text.
    if (runs.size() != 32)
        return false;
    QSet<QString> faces;
    for (int r = 0; r < 8; ++r) {
        const QString code = runs.mid(r * 4, 4);
        if (!kRunCodes.contains(code))
            return false;
        // The first three letters name jaw, side and face, so URB1 and URB8 both give URB. Eight
        // codes can fill the set to eight only when no face repeats.
        faces.insert(code.left(3));
    }
    return faces.size() == 8;
}

} // namespace

// Qt Test calls init and cleanup around each case and each data row, and feeds a slot from the
// slot of the same name ending in _data. Whatever is not a test must stay out of the private slots
// section, as query does.
class tst_MemberTemplate : public QObject
{
    Q_OBJECT

private:
    // Both objects are owned here: made in init, deleted in cleanup, and null in between.
    TestProgramFolder *m_folder = nullptr;
    DbConnection *m_conn = nullptr;

    // The params fill the ? marks in order. The caller owns the recordset; where a call is chained
    // straight into value(), the recordset dies at the end of that statement, so the value is
    // converted within it.
    std::unique_ptr<Recordset> query(const QString &sql, const QVariantList &params = {})
    {
        return m_conn->openRecordset(sql, params);
    }

private slots:
    // Each case reads its own copy of the template.
    void init()
    {
        m_folder = new TestProgramFolder;
        const QString copy = copyTemplate(*m_folder);
        // On failure this returns from init with m_conn still null, which cleanup can delete
        // without harm.
        QVERIFY2(!copy.isEmpty(), qPrintable(QStringLiteral("no template at ") + kTemplate));
        m_conn = new DbConnection;
        m_conn->setConnectionString(connectionText(copy));
        m_conn->open();
    }

    void cleanup()
    {
        // The connection goes first because its database file lies in the folder.
        delete m_conn;
        // Reset so that, if the next init stops before making a new connection, cleanup does not
        // delete this one a second time.
        m_conn = nullptr;
        delete m_folder;
        m_folder = nullptr;
    }

    // The ten tables of the template and nothing else: TPatientAdd and TImage
    // are the program's to create in its own layout.
    void tablesOfTheTemplate()
    {
        QStringList tables = m_conn->tableNames();
        // Sorting makes the comparison independent of the order in which the names are reported. A
        // new expected name therefore has to go in at its sorted place.
        tables.sort();
        const QStringList expected = {QStringLiteral("TCharge"), QStringLiteral("TClinic"),
            QStringLiteral("TClinicCode"), QStringLiteral("TComType"), QStringLiteral("TExamData"),
            QStringLiteral("TMaster"), QStringLiteral("TNextAutoNumber"), QStringLiteral("TPatient"),
            QStringLiteral("TSubExam"), QStringLiteral("TVersion")};
        QCOMPARE(tables, expected);
    }

    void columns_data()
    {
        // The columns slot looks each entry up by name, so the order of the entries is not itself
        // tested.
        QTest::addColumn<QString>("table");
        // "name declared-type" in the order the record class reads them.
        QTest::addColumn<QStringList>("columns");

        // Splits at every comma, so no declared type in these lists may contain one.
        auto list = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(',')); };
        QTest::newRow("TPatient") << "TPatient"
                                  << list("ID LONG INTEGER,ClinicCode TEXT(255),KalteNumber TEXT(255),Ruby TEXT(255),"
                                          "Name TEXT(255),BirthDay TEXT(10),Sex SHORT INTEGER,TEL TEXT(255),"
                                          "Post TEXT(255),Address1 TEXT(255),Address2 TEXT(255),"
                                          "NextExamDate DATETIME,LastExamDate DATETIME,Lock BYTE INTEGER,"
                                          "AppName TEXT(255),UpDate DATETIME");
        // The widths fit the packed content: four Data columns of 144 characters make 576, or 192
        // numbers of three characters, and Bui holds 32 tooth words of six characters.
        QTest::newRow("TExamData") << "TExamData"
                                   << list("ID LONG INTEGER,PatientID LONG INTEGER,ExamDate DATETIME,Row LONG INTEGER,"
                                           "Examination LONG INTEGER,SubExam LONG INTEGER,Data1 TEXT(144),"
                                           "Data2 TEXT(144),Data3 TEXT(144),Data4 TEXT(144),Bui TEXT(192),"
                                           "PocketFree SHORT INTEGER,StartTime DATETIME,EndTime DATETIME,"
                                           "ChargeID LONG INTEGER,IsPrinted YESNO INTEGER,UpDate DATETIME,"
                                           "CommentID SHORT INTEGER,Comment TEXT(255)");
        // The numbered columns are generated: 4 fixed ones, 5 button names, 10 button values, 8
        // colour and brightness, 6 threshold and sub-name, and 2 closing ones make 35.
        QStringList subExam = list("ID LONG INTEGER,Name TEXT(255),Mode LONG INTEGER,Status SHORT INTEGER");
        for (int i = 0; i <= 4; ++i)
            subExam << QStringLiteral("Btn%1Name TEXT(255)").arg(i);
        // The button values run to 9 while the button names stop at 4, hence two loops with
        // different ends.
        for (int i = 0; i <= 9; ++i)
            subExam << QStringLiteral("Btn%1Val SHORT INTEGER").arg(i);
        for (int i = 0; i <= 3; ++i)
            subExam << QStringLiteral("ValColor%1 LONG INTEGER").arg(i)
                    << QStringLiteral("Brightness%1 LONG INTEGER").arg(i);
        for (int i = 0; i <= 2; ++i)
            subExam << QStringLiteral("GradPart%1 LONG INTEGER").arg(i) << QStringLiteral("SubName%1 TEXT(255)").arg(i);
        subExam << QStringLiteral("CEJ LONG INTEGER") << QStringLiteral("DisplayRow SHORT INTEGER");
        QTest::newRow("TSubExam") << "TSubExam" << subExam;
        QTest::newRow("TComType") << "TComType"
                                  << list("ID SHORT INTEGER,Comment TEXT(255),CommentDR TEXT(255),"
                                          "CommentDH TEXT(255),DR YESNO INTEGER,DH YESNO INTEGER");
        QTest::newRow("TCharge") << "TCharge"
                                 << list("ID LONG INTEGER,Name TEXT(255),VectorPattern LONG INTEGER,"
                                         "PocketPattern SHORT INTEGER,PocketVector TEXT(48),PlaquePattern TEXT(255),"
                                         "PlaquePosition TEXT(255),PocketPosition TEXT(18),"
                                         "PocketPatternKihon SHORT INTEGER,PocketVectorKihon TEXT(48),"
                                         "PocketPositionKihon TEXT(18),UpDate DATETIME");
        QTest::newRow("TClinicCode") << "TClinicCode"
                                     << list("ID LONG INTEGER,ClinicCode TEXT(6),ClinicCodeSub TEXT(1),"
                                             "ClinicName TEXT(255),UpDateTime DATETIME");
        QTest::newRow("TClinic") << "TClinic" << list("ID LONG INTEGER,Name TEXT(255)");
        QTest::newRow("TNextAutoNumber")
            << "TNextAutoNumber"
            << list("ID LONG INTEGER,Patient LONG INTEGER,Attend LONG INTEGER,Treat LONG INTEGER,"
                    "Comment LONG INTEGER,SubExam LONG INTEGER,MainExam LONG INTEGER,Charge LONG INTEGER,"
                    "ExamData LONG INTEGER,Plan LONG INTEGER,Doctor LONG INTEGER,Disease LONG INTEGER,"
                    "Treatment LONG INTEGER");
        QTest::newRow("TVersion") << "TVersion"
                                  << list(
                                         "ID LONG INTEGER,Major LONG INTEGER,Minor LONG INTEGER,Revision LONG INTEGER");
        QTest::newRow("TMaster") << "TMaster"
                                 << list("IDLG LONG INTEGER,IDSG LONG INTEGER,SeqNo LONG INTEGER,SGName TEXT(100),"
                                         "SGComment TEXT(100),UpDate DATETIME");
    }

    // Every column under the name the program reads, with its Jet type, and a
    // default that a reader without a Null test can live with.
    void columns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        const QList<ColumnInfo> actual = m_conn->columns(table);
        // With equal counts and every listed name found below, the table can have no extra column.
        QCOMPARE(actual.size(), columns.size());
        for (const QString &entry : columns) {
            // Cuts at the first blank only, because types such as LONG INTEGER contain one
            // themselves.
            const int space = int(entry.indexOf(QLatin1Char(' ')));
            const QString name = entry.left(space);
            const QString type = entry.mid(space + 1);
            const auto found = std::find_if(actual.begin(), actual.end(),
                [&](const ColumnInfo &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; });
            // Must come before found is dereferenced; on failure the macro leaves the function.
            QVERIFY2(found != actual.end(), qPrintable(table + QLatin1Char('.') + name + QStringLiteral(" missing")));
            QCOMPARE(found->type.toUpper(), type);
            // A date column must have no default at all, since neither an empty text nor 0 would
            // be a date.
            if (type == QLatin1String("DATETIME"))
                QVERIFY2(found->defaultValue.isNull(), qPrintable(name));
            else if (type.startsWith(QLatin1String("TEXT")))
                QCOMPARE(found->defaultValue.toString(), QStringLiteral("''"));
            else
                QCOMPARE(found->defaultValue.toString(), QStringLiteral("0"));
        }
    }

    void rowKeys_data()
    {
        QTest::addColumn<QString>("table");
        // The IDs are listed in ascending order because rowKeys selects them sorted. An empty list
        // demands a table without rows.
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("TVersion") << "TVersion" << QList<int> {1};
        QTest::newRow("TCharge") << "TCharge" << QList<int> {1};
        QTest::newRow("TNextAutoNumber") << "TNextAutoNumber" << QList<int> {0};
        QTest::newRow("TClinic") << "TClinic" << QList<int> {0};
        QTest::newRow("TClinicCode is the program's") << "TClinicCode" << QList<int> {};
        QTest::newRow("TComType") << "TComType" << QList<int> {0, 1, 2, 3, 4};
        // These four IDs are the kinds that examinationKinds looks at one by one.
        QTest::newRow("TSubExam") << "TSubExam" << QList<int> {1, 2, 3, 13};
        QTest::newRow("TPatient") << "TPatient" << QList<int> {98, 99};
    }

    void rowKeys()
    {
        QFETCH(QString, table);
        QFETCH(QList<int>, ids);
        QList<int> actual;
        // The table name goes in through arg because SQL takes no ? for a table name. With no rows
        // the loop ends at once and leaves actual empty.
        for (auto rs = query(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table)); !rs->eof(); rs->moveNext())
            actual << rs->value(QStringLiteral("ID")).toInt();
        QCOMPARE(actual, ids);
    }

    // The choice lists have no version row, so the first start loads them.
    void masterListsLeftToTheFirstStart()
    {
        // COUNT(*) returns one row even for an empty table, so the value can be read without an
        // eof test.
        QCOMPARE(query(QStringLiteral("SELECT COUNT(*) AS N FROM TMaster"))->value(QStringLiteral("N")).toInt(), 0);
    }

    void versionPassesTheStartUpCheck()
    {
        auto rs = query(QStringLiteral("SELECT * FROM TVersion WHERE ID=1"));
        // Packs the three parts into one number: 1 * 10000 + 0 * 1000 + 1 = 10001. The minor part
        // has to stay below ten, or it would spill into the major one.
        const int version = rs->value(QStringLiteral("Major")).toInt() * 10000
            + rs->value(QStringLiteral("Minor")).toInt() * 1000 + rs->value(QStringLiteral("Revision")).toInt();
        // This is only the lower limit; the exact comparison after it also fails for a newer
        // stamp, so raising the template's version means changing it here.
        QVERIFY(version >= 1000);
        // The same stamp the examination data upgrade writes: 1.0.1.
        QCOMPARE(version, 10001);
    }

    void examinationKinds_data()
    {
        // Four int columns follow each other, so the values of a row must keep this order: PPD is
        // ID 2, mode 3, display row 1. Two swapped numbers would still compile and be compared
        // with the wrong column.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("displayRow");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("thresholds");
        // Pocket bands 1-3, 4-5 and 6 mm or more; implants are probed too.
        QTest::newRow("PPD") << 2 << 3 << 1 << 0x3000 << QList<int> {1, 4, 6};
        QTest::newRow("mobility") << 1 << 1 << 2 << 0x1000 << QList<int> {1, 2, 3};
        QTest::newRow("furcation") << 13 << 6 << 3 << 0x1000 << QList<int> {1, 2, 3};
        // 4096 is what the start-up upkeep insists on for PCR.
        QTest::newRow("PCR") << 3 << 4 << 4 << 0x1000 << QList<int> {1, 2, 3};
    }

    void examinationKinds()
    {
        QFETCH(int, id);
        QFETCH(int, mode);
        QFETCH(int, displayRow);
        QFETCH(int, status);
        QFETCH(QList<int>, thresholds);
        auto rs = query(QStringLiteral("SELECT * FROM TSubExam WHERE ID=?"), {id});
        // Ensures there is a row before its values are read.
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->value(QStringLiteral("Mode")).toInt(), mode);
        QCOMPARE(rs->value(QStringLiteral("DisplayRow")).toInt(), displayRow);
        QCOMPARE(rs->value(QStringLiteral("Status")).toInt(), status);
        QList<int> parts;
        for (int i = 0; i < 3; ++i)
            parts << rs->value(QStringLiteral("GradPart%1").arg(i)).toInt();
        QCOMPARE(parts, thresholds);
        for (int i = 0; i < 4; ++i) {
            const int grey = rs->value(QStringLiteral("Brightness%1").arg(i)).toInt();
            QVERIFY(grey >= 0 && grey <= 255);
            // Read as 64 bits, so that a number beyond the int range reaches the limit test uncut.
            // A colour has to fit into 24 bits.
            const qint64 colour = rs->value(QStringLiteral("ValColor%1").arg(i)).toLongLong();
            QVERIFY(colour >= 0 && colour <= 0xFFFFFF);
        }
        // Every column holds a value: the record reads them without a Null test.
        for (const QString &name : rs->fieldNames())
            QVERIFY2(!rs->value(name).isNull(), qPrintable(name));
    }

    void stages_data()
    {
        QTest::addColumn<int>("id");
        // The IDs 0 to 4 are also the indexes into kStageText.
        for (int id = 0; id <= 4; ++id)
            QTest::addRow("stage %d", id) << id;
    }

    // The rows the start-up upkeep would rebuild, so that it leaves them alone.
    void stages()
    {
        QFETCH(int, id);
        auto rs = query(QStringLiteral("SELECT * FROM TComType WHERE ID=?"), {id});
        QCOMPARE(rs->recordCount(), 1);
        for (const char *column : {"Comment", "CommentDR", "CommentDH"}) {
            const QVariant text = rs->value(QLatin1String(column));
            // A Null would turn into an empty text, which equals the entry for stage 0, so it has
            // to be ruled out before the comparison.
            QVERIFY(!text.isNull());
            QCOMPARE(text.toString(), kStageText.at(id));
        }
        // Jet stores a true YESNO value as -1, not 1.
        QCOMPARE(rs->value(QStringLiteral("DR")).toInt(), -1);
        QCOMPARE(rs->value(QStringLiteral("DH")).toInt(), -1);
    }

    // Row 1 builds a full order for every row kind of the entry window.
    void inputOrder()
    {
        auto rs = query(QStringLiteral("SELECT * FROM TCharge WHERE ID=1"));
        QCOMPARE(rs->recordCount(), 1);
        for (const QString &name : rs->fieldNames())
            QVERIFY2(!rs->value(name).isNull(), qPrintable(name));
        const int vectorPattern = rs->value(QStringLiteral("VectorPattern")).toInt();
        QVERIFY(vectorPattern >= 0 && vectorPattern <= 7);
        QCOMPARE(rs->value(QStringLiteral("PocketPattern")).toInt(), 0);
        // The text has to hold exactly eight codes, but the order of the faces and the end each
        // run starts from are left free.
        QVERIFY(coversEveryFaceOnce(rs->value(QStringLiteral("PocketVector")).toString()));
        // Longer than 16 characters, or the plaque order would not be built.
        QVERIFY(coversEveryFaceOnce(rs->value(QStringLiteral("PlaquePattern")).toString()));
        QCOMPARE(rs->value(QStringLiteral("PlaquePosition")).toString(), QStringLiteral("33"));
        QList<int> sites;
        // Six sites of three characters each. readNumbers accepts any multiple of three, so the
        // length is tested apart.
        QCOMPARE(rs->value(QStringLiteral("PocketPosition")).toString().size(), 18);
        QVERIFY(readNumbers(rs->value(QStringLiteral("PocketPosition")).toString(), 3, 0, 255, &sites));
        QCOMPARE(sites, (QList<int> {1, 1, 1, 1, 1, 1}));
        QList<int> basicSites;
        // Here the sites only have to parse as six numbers from 0 to 255; unlike PocketPosition,
        // their values are not fixed.
        QCOMPARE(rs->value(QStringLiteral("PocketPositionKihon")).toString().size(), 18);
        QVERIFY(readNumbers(rs->value(QStringLiteral("PocketPositionKihon")).toString(), 3, 0, 255, &basicSites));
        QVERIFY(fromDbDate(rs->value(QStringLiteral("UpDate"))).isValid());
    }

    // New record IDs never meet the template's own.
    void countersBeyondTheTemplateRows()
    {
        auto counters = query(QStringLiteral("SELECT * FROM TNextAutoNumber WHERE ID=0"));
        QCOMPARE(counters->recordCount(), 1);
        auto range = query(QStringLiteral("SELECT MIN(ID) AS Low, MAX(ID) AS High FROM TExamData"));
        // On an empty table MIN gives Null, which reads as 0 and fails here, so the test cannot
        // pass without sample rows.
        QVERIFY(range->value(QStringLiteral("Low")).toLongLong() > 10000000);
        // The base plus the counter has to lie above the highest ID in use: with a highest ID of
        // 10000048, a counter of 48 would fail and 49 would pass.
        QVERIFY(10000000 + counters->value(QStringLiteral("ExamData")).toLongLong()
            > range->value(QStringLiteral("High")).toLongLong());
        for (const QString &name : counters->fieldNames())
            QVERIFY2(counters->value(name).toLongLong() >= 0, qPrintable(name));
    }

    void samplePatients_data()
    {
        QTest::addColumn<int>("patient");
        QTest::newRow("98") << 98;
        QTest::newRow("99") << 99;
    }

    // Checks the patient's own record first, then walks through the examination rows. What has to
    // agree among the rows of one date is gathered in maps keyed by that date, and the totals are
    // compared after the loop.
    void samplePatients()
    {
        QFETCH(int, patient);
        auto person = query(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {patient});
        QCOMPARE(person->recordCount(), 1);
        // What the sample refresh copies: chart number, reading, birthday, sex.
        // The hospital-number field takes numbers only: a newcomer who opens a
        // sample case and leaves that field must not be told it is wrong.
        const QString hospitalNumber = person->value(QStringLiteral("KalteNumber")).toString();
        QVERIFY(!hospitalNumber.isEmpty());
        // Has to exist before the call, so that a message raised by the check is recorded in
        // prompt.shown.
        FakePrompt prompt;
        QCOMPARE(CheckNumericText(hospitalNumber), qint16(0));
        QVERIFY2(prompt.shown.isEmpty(), qPrintable(hospitalNumber));
        QVERIFY(!person->value(QStringLiteral("Ruby")).toString().isEmpty());
        // The format wants four, two and two digits, ten characters in all, which is just what the
        // BirthDay column holds.
        QVERIFY(QDate::fromString(person->value(QStringLiteral("BirthDay")).toString(), QStringLiteral("yyyy/MM/dd"))
                    .isValid());
        const int sex = person->value(QStringLiteral("Sex")).toInt();
        // The column default of 0 is refused, so a sample row that never had its sex set fails.
        QVERIFY(sex == 1 || sex == 2);
        for (const QString &name : person->fieldNames())
            QVERIFY2(!person->value(name).isNull(), qPrintable(name));

        // Maps the Row number to the SubExam ID: rows 0, 9 and 10 are pocket depths, row 1
        // mobility, row 2 furcation and row 3 PCR.
        const QMap<int, int> kindOfRow = {{0, 2}, {1, 1}, {2, 13}, {3, 3}, {9, 2}, {10, 2}};
        // QMap keeps its keys sorted, and the stage check after the loop relies on the date texts
        // sorting in time order.
        QMap<QString, QList<int>> rowsByDate;
        QMap<QString, int> stageOfDate;
        QMap<QString, QString> statusOfDate;
        // Sorting by Row within a date lets the collected row numbers be compared with a fixed
        // list at the end.
        auto rs = query(QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? ORDER BY ExamDate, Row"), {patient});
        for (; !rs->eof(); rs->moveNext()) {
            const QString date = rs->value(QStringLiteral("ExamDate")).toString();
            QCOMPARE(fromDbDate(date).time(), QTime(0, 0));
            const int row = rs->value(QStringLiteral("Row")).toInt();
            const int stage = rs->value(QStringLiteral("CommentID")).toInt();
            rowsByDate[date] << row;
            // The first row of a date sets the stage, and the later rows of that date must match
            // it.
            QVERIFY(!stageOfDate.contains(date) || stageOfDate.value(date) == stage);
            stageOfDate[date] = stage;
            // Tested first because value() would return 0 for an unknown row instead of failing.
            QVERIFY2(kindOfRow.contains(row), qPrintable(QString::number(row)));
            QCOMPARE(rs->value(QStringLiteral("SubExam")).toInt(), kindOfRow.value(row));
            QCOMPARE(rs->value(QStringLiteral("Examination")).toInt(), 2);
            QCOMPARE(rs->value(QStringLiteral("ChargeID")).toInt(), 1);
            QCOMPARE(rs->value(QStringLiteral("Comment")).toString(), kStageText.value(stage));
            for (const QString &name : rs->fieldNames())
                QVERIFY2(!rs->value(name).isNull(), qPrintable(name));
            for (const char *when : {"StartTime", "EndTime", "UpDate"})
                QVERIFY(fromDbDate(rs->value(QLatin1String(when))).isValid());

            QString text;
            for (int piece = 1; piece <= 4; ++piece) {
                const QString part = rs->value(QStringLiteral("Data%1").arg(piece)).toString();
                // Each piece must be filled to its full width, or the numbers after the join would
                // no longer sit at their tooth's position.
                QCOMPARE(part.size(), 144);
                text += part;
            }
            QList<int> values;
            QVERIFY(readNumbers(text, 3, 0, 255, &values));
            const QString bui = rs->value(QStringLiteral("Bui")).toString();
            QCOMPARE(bui.size(), 192);
            QList<int> words;
            // Each status is a signed 16-bit number, and the longest one, -32768, takes exactly
            // six characters.
            QVERIFY(readNumbers(bui, 6, -32768, 32767, &words));
            // All six rows of an examination carry the same tooth statuses.
            QVERIFY(!statusOfDate.contains(date) || statusOfDate.value(date) == bui);
            statusOfDate[date] = bui;

            // A tooth that takes no input in a row holds no value there.
            for (int t = 0; t < 32; ++t) {
                // Drops the sign extension, so that -32768 becomes 0x8000, the missing bit alone.
                const int word = words.at(t) & 0xFFFF;
                const bool probed = isPresent(word) || (word & kImplant);
                if (row == 0 || row == 9 || row == 10) {
                    // Six values per tooth: tooth 5 has indexes 30 to 35, and tooth 31 ends at
                    // 191. 128 means no value, and comparing the two truths tests both ways: a
                    // probed tooth must have values and any other must have none.
                    for (int m = 0; m < 6; ++m)
                        QCOMPARE(values.at(t * 6 + m) != 128, probed);
                } else if (row == 1) {
                    // One value per tooth in the first 32 places. Implants must hold 128 here,
                    // unlike in the pocket rows.
                    QCOMPARE(values.at(t) != 128, isPresent(word));
                } else if (row == 3) {
                    QCOMPARE(values.at(t) != 128, isPresent(word));
                    // A second block starts at 48 with one number per tooth: 0 for a present tooth
                    // and 15, the four low bits, for any other, implants included.
                    QCOMPARE(values.at(48 + t), isPresent(word) ? 0 : 15);
                }
            }
            if (row == 1) {
                // Mobility uses only the first 32 of the 192 places, so the rest must be marked as
                // having no value.
                for (int i = 32; i < 192; ++i)
                    QCOMPARE(values.at(i), 128);
            }
        }
        // Four examinations, one per stage in date order, six rows each.
        QCOMPARE(rowsByDate.size(), 4);
        // values() follows the sorted date keys, so this also proves that the stages rise with the
        // dates.
        QCOMPARE(stageOfDate.values(), (QList<int> {1, 2, 3, 4}));
        for (const QList<int> &rows : std::as_const(rowsByDate))
            QCOMPARE(rows, (QList<int> {0, 1, 2, 3, 9, 10}));
    }

    // The first start of a fresh member database finds nothing to bring up
    // to date: no threshold to correct, no stage rows to rebuild, no stage
    // text to rewrite, no unexamined plaque faces to fill in.
    void startUpUpkeepFindsNothingToChange()
    {
        // examinationKinds expects 6 in this column; 7 would be a threshold for the upkeep to
        // correct.
        QVERIFY(query(QStringLiteral("SELECT * FROM TSubExam WHERE ID=2"))->value(QStringLiteral("GradPart2")).toInt()
            != 7);
        QCOMPARE(
            query(QStringLiteral("SELECT * FROM TSubExam WHERE ID=3"))->value(QStringLiteral("Status")).toInt(), 4096);
        auto latest = query(QStringLiteral("SELECT * FROM TComType WHERE ID=4"));
        QCOMPARE(latest->value(QStringLiteral("CommentDR")).toString(), kStageText.at(4));
        QCOMPARE(latest->value(QStringLiteral("CommentDH")).toString(), kStageText.at(4));

        int rows = 0;
        // The count is raised in the loop header, so rows skipped by continue are counted too.
        for (auto rs = query(QStringLiteral("SELECT * FROM TExamData")); !rs->eof(); rs->moveNext(), ++rows) {
            const int stage = rs->value(QStringLiteral("CommentID")).toInt();
            // Keeps the index valid for kStageText.at on the next line, which does not allow one
            // out of range.
            QVERIFY(stage >= 0 && stage <= 4);
            QCOMPARE(rs->value(QStringLiteral("Comment")).toString().trimmed(), kStageText.at(stage));
            // Only PCR rows carry the plaque block tested below.
            if (rs->value(QStringLiteral("SubExam")).toInt() != 3)
                continue;
            QString text;
            for (int piece = 1; piece <= 4; ++piece)
                text += rs->value(QStringLiteral("Data%1").arg(piece)).toString();
            QList<int> values;
            QList<int> words;
            QVERIFY(readNumbers(text, 3, 0, 255, &values));
            QVERIFY(readNumbers(rs->value(QStringLiteral("Bui")).toString(), 6, -32768, 32767, &words));
            for (int t = 0; t < 32; ++t) {
                QVERIFY(values.at(48 + t) != 128);
                // No mask is needed as in samplePatients, because sign extension leaves these two
                // bits unchanged.
                if (words.at(t) & (kImplant | kPontic))
                    QCOMPARE(values.at(t), 128);
            }
        }
        // Two patients, four examinations, six rows: 48. This also fails on an empty table, where
        // the loop would have tested nothing.
        QCOMPARE(rows, 2 * 4 * 6);
    }

    // Reading never writes: the file stays byte for byte the same, and it is
    // one file with a rollback journal, never a log beside it.
    void readingLeavesTheFileUnchanged()
    {
        const QString copy = m_folder->file(QStringLiteral("Kolm-DB_ORG.MDB"));
        // The connection from init is closed first, so that only the one opened below is at work
        // between the two digests.
        m_conn->close();
        const QByteArray before = fileDigest(copy);
        // Two empty digests would be equal and prove nothing.
        QVERIFY(!before.isEmpty());

        DbConnection conn;
        conn.setConnectionString(connectionText(copy));
        conn.open();
        for (const QString &table : conn.tableNames()) {
            auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM ") + table);
            // Steps through to the end, so that every row is really fetched.
            while (!rs->eof())
                rs->moveNext();
        }
        // Closed before the second digest, so that anything written on closing would show up in
        // it.
        conn.close();

        QCOMPARE(fileDigest(copy), before);
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QVERIFY(!QFile::exists(copy + QLatin1String(suffix)));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Enough for the 16-byte SQLite signature and the two format version bytes at 18 and 19.
        const QByteArray header = file.read(20);
        // The length is given because the signature ends in a zero byte, which would otherwise be
        // left out.
        QCOMPARE(header.left(16), QByteArray("SQLite format 3\0", 16));
        QCOMPARE(int(header.at(18)), 1); // rollback journal, not WAL
        QCOMPARE(int(header.at(19)), 1);
    }

    void missingFileIsNotCreated()
    {
        const QString missing = m_folder->file(QStringLiteral("Kolm-DB-999999.MDB"));
        DbConnection conn;
        conn.setConnectionString(connectionText(missing));
        try {
            conn.open();
            // Records the failure and leaves the function, so the checks after the catch block run
            // only when open has thrown.
            QFAIL("a missing database file opened");
        } catch (const DbError &error) {
            QCOMPARE(error.number, int(DbErrCannotOpen));
        }
        QVERIFY(!conn.isOpen());
        // SQLite can create a missing file on opening; a mistyped path must not leave an empty
        // database behind.
        QVERIFY(!QFile::exists(missing));
    }
};

// Runs without a GUI application, so no case here may need a window. The .moc include after it is
// required because the Q_OBJECT class stands in a .cpp file.
QTEST_GUILESS_MAIN(tst_MemberTemplate)
#include "tst_MemberTemplate.moc"
