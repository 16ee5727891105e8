/*
 * Draws the colour sample as a line two pixels wide across the middle of a fixed 24 by 12 pixel
 * widget.
 */
#include "LegendLine.h"

#include "Color.h"

#include <QPainter>

LegendLine::LegendLine(quint32 borderColor, QWidget *parent)
    : QWidget(parent)
    , m_borderColor(borderColor)
{
    setFixedSize(24, 12);
}

void LegendLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(platform::vbColor(m_borderColor), 2));
    painter.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
}
