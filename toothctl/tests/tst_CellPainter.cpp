/*
 * Paints tooth cells into images and compares single pixels and colour counts with what each
 * examination kind should show. A table of cases holds a setup function and the expected pixels;
 * renderCell builds a fresh cell per case, applies the setup and returns the picture, which the
 * kinds test checks and the gallery test enlarges into one sheet. Further tests measure the
 * furcation numerals and call the colour, line and text helpers directly. The font substitutions
 * are installed once before the tests run, because the expected counts depend on text being drawn.
 * Coordinates hold for the fixed 36 x 48 cell, so a change of size invalidates the table.
 */
#include "CellPainter.h"
#include "ToothButton.h"

#include "Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <functional>

namespace {

// Every kind is drawn on a cell of this size: w / 3 = 12, h / 2 = 24.
constexpr int W = 36;
constexpr int H = 48;

const QRgb White = qRgb(255, 255, 255);
const QRgb Grey = qRgb(192, 192, 192);
const QRgb Cyan = qRgb(0, 255, 255);
const QRgb LightGreen = qRgb(192, 255, 192);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Black = qRgb(0, 0, 0);
// The tinted colours equal a bitwise AND with the tint picture's (128, 255, 255): grey 192 gives
// 192 & 128 = 128 in red and 192 & 255 = 192 in green and blue.
const QRgb TintedWhite = qRgb(128, 255, 255);
const QRgb TintedGrey = qRgb(128, 192, 192);
const QRgb Suppuration = qRgb(255, 255, 192); // 0xC0FFFF
const QRgb PalePink = qRgb(255, 224, 224); // red OR 0xE0E0E0
// Steps of a black value under the default gradation: 2 and 3 give Grade0, 4 and 5 give Grade1, 8
// and 9 give Grade2, and 12 gives the pure colour. The gradeColour test pins the same steps.
const QRgb Grade0 = qRgb(224, 224, 224);
const QRgb Grade1 = qRgb(144, 144, 144);
const QRgb Grade2 = qRgb(64, 64, 64);
const QRgb ButtonFace = qRgb(1, 2, 3);

// One pixel that must have exactly this colour, in cell pixels from the top left corner.
struct Probe
{
    QPoint at;
    QRgb rgb;
};

// How many pixels of a colour an area holds: at least min, at most max.
struct Count
{
    QRect area;
    QRgb rgb;
    int min;
    // The default is the pixel count of the whole cell, 36 * 48 = 1728, so without a max there is
    // no upper limit. A max of 0 demands that the colour is absent.
    int max = W * H;
};

// The setup runs on a new cell, so a case states just what differs from the defaults. It is a
// std::function so that furcationNumerals can pass a lambda that captures its loop values.
struct Case
{
    const char *name;
    std::function<void(ToothButton &)> setup;
    QList<Probe> probes;
    QList<Count> counts;
};

// Fills layer 0 from position 0 onwards. With fewer than six values the remaining positions keep
// their defaults; a value past the sixth would be ignored by the setter.
void sites(ToothButton &c, std::initializer_list<int> values)
{
    int p = 0;
    for (int v : values)
        c.SetData(0, p++, v);
}

// Built once on the first call and then kept, so references into the list stay valid and an index
// names the same case in kinds_data, kinds and gallery.
const QList<Case> &cases()
{
    static const QList<Case> list = {
        {"blank", [](ToothButton &c) { c.SetExamMode(-1); }, {{{18, 24}, White}}, {}},
        {"kind without painter", [](ToothButton &c) { c.SetExamMode(14); }, {{{18, 24}, ButtonFace}}, {}},
        {"check mark",
            [](ToothButton &c) {
                c.SetExamMode(0);
                c.SetData(0, 0, 1);
            },
            {{{3, 3}, White}}, {{QRect(9, 12, 18, 24), Black, 10}}},
        {"check mark, empty, cursor",
            [](ToothButton &c) {
                // With no value set the cell is grey, and the cursor turns that into the tinted
                // grey.
                c.SetExamMode(0);
                c.SetFocusItem(0);
            },
            {{{3, 3}, TintedGrey}}, {}},
        {"one value 2, lightest grade",
            [](ToothButton &c) {
                // The counted area, x 1 to 34 and y 1 to 46, leaves out the black border. Zero
                // black pixels inside it therefore prove that the digit was not drawn in the
                // ungraded colour.
                c.SetExamMode(1);
                c.SetData(0, 0, 2);
            },
            {{{3, 44}, White}}, {{QRect(1, 1, W - 2, H - 2), Grade0, 10}, {QRect(1, 1, W - 2, H - 2), Black, 0, 0}}},
        {"one value 5",
            [](ToothButton &c) {
                c.SetExamMode(1);
                c.SetData(0, 0, 5);
            },
            {}, {{QRect(1, 1, W - 2, H - 2), Grade1, 10}}},
        {"one value 9",
            [](ToothButton &c) {
                c.SetExamMode(1);
                c.SetData(0, 0, 9);
            },
            {}, {{QRect(1, 1, W - 2, H - 2), Grade2, 10}}},
        {"one value 12, pure colour",
            [](ToothButton &c) {
                c.SetExamMode(1);
                c.SetData(0, 0, 12);
            },
            {}, {{QRect(1, 1, W - 2, H - 2), Black, 10}}},
        {"one value 2, bleeding",
            [](ToothButton &c) {
                // Layer 1 marks bleeding and switches the digit to red. The grade still applies:
                // value 2 gives red OR 0xE0E0E0, the pale pink, while 12 in the next case gives
                // pure red.
                c.SetExamMode(1);
                c.SetData(0, 0, 2);
                c.SetData(1, 0, 1);
            },
            {}, {{QRect(1, 1, W - 2, H - 2), PalePink, 10}}},
        {"one value 12, bleeding",
            [](ToothButton &c) {
                c.SetExamMode(1);
                c.SetData(0, 0, 12);
                c.SetData(1, 0, 1);
            },
            {}, {{QRect(1, 1, W - 2, H - 2), Red, 10}}},
        {"one value, suppuration and dot",
            [](ToothButton &c) {
                // Layer 2 colours the background for suppuration and layer 3 adds the dot, here at
                // the middle column 36 / 2 = 18. Both are expected together with the value.
                c.SetExamMode(1);
                c.SetData(0, 0, 3);
                c.SetData(2, 0, 1);
                c.SetData(3, 0, 1);
            },
            {{{3, 44}, Suppuration}, {{18, 9}, Black}}, {}},
        {"one value, empty", [](ToothButton &c) { c.SetExamMode(1); }, {{{5, 40}, Grey}}, {}},
        {"one value, empty, cursor",
            [](ToothButton &c) {
                c.SetExamMode(1);
                c.SetFocusItem(0);
            },
            {{{5, 40}, TintedGrey}, {{0, 0}, Black}}, {}},
        {"one value, cursor at any position",
            [](ToothButton &c) {
                // The value sits at position 0 and the cursor at 5, yet the cell is tinted: a
                // one-value kind has a single field, so the cursor's position number does not
                // matter.
                c.SetExamMode(2);
                c.SetData(0, 0, 3);
                c.SetFocusItem(5);
            },
            {{{3, 44}, TintedWhite}}, {}},
        {"sites, examining cell",
            [](ToothButton &c) {
                // Positions 0 to 2 form the upper row and 3 to 5 the lower, each 12 x 24 pixels.
                // Position 4 thus covers x 12 to 23 and y 24 to 47, which is why the probe at (14,
                // 46) finds its white. With SystemType 1 a position at -1 is filled grey.
                c.SetExamMode(3);
                c.SetSystemType(1);
                sites(c, {3, -1, -1, -1, 5, -1});
            },
            {{{2, 22}, White}, {{14, 22}, Grey}, {{26, 22}, Grey}, {{2, 46}, Grey}, {{14, 46}, White},
                {{26, 46}, Grey}},
            {}},
        {"sites, plain cell",
            [](ToothButton &c) {
                // Without SystemType 1 an empty position keeps a white background and gets a grey
                // mark instead, hence the low minimum of 2 grey pixels in position 1.
                c.SetExamMode(3);
                sites(c, {3, -1, -1, -1, 5, -1});
            },
            {{{14, 22}, White}, {{26, 46}, White}}, {{QRect(12, 1, 12, 23), Grey, 2}}},
        {"sites, bleeding",
            [](ToothButton &c) {
                // Both marked positions turn red, but each keeps its own grade: value 12 at
                // position 0 is pure red, value 2 at position 1 is pale pink.
                c.SetExamMode(3);
                c.SetSystemType(1);
                sites(c, {12, 2, 6, 4, 3, 8});
                c.SetData(1, 0, 1);
                c.SetData(1, 1, 1);
            },
            {}, {{QRect(1, 1, 11, 23), Red, 5}, {QRect(12, 1, 12, 23), PalePink, 5}}},
        {"sites, suppuration",
            [](ToothButton &c) {
                c.SetExamMode(3);
                c.SetSystemType(1);
                sites(c, {3, 3, 3, 3, 3, 3});
                c.SetData(2, 1, 1);
            },
            {{{14, 22}, Suppuration}, {{2, 22}, White}}, {}},
        {"sites, cursor on suppuration",
            [](ToothButton &c) {
                // Cursor and suppuration on the same position give a third colour, light green,
                // instead of one hiding the other. The blue probes lie on the frame around
                // position 2: its left edge x = 24 and its bottom edge y = 23.
                c.SetExamMode(3);
                c.SetSystemType(1);
                sites(c, {3, 3, 4, 3, 3, 3});
                c.SetData(2, 2, 1);
                c.SetFocusItem(2);
            },
            {{{26, 20}, LightGreen}, {{24, 10}, Blue}, {{30, 23}, Blue}}, {}},
        {"sites, cursor",
            [](ToothButton &c) {
                c.SetExamMode(3);
                c.SetSystemType(1);
                sites(c, {3, 3, 3, 2, 3, 3});
                c.SetFocusItem(3);
            },
            {{{4, 40}, Cyan}, {{6, 24}, Blue}, {{11, 40}, Blue}}, {}},
        {"sites, cursor on an empty position",
            [](ToothButton &c) {
                // An empty position between filled ones stays grey under the cursor, and just the
                // blue frame at its left edge x = 12 shows where the cursor is. Compare the wholly
                // empty cell below, where the cursor position turns cyan.
                c.SetExamMode(3);
                c.SetSystemType(1);
                sites(c, {3, -1, 3, 3, 3, 3});
                c.SetFocusItem(1);
            },
            {{{16, 20}, Grey}, {{12, 10}, Blue}}, {}},
        {"sites, no position used",
            [](ToothButton &c) {
                // Each position holds a value, but none is in use, so the values must not show.
                // The minimum equals the whole inside, 34 * 46 = 1564 pixels, so even one pixel of
                // another colour fails.
                c.SetExamMode(3);
                sites(c, {3, 3, 3, 3, 3, 3});
                for (qint16 p = 0; p < 6; ++p)
                    c.SetUsePosition(p, 0);
            },
            {{{2, 22}, Grey}, {{30, 40}, Grey}}, {{QRect(1, 1, W - 2, H - 2), Grey, (W - 2) * (H - 2)}}},
        {"sites, empty, cursor",
            [](ToothButton &c) {
                c.SetExamMode(3);
                c.SetFocusItem(4);
            },
            {{{16, 40}, Cyan}, {{12, 30}, Blue}, {{2, 22}, Grey}}, {}},
        {"sites, comparison strips",
            [](ToothButton &c) {
                // The strip at the top of a position takes its colour from CompData: 1 gives red,
                // 0 gives green, and 7 draws no strip, so the white background shows through.
                c.SetExamMode(3);
                sites(c, {3, 3, 3, 3, 3, 3});
                c.SetCompData(0, 1);
                c.SetCompData(1, 0);
                c.SetCompData(2, 7);
            },
            {{{2, 2}, Red}, {{14, 2}, Green}, {{26, 2}, White}}, {}},
        {"sites, dot",
            [](ToothButton &c) {
                c.SetExamMode(3);
                sites(c, {3, 3, 3, 3, 3, 3});
                c.SetData(3, 5, 1);
            },
            {{{30, 27}, Black}}, {}},
        {"sites, two digits meet at the anchor",
            [](ToothButton &c) {
                // The text anchor lies in the middle of the 12 pixel wide position. One digit of
                // the 10 must leave ink in x 1 to 5 and the other in x 6 to 11; a number drawn
                // wholly on one side fails.
                c.SetExamMode(3);
                sites(c, {10, 3, 3, 3, 3, 3});
            },
            {}, {{QRect(1, 1, 5, 22), Grade2, 1}, {QRect(6, 1, 6, 22), Grade2, 1}}},
        {"sites, negative value",
            [](ToothButton &c) {
                // Unlike -1, which marks an empty position, -5 is drawn as a number, in the
                // lightest grade.
                c.SetExamMode(3);
                sites(c, {-5, 3, 3, 3, 3, 3});
            },
            {}, {{QRect(1, 1, 11, 22), Grade0, 3}}},
        {"sites, raw bytes",
            [](ToothButton &c) {
                // In this kind 128 marks an empty position, not -1. A 2 in the suppuration layer
                // leaves position 0 white, while a 1 colours position 2.
                c.SetExamMode(10);
                c.SetSystemType(1);
                sites(c, {3, 128, 5, 128, 128, 128});
                c.SetData(2, 0, 2);
                c.SetData(2, 2, 1);
            },
            {{{2, 22}, White}, {{14, 22}, Grey}, {{26, 22}, Suppuration}}, {}},
        {"one raw value -1 is a value", [](ToothButton &c) { c.SetExamMode(11); }, {{{3, 44}, White}},
            {{QRect(1, 1, W - 2, H - 2), Grade0, 5}}},
        {"one raw value 128 is empty",
            [](ToothButton &c) {
                // The counterpart of the case before it, which sets no data and still expects a
                // white cell with a number: here 128 is what turns the cell grey.
                c.SetExamMode(11);
                c.SetData(0, 0, 128);
            },
            {{{3, 44}, Grey}}, {}},
        {"plaque faces",
            [](ToothButton &c) {
                // One bit per face: bit 0 top, bit 1 left, bit 2 right, bit 3 bottom. PlaqueData 9
                // = 1 + 8 makes top and bottom red, PlaqueUnTreat 2 makes the left face grey, and
                // the right face has neither bit and stays white.
                c.SetExamMode(4);
                c.SetSystemType(1);
                c.SetPlaqueUnTreat(2);
                c.SetPlaqueData(9);
            },
            {{{18, 4}, Red}, {{3, 24}, Grey}, {{33, 24}, White}, {{18, 44}, Red}, {{9, 12}, Black}, {{27, 12}, Black},
                {{18, 24}, Black}},
            {}},
        {"plaque, not examined",
            [](ToothButton &c) {
                // PlaqueUnTreat 15 sets the bits of all four faces. The faces turn grey, but the
                // black diagonals between them are still drawn.
                c.SetExamMode(4);
                c.SetSystemType(1);
                c.SetPlaqueUnTreat(15);
                c.SetPlaqueData(-1);
            },
            {{{18, 4}, Grey}, {{3, 24}, Grey}, {{9, 12}, Black}, {{9, 36}, Black}}, {}},
        {"plaque, plain cell",
            [](ToothButton &c) {
                // Without SystemType 1 a face at -1 is painted red just like a face at 1; a face
                // at 0 stays white.
                c.SetExamMode(4);
                sites(c, {1, -1, 0, 0});
            },
            {{{18, 4}, Red}, {{3, 24}, Red}, {{33, 24}, White}}, {}},
        {"check grid",
            [](ToothButton &c) {
                // The squares do not touch, so the probe at (18, 1) above the middle one finds the
                // button face. A 0 leaves its square white, here tinted by the cursor, and a -1
                // still puts some black on its square.
                c.SetExamMode(5);
                sites(c, {1, 0, -1, 1, 1, 1});
                c.SetFocusItem(1);
            },
            {{{18, 14}, TintedWhite}, {{25, 4}, White}, {{18, 1}, ButtonFace}},
            {{QRect(1, 3, 10, 20), Black, 5}, {QRect(25, 3, 10, 20), Black, 1}, {QRect(1, 27, 10, 19), Black, 5}}},
        {"check grid, empty, cursor",
            [](ToothButton &c) {
                // In an empty grid the squares are grey, but the one under the cursor is expected
                // as tinted white, not tinted grey.
                c.SetExamMode(5);
                c.SetFocusItem(2);
            },
            {{{30, 14}, TintedWhite}, {{6, 14}, Grey}}, {}},
        {"furcation, three roots",
            [](ToothButton &c) {
                // Root 3 splits the cell into an upper area and two lower ones. Position 3 belongs
                // to the lower left, which turns white and gets the numeral; the areas without a
                // value stay grey. The probes at (18, 40) and (9, 16) lie on the black dividers.
                c.SetExamMode(6);
                c.SetSystemType(1);
                c.SetRoot(3);
                c.SetData(0, 3, 2);
            },
            {{{18, 5}, Grey}, {{33, 44}, Grey}, {{3, 44}, White}, {{18, 40}, Black}, {{9, 16}, Black}},
            {{QRect(1, 25, 16, 22), Grade0, 5}}},
        {"furcation, side by side, no involvement",
            [](ToothButton &c) {
                // Root 21 uses position 0 for the left half and 2 for the right. Degree 0 counts
                // as examined, so the half is white, but it has no numeral: all 16 * 46 = 736
                // pixels must be white.
                c.SetExamMode(6);
                c.SetSystemType(1);
                c.SetRoot(21);
                c.SetData(0, 0, 0);
                c.SetData(0, 2, 1);
            },
            {{{18, 24}, Black}, {{33, 44}, White}},
            {{QRect(1, 1, 16, 46), White, 16 * 46}, {QRect(19, 1, 16, 46), Grade0, 5}}},
        {"furcation, no root form",
            [](ToothButton &c) {
                // With no root form set there is no area to show the value in, so it is left out
                // and the inside is wholly grey.
                c.SetExamMode(6);
                c.SetData(0, 1, 2);
            },
            {{{18, 24}, Grey}, {{0, 0}, Black}}, {{QRect(1, 1, W - 2, H - 2), Grey, (W - 2) * (H - 2)}}},
        {"furcation, one above the other, cursor",
            [](ToothButton &c) {
                // Root 22 uses position 1 for the upper half and 4 for the lower, so cursor
                // position 4 colours the lower half cyan and leaves the upper one white.
                c.SetExamMode(6);
                c.SetSystemType(1);
                c.SetRoot(22);
                c.SetData(0, 1, 1);
                c.SetData(0, 4, 2);
                c.SetFocusItem(4);
            },
            {{{3, 44}, Cyan}, {{3, 20}, White}, {{18, 24}, Black}}, {}},
        {"furcation, bleeding and suppuration",
            [](ToothButton &c) {
                // The parts are lowered to 1, 2 and 3 so that degree 3 reaches the last step and
                // comes out in pure red. The bleeding mark is set at position 0 although the upper
                // value is at 1; the upper numeral has to turn red all the same.
                c.SetExamMode(6);
                c.SetSystemType(1);
                c.SetRoot(22);
                c.SetGradationPart(0, 1);
                c.SetGradationPart(1, 2);
                c.SetGradationPart(2, 3);
                c.SetData(0, 1, 3);
                c.SetData(1, 0, 1);
                c.SetData(0, 4, 1);
                c.SetData(2, 4, 1);
            },
            {{{3, 44}, Suppuration}}, {{QRect(1, 1, 34, 22), Red, 5}}},
        {"furcation, dot",
            [](ToothButton &c) {
                c.SetExamMode(6);
                c.SetRoot(21);
                c.SetData(0, 2, 1);
                c.SetData(3, 2, 1);
            },
            {{{30, 13}, Black}}, {}},
        {"furcation, plain cell, empty root area",
            [](ToothButton &c) {
                // As with the sites, without SystemType 1 an area that has no value stays white
                // and carries a small grey mark.
                c.SetExamMode(6);
                c.SetRoot(21);
                c.SetData(0, 0, 1);
            },
            {{{33, 44}, White}}, {{QRect(19, 1, 16, 46), Grey, 2}}},
        {"furcation, empty, cursor",
            [](ToothButton &c) {
                c.SetExamMode(6);
                c.SetSystemType(1);
                c.SetRoot(3);
                c.SetFocusItem(5);
            },
            {{{33, 44}, Cyan}, {{18, 5}, Grey}}, {}},
        {"two values",
            [](ToothButton &c) {
                // Values 5 and 7 are expected in pure red and pure black, so this kind does not
                // grade its colours; graded, a 5 would be lighter. Position 1 fills the upper half
                // and position 4 the lower.
                c.SetExamMode(12);
                c.SetData(0, 1, 5);
                c.SetData(0, 4, 7);
            },
            {{{3, 20}, White}}, {{QRect(1, 1, 34, 22), Red, 5}, {QRect(1, 25, 34, 21), Black, 5}}},
        {"two values, empty half with the cursor",
            [](ToothButton &c) {
                c.SetExamMode(12);
                c.SetData(0, 1, 5);
                c.SetFocusItem(4);
            },
            {{{3, 44}, Cyan}}, {}},
        {"quadrants",
            [](ToothButton &c) {
                // The quarters are numbered row by row: position 1 is the upper right and position
                // 2 the lower left, where the cursor gives the cyan background and the blue frame
                // starting at y = 24. Quarters 0 and 3 hold nothing and stay grey.
                c.SetExamMode(13);
                c.SetData(0, 1, 3);
                c.SetData(1, 1, 5);
                c.SetData(2, 1, 1);
                c.SetData(0, 2, 4);
                c.SetData(2, 2, 0);
                c.SetFocusItem(2);
            },
            {{{3, 20}, Grey}, {{3, 44}, Cyan}, {{9, 24}, Blue}, {{33, 44}, Grey}},
            {{QRect(19, 1, 16, 22), Black, 5}, {QRect(1, 25, 16, 21), Black, 5}}},
    };
    return list;
}

// The checks give the button face a colour no painter uses, to tell it apart.
QImage renderCell(const Case &c, bool markButtonFace = true)
{
    ToothButton cell;
    if (markButtonFace) {
        QPalette palette = cell.palette();
        palette.setColor(QPalette::Button, QColor(ButtonFace));
        cell.setPalette(palette);
    }
    // The probes are absolute pixels, so the size has to be fixed before the cell is rendered.
    cell.setFixedSize(W, H);
    c.setup(cell);
    QImage image(W, H, QImage::Format_RGB32);
    // No case expects magenta, so a probe on a pixel that the cell failed to paint cannot pass by
    // chance.
    image.fill(Qt::magenta);
    cell.render(&image);
    return image;
}

// QRect's right() and bottom() are the last pixels inside the area, so both loops run up to and
// including them. The area has to lie within the image. The mask drops the alpha byte, which does
// not matter here.
int countColour(const QImage &image, const QRect &area, QRgb rgb)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                ++n;
        }
    }
    return n;
}

