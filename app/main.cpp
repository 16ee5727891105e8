#include "Application.h"
#include "Automation.h"
#include "DVMainStart.h"
#include "Fonts.h"
#include "Locale.h"
#include "State.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolm-DB"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);
    // The PDF save helper fills our PDF printer's save dialog through this.
    platform::serveWindows();
    // The program ends only by an explicit end (the compaction window's
    // countdown or EndProgram), never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // A refused start (second instance, wrong database version) is an error;
    // a cancelled sign-in is the member's own choice.
    if (!Main())
        return gStartCancelled ? 0 : 1;
    return app.exec();
}
