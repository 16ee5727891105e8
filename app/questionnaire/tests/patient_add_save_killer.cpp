// Stores a changed questionnaire of patient 5 and kills itself at one step of
// the save, as a power cut or a crash would end the program there. The test
// then looks at what the database holds.
//
//   patient_add_save_killer <database file> <step>
//
// step: none (the save runs to its end; exit code 3), RowWritten, Committed.
// Exit code 2: the save could not be set up.

#include "ADODBMain.h"
#include "FakeClock.h"
#include "PatientAddStore.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QString step = args.at(2);
    platform::FakeClock clock(QDateTime(QDate(2024, 6, 3), QTime(11, 0)));
    gDataSource = QStringLiteral("Data Source=") + args.at(1);
    if (step == QStringLiteral("RowWritten") || step == QStringLiteral("Committed")) {
        const PatientAddSaveStep at
            = step == QStringLiteral("RowWritten") ? PatientAddSaveStep::RowWritten : PatientAddSaveStep::Committed;
        setPatientAddSaveProbe([at](PatientAddSaveStep reached) {
            if (reached == at)
                std::raise(SIGKILL);
        });
    }
    MainDbWork work;
    if (!work.isOpen())
        return 2;
    CPatientAdd buffer;
    StorePatientAdd(*gConn, 5, buffer, [](CPatientAdd &row) {
        row.szHeight = QStringLiteral("172");
        row.nSex = 1;
    }, clock.now());
    return 3;
}
