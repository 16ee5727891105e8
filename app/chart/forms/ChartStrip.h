#pragma once

#include "Canvas.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <memory>

// One chart strip: a picture box that keeps what is drawn on it (an image
// canvas in the strip's user scale, 640 units across and 200 down from the
// top edge given) and shows it; nothing is drawn again on a paint event.
class ChartStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr float kScaleWidth = 640.0f;
    static constexpr float kScaleHeight = 200.0f;
    // On screen 8175 x 1425 twips.
    static constexpr int kScreenWidth = 545;
    static constexpr int kScreenHeight = 95;
    // The image holds twice the screen pixels, so a printed strip stays sharp.
    static constexpr qreal kPixelRatio = 2.0;

    ChartStrip(float scaleTop, QWidget *parent = nullptr);
    ~ChartStrip() override;

    float scaleTop() const { return m_scaleTop; }
    platform::Canvas &canvas() { return *m_canvas; }
    // Draws from now on onto another canvas (a recording one in the tests),
    // set to the strip's scale.
    void setCanvas(std::unique_ptr<platform::Canvas> canvas);
    // The strip as drawn so far; a null image while it draws elsewhere.
    QImage image();
    // Keeps the canvas drawn on so far aside, untouched, and draws from now
    // on onto a copy of the picture it shows (white when it shows none),
    // until putBackCanvas gives the strip its own canvas again as it was.
    // For drawings that must not stay on the strip.
    void setCanvasAside();
    void putBackCanvas();
    bool hasCanvasAside() const { return m_aside != nullptr; }

    QSize sizeHint() const override { return QSize(kScreenWidth, kScreenHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_scaleTop;
    std::unique_ptr<platform::Canvas> m_canvas;
    std::unique_ptr<platform::Canvas> m_aside;
};

// Sets the strips' canvases aside for as long as it lives: whatever is drawn
// on them meanwhile (a print job repaints parts of the charts, the blank
// form draws blank ones) shows during the job and is gone when it ends,
// however it ends, so the strips show exactly what they showed before. A
// strip already set aside stays with the keeper that set it aside.
class StripsAside
{
public:
    explicit StripsAside(const std::array<ChartStrip *, 8> &strips);
    ~StripsAside();

    StripsAside(const StripsAside &) = delete;
    StripsAside &operator=(const StripsAside &) = delete;

private:
    std::array<ChartStrip *, 8> m_strips {};
};

// Paints the picture stretched into tooth column c of a strip (40 units wide)
// between yTop and yBottom, mirrored left to right or turned upside down by a
// negative extent. False when the canvas could not paint it.
bool PaintStripColumn(
    platform::Canvas &canvas, const QImage &picture, int c, float yTop, float yBottom, bool mirrored, bool upsideDown);
