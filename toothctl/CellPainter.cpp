/*
 * Paints one tooth cell through a QPainter. OnDraw lays down the background, runs the painter that
 * ExamMode selects and then draws the border over the result. The painters read values, flags,
 * cursor and colours from a CellRecord they do not change, split the cell by integer division, and
 * draw through shared helpers for fills, bitmaps, frames, dots, lines and text. Order matters
 * because later drawing covers earlier: area fills come first, then strips, text and dots, then
 * dividing lines or the cursor.
 */
#include "CellPainter.h"

#include "CellBitmaps.h"

#include "Color.h"
#include "Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

using platform::vbColor;

namespace {

// These are 0x00BBGGRR values like those in CellRecord, so the lowest byte is red: kRed is
// 0x0000FF and kCyan, blue plus green, is 0xFFFF00. They go through vbColor before Qt sees them.
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kGrey = 0xC0C0C0;
constexpr quint32 kCyan = 0xFFFF00;
constexpr quint32 kLightGreen = 0xC0FFC0;
constexpr quint32 kBlue = 0xFF0000;
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kBlack = 0x000000;

const QString kArial = QStringLiteral("Arial");

// Rectangles are given as left, top, right, bottom with right and bottom
// outside, as the painters' geometry is written.
QRect edges(int l, int t, int r, int b)
{
    // QRect wants a width and height, so an area ending where the next begins shares no pixel with
    // it.
    return QRect(l, t, r - l, b - t);
}

// How much taller a face's cell (ascent plus descent) is than its pixel size;
// fonts are asked for by cell height, Qt sizes them by pixel size.
qreal cellHeightRatio(const QFont &font)
{
    // Measuring a font is repeated for each text drawn, so the ratio is kept per family, weight
    // and slant. Size is left out of the key because the ratio is measured once at 100 pixels and
    // applied to other sizes: a height of 115 there gives 1.15.
    static QHash<QString, qreal> ratios;
    const QString key = font.family() + QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char('/')
        + QString::number(font.italic());
    const auto it = ratios.constFind(key);
    if (it != ratios.constEnd())
        return *it;
    QFont probe(font);
    probe.setPixelSize(100);
    const qreal height = QFontMetricsF(probe).height();
    const qreal ratio = height > 0 ? height / 100.0 : 1.0;
    ratios.insert(key, ratio);
    return ratio;
}

} // namespace

std::optional<QFont> CreateTextFont(int height, const QString &face, int weight, bool italic, bool underline)
{
    if (face.isEmpty())
        return std::nullopt;
    QFont font(platform::substituteFontName(face));
    // QFont weights run from 1 to 1000, so a number outside that range is brought to the nearer
    // end before the cast.
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(false);
    font.setKerning(false);
    // Solid glyph pixels: a value's colour is its grade, and the cells are
    // small enough that smoothed edges would only blur the digits.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    // A tiny cell can ask for a height of 0 or less; keep a 1-pixel font then.
    const int cell = qMax(1, height);
    // Converts cell height to pixel size: with a ratio of 1.15, a height of 23 asks for a 20-pixel
    // font. The outer qMax is needed because setPixelSize does not accept 0.
    font.setPixelSize(qMax(1, qRound(cell / cellHeightRatio(font))));
    return font;
}

bool DrawTextInFont(QPainter &target, int x, int y, const QString &text, const QString &face, int height, int weight,
    bool italic, bool underline, quint32 colour, int alignment)
{
    const std::optional<QFont> font = CreateTextFont(height, face, weight, italic, underline);
    if (!font)
        return false;
    target.save();
    target.setFont(*font);
    target.setPen(vbColor(colour));
    target.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = target.fontMetrics();
    const int width = metrics.horizontalAdvance(text);
    int left = x;
    if (alignment == TA_RIGHT)
        left = x - width;
    else if (alignment == TA_CENTER)
        left = x - width / 2;
    // Callers give the top of the text, but drawText places the baseline, so the ascent is added
    // to y.
    target.drawText(QPoint(left, y + metrics.ascent()), text);
    target.restore();
    return true;
}

