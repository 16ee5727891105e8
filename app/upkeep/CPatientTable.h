#pragma once

// The old-format conversion (CPatient::CheckTable) and the take-over of a
// member database of the Windows program.

#include <QString>

#include <functional>

namespace MemberDatabase {

// Whether a database file can be worked on as a member database: it holds the
// tables of a member database with a version row this program reads, or it is
// an old-format file with "Kolm-DB.MDB" beside it (converted when opened).
// A file of the Windows program must be one of these to be taken over.
bool isMemberDatabase(const QString &path);

// Whether a file holds what only a member database holds (every table of one
// and a version row this program reads), in either layout of TPatient. What
// lies beside the file plays no part: a file of another program keeps its
// nature wherever it was copied.
bool holdsMemberTables(const QString &path);

} // namespace MemberDatabase

// A member database of the Windows program (an Access file, which can only be
// read here) is taken over into a file of ours in place of the working file,
// before anything writes to it. True when the working file is a file of ours
// afterwards (or was all along); false when it could not be taken over, which
// has been reported, and the working file is then as it was.
bool TakeOverAccessFile();

// The step of a conversion a test may end the process at: every row is in
// the new file, not yet committed.
enum class ConversionStep { Filled };
void setConversionProbe(std::function<void(ConversionStep)> probe);
