/*
 * Keeps the state of a Visual Basic style drawing surface (scale, pen, fill, font and current
 * position) and turns its drawing calls into QPainter work. Canvas checks the arguments, passes
 * the drawing on to a paint function and, for text, lines, boxes and circles, moves the current
 * position once that has succeeded. PainterCanvas holds the paint functions: they take positions
 * from the current scale to millimetres through xToMm() and yToMm(), and report failure when
 * painter() gives none. The painter must therefore already count in millimetres, which is what
 * beginInMm() sets up. Measuring and drawing share referenceFont() and fontScale(), so a text
 * takes the room that textWidth() and textHeight() tell.
 */
#include "Canvas.h"

#include "Color.h"
#include "Fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Fonts are measured and drawn at one large pixel size and scaled to the
// size asked for: QFont pixel sizes are whole numbers, far too coarse in
// millimetres, and point sizes under a scaled painter come out wrong.
constexpr int kReferencePixelSize = 1000;

// The device pixel of a canvas that has no device of its own: a 600 dpi printer.
constexpr double kDefaultPixelsPerMm = 600.0 / 25.4;

// Only plain 24-bit colours pass; a value with a higher bit set, such as VB's system colours from
// 0x80000000 up, is refused.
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

// Keeps the current position at the same spot of the sheet while change alters the scale. Both
// coordinates must be read as millimetres before change() runs, as the conversion uses the scale
// in force: 1440 twips are 25.4 mm, which become 1 after a change to inches.
template <typename Change> void Canvas::rebase(Change change)
{
    const double xMm = xToMm(m_currentX);
    const double yMm = yToMm(m_currentY);
    change();
    m_currentX = float(mmToX(xMm));
    m_currentY = float(mmToY(yMm));
}

// vbUser is refused here, since it needs the extents that only setScale() takes. Those of an
// earlier user scale stay stored but count for nothing in a fixed mode, where the origin is 0.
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
    rebase([&] { m_scaleMode = mode; });
    return true;
}

bool Canvas::setScale(float x1, float y1, float x2, float y2)
{
    // Each extent and the area end up as divisors in the conversions, so none may be zero; the
    // finite check also stops NaN and a difference that overflows. Negative extents are allowed:
    // setScale(0, 100, 200, 0) puts y = 100 at the top of the sheet and y = 0 at the bottom.
    const QSizeF area = areaMm();
    if (x1 == x2 || y1 == y2 || !std::isfinite(x2 - x1) || !std::isfinite(y2 - y1) || area.isEmpty())
        return false;
    // The fields change only inside rebase(), after it has read the old position with the old
    // scale.
    rebase([&] {
        m_scaleMode = vbUser;
        m_scaleLeft = x1;
        m_scaleTop = y1;
        m_scaleWidth = x2 - x1;
        m_scaleHeight = y2 - y1;
    });
    return true;
}

float Canvas::scaleLeft() const
{
    return m_scaleMode == vbUser ? m_scaleLeft : 0.0f;
}

float Canvas::scaleTop() const
{
    return m_scaleMode == vbUser ? m_scaleTop : 0.0f;
}

float Canvas::scaleWidth() const
{
    // A fixed mode has no stored extent; it follows from the area, so an upright A4 sheet of 210
    // mm is about 11905.5 twips wide.
    return m_scaleMode == vbUser ? m_scaleWidth : float(areaMm().width() * unitsPerMm(m_scaleMode, Qt::Horizontal));
}

float Canvas::scaleHeight() const
{
    return m_scaleMode == vbUser ? m_scaleHeight : float(areaMm().height() * unitsPerMm(m_scaleMode, Qt::Vertical));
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

// setUpPen() draws 1 to 4 as broken lines and 5 as no line at all; 0 and 6 come out solid.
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

// The name is kept as given; substituteFontName() is applied each time referenceFont() builds the
// font.
bool Canvas::setFontName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    m_fontName = name;
    return true;
}

bool Canvas::setFontSize(float points)
{
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused too.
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

// A user scale keeps its numbers and is spread over the turned sheet: with the base areaMm(), 210
// units across go from 1 unit per millimetre upright to 210 / 297, about 0.71, in landscape.
bool Canvas::setOrientation(int orientation)
{
    if (orientation != vbPRORPortrait && orientation != vbPRORLandscape)
        return false;
    m_orientation = orientation;
    return true;
}

bool Canvas::selectDevice(const QString &name)
{
    if (name.isEmpty())
        return false;
    m_deviceName = name;
    return true;
}

bool Canvas::setCopies(int copies)
{
    if (copies < 1)
        return false;
    m_copies = copies;
    return true;
}

// The pair \r\n stands first in the pattern so that it counts as one break and not two. Empty
// parts are kept: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line, so
// callers can rely on last().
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
    // With kerning, a pair of letters could be narrower than the two apart, and a text printed in
    // pieces through printText() would end elsewhere than the same text printed whole.
    font.setKerning(false);
    return font;
}