void DrawLineWithPen(QPainter &target, int x1, int y1, int x2, int y2, int width, Qt::PenStyle style, quint32 colour)
{
    target.save();
    QPen pen(vbColor(colour));
    pen.setWidth(width);
    pen.setStyle(style);
    // A flat cap leaves the end point out, as the lines are meant to.
    pen.setCapStyle(Qt::FlatCap);
    // A cosmetic pen stays one device pixel wide even when the painter is scaled; wider pens scale
    // with it.
    pen.setCosmetic(width <= 1);
    target.setPen(pen);
    target.setRenderHint(QPainter::Antialiasing, false);
    target.drawLine(x1, y1, x2, y2);
    target.restore();
}

// Both the painter and the record are held by reference, so they must outlive this object. A dpi
// of 0 or less becomes 96, which keeps the font height divisions from dividing by zero.
CellPainter::CellPainter(QPainter &target, const CellRecord &record, const QSize &size, int dpi)
    : m_p(target)
    , m_record(record)
    , m_w(size.width())
    , m_h(size.height())
    , m_dpi(dpi > 0 ? dpi : 96)
{
}

// Thresholds are tested from the highest down, so the first one reached decides. With the default
// 4, 8 and 12, value 5 is grade 1, and red 0x0000FF ORed with 0x909090 gives the paler 0x9090FF.
// From 12 up the grey is 0 and the base stays pure. The mask drops bits above the three colour
// bytes.
quint32 CellPainter::GradeColor(const CellRecord &record, quint32 base, qint32 value)
{
    int grade = 0;
    if (value >= record.GradationPart[2])
        grade = 3;
    else if (value >= record.GradationPart[1])
        grade = 2;
    else if (value >= record.GradationPart[0])
        grade = 1;
    return (base | quint32(record.Brightness[grade])) & 0xFFFFFFu;
}

void CellPainter::OnDraw(const QColor &buttonFace)
{
    m_p.save();
    m_p.setRenderHint(QPainter::Antialiasing, false);
    m_p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The button face the cell is drawn over; a kind without a painter shows it.
    m_p.fillRect(QRect(0, 0, m_w, m_h), buttonFace);

    switch (m_record.ExamMode) {
    case -1:
        PaintBlank();
        break;
    case 0:
        PaintCheckMark();
        break;
    case 1:
    case 2:
    case 7:
    case 8:
        PaintSingleValue(-1);
        break;
    // This kind marks an empty cell with 128 where the kinds above use negative values.
    case 11:
        PaintSingleValue(128);
        break;
    case 3:
    case 9:
        PaintSixSites(false);
        break;
    case 10:
        PaintSixSites(true);
        break;
    case 4:
        PaintPlaqueFaces();
        break;
    case 5:
        PaintCheckGrid();
        break;
    case 6:
        PaintFurcation();
        break;
    case 12:
        PaintTwoValues();
        break;
    case 13:
        PaintQuadrants();
        break;
    default:
        break;
    }

    // Drawn last because the painters fill right up to the cell's edges. A one-pixel outline
    // reaches one pixel beyond the rectangle's width and height, so the size is reduced by 1 to
    // keep the right and bottom lines inside the cell.
    QPen border(vbColor(kBlack));
    border.setWidth(1);
    border.setCosmetic(true);
    m_p.setPen(border);
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(0, 0, m_w - 1, m_h - 1);
    m_p.restore();
}

void CellPainter::Fill(int l, int t, int r, int b, quint32 colour)
{
    Fill(edges(l, t, r, b), colour);
}

void CellPainter::Fill(const QRect &rect, quint32 colour)
{
    if (rect.width() > 0 && rect.height() > 0)
        m_p.fillRect(rect, vbColor(colour));
}

void CellPainter::FillPolygon(const QPolygon &polygon, quint32 colour)
{
    // Without a pen the fill gets no outline of its own; the borders between areas are drawn
    // separately afterwards.
    m_p.save();
    m_p.setPen(Qt::NoPen);
    m_p.setBrush(vbColor(colour));
    m_p.drawPolygon(polygon);
    m_p.restore();
}

