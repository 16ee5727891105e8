#pragma once

#include <QString>

// Record IDs from the counter row, and the member's clinic-code row.

// The next ID of a table: prefix x 10000000 + its counter, which then advances.
qint32 GetNextId(const QString &tableName);
QString GetIdPrefix();
bool InitClinicCode();
bool SaveClinicCode(const QString &memberNo);
QString GetCommentText(qint32 stageCode);
