/*
 * Keeps the face colour twice: as a number to read back and in the palette for painting.
 */
#include "ColorfulButton.h"

#include "Color.h"

ColorfulButton::ColorfulButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    m_backColor = platform::toVbColor(palette().color(QPalette::Button));
}

void ColorfulButton::setBackColor(quint32 bbggrr)
{
    // Drops the top byte: 0x12FF8080 becomes 0xFF8080.
    m_backColor = bbggrr & 0xFFFFFF;
    QPalette p = palette();
    p.setColor(QPalette::Button, platform::vbColor(m_backColor));
    setPalette(p);
}
