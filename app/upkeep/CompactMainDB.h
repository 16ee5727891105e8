#pragma once

#include <QString>
#include <QtGlobal>

// Name of the compacted copy in the member folder; it exists only between a
// compaction and the rename that puts it in the database's place.
inline const QString kCompactFileName = QStringLiteral("\\DVCP.MDB");

// One attempt (nTry 1 to 10) at compacting the database in use into
// kCompactFileName and putting the result in its place. True when the attempt
// raised no error; on an error false, and on the tenth attempt the error is
// shown to the user first. The database file is untouched by a failed attempt.
bool CompactMainDB(qint16 nTry);