// The cursor tint: the tint bitmap ANDed over the rectangle, which keeps each
// pixel's green and blue and only the top bit of its red.
void CellPainter::Tint(const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    m_p.save();
    // Not every paint engine can AND pixels. Multiply agrees with it on black and white, where red
    // 255 becomes 128, but differs between them: red 192 gives about 96 instead of 128.
    const QPaintEngine *engine = m_p.paintEngine();
    if (engine && engine->hasFeature(QPaintEngine::RasterOpModes))
        m_p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    else
        m_p.setCompositionMode(QPainter::CompositionMode_Multiply);
    m_p.fillRect(rect, CellBitmaps::bitmap(CellBitmaps::IDB_TINT).pixelColor(0, 0));
    m_p.restore();
}

void CellPainter::CopyBitmap(int id, const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The stretch is done before drawing, so the bitmap reaches the painter at its target size and
    // thin strokes are kept by the ANDing stretch.
    m_p.drawImage(rect.topLeft(), CellBitmaps::stretchBlackOnWhite(CellBitmaps::bitmap(id), rect.size()));
}

void CellPainter::Frame(const QRect &rect)
{
    // r and b lie just outside the rectangle, so the right and bottom lines sit at r - 1 and b -
    // 1. For a 20 by 10 area at (0, 0) that is x = 19 and y = 9, and the frame stays clear of
    // neighbouring areas.
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.left() + rect.width();
    const int b = rect.top() + rect.height();
    DrawLineWithPen(m_p, l, t, r, t, 1, Qt::SolidLine, kBlue);
    DrawLineWithPen(m_p, r - 1, t, r - 1, b, 1, Qt::SolidLine, kBlue);
    DrawLineWithPen(m_p, l, b - 1, r, b - 1, 1, Qt::SolidLine, kBlue);
    DrawLineWithPen(m_p, l, t, l, b, 1, Qt::SolidLine, kBlue);
}

// The layer-3 dot inside (l, t, r, b), outline and fill in its colour.
void CellPainter::Dot(int l, int t, int r, int b)
{
    m_p.save();
    QPen pen(vbColor(Color(m_record.ValueColor[3])));
    pen.setWidth(1);
    pen.setCosmetic(true);
    m_p.setPen(pen);
    m_p.setBrush(vbColor(Color(m_record.ValueColor[3])));
    // The one-pixel outline adds a pixel to the ellipse's size, hence the extra - 1: bounds 4
    // pixels wide give a width of 3 and a dot of 4 pixels. qMax keeps tiny bounds from giving a
    // negative size.
    m_p.drawEllipse(QRect(l, t, qMax(0, r - l - 1), qMax(0, b - t - 1)));
    m_p.restore();
}

// A flag counts when above 0; the raw-byte kind stores 128 for "none", so
// there only 1 counts.
bool CellPainter::FlagSet(int layer, int p, bool raw) const
{
    const qint32 flag = m_record.Data[layer][p];
    return raw ? flag == 1 : flag > 0;
}

void CellPainter::PaintBlank()
{
    Fill(0, 0, m_w, m_h, kWhite);
}

void CellPainter::PaintCheckMark()
{
    // 1 is a check in the middle half of the cell, 0 a plain white cell, and other values, the
    // initial -1 among them, leave it grey.
    const qint32 v = m_record.Data[0][0];
    if (v == 1) {
        Fill(0, 0, m_w, m_h, kWhite);
        CopyBitmap(CellBitmaps::IDB_CHECK, QRect(m_w / 4, m_h / 4, m_w / 2, m_h / 2));
    } else if (v == 0) {
        Fill(0, 0, m_w, m_h, kWhite);
    } else {
        Fill(0, 0, m_w, m_h, kGrey);
    }
    if (m_record.FocusItem != -1)
        Tint(QRect(0, 0, m_w, m_h));
}

