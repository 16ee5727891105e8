#pragma once

#include <QFont>
#include <QPolygon>
#include <QSizeF>
#include <QStringList>
#include <QString>

class QImage;
class QPaintDevice;
class QPainter;

namespace platform {

// The surface the sheets draw on, as VB's Printer object or a picture box
// offers it: a drawing state (scale, colours, line, font, position) and a few
// drawing operations in the current scale unit. Colours are &H00BBGGRR.
//
// Setters return false when the canvas refuses the value (or has no device),
// leaving the state as it was, so a caller can skip that step and go on.
class Canvas
{
public:
    // VB's ScaleMode values.
    enum ScaleMode : int {
        vbUser = 0,
        vbTwips = 1,
        vbPoints = 2,
        vbPixels = 3,
        vbInches = 5,
        vbMillimeters = 6,
        vbCentimeters = 7,
    };
    // VB's DrawMode copy pen: the pen colour replaces what lies below.
    static constexpr int vbCopyPen = 13;
    // DrawStyle and FillStyle values the sheets use.
    static constexpr int vbSolid = 0;
    static constexpr int vbDot = 2;
    static constexpr int vbFSSolid = 0;
    static constexpr int vbFSTransparent = 1;
    // Paper and orientation as the Printer object knows them.
    static constexpr int vbPRPSA4 = 9;
    static constexpr int vbPRORPortrait = 1;
    static constexpr int vbPRORLandscape = 2;

    Canvas();
    virtual ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    int scaleMode() const { return m_scaleMode; }
    quint32 foreColor() const { return m_foreColor; }
    int drawWidth() const { return m_drawWidth; }
    int drawMode() const { return m_drawMode; }
    int drawStyle() const { return m_drawStyle; }
    quint32 fillColor() const { return m_fillColor; }
    int fillStyle() const { return m_fillStyle; }
    bool fontTransparent() const { return m_fontTransparent; }
    QString fontName() const { return m_fontName; }
    float fontSize() const { return m_fontSize; }
    bool fontBold() const { return m_fontBold; }
    float currentX() const { return m_currentX; }
    float currentY() const { return m_currentY; }
    int paperSize() const { return m_paperSize; }
    int orientation() const { return m_orientation; }
    int copies() const { return m_copies; }
    virtual QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name) { m_deviceName = name; }
    // VB's Set Printer: the named printer is the one drawn on from now on,
    // for this run only (the user's default printer stays as it is); false
    // when that printer cannot be had.
    virtual bool selectDevice(const QString &name);

    // Changing the scale keeps the current position where it is on the page.
    // Setting a mode re-bases the scale at the top-left corner of the drawing
    // area and replaces a user scale; the user mode itself comes only with
    // setScale.
    virtual bool setScaleMode(int mode);
    // VB's Scale (x1, y1)-(x2, y2): a user scale whose top-left corner of the
    // drawing area is (x1, y1) and bottom-right (x2, y2). The two axes may
    // differ in their units per millimetre.
    virtual bool setScale(float x1, float y1, float x2, float y2);
    // The drawing area in the current scale (VB's ScaleLeft ... ScaleHeight).
    float scaleLeft() const;
    float scaleTop() const;
    float scaleWidth() const;
    float scaleHeight() const;
    virtual bool setForeColor(quint32 color);
    virtual bool setDrawWidth(int pixels);
    virtual bool setDrawMode(int mode);
    virtual bool setDrawStyle(int style);
    virtual bool setFillColor(quint32 color);
    virtual bool setFillStyle(int style);
    virtual bool setFontTransparent(bool transparent);
    // The Windows face name as the program knows it; drawn with its stand-in.
    virtual bool setFontName(const QString &name);
    virtual bool setFontSize(float points);
    virtual bool setFontBold(bool bold);
    virtual bool setCurrentX(float x);
    virtual bool setCurrentY(float y);
    virtual bool setPaperSize(int size);
    virtual bool setOrientation(int orientation);
    virtual bool setCopies(int copies);

    // Width of the widest line and height of all lines of the text in the
    // current font, in scale units.
    virtual float textWidth(const QString &text) const;
    virtual float textHeight(const QString &text) const;
    // Converts a horizontal (vertical) length between two scale modes (VB's
    // ScaleX/ScaleY); vbUser stands for the canvas's current scale.
    double scaleX(double value, int fromMode, int toMode) const;
    double scaleY(double value, int fromMode, int toMode) const;

    // Draws the text with its top-left corner at the current position. Then,
    // as VB's Print does, the position moves to the start of the next line, or
    // with lineBreak false (Print text;) just past the text.
    virtual bool printText(const QString &text, bool lineBreak = true);
    virtual bool line(float x1, float y1, float x2, float y2, quint32 color);
    // VB's Line ..., B: the outline of the box in the colour; its inside is
    // filled with FillColor only while FillStyle is solid.
    virtual bool box(float x1, float y1, float x2, float y2, quint32 color);
    // VB's Line ..., BF: inside and border in the colour.
    virtual bool filledBox(float x1, float y1, float x2, float y2, quint32 color);
    // VB's Circle: the radius counts in horizontal units and the circle is
    // drawn round on the device whatever the vertical unit; filled with
    // FillColor while FillStyle is solid. The position moves to the centre.
    virtual bool circle(float x, float y, float radius, quint32 color);
    // VB's PaintPicture: the whole picture stretched into the rectangle. A
    // negative width mirrors it (it then extends left of x), a negative
    // height flips it (it extends above y).
    virtual bool paintPicture(const QImage &picture, float x, float y, float width, float height);
    // GDI's Polygon on the canvas's hdc: points in device pixels from the
    // origin of the drawing area, outlined in ForeColor at DrawWidth, filled
    // with FillColor while FillStyle is solid (alternate filling).
    virtual bool polygon(const QPolygon &devicePixels);
    // VB's Cls: clears the drawing area to white; the position returns to 0, 0.
    virtual bool cls();
    // Ends the page; the position returns to the top-left corner.
    virtual bool newPage();
    // Ends the document, if one is open.
    virtual bool endDoc();

