/*
 * Turns drawing calls into lists that a test can read back. Each setter goes through record, which
 * consults the throwing and refused lists, passes the value on to Canvas and logs the attempt in
 * settings, so Canvas still holds the real drawing state. The paint functions consult the same
 * lists through drawingAllowed, paintNewPage excepted, then copy that state with current or
 * spanning and append the result to operations. Since an entry is a copy, a setter called later
 * does not change what was recorded earlier.
 */
#include "RecordingCanvas.h"

#include <QImage>
#include <QPolygonF>

#include <cmath>
#include <stdexcept>

namespace platform {

// Gives copies in the order they were drawn; the list is empty when nothing of that kind was
// drawn.
QList<RecordingCanvas::Operation> RecordingCanvas::ofKind(Operation::Kind kind) const
{
    QList<Operation> found;
    for (const Operation &operation : operations) {
        if (operation.kind == kind)
            found.append(operation);
    }
    return found;
}

// Empties the two logs only. The refused and throwing lists, cancelDocument and the state held by
// Canvas (font, scale, colours) stay, so drawing after a clear goes on with the same settings.
void RecordingCanvas::clear()
{
    operations.clear();
    settings.clear();
}

// The common path of the setters. A name in both lists throws, because throwing is looked at
// first.
template <typename Apply> bool RecordingCanvas::record(const char *name, const QVariant &value, Apply apply)
{
    const QString key = QString::fromLatin1(name);
    if (throwing.contains(key)) {
        // Logged before the throw, so that the failed attempt shows in settings as not accepted.
        settings.append({key, value, false});
        throw std::runtime_error("canvas setting failed");
    }
    // A refused name stops before apply runs, so Canvas keeps its former value. The result is also
    // false when Canvas itself turns the value down.
    const bool accepted = !refused.contains(key) && apply();
    settings.append({key, value, accepted});
    return accepted;
}

bool RecordingCanvas::setScaleMode(int mode)
{
    return record("ScaleMode", mode, [&] { return Canvas::setScaleMode(mode); });
}

bool RecordingCanvas::setScale(float x1, float y1, float x2, float y2)
{
    // The four corners make one setting, a list in the order x1, y1, x2, y2.
    return record("Scale", QVariantList {x1, y1, x2, y2}, [&] { return Canvas::setScale(x1, y1, x2, y2); });
}

bool RecordingCanvas::setForeColor(quint32 color)
{
    return record("ForeColor", color, [&] { return Canvas::setForeColor(color); });
}

bool RecordingCanvas::setDrawWidth(int pixels)
{
    return record("DrawWidth", pixels, [&] { return Canvas::setDrawWidth(pixels); });
}

bool RecordingCanvas::setDrawMode(int mode)
{
    return record("DrawMode", mode, [&] { return Canvas::setDrawMode(mode); });
}

bool RecordingCanvas::setDrawStyle(int style)
{
    return record("DrawStyle", style, [&] { return Canvas::setDrawStyle(style); });
}

bool RecordingCanvas::setFillColor(quint32 color)
{
    return record("FillColor", color, [&] { return Canvas::setFillColor(color); });
}

bool RecordingCanvas::setFillStyle(int style)
{
    return record("FillStyle", style, [&] { return Canvas::setFillStyle(style); });
}

bool RecordingCanvas::setFontTransparent(bool transparent)
{
    return record("FontTransparent", transparent, [&] { return Canvas::setFontTransparent(transparent); });
}

bool RecordingCanvas::setFontName(const QString &name)
{
    return record("FontName", name, [&] { return Canvas::setFontName(name); });
}

bool RecordingCanvas::setFontSize(float points)
{
    return record("FontSize", points, [&] { return Canvas::setFontSize(points); });
}

bool RecordingCanvas::setFontBold(bool bold)
{
    return record("FontBold", bold, [&] { return Canvas::setFontBold(bold); });
}

bool RecordingCanvas::setCurrentX(float x)
{
    return record("CurrentX", x, [&] { return Canvas::setCurrentX(x); });
}

bool RecordingCanvas::setCurrentY(float y)
{
    return record("CurrentY", y, [&] { return Canvas::setCurrentY(y); });
}

bool RecordingCanvas::setPaperSize(int size)
{
    return record("PaperSize", size, [&] { return Canvas::setPaperSize(size); });
}

bool RecordingCanvas::setOrientation(int orientation)
{
    return record("Orientation", orientation, [&] { return Canvas::setOrientation(orientation); });
}

bool RecordingCanvas::setCopies(int copies)
{
    return record("Copies", copies, [&] { return Canvas::setCopies(copies); });
}

bool RecordingCanvas::selectDevice(const QString &name)
{
    return record("Device", name, [&] { return Canvas::selectDevice(name); });
}

// Copies the state only: coordinates, mm, text and points keep their defaults for the caller to
// fill in. The colour starts as the fore colour, which paintText and paintPolygon leave alone and
// paintLine, paintBox and paintCircle replace.
RecordingCanvas::Operation RecordingCanvas::current(Operation::Kind kind) const
{
    Operation operation;
    operation.kind = kind;
    operation.color = foreColor();
    operation.fontName = fontName();
    operation.fontSize = fontSize();
    operation.fontBold = fontBold();
    operation.fontTransparent = fontTransparent();
    operation.drawWidth = drawWidth();
    operation.drawStyle = drawStyle();
    operation.drawMode = drawMode();
    operation.scaleMode = scaleMode();
    operation.fillColor = fillColor();
    operation.fillStyle = fillStyle();
    return operation;
}

// Unlike record, this logs nothing: a drawing that is refused or that throws leaves no trace in
// operations.
bool RecordingCanvas::drawingAllowed(const char *name) const
{
    const QString key = QString::fromLatin1(name);
    if (throwing.contains(key))
        throw std::runtime_error("canvas drawing failed");
    return !refused.contains(key);
}

RecordingCanvas::Operation RecordingCanvas::spanning(Operation::Kind kind, float x1, float y1, float x2, float y2) const
{
    Operation operation = current(kind);
    operation.x1 = x1;
    operation.y1 = y1;
    operation.x2 = x2;
    operation.y2 = y2;
    // Only mm is put in order; x1 to y2 stay as given. Corners that land at (50, 20) and (10, 30)
    // mm give a rectangle with left 10, top 20, width 40 and height 10.
    operation.mm = QRectF(QPointF(xToMm(x1), yToMm(y1)), QPointF(xToMm(x2), yToMm(y2))).normalized();
    return operation;
}

bool RecordingCanvas::paintText(float x, float y, const QString &text)
{
    if (!drawingAllowed("Print"))
        return false;
    // The far corner is measured with the font in force now, so the font must be set before the
    // text is painted.
    Operation operation = spanning(Operation::Text, x, y, x + textWidth(text), y + textHeight(text));
    operation.text = text;
    operations.append(operation);
    return true;
}

bool RecordingCanvas::paintLine(float x1, float y1, float x2, float y2, quint32 color)
{
    if (!drawingAllowed("Line"))
        return false;
    Operation operation = spanning(Operation::Line, x1, y1, x2, y2);
    operation.color = color;
    operations.append(operation);
    return true;
}

bool RecordingCanvas::paintBox(float x1, float y1, float x2, float y2, quint32 color, bool filled)
{
    // The name and the kind both follow the filled flag, so refusing "Box" still lets filled boxes
    // through.
    if (!drawingAllowed(filled ? "FilledBox" : "Box"))
        return false;
    Operation operation = spanning(filled ? Operation::FilledBox : Operation::Box, x1, y1, x2, y2);
    operation.color = color;
    operations.append(operation);
    return true;
}

bool RecordingCanvas::paintCircle(float x, float y, float radius, quint32 color)
{
    if (!drawingAllowed("Circle"))
        return false;
    // A circle has a centre and no second corner, so x2 and y2 stay 0 and the extent is worked out
    // below.
    Operation operation = current(Operation::Circle);
    operation.x1 = x;
    operation.y1 = y;
    operation.radius = radius;
    operation.color = color;
    // Round on the device: the radius in millimetres along both axes.
    const double r = std::abs(widthToMm(radius));
    const QPointF centre(xToMm(x), yToMm(y));
    // With the centre at (100, 50) mm and r = 20 this spans (80, 30) to (120, 70). The absolute
    // value taken above keeps the rectangle from turning inside out.
    operation.mm = QRectF(centre - QPointF(r, r), centre + QPointF(r, r));
    operations.append(operation);
    return true;
}

bool RecordingCanvas::paintImage(const QImage &picture, float x, float y, float width, float height)
{
    if (!drawingAllowed("PaintPicture"))
        return false;
    Operation operation = spanning(Operation::Picture, x, y, x + width, y + height);
    operation.pictureSize = picture.size();
    // The sign is that of the extent after conversion to millimetres. spanning has normalised mm,
    // which no longer tells the direction, so these two flags keep it.
    operation.mirrored = widthToMm(width) < 0;
    operation.flipped = heightToMm(height) < 0;
    operations.append(operation);
    return true;
}

bool RecordingCanvas::paintPolygon(const QPolygon &devicePixels)
{
    if (!drawingAllowed("Polygon"))
        return false;
    Operation operation = current(Operation::Polygon);
    operation.points = devicePixels;
    // Measured on a QPolygonF because the integer QPolygon counts both edge pixels: points from 50
    // to 250 span 200 here, but 201 there.
    const QRectF pixels = QPolygonF(devicePixels).boundingRect();
    const double perMm = pixelsPerMm();
    // The points are device pixels already, so they are divided by the resolution and do not pass
    // through the scale. At 10 pixels per millimetre, a left edge of 50 and a width of 200 become
    // 5 and 20 mm.
    operation.mm = QRectF(pixels.left() / perMm, pixels.top() / perMm, pixels.width() / perMm, pixels.height() / perMm);
    operations.append(operation);
    return true;
}

bool RecordingCanvas::paintCls()
{
    if (!drawingAllowed("Cls"))
        return false;
    operations.append(current(Operation::Cls));
    return true;
}

// Asks no list, so a page break is recorded and succeeds whatever refused and throwing hold.
bool RecordingCanvas::paintNewPage()
{
    operations.append(current(Operation::NewPage));
    return true;
}

bool RecordingCanvas::paintEndDoc()
{
    if (!drawingAllowed("EndDoc"))
        return false;
    operations.append(current(Operation::EndDoc));
    return true;
}

// The flag outranks both arguments. It is only read here, so it stays in force until the test sets
// it back.
Canvas::DocumentOutcome RecordingCanvas::endedDocumentOutcome(bool drawn, bool ended) const
{
    if (cancelDocument)
        return DocumentOutcome::Cancelled;
    return Canvas::endedDocumentOutcome(drawn, ended);
}

} // namespace platform
