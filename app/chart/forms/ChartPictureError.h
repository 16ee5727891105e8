#pragma once

#include "VbCompat.h"

#include <QFileInfo>
#include <QString>

// A tooth picture that did not load, as the picture loader reports it: 53
// when the file is not there, 481 when it holds no picture.
inline platform::VbError ChartPictureError(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {53, QStringLiteral("ファイルが見つかりません。")};
    return {481, QStringLiteral("ピクチャが不正です。")};
}
