#pragma once

#include "Canvas.h"

#include <QImage>
#include <QList>
#include <QPolygon>
#include <QString>
#include <cmath>

// One sheet drawn the same way on every kind of canvas, so the PDF and the
// picture can be checked against the same places (millimetres on A4).
namespace sample {

struct PlacedText
{
    QString face;
    float size;
    float x, y;
    QString text;
};

inline const QList<PlacedText> &texts()
{
    static const QList<PlacedText> all = {
        {QStringLiteral("ＭＳ Ｐ明朝"), 16, 20, 20, QStringLiteral("歯周病検査表")},
        {QStringLiteral("ＭＳ 明朝"), 12, 20, 40, QStringLiteral("様式第二号")},
        {QStringLiteral("ＭＳ Ｐゴシック"), 10, 20, 55, QStringLiteral("動揺度")},
        {QStringLiteral("ＭＳ ゴシック"), 10, 20, 70, QStringLiteral("歯肉溝深さ")},
    };
    return all;
}

// Colours &H00BBGGRR.
constexpr quint32 kGrey = 0xD0D0D0;
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kGreen = 0x008000;
constexpr quint32 kBlue = 0xFF0000;

// Places on the sheet worth probing, in millimetres.
constexpr double kSolidBoxX = 120, kSolidBoxY = 30; // inside the grey-filled outlined box
constexpr double kHollowBoxX = 170, kHollowBoxY = 30; // inside the box drawn with transparent fill
constexpr double kFilledBoxX = 110, kFilledBoxY = 55; // inside the red filled box
constexpr double kCircleX = 160, kCircleY = 55; // centre of the blue circle
constexpr double kPolygonX = 120, kPolygonY = 95; // inside the green triangle
constexpr double kMirroredLeftX = 155, kMirroredRightX = 185, kMirroredY = 90; // the mirrored picture

// A picture whose left half is red and right half blue.
inline QImage picture()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    }
    return image;
}

// Draws the sheet; false when any drawing failed.
inline bool draw(platform::Canvas &canvas)
{
    using platform::Canvas;
    bool ok = canvas.setScaleMode(Canvas::vbMillimeters);
    canvas.setFontTransparent(true);
    canvas.setForeColor(0);
    for (const PlacedText &placed : texts()) {
        canvas.setFontName(placed.face);
        canvas.setFontSize(placed.size);
        canvas.setCurrentX(placed.x);
        canvas.setCurrentY(placed.y);
        ok = canvas.printText(placed.text, false) && ok;
    }

    canvas.setDrawWidth(1);
    canvas.setFillColor(kGrey);
    canvas.setFillStyle(Canvas::vbFSSolid);
    ok = canvas.box(100, 20, 140, 40, 0) && ok;
    canvas.setFillStyle(Canvas::vbFSTransparent);
    ok = canvas.box(150, 20, 190, 40, 0) && ok;
    ok = canvas.filledBox(100, 50, 120, 60, kRed) && ok;

    canvas.setFillColor(kBlue);
    canvas.setFillStyle(Canvas::vbFSSolid);
    ok = canvas.circle(160, 55, 5, kBlue) && ok;

    const auto px = [&](double mm) { return int(std::lround(mm * canvas.pixelsPerMm())); };
    canvas.setForeColor(0);
    canvas.setFillColor(kGreen);
    ok = canvas.polygon(QPolygon({QPoint(px(100), px(80)), QPoint(px(140), px(80)), QPoint(px(120), px(110))})) && ok;
    canvas.setFillStyle(Canvas::vbFSTransparent);

    // Painted from its right edge with a negative width: mirrored.
    ok = canvas.paintPicture(picture(), 190, 80, -40, 20) && ok;
    ok = canvas.line(20, 120, 190, 120, 0) && ok;
    return ok;
}

} // namespace sample
