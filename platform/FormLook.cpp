#include "FormLook.h"

#include "Color.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QWidget>

quint32 gFormBackColor = 0xF8ECF9;

namespace {

QRect screenArea(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void applyBackColor(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, platform::vbColor(gFormBackColor));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace

QString GetComputerNameText()
{
    QString name = QSysInfo::machineHostName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name.left(255);
}

int SetTopMost(QWidget *window)
{
    if (!window)
        return 0;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible)
        window->show();
    return 1;
}

void CenterForm(QWidget *window)
{
    const QRect area = screenArea(window);
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
    applyBackColor(window);
}

void PlaceFormTop(QWidget *window)
{
    const QRect area = screenArea(window);
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top());
    applyBackColor(window);
}
