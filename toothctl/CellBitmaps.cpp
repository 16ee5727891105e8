/*
 * Draws the control's small bitmaps in code and hands them out by id. It also scales images so
 * that dark strokes survive being shrunk, which plain pixel skipping would not ensure.
 */
#include "CellBitmaps.h"

#include <QPainter>

namespace CellBitmaps {

namespace {

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage makeCheck()
{
    QImage image = blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QPoint stroke[] = {{6, 16}, {13, 24}, {26, 7}};
    p.drawPolyline(stroke, 3);
    return image;
}

QImage makeDash()
{
    QImage image = blank(32, 32);
    QPainter p(&image);
    // Covers columns 10 to 21 and rows 15 and 16, which centres the dash in the 32 by 32 picture.
    p.fillRect(QRect(10, 15, 12, 2), Qt::black);
    return image;
}

QImage makeTint()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(128, 255, 255));
    return image;
}

// A tiny tooth cell: the six-site grid with one bleeding site.
QImage makeToolbox()
{
    QImage image = blank(16, 15);
    QPainter p(&image);
    // Fills the inside of the top middle cell, between the grid lines at columns 5 and 10.
    p.fillRect(QRect(6, 2, 4, 5), QColor(255, 0, 0));
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 14);
    p.drawLine(0, 7, 15, 7);
    p.drawLine(5, 0, 5, 14);
    p.drawLine(10, 0, 10, 14);
    return image;
}

} // namespace

QImage bitmap(int id)
{
    // Built on the first call and shared afterwards; returning a QImage copies no pixels until
    // someone changes it.
    static const QImage check = makeCheck();
    static const QImage dash = makeDash();
    static const QImage tint = makeTint();
    static const QImage toolbox = makeToolbox();
    switch (id) {
    case IDB_TOOLBOX:
        return toolbox;
    case IDB_CHECK:
        return check;
    case IDB_DASH:
        return dash;
    case IDB_TINT:
        return tint;
    default:
        return {};
    }
}

// Combines the source pixels behind each target pixel with a bitwise AND, so one black pixel among
// white ones makes the result black. A null source or empty size gives a null image.
QImage stretchBlackOnWhite(const QImage &src, const QSize &size)
{
    if (src.isNull() || size.isEmpty())
        return {};
    const QImage in = src.convertToFormat(QImage::Format_RGB32);
    QImage out(size, QImage::Format_RGB32);
    const int sw = in.width();
    const int sh = in.height();
    const int dw = size.width();
    const int dh = size.height();
    for (int y = 0; y < dh; ++y) {
        const int y0 = y * sh / dh;
        // When enlarging, both bounds can fall on the same row, and qMax still keeps one. From 32
        // to 10 rows, target row 1 covers source rows 3 to 5.
        const int y1 = qMax(y0 + 1, (y + 1) * sh / dh);
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const int x0 = x * sw / dw;
            const int x1 = qMax(x0 + 1, (x + 1) * sw / dw);
            // All bits set is the neutral start for AND and leaves the first source pixel
            // unchanged.
            QRgb pixel = 0xFFFFFFFFu;
            for (int sy = y0; sy < y1; ++sy) {
                const auto *srcLine = reinterpret_cast<const QRgb *>(in.constScanLine(sy));
                for (int sx = x0; sx < x1; ++sx)
                    pixel &= srcLine[sx];
            }
            line[x] = pixel;
        }
    }
    return out;
}

} // namespace CellBitmaps
