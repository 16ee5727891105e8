#pragma once

#include "Database.h"

#include <QDateTime>

// One choice-list item of TMaster. The row with IDLG 0 and IDSG 0 carries the
// version of the master data in SGName.
class CMaster
{
public:
    qint32 nIDLG = 0;
    qint32 nIDSG = 0;
    qint32 nSeqNo = 0;
    QString szSGName;
    QString szSGComment;
    QDateTime dUpDate;

    void ClearBuffer();
    // Each column on its own: one that is missing or does not convert is
    // passed over and the member keeps its value.
    void RecSetGet(platform::Recordset &rs);
    void RecSetPut(platform::Recordset &rs);

    // Upkeep of the table against the master list file "TMaster.txt" (status
    // 0 done, 2104 not done; GetStatusTable: -1 missing, 1 older layout).
    qint16 CheckTable();
    bool CheckUpdate();
    qint16 ImportTable(const QString &szTableName);
    qint16 CreateTable(const QString &szTableName);
    qint16 DeleteTable(const QString &szTableName);
    qint16 CopyTable(const QString &szSrcTable, const QString &szDstTable);
    qint16 GetStatusTable();
};
