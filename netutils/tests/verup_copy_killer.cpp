// Runs the version-up window's copy step over the program folder of
// KOLM_PROGRAM_FOLDER and kills itself at one step of it, as a power cut or a
// crash would end the program there. The test then looks at the files.
//
//   verup_copy_killer <package folder> <step>
//
// Exit code 3: the copy ran to its end before the step; 2: bad arguments.

#include "DFrmVersionUp.h"
#include "FakePrompt.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    platform::FakePrompt prompt;
    const int killAt = args.at(2).toInt();
    int steps = 0;
    DFrmVersionUp window;
    window.szPackageFolder = args.at(1);
    window.copyStepHook = [&steps, killAt] {
        if (++steps == killAt)
            std::raise(SIGKILL);
    };
    window.CopyVUP();
    return 3;
}
