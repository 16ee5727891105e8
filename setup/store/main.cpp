// Sets a text value in, or removes a key from, one registry store file, so
// the install scripts write the store exactly as the programs read it.
//
//   SetupStore <store file> set <key> <name> <text>
//   SetupStore <store file> delete-key <key>
//
// Exit code 0 when done (removing a missing key is done too), 1 when the
// store could not be written, 2 on bad arguments.

#include "Registry.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using platform::Registry;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fputs("usage: SetupStore <store file> set <key> <name> <text> | delete-key <key>\n", stderr);
        return 2;
    }
    Registry::setHiveFile(Registry::HKEY_LOCAL_MACHINE, args.at(0));
    const QString command = args.at(1);
    const QString key = args.at(2);
    if (command == QLatin1String("set") && args.size() == 5) {
        Registry::Value value;
        value.type = Registry::REG_SZ;
        value.text = args.at(4);
        const bool ok = Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key)
            && Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, args.at(3), value);
        return ok ? 0 : 1;
    }
    if (command == QLatin1String("delete-key") && args.size() == 3) {
        if (!Registry::keyExists(Registry::HKEY_LOCAL_MACHINE, key))
            return 0;
        return Registry::deleteKey(Registry::HKEY_LOCAL_MACHINE, key) ? 0 : 1;
    }
    std::fputs("usage: SetupStore <store file> set <key> <name> <text> | delete-key <key>\n", stderr);
    return 2;
}
