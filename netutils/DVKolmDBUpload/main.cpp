#include "Application.h"
#include "DFrmUploadDB.h"
#include "Fonts.h"
#include "Locale.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DVKolmDBUpload"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);
    auto *window = new DFrmUploadDB;
    if (!window->Form_Load()) {
        delete window;
        return 0;
    }
    window->show();
    // Closing the window, by its end button or its title bar, ends the program.
    return app.exec();
}