// Six digits with leading zeros and no alpha, so equal strings mean equal colours and a failed
// comparison prints something readable.
QString hex(QRgb rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

class tst_CellPainter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void gallery();
    void furcationNumerals_data();
    void furcationNumerals();
    void gradeColour_data();
    void gradeColour();
    void linesLeaveOutTheEndPoint();
    void textAlignments();
};

// Qt Test runs this slot once before the others. The substitutions must be in place before the
// first cell draws text, since the counts and widths are measured on the glyphs.
void tst_CellPainter::initTestCase()
{
    platform::installFontSubstitutions();
}

// A row carries just the index into cases(), and the case's name becomes the row name, so a single
// case can be run by name from the command line.
void tst_CellPainter::kinds_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases().at(i).name) << i;
}

void tst_CellPainter::kinds()
{
    QFETCH(int, index);
    const Case &c = cases().at(index);
    const QImage image = renderCell(c);

    // Every kind ends with the black border.
    for (const QPoint &corner : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, H - 1), QPoint(W - 1, H - 1),
             QPoint(W / 2, 0), QPoint(0, H / 2), QPoint(W - 1, H / 2), QPoint(W / 2, H - 1)})
        QCOMPARE(hex(image.pixel(corner)), hex(Black));
    for (const Probe &probe : c.probes) {
        QVERIFY2(hex(image.pixel(probe.at)) == hex(probe.rgb),
            qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                           .arg(probe.at.x())
                           .arg(probe.at.y())
                           .arg(hex(image.pixel(probe.at)), hex(probe.rgb))));
    }
    // Both limits are inclusive. A failed check leaves the function at once, so later counts of
    // the same case are not reported.
    for (const Count &count : c.counts) {
        const int n = countColour(image, count.area, count.rgb);
        QVERIFY2(n >= count.min && n <= count.max,
            qPrintable(QStringLiteral("%1 pixels of %2 in (%3, %4, %5 x %6)")
                           .arg(n)
                           .arg(hex(count.rgb))
                           .arg(count.area.x())
                           .arg(count.area.y())
                           .arg(count.area.width())
                           .arg(count.area.height())));
    }
}