void CellPainter::PaintSingleValue(qint32 emptyMarker)
{
    const qint32 v = m_record.Data[0][0];
    // With marker 128 only that exact number is empty, so negative values are written out;
    // otherwise anything below 0 counts as empty.
    const bool empty = emptyMarker == 128 ? v == 128 : v < 0;
    if (empty) {
        Fill(0, 0, m_w, m_h, kGrey);
    } else {
        Fill(0, 0, m_w, m_h, FlagSet(2, 0) ? Color(m_record.ValueColor[2]) : kWhite);
        const quint32 base = Color(FlagSet(1, 0) ? m_record.ValueColor[1] : m_record.ValueColor[0]);
        // The division by 3 comes first and drops the remainder. A cell 60 pixels high at 96 dpi
        // gives 20 * 144 / 96 = 30.
        const int height = ((m_h / 3) * 144) / m_dpi;
        DrawTextInFont(m_p, m_w / 2 + 2, m_h / 4, QString::number(v), kArial, height, 800, false, false,
            GradeColor(m_record, base, v), TA_CENTER);
        if (FlagSet(3, 0))
            Dot(m_w / 2 - 2, m_h / 4 - 5, m_w / 2 + 2, m_h / 4 - 1);
    }
    // One-value cells show the cursor as a tint over the whole cell.
    if (m_record.FocusItem != -1)
        Tint(QRect(0, 0, m_w, m_h));
}

void CellPainter::PaintSixSites(bool raw)
{
    // Positions 0 to 2 are the upper row and 3 to 5 the lower, so p % 3 is the column and p / 3
    // the row. The last column and row take the remainder: a width of 50 splits into 16, 16 and
    // 18.
    const int t = m_w / 3;
    const int half = m_h / 2;
    const int q = half / 6;
    const int colLeft[3] = {0, t, 2 * t};
    const int colRight[3] = {t, 2 * t, m_w};
    const int rowTop[2] = {0, half};
    const int rowBottom[2] = {half, m_h};
    const auto site = [&](int p) { return edges(colLeft[p % 3], rowTop[p / 3], colRight[p % 3], rowBottom[p / 3]); };
    const auto strip
        = [&](int p) { return edges(colLeft[p % 3], rowTop[p / 3], colRight[p % 3], rowTop[p / 3] + q + 2); };
    // Text starts where the comparison strip ends, q + 2 below the row's top, so the two do not
    // overlap. At a height of 60, half is 30, q is 5 and the text starts 7 pixels down.
    const auto anchor = [&](int p) { return QPoint(colLeft[p % 3] + m_w / 6, rowTop[p / 3] + q + 2); };
    // At 96 dpi and half = 30 this is (2160 - 216) / 96 = 20; half = 20 would give 12 and is
    // raised to 13.
    const int height = qMax(13, (72 * half - 216) / m_dpi);
    const qint32 marker = raw ? 128 : -1;

    bool allEmpty = true;
    bool allUnused = true;
    for (int p = 0; p < 6; ++p) {
        allEmpty = allEmpty && m_record.Data[0][p] == marker;
        allUnused = allUnused && m_record.UsePosition[p] == 0;
    }
    if (allEmpty || allUnused) {
        Fill(0, 0, m_w, m_h, kGrey);
        // FocusItem indexes the column and row tables inside site, so it must be checked against 0
        // to 5 first; -1 means no cursor.
        if (m_record.FocusItem >= 0 && m_record.FocusItem <= 5) {
            Fill(site(m_record.FocusItem), kCyan);
            Frame(site(m_record.FocusItem));
        }
        return;
    }

    Fill(0, 0, m_w, m_h, kWhite);
    for (int p = 0; p < 6; ++p) {
        const qint32 v = m_record.Data[0][p];
        const QPoint a = anchor(p);
        // A position without a value gets no cyan fill, so the cursor shows there just as the
        // frame drawn at the end of the loop. SystemType 0 writes a dash on the white ground,
        // other types grey the site out.
        if (v == marker || m_record.UsePosition[p] != 1) {
            if (m_record.SystemType == 0)
                DrawTextInFont(
                    m_p, a.x(), a.y(), QStringLiteral("-"), kArial, height, 500, false, false, kGrey, TA_CENTER);
            else
                Fill(site(p), kGrey);
        } else {
            // Light green stands for cursor and layer-2 flag together, so the flag is still
            // visible under the cursor.
            const bool suppuration = FlagSet(2, p, raw);
            if (FocusOn(p))
                Fill(site(p), suppuration ? kLightGreen : kCyan);
            else
                Fill(site(p), suppuration ? Color(m_record.ValueColor[2]) : kWhite);
            // Only the two strip colours exist; other indexes draw no strip.
            const qint32 comp = m_record.CompData[p];
            if (comp == 0 || comp == 1)
                Fill(strip(p), Color(m_record.CompValueColor[comp]));

            const quint32 base = Color(FlagSet(1, p, raw) ? m_record.ValueColor[1] : m_record.ValueColor[0]);
            const quint32 colour = GradeColor(m_record, base, v);
            const QString text = QString::number(v);
            // One-character texts and those of three or more are centred whole. Two-character
            // texts are split at the anchor: for 12, the 1 ends at x + 2 and the 2 starts at x,
            // closing the gap between them.
            if (text.size() != 2) {
                DrawTextInFont(m_p, a.x() + 1, a.y(), text, kArial, height, 500, false, false, colour, TA_CENTER);
            } else if (text.at(0) != QLatin1Char('-')) {
                // Two digits meet tightly at the anchor so they fit a narrow site.
                DrawTextInFont(
                    m_p, a.x() + 2, a.y(), text.left(1), kArial, height, 500, false, false, colour, TA_RIGHT);
                DrawTextInFont(m_p, a.x(), a.y(), text.mid(1), kArial, height, 500, false, false, colour, TA_LEFT);
            } else {
                // The minus sign of a value such as -5 is 3 pixels smaller and set 2 lower than
                // its digit.
                DrawTextInFont(m_p, a.x() + 1, a.y() + 2, QStringLiteral("-"), kArial, height - 3, 500, false, false,
                    colour, TA_RIGHT);
                DrawTextInFont(m_p, a.x(), a.y(), text.mid(1), kArial, height, 500, false, false, colour, TA_LEFT);
            }
            if (FlagSet(3, p, raw)) {
                // The dot sits in the strip area above the number, over the strip colour if there
                // is one. A strip 7 pixels high gives a radius of 3; thinner ones keep at least 2.
                const QRect s = strip(p);
                const int r = qMax(2, s.height() / 2);
                Dot(a.x() - r, s.top() + 1, a.x() + r, s.top() + s.height());
            }
        }
        // Comes after the site's own fill, which would cover it. The lines lie within the site, so
        // fills of later sites leave them intact.
        if (FocusOn(p))
            Frame(site(p));
    }
}

