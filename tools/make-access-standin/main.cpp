// Writes a stand-in for a member database of the Windows program from a
// member database of ours: every table and row, the columns declared as the
// Access provider names them. Put it in a member folder under the member
// database's name and sign in: the program takes it over as it takes over a
// real Access file.

#include "AccessBackend.h"
#include "Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "usage: make-access-standin <member database> <new file>\n";
        return 2;
    }
    try {
        platform::makeAccessStandIn(args.at(1), args.at(2));
    } catch (const platform::DbError &error) {
        err << "make-access-standin: " << error.description << '\n';
        return 1;
    }
    // A member's file is the member's alone.
    QFile::setPermissions(args.at(2), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return 0;
}
