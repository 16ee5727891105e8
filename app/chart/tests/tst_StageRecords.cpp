#include "StageRecords.h"

#include "ADODBMain.h"
#include "Database.h"
#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"
#include "TestProgramFolder.h"

#include <QFile>
#include <QTest>

using namespace platform;

namespace {

// The case the tests store examinations for; the template has none of it.
constexpr qint32 TestCase = 5;
constexpr qint32 SampleCase = 98;
constexpr int NoCase = -1;

// One examination of the test case: its six rows, or five without the PCR row.
// Its values: depths at the twelve sites of teeth 0 and 1 (site 0 holds the
// day of the month, so the date a slot took shows), bleeding at sites 0-12,
// suppuration at sites 0 and 12, mobility 2 and plaque faces 5 (all examined)
// on tooth 0, furcation 1 at site 1, and tooth 31 missing.
struct StoredExam
{
    QDate date;
    qint16 stage = 0;
    bool withPcr = true;
};

ExamValues valuesAt(std::initializer_list<std::pair<int, int>> values)
{
    ExamValues bytes;
    bytes.fill(ExamNoValue);
    for (const auto &[i, value] : values)
        bytes[i] = quint8(value);
    return bytes;
}

void storeExam(DbConnection &conn, qint32 patient, const StoredExam &exam, qint32 &nextId)
{
    ExamValues depths = valuesAt({});
    for (int i = 0; i < 12; ++i)
        depths[i] = quint8(2 + i % 4);
    depths[0] = quint8(exam.date.day());
    ExamValues bleeding = valuesAt({});
    for (int i = 0; i <= 12; ++i)
        bleeding[i] = 1;
    const ExamValues suppuration = valuesAt({{0, 1}, {12, 1}});
    const ExamValues mobility = valuesAt({{0, 2}});
    const ExamValues furcation = valuesAt({{1, 1}});
    ExamValues plaque = valuesAt({{0, 5}});
    plaque[48] = 0;

    ToothStatusWords words {};
    words[31] = qint16(ToothMissing);
    const QString bui = ToothStatusText(words);

    struct Row
    {
        int row;
        int subExam;
        const ExamValues &values;
    };
    QList<Row> rows = {{0, 2, depths}, {1, 1, mobility}, {2, 13, furcation}, {9, 2, bleeding}, {10, 2, suppuration}};
    if (exam.withPcr)
        rows.insert(3, {3, 3, plaque});
    const QDateTime date(exam.date, QTime(0, 0));
    for (const Row &row : rows) {
        const QString text = ExamValueText(row.values);
        conn.execute(QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, SubExam, "
                                    "Data1, Data2, Data3, Data4, Bui, PocketFree, StartTime, EndTime, ChargeID, "
                                    "IsPrinted, \"UpDate\", CommentID, Comment) "
                                    "VALUES (?, ?, ?, ?, 2, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1, 0, ?, ?, '')"),
            {nextId++, patient, toDbDateText(date), row.row, row.subExam, text.mid(0, 144), text.mid(144, 144),
                text.mid(288, 144), text.mid(432, 144), bui, toDbDateText(date), toDbDateText(date), toDbDateText(date),
                exam.stage});
    }
}

int valuesHeld(const auto &values)
{
    return int(std::count_if(values.begin(), values.end(), [](quint8 v) { return v != ExamNoValue; }));
}

bool isReset(const TStageData &stage)
{
    const auto empty = [](const auto &values) { return valuesHeld(values) == 0; };
    return stage.nExist == 0 && std::all_of(stage.nBui.begin(), stage.nBui.end(), [](qint16 w) { return w == 0; })
        && empty(stage.bPpd) && empty(stage.bMobility) && empty(stage.bFurcation) && empty(stage.bPlaque)
        && empty(stage.bPlaqueUnTreat) && empty(stage.bBlood) && empty(stage.bHainou) && !stage.dExamDate.isValid()
        && stage.szCommentDR.isEmpty();
}

