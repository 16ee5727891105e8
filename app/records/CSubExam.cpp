/*
 * Maps one row of TSubExam to a CSubExam object and back, and derives grid colours from the loaded
 * values. A single column table drives both directions: RecSetGet runs its read functions and
 * RecSetPut its write functions, so a new column is added in one place. The indexed accessors
 * guard the fixed arrays in two ways, some ignoring a bad index and others throwing. Reading
 * tolerates a bad column, while writing lets the error through. GetPairExam stands apart: it
 * queries the database and leaves the loaded members alone.
 */
#include "CSubExam.h"

#include "ADODBMain.h"
#include "RecordFields.h"

#include <algorithm>
#include <functional>
#include <vector>

using platform::DbError;
using RecordFields::toBool;
using RecordFields::toInteger;
using RecordFields::toLong;
using RecordFields::toText;

namespace {

constexpr int ErrSubscript = 9;
// ID of the row that GetPairExam reads, whichever kind this object itself holds.
constexpr qint32 PpdKind = 2;

// The array is passed only so that the compiler deduces its size N; its contents are not looked
// at. Valid indexes run from 0 to N-1, so with four colours 3 passes and 4 throws.
template <typename T, std::size_t N> void requireIndex(const std::array<T, N> &, int nIndex)
{
    if (nIndex < 0 || nIndex >= int(N))
        throw DbError(ErrSubscript, QStringLiteral("インデックスが有効範囲にありません。"));
}

// The quiet counterpart of requireIndex: the caller decides what a bad index means.
template <typename T, std::size_t N> bool inBounds(const std::array<T, N> &, int nIndex)
{
    return nIndex >= 0 && nIndex < int(N);
}

// One column of TSubExam: how it is read into the record and, unless it is
// only read, what is written back.
struct Column
{
    QString name;
    std::function<void(CSubExam &, const QVariant &)> read;
    // Left empty for a column that is only read; RecSetPut tests for this before calling it.
    std::function<QVariant(const CSubExam &)> write;
};

// The columns in the order the record reads and writes them.
const std::vector<Column> &columns()
{
    // Built on the first call and shared by all records afterwards, so the functions take the
    // record as an argument and must not capture one.
    static const std::vector<Column> list = [] {
        std::vector<Column> c;
        c.push_back({QStringLiteral("ID"), [](CSubExam &r, const QVariant &v) { r.ID = toLong(v); },
            [](const CSubExam &r) { return QVariant(r.ID); }});
        c.push_back({QStringLiteral("Name"), [](CSubExam &r, const QVariant &v) { r.szName = toText(v); },
            [](const CSubExam &r) { return QVariant(r.szName); }});
        c.push_back({QStringLiteral("Mode"), [](CSubExam &r, const QVariant &v) { r.lMode = toLong(v); },
            [](const CSubExam &r) { return QVariant(r.lMode); }});
        c.push_back({QStringLiteral("Status"), [](CSubExam &r, const QVariant &v) { r.nStatus = toInteger(v); },
            [](const CSubExam &r) { return QVariant(int(r.nStatus)); }});
        // Each lambda captures i by value, because the list outlives the loop. The loop limits
        // must match the array sizes: the button setters would drop a surplus column silently.
        for (int i = 0; i < 5; ++i)
            c.push_back({QStringLiteral("Btn%1Name").arg(i),
                [i](CSubExam &r, const QVariant &v) { r.setBtnName(i, toText(v)); },
                [i](const CSubExam &r) { return QVariant(r.BtnName(i)); }});
        for (int i = 0; i < 10; ++i)
            c.push_back({QStringLiteral("Btn%1Val").arg(i),
                [i](CSubExam &r, const QVariant &v) { r.setBtnVal(i, toInteger(v)); },
                [i](const CSubExam &r) { return QVariant(int(r.BtnVal(i))); }});
        // A surplus index here would throw from the accessors instead; RecSetGet would swallow
        // that error, but RecSetPut would pass it on.
        for (int i = 0; i < 4; ++i) {
            c.push_back({QStringLiteral("ValColor%1").arg(i),
                [i](CSubExam &r, const QVariant &v) { r.setValueColor(i, toLong(v)); },
                [i](const CSubExam &r) { return QVariant(r.ValueColor(i)); }});
            c.push_back({QStringLiteral("Brightness%1").arg(i),
                [i](CSubExam &r, const QVariant &v) { r.setBrightness(i, toLong(v)); },
                [i](const CSubExam &r) { return QVariant(r.Brightness(i)); }});
        }
        for (int i = 0; i < 3; ++i) {
            c.push_back({QStringLiteral("GradPart%1").arg(i),
                [i](CSubExam &r, const QVariant &v) { r.setGradationPart(i, toLong(v)); },
                [i](const CSubExam &r) { return QVariant(r.GradationPart(i)); }});
            c.push_back({QStringLiteral("SubName%1").arg(i),
                [i](CSubExam &r, const QVariant &v) { r.setSubName(i, toText(v)); },
                [i](const CSubExam &r) { return QVariant(r.SubName(i)); }});
        }
        // CEJ is read twice, as a flag and as the pair examination; the number
        // is what goes back.
        c.push_back({QStringLiteral("CEJ"), [](CSubExam &r, const QVariant &v) { r.bCEJ = toBool(v); }, nullptr});
        // The two reads can differ in result: a CEJ of 2 gives true and 2, whereas 0.4 gives true
        // and 0, since only the number is rounded.
        c.push_back({QStringLiteral("CEJ"), [](CSubExam &r, const QVariant &v) { r.nPairExam = toLong(v); },
            [](const CSubExam &r) { return QVariant(r.nPairExam); }});
        c.push_back({QStringLiteral("DisplayRow"), [](CSubExam &r, const QVariant &v) { r.nDisplayRow = toInteger(v); },
            [](const CSubExam &r) { return QVariant(int(r.nDisplayRow)); }});
        return c;
    }();
    return list;
}

} // namespace

