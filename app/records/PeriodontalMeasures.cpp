#include "PeriodontalMeasures.h"

#include "State.h"

#include "ADODBMain.h"
#include "Database.h"
#include "RecordFields.h"
#include "VbCompat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// ---- PESA -----------------------------------------------------------------------

// Pocket depths above this many millimetres count as this deep.
constexpr int PesaDepthCap = 12;

// Coefficients c1..c6 of the PESA polynomial (no constant term) of one tooth type.
using PesaCoefficients = std::array<double, 6>;

constexpr PesaCoefficients UpperCentralIncisor {12.3905, 0.1374, 0.6717, -0.14536, 0.01126, -0.0003083};
constexpr PesaCoefficients UpperLateralIncisor {18.7571, -1.6471, 0.5258, -0.079, 0.00589, -0.0001855};
constexpr PesaCoefficients UpperCanine {16.5369, 1.601, -0.2494, 0.01087, 0.00021, -0.0000182};
constexpr PesaCoefficients UpperFirstPremolar {21.8618, -2.3031, 0.533, -0.04075, 0.00062, 0.0000119};
constexpr PesaCoefficients UpperSecondPremolar {39.2681, -7.3113, 1.234, -0.12192, 0.00626, -0.000126};
constexpr PesaCoefficients UpperFirstMolar {16.8835, -0.5688, 1.5433, -0.06519, -0.01454, 0.0009019};
constexpr PesaCoefficients UpperSecondMolar {25.4265, 4.6241, -3.0787, 0.95774, -0.10923, 0.0040876};
constexpr PesaCoefficients LowerCentralIncisor {21.46, -6.6888, 2.4638, -0.39094, 0.02743, -0.0007116};
constexpr PesaCoefficients LowerLateralIncisor {16.4395, -1.0337, 0.4146, -0.05711, 0.00257, -0.0000211};
constexpr PesaCoefficients LowerCanine {24.6992, -3.5868, 0.6903, -0.05799, 0.00189, -0.0000142};
constexpr PesaCoefficients LowerFirstPremolar {24.6866, -4.8531, 1.3992, -0.18028, 0.01037, -0.0002229};
constexpr PesaCoefficients LowerSecondPremolar {13.1705, 5.0958, -1.0989, 0.10864, -0.00559, 0.0001179};
constexpr PesaCoefficients LowerFirstMolar {19.1229, -12.2566, 5.575, -0.78145, 0.04566, -0.0009711};
constexpr PesaCoefficients LowerSecondMolar {46.6148, -43.1558, 16.75778, -2.48858, 0.16174, -0.0038873};

// The polynomial of tooth index t; none for the third molars, whose PESA is
// their mean depth itself.
const PesaCoefficients *pesaCoefficients(int t)
{
    // Teeth from the third molar (position 0) to the central incisor (position 7)
    // of one quadrant; both sides of a jaw share them.
    static const std::array<const PesaCoefficients *, 8> upper {nullptr, &UpperSecondMolar, &UpperFirstMolar,
        &UpperSecondPremolar, &UpperFirstPremolar, &UpperCanine, &UpperLateralIncisor, &UpperCentralIncisor};
    static const std::array<const PesaCoefficients *, 8> lower {nullptr, &LowerSecondMolar, &LowerFirstMolar,
        &LowerSecondPremolar, &LowerFirstPremolar, &LowerCanine, &LowerLateralIncisor, &LowerCentralIncisor};
    const int quadrant = t / 8;
    // Quadrants 0 and 2 run from the third molar inwards, 1 and 3 outwards.
    const int position = quadrant % 2 == 0 ? t % 8 : 7 - t % 8;
    return quadrant < 2 ? upper[position] : lower[position];
}

double toothPesa(int t, double meanDepth)
{
    const PesaCoefficients *c = pesaCoefficients(t);
    if (!c)
        return meanDepth;
    double pesa = 0.0;
    for (int k = 0; k < 6; ++k)
        pesa += (*c)[k] * std::pow(meanDepth, k + 1);
    return pesa;
}

// ---- Database reads -------------------------------------------------------------

