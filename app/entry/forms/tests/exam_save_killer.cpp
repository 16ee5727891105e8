// Saves a changed examination of sample patient 98 on the entry window and
// kills itself at one step of the save, as a power cut or a crash would end
// the program there. The test then looks at what the database holds.
//
//   exam_save_killer <member folder> <database file name> <step> [count]
//
// step: none (the save runs to its end; exit code 3), PatientWritten,
// StageCleared, RowsDeleted, RowWritten (after the count-th row), Committed.
// Exit code 2: the window could not be set up.

#include "ADODBMain.h"
#include "DFrmInput.h"
#include "EntryState.h"
#include "ExamStore.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "State.h"
#include "ToothButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <csignal>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4)
        return 2;
    const QString step = args.at(3);
    const int count = args.size() > 4 ? args.at(4).toInt() : 0;
    const QMap<QString, ExamSaveStep> steps = {
        {QStringLiteral("PatientWritten"), ExamSaveStep::PatientWritten},
        {QStringLiteral("StageCleared"), ExamSaveStep::StageCleared},
        {QStringLiteral("RowsDeleted"), ExamSaveStep::RowsDeleted},
        {QStringLiteral("RowWritten"), ExamSaveStep::RowWritten},
        {QStringLiteral("Committed"), ExamSaveStep::Committed},
    };

    platform::FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
    platform::FakePrompt prompt;
    gMemberNo = QStringLiteral("123456");
    gDataFolder = args.at(1);
    gDbFileName = QStringLiteral("\\") + args.at(2);
    gDataSource = QStringLiteral("Data Source=") + gDataFolder + QStringLiteral("/") + args.at(2);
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
    gPatientId = 98;

    auto *window = new DFrmInput;
    if (window->CmbEntry->currentIndex() != 0)
        return 2;
    // The first visit gets another pocket depth, the hospital number and the
    // stage of the end of initial therapy, which another examination holds.
    window->Th[0]->SetData(0, 2, 9);
    window->TxtInNo->setText(QStringLiteral("97531"));
    window->CmbStage->setCurrentIndex(2);
    prompt.answers.enqueue(platform::vbYes); // the stage is taken from the other examination

    if (steps.contains(step)) {
        const ExamSaveStep at = steps.value(step);
        setExamSaveProbe([at, count](ExamSaveStep reached, int n) {
            if (reached == at && (count == 0 || n == count))
                std::raise(SIGKILL);
        });
    }
    window->SaveWithPrompt();
    return 3;
}