// A slot in one line: "-" when it is absent and fully reset; otherwise date,
// caption, the number of values held per array, the tooth-status words that
// are not 0, the depth at site 0, and bleeding and suppuration at site 12.
QString describe(const TStageData &stage)
{
    if (isReset(stage))
        return QStringLiteral("-");
    int marked = 0;
    for (const qint16 word : stage.nBui)
        marked += word != 0;
    return QStringLiteral("%1 %2 %3 ppd%4 mob%5 fur%6 pl%7 un%8 bl%9 hn%10 bui%11 d0=%12 s12=%13/%14")
        .arg(stage.nExist)
        .arg(stage.dExamDate.toString(QStringLiteral("yyyy-MM-dd")), stage.szCommentDR)
        .arg(valuesHeld(stage.bPpd))
        .arg(valuesHeld(stage.bMobility))
        .arg(valuesHeld(stage.bFurcation))
        .arg(valuesHeld(stage.bPlaque))
        .arg(valuesHeld(stage.bPlaqueUnTreat))
        .arg(valuesHeld(stage.bBlood))
        .arg(valuesHeld(stage.bHainou))
        .arg(marked)
        .arg(stage.bPpd[0])
        .arg(stage.bBlood[12])
        .arg(stage.bHainou[12]);
}

ChosenCase chosen(int caseNo)
{
    return caseNo == NoCase ? ChosenCase() : ChosenCase(caseNo);
}

const QStringList kCaptions = {QStringLiteral("初診時"), QStringLiteral("基本治療終了時"),
    QStringLiteral("ＳＰＴ移行時"), QStringLiteral("最新ＳＰＴ時")};

// The stored test examination in a slot.
QString testSlot(const QString &date, const QString &caption, int pcrValues = 1)
{
    return QStringLiteral("-1 %1 %2 ppd12 mob1 fur1 pl%3 un%3 bl12 hn1 bui1 d0=%4 s12=128/128")
        .arg(date, caption)
        .arg(pcrValues)
        .arg(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).day());
}

// The sample case's slots as the template holds them.
const QStringList kSampleSlots = {
    QStringLiteral("-1 2023-04-10 初診時 ppd162 mob27 fur26 pl27 un32 bl162 hn162 bui5 d0=128 s12=0/0"),
    QStringLiteral("-1 2023-07-03 基本治療終了時 ppd162 mob27 fur26 pl27 un32 bl162 hn162 bui5 d0=128 s12=0/0"),
    QStringLiteral("-1 2023-10-02 ＳＰＴ移行時 ppd162 mob27 fur26 pl27 un32 bl162 hn162 bui5 d0=128 s12=0/0"),
    QStringLiteral("-1 2024-04-08 最新ＳＰＴ時 ppd162 mob27 fur26 pl27 un32 bl162 hn162 bui5 d0=128 s12=0/0"),
};

} // namespace

Q_DECLARE_METATYPE(QList<StoredExam>)

