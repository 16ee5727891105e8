#include "Canvas.h"

#include "Color.h"
#include "Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace platform {

namespace {

// Fonts are measured and drawn at one large pixel size and scaled to the
// size asked for: QFont pixel sizes are whole numbers, far too coarse in
// millimetres, and point sizes under a scaled painter come out wrong.
constexpr int kReferencePixelSize = 1000;

// The device pixel of a canvas that has no device of its own: a 600 dpi printer.
constexpr double kDefaultPixelsPerMm = 600.0 / 25.4;

bool validColor(quint32 color)
{
    return color <= 0xFFFFFF;
}

} // namespace

Canvas::Canvas()
    // A printer starts in its device's default face, not the sheets' one.
    : m_fontName(QStringLiteral("ＭＳ 明朝"))
{
}

Canvas::~Canvas() = default;

bool Canvas::setScaleMode(int mode)
{
    switch (mode) {
    case vbTwips:
    case vbPoints:
    case vbPixels:
    case vbInches:
    case vbMillimeters:
    case vbCentimeters:
        break;
    default:
        return false;
    }
    m_currentX = float(scaleLength(m_currentX, m_scaleMode, mode));
    m_currentY = float(scaleLength(m_currentY, m_scaleMode, mode));
    m_scaleMode = mode;
    return true;
}

bool Canvas::setForeColor(quint32 color)
{
    if (!validColor(color))
        return false;
    m_foreColor = color;
    return true;
}

bool Canvas::setDrawWidth(int pixels)
{
    if (pixels < 1 || pixels > 32767)
        return false;
    m_drawWidth = pixels;
    return true;
}

bool Canvas::setDrawMode(int mode)
{
    if (mode < 1 || mode > 16)
        return false;
    m_drawMode = mode;
    return true;
}

bool Canvas::setDrawStyle(int style)
{
    if (style < 0 || style > 6)
        return false;
    m_drawStyle = style;
    return true;
}

bool Canvas::setFillColor(quint32 color)
{
    if (!validColor(color))
        return false;
    m_fillColor = color;
    return true;
}

bool Canvas::setFillStyle(int style)
{
    if (style < 0 || style > 7)
        return false;
    m_fillStyle = style;
    return true;
}

bool Canvas::setFontTransparent(bool transparent)
{
    m_fontTransparent = transparent;
    return true;
}

bool Canvas::setFontName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    m_fontName = name;
    return true;
}

bool Canvas::setFontSize(float points)
{
    if (!(points > 0.0f) || points > 2160.0f)
        return false;
    m_fontSize = points;
    return true;
}

bool Canvas::setFontBold(bool bold)
{
    m_fontBold = bold;
    return true;
}

bool Canvas::setCurrentX(float x)
{
    m_currentX = x;
    return true;
}

bool Canvas::setCurrentY(float y)
{
    m_currentY = y;
    return true;
}

bool Canvas::setPaperSize(int size)
{
    if (size < 1)
        return false;
    m_paperSize = size;
    return true;
}

bool Canvas::setOrientation(int orientation)
{
    if (orientation != vbPRORPortrait && orientation != vbPRORLandscape)
        return false;
    m_orientation = orientation;
    return true;
}

bool Canvas::setCopies(int copies)
{
    if (copies < 1)
        return false;
    m_copies = copies;
    return true;
}

QStringList Canvas::splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

