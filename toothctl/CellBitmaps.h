#pragma once

#include <QImage>
#include <QSize>

// The pictures a tooth cell copies onto itself, drawn here rather than loaded,
// under the resource numbers the cell's painters use.
namespace CellBitmaps {

enum BitmapId {
    IDB_TOOLBOX = 1, // 16 x 15, the picture a form designer shows for the control
    IDB_CHECK = 203, // 32 x 32, a black check mark on white
    IDB_DASH = 204, // 32 x 32, a short black dash on white
    IDB_TINT = 205, // 32 x 32, solid RGB 128, 255, 255
};

// The bitmap of a resource number; a null image for any other number.
QImage bitmap(int id);

// Stretches src to size the way a black-on-white stretch does: where several
// source pixels fall on one target pixel their colours are ANDed, so thin
// black strokes survive shrinking; enlarging repeats pixels.
QImage stretchBlackOnWhite(const QImage &src, const QSize &size);

} // namespace CellBitmaps
