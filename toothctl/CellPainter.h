#pragma once

#include "CellRecord.h"

#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

class QColor;
class QPainter;
class QPolygon;
class QRect;

// Text alignments of DrawTextInFont: the text's top is at y in every case.
enum TextAlign {
    TA_LEFT = 0, // starts at x
    TA_RIGHT = 2, // ends at x
    TA_CENTER = 6, // centred on x
};

// A font whose cell height (ascent plus descent) is height pixels, of the given
// face (the Japanese Windows names map to the IPA fonts) and weight (100-900).
// Nothing when the face is empty.
std::optional<QFont> CreateTextFont(int height, const QString &face, int weight, bool italic, bool underline);

// Writes text with a transparent background at (x, y) in the font made by
// CreateTextFont and the colour 0x00BBGGRR, then puts the painter's state back.
// False, and nothing drawn, when the font cannot be made.
bool DrawTextInFont(QPainter &target, int x, int y, const QString &text, const QString &face, int height, int weight,
    bool italic, bool underline, quint32 colour, int alignment);

// A line from (x1, y1) to (x2, y2) without its end point, with a pen made for
// the call.
void DrawLineWithPen(QPainter &target, int x1, int y1, int x2, int y2, int width, Qt::PenStyle style, quint32 colour);

// Draws a whole cell from its record: the painter of its examination kind,
// then the black border. Coordinates are cell pixels from (0, 0); dpi is the
// vertical resolution the font heights are scaled by.
class CellPainter
{
public:
    CellPainter(QPainter &target, const CellRecord &record, const QSize &size, int dpi);

    // buttonFace: what the cell shows where no painter draws.
    void OnDraw(const QColor &buttonFace);

    // The colour a value is written in: base ORed with the grey of its grade.
    static quint32 GradeColor(const CellRecord &record, quint32 base, qint32 value);

private:
    void PaintBlank();
    void PaintCheckMark();
    void PaintSingleValue(qint32 emptyMarker);
    void PaintSixSites(bool raw);
    void PaintPlaqueFaces();
    void PaintCheckGrid();
    void PaintFurcation();
    void PaintTwoValues();
    void PaintQuadrants();
    void DrawRootLines(int m);

    void Fill(int l, int t, int r, int b, quint32 colour);
    void Fill(const QRect &rect, quint32 colour);
    void FillPolygon(const QPolygon &polygon, quint32 colour);
    void Tint(const QRect &rect);
    void CopyBitmap(int id, const QRect &rect);
    void Frame(const QRect &rect);
    void Dot(int l, int t, int r, int b);
    bool FlagSet(int layer, int p, bool raw = false) const;
    quint32 Color(qint32 value) const { return quint32(value) & 0xFFFFFFu; }
    bool FocusOn(int p) const { return m_record.FocusItem == p; }

    QPainter &m_p;
    const CellRecord &m_record;
    int m_w;
    int m_h;
    int m_dpi;
};
