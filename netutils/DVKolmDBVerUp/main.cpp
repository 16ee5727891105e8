#include "Application.h"
#include "DFrmVersionUp.h"
#include "Fonts.h"
#include "Locale.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DVKolmDBVerUp"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);
    auto *window = new DFrmVersionUp;
    if (!window->Form_Load()) {
        delete window;
        return 0;
    }
    // The end button, or closing the window by its title bar, ends the program.
    return app.exec();
}
