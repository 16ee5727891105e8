// The import's work on the databases, without the window: a file that is no
// database at all, an import cut off by the end of the process, and the
// timing of a full one.

#include "OldChartTesting.h"

#include "AccessSamples.h"
#include "OldChartImport.h"
#include "Process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

namespace {

const QStringList kImportTables = {QStringLiteral("TPatient"), QStringLiteral("TExamData"),
    QStringLiteral("TNextAutoNumber")};

// The rows the import writes in one transaction.
QStringList importRows(const QString &file)
{
    QStringList rows;
    for (const QString &row : everyRow(file)) {
        if (kImportTables.contains(row.section(QLatin1Char('|'), 0, 0)))
            rows << row;
    }
    return rows;
}

// The child: imports <older file> into <member database> in the delete-all
// mode and ends itself at once (as a power cut would) when the step is
// reached, the nth time for examination rows. Exit code 3: it ran to its end.
int runChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 6)
        return 2;
    FakeClock clock(kImportTime);
    gDataSource = DbConnection::dataSourceText(args.at(2));
    gMemberNo = kMember;
    gClinicCode = std::make_unique<CClinicCode>();
    gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    if (!InitClinicCode())
        return 2;
    CloseMainDBAll();
    const QString at = args.at(4);
    const int nth = args.at(5).toInt();
    int seen = 0;
    setOldChartImportProbe([&](OldChartImportStep step) {
        const bool hit = (at == QLatin1String("Deleted") && step == OldChartImportStep::Deleted)
            || (at == QLatin1String("ExamRowAppended") && step == OldChartImportStep::ExamRowAppended && ++seen == nth)
            || (at == QLatin1String("BeforeCommit") && step == OldChartImportStep::BeforeCommit)
            || (at == QLatin1String("Committed") && step == OldChartImportStep::Committed);
        if (hit)
            std::raise(SIGKILL);
    });
    const OldChartImportResult result = ImportOldChart(args.at(3), OldChartImportMode::DeleteAll, nullptr);
    return result.outcome == OldChartImportResult::Done ? 3 : 4;
}

} // namespace

class tst_OldChartImport : public QObject, public OldChartFixture
{
    Q_OBJECT

private slots:
    void init() { setUpMember(); }
    void cleanup() { tearDownMember(); }

