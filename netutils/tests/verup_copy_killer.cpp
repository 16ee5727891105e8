// Runs the version-up window's copy step over the program folder of
// KOLM_PROGRAM_FOLDER and kills itself at one step of it, as a power cut or a
// crash would end the program there. The test then looks at the files.
//
//   verup_copy_killer <package folder> <step>
//
// Exit code 3: the copy ran to its end before the step; 2: bad arguments.
//
//   verup_copy_killer --work <temporary folder>
//
// Makes a run's work folder there with a download in it, prints its path and
// holds it until its input ends (the test kills it meanwhile, or not).

#include "DFrmVersionUp.h"
#include "FakePrompt.h"
#include "VersionUpPackage.h"

#include <QApplication>

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    if (args.at(1) == QLatin1String("--work")) {
        WorkFolder work = OpenWorkFolder(args.at(2));
        QFile download(work.path + QStringLiteral("/download/pk.zip"));
        if (work.path.isEmpty() || !QDir().mkdir(work.path + QStringLiteral("/download"))
            || !download.open(QIODevice::WriteOnly) || download.write(QByteArray(100000, 'z')) != 100000)
            return 2;
        download.close();
        std::printf("%s\n", QFile::encodeName(work.path).constData());
        std::fflush(stdout);
        while (std::getchar() != EOF) { }
        return 0;
    }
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
