// Moves the member 123456 of the program folder to a new member number and
// kills itself at one point of the work, as a power cut or a crash would end
// the program there. The test then looks at the member folders.
//
//   member_number_killer <new number> <point>
//
// point: none (the change runs to its end; exit code 3, 4 when refused), or
// the n-th of: the new database written, checked, the new number written
// into it, the new folder in its place.

#include "ADODBMain.h"
#include "DataManagement.h"
#include "DatabaseFiles.h"
#include "FakePrompt.h"
#include "ProgramFolder.h"
#include "State.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    platform::FakePrompt prompt;
    const int point = args.at(2).toInt();
    int reached = 0;
    auto stage = [&] {
        if (++reached == point)
            std::raise(SIGKILL);
    };
    setDatabaseFileProbe([&](DatabaseFileStage, const QString &) { stage(); });
    setMemberMoveProbe([&](MemberMoveStage) { stage(); });
    gMemberNo = QStringLiteral("123456");
    gDataFolder = platform::appFile(QStringLiteral("\\123456"));
    gDbFileName = QStringLiteral("\\Kolm-DB-123456.MDB");
    gDataSource = platform::DbConnection::dataSourceText(platform::joinPath(gDataFolder, gDbFileName));
    gClinicCode = std::make_unique<CClinicCode>();
    const QDateTime now(QDate(2024, 6, 3), QTime(11, 0, 0));
    if (MoveToMemberNumber(args.at(1), now))
        return 3;
    for (const platform::MessageBoxRequest &shown : prompt.shown)
        qWarning("%s", qPrintable(shown.text));
    return 4;
}
