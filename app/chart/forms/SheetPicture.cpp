/*
 * Shows the picture of an ImageCanvas as a widget. Once setCanvas has handed in another canvas,
 * setSurfaceSize resizes only the widget and leaves that canvas alone.
 */
#include "SheetPicture.h"

#include "ImageCanvas.h"

#include <QPainter>

SheetPicture::SheetPicture(QWidget *parent)
    : QWidget(parent)
{
    m_canvas = std::make_unique<platform::ImageCanvas>(QSize(1, 1));
}

SheetPicture::~SheetPicture() = default;

void SheetPicture::setCanvas(std::unique_ptr<platform::Canvas> canvas)
{
    m_canvas = std::move(canvas);
    m_ownCanvas = false;
    update();
}

void SheetPicture::setSurfaceSize(const QSize &size)
{
    resize(size);
    // The new canvas drops the earlier drawing, and a reference to the old one is no longer valid.
    if (m_ownCanvas)
        m_canvas = std::make_unique<platform::ImageCanvas>(size.expandedTo(QSize(1, 1)));
    update();
}

QImage SheetPicture::image()
{
    // A canvas of another kind gives a null image, and paintEvent then draws nothing.
    auto *picture = dynamic_cast<platform::ImageCanvas *>(m_canvas.get());
    return picture ? picture->image() : QImage();
}

void SheetPicture::paintEvent(QPaintEvent *)
{
    const QImage shown = image();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(QPoint(0, 0), shown.size()), shown);
}
