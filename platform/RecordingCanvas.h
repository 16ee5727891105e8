#pragma once

#include "Canvas.h"

#include <QList>
#include <QPolygon>
#include <QRectF>
#include <QSize>
#include <QVariant>

namespace platform {

// A canvas that draws nothing and writes down what it was asked to draw, with
// the drawing state at that moment, and every setting made on it. Text
// metrics are those of the real stand-in fonts, so layouts come out as they
// print.
class RecordingCanvas : public Canvas
{
public:
    struct Operation
    {
        enum Kind { Text, Line, Box, FilledBox, Circle, Picture, Polygon, Cls, NewPage, EndDoc };
        Kind kind = Text;
        // Scale units: a line or box from (x1, y1) to (x2, y2); a text's box
        // from its top-left corner (x1, y1) to (x1 + width, y1 + height); a
        // circle's centre (x1, y1) and its radius; a picture's rectangle from
        // (x1, y1) to (x1 + width, y1 + height), the extents as given.
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        float radius = 0;
        // Where it lands on the drawing area, in millimetres (normalised).
        QRectF mm;
        QString text;
        QPolygon points; // a polygon's device pixels
        QSize pictureSize;
        bool mirrored = false; // a picture painted with a negative width
        bool flipped = false; // ... with a negative height
        quint32 color = 0; // a line's, box's or circle's colour, a text's or polygon's fore colour
        quint32 fillColor = 0;
        int fillStyle = 1;
        QString fontName;
        float fontSize = 0;
        bool fontBold = false;
        bool fontTransparent = true;
        int drawWidth = 1;
        int drawStyle = 0;
        int drawMode = 0;
        int scaleMode = 0;
    };

    // One setter call: the property's VB name, the value asked for and
    // whether the canvas took it.
    struct Setting
    {
        QString name;
        QVariant value;
        bool accepted = false;
    };

    QList<Operation> operations;
    QList<Setting> settings;
    // Settings (by VB name, e.g. "FontName"; "Device" for selectDevice) and drawings ("Print", "Line",
    // "Box", "FilledBox", "Circle", "PaintPicture", "Polygon", "Cls") this
    // canvas refuses (returns false) or fails on with an exception, to test
    // callers' recovery.
    QStringList refused;
    // The next endDoc comes to Cancelled, as a declined save dialog does.
    bool cancelDocument = false;
    QStringList throwing;
    // The surface: device pixels per millimetre and the drawing area.
    double devicePixelsPerMm = 600.0 / 25.4;
    QSizeF area {210.0, 297.0};

    double pixelsPerMm() const override { return devicePixelsPerMm; }
    QSizeF areaMm() const override { return area; }

    QList<Operation> texts() const { return ofKind(Operation::Text); }
    QList<Operation> lines() const { return ofKind(Operation::Line); }
    QList<Operation> ofKind(Operation::Kind kind) const;
    void clear();

    bool setScaleMode(int mode) override;
    bool setScale(float x1, float y1, float x2, float y2) override;
    bool setForeColor(quint32 color) override;
    bool setDrawWidth(int pixels) override;
    bool setDrawMode(int mode) override;
    bool setDrawStyle(int style) override;
    bool setFillColor(quint32 color) override;
    bool setFillStyle(int style) override;
    bool setFontTransparent(bool transparent) override;
    bool setFontName(const QString &name) override;
    bool setFontSize(float points) override;
    bool setFontBold(bool bold) override;
    bool setCurrentX(float x) override;
    bool setCurrentY(float y) override;
    bool setPaperSize(int size) override;
    bool setOrientation(int orientation) override;
    bool setCopies(int copies) override;
    bool selectDevice(const QString &name) override;

protected:
    bool paintText(float x, float y, const QString &text) override;
    bool paintLine(float x1, float y1, float x2, float y2, quint32 color) override;
    bool paintBox(float x1, float y1, float x2, float y2, quint32 color, bool filled) override;
    bool paintCircle(float x, float y, float radius, quint32 color) override;
    bool paintImage(const QImage &picture, float x, float y, float width, float height) override;
    bool paintPolygon(const QPolygon &devicePixels) override;
    bool paintCls() override;
    bool paintNewPage() override;
    bool paintEndDoc() override;
    DocumentOutcome endedDocumentOutcome(bool drawn, bool ended) const override;

private:
    Operation current(Operation::Kind kind) const;
    // Whether the drawing by that VB name may go ahead (throws when asked to).
    bool drawingAllowed(const char *name) const;
    // The current state with the corners (x1, y1), (x2, y2) and where they land.
    Operation spanning(Operation::Kind kind, float x1, float y1, float x2, float y2) const;
    template <typename Apply> bool record(const char *name, const QVariant &value, Apply apply);
};

} // namespace platform
