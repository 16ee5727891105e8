#pragma once

// Keeps the society's four stage names in step in the sibling product's
// database, so that a stage code means the same on both sides of the import.

#include <QString>
#include <QVector>

// One stage row of the society's group as read from TTreatMG.
struct TSiblingStage
{
    qint32 IDLG = 0;
    qint32 IDMG = 0;
    QString MGName; // trimmed; Null read as empty
};

// The society group's stage rows of the last load, in IDMG order.
extern QVector<TSiblingStage> gSiblingStages;
// Which old naming the group had, by its stage-3 text: 0 none recognised,
// 1 "ＳＰＴ①", 2 "メインテナンス①", 3 "ＳＰＴ移行時". Kept between runs.
extern qint16 gOldStage3Kind;

// The last step of the start-up upkeep; does nothing without a sibling product.
void SyncSiblingStages();

// Reads the society group's stage rows into gSiblingStages. Always True: the
// check runs on whatever was read, but only a whole read allows a rewrite.
bool LoadSiblingStages();
// True when the group holds exactly the four stages with their texts; on a
// failure notes the old naming in gOldStage3Kind.
bool CheckSiblingStages();
// Replaces the group's stage rows by the four and brings the examination
// statuses of the group in line, all in one transaction.
void RewriteSiblingStages();