// All kinds side by side, enlarged, for a person to look at.
void tst_CellPainter::gallery()
{
    constexpr int scale = 4;
    constexpr int columns = 8;
    const int cellW = W * scale + 16;
    const int cellH = H * scale + 40;
    // Rounds up so that a last, partly filled row gets its space: 17 cases would need (17 + 7) / 8
    // = 3 rows.
    const int rows = int((cases().size() + columns - 1) / columns);
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_RGB32);
    sheet.fill(QColor(0xF8, 0xEC, 0xF9));
    QPainter painter(&sheet);
    QFont font(platform::substituteFontName(QStringLiteral("ＭＳ Ｐゴシック")));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int i = 0; i < cases().size(); ++i) {
        // The button face is left unmarked here so that the sheet shows the ordinary palette.
        // Scaling with the default fast mode repeats pixels, which keeps the edges sharp at four
        // times the size.
        const QImage image = renderCell(cases().at(i), false).scaled(W * scale, H * scale);
        // Each field is 36 * 4 + 16 = 160 wide and 48 * 4 + 40 = 232 high. Case 9 lands in column
        // 1 of row 1, at x = 160 + 8 = 168 and y = 232 + 6 = 238.
        const int x = (i % columns) * cellW + 8;
        const int y = (i / columns) * cellH + 6;
        painter.drawImage(x, y, image);
        painter.setPen(Qt::black);
        // The caption starts 2 pixels below the picture and is 30 high, so it ends at 6 + 192 + 2
        // + 30 = 230 and stays inside the field's 232.
        painter.drawText(QRect(x - 6, y + H * scale + 2, cellW - 4, 30), Qt::AlignHCenter | Qt::TextWordWrap,
            QString::fromLatin1(cases().at(i).name));
    }
    painter.end();
    // The sheet is written next to the test program, so the test fails when that directory is not
    // writable.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("toothcell-gallery.png"));
    QVERIFY(sheet.save(path));
    qInfo("Gallery of all cell kinds: %s", qPrintable(path));
}

