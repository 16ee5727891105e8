#pragma once

// What a test that started the main program through Main() takes down
// after it: the windows the run left, the voice player, the instance lock
// and the connections.

#include "DFrmImport.h"
#include "DFrmInput.h"
#include "DFrmPlayWave.h"
#include "DVMainStart.h"
#include "MemberDbFixture.h"

#include <QApplication>

inline void endMainRun()
{
    // An entry window the tool window brought back is the run's too.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<DFrmInput *>(widget) || qobject_cast<DFrmImport *>(widget))
            widget->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DFrmPlayWave::Unload();
    ReleaseInstanceLock();
    resetSlots();
}
