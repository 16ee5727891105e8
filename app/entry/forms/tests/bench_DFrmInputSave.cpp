// Times one save of the entry window on a full member database: 30 case
// patients with 24 examinations each. The test suite runs it once with a small
// count; by hand:
//
//   build/tests/bench_DFrmInputSave [saves]
//
// It prints the median, the fastest and the slowest of the saves (default 41),
// for the whole save (checks, stored rows, summary, list rebuilt and the saved
// examination shown again) and for its part up to the commit.

#include "ADODBMain.h"
#include "Benchmark.h"
#include "CExamData.h"
#include "DFrmInput.h"
#include "EntryState.h"
#include "ExamStore.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "ProgramFolder.h"
#include "SqliteBackend.h"
#include "State.h"
#include "TestDatabase.h"
#include "TestProgramFolder.h"
#include "ToothButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <cstdio>

using namespace platform;

namespace {

// Each examination is stored as six rows, so the file holds 30 x 24 x 6 = 4320 of them. main()
// opens patient 15 and expects kExaminations entries in its list, so kPatients must stay at 15 or
// more.
constexpr int kPatients = 30;
constexpr int kExaminations = 24;

// Inserts all patients and examinations over a connection of its own, inside one transaction. The
// file must already be a copy of the template, since no table is created here.
void fillDatabase(const QString &file)
{
    DbConnection conn;
    conn.setConnectionString(jetConnectionText(file));
    conn.open();
    DbTransaction transaction(conn);
    qint32 id = 20000000;
    for (int patient = 1; patient <= kPatients; ++patient) {
        const QDateTime when(QDate(2024, 1, 1), QTime(9, 0));
        // Chart numbers as clinics keep them, letters too; the window reads
        // them from the file and the saves store them back untouched.
        conn.execute(QStringLiteral("INSERT INTO TPatient (ID, ClinicCode, KalteNumber, AppName, NextExamDate, "
                                    "LastExamDate, \"UpDate\") VALUES (?, '123456', ?, ?, ?, ?, ?)"),
            {patient, QStringLiteral("K%1").arg(patient), QStringLiteral("症例%1").arg(patient), when, when, when});
        for (int k = 0; k < kExaminations; ++k) {
            // Dates lie 35 days apart, from 2020-01-06 (k = 0) to 2022-03-21 (k = 23), so each
            // examination gets its own entry in the list and all fall before the fake clock's day.
            const QDateTime date(QDate(2020, 1, 6).addDays(k * 35), QTime(0, 0));
            // The first four examinations take stages 1 to 4 and the others 0, so no stage is held
            // twice within a patient.
            const int stage = k < 4 ? k + 1 : 0;
            for (const int row : ExamRowsStored) {
                ExamValues values;
                // Rows 9 and 10 are flags and get 0 or 1; the others get 0 to 8. For patient 15, k
                // = 0, row 0, the value at i = 1 is (7 + 15) % 9 = 4.
                for (int i = 0; i < ExamValueCount; ++i)
                    values[i] = quint8(row == 9 || row == 10 ? (i + k) % 2 : (i * 7 + patient + k) % 9);
                const QString text = ExamValueText(values);
                ToothStatusWords words {};
                words[5] = qint16(0x8000);
                // The kind follows the row: 0 gives 2, 1 gives 1, 2 gives 13, 3 gives 3, and the
                // flag rows 9 and 10 share kind 2 with row 0.
                const int kind = row == 0 ? 2 : row == 1 ? 1 : row == 2 ? 13 : row == 3 ? 3 : 2;
                conn.execute(QStringLiteral("INSERT INTO TExamData (ID, PatientID, ExamDate, Row, Examination, "
                                            "SubExam, Data1, Data2, Data3, Data4, Bui, PocketFree, StartTime, "
                                            "EndTime, ChargeID, IsPrinted, \"UpDate\", CommentID, Comment) VALUES "
                                            "(?, ?, ?, ?, 2, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1, 0, ?, ?, ?)"),
                    {id++, patient, date, row, kind, text.mid(0, 144), text.mid(144, 144), text.mid(288, 144),
                        text.mid(432, 144), ToothStatusText(words), date, date, date, stage,
                        stage ? QStringLiteral("stage") : QString()});
            }
        }
    }
    transaction.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform while QApplication is constructed, so the default must be set before
    // that; a value given by the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    // Zero, a negative number or text that is no number becomes 1, so there is at least one timing
    // to report.
    const int saves = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 41;

    TestProgramFolder folder;
    FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
    FakePrompt prompt;
    gMemberNo = QStringLiteral("123456");
    // QFile::copy creates no directories, so the member's folder has to exist first.
    QDir(folder.path()).mkpath(gMemberNo);
    gDataFolder = folder.file(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    const QString file = joinPath(gDataFolder, gDbFileName);
    if (!QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), file)) {
        std::fprintf(stderr, "no template database\n");
        return 2;
    }
    // The copy takes over the template's permissions, which may be read-only; the inserts and
    // saves need to write.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gDataSource = QStringLiteral("Data Source=") + file;
    fillDatabase(file);