// Only one date per stage is expected; when there are several, the earliest
// move to SPT and the newest latest SPT are taken, so the answer does not hang
// on the order in which the database returns rows.
const QString MoveToSptQuery
    = QStringLiteral("SELECT ExamDate FROM TExamData WHERE PatientID=? AND CommentID=? ORDER BY ExamDate, ID");
const QString LatestSptQuery
    = QStringLiteral("SELECT ExamDate FROM TExamData WHERE PatientID=? AND CommentID=? ORDER BY ExamDate DESC, ID");
// The first-visit PPD row, the earliest when there are several.
const QString FirstVisitQuery = QStringLiteral(
    "SELECT * FROM TExamData WHERE PatientID=? AND Row=0 AND SubExam=2 AND CommentID=? ORDER BY ExamDate, ID");

bool firstExamDate(const QString &sql, qint32 patientId, qint16 stage, QDateTime &date)
{
    std::unique_ptr<platform::Recordset> rs = gConn->openRecordset(sql, {patientId, stage});
    const bool found = !rs->eof();
    if (found)
        date = RecordFields::toDate(rs->value(QStringLiteral("ExamDate")));
    rs->close();
    return found;
}

// A tooth that enters the first-visit figures: not missing, no pontic, and an
// implant only when implants are counted.
bool countsAtFirstVisit(qint16 word, qint16 countImplants)
{
    const quint16 bits = quint16(word);
    if (bits & (ToothMissing | ToothPontic))
        return false;
    return !(bits & ToothImplant) || countImplants == 1;
}

QString share(int count, int total)
{
    return platform::vbFormat(double(count) / total * 100.0, QStringLiteral("0.0"));
}

} // namespace

bool CalcToothPesa(const ExamValues &bDepth, const ExamValues &bBlood, ToothAreas &dPesa, ToothAreas &dPisa)
{
    for (int t = 0; t < ExamToothCount; ++t) {
        int depthSum = 0;
        int bleeding = 0;
        for (int m = 0; m < ExamSitesPerTooth; ++m) {
            const int i = t * ExamSitesPerTooth + m;
            if (bDepth[i] == ExamNoValue)
                continue;
            depthSum += std::min<int>(bDepth[i], PesaDepthCap);
            // Bleeding without a depth is a stray flag: it would inflame no area.
            if (bBlood[i] == 1)
                ++bleeding;
        }
        // Always six sites: an unprobed site counts as no pocket.
        const double meanDepth = depthSum / 6.0;
        dPesa[t] = toothPesa(t, meanDepth);
        dPisa[t] = bleeding / 6.0 * dPesa[t];
    }
    dPesa[ExamToothCount] = 0.0;
    dPisa[ExamToothCount] = 0.0;
    for (int t = 0; t < ExamToothCount; ++t) {
        dPesa[ExamToothCount] += dPesa[t];
        dPisa[ExamToothCount] += dPisa[t];
    }
    return true;
}

bool IsToothPresent(qint16 nStatus)
{
    return !(quint16(nStatus) & (ToothMissing | ToothPontic | ToothImplant));
}

bool IsWithinMonths(const QDateTime &dBase, const QDateTime &dCheck, qint16 nMonths)
{
    // QDate::addMonths keeps the day unless the target month is shorter, then
    // takes its last day.
    const QDate limitDate = dBase.date().addMonths(nMonths);
    if (!limitDate.isValid() || limitDate.year() < 100 || limitDate.year() > 9999)
        return true;
    // Dates are compared as written, without time zones, as the stored dates are.
    const QDate checkDate = dCheck.date();
    if (checkDate != limitDate)
        return checkDate < limitDate;
    return dCheck.time() < dBase.time();
}

bool IsSptIntervalShort(qint32 lPatientId)
{
    QDateTime moveToSpt;
    QDateTime latestSpt;
    bool bothFound = false;
    {
        MainDbWork work;
        if (!work.isOpen())
            return false;
        const bool moveFound = firstExamDate(MoveToSptQuery, lPatientId, StageMoveToSpt, moveToSpt);
        const bool latestFound = firstExamDate(LatestSptQuery, lPatientId, StageLatestSpt, latestSpt);
        bothFound = moveFound && latestFound;
    }
    return bothFound && IsWithinMonths(moveToSpt, latestSpt, 6);
}

