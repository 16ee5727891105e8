// Times the build of the submission archive on a full member database: 30
// case patients with 24 examinations each and every questionnaire complete.
// The test suite runs it once with a small count; by hand:
//
//   build/tests/bench_SubmitArchive [builds]
//
// It prints the median, the fastest and the slowest of the builds (default
// 11): the check of every case, the checked copy of the database and the
// archiver, from the click of the button to the closing message.

#include "ADODBMain.h"
#include "Benchmark.h"
#include "CMaster.h"
#include "CPatientAdd.h"
#include "ColorfulButton.h"
#include "DFrmImport.h"
#include "ExamStore.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "PatientAddStore.h"
#include "ProgramFolder.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "ToolTabs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace platform;

namespace {

// Both counts also go into the printed summary, so a change here shows in the result; times
// measured with other counts cannot be compared.
constexpr int kPatients = 30;
constexpr int kExaminations = 24;

// Writes the examinations in one transaction and then, over the same connection, a questionnaire
// for each patient. The tables must be there already, so main runs both CheckTable calls first.
void fillDatabase(const QString &file, const QDateTime &now)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    {
        DbTransaction transaction(conn);
        // Counts on across patients, examinations and rows, so no two TExamData rows get the same
        // ID.
        qint32 id = 20000000;
        for (int patient = 1; patient <= kPatients; ++patient) {
            conn.execute(QStringLiteral("INSERT INTO TPatient (ID, ClinicCode, KalteNumber) VALUES (?, '123456', ?)"),
                {patient, QStringLiteral("K%1").arg(patient)});
            for (int k = 0; k < kExaminations; ++k) {
                // Examinations lie 35 days apart: k = 0 is 2020/01/06, k = 1 is 2020/02/10 and k =
                // 23 is 2022/03/21, all before the clock's 2024/06/03.
                const QDateTime date(QDate(2020, 1, 6).addDays(k * 35), QTime(0, 0));
                for (const int row : ExamRowsStored) {
                    ExamValues values;
                    // Values stay within 0 to 8 and differ between rows: where patient + k + row
                    // is 1, the first three are 1, 8 and 6.
                    for (int i = 0; i < ExamValueCount; ++i)
                        values[i] = quint8((i * 7 + patient + k + row) % 9);
                    const QString text = ExamValueText(values);
                    // The text is cut into four fields of 144 characters. The first four
                    // examinations get the comment IDs 1 to 4, the others 0.
                    conn.execute(QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Data1, Data2, "
                                                "Data3, Data4, CommentID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {id++, patient, date, row, text.mid(0, 144), text.mid(144, 144), text.mid(288, 144),
                            text.mid(432, 144), k < 4 ? k + 1 : 0});
                }
            }
        }
        transaction.commit();
    }
    for (int patient = 1; patient <= kPatients; ++patient) {
        // A fresh buffer for each patient keeps one questionnaire's fields out of the next.
        CPatientAdd buffer;
        StorePatientAdd(
            conn, patient, buffer,
            [](CPatientAdd &row) {
                row.szBirthDay = QStringLiteral("1980/04/01");
                row.nSex = 1;
                // One flag for each complaint; the third is set, as answerAll() does by ticking
                // ChkChiefComplaint[2].
                row.szChiefComplaint = QStringLiteral("0010000000");
                row.nSmokingHistory = 0;
                row.nMedicalHistory = 0;
                row.nMissingToothNum = 2;
                row.nKolmDiagnosis = 2;
                row.nPerioSurgeryTreatment = 0;
            },
            now);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform plugin as it is constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    // A text that is not a number converts to 0 and is raised to 1, so at least one build runs.
    const int builds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 11;

    TestProgramFolder folder;
    FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
    FakePrompt prompt;
    QFile::copy(QStringLiteral(KOLM_MASTER_LIST), folder.file(QStringLiteral("\\TMaster.txt")));
    gMemberNo = QStringLiteral("123456");
    QDir(folder.path()).mkpath(gMemberNo);
    gDataFolder = folder.file(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    const QString file = joinPath(gDataFolder, gDbFileName);
    if (!QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), file)) {
        std::fprintf(stderr, "no template database\n");
        return 2;
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gDataSource = QStringLiteral("Data Source=") + file;
    gPatientAdd = std::make_unique<CPatientAdd>();
    gPatientAdd->CheckTable();
    gMaster = std::make_unique<CMaster>();
    gMaster->CheckTable();
    fillDatabase(file, clock.now());
    gClinicCode = std::make_unique<CClinicCode>();
    gClinicCode->szClinicCode = gMemberNo;
    gClinicCode->szClinicCodeSub = QStringLiteral("S");
    // With no case chosen the window reports the missing patient number as it opens; the loop
    // clears that message before the first build.
    gPatientId = 0;
    InitToothNames();
    InstallToolTabs();

    auto *window = new DFrmImport;
    window->gnTabNo = 1;
    window->Show();
    SubmitTab *tab = SubmitTab::of(*window);
    Timings times;
    for (int i = 0; i < builds; ++i) {
        prompt.shown.clear();
        QElapsedTimer timer;
        timer.start();
        tab->CmdUploadKolmDB_Click();
        times.add(timer);
        // Exactly one message, the one of success, may have come. Otherwise the run ends with code
        // 4 and prints no times, so a failed build never passes for a fast one.
        if (prompt.shown.size() != 1 || prompt.last().text != QStringLiteral("ファイル作成が完了しました。")) {
            std::fprintf(stderr, "build %d: %s\n", i,
                prompt.shown.isEmpty() ? "no message" : prompt.last().text.toUtf8().constData());
            return 4;
        }
    }
    std::printf("%d builds of the archive of %d cases with %d examinations each (database %lld bytes):\n"
                "median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
        builds, kPatients, kExaminations, QFileInfo(file).size(), times.median(), times.fastest(), times.slowest());
    delete window;
    return 0;
}
