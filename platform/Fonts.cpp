#include "Fonts.h"

#include <QFont>

namespace platform {

namespace {
struct Pair
{
    const char *windowsName;
    const char *family;
};
// Proportional and fixed-pitch Gothic and Mincho, with and without the
// full-width blank some callers write.
const Pair kPairs[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},      {"MS PGothic", "IPAPGothic"},  {"MS Gothic", "IPAGothic"},
    {"MS Mincho", "IPAMincho"},          {"MS PMincho", "IPAPMincho"},
};
} // namespace

QString substituteFontName(const QString &name)
{
    for (const Pair &pair : kPairs) {
        if (name == QString::fromUtf8(pair.windowsName))
            return QString::fromLatin1(pair.family);
    }
    return name;
}

void installFontSubstitutions()
{
    for (const Pair &pair : kPairs)
        QFont::insertSubstitution(QString::fromUtf8(pair.windowsName), QString::fromLatin1(pair.family));
}

} // namespace platform
