#pragma once

#include <QString>

namespace platform {

// A Jet date value (days since 1899-12-30, the fraction being the time of
// day) as the canonical date text, to the nearest second; empty when the
// value is no number.
QString jetDateToDbText(double value);

// A stand-in for a member database of the Windows program, for trying and
// testing the take-over of such a file where no Jet writer exists: a SQLite 3
// file marked by its application id, its columns declared with the type names
// the Access provider gives (INTEGER, YESNO, TEXT(n), LONGTEXT, DATETIME,
// REAL, BLOB). The Access provider reads it as it reads a Jet file, into the
// same read-only copy, so every write is refused the same way.
inline constexpr quint32 kAccessStandInId = 0x4A455453;

bool isAccessStandIn(const QString &path);

// A declared column type as the Access provider names the Jet type behind it.
QString accessTypeName(const QString &declared);

// Writes a stand-in at target (which must not exist yet) holding every table
// and row of the database file of ours at source. Throws DbError.
void makeAccessStandIn(const QString &source, const QString &target);

} // namespace platform
