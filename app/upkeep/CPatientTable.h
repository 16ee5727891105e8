#pragma once

// The seam of the old-format conversion (CPatient::CheckTable).

#include <QString>

#include <functional>

namespace OldFormatConversion {

// Tells a file of the Windows program (a real Access file, which can only be
// read here and is therefore always taken over into a file of ours) from a
// database file of ours. The conversion asks it once, about the working file,
// and then reads that file only through platform::DbConnection. Tests set
// their own to send a SQLite stand-in with the Access provider's column types
// down the Access road; nullptr restores the file-header test.
void setAccessFileTest(std::function<bool(const QString &path)> test);

} // namespace OldFormatConversion
