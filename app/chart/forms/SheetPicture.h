#pragma once

#include "Canvas.h"

#include <QImage>
#include <QWidget>

#include <memory>

// The data-sheet preview's drawing surface: a picture box that keeps what is
// drawn on it (an image canvas of its own size) and shows it. Resizing it
// starts a new, white canvas.
class SheetPicture : public QWidget
{
    Q_OBJECT

public:
    explicit SheetPicture(QWidget *parent = nullptr);
    ~SheetPicture() override;

    platform::Canvas &canvas() { return *m_canvas; }
    // Draws from now on onto another canvas (a recording one in the tests).
    void setCanvas(std::unique_ptr<platform::Canvas> canvas);
    // Gives the surface a size and a fresh canvas of that size, unless a test
    // has put its own canvas in.
    void setSurfaceSize(const QSize &size);
    // The surface as drawn so far; a null image while it draws elsewhere.
    QImage image();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<platform::Canvas> m_canvas;
    bool m_ownCanvas = true;
};
