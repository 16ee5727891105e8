/*
 * Starts the Qt application, then makes one run of the save-dialog helper with the arguments after
 * the program name; the run's counts are dropped.
 */
#include "Application.h"
#include "Automation.h"
#include "Fonts.h"
#include "Locale.h"
#include "PdfSaveHelper.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrenloSetPDF"));
    platform::installFontSubstitutions();
    platform::installJapaneseUi(app);
    platform::AutomationClient windows;
    pdfsave::run(QApplication::arguments().mid(1), windows);
    return 0;
}
