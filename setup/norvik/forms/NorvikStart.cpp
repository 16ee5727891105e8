/*
 * Refuses root, resolves source and target from the store, stops when CheckFolder rejects the
 * source, then copies file after file, handling events in between so the progress window stays
 * live.
 */
#include "NorvikStart.h"

#include "Clock.h"
#include "DFrmMessage.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SysFileCopier.h"

#include <QDir>

namespace norvik {

bool Start(const QString &installFolder, ComponentRegistrar &registrar, uint effectiveUser)
{
    if (effectiveUser == 0) {
        platform::msgBox(QStringLiteral("Norvik は管理者 (root) としては実行できません。\r\n\r\n"
                                        "プログラムフォルダの所有者のアカウントで起動してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
        return false;
    }
    const QString source = SourceFolder(SiblingInstallPath());
    const QString target = TargetFolder(installFolder);
    if (!CheckFolder(source))
        return false;

    DFrmMessage form;
    form.Form_Load();
    form.show();
    platform::doEvents();
    const QStringList names = QDir(source).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        // CopySysFile also returns false for a plain file that was copied but not registered, so
        // its result does not end the loop.
        CopySysFile(platform::joinPath(source, name), target, registrar);
        platform::doEvents();
    }
    form.close();
    return true;
}

} // namespace norvik