qint16 MakePocketSummary(const ExamValues &bDepth, qint16 nLimit1, qint16 nLimit2, qint16 nForm, QString &szTotal,
    QString &szMean, QString &szBand1, QString &szBand2, QString &szBand3)
{
    szTotal.clear();
    szMean.clear();
    szBand1.clear();
    szBand2.clear();
    szBand3.clear();
    int count = 0;
    qint32 sum = 0;
    std::array<int, 3> bands {0, 0, 0};
    for (const quint8 depth : bDepth) {
        if (depth == ExamNoValue)
            continue;
        ++count;
        sum += depth;
        if (depth < nLimit1)
            ++bands[0];
        else if (depth < nLimit2)
            ++bands[1];
        else
            ++bands[2];
    }
    if (nForm < 0 || nForm > 2)
        return qint16(count);

    const auto number = [](int n) { return QString::number(n); };
    szTotal = nForm == 0 ? QStringLiteral("PD総数：") + number(count) : number(count);
    if (count == 0)
        return 0;

    const QString mean = platform::vbFormat(double(sum) / count, QStringLiteral("0.0"));
    szMean = nForm == 0 ? QStringLiteral("PD平均：") + mean : mean;

    std::array<QString, 3> texts;
    for (int k = 0; k < 3; ++k) {
        const QString percent = share(bands[k], count) + QStringLiteral("%)");
        switch (nForm) {
        case 0:
            texts[k] = number(bands[k]) + QStringLiteral("(") + percent;
            break;
        case 1:
            texts[k] = number(bands[k]) + QStringLiteral(" (") + percent;
            break;
        default:
            texts[k] = number(bands[k]) + QStringLiteral("\r\n(") + percent;
            break;
        }
    }
    if (nForm == 0) {
        // The band labels name whole millimetres: below limit 1, up to below limit 2, and beyond.
        texts[0] = QStringLiteral("1-") + number(nLimit1 - 1) + QStringLiteral("㎜：") + texts[0];
        texts[1] = number(nLimit1) + QStringLiteral("-") + number(nLimit2 - 1) + QStringLiteral("㎜：") + texts[1];
        texts[2] = number(nLimit2) + QStringLiteral("㎜-：") + texts[2];
    }
    szBand1 = texts[0];
    szBand2 = texts[1];
    szBand3 = texts[2];
    return qint16(count);
}

bool GetFirstVisitRatios(QString &szRatio, QString &szDeep, qint32 lPatientId, qint16 nCountImplants)
{
    szRatio = QStringLiteral("0");
    szDeep = QStringLiteral("0");
    ExamValues depths;
    depths.fill(ExamNoValue);

    MainDbWork work;
    if (work.isOpen()) {
        CExamData exam;
        std::unique_ptr<platform::Recordset> rs = gConn->openRecordset(FirstVisitQuery, {lPatientId, StageFirstVisit});
        if (!rs->eof()) {
            exam.RecSetGet(*rs);
            for (int t = 0; t < ExamToothCount; ++t) {
                if (!countsAtFirstVisit(exam.nBui[t], nCountImplants))
                    continue;
                for (int m = 0; m < ExamSitesPerTooth; ++m) {
                    const int i = t * ExamSitesPerTooth + m;
                    depths[i] = exam.bData[i];
                }
            }
        }
        rs->close();
    }

    int measured = 0;
    int from4 = 0;
    int from6 = 0;
    for (const quint8 depth : depths) {
        if (depth == ExamNoValue)
            continue;
        ++measured;
        if (depth >= 4)
            ++from4;
        if (depth >= 6)
            ++from6;
    }
    if (measured > 0) {
        szRatio = share(from4, measured);
        szDeep = QString::number(from6);
    }
    // The limit is judged on the share as shown, one decimal place: 29.96 % passes as 30.0.
    const double shownRatio = QLocale::c().toDouble(szRatio);
    return !(shownRatio >= 30.0 && from6 >= 3);
}

bool IsSptIntervalShort()
{
    return IsSptIntervalShort(gPatientId);
}

bool GetFirstVisitRatios(QString &szRatio, QString &szDeep)
{
    return GetFirstVisitRatios(szRatio, szDeep, gPatientId, gCountImplants);
}
