#pragma once

// One row of TExamData, the numbering of teeth and sites, and the two text
// encodings in which a row keeps its values and its tooth statuses.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>

namespace platform {
class DbConnection;
class Recordset;
} // namespace platform

// ---- Teeth and sites ------------------------------------------------------------

// Tooth index 0 to 31: 18..11, 21..28, 48..41, 31..38; six sites a tooth.
inline constexpr int ExamToothCount = 32;
inline constexpr int ExamSitesPerTooth = 6;
inline constexpr int ExamValueCount = ExamToothCount * ExamSitesPerTooth; // 192
// A value byte holding this is an empty site or tooth.
inline constexpr quint8 ExamNoValue = 128;

using ExamValues = std::array<quint8, ExamValueCount>;
using ToothStatusWords = std::array<qint16, ExamToothCount>;

// Bits of a tooth-status word.
enum ToothStatusBit : quint16 {
    ToothMissing = 0x8000,
    ToothPontic = 0x4000,
    ToothImplant = 0x2000,
    ToothOtherKind = 0x1000, // a fourth kind, with no button on the entry window
    ToothDeciduous = 0x0400, // named by its letter
};

// Quadrant 0 to 3 of tooth index t (upper right, upper left, lower right,
// lower left); -1 outside 0 to 31.
int ToothQuadrant(int t);
// Stored site index of site code m (0 BM .. 5 LD) of tooth t; -1 when out of range.
int SiteIndex(int t, int m);
// Cell position s (0-2 upper row, 3-5 lower row) of site code m in a quadrant.
// The table is its own inverse, so SiteCodeAtCell maps back; -1 when out of range.
int SiteCellPosition(int quadrant, int m);
int SiteCodeAtCell(int quadrant, int s);
// "BM", "BC", "BD", "LM", "LC", "LD" for m 0 to 5; empty otherwise.
QString SiteCodeName(int m);
// m of a site code text; -1 when the text is none of the six.
int SiteCodeNumber(QStringView code);
// The tooth digit of t ('8'..'1', or 'A'..'E' under the deciduous bit); a null
// QChar outside 0 to 31.
QChar ToothDigit(int t, qint16 word);

// ---- Text encodings -------------------------------------------------------------

// Each ExamValueText column (Data1..Data4) holds 48 values of three characters.
inline constexpr int ExamValuePieceCount = 4;
inline constexpr int ExamValuePieceLength = 144;

// The 192 values as 576 characters, each right-aligned in three.
QString ExamValueText(const ExamValues &values);
// Reads Data1..Data4 (a null QVariant for a Null column) into values: all bytes
// first 0, then piece k fills values 48k onwards in groups of three characters.
// Throws platform::DbError when all four are Null, a group is no number or lies
// outside 0 to 255, or a piece holds more than 48 groups; what was read stays.
void ReadExamValueText(const std::array<QVariant, ExamValuePieceCount> &pieces, ExamValues &values);

// The 32 status words as 192 characters, each right-aligned in six.
QString ToothStatusText(const ToothStatusWords &words);
// Reads a ToothStatusText into words (all 0 first); throws platform::DbError
// for a group that is no 16-bit number or more than 32 groups.
void ReadToothStatusText(const QString &text, ToothStatusWords &words);

// ---- The record -----------------------------------------------------------------

class CExamData
{
public:
    CExamData();

    qint32 lID = 0;
    qint32 lPatientID = 0;
    QDateTime dExamDate;
    qint32 lRow = 0;
    qint32 lExamination = 0;
    qint32 lSubExam = 0;
    qint16 PocketFree = 0;
    QDateTime dStartTime;
    QDateTime dEndTime;
    qint32 lChargeID = 0;
    bool bIsPrinted = false;
    QDateTime dUpDate;
    qint16 nCommentID = 0;
    QString szComment;
    bool bRecExist = false;
    bool bIsModified = false;

    // Value byte per site index (or per tooth index in the mobility and PCR rows).
    ExamValues bData;

    // Every member to its cleared value; dates to the current time.
    void ClearBuffer();
    // Copies the recordset's current row in; a failing column's DbError goes to
    // the caller with the members read before it already set.
    void RecSetGet(platform::Recordset &rs);
    // Assigns every column of the current row; the caller adds and updates it.
    void RecSetPut(platform::Recordset &rs) const;

    // Tooth-status word per tooth index.
    ToothStatusWords nBui;

    // The status words of the patient's latest PPD row dated before dDate on
    // conn; false with all words 0 when there is none.
    bool SetLastBui(platform::DbConnection &conn, qint32 lPID, const QDateTime &dDate, ToothStatusWords &narBui) const;
    // Teeth that are neither missing, pontic nor implant.
    qint16 GetRestToothCount() const;
    // 16 characters per jaw: the tooth digit of a present tooth, else a blank.
    void GetRestToothStr(QString &szHi, QString &szLow) const;
};
