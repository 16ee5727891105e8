/*
 * Keeps a strip's drawing in a canvas and copies its image to the screen on paint. Drawing code
 * works on canvas(), while StripsAside lends the strips a temporary copy through setCanvasAside
 * and putBackCanvas. The strips must outlive that keeper, since it holds plain pointers to them.
 */
#include "ChartStrip.h"

#include "ImageCanvas.h"

#include <QPainter>

ChartStrip::ChartStrip(float scaleTop, QWidget *parent)
    : QWidget(parent)
    , m_scaleTop(scaleTop)
{
    setFixedSize(kScreenWidth, kScreenHeight);
    setCanvas(std::make_unique<platform::ImageCanvas>(QSize(kScreenWidth, kScreenHeight), kPixelRatio));
}

ChartStrip::~ChartStrip() = default;

// Destroys the canvas held so far unless it was moved away before, so a reference from canvas()
// must not be kept across this call.
void ChartStrip::setCanvas(std::unique_ptr<platform::Canvas> canvas)
{
    m_canvas = std::move(canvas);
    m_canvas->setScale(0.0f, m_scaleTop, kScaleWidth, m_scaleTop + kScaleHeight);
    update();
}

QImage ChartStrip::image()
{
    auto *picture = dynamic_cast<platform::ImageCanvas *>(m_canvas.get());
    return picture ? picture->image() : QImage();
}

void ChartStrip::setCanvasAside()
{
    // A second call would put the temporary copy in the place of the strip's own canvas, which
    // would be lost.
    if (m_aside)
        return;
    const QImage shown = image();
    auto copy = shown.isNull()
        ? std::make_unique<platform::ImageCanvas>(QSize(kScreenWidth, kScreenHeight), kPixelRatio)
        : std::make_unique<platform::ImageCanvas>(shown);
    m_aside = std::move(m_canvas);
    setCanvas(std::move(copy));
}

void ChartStrip::putBackCanvas()
{
    if (!m_aside)
        return;
    m_canvas = std::move(m_aside);
    update();
}

StripsAside::StripsAside(const std::array<ChartStrip *, 8> &strips)
{
    for (size_t i = 0; i < strips.size(); ++i) {
        ChartStrip *strip = strips[i];
        // Strips skipped here stay null in m_strips, so the destructor puts back only what this
        // keeper set aside.
        if (!strip || strip->hasCanvasAside())
            continue;
        strip->setCanvasAside();
        m_strips[i] = strip;
    }
}

StripsAside::~StripsAside()
{
    for (ChartStrip *strip : m_strips) {
        if (strip)
            strip->putBackCanvas();
    }
}

void ChartStrip::paintEvent(QPaintEvent *)
{
    const QImage shown = image();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), shown);
}

bool PaintStripColumn(
    platform::Canvas &canvas, const QImage &picture, int c, float yTop, float yBottom, bool mirrored, bool upsideDown)
{
    constexpr float kColumnWidth = ChartStrip::kScaleWidth / 16;
    float x = kColumnWidth * float(c);
    float width = kColumnWidth;
    // Column 2 spans 80 to 120; mirrored, it starts at 120 with width -40 and covers the same
    // units.
    if (mirrored) {
        x += kColumnWidth;
        width = -width;
    }
    float y = yTop;
    float height = yBottom - yTop;
    if (upsideDown) {
        y = yBottom;
        height = -height;
    }
    return canvas.paintPicture(picture, x, y, width, height);
}
