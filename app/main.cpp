#include "Fonts.h"
#include "State.h"
#include "Color.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolm-DB"));
    platform::installFontSubstitutions();

    // Stands in for the examination entry window until it is built.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kolm-DB"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, platform::vbColor(gFormBackColor));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("Kolm-DB"), &window);
    label->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 14));
    layout->addWidget(label);
    window.resize(480, 200);
    window.show();
    return app.exec();
}