    gClinicCode = std::make_unique<CClinicCode>();
    gClinicCode->szClinicCode = gMemberNo;
    gClinicCode->szClinicName = QStringLiteral("1");
    gPatient = std::make_unique<CPatient>();
    gCharge = std::make_unique<CCharge>();
    gNextAutoNumber = std::make_unique<CNextAutoNumber>();
    for (auto &buffer : gExamData)
        buffer = std::make_unique<CExamData>();
    for (auto &kind : gSubExam)
        kind = std::make_unique<CSubExam>();
    CreateToothPositions();
    InitToothNames();
    InitToothImageNames();
    InitFurcationKinds();
    gFirstLoad = 0;
    // The window picks this patient while it is constructed, so the database, the buffers and this
    // number must all be ready before then.
    gPatientId = 15;

    auto *window = new DFrmInput;
    if (window->CmbEntry->count() != kExaminations) {
        std::fprintf(
            stderr, "patient 15 shows %d examinations, not %d\n", int(window->CmbEntry->count()), kExaminations);
        return 2;
    }
    if (window->TxtInNo->text() != QStringLiteral("K15")) {
        std::fprintf(stderr, "patient 15 shows the chart number '%s', not 'K15'\n",
            window->TxtInNo->text().toUtf8().constData());
        return 2;
    }
    // The examination of the middle of the list, saved at its own date.
    window->CmdNextStage_Click();
    // With the click before the loop this makes 11 steps, from entry 0 to entry 11 of 24:
    // 2021-01-25, stage 0.
    for (int i = 0; i < 10; ++i)
        window->CmdNextStage_Click();

    QElapsedTimer timer;
    qint64 committedAt = 0;
    // The probe holds timer and committedAt by reference, so both must outlive the last save.
    setExamSaveProbe([&](ExamSaveStep step, int) {
        if (step == ExamSaveStep::Committed)
            committedAt = timer.nsecsElapsed();
    });
    Timings whole;
    Timings stored;
    const int checksBefore = platform::SqliteBackend::intactChecksRun();
    for (int i = 0; i < saves; ++i) {
        // Gives one site another value before each save, running 0 to 11 and then from 0 again. It
        // is set before the timer starts and so is not measured.
        window->Th[9]->SetData(0, 1, i % 12);
        timer.start();
        const bool saved = window->SaveWithPrompt();
        const qint64 elapsed = timer.nsecsElapsed();
        // A refused save may never reach the commit, and committedAt would still hold the time of
        // the save before; leaving here keeps that out of the results.
        if (!saved) {
            std::fprintf(stderr, "save %d refused: %s\n", i,
                prompt.shown.isEmpty() ? "no message" : prompt.last().text.toUtf8().constData());
            return 4;
        }
        whole.ms.push_back(elapsed / 1e6);
        stored.ms.push_back(committedAt / 1e6);
        // Emptied after each save, so that a refusal reports its own message and not an earlier
        // one.
        prompt.shown.clear();
    }
    std::printf("%d saves of one examination; %d patients x %d examinations (%d rows)\n", saves, kPatients,
        kExaminations, kPatients * kExaminations * 6);
    std::printf("whole save:      median %.2f ms  (min %.2f, max %.2f)\n", whole.median(), whole.fastest(),
        whole.slowest());
    std::printf("up to the commit: median %.2f ms  (min %.2f, max %.2f)\n", stored.median(), stored.fastest(),
        stored.slowest());
    // Each save opens the file again; what the program committed itself is
    // not read through once more.
    std::printf("whole-file checks during the saves: %d\n", platform::SqliteBackend::intactChecksRun() - checksBefore);
    // The window goes before the database is closed, and while the prompt, clock and folder it ran
    // with still exist.
    delete window;
    CloseMainDBAll();
    return 0;
}
