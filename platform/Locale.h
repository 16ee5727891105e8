#pragma once

class QCoreApplication;

namespace platform {

// Makes a program of the suite speak as it would on a Japanese system: Qt's own
// texts (the standard buttons はい/いいえ/キャンセル/OK, the file and printer
// dialogs) in Japanese, and dates, month and day names by Japanese (Japan) rules
// wherever Qt formats them. Called once at the start of every program. Returns
// false when Qt's Japanese translation is not installed (the locale is set all
// the same).
bool installJapaneseUi(QCoreApplication &app);

} // namespace platform
