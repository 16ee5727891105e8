#pragma once

// The four stage records of one case, as the chart window and the case-report
// sheets read them, and the case's patient row and examination list. Plain
// reads on the member database in use; the chart window puts what they return
// into its controls.

#include "CExamData.h"
#include "Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// One value per tooth index (mobility, plaque faces), 128 = no value.
using ToothValues = std::array<quint8, ExamToothCount>;

// One stage of the case shown: its examination's values at one date.
struct TStageData
{
    TStageData() { Reset(); }

    qint16 nExist = 0; // -1: the case has an examination of this stage; 0: none
    ToothStatusWords nBui {}; // tooth-status words of the examination
    ExamValues bPpd {}; // pocket depth per site
    ToothValues bMobility {};
    ExamValues bFurcation {}; // furcation involvement at the furcation sites
    ToothValues bPlaque {}; // plaque face bits 1, 2, 4, 8
    ToothValues bPlaqueUnTreat {}; // face bits not yet examined (15 = all four)
    ExamValues bBlood {}; // bleeding on probing: 1 bleeding, 0 none
    ExamValues bHainou {}; // suppuration: 1 present, 0 none
    QDateTime dExamDate; // invalid while the stage is absent
    QString szCommentDR; // stage caption; empty while the stage is absent, unless unreadable
    // The stage has an examination whose rows could not all be read: it is
    // kept absent (nothing of it is drawn) and no sheet of the case is
    // printed, so a sheet never shows part of a stage as the whole of it.
    bool bUnreadable = false;

    // Absent: status words 0, every value 128, no date, no caption.
    void Reset();
};

// Chart half 0 shows slots 0 and 1, half 1 slots 2 and 3.
inline constexpr int StageSlotCount = 4;
using StageRecords = std::array<TStageData, StageSlotCount>;

// The stage that decides a chart half's tooth pictures and furcation cells:
// for half 0 slot 0, for any other half slot 3; the half's other slot when
// that one is absent; none when both are.
inline const TStageData *DecidingStage(const StageRecords &tStage, int half)
{
    const int preferred = half == 0 ? 0 : 3;
    const int fallback = half == 0 ? 1 : 2;
    if (tStage[preferred].nExist == -1)
        return &tStage[preferred];
    if (tStage[fallback].nExist == -1)
        return &tStage[fallback];
    return nullptr;
}

// The case chosen on the chart window's case list; none when no entry is chosen.
using ChosenCase = std::optional<qint32>;

// Reads the case's TPatient row into the shared patient buffer gPatient and
// returns the case label (AppName) for LblApplyNo: with no row the buffer is
// cleared and the label empty. Nothing when no case is chosen or the database
// does not open: label and buffer stay as they were. A row whose columns do
// not all convert (a Null date that older files carry, say) still gives its
// label; the buffer is cleared then rather than left holding parts of two
// rows, and the error goes into rowError when one is given. A failing query
// throws platform::DbError after the database is closed again.
std::optional<QString> ReadCasePatient(const ChosenCase &lCase, std::optional<platform::DbError> *rowError = nullptr);

// What ReadExamList gives the window.
struct ExamListText
{
    // LblStage(0) onwards, one per stage slot found (at most four); the labels
    // of slots not named here keep their text.
    QStringList szStageCaptions;
    // LstEntry: per stage with an examination, in slot order, the earliest
    // date as "yyyy/mm/dd", two blanks and the caption.
    QStringList szEntryLines;
};

// Captions and list lines of the case. With no case chosen or no database
// both lists are empty. A failing query throws platform::DbError after the
// database is closed again.
ExamListText ReadExamList(const ChosenCase &lCase);

// Fills the four records from the case's examinations: slot k takes the
// earliest date of the k-th stage row (TComType rows with ID > 0 and DR set,
// in ID order; rows past the fourth are left out). All four are reset first,
// so with no case, no database or fewer stage rows nothing of an earlier case
// is left. Each stage is read on its own: a stage whose query or rows fail is
// left absent and marked unreadable, the others are read all the same, and
// the first failure is thrown at the end, after the database is closed again.
void ReadStageData(const ChosenCase &lCase, StageRecords &tStage);

// The captions of the stages that could not be read, in slot order.
QStringList UnreadableStages(const StageRecords &tStage);
