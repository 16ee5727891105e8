/*
 * Draws tooth and implant pictures with QPainter, cuts them down to a fixed palette and saves them
 * as GIF. A file name is parsed into tooth, side and part, which choose the drawing routine and
 * its proportions. Crowns and roots are drawn as upper teeth; one last step turns lower ones over
 * and makes the indexed image the GIF encoder needs. The list of names comes from global tables
 * that have to be set up first. Writing carries on past a picture that fails and collects its
 * name.
 */
#include "ToothPictures.h"

#include "GifWriter.h"
#include "State.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace toothpictures {

namespace {

const QColor kOutline(0x58, 0x58, 0x58);
const QColor kEnamel(0xF6, 0xF2, 0xE4);
const QColor kEnamelShade(0xDE, 0xD6, 0xC0);
const QColor kRoot(0xEC, 0xDC, 0xB4);
const QColor kRootShade(0xD2, 0xBE, 0x90);
const QColor kTitanium(0xB4, 0xBA, 0xC2);
const QColor kThread(0x6C, 0x74, 0x7C);

enum class Kind { Molar, Premolar, Canine, LateralIncisor, CentralIncisor };

struct Tooth
{
    bool upper = true;
    int number = 11; // FDI number of the right side (11-18, 41-48)
    Kind kind = Kind::CentralIncisor;
};

Tooth toothOf(int number)
{
    Tooth tooth;
    tooth.number = number;
    // The file name pattern lets only 11 to 18 and 41 to 48 through, so one comparison is enough
    // to tell the jaws apart.
    tooth.upper = number < 30;
    switch (number % 10) {
    case 1:
        tooth.kind = Kind::CentralIncisor;
        break;
    case 2:
        tooth.kind = Kind::LateralIncisor;
        break;
    case 3:
        tooth.kind = Kind::Canine;
        break;
    case 4:
    case 5:
        tooth.kind = Kind::Premolar;
        break;
    // Last digits 6, 7 and 8 end up here. Code that draws the third molar smaller tests for the 8
    // itself.
    default:
        tooth.kind = Kind::Molar;
    }
    return tooth;
}

// Crown width as a share of the picture's width.
qreal crownShare(const Tooth &tooth, bool lingual)
{
    qreal share = 0.6;
    switch (tooth.kind) {
    case Kind::Molar:
        share = tooth.number % 10 == 8 ? 0.80 : 0.90;
        break;
    case Kind::Premolar:
        share = tooth.upper ? 0.68 : 0.66;
        break;
    case Kind::Canine:
        share = 0.62;
        break;
    case Kind::LateralIncisor:
        share = tooth.upper ? 0.52 : 0.46;
        break;
    case Kind::CentralIncisor:
        share = tooth.upper ? 0.66 : 0.42;
        break;
    }
    // The lingual side is a tenth narrower: an upper central incisor goes from 0.66 to 0.594 of
    // the width. Crown and root both derive their neck from this value, so they stay equally wide
    // where they meet.
    return lingual ? share * 0.9 : share;
}

// Works in an upper tooth's stance (neck at the top of a crown picture, at the
// bottom of a root picture); lower pictures are the same turned over.
QImage finish(QImage image, bool flip)
{
    // Flips top to bottom only, so the mesial side stays on the right.
    if (flip)
        image = image.mirrored(false, true);
    // White, then 6 fills with 7 steps in two directions, then 8 greys: 1 + 84 + 8 = 93 entries,
    // well under the 256 that an indexed image can hold. Some entries repeat, such as each fill at
    // step 0, which only takes up room.
    QList<QRgb> palette;
    palette << qRgb(255, 255, 255);
    // Steps from each fill to the outline and to white keep smoothed edges
    // close to how they were drawn.
    for (const QColor &fill : {kEnamel, kEnamelShade, kRoot, kRootShade, kTitanium, kThread}) {
        for (int step = 0; step <= 6; ++step) {
            const qreal t = step / 6.0;
            // Step 0 gives the fill and step 6 the outline; the red of the enamel at step 3 is 246
            // + (88 - 246) * 0.5 = 167.
            palette << qRgb(int(fill.red() + (kOutline.red() - fill.red()) * t),
                            int(fill.green() + (kOutline.green() - fill.green()) * t),
                            int(fill.blue() + (kOutline.blue() - fill.blue()) * t));
            palette << qRgb(int(fill.red() + (255 - fill.red()) * t), int(fill.green() + (255 - fill.green()) * t),
                            int(fill.blue() + (255 - fill.blue()) * t));
        }
    }
    // Greys for the outline's own smoothed edge against white, from 88 up to 88 + 167 * 7 / 8 =
    // 234. One channel is enough because the outline colour has three equal ones.
    for (int step = 0; step < 8; ++step) {
        const int grey = kOutline.red() + (255 - kOutline.red()) * step / 8;
        palette << qRgb(grey, grey, grey);
    }
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage blank(int height)
{
    QImage image(kWidth, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn over it.
    image.fill(Qt::white);
    return image;
}

QImage drawCrown(const Tooth &tooth, bool lingual)
{
    QImage image = blank(kCrownHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = kWidth, h = kCrownHeight;
    // For the buccal side of tooth 11 this is 102 * 0.66 / 2 = 33.66 pixels, with a neck of about
    // 26. The biting edge lies near row 87 of 93, which keeps the free end inside the picture.
    const qreal half = w * crownShare(tooth, lingual) / 2;
    const qreal cx = w / 2;
    const qreal neck = half * 0.78;
    const qreal bite = h * 0.94;

    QPainterPath path;
    path.moveTo(cx - neck, 0);
    path.lineTo(cx + neck, 0);
    // Mesial side (right): more upright; distal side (left): rounder.
    path.cubicTo(cx + half * 1.02, h * 0.25, cx + half, h * 0.55, cx + half * 0.96, h * 0.8);
    // The path arrives here on the right side at 0.8 of the height. Each case must draw the biting
    // edge from right to left and stop near the left side, between 0.68 and 0.74 of the height,
    // where the closing curve takes over. A case that ended elsewhere would put a kink in the
    // distal side.
    switch (tooth.kind) {
    case Kind::CentralIncisor:
    case Kind::LateralIncisor:
        path.quadTo(cx + half * 0.92, bite, cx + half * 0.6, bite);
        // The edge rises a little towards the distal corner, from about row 87 to row 86.
        path.lineTo(cx - half * 0.5, bite * 0.985);
        path.quadTo(cx - half * 0.95, bite * 0.97, cx - half * 0.98, h * 0.74);
        break;
    case Kind::Canine:
        // The single tip sits slightly to the mesial side of the middle, so the distal slope is
        // the longer one.
        path.quadTo(cx + half * 0.7, h * 0.86, cx + half * 0.05, bite);
        path.quadTo(cx - half * 0.6, h * 0.86, cx - half * 0.98, h * 0.7);
        break;
    case Kind::Premolar:
        path.quadTo(cx + half * 0.6, h * 0.84, cx + half * 0.08, bite);
        path.quadTo(cx - half * 0.55, h * 0.86, cx - half * 0.98, h * 0.72);
        break;
    case Kind::Molar:
        // Two cusps on each side of the crown as seen from that side.
        path.quadTo(cx + half * 0.8, bite, cx + half * 0.5, bite * 0.98);
        path.quadTo(cx + half * 0.15, h * 0.82, cx - half * 0.05, bite * 0.97);
        path.quadTo(cx - half * 0.45, bite, cx - half * 0.7, h * 0.88);
        path.quadTo(cx - half * 1.0, h * 0.8, cx - half * 1.0, h * 0.68);
        break;
    }
    path.cubicTo(cx - half * 1.04, h * 0.45, cx - half * 0.98, h * 0.2, cx - neck, 0);
    path.closeSubpath();

    QLinearGradient fill(cx - half, 0, cx + half, 0);
    fill.setColorAt(0, kEnamelShade);
    fill.setColorAt(0.45, kEnamel);
    fill.setColorAt(1, kEnamelShade);
    painter.setBrush(fill);
    painter.setPen(QPen(kOutline, kScale * 0.8));
    painter.drawPath(path);
    // The neck line where enamel meets the root.
    painter.setPen(QPen(kEnamelShade.darker(115), kScale * 0.6));
    painter.drawLine(QPointF(cx - neck, h * 0.03), QPointF(cx + neck, h * 0.03));
    // The painter has to let go of the image before it is passed on and converted.
    painter.end();
    return finish(image, !tooth.upper);
}

// One root from the neck (bottom) towards the apex (top), its tip leaning
// distally (left) as roots do.
QPainterPath rootPath(qreal left, qreal right, qreal apexY, qreal lean)
{
    // Only the tip and the control points next to it move with lean, negative to the left and
    // positive to the right; the base stays between left and right on the bottom edge.
    const qreal h = kRootHeight;
    const qreal mid = (left + right) / 2;
    QPainterPath path;
    path.moveTo(left, h);
    path.cubicTo(left - (right - left) * 0.05, h * 0.6, mid - (right - left) * 0.25 + lean, apexY + h * 0.12,
                 mid + lean, apexY);
    path.cubicTo(mid + (right - left) * 0.25 + lean, apexY + h * 0.12, right + (right - left) * 0.02, h * 0.6,
                 right, h);
    path.closeSubpath();
    return path;
}

QImage drawRoot(const Tooth &tooth, bool lingual)
{
    QImage image = blank(kRootHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = kWidth, h = kRootHeight;
    const qreal cx = w / 2;
    // Must stay the same formula as the neck in drawCrown, or crown and root no longer line up.
    const qreal neck = w * crownShare(tooth, lingual) / 2 * 0.78;
    // A smaller share means a longer root: 0.04 puts a canine's apex about 8 rows from the top of
    // 189, 0.3 puts a third molar's at about 57.
    qreal reach = 0.18; // apex height as a share of the picture, from the top
    switch (tooth.kind) {
    case Kind::Canine:
        reach = 0.04;
        break;
    case Kind::CentralIncisor:
    case Kind::LateralIncisor:
        reach = tooth.upper ? 0.14 : 0.2;
        break;
    case Kind::Premolar:
        reach = 0.12;
        break;
    case Kind::Molar:
        reach = tooth.number % 10 == 8 ? 0.3 : 0.2;
        break;
    }
    const qreal apexY = h * reach;
    QList<QPainterPath> roots;
    // An upper molar shows a single root from the lingual side; other molar views show two.
    const bool twoRoots = tooth.kind == Kind::Molar && !(tooth.upper && lingual);
    if (twoRoots) {
        // Mesial root (right) and distal root (left); a third molar's lie close.
        const qreal spread = tooth.number % 10 == 8 ? 0.15 : 0.35;
        // The two tips lean apart: with a spread of 0.35 the left one moves about 8.9 pixels left
        // and the right one 4.3 pixels right. The left root also ends 0.04 of the height lower, so
        // it is shorter.
        roots << rootPath(cx - neck, cx - neck * 0.05, apexY + h * 0.04, -w * spread * 0.25)
              << rootPath(cx + neck * 0.05, cx + neck, apexY, w * spread * 0.12);
        // The trunk joining both roots under the crown.
        QPainterPath trunk;
        trunk.addRect(QRectF(cx - neck, h * 0.8, neck * 2, h * 0.2));
        roots << trunk;
    } else {
        roots << rootPath(cx - neck, cx + neck, apexY, -w * 0.05);
    }
    // The outline of the joined roots: every part drawn with a wide outline
    // first, then every fill over it, so no line is left where parts meet.
    painter.setPen(QPen(kOutline, kScale * 1.6));
    painter.setBrush(kOutline);
    for (const QPainterPath &root : roots)
        painter.drawPath(root);
    // One gradient spans the whole neck, so two roots and their trunk are shaded as one body.
    QLinearGradient fill(cx - neck, 0, cx + neck, 0);
    fill.setColorAt(0, kRootShade);
    fill.setColorAt(0.5, kRoot);
    fill.setColorAt(1, kRootShade);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    for (const QPainterPath &root : roots)
        painter.drawPath(root);
    painter.end();
    return finish(image, !tooth.upper);
}

QImage drawImplant()
{
    // Stands with its head up and its tip down, as a lower root does.
    QImage image = blank(kRootHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = kWidth, h = kRootHeight;
    const qreal cx = w / 2, half = w * 0.22;
    QPainterPath body;
    body.moveTo(cx - half, 0);
    body.lineTo(cx + half, 0);
    body.lineTo(cx + half, h * 0.78);
    body.quadTo(cx + half, h * 0.88, cx, h * 0.9);
    body.quadTo(cx - half, h * 0.88, cx - half, h * 0.78);
    body.closeSubpath();
    QLinearGradient fill(cx - half, 0, cx + half, 0);
    fill.setColorAt(0, kThread);
    fill.setColorAt(0.4, kTitanium);
    fill.setColorAt(1, kThread);
    painter.setBrush(fill);
    painter.setPen(QPen(kOutline, kScale * 0.8));
    painter.drawPath(body);
    // The thread, slanting as a screw's does.
    painter.setPen(QPen(kThread, kScale * 0.7));
    // Each line sticks out 15 percent past the body on both sides and is 0.03 of the height higher
    // at its right end.
    for (qreal y = h * 0.08; y < h * 0.8; y += h * 0.06)
        painter.drawLine(QPointF(cx - half * 1.15, y + h * 0.015), QPointF(cx + half * 1.15, y - h * 0.015));
    painter.end();
    return finish(image, false);
}

} // namespace

QImage pictureFor(const QString &fileName)
{
    // Tested first because the tooth pattern below does not match this name.
    if (fileName.compare(QStringLiteral("imp.gif"), Qt::CaseInsensitive) == 0)
        return drawImplant();
    // Compiled once and kept. "46_l_r.gif" gives 46, lingual and root: a lower molar with two
    // roots, turned over at the end.
    static const QRegularExpression pattern(QStringLiteral("^([14][1-8])_([bl])_([hr])\\.gif$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    const Tooth tooth = toothOf(match.captured(1).toInt());
    const bool lingual = match.captured(2).compare(QStringLiteral("l"), Qt::CaseInsensitive) == 0;
    const bool crown = match.captured(3).compare(QStringLiteral("h"), Qt::CaseInsensitive) == 0;
    return crown ? drawCrown(tooth, lingual) : drawRoot(tooth, lingual);
}

QStringList pictureNames()
{
    // Has to run before the tables are read below.
    InitToothImageNames();
    QStringList names;
    for (const auto *table : {&gToothImageBH, &gToothImageBR, &gToothImageLH, &gToothImageLR})
        for (const QString &name : *table)
            if (!names.contains(name))
                names.append(name);
    // Added without the duplicate test, so the list stays unique only as long as no table holds
    // this name.
    names.append(QStringLiteral("imp.gif"));
    return names;
}

QStringList writeAll(const QString &folder)
{
    // Creates missing parent folders as well and accepts a folder that already exists.
    QDir().mkpath(folder);
    QStringList failed;
    for (const QString &name : pictureNames()) {
        // A table name that pictureFor does not know gives a null image and is reported like a
        // failed write.
        const QImage picture = pictureFor(name);
        if (picture.isNull() || !gif::write(picture, QDir(folder).filePath(name)))
            failed.append(name);
    }
    return failed;
}

} // namespace toothpictures