void CellPainter::PaintPlaqueFaces()
{
    // Faces 0 to 3 are the top, left, right and bottom triangles, which meet at the centre. 0
    // leaves a triangle white; other values turn it red, except that -1 is grey when SystemType is
    // not 0.
    const qint32 *faces = m_record.Data[0];
    if (faces[0] == -1 && faces[1] == -1 && faces[2] == -1 && faces[3] == -1) {
        Fill(0, 0, m_w, m_h, kGrey);
    } else {
        Fill(0, 0, m_w, m_h, kWhite);
        const QPoint c(m_w / 2, m_h / 2);
        const QPolygon triangles[4] = {
            QPolygon({QPoint(0, 0), c, QPoint(m_w, 0)}),
            QPolygon({QPoint(0, 0), c, QPoint(0, m_h)}),
            QPolygon({QPoint(m_w, 0), c, QPoint(m_w, m_h)}),
            QPolygon({QPoint(0, m_h), c, QPoint(m_w, m_h)}),
        };
        for (int k = 0; k < 4; ++k) {
            if (faces[k] == 0)
                continue;
            const bool notExamined = m_record.SystemType != 0 && faces[k] == -1;
            FillPolygon(triangles[k], notExamined ? kGrey : kRed);
        }
    }
    // The diagonals go on last, so they still separate neighbouring triangles of the same colour.
    DrawLineWithPen(m_p, 0, 0, m_w, m_h, 1, Qt::SolidLine, kBlack);
    DrawLineWithPen(m_p, m_w, 0, 0, m_h, 1, Qt::SolidLine, kBlack);
}

