/*
 * Fills the static hook table of the tool window, which then drives three tabs without knowing
 * their classes. The build hook creates the tab's object on its page, and the other hooks look it
 * up again through of(), so build has to run first.
 */
#include "ToolTabs.h"

#include "DFrmImport.h"

void InstallToolTabs()
{
    auto &hooks = DFrmImport::tabHooks;
    hooks[DFrmImport::TabSubmit].build = [](DFrmImport &window, QWidget *page) { new SubmitTab(window, page); };
    hooks[DFrmImport::TabSubmit].load = [](DFrmImport &window) { SubmitTab::of(window)->Form_Load(); };
    hooks[DFrmImport::TabSubmit].selected = [](DFrmImport &window) { SubmitTab::of(window)->MakeSubmitZipName(); };

    hooks[DFrmImport::TabDataManagement].build = [](DFrmImport &window, QWidget *page) { new DataTab(window, page); };
    hooks[DFrmImport::TabDataManagement].load = [](DFrmImport &window) { DataTab::of(window)->Form_Load(); };
    hooks[DFrmImport::TabDataManagement].selected = [](DFrmImport &window) { DataTab::of(window)->Tab_Selected(); };

    hooks[DFrmImport::TabVersionUp].build = [](DFrmImport &window, QWidget *page) { new VersionUpTab(window, page); };
    // This tab has no load hook: its boxes are filled at each selection.
    hooks[DFrmImport::TabVersionUp].selected = [](DFrmImport &window) { VersionUpTab::of(window)->ShowContactInfo(); };
    hooks[DFrmImport::TabVersionUp].closing = [](DFrmImport &window) { VersionUpTab::of(window)->SaveContactInfo(); };
}