QString CSubExam::BtnName(int nIndex) const
{
    return inBounds(m_btnName, nIndex) ? m_btnName[nIndex] : QString();
}

void CSubExam::setBtnName(int nIndex, const QString &text)
{
    if (inBounds(m_btnName, nIndex))
        m_btnName[nIndex] = text;
}

qint16 CSubExam::BtnVal(int nIndex) const
{
    return inBounds(m_btnVal, nIndex) ? m_btnVal[nIndex] : qint16(0);
}

void CSubExam::setBtnVal(int nIndex, qint16 value)
{
    if (inBounds(m_btnVal, nIndex))
        m_btnVal[nIndex] = value;
}

qint32 CSubExam::ValueColor(int nIndex) const
{
    requireIndex(m_valueColor, nIndex);
    return m_valueColor[nIndex];
}

void CSubExam::setValueColor(int nIndex, qint32 value)
{
    requireIndex(m_valueColor, nIndex);
    m_valueColor[nIndex] = value;
}

qint32 CSubExam::GradationPart(int nIndex) const
{
    requireIndex(m_gradationPart, nIndex);
    return m_gradationPart[nIndex];
}

void CSubExam::setGradationPart(int nIndex, qint32 value)
{
    requireIndex(m_gradationPart, nIndex);
    m_gradationPart[nIndex] = value;
}

qint32 CSubExam::Brightness(int nIndex) const
{
    requireIndex(m_brightness, nIndex);
    return m_brightness[nIndex];
}

void CSubExam::setBrightness(int nIndex, qint32 value)
{
    requireIndex(m_brightness, nIndex);
    m_brightness[nIndex] = value;
}

QString CSubExam::SubName(int nIndex) const
{
    requireIndex(m_subName, nIndex);
    return m_subName[nIndex];
}

void CSubExam::setSubName(int nIndex, const QString &text)
{
    requireIndex(m_subName, nIndex);
    m_subName[nIndex] = text;
}

// RecSetGet does not call this itself. An object reused for another row needs it first, or a
// column that fails to read would keep the previous row's value.
void CSubExam::ClearBuffer()
{
    ID = 0;
    szName.clear();
    lMode = 0;
    nStatus = 0;
    m_btnName.fill(QString());
    m_btnVal.fill(0);
    m_valueColor.fill(0);
    m_brightness.fill(0);
    m_gradationPart.fill(0);
    m_subName.fill(QString());
    bCEJ = false;
    nPairExam = 0;
    nDisplayRow = 0;
}

void CSubExam::RecSetGet(platform::Recordset &rs)
{
    for (const Column &column : columns()) {
        // The try sits inside the loop so that a failure skips one column only. A Status of 40000,
        // for example, overflows toInteger and leaves nStatus as it was, and the loop goes on with
        // the next column. Exceptions other than DbError still end the read.
        try {
            column.read(*this, rs.value(column.name));
        } catch (const DbError &) {
            // The definitions only colour and steer the grid: one unreadable
            // column must not cost the others.
        }
    }
}

void CSubExam::RecSetPut(platform::Recordset &rs) const
{
    // An error leaves the loop midway, with the columns earlier in the list already assigned to
    // the row.
    for (const Column &column : columns()) {
        if (column.write)
            rs.setValue(column.name, column.write(*this));
    }
}

qint32 CSubExam::GetColorByValue(qint32 lValue, int nIndex) const
{
    // The checked accessor comes first because it rejects a bad layer before anything else
    // happens; the unsigned type keeps the bit operations below free of sign effects.
    quint32 color = quint32(ValueColor(nIndex));
    if (nIndex == 0 || nIndex == 1) {
        qint32 level;
        // Thresholds are tested from the highest down and each is inclusive, which relies on them
        // being stored in ascending order. With thresholds 4, 6 and 8, a value of 6 takes
        // brightness 2 and a value of 3 takes brightness 0.
        if (lValue >= m_gradationPart[2])
            level = m_brightness[3];
        else if (lValue >= m_gradationPart[1])
            level = m_brightness[2];
        else if (lValue >= m_gradationPart[0])
            level = m_brightness[1];
        else
            level = m_brightness[0];
        // A grey level outside 0 to 255 would spill into the neighbouring
        // components (or, negative, into the flag byte) of the colour.
        level = std::clamp(level, 0, 255);
        // The multiplication copies the level into all three colour bytes, and the OR can only set
        // bits, never darken. Level 0x40 becomes 0x404040, which turns base 0x0000FF into
        // 0x4040FF.
        color |= quint32(level) * 0x010101u;
    }
    return qint32(color);
}

// A result of 0 is ambiguous: it may be the stored number, a missing row, a closed connection or a
// failed query.
qint32 CSubExam::GetPairExam() const
{
    try {
        if (!gConn || !gConn->isOpen())
            return 0;
        const auto rs = gConn->openRecordset(QStringLiteral("SELECT CEJ FROM TSubExam WHERE ID=?"), {PpdKind});
        qint32 pair = 0;
        if (!rs->eof())
            pair = toLong(rs->value(QStringLiteral("CEJ")));
        rs->close();
        return pair;
    } catch (const std::exception &) {
        return 0;
    }
}
