#pragma once

#include "Database.h"

#include <QDateTime>
#include <QString>

#include <array>

// The examiner's input order (TCharge; row 1 is the one in use): how the
// cursor walks the teeth, the pocket sites and the plaque faces.
class CCharge
{
public:
    CCharge();

    qint32 ID = 0;
    QString szName;
    qint32 VectorPattern = 0; // tooth walking order, 0 to 7
    qint16 PocketPattern = 0; // 0: PocketVector holds surface runs, else site codes
    QString PocketVector; // kept as stored, never padded
    qint16 PocketPatternKihon = 0;
    QString PocketVectorKihon; // padded to 48 on reading when PocketPatternKihon is 1
    QDateTime dUpDate;
    QString szPlaquePattern;
    QString szPlaquePosition; // "33" when the column is Null or empty

    // Number 0 to 5 per site kind (BM, BC, BD, LM, LC, LD); a non-zero number
    // puts the kind into the pocket order. Any other index reads 0 and is not
    // stored.
    quint8 PocketPosition(int nIndex) const;
    void setPocketPosition(int nIndex, quint8 value);
    quint8 PocketPositionKihon(int nIndex) const;
    void setPocketPositionKihon(int nIndex, quint8 value);

    void ClearBuffer();
    // Copies the current row in; the first column that is missing, Null (but
    // PlaquePosition) or does not convert throws its DbError, with the members
    // read before it already set.
    void RecSetGet(platform::Recordset &rs);

    static constexpr int PositionCount = 6;

private:
    friend class tst_CCharge;

    // Writes every member back into the current row (the caller updates it);
    // the first field that cannot be assigned throws its DbError. The program
    // never writes the settings row.
    void RecWriteBack(platform::Recordset &rs) const;

    std::array<quint8, PositionCount> m_pocketPosition {};
    std::array<quint8, PositionCount> m_pocketPositionKihon {};
};
