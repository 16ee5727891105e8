#include "Application.h"
#include "Automation.h"
#include "Fonts.h"
#include "Locale.h"
#include "ProgramFolder.h"
#include "Registry.h"
#include "Reinstaller.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Setup_DVKolmDB_V1_Uninstall"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);

    // The installed suite's store and windows belong to its program folder,
    // wherever the reinstaller itself was started from.
    const QString installFolder = reinstall::InstallFolder();
    platform::Registry::setHiveFile(
        platform::Registry::HKEY_LOCAL_MACHINE, reinstall::InstalledStoreFile(installFolder));
    platform::AutomationClient windows(installFolder);
    reinstall::SystemProcessRunner processes;
    reinstall::Reinstaller reinstaller {installFolder, platform::programFolder(), windows, processes};
    reinstaller.Main();
    return 0;
}
