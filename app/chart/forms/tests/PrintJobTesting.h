#pragma once

// What the tests of the window's print jobs set up once and put back after
// each case.

#include "DFrmChartDR.h"
#include "DFrmMessageS.h"
#include "DFrmPlayWave.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "Printers.h"
#include "Prompt.h"
#include "State.h"

#include <QCoreApplication>
#include <QPointer>

namespace charttest {

// The fonts and the lookup tables of tooth names, pictures and furcation
// kinds, as the start-up builds them.
inline void initPrintTables()
{
    platform::installFontSubstitutions();
    InitToothNames();
    InitToothImageNames();
    InitFurcationKinds();
}

// Closes the window and puts back what its jobs changed: the timed message,
// the voice player, a document left open, the save helper, the program's
// title and the connections (the record objects are the caller's).
inline void endPrintJobWindow(QPointer<DFrmChartDR> &chart,
    const std::function<bool(const QString &, const QStringList &)> &realStart)
{
    if (chart)
        chart->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DFrmMessageS::Unload();
    DFrmPlayWave::Unload();
    platform::printer().endDoc();
    DFrmChartDR::startSaveHelper = realStart;
    platform::setAppTitle(QString());
    resetSlots();
}

} // namespace charttest