// Millimetres per pixel of the reference font, so that its 1000 pixels come out as m_fontSize
// points.
double Canvas::fontScale() const
{
    return double(m_fontSize) * kMmPerPoint / kReferencePixelSize;
}

// The height is ascent plus descent, without leading; paintText() steps from line to line by the
// same measure.
double Canvas::lineHeightMm() const
{
    return QFontMetricsF(referenceFont()).height() * fontScale();
}

// The widest line counts, not the sum of the lines.
float Canvas::textWidth(const QString &text) const
{
    const QFontMetricsF metrics(referenceFont());
    qreal widest = 0;
    for (const QString &line : splitLines(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return float(widest * fontScale() * unitsPerMm(m_scaleMode, Qt::Horizontal));
}

// An empty text is one line high, which printText() uses to get the height of a line. On a user
// scale that runs upwards the result is negative, so adding it to the current position still moves
// down the sheet.
float Canvas::textHeight(const QString &text) const
{
    return float(splitLines(text).size() * lineHeightMm() * unitsPerMm(m_scaleMode, Qt::Vertical));
}

double Canvas::pixelsPerMm() const
{
    return kDefaultPixelsPerMm;
}

QSizeF Canvas::areaMm() const
{
    // An A4 sheet unless a surface knows better.
    return m_orientation == vbPRORLandscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

// The result is signed: a user scale with a negative extent gives a negative factor, which turns
// the direction in each conversion built on it.
double Canvas::unitsPerMm(int mode, Qt::Orientation axis) const
{
    switch (mode) {
    case vbUser:
        // While a fixed mode is in force, vbUser means that mode. The call goes one level deep at
        // most, because m_scaleMode is not vbUser here.
        if (m_scaleMode != vbUser)
            return unitsPerMm(m_scaleMode, axis);
        return axis == Qt::Horizontal ? m_scaleWidth / areaMm().width() : m_scaleHeight / areaMm().height();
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
    // Millimetres land here, and so does a mode that is not known.
    default:
        return 1.0;
    }
}

// Converts a length by way of millimetres, with no regard to the origin of a user scale: 1440
// twips are 25.4 mm and so 72 points.
double Canvas::scaleX(double value, int fromMode, int toMode) const
{
    if (fromMode == toMode)
        return value;
    return value / unitsPerMm(fromMode, Qt::Horizontal) * unitsPerMm(toMode, Qt::Horizontal);
}

double Canvas::scaleY(double value, int fromMode, int toMode) const
{
    if (fromMode == toMode)
        return value;
    return value / unitsPerMm(fromMode, Qt::Vertical) * unitsPerMm(toMode, Qt::Vertical);
}

// A position, unlike a length, has the origin taken off first: with a left edge of 10 and 100
// units across 210 mm, x = 60 lies at 50 / (100 / 210) = 105 mm, the middle.
double Canvas::xToMm(double x) const
{
    return (x - scaleLeft()) / unitsPerMm(m_scaleMode, Qt::Horizontal);
}

double Canvas::yToMm(double y) const
{
    return (y - scaleTop()) / unitsPerMm(m_scaleMode, Qt::Vertical);
}

double Canvas::mmToX(double mm) const
{
    return mm * unitsPerMm(m_scaleMode, Qt::Horizontal) + scaleLeft();
}

double Canvas::mmToY(double mm) const
{
    return mm * unitsPerMm(m_scaleMode, Qt::Vertical) + scaleTop();
}

// For lengths, so no origin is taken off. The sign is kept; paintImage() needs it to mirror a
// picture.
double Canvas::widthToMm(double width) const
{
    return width / unitsPerMm(m_scaleMode, Qt::Horizontal);
}

double Canvas::heightToMm(double height) const
{
    return height / unitsPerMm(m_scaleMode, Qt::Vertical);
}

bool Canvas::printText(const QString &text, bool lineBreak)
{
    // Painting comes first, so a failure leaves the current position where it was.
    if (!drawn(paintText(m_currentX, m_currentY, text)))
        return false;
    const QStringList lines = splitLines(text);
    const float lineHeight = textHeight(QString());
    // With a line break the position goes below the last line, without one it stays level with it:
    // a text of three lines moves m_currentY by three line heights or by two.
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
    // The colour is checked before anything is painted, so a refused call leaves no mark and does
    // not move the position.
    if (!validColor(color) || !drawn(paintLine(x1, y1, x2, y2, color)))
        return false;
    // Like VB's Line, the next relative position is the end point.
    m_currentX = x2;
    m_currentY = y2;
    return true;
}

bool Canvas::box(float x1, float y1, float x2, float y2, quint32 color)
{
    if (!validColor(color) || !drawn(paintBox(x1, y1, x2, y2, color, false)))
        return false;
    m_currentX = x2;
    m_currentY = y2;
    return true;
}

bool Canvas::filledBox(float x1, float y1, float x2, float y2, quint32 color)
{
    if (!validColor(color) || !drawn(paintBox(x1, y1, x2, y2, color, true)))
        return false;
    m_currentX = x2;
    m_currentY = y2;
    return true;
}

bool Canvas::circle(float x, float y, float radius, quint32 color)
{
    // A negative radius passes, as paintCircle() takes its absolute value. The position afterwards
    // is the centre.
    if (!validColor(color) || !std::isfinite(radius) || !drawn(paintCircle(x, y, radius, color)))
        return false;
    m_currentX = x;
    m_currentY = y;
    return true;
}

// Unlike the line and box calls, this leaves the current position alone, and so does polygon().
bool Canvas::paintPicture(const QImage &picture, float x, float y, float width, float height)
{
    // A picture box without a picture cannot be painted from.
    if (picture.isNull())
        return false;
    return drawn(paintImage(picture, x, y, width, height));
}

// The points are pixels of the device, so neither the scale mode nor a user scale touches them.
bool Canvas::polygon(const QPolygon &devicePixels)
{
    // GDI refuses a polygon of fewer than two points.
    if (devicePixels.size() < 2)
        return false;
    return drawn(paintPolygon(devicePixels));
}

bool Canvas::cls()
{
    if (!paintCls())
        return false;
    // Zero in the units of the scale, which under a user scale need not be the top left corner.
    m_currentX = 0.0f;
    m_currentY = 0.0f;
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
    const bool ended = paintEndDoc();
    // The outcome must be worked out before the flag is cleared below. The flag is cleared even
    // when ending failed, so the next document does not count what was drawn in this one.
    m_lastOutcome = endedDocumentOutcome(m_drawnInDocument, ended);
    m_drawnInDocument = false;
    if (!ended)
        return false;
    m_currentX = 0.0f;
    m_currentY = 0.0f;
    return true;
}

Canvas::DocumentOutcome Canvas::endedDocumentOutcome(bool drawn, bool ended) const
{
    // A failure outweighs what was drawn; only a document that ended well is told apart as made or
    // empty.
    if (!ended)
        return DocumentOutcome::Failed;
    return drawn ? DocumentOutcome::Made : DocumentOutcome::Nothing;
}

// ---- PainterCanvas ---------------------------------------------------------

bool PainterCanvas::beginInMm(QPainter &painter, QPaintDevice *device, double devicePerMm)
{
    if (!painter.begin(device))
        return false;
    // From here one painter unit is a millimetre: at 600 dpi devicePerMm is about 23.6, and 25.4
    // mm reach pixel 600.
    painter.scale(devicePerMm, devicePerMm);
    painter.setRenderHint(QPainter::Antialiasing);
    return true;
}

// unitsPerPixel is the size of a device pixel in the painter's present unit: 1 / pixelsPerMm()
// under the millimetre scale, 1 where paintPolygon() has gone back to pixels. A width of 3 at 600
// dpi is 3 * 25.4 / 600 = 0.127 mm.
void PainterCanvas::setUpPen(QPainter &painter, quint32 color, double unitsPerPixel) const
{
    QPen pen(vbColor(color));
    pen.setWidthF(drawWidth() * unitsPerPixel);
    // A flat cap ends a line exactly at its end points, where Qt's default square cap would run on
    // by half the width; the mitre join keeps the corners of a box sharp.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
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
    // Outside the width test above, because this style hides the line at any width.
    if (drawStyle() == 5)
        style = Qt::NoPen;
    pen.setStyle(style);
    painter.setPen(pen);
}

void PainterCanvas::setUpFill(QPainter &painter) const
{
    // The sheets fill solid or not at all; the hatched styles are not used.
    if (fillStyle() == vbFSSolid)
        painter.setBrush(vbColor(fillColor()));
    else
        painter.setBrush(Qt::NoBrush);
}

bool PainterCanvas::paintLine(float x1, float y1, float x2, float y2, quint32 color)
{
    QPainter *p = painter();
    if (!p)
        return false;
    p->save();
    setUpPen(*p, color, 1.0 / pixelsPerMm());
    p->drawLine(QPointF(xToMm(x1), yToMm(y1)), QPointF(xToMm(x2), yToMm(y2)));
    p->restore();
    return true;
}

bool PainterCanvas::paintBox(float x1, float y1, float x2, float y2, quint32 color, bool filled)
{
    QPainter *p = painter();
    if (!p)
        return false;
    // The corners may come in any order, and a scale that runs upwards swaps them as well;
    // normalizing gives the rectangle a positive width and height.
    const QRectF rect = QRectF(QPointF(xToMm(x1), yToMm(y1)), QPointF(xToMm(x2), yToMm(y2))).normalized();
    p->save();
    // The fill goes first so that the frame lies on top of it.
    if (filled)
        p->fillRect(rect, vbColor(color));
    setUpPen(*p, color, 1.0 / pixelsPerMm());
    // A filled box already has its colour, and a brush would let drawRect() cover it with the fill
    // colour. A plain box still takes the canvas's own fill style.
    if (filled)
        p->setBrush(Qt::NoBrush);
    else
        setUpFill(*p);
    p->drawRect(rect);
    p->restore();
    return true;
}

// The radius is read on the horizontal scale alone: with 200 units across 210 mm, a radius of 10
// is 10.5 mm in both directions, whatever the vertical units are.
bool PainterCanvas::paintCircle(float x, float y, float radius, quint32 color)
{
    QPainter *p = painter();
    if (!p)
        return false;
    // Round in millimetres is round on the device: its pixels are square.
    const double r = std::abs(widthToMm(radius));
    p->save();
    setUpPen(*p, color, 1.0 / pixelsPerMm());
    setUpFill(*p);
    p->drawEllipse(QPointF(xToMm(x), yToMm(y)), r, r);
    p->restore();
    return true;
}

bool PainterCanvas::paintImage(const QImage &picture, float x, float y, float width, float height)
{
    QPainter *p = painter();
    if (!p)
        return false;
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    // As PaintPicture, a picture fills whole device pixels; without
    // antialiased edges a stretched fill also stays cheap.
    p->setRenderHint(QPainter::Antialiasing, false);
    // The unit square stretched to the rectangle; negative extents mirror it.
    p->translate(xToMm(x), yToMm(y));
    // Scaling has to follow the move; the other way round, the offset itself would be stretched by
    // the width and height of the picture.
    p->scale(widthToMm(width), heightToMm(height));
    p->drawImage(QRectF(0, 0, 1, 1), picture);
    p->restore();
    return true;
}

bool PainterCanvas::paintPolygon(const QPolygon &devicePixels)
{
    QPainter *p = painter();
    if (!p)
        return false;
    p->save();
    // Undoes the millimetre scale, so that one painter unit is a device pixel, as the points and
    // the pen width below expect.
    p->scale(1.0 / pixelsPerMm(), 1.0 / pixelsPerMm());
    setUpPen(*p, foreColor(), 1.0);
    setUpFill(*p);
    // Odd-even filling leaves parts that the outline encloses twice empty, such as the middle of a
    // five-pointed star drawn in one stroke.
    p->drawPolygon(devicePixels, Qt::OddEvenFill);
    p->restore();
    return true;
}

bool PainterCanvas::paintCls()
{
    QPainter *p = painter();
    if (!p)
        return false;
    // The whole area is painted over in white, measured in millimetres from the corner, so a user
    // scale has no effect on it.
    p->fillRect(QRectF(QPointF(0, 0), areaMm()), Qt::white);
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
    p->translate(xToMm(x), yToMm(y));
    // From here the painter counts in pixels of the reference font, so the metrics below are used
    // as they are.
    p->scale(fontScale(), fontScale());
    p->setFont(font);
    p->setPen(vbColor(foreColor()));
    qreal top = 0;
    for (const QString &line : lines) {
        // Text that is not transparent gets a white ground, only as wide as its own line.
        if (!fontTransparent())
            p->fillRect(QRectF(0, top, metrics.horizontalAdvance(line), metrics.height()), Qt::white);
        // The position given is the top of the text, while drawText() wants the baseline, which
        // lies one ascent lower.
        p->drawText(QPointF(0, top + metrics.ascent()), line);
        top += metrics.height();
    }
    p->restore();
    return true;
}

} // namespace platform