class tst_StageRecords : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakePrompt> m_prompt;
    QString m_db;
    int m_ended = 0;

    // A copy of the template as the member database in use.
    void placeTemplateCopy()
    {
        m_db = m_folder->file(QStringLiteral("Kolm-DB-123456.MDB"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), m_db));
        QFile::setPermissions(m_db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gDataSource = QStringLiteral("Data Source=") + m_db;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        // A database that does not open is offered for a retry; the test
        // gives up, which would end the program.
        m_prompt = std::make_unique<FakePrompt>();
        m_prompt->answers << vbCancel << vbCancel;
        m_ended = 0;
        setEndProcessHandler([this](int) { ++m_ended; });
        gPatient = std::make_unique<CPatient>();
        placeTemplateCopy();
    }
    void cleanup()
    {
        resetSlots();
        setEndProcessHandler(nullptr);
        m_prompt.reset();
        gPatient.reset();
        m_folder.reset();
    }

    // A read of the chosen case, after an earlier read of another case (or
    // none) whose records the same array still holds; the database is then
    // changed by the statements and the examinations of the test case stored.
    void read_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QList<StoredExam>>("exams");
        QTest::addColumn<bool>("withoutDatabase");
        QTest::addColumn<int>("caseNo");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("records");

        const QString d1 = QStringLiteral("2023-01-10");
        const QString d4 = QStringLiteral("2024-03-01");
        const StoredExam first {QDate(2023, 1, 10), 1};
        const StoredExam latest {QDate(2024, 3, 1), 4};

        QTest::newRow("no examinations") << NoCase << QStringList() << QList<StoredExam>() << false << TestCase
                                         << kCaptions << QStringList() << QStringList(4, QStringLiteral("-"));
        // Stored latest first: the list follows the stage order, not the rows'.
        QTest::newRow("stages 1 and 4 only")
            << NoCase << QStringList() << QList<StoredExam> {latest, first} << false << TestCase << kCaptions
            << QStringList {QStringLiteral("2023/01/10  初診時"), QStringLiteral("2024/03/01  最新ＳＰＴ時")}
            << QStringList {
                   testSlot(d1, kCaptions[0]), QStringLiteral("-"), QStringLiteral("-"), testSlot(d4, kCaptions[3])};
        QTest::newRow("two dates of one stage: the earliest wins")
            << NoCase << QStringList()
            << QList<StoredExam> {{QDate(2023, 5, 21), 2}, {QDate(2023, 2, 7), 2}, {QDate(2023, 9, 30), 2}} << false
            << TestCase << kCaptions << QStringList {QStringLiteral("2023/02/07  基本治療終了時")}
            << QStringList {QStringLiteral("-"), testSlot(QStringLiteral("2023-02-07"), kCaptions[1]),
                   QStringLiteral("-"), QStringLiteral("-")};
        QTest::newRow("no PCR row, after a case that had one")
            << SampleCase << QStringList() << QList<StoredExam> {{QDate(2023, 1, 10), 1, false}} << false << TestCase
            << kCaptions << QStringList {QStringLiteral("2023/01/10  初診時")}
            << QStringList {
                   testSlot(d1, kCaptions[0], 0), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
        QTest::newRow("five stage rows") << NoCase
                                         << QStringList {QStringLiteral(
                                                "INSERT INTO TComType (ID, Comment, CommentDR, CommentDH, DR, DH) "
                                                "VALUES (5, '再評価時', '再評価時', '再評価時', -1, -1)")}
                                         << QList<StoredExam> {first, {QDate(2023, 6, 1), 5}, latest} << false
                                         << TestCase << kCaptions
                                         << QStringList {QStringLiteral("2023/01/10  初診時"),
                                                QStringLiteral("2024/03/01  最新ＳＰＴ時")}
                                         << QStringList {testSlot(d1, kCaptions[0]), QStringLiteral("-"),
                                                QStringLiteral("-"), testSlot(d4, kCaptions[3])};
        QTest::newRow("three stage rows, after a full case")
            << SampleCase << QStringList {QStringLiteral("UPDATE TComType SET DR=0 WHERE ID=3")} << QList<StoredExam>()
            << false << SampleCase << QStringList {kCaptions[0], kCaptions[1], kCaptions[3]}
            << QStringList {QStringLiteral("2023/04/10  初診時"), QStringLiteral("2023/07/03  基本治療終了時"),
                   QStringLiteral("2024/04/08  最新ＳＰＴ時")}
            << QStringList {kSampleSlots[0], kSampleSlots[1], kSampleSlots[3], QStringLiteral("-")};
        QTest::newRow("no case chosen, after a full case")
            << SampleCase << QStringList() << QList<StoredExam>() << false << NoCase << QStringList() << QStringList()
            << QStringList(4, QStringLiteral("-"));
        QTest::newRow("no database, after a full case")
            << SampleCase << QStringList() << QList<StoredExam>() << true << SampleCase << QStringList()
            << QStringList() << QStringList(4, QStringLiteral("-"));
        QTest::newRow("sample case 98") << NoCase << QStringList() << QList<StoredExam>() << false << SampleCase
                                        << kCaptions
                                        << QStringList {QStringLiteral("2023/04/10  初診時"),
                                               QStringLiteral("2023/07/03  基本治療終了時"),
                                               QStringLiteral("2023/10/02  ＳＰＴ移行時"),
                                               QStringLiteral("2024/04/08  最新ＳＰＴ時")}
                                        << kSampleSlots;
    }
    void read()
    {
        QFETCH(int, before);
        QFETCH(QStringList, statements);
        QFETCH(QList<StoredExam>, exams);
        QFETCH(bool, withoutDatabase);
        QFETCH(int, caseNo);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, records);

        StageRecords tStage;
        if (before != NoCase) {
            ReadStageData(chosen(before), tStage);
            QVERIFY(std::all_of(tStage.begin(), tStage.end(), [](const TStageData &s) { return s.nExist == -1; }));
        }
        {
            DbConnection conn;
            conn.setConnectionString(MainConnectionString());
            conn.open();
            for (const QString &statement : statements)
                conn.execute(statement);
            qint32 nextId = 20000001;
            for (const StoredExam &exam : exams)
                storeExam(conn, TestCase, exam, nextId);
        }
        if (withoutDatabase)
            QVERIFY(QFile::remove(m_db));

        const ExamListText list = ReadExamList(chosen(caseNo));
        ReadStageData(chosen(caseNo), tStage);

        QCOMPARE(list.szStageCaptions, captions);
        QCOMPARE(list.szEntryLines, lines);
        QStringList got;
        for (const TStageData &stage : tStage)
            got << describe(stage);
        QCOMPARE(got, records);
        QCOMPARE(m_ended, withoutDatabase ? 2 : 0);
        // Every read closes what it opened.
        QCOMPARE(gConnState.count, qint16(0));
    }

    // Values of the sample case where the template holds them: tooth 0 of
    // the first visit is missing, tooth 29 a pontic; tooth 1 has depths
    // 4 2 6 / 7 3 7, bleeding 1 0 1 / 1 0 1, mobility 1, plaque faces 10 with
    // none left unexamined; furcation 2 at site 9; suppuration at site 21.
    void sampleValues()
    {
        StageRecords tStage;
        ReadStageData(SampleCase, tStage);
        const TStageData &first = tStage[0];
        QCOMPARE(first.dExamDate, QDateTime(QDate(2023, 4, 10), QTime(0, 0)));
        QCOMPARE(first.nBui[0], qint16(ToothMissing));
        QCOMPARE(first.nBui[29], qint16(ToothPontic));
        QCOMPARE(first.nBui[1], qint16(0));
        const QList<int> depths(first.bPpd.begin() + 6, first.bPpd.begin() + 12);
        QCOMPARE(depths, (QList<int> {4, 2, 6, 7, 3, 7}));
        const QList<int> bleeding(first.bBlood.begin() + 6, first.bBlood.begin() + 12);
        QCOMPARE(bleeding, (QList<int> {1, 0, 1, 1, 0, 1}));
        QCOMPARE(first.bMobility[1], quint8(1));
        QCOMPARE(first.bPlaque[1], quint8(10));
        QCOMPARE(first.bPlaqueUnTreat[1], quint8(0));
        QCOMPARE(first.bPlaqueUnTreat[0], quint8(15));
        QCOMPARE(first.bFurcation[9], quint8(2));
        QCOMPARE(first.bHainou[21], quint8(1));
        QCOMPARE(first.bHainou[20], quint8(0));
    }

    // The case label and the shared patient buffer, which the entry window
    // reads too. Each read follows one of the sample case. (A database that
    // does not open ends the program; the table of reads above covers it.)
    void casePatient_data()
    {
        QTest::addColumn<int>("caseNo");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kalteNo");

        QTest::newRow("case with a row") << 99 << true << QStringLiteral("見本症例2") << QStringLiteral("0099");
        QTest::newRow("case without a row: buffer cleared") << TestCase << true << QString() << QString();
        QTest::newRow("no case chosen: nothing read") << NoCase << false << QString() << QStringLiteral("0098");
    }
    void casePatient()
    {
        QFETCH(int, caseNo);
        QFETCH(bool, read);
        QFETCH(QString, label);
        QFETCH(QString, kalteNo);

        QCOMPARE(ReadCasePatient(SampleCase), std::optional<QString>(QStringLiteral("見本症例1")));
        QCOMPARE(gPatient->ID, SampleCase);

        const std::optional<QString> got = ReadCasePatient(chosen(caseNo));
        QCOMPARE(got.has_value(), read);
        if (read)
            QCOMPARE(*got, label);
        QCOMPARE(gPatient->szKalteNo, kalteNo);
        QCOMPARE(gPatient->ID, read ? (label.isEmpty() ? 0 : caseNo) : SampleCase);
        QCOMPARE(gConnState.count, qint16(0));
    }

    // A row with Null dates, as older files carry them, still gives its
    // label; the shared buffer is cleared rather than left half of each row,
    // and the error is handed back.
    void casePatientWithNullDates()
    {
        {
            DbConnection conn;
            conn.setConnectionString(MainConnectionString());
            conn.open();
            conn.execute(QStringLiteral("UPDATE TPatient SET NextExamDate=?, LastExamDate=? WHERE ID=?"),
                {QVariant(), QVariant(), 99});
        }
        QCOMPARE(ReadCasePatient(SampleCase), std::optional<QString>(QStringLiteral("見本症例1")));
        std::optional<DbError> rowError;
        QCOMPARE(ReadCasePatient(99, &rowError), std::optional<QString>(QStringLiteral("見本症例2")));
        QVERIFY(rowError);
        QCOMPARE(rowError->number, 94);
        QCOMPARE(gPatient->ID, 0);
        QVERIFY(gPatient->szAppName.isEmpty());
        QCOMPARE(gConnState.count, qint16(0));
    }
};

QTEST_GUILESS_MAIN(tst_StageRecords)
#include "tst_StageRecords.moc"
