/*
 * Defines the program's shared variables and fills the tooth lookup arrays. Indexes 0 to 15 run
 * along the upper jaw from one end to the other and 16 to 31 along the lower jaw, and the three
 * Init functions rely on that same order. The record buffers start as null pointers and must be
 * made before anything uses them.
 */
#include "State.h"

qint32 gIdPrefix = 1;
QString gMemberNo;
QString gDataFolder;
bool gStartCancelled = false;
qint32 gPatientId = -1;
qint16 gCountImplants = 0;
QDateTime gStartDate;
qint16 gFirstLoad = 0;
qint16 gVoiceOn = 0;
qint32 gSiteChoice = 0;
QDateTime CalendarDate;
qint32 gChargeId = 0;
QString gDbBaseName;

std::unique_ptr<CClinicCode> gClinicCode;
std::unique_ptr<CNextAutoNumber> gNextAutoNumber;
std::unique_ptr<CMaster> gMaster;
std::unique_ptr<CPatient> gPatient;
std::unique_ptr<CPatientAdd> gPatientAdd;
std::array<std::unique_ptr<CExamData>, 12> gExamData;
std::unique_ptr<CCharge> gCharge;
std::array<std::unique_ptr<CSubExam>, 4> gSubExam;

std::array<QString, 32> gToothName;
std::array<QString, 32> gToothNameDeciduous;
std::array<QString, 32> gToothImageBH;
std::array<QString, 32> gToothImageLH;
std::array<QString, 32> gToothImageBR;
std::array<QString, 32> gToothImageLR;
std::array<qint16, 32> gFurcationKind = {};

void InitToothNames()
{
    // One character per index, so both strings must keep 32 characters. Index 3 is "5" in the
    // first and "E" in the second; the places of 6, 7 and 8 keep their digits in both.
    const QString names = QStringLiteral("87654321123456788765432112345678");
    const QString deciduous = QStringLiteral("876EDCBAABCDE678876EDCBAABCDE678");
    for (int t = 0; t < 32; ++t) {
        gToothName[t] = names.at(t);
        gToothNameDeciduous[t] = deciduous.at(t);
    }
}

void InitToothImageNames()
{
    // The left half of each jaw uses the pictures of its mirror tooth on the
    // right; upper 18, 15, 25 and 28 have no root picture of their own.
    static const int upperRoots[8] = {17, 17, 16, 14, 14, 13, 12, 11};
    for (int t = 0; t < 32; ++t) {
        const bool upper = t < 16;
        // Index 12 is upper, inJaw 12, position 3: crown 15 but root 14, hence "15_b_h.gif" and
        // "14_b_r.gif". Index 20 is lower, position 4: crown and root are both 44.
        const int inJaw = t % 16;
        const int position = inJaw < 8 ? inJaw : 15 - inJaw; // 0 = third molar .. 7 = central incisor
        const int crown = (upper ? 10 : 40) + 8 - position;
        const int root = upper ? upperRoots[position] : crown;
        gToothImageBH[t] = QStringLiteral("%1_b_h.gif").arg(crown);
        gToothImageLH[t] = QStringLiteral("%1_l_h.gif").arg(crown);
        gToothImageBR[t] = QStringLiteral("%1_b_r.gif").arg(root);
        gToothImageLR[t] = QStringLiteral("%1_l_r.gif").arg(root);
    }
}

void InitFurcationKinds()
{
    // The first row is the upper jaw and the second the lower; each reads the same from either
    // end.
    static const qint16 kinds[32] = {3,  3,  3,  21, 21, -1, -1, -1, -1, -1, -1, 21, 21, 3,  3,  3,
                                     22, 22, 22, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 22, 22, 22};
    for (int t = 0; t < 32; ++t)
        gFurcationKind[t] = kinds[t];
}