void CellPainter::PaintCheckGrid()
{
    const int cw = m_w / 3;
    const int ch = m_h / 2;
    // The upper row starts at 2 but keeps the full height ch, so it reaches 2 pixels into the
    // lower row. Positions are painted in ascending order, which lets the lower row cover that
    // overlap.
    const auto rect = [&](int p) { return QRect((p % 3) * cw, p < 3 ? 2 : ch, cw, ch); };

    bool allEmpty = true;
    bool allUnused = true;
    for (int p = 0; p < 6; ++p) {
        allEmpty = allEmpty && m_record.Data[0][p] == -1;
        allUnused = allUnused && m_record.UsePosition[p] == 0;
    }
    if (allEmpty || allUnused) {
        Fill(0, 0, m_w, m_h, kGrey);
        // The tint bitmap is copied here, not ANDed, so the focused position becomes solid 128,
        // 255, 255 on the grey instead of a darker shade of it.
        if (m_record.FocusItem >= 0 && m_record.FocusItem <= 5)
            CopyBitmap(CellBitmaps::IDB_TINT, rect(m_record.FocusItem));
        return;
    }
    for (int p = 0; p < 6; ++p) {
        // There is no white fill beforehand: a position not in use, or holding a value other than
        // 1, 0 and -1, keeps the button face drawn by OnDraw.
        if (m_record.UsePosition[p] == 1) {
            const qint32 v = m_record.Data[0][p];
            if (v == 1)
                CopyBitmap(CellBitmaps::IDB_CHECK, rect(p));
            else if (v == 0)
                Fill(rect(p), kWhite);
            else if (v == -1)
                CopyBitmap(CellBitmaps::IDB_DASH, rect(p));
        }
        if (FocusOn(p))
            Tint(rect(p));
    }
}

// m is the height at which the three-root lines meet. It must be the m that PaintFurcation builds
// its polygons with, or the lines would leave the edges of the fills. Root values without a case
// draw nothing.
void CellPainter::DrawRootLines(int m)
{
    switch (m_record.Root) {
    case 3:
        DrawLineWithPen(m_p, 0, 0, m_w / 2, m, 1, Qt::SolidLine, kBlack);
        DrawLineWithPen(m_p, m_w / 2, m, m_w, 0, 1, Qt::SolidLine, kBlack);
        DrawLineWithPen(m_p, m_w / 2, m, m_w / 2, m_h, 1, Qt::SolidLine, kBlack);
        break;
    case 21:
        DrawLineWithPen(m_p, m_w / 2, 0, m_w / 2, m_h, 1, Qt::SolidLine, kBlack);
        break;
    case 22:
        DrawLineWithPen(m_p, 0, m_h / 2, m_w, m_h / 2, 1, Qt::SolidLine, kBlack);
        break;
    default:
        break;
    }
}

