#pragma once

#include <QString>

// Record IDs from the counter row, and the member's clinic-code row.

// The next ID of a table: prefix x 10000000 + its counter, which then advances.
qint32 GetNextId(const QString &tableName);
QString GetIdPrefix();
// Moves each counter of the counter row (made when missing) beyond the IDs
// its table already holds: for rows that came in with IDs of their own.
void RaiseCountersBeyondIds();
bool InitClinicCode();
bool SaveClinicCode(const QString &memberNo);
QString GetCommentText(qint32 stageCode);
