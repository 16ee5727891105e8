#include "CToothButtonPropPage.h"

#include "MolvexModule.h"

#include "Fonts.h"

#include <QFontMetrics>

CToothButtonPropPage::CToothButtonPropPage(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("General"));
    // 115 x 28 dialog units of a 9-point "ＭＳ Ｐゴシック" page: a unit is a
    // quarter of the average character width across and an eighth of the
    // line height down.
    QFont font(platform::substituteFontName(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPointSize(9);
    setFont(font);
    const QFontMetrics metrics(font);
    setFixedSize(115 * metrics.averageCharWidth() / 4, 28 * metrics.height() / 8);
    molvex::moduleObjectCreated();
}

CToothButtonPropPage::~CToothButtonPropPage()
{
    molvex::moduleObjectDestroyed();
}

QString CToothButtonPropPage::typeName()
{
    return QStringLiteral("Molvex Property Page");
}