// The regions leave out border and dividers, so just the numeral is measured. The root values are
// cast to qint16 because a column's type must match the type that QFETCH asks for.
void tst_CellPainter::furcationNumerals_data()
{
    QTest::addColumn<qint16>("root");
    QTest::addColumn<int>("position");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("textX");
    // Text anchors of the root areas on a 36 x 48 cell.
    QTest::newRow("one above the other, upper") << qint16(22) << 1 << QRect(1, 1, 34, 22) << 20;
    QTest::newRow("one above the other, lower") << qint16(22) << 4 << QRect(1, 25, 34, 22) << 20;
    QTest::newRow("side by side, left") << qint16(21) << 0 << QRect(1, 1, 16, 46) << 11;
    QTest::newRow("side by side, right") << qint16(21) << 2 << QRect(19, 1, 16, 46) << 30;
    QTest::newRow("three roots, right") << qint16(3) << 5 << QRect(19, 34, 16, 13) << 30;
}

// The three degrees are told apart at a glance and centred on their anchor.
void tst_CellPainter::furcationNumerals()
{
    QFETCH(qint16, root);
    QFETCH(int, position);
    QFETCH(QRect, region);
    QFETCH(int, textX);
    int previousWidth = 0;
    for (int degree = 1; degree <= 3; ++degree) {
        // The lambda captures by reference, which is sound because renderCell calls it within the
        // same turn of the loop.
        const Case c {"",
            [&](ToothButton &cell) {
                cell.SetExamMode(6);
                cell.SetRoot(root);
                // The cell's colours are in blue-green-red order, so 0x800000 is dark blue and is
                // looked for below as 0x000080 in Qt's order.
                cell.SetValueColor(0, 0x800000);
                // Degrees 1 to 3 lie below the first gradation part, 4 by default, so the
                // brightness with index 0 applies. Setting it to 0 leaves the colour unchanged,
                // which makes the numeral findable by its exact value.
                cell.SetBrightness(0, 0);
                cell.SetData(0, position, degree);
            },
            {}, {}};
        const QImage image = renderCell(c);
        // Starts with an inverted range, so the first matching pixel sets both ends. If last is
        // still -1 afterwards, nothing was drawn.
        int first = W;
        int last = -1;
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) == 0x000080) {
                    first = qMin(first, x);
                    last = qMax(last, x);
                }
            }
        }
        QVERIFY2(last >= 0, qPrintable(QStringLiteral("degree %1 not drawn").arg(degree)));
        const int width = last - first + 1;
        // Each degree must come out wider than the one before. That is how the test tells the
        // numerals apart without knowing their shapes.
        QVERIFY2(width > previousWidth, qPrintable(QStringLiteral("degree %1 is %2 wide").arg(degree).arg(width)));
        // Compares the middle of the ink with the anchor: ink from 18 to 23 has its middle at 41 /
        // 2 = 20, which matches an anchor of 20. Two pixels of play allow for the font's side
        // spacing.
        QVERIFY2(qAbs((first + last) / 2 - textX) <= 2,
            qPrintable(QStringLiteral("degree %1 spans %2..%3").arg(degree).arg(first).arg(last)));
        previousWidth = width;
    }
}