    // A file that no provider opens, or a damaged Jet file on which the Jet
    // reader would loop without end, is refused by the import itself, within
    // seconds: no offer to try again, the program goes on, nothing changed.
    void noDatabaseAtAll_data()
    {
        QTest::addColumn<int>("pages"); // 0: no database at all; else nwind.mdb cut to this many pages
        QTest::addColumn<int>("zeroed"); // this page of nwind.mdb overwritten with zeros (-1: none)
        QTest::addColumn<QString>("reason");
        QTest::newRow("no database at all") << 0 << -1 << QString();
        QTest::newRow("damaged Jet file, reader loops")
            << 747 << -1 << QStringLiteral("ファイルが破損しているため読み取れません。");
        QTest::newRow("damaged Jet file, catalogue hides tables")
            << -1 << 713 << QStringLiteral("ファイルが破損しているため読み取れません。");
    }
    void noDatabaseAtAll()
    {
        QFETCH(int, pages);
        QFETCH(int, zeroed);
        QFETCH(QString, reason);
        addMemberCases({1, 2});
        const QStringList before = everyRow(m_db);
        const QString text = m_folder->file(QStringLiteral("DVKolm2.MDB"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (pages == 0) {
            file.write(QByteArray(4096, 'x'));
        } else {
            SKIP_WITHOUT_ACCESS_SAMPLES();
            QFile nwind(platform::accessSample(QStringLiteral("nwind.mdb")));
            QVERIFY(nwind.open(QIODevice::ReadOnly));
            QByteArray bytes = pages > 0 ? nwind.read(qint64(pages) * 2048) : nwind.readAll();
            if (zeroed >= 0)
                bytes.replace(qsizetype(zeroed) * 2048, 2048, QByteArray(2048, '\0'));
            file.write(bytes);
        }
        file.close();
        QList<int> ended;
        setEndProcessHandler([&](int code) { ended << code; });
        QElapsedTimer timer;
        timer.start();
        const OldChartImportResult result = ImportOldChart(text, OldChartImportMode::DeleteAll, nullptr);
        QVERIFY2(timer.elapsed() < 15000, QByteArray::number(timer.elapsed()));
        setEndProcessHandler(nullptr);
        QCOMPARE(result.outcome, OldChartImportResult::Failed);
        QCOMPARE(result.errorNumber, int(DbErrCannotOpen));
        QVERIFY2(result.errorText.contains(reason), qPrintable(result.errorText));
        QVERIFY(ended.isEmpty());
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(!gOldChartConn);
        QCOMPARE(gOldChartConnState.open, qint16(0));
        QCOMPARE(everyRow(m_db), before);
    }

    // The process ends in the middle of an import: the member database holds
    // the old cases or the imported ones, whole.
    void killed_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("imported");
        QTest::newRow("after the deletions") << QStringLiteral("Deleted") << 0 << false;
        QTest::newRow("first examination row") << QStringLiteral("ExamRowAppended") << 1 << false;
        QTest::newRow("half the examination rows") << QStringLiteral("ExamRowAppended") << 180 << false;
        QTest::newRow("before the commit") << QStringLiteral("BeforeCommit") << 0 << false;
        QTest::newRow("after the commit") << QStringLiteral("Committed") << 0 << true;
    }
    void killed()
    {
        QFETCH(QString, step);
        QFETCH(int, nth);
        QFETCH(bool, imported);
        addMemberCases({1, 2, 3, 7, 30});
        OldChartStandInOptions options;
        options.patients = 30;
        options.examinations = 2;
        const QString old = oldFile(QStringLiteral("DVKolm2.MDB"), options);
        const QStringList before = importRows(m_db);

        // What a whole import gives, on a copy.
        const QString reference = m_folder->file(QStringLiteral("reference.MDB"));
        QVERIFY(QFile::copy(m_db, reference));
        const QString source = gDataSource;
        gDataSource = DbConnection::dataSourceText(reference);
        QCOMPARE(ImportOldChart(old, OldChartImportMode::DeleteAll, nullptr).outcome, OldChartImportResult::Done);
        gDataSource = source;
        const QStringList after = importRows(reference);
        QVERIFY(after != before);

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--import-child"), m_db, old, step, QString::number(nth)});
        child.start();
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(integrityCheck(m_db), QStringLiteral("ok"));
        QCOMPARE(importRows(m_db), imported ? after : before);
    }

    // Run on request: KOLM_BENCHMARK=5 ./tests/tst_OldChartImport benchmark
    // (KOLM_BENCHMARK=n: n imports). The suite runs it as bench_OldChartImport
    // with one import.
    void benchmark()
    {
        if (qgetenv("KOLM_BENCHMARK").isEmpty())
            QSKIP("a benchmark, run on request");
        const int runs = qMax(1, qEnvironmentVariableIntValue("KOLM_BENCHMARK"));
        OldChartStandInOptions options;
        options.patients = 30;
        options.examinations = 24;
        const QString old = oldFile(QStringLiteral("DVKolm2.MDB"), options);
        QList<qint64> times;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            const OldChartImportResult result = ImportOldChart(old, OldChartImportMode::DeleteAll, nullptr);
            times << timer.elapsed();
            QCOMPARE(result.outcome, OldChartImportResult::Done);
            QCOMPARE(result.examRows, 4320);
        }
        std::sort(times.begin(), times.end());
        qInfo("import of 30 patients with 24 examinations each (4320 rows): median %lld ms, imports run: %d",
            times.at(times.size() / 2), runs);
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], "--import-child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_OldChartImport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OldChartImport.moc"
