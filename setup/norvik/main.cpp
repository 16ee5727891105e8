#include "Application.h"
#include "Fonts.h"
#include "Locale.h"
#include "NorvikStart.h"
#include "Registry.h"
#include "SysFileCopier.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvik"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);

    // The installed suite's store: the sibling product's path is read there
    // and the components register there, wherever the copier was started from.
    const QString installFolder = norvik::InstallFolder();
    platform::Registry::setHiveFile(platform::Registry::HKEY_LOCAL_MACHINE, norvik::InstalledStoreFile(installFolder));
    norvik::LibraryRegistrar registrar;
    norvik::Start(installFolder, registrar);
    return 0;
}