void CellPainter::PaintFurcation()
{
    const int w = m_w;
    const int h = m_h;
    const int half = h / 2;
    // Two thirds of the height, rounded down: 40 in a cell 60 high. The three-root areas meet at
    // this level.
    const int m = 2 * (h / 3);
    const int height = ((half - 3) * 72) / m_dpi;
    const QString mincho = QStringLiteral("ＭＳ 明朝");

    struct Region
    {
        // Index into Data and UsePosition, in the same six-position numbering as PaintSixSites: 1
        // is upper middle, 4 lower middle.
        int position;
        QRect rect; // the region when it is a rectangle
        QPolygon shape; // the region when it is a polygon
        // Place of the dash and the dot; the numeral uses textAt, which is shifted sideways in
        // some areas.
        QPoint anchor;
        QPoint textAt;
    };
    QList<Region> regions;
    const int midX = w / 3 + w / 6;
    const int rightX = 2 * (w / 3) + w / 6;
    switch (m_record.Root) {
    case 22:
        regions = {{1, edges(0, 0, w, half), {}, {midX, 5}, {midX + 2, 5}},
            {4, edges(0, half, w, h), {}, {midX, half + 3}, {midX + 2, half + 3}}};
        break;
    case 21: {
        const int y = 5 + (half - 3) / 2;
        regions = {{0, edges(0, 0, w / 2, h), {}, {w / 6, y}, {w / 6 + 5, y}},
            {2, edges(w / 2, 0, w, h), {}, {rightX, y}, {rightX, y}}};
        break;
    }
    case 3:
        regions = {
            {1, {}, QPolygon({QPoint(0, 0), QPoint(w / 2, m), QPoint(w, 0)}), {midX, 5}, {midX + 2, 5}},
            {3, {}, QPolygon({QPoint(0, 0), QPoint(w / 2, m), QPoint(w / 2, h), QPoint(0, h)}), {w / 6, half + 3},
                {w / 6 + 5, half + 3}},
            {5, {}, QPolygon({QPoint(w, 0), QPoint(w / 2, m), QPoint(w / 2, h), QPoint(w, h)}), {rightX, half + 3},
                {rightX, half + 3}},
        };
        break;
    default:
        break;
    }
    const auto fillRegion = [&](const Region &region, quint32 colour) {
        // An empty polygon marks a rectangular region, so a region must fill in exactly one of
        // rect and shape.
        if (region.shape.isEmpty())
            Fill(region.rect, colour);
        else
            FillPolygon(region.shape, colour);
    };

    bool allEmpty = true;
    bool allUnused = true;
    for (int p = 0; p < 6; ++p) {
        allEmpty = allEmpty && m_record.Data[0][p] == -1;
        allUnused = allUnused && m_record.UsePosition[p] == 0;
    }
    // All six positions are tested, including those that have no region for the current Root.
    if (allEmpty || allUnused) {
        Fill(0, 0, w, h, kGrey);
        for (const Region &region : regions) {
            if (FocusOn(region.position))
                fillRegion(region, kCyan);
        }
        DrawRootLines(m);
        return;
    }

    Fill(0, 0, w, h, kWhite);
    // With an unknown Root there is no area to hold a value, so the cell turns grey even though
    // values exist.
    if (regions.isEmpty()) {
        Fill(0, 0, w, h, kGrey);
        DrawRootLines(m);
        return;
    }
    // The bleeding flag of the first position colours every degree of the tooth.
    const quint32 base = Color(m_record.Data[1][0] > 0 ? m_record.ValueColor[1] : m_record.ValueColor[0]);
    for (const Region &region : regions) {
        const int p = region.position;
        const qint32 v = m_record.Data[0][p];
        // With SystemType 0 the white ground stays and gets a grey dash; other types fill the
        // region grey. The cursor's cyan applies in both cases.
        if (v == -1) {
            if (m_record.SystemType == 0) {
                if (FocusOn(p))
                    fillRegion(region, kCyan);
                DrawTextInFont(m_p, region.anchor.x(), region.anchor.y(), QStringLiteral("-"), kArial, height, 500,
                    false, false, kGrey, TA_CENTER);
            } else {
                fillRegion(region, FocusOn(p) ? kCyan : kGrey);
            }
            continue;
        }
        // The layer-2 colour comes before the cursor's cyan here; there is no combined colour as
        // in PaintSixSites.
        if (m_record.Data[2][p] > 0)
            fillRegion(region, Color(m_record.ValueColor[2]));
        else
            fillRegion(region, FocusOn(p) ? kCyan : kWhite);
        // Degrees other than 1 to 3, 0 included, are written as a space, so the region shows just
        // its fill.
        QString numeral = QStringLiteral(" ");
        if (v == 1)
            numeral = QStringLiteral("Ⅰ");
        else if (v == 2)
            numeral = QStringLiteral("Ⅱ");
        else if (v == 3)
            numeral = QStringLiteral("Ⅲ");
        DrawTextInFont(m_p, region.textAt.x(), region.textAt.y(), numeral, mincho, height, 500, false, false,
            GradeColor(m_record, base, v), TA_CENTER);
        if (m_record.Data[3][p] > 0)
            Dot(region.anchor.x() - 2, region.anchor.y() - 3, region.anchor.x() + 2, region.anchor.y());
    }
    // The lines run along the region borders and must follow the fills, which would cover them.
    DrawRootLines(m);
}