QFont Canvas::referenceFont() const
{
    QFont font(substituteFontName(m_fontName));
    font.setPixelSize(kReferencePixelSize);
    font.setBold(m_fontBold);
    // Unhinted outlines scale linearly, so measures are proportional to size.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double Canvas::fontScale() const
{
    return double(m_fontSize) * kMmPerPoint / kReferencePixelSize;
}

double Canvas::lineHeightMm() const
{
    return QFontMetricsF(referenceFont()).height() * fontScale();
}

float Canvas::textWidth(const QString &text) const
{
    const QFontMetricsF metrics(referenceFont());
    qreal widest = 0;
    for (const QString &line : splitLines(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return float(fromMm(widest * fontScale()));
}

float Canvas::textHeight(const QString &text) const
{
    return float(fromMm(splitLines(text).size() * lineHeightMm()));
}

double Canvas::pixelsPerMm() const
{
    return kDefaultPixelsPerMm;
}

double Canvas::scaleLength(double value, int fromMode, int toMode) const
{
    const auto unitsPerMm = [this](int mode) {
        switch (mode) {
        case vbTwips:
            return 1440.0 / 25.4;
        case vbPoints:
            return 72.0 / 25.4;
        case vbPixels:
            return pixelsPerMm();
        case vbInches:
            return 1.0 / 25.4;
        case vbCentimeters:
            return 0.1;
        default:
            return 1.0;
        }
    };
    if (fromMode == toMode)
        return value;
    return value / unitsPerMm(fromMode) * unitsPerMm(toMode);
}

bool Canvas::printText(const QString &text, bool lineBreak)
{
    if (!paintText(m_currentX, m_currentY, text))
        return false;
    const QStringList lines = splitLines(text);
    const float lineHeight = textHeight(QString());
    if (lineBreak) {
        m_currentX = 0.0f;
        m_currentY += lineHeight * float(lines.size());
    } else {
        m_currentX = (lines.size() > 1 ? 0.0f : m_currentX) + textWidth(lines.last());
        m_currentY += lineHeight * float(lines.size() - 1);
    }
    return true;
}

bool Canvas::line(float x1, float y1, float x2, float y2, quint32 color)
{
    if (!validColor(color) || !paintLine(x1, y1, x2, y2, color))
        return false;
    // Like VB's Line, the next relative position is the end point.
    m_currentX = x2;
    m_currentY = y2;
    return true;
}

bool Canvas::newPage()
{
    if (!paintNewPage())
        return false;
    m_currentX = 0.0f;
    m_currentY = 0.0f;
    return true;
}

bool Canvas::endDoc()
{
    if (!paintEndDoc())
        return false;
    m_currentX = 0.0f;
    m_currentY = 0.0f;
    return true;
}

// ---- PainterCanvas ---------------------------------------------------------

void PainterCanvas::setUpPen(QPainter &painter, quint32 color) const
{
    QPen pen(vbColor(color));
    pen.setWidthF(drawWidth() / pixelsPerMm());
    pen.setCapStyle(Qt::FlatCap);
    // As with GDI pens, the broken styles only apply to one-pixel lines.
    Qt::PenStyle style = Qt::SolidLine;
    if (drawWidth() == 1) {
        switch (drawStyle()) {
        case 1:
            style = Qt::DashLine;
            break;
        case 2:
            style = Qt::DotLine;
            break;
        case 3:
            style = Qt::DashDotLine;
            break;
        case 4:
            style = Qt::DashDotDotLine;
            break;
        default:
            break;
        }
    }
    if (drawStyle() == 5)
        style = Qt::NoPen;
    pen.setStyle(style);
    painter.setPen(pen);
}

bool PainterCanvas::paintLine(float x1, float y1, float x2, float y2, quint32 color)
{
    QPainter *p = painter();
    if (!p)
        return false;
    p->save();
    setUpPen(*p, color);
    p->drawLine(QPointF(toMm(x1), toMm(y1)), QPointF(toMm(x2), toMm(y2)));
    p->restore();
    return true;
}

bool PainterCanvas::paintText(float x, float y, const QString &text)
{
    QPainter *p = painter();
    if (!p)
        return false;
    const QFont font = referenceFont();
    const QFontMetricsF metrics(font);
    const QStringList lines = splitLines(text);
    p->save();
    p->translate(toMm(x), toMm(y));
    p->scale(fontScale(), fontScale());
    p->setFont(font);
    p->setPen(vbColor(foreColor()));
    qreal top = 0;
    for (const QString &line : lines) {
        if (!fontTransparent())
            p->fillRect(QRectF(0, top, metrics.horizontalAdvance(line), metrics.height()), Qt::white);
        p->drawText(QPointF(0, top + metrics.ascent()), line);
        top += metrics.height();
    }
    p->restore();
    return true;
}

} // namespace platform
