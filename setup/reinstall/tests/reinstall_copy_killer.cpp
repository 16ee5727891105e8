// Copies or moves the data file as the reinstaller does and kills itself
// after one block of the copy, as a power cut or a crash would end it there.
// The test then looks at the files.
//
//   reinstall_copy_killer copy|move <source> <target> <block>
//
// Exit code 3: the step ran to its end before the block; 2: bad arguments.

#include "Reinstaller.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const int killAt = args.at(4).toInt();
    int blocks = 0;
    const auto hook = [&blocks, killAt] {
        if (++blocks == killAt)
            std::raise(SIGKILL);
    };
    if (args.at(1) == QLatin1String("move"))
        reinstall::MoveIfPresent(args.at(2), args.at(3), hook);
    else
        reinstall::CopyIfPresent(args.at(2), args.at(3), hook);
    return 3;
}
