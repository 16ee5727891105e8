#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The tooth pictures behind the chart: crown and root of every permanent
// tooth of the right side, seen from the buccal and from the lingual side,
// and the implant. Each stands as the tooth stands in the mouth: upper crowns
// with the biting edge down and their roots above, lower crowns with the
// biting edge up and their roots below; the mesial side (towards the midline)
// is on the right. The chart mirrors them for the left side and turns them
// over for the palatal and lingual strips.
namespace toothpictures {

// Picture sizes: crowns 34:31 and roots 34:63, at three times the size of a
// chart column on screen so that a printed chart stays smooth.
constexpr int kScale = 3;
constexpr int kWidth = 34 * kScale;
constexpr int kCrownHeight = 31 * kScale;
constexpr int kRootHeight = 63 * kScale;

// The picture a file name stands for: "16_b_h.gif", "41_l_r.gif", "imp.gif".
// A null image for a name that is no tooth picture.
QImage pictureFor(const QString &fileName);

// Every file the chart names (the four picture-name tables and the implant),
// each once.
QStringList pictureNames();

// Writes every picture into the folder as GIF; the names that could not be
// written are returned.
QStringList writeAll(const QString &folder);

} // namespace toothpictures