void tst_CellPainter::gradeColour_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<quint32>("base");
    QTest::addColumn<quint32>("colour");
    // A step begins at its own limit: 3 still gets the lightest shade, 4 already the next, and
    // likewise at 8 and 12.
    QTest::newRow("below the first part") << 3 << 0x000000u << 0xE0E0E0u;
    QTest::newRow("first part") << 4 << 0x000000u << 0x909090u;
    QTest::newRow("second part") << 8 << 0x000000u << 0x404040u;
    QTest::newRow("third part") << 12 << 0x000000u << 0x000000u;
    // Colours are in blue-green-red order here, so 0x0000FF is red. The lightening is an OR:
    // 0x0000FF | 0xE0E0E0 = 0xE0E0FF.
    QTest::newRow("red, light") << 2 << 0x0000FFu << 0xE0E0FFu;
    QTest::newRow("negative") << -5 << 0x0000FFu << 0xE0E0FFu;
}

void tst_CellPainter::gradeColour()
{
    QFETCH(int, value);
    QFETCH(quint32, base);
    QFETCH(quint32, colour);
    // A default CellRecord supplies the gradation parts and brightness steps, so a change to its
    // defaults shows up here.
    QCOMPARE(CellPainter::GradeColor(CellRecord(), base, value), colour);
}

