// Restores a database file from another and kills itself at one point of the
// work, as a power cut or a crash would end the program there. The test then
// looks at what the database file holds.
//
//   restore_killer <database> <source> <safety copy> <point>
//
// point: none (the restore runs to its end; exit code 3), or the n-th stage
// (1-4) at which a new file is looked at: the safety copy written and
// checked, the restored file written and checked.

#include "ADODBMain.h"
#include "DataManagement.h"
#include "DatabaseFiles.h"
#include "FakePrompt.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5)
        return 2;
    platform::FakePrompt prompt;
    const int point = args.at(4).toInt();
    int reached = 0;
    setDatabaseFileProbe([&](DatabaseFileStage, const QString &) {
        if (++reached == point)
            std::raise(SIGKILL);
    });
    gDataSource = QStringLiteral("Data Source=") + args.at(1);
    QString safety = args.at(3);
    return RestoreDatabase(args.at(2), args.at(1), safety) == RestoreResult::Restored ? 3 : 4;
}
