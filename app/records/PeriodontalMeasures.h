#pragma once

// Periodontal figures computed from examination values: PESA and PISA, the
// pocket-depth summary, the first-visit case limits and the SPT interval test.

#include "CExamData.h"

#include <QDateTime>
#include <QString>

#include <array>

// Per tooth index 0 to 31, and the whole-mouth sum in element 32.
using ToothAreas = std::array<double, ExamToothCount + 1>;

// Stage codes of TExamData.CommentID that the measures look for.
enum ExamStageCode : qint16 {
    StageFirstVisit = 1, // 初診時
    StageMoveToSpt = 3, // ＳＰＴ移行時
    StageLatestSpt = 4, // 最新ＳＰＴ時
};

// PESA of every tooth from its mean pocket depth (depths above 12 mm count as
// 12, the sum always divided by six sites), PISA as PESA times the share of
// its six sites that bleed (flag 1 at a site that holds a depth); element 32
// holds the sums. Sites of teeth that must not count are left at 128 by the
// caller. Always true.
bool CalcToothPesa(const ExamValues &bDepth, const ExamValues &bBlood, ToothAreas &dPesa, ToothAreas &dPisa);

// True when the word marks none of missing, pontic and implant.
bool IsToothPresent(qint16 nStatus);

// True when dCheck lies before dBase plus nMonths calendar months (a day past
// the end of the target month becomes its last day; the time of day stays).
// Also true when that limit falls outside the years 100 to 9999.
bool IsWithinMonths(const QDateTime &dBase, const QDateTime &dCheck, qint16 nMonths);

// True when the patient has a move-to-SPT and a latest-SPT examination and the
// latter is dated less than six calendar months after the former. False when
// the member database cannot be opened; a failing query or an unreadable date
// throws platform::DbError after the database is closed again.
bool IsSptIntervalShort(qint32 lPatientId);
// For the patient chosen on the entry window.
bool IsSptIntervalShort();

// The pocket-depth summary texts of one examination in form 0 (labelled), 1
// (one line) or 2 (share on a second line); returns the number of sites that
// hold a depth. With no such site only szTotal is set; any other form leaves
// all five texts empty.
qint16 MakePocketSummary(const ExamValues &bDepth, qint16 nLimit1, qint16 nLimit2, qint16 nForm, QString &szTotal,
    QString &szMean, QString &szBand1, QString &szBand2, QString &szBand3);

// The share of sites of 4 mm or more ("0.0") and the number of sites of 6 mm
// or more in the patient's first-visit PPD row, over the teeth that count
// (implants only when nCountImplants is 1). False when the share as written is
// at least 30.0 and there are at least three deep sites; true otherwise, also
// with no first-visit examination or no database (both texts "0"). A failing
// query or row throws platform::DbError after the database is closed again.
bool GetFirstVisitRatios(QString &szRatio, QString &szDeep, qint32 lPatientId, qint16 nCountImplants);
// For the patient chosen on the entry window, counting implants as the program is set to.
bool GetFirstVisitRatios(QString &szRatio, QString &szDeep);
