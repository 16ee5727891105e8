#pragma once

#include <QColor>

namespace platform {

// Colours are kept as Windows colour values &H00BBGGRR throughout the program.
inline QColor vbColor(quint32 bbggrr)
{
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

inline quint32 toVbColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

} // namespace platform
