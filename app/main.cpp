#include "DVMainStart.h"
#include "Fonts.h"
#include "Locale.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolm-DB"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);
    // The program ends only by an explicit end (the compaction window's
    // countdown or EndProgram), never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!Main())
        return 0;
    return app.exec();
}
