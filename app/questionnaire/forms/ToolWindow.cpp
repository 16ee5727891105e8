#include "ToolWindow.h"

#include "DFrmImport.h"
#include "DFrmInput.h"
#include "ToolTabs.h"

#include <QApplication>

void InstallToolWindow()
{
    InstallToolTabs();
    DFrmInput::showToolWindow = [](int nTabNo) {
        auto *window = new DFrmImport;
        window->gnTabNo = qint16(nTabNo);
        window->gnInputOK = DFrmInput::toolWindowInputOK;
        window->Show();
    };
    DFrmImport::showEntryWindow = [] {
        // An entry window on screen is brought forward; one that is closing
        // (it went as the tool window came) is not used again.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *entry = qobject_cast<DFrmInput *>(widget);
            if (entry && entry->isVisible()) {
                entry->activateWindow();
                return;
            }
        }
        new DFrmInput; // shows itself as it loads
    };
}