    // What the last endDoc came to: Nothing when no drawing reached the
    // document, Made when it went out (a printer's job, a written file),
    // Cancelled when the user declined to start it (the PDF printer's save
    // dialog), Failed when it could not be started or written.
    enum class DocumentOutcome { Nothing, Made, Cancelled, Failed };
    DocumentOutcome lastDocumentOutcome() const { return m_lastOutcome; }

    // Device pixels per millimetre (what DrawWidth and the pixel scale count).
    virtual double pixelsPerMm() const;
    // Size of the drawing area in millimetres (a page's printable area, a
    // picture); a user scale spans it.
    virtual QSizeF areaMm() const;

    // The face that stands in for the current font at the reference size (see
    // fontScale()); metrics and drawing both use it.
    QFont referenceFont() const;
    // Millimetres per unit of referenceFont() at the current font size.
    double fontScale() const;
    // Height of one line in the current font, in millimetres.
    double lineHeightMm() const;
    // A text as Print breaks it into lines (CR LF, CR or LF).
    static QStringList splitLines(const QString &text);

    static constexpr double kMmPerPoint = 25.4 / 72.0;

protected:
    // Positions and lengths of the current scale in millimetres from the
    // top-left corner of the drawing area, and back.
    double xToMm(double x) const;
    double yToMm(double y) const;
    double mmToX(double mm) const;
    double mmToY(double mm) const;
    double widthToMm(double width) const;
    double heightToMm(double height) const;

    // The surface's part of the drawing operations; coordinates in scale units.
    virtual bool paintText(float x, float y, const QString &text) = 0;
    virtual bool paintLine(float x1, float y1, float x2, float y2, quint32 color) = 0;
    virtual bool paintBox(float x1, float y1, float x2, float y2, quint32 color, bool filled) = 0;
    virtual bool paintCircle(float x, float y, float radius, quint32 color) = 0;
    virtual bool paintImage(const QImage &picture, float x, float y, float width, float height) = 0;
    virtual bool paintPolygon(const QPolygon &devicePixels) = 0;
    virtual bool paintCls() = 0;
    virtual bool paintNewPage() = 0;
    virtual bool paintEndDoc() = 0;
    // The outcome of the document paintEndDoc just ended (ended false when it
    // failed); by default Made when something was drawn.
    virtual DocumentOutcome endedDocumentOutcome(bool drawn, bool ended) const;

private:
    // Scale units per millimetre of a mode along one axis.
    double unitsPerMm(int mode, Qt::Orientation axis) const;
    // Moves the scale and keeps the current position on the same spot.
    template <typename Change> void rebase(Change change);

    int m_scaleMode = vbTwips;
    // The user scale, used while the mode is vbUser.
    float m_scaleLeft = 0.0f;
    float m_scaleTop = 0.0f;
    float m_scaleWidth = 1.0f;
    float m_scaleHeight = 1.0f;
    quint32 m_foreColor = 0;
    int m_drawWidth = 1;
    int m_drawMode = vbCopyPen;
    int m_drawStyle = vbSolid;
    quint32 m_fillColor = 0;
    int m_fillStyle = vbFSTransparent;
    bool m_fontTransparent = true;
    QString m_fontName;
    float m_fontSize = 10.0f;
    bool m_fontBold = false;
    float m_currentX = 0.0f;
    float m_currentY = 0.0f;
    int m_paperSize = vbPRPSA4;
    int m_orientation = vbPRORPortrait;
    int m_copies = 1;
    QString m_deviceName;
    bool m_drawnInDocument = false;
    DocumentOutcome m_lastOutcome = DocumentOutcome::Nothing;

    bool drawn(bool painted)
    {
        m_drawnInDocument = m_drawnInDocument || painted;
        return painted;
    }
};

// A canvas that draws through a QPainter whose device is set up by the
// subclass (a printer page, an image). The painter works in millimetres.
class PainterCanvas : public Canvas
{
protected:
    // The painter for the current page, opening the document when needed;
    // nullptr when there is no device to draw on. Its device must be at
    // pixelsPerMm() with the origin at the top-left of the drawing area.
    virtual QPainter *painter() = 0;
    // Begins the painter on the device with millimetres as its unit
    // (devicePerMm of the device's units each) and smooth edges.
    static bool beginInMm(QPainter &painter, QPaintDevice *device, double devicePerMm);

    bool paintText(float x, float y, const QString &text) override;
    bool paintLine(float x1, float y1, float x2, float y2, quint32 color) override;
    bool paintBox(float x1, float y1, float x2, float y2, quint32 color, bool filled) override;
    bool paintCircle(float x, float y, float radius, quint32 color) override;
    bool paintImage(const QImage &picture, float x, float y, float width, float height) override;
    bool paintPolygon(const QPolygon &devicePixels) override;
    bool paintCls() override;

private:
    // The pen of the canvas in the colour; its width is DrawWidth device
    // pixels given in the painter's units (unitsPerPixel of them a pixel).
    void setUpPen(QPainter &painter, quint32 color, double unitsPerPixel) const;
    // FillColor while FillStyle is solid, else no brush.
    void setUpFill(QPainter &painter) const;
};

} // namespace platform
