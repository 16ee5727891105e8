#include "StageRecords.h"

#include "ADODBMain.h"
#include "Common.h"
#include "Database.h"
#include "RecordFields.h"
#include "State.h"
#include "VbCompat.h"

#include <QVector>

#include <memory>

namespace {

// Rows of an examination that are not value rows of the grid.
constexpr qint32 BleedingLayerRow = 9;
constexpr qint32 SuppurationLayerRow = 10;

// SubExam codes of the value rows.
constexpr qint32 MobilitySubExam = 1;
constexpr qint32 PocketSubExam = 2;
constexpr qint32 PlaqueSubExam = 3;
constexpr qint32 FurcationSubExam = 13;

// In the PCR row the faces not yet examined follow at 48 + tooth index.
constexpr int PlaqueUnTreatOffset = 48;

struct StageRow
{
    qint32 id = 0;
    QString caption;
};

// The stage rows that give the chart its slots, at most one per slot: the
// window has four slots and four captions, and rows past them have no place.
QVector<StageRow> readStageRows()
{
    QVector<StageRow> rows;
    auto rs = gConn->openRecordset(
        QStringLiteral("SELECT ID, CommentDR FROM TComType WHERE ID>? AND DR<>? ORDER BY ID"), {0, 0});
    for (; !rs->eof() && rows.size() < StageSlotCount; rs->moveNext())
        rows.append({rs->value(QStringLiteral("ID")).toInt(), NullToEmpty(rs->value(QStringLiteral("CommentDR")))});
    rs->close();
    return rows;
}

QString entryDateText(const QDateTime &date)
{
    return platform::vbFormatDate(date, QStringLiteral("yyyy/mm/dd"));
}

// Takes one examination row of the stage's date into the record.
void applyExamRow(const CExamData &row, TStageData &stage)
{
    switch (row.lRow) {
    case BleedingLayerRow:
        stage.bBlood = row.bData;
        return;
    case SuppurationLayerRow:
        stage.bHainou = row.bData;
        return;
    default:
        break;
    }
    // Every value row carries the tooth statuses; the last one read stands.
    stage.nBui = row.nBui;
    switch (row.lSubExam) {
    case MobilitySubExam:
        std::copy_n(row.bData.begin(), ExamToothCount, stage.bMobility.begin());
        break;
    case PocketSubExam:
        stage.bPpd = row.bData;
        break;
    case PlaqueSubExam:
        std::copy_n(row.bData.begin(), ExamToothCount, stage.bPlaque.begin());
        std::copy_n(row.bData.begin() + PlaqueUnTreatOffset, ExamToothCount, stage.bPlaqueUnTreat.begin());
        break;
    case FurcationSubExam:
        stage.bFurcation = row.bData;
        break;
    default:
        break;
    }
}

// Reads the case's examination of one stage into its record, which is absent
// on entry.
void readStage(qint32 patientId, const StageRow &stageRow, TStageData &stage)
{
    // The earliest date wins; ID keeps the rows of one date in a fixed order.
    auto rs = gConn->openRecordset(
        QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? AND CommentID=? ORDER BY ExamDate, ID"),
        {patientId, stageRow.id});
    if (rs->eof()) {
        rs->close();
        return;
    }
    stage.nExist = -1;
    stage.dExamDate = RecordFields::toDate(rs->value(QStringLiteral("ExamDate")));
    stage.szCommentDR = stageRow.caption;

    CExamData row;
    for (; !rs->eof(); rs->moveNext()) {
        // Examinations of the stage at a later date are not shown.
        if (RecordFields::toDate(rs->value(QStringLiteral("ExamDate"))) != stage.dExamDate)
            break;
        row.ClearBuffer();
        row.RecSetGet(*rs);
        applyExamRow(row, stage);
    }
    rs->close();

    // A site without a pocket depth has no bleeding or suppuration value.
    for (int i = 0; i < ExamValueCount; ++i) {
        if (stage.bPpd[i] == ExamNoValue) {
            stage.bBlood[i] = ExamNoValue;
            stage.bHainou[i] = ExamNoValue;
        }
    }
}

} // namespace

void TStageData::Reset()
{
    nExist = 0;
    nBui.fill(0);
    bPpd.fill(ExamNoValue);
    bMobility.fill(ExamNoValue);
    bFurcation.fill(ExamNoValue);
    bPlaque.fill(ExamNoValue);
    bPlaqueUnTreat.fill(ExamNoValue);
    bBlood.fill(ExamNoValue);
    bHainou.fill(ExamNoValue);
    dExamDate = QDateTime();
    szCommentDR.clear();
    bUnreadable = false;
}

std::optional<QString> ReadCasePatient(const ChosenCase &lCase, std::optional<platform::DbError> *rowError)
{
    if (!lCase)
        return std::nullopt;
    MainDbWork work;
    if (!work.isOpen())
        return std::nullopt;
    auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {*lCase});
    // The entry window shares this buffer: after a case is chosen here it holds that case's row.
    QString label;
    if (rs->eof()) {
        if (gPatient)
            gPatient->ClearBuffer();
    } else {
        // The label stands on its own: a column the window does not show must
        // not hide which case this is.
        label = NullToEmpty(rs->value(QStringLiteral("AppName")));
        if (gPatient) {
            try {
                gPatient->RecSetGet(*rs);
            } catch (const platform::DbError &error) {
                gPatient->ClearBuffer();
                if (rowError)
                    *rowError = error;
            }
        }
    }
    rs->close();
    return label;
}

ExamListText ReadExamList(const ChosenCase &lCase)
{
    ExamListText list;
    if (!lCase)
        return list;
    MainDbWork work;
    if (!work.isOpen())
        return list;
    for (const StageRow &stageRow : readStageRows()) {
        list.szStageCaptions.append(stageRow.caption);
        auto rs = gConn->openRecordset(QStringLiteral("SELECT ExamDate FROM TExamData WHERE PatientID=? AND "
                                                      "CommentID=? GROUP BY ExamDate ORDER BY ExamDate"),
            {*lCase, stageRow.id});
        // Later dates of the same stage are not listed.
        if (!rs->eof()) {
            const QDateTime first = RecordFields::toDate(rs->value(QStringLiteral("ExamDate")));
            list.szEntryLines.append(entryDateText(first) + QStringLiteral("  ") + stageRow.caption);
        }
        rs->close();
    }
    return list;
}

void ReadStageData(const ChosenCase &lCase, StageRecords &tStage)
{
    // A slot that this read does not reach must not keep another case's
    // teeth: the sheets take pictures and furcation rows from an absent stage.
    for (TStageData &stage : tStage)
        stage.Reset();
    if (!lCase)
        return;
    MainDbWork work;
    if (!work.isOpen())
        return;
    const QVector<StageRow> stageRows = readStageRows();
    std::optional<platform::DbError> firstError;
    for (int k = 0; k < stageRows.size(); ++k) {
        try {
            readStage(*lCase, stageRows[k], tStage[k]);
        } catch (const platform::DbError &error) {
            // Half a stage read as the whole would print wrong figures (a
            // bleeding rate of 0 with the layer unread, say).
            tStage[k].Reset();
            tStage[k].bUnreadable = true;
            tStage[k].szCommentDR = stageRows[k].caption;
            if (!firstError)
                firstError = error;
        }
    }
    if (firstError)
        throw *firstError;
}

QStringList UnreadableStages(const StageRecords &tStage)
{
    QStringList captions;
    for (const TStageData &stage : tStage) {
        if (stage.bUnreadable)
            captions.append(stage.szCommentDR);
    }
    return captions;
}
