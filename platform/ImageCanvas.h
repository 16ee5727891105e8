#pragma once

#include "Canvas.h"

#include <QImage>
#include <QPainter>
#include <QSize>

namespace platform {

// A picture box to draw on: its size and DrawWidth count screen pixels, while
// the image underneath holds devicePixelRatio times as many, so that a chart
// strip painted onto a printed sheet stays sharp. Starts white.
class ImageCanvas : public PainterCanvas
{
public:
    explicit ImageCanvas(const QSize &screenPixels, qreal devicePixelRatio = 1.0);
    // Starts as a copy of the picture, at the picture's pixel ratio.
    explicit ImageCanvas(const QImage &picture);
    ~ImageCanvas() override;

    // A screen pixel: 15 twips, 96 per inch.
    double pixelsPerMm() const override { return 96.0 / 25.4; }
    QSizeF areaMm() const override;

    // The picture as drawn so far, at full resolution with its pixel ratio.
    QImage image();

protected:
    QPainter *painter() override;
    // A picture box has no pages.
    bool paintNewPage() override { return false; }
    bool paintEndDoc() override { return false; }

private:
    QSize m_screenSize;
    QImage m_image;
    QPainter m_painter;
};

} // namespace platform
