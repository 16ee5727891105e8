#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes an 8-bit indexed picture as a GIF89a file. Qt reads GIF but cannot
// write it; the chart's tooth pictures are GIF files, so the build writes
// them with this.
namespace gif {

// The encoded file of an image in QImage::Format_Indexed8 with at most 256
// colours; an empty array for any other image.
QByteArray encode(const QImage &indexed);
bool write(const QImage &indexed, const QString &fileName);

} // namespace gif
