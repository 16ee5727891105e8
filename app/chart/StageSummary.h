#pragma once

// The summary figures of one stage under a chart half: date, present teeth,
// probed sites, bleeding rate, mean pocket depth and the three depth classes.

#include "StageRecords.h"

#include <QString>

// A tooth of the stage that is there: the stage is present and the tooth is
// neither missing, a pontic nor an implant.
bool IsStageToothPresent(const TStageData &stage, int t);
// A tooth whose sites enter the figures: the stage is present, the tooth is
// neither missing nor a pontic, and an implant only when nCountImplants is 1.
bool IsStageToothCounted(const TStageData &stage, int t, qint16 nCountImplants);

// "12 (8.0%)": bleeding sites and their share of the probed sites of counted
// teeth; empty when no such site holds a depth.
QString GetBopRateText(const TStageData &stage, qint16 nCountImplants);

// The depth classes: below g1, from g1 to below g2, g2 and deeper.
struct PpdClassLimits
{
    qint16 g1 = 0;
    qint16 g2 = 0;
};
// The limits of the PPD row definition gSubExam(0); 0 and 0 when it is not made.
PpdClassLimits PpdRowClassLimits();

// The pocket-depth texts of the counted teeth in one-line form: number of
// probed sites, mean, and each class as "n (s.s%)". With no probed site the
// count is "0" and the other four are empty.
void GetPpdSummaryText(const TStageData &stage, const PpdClassLimits &limits, qint16 nCountImplants, QString &szCount,
    QString &szMean, QString &szClass0, QString &szClass1, QString &szClass2);

// The eight texts of one slot's summary row, for the labels LblDate, LblAll,
// LblPD, LblBlood, LblAve, LblGP0, LblGP1 and LblGP2.
struct StageSummaryTexts
{
    QString szDate;
    QString szAll;
    QString szPD;
    QString szBlood;
    QString szAve;
    QString szGP0;
    QString szGP1;
    QString szGP2;
};

// All eight empty for an absent stage.
StageSummaryTexts DispStageSummary(const TStageData &stage, const PpdClassLimits &limits, qint16 nCountImplants);
// With the PPD row's limits and the program's implant switch gCountImplants.
StageSummaryTexts DispStageSummary(const TStageData &stage);

// The mobility text of tooth t under a chart half, from the half's earlier
// and later stage: "1→0", a blank for a stage without a value ("1→ "), and
// empty when neither stage has one.
QString MobilityText(const TStageData &earlier, const TStageData &later, int t);
