#include "ImageCanvas.h"

namespace platform {

ImageCanvas::ImageCanvas(const QSize &screenPixels, qreal devicePixelRatio)
    : m_screenSize(screenPixels.expandedTo(QSize(1, 1)))
    , m_image(m_screenSize * devicePixelRatio, QImage::Format_RGB32)
{
    m_image.setDevicePixelRatio(devicePixelRatio);
    m_image.fill(Qt::white);
}

ImageCanvas::ImageCanvas(const QImage &picture)
    : m_screenSize(picture.deviceIndependentSize().toSize().expandedTo(QSize(1, 1)))
    , m_image(picture.convertToFormat(QImage::Format_RGB32))
{
    if (m_image.isNull()) {
        m_image = QImage(m_screenSize, QImage::Format_RGB32);
        m_image.fill(Qt::white);
        return;
    }
    m_image.setDevicePixelRatio(picture.devicePixelRatio());
}

ImageCanvas::~ImageCanvas()
{
    if (m_painter.isActive())
        m_painter.end();
}

QSizeF ImageCanvas::areaMm() const
{
    return QSizeF(m_screenSize) / pixelsPerMm();
}

QImage ImageCanvas::image()
{
    // The painter writes into the image's own pixels; end it before handing
    // out a copy that must not change under the next drawing.
    if (m_painter.isActive())
        m_painter.end();
    return m_image;
}

QPainter *ImageCanvas::painter()
{
    if (m_painter.isActive())
        return &m_painter;
    // The painter already counts screen pixels (the image's pixel ratio).
    return beginInMm(m_painter, &m_image, pixelsPerMm()) ? &m_painter : nullptr;
}

} // namespace platform
