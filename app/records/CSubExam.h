#pragma once

#include "Database.h"

#include <QString>

#include <array>

// One examination kind of the tooth grid (TSubExam): the drawing mode of its
// cells, the tooth statuses that still take input, its colours and grading, and
// the entry row that shows it.
class CSubExam
{
public:
    qint32 ID = 0; // kind code, as TExamData.SubExam: 1 mobility, 2 PPD, 3 PCR, 13 furcation
    QString szName;
    qint32 lMode = 0; // ExamMode of the row's tooth cells
    qint16 nStatus = 0; // tooth-status bits whose teeth still take input
    bool bCEJ = false; // CEJ read as a truth value
    qint32 nPairExam = 0; // CEJ read as a number; the one written back
    qint16 nDisplayRow = 0; // entry row 1 to 4; anything else keeps the kind off the window

    // Captions 0 to 4 and values 0 to 9 of the value buttons. Any other index
    // reads as empty or 0 and is not stored.
    QString BtnName(int nIndex) const;
    void setBtnName(int nIndex, const QString &text);
    qint16 BtnVal(int nIndex) const;
    void setBtnVal(int nIndex, qint16 value);

    void ClearBuffer();
    // Each column on its own: one that is missing, Null or does not convert is
    // passed over and its member keeps the value it had.
    void RecSetGet(platform::Recordset &rs);
    // Assigns every column of the current row; the first field that cannot be
    // assigned stops it with its DbError. The caller adds and updates the row.
    void RecSetPut(platform::Recordset &rs) const;

    // Colours (&H00BBGGRR) per cell layer 0 to 3, grade thresholds 0 to 2, grey
    // levels per grade 0 to 3 and sub-item names 0 to 2. An index outside
    // these bounds throws platform::DbError 9 and changes nothing.
    qint32 ValueColor(int nIndex) const;
    void setValueColor(int nIndex, qint32 value);
    qint32 GradationPart(int nIndex) const;
    void setGradationPart(int nIndex, qint32 value);
    qint32 Brightness(int nIndex) const;
    void setBrightness(int nIndex, qint32 value);
    QString SubName(int nIndex) const;
    void setSubName(int nIndex, const QString &text);

    // The colour of lValue in layer nIndex (0 to 3, else DbError 9): layers 0
    // and 1 lighten the base colour by the grey level of the value's grade,
    // layers 2 and 3 give the base colour alone.
    qint32 GetColorByValue(qint32 lValue, int nIndex) const;
    // The CEJ number of the PPD kind (ID 2) as stored, read on gConn, which the
    // caller has opened; 0 when it cannot be read.
    qint32 GetPairExam() const;

private:
    std::array<QString, 5> m_btnName;
    std::array<qint16, 10> m_btnVal {};
    std::array<qint32, 4> m_valueColor {};
    std::array<qint32, 3> m_gradationPart {};
    std::array<qint32, 4> m_brightness {};
    std::array<QString, 3> m_subName;
};
