#pragma once

#include <QString>

namespace platform {

// The sheets and windows name the Japanese Windows fonts; the IPA fonts of the
// same cut stand in for them. Installed once at start-up.
void installFontSubstitutions();

// The family that stands in for a font name ("ＭＳ Ｐゴシック" -> "IPAPGothic").
QString substituteFontName(const QString &name);

} // namespace platform