void tst_CellPainter::linesLeaveOutTheEndPoint()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Goes from (2, 5) towards (10, 5) and must stop at x = 9. The colour 0xFF0000 is blue in the
    // helper's blue-green-red order. Code that joins lines relies on this end rule for its
    // corners.
    DrawLineWithPen(painter, 2, 5, 10, 5, 1, Qt::SolidLine, 0xFF0000);
    DrawLineWithPen(painter, 15, 2, 15, 12, 1, Qt::SolidLine, 0x000000);
    painter.end();
    QCOMPARE(hex(image.pixel(2, 5)), hex(Blue));
    QCOMPARE(hex(image.pixel(9, 5)), hex(Blue));
    QCOMPARE(hex(image.pixel(10, 5)), hex(White));
    QCOMPARE(hex(image.pixel(15, 2)), hex(Black));
    QCOMPARE(hex(image.pixel(15, 11)), hex(Black));
    QCOMPARE(hex(image.pixel(15, 12)), hex(White));
}

void tst_CellPainter::textAlignments()
{
    // Draws the same text at x = 50, y = 10 with the given alignment and returns the helper's
    // result, the first and last inked column and the topmost inked row. Any pixel that is not
    // pure white counts as ink, so smoothed edges are included.
    const auto inkColumns = [](int alignment) {
        QImage image(100, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const bool drawn = DrawTextInFont(painter, 50, 10, QStringLiteral("888"), QStringLiteral("Arial"), 20, 500,
            false, false, 0x000000, alignment);
        painter.end();
        int first = -1;
        int last = -1;
        int top = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(x, y) != QColor(Qt::white).rgb()) {
                    if (first < 0)
                        first = x;
                    last = x;
                    if (top < 0 || y < top)
                        top = y;
                }
            }
        }
        return std::make_tuple(drawn, first, last, top);
    };
    const auto [leftDrawn, leftFirst, leftLast, leftTop] = inkColumns(TA_LEFT);
    const auto [rightDrawn, rightFirst, rightLast, rightTop] = inkColumns(TA_RIGHT);
    const auto [centreDrawn, centreFirst, centreLast, centreTop] = inkColumns(TA_CENTER);
    QVERIFY(leftDrawn && rightDrawn && centreDrawn);
    QVERIFY(leftFirst >= 50 && leftFirst <= 53);
    // The text must end before column 50, within 4 pixels of it: the anchor column itself stays
    // free of ink.
    QVERIFY(rightLast < 50 && rightLast >= 46);
    QVERIFY(centreFirst < 50 && centreLast > 50);
    // Ink from 35 to 66 reaches 15 to the left and 16 to the right, a difference of 1, which is
    // accepted; more than 2 means the text is off centre.
    QVERIFY(qAbs((50 - centreFirst) - (centreLast - 50)) <= 2);
    // The top of the text is at y: the glyphs start a little below it, never above.
    QVERIFY(leftTop >= 10 && leftTop <= 16);

    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    // Without a font name the helper has to report false, so the caller can tell that the text was
    // not drawn.
    QVERIFY(!DrawTextInFont(painter, 0, 0, QStringLiteral("1"), QString(), 10, 500, false, false, 0, TA_LEFT));
}

QTEST_MAIN(tst_CellPainter)
#include "tst_CellPainter.moc"
