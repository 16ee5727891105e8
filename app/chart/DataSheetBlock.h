#pragma once

// One examination stage as a block of the data sheet: the working data and
// the summary figures (shared by the printed sheet and the chart window's
// preview) and the preview's drawers, which draw on gCanvas in millimetres.

#include "StageRecords.h"

#include <QString>

#include <array>

// The per-tooth copies a block draws from.
struct ExamBlockData
{
    ExamValues ppd {};
    ExamValues blood {};
    ExamValues hainou {};
    ExamValues furcation {};
    ToothValues mobility {};
    ToothValues plaque {};
    ToothValues plaqueUnTreat {};
    ToothStatusWords status {};
    std::array<QString, ExamToothCount> names; // deciduous letter where marked
    std::array<quint32, ExamToothCount> colors {}; // &H00BBGGRR by tooth status
};
ExamBlockData MakeExamBlockData(const TStageData &stage);
// The cell colour of a tooth-status word: implant, pontic, fourth kind,
// missing, in that order; white for none.
quint32 ToothCellColor(qint16 nStatus);

// The eleven captions and values of a stage's summary table. Row 9 holds
// PISA and PESA: its value is empty and the two sums stand in pisa and pesa,
// each right-aligned in six characters.
struct ExamSummaryFigures
{
    std::array<QString, 11> captions;
    std::array<QString, 11> values;
    QString pisa;
    QString pesa;
};
// The figures of a present stage, with the PPD row's class limits.
ExamSummaryFigures MakeExamSummaryFigures(const TStageData &stage);
// "0.0", blanks in front up to six characters.
QString FormatAreaSum(double sum);

// ---- Preview drawers (cell width and row height in millimetres) ---------------------
void DrawToothGrid(float x, float y, float sx, float sy, const std::array<QString, ExamToothCount> &names,
    const std::array<quint32, ExamToothCount> &colors);
void DrawMobilityRow(float x, float y, float cw, float rh, const ToothValues &mobility, bool upper);
void DrawPocketRows(float x, float y, float cw, float rh, const ExamValues &ppd, const ExamValues &blood,
    const ExamValues &hainou, bool upper);
void DrawPlaqueRow(float x, float y, float cw, float rh, const ToothValues &plaque, const ToothValues &unTreat,
    bool upper);
void DrawPlaqueMarks(float x, float y, float cw, float rh, quint8 plaque, quint8 unTreat);
void DrawFurcationRow(float x, float y, float cw, float rh, const ExamValues &furcation, bool upper);

// One block with its top-left corner at (left, top); it does not look at
// nExist. The summary draws nothing for an absent stage.
void DrawExamDataBlock(float left, float top, const TStageData &stage);
void DrawExamSummary(float left, float top, const TStageData &stage);