void CellPainter::PaintTwoValues()
{
    const int half = m_h / 2;
    const QRect halves[2] = {edges(0, 0, m_w, half), edges(0, half, m_w, m_h)};
    // The upper and lower halves take their values from the two middle positions, 1 and 4. The
    // empty test below still looks at all six, so a value elsewhere stops the early return and
    // leaves both halves to be judged singly.
    const int positions[2] = {1, 4};
    bool allEmpty = true;
    for (int p = 0; p < 6; ++p)
        allEmpty = allEmpty && m_record.Data[0][p] == -1;
    if (allEmpty) {
        Fill(0, 0, m_w, m_h, kGrey);
        for (int i = 0; i < 2; ++i) {
            if (FocusOn(positions[i]))
                Fill(halves[i], kCyan);
        }
        return;
    }
    Fill(0, 0, m_w, m_h, kWhite);
    const int height = (72 * half - 72) / m_dpi;
    const int x = m_w / 3 + m_w / 6 + 2;
    const int ys[2] = {5, half + 2};
    // The upper value is written in red and the lower in black, ungraded.
    const quint32 colours[2] = {kRed, kBlack};
    for (int i = 0; i < 2; ++i) {
        const int p = positions[i];
        const qint32 v = m_record.Data[0][p];
        if (v == -1) {
            Fill(halves[i], FocusOn(p) ? kCyan : kGrey);
            continue;
        }
        if (FlagSet(2, p))
            Fill(halves[i], Color(m_record.ValueColor[2]));
        else
            Fill(halves[i], FocusOn(p) ? kCyan : kWhite);
        DrawTextInFont(m_p, x, ys[i], QString::number(v), QStringLiteral("ＭＳ ゴシック"), height, 500, false, false,
            colours[i], TA_CENTER);
    }
}

void CellPainter::PaintQuadrants()
{
    const int half = m_h / 2;
    const QRect quads[4] = {edges(0, 0, m_w / 2, half), edges(m_w / 2, 0, m_w, half), edges(0, half, m_w / 2, m_h),
        edges(m_w / 2, half, m_w, m_h)};
    bool allEmpty = true;
    bool allUnused = true;
    // This kind uses positions 0 to 3, left to right and then down, so the tests and the cursor
    // range stop at 3.
    for (int c = 0; c < 4; ++c) {
        allEmpty = allEmpty && m_record.Data[0][c] == -1;
        allUnused = allUnused && m_record.UsePosition[c] == 0;
    }
    if (allEmpty || allUnused) {
        Fill(0, 0, m_w, m_h, kGrey);
        if (m_record.FocusItem >= 0 && m_record.FocusItem <= 3) {
            Fill(quads[m_record.FocusItem], kCyan);
            Frame(quads[m_record.FocusItem]);
        }
        return;
    }
    Fill(0, 0, m_w, m_h, kWhite);
    int height = ((half - 3) * 72) / m_dpi;
    // One height serves all four quadrants and is set by layer 2 of the first. For a cell 60 high
    // at 96 dpi it is 27 * 72 / 96 = 20, or 23 when that entry is 0.
    if (m_record.Data[2][0] == 0)
        height += 3;
    for (int c = 0; c < 4; ++c) {
        const qint32 v = m_record.Data[0][c];
        if (v == -1 || m_record.UsePosition[c] != 1) {
            Fill(quads[c], kGrey);
        } else {
            Fill(quads[c], FocusOn(c) ? kCyan : kWhite);
            const int x = (c % 2 == 0) ? m_w / 4 : m_w / 4 + m_w / 2;
            const int y = c < 2 ? 5 : half + 4;
            // Layers 1 and 2 are not flags in this kind: layer 2 selects the decimal form and
            // layer 1 holds the tenths, so 3 and 5 are written as 3.5.
            if (m_record.Data[2][c] != 0) {
                // A value with one decimal place, kept as whole and tenths.
                const QString text = QString::number(v) + QLatin1Char('.') + QString::number(m_record.Data[1][c]);
                DrawTextInFont(m_p, x, y, text, kArial, height, 500, false, false, kBlack, TA_CENTER);
            } else {
                DrawTextInFont(
                    m_p, x + 1, y - 2, QString::number(v), kArial, height, 500, false, false, kBlack, TA_CENTER);
            }
        }
        if (FocusOn(c))
            Frame(quads[c]);
    }
}
