/*
 * Turns stage records into the texts shown under a chart half. For a stage that is present,
 * DispStageSummary formats the date, counts the present teeth, and leaves the depth and bleeding
 * figures to GetPpdSummaryText and GetBopRateText. Both of these pick their teeth through
 * IsStageToothCounted, so their figures rest on the same teeth. MobilityText stands apart and
 * joins one tooth's values from two stages.
 */
#include "StageSummary.h"

#include "PeriodontalMeasures.h"
#include "State.h"
#include "VbCompat.h"

namespace {

bool inRange(int t)
{
    return t >= 0 && t < ExamToothCount;
}

// The one-line form of the pocket summary: the share after a blank.
constexpr qint16 OneLineSummary = 1;

} // namespace

bool IsStageToothPresent(const TStageData &stage, int t)
{
    return stage.nExist == -1 && inRange(t) && IsToothPresent(stage.nBui[t]);
}

bool IsStageToothCounted(const TStageData &stage, int t, qint16 nCountImplants)
{
    if (stage.nExist != -1 || !inRange(t))
        return false;
    const quint16 word = quint16(stage.nBui[t]);
    if (word & (ToothMissing | ToothPontic))
        return false;
    return nCountImplants == 1 || !(word & ToothImplant);
}

QString GetBopRateText(const TStageData &stage, qint16 nCountImplants)
{
    int sites = 0;
    int bleeding = 0;
    for (int t = 0; t < ExamToothCount; ++t) {
        if (!IsStageToothCounted(stage, t, nCountImplants))
            continue;
        for (int s = 0; s < ExamSitesPerTooth; ++s) {
            const int i = t * ExamSitesPerTooth + s;
            // A site without a depth was not probed and stays out of the divisor; a probed site
            // whose bleeding value is 128 still counts, as not bleeding.
            if (stage.bPpd[i] == ExamNoValue)
                continue;
            ++sites;
            if (stage.bBlood[i] == 1)
                ++bleeding;
        }
    }
    if (sites == 0)
        return QString();
    // The cast keeps this from being a whole-number division: 3 bleeding of 24 sites gives "3
    // (12.5%)".
    return QString::number(bleeding) + QStringLiteral(" (")
        + platform::vbFormat(double(bleeding) / sites * 100.0, QStringLiteral("#0.0")) + QStringLiteral("%)");
}

PpdClassLimits PpdRowClassLimits()
{
    if (!gSubExam[0])
        return {};
    return {qint16(gSubExam[0]->GradationPart(1)), qint16(gSubExam[0]->GradationPart(2))};
}

void GetPpdSummaryText(const TStageData &stage, const PpdClassLimits &limits, qint16 nCountImplants, QString &szCount,
    QString &szMean, QString &szClass0, QString &szClass1, QString &szClass2)
{
    // Starts with every site at 128 and copies in counted teeth only, so to MakePocketSummary the
    // teeth left out look like sites without a depth.
    ExamValues depths;
    depths.fill(ExamNoValue);
    for (int t = 0; t < ExamToothCount; ++t) {
        if (!IsStageToothCounted(stage, t, nCountImplants))
            continue;
        for (int s = 0; s < ExamSitesPerTooth; ++s) {
            const int i = t * ExamSitesPerTooth + s;
            depths[i] = stage.bPpd[i];
        }
    }
    MakePocketSummary(depths, limits.g1, limits.g2, OneLineSummary, szCount, szMean, szClass0, szClass1, szClass2);
}

StageSummaryTexts DispStageSummary(const TStageData &stage, const PpdClassLimits &limits, qint16 nCountImplants)
{
    StageSummaryTexts texts;
    if (stage.nExist != -1)
        return texts;
    texts.szDate = platform::vbFormatDate(stage.dExamDate, QStringLiteral("yyyy/mm/dd"));
    // This count does not depend on nCountImplants: an implant stays out of szAll even when its
    // sites enter the other figures.
    int present = 0;
    for (int t = 0; t < ExamToothCount; ++t) {
        if (IsStageToothPresent(stage, t))
            ++present;
    }
    texts.szAll = QString::number(present);
    GetPpdSummaryText(stage, limits, nCountImplants, texts.szPD, texts.szAve, texts.szGP0, texts.szGP1, texts.szGP2);
    texts.szBlood = GetBopRateText(stage, nCountImplants);
    // The unit stands also when no mean could be taken.
    texts.szAve += QStringLiteral("㎜");
    return texts;
}

StageSummaryTexts DispStageSummary(const TStageData &stage)
{
    return DispStageSummary(stage, PpdRowClassLimits(), gCountImplants);
}

QString MobilityText(const TStageData &earlier, const TStageData &later, int t)
{
    if (!inRange(t))
        return QString();
    const auto one = [t](const TStageData &stage) {
        if (stage.nExist == -1 && stage.bMobility[size_t(t)] != ExamNoValue)
            return QString::number(stage.bMobility[size_t(t)]);
        return QStringLiteral(" ");
    };
    const QString first = one(earlier);
    const QString second = one(later);
    // Two blanks would leave a bare arrow, so that case gives an empty text; with only the later
    // stage holding 2 the result is " →2".
    if (first == QLatin1String(" ") && second == QLatin1String(" "))
        return QString();
    return first + QStringLiteral("→") + second;
}
