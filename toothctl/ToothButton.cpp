/*
 * Implements a cell widget whose state lives in one record, m_record, reached either by direct
 * calls or by member number through GetIDsOfNames and Invoke. Invoke finds the member in a table,
 * converts and range-checks the arguments, then calls the matching accessor. Setters store their
 * value without repainting, so a host makes its writes and then calls Refresh; painting hands the
 * record to CellPainter. A left press applies the rule chosen by ExamMode, which may change the
 * record and yields a position or -1, then signals the host and repaints.
 */
#include "ToothButton.h"

#include "CellPainter.h"
#include "MolvexModule.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <limits>

using namespace molvex;

namespace {

// Bit k stands for face k in the plaque masks, and a marked face also stores its own bit as its
// value: face 2 holds 4, not 1.
constexpr qint32 kFaceBits[4] = {1, 2, 4, 8};

enum class ArgType { Long, Short, Bool };

// One row describes how Invoke must check a call before it reaches the accessor. indexLimit has
// room for two indexes, matching the index array in Invoke; for methods neither indexLimit nor
// readable is consulted.
struct Member
{
    const char *name;
    int dispid;
    bool method;
    int indexCount; // properties: number of indexes; methods: number of arguments
    int indexLimit[2]; // highest valid index of each index
    ArgType indexType; // type of the indexes (methods: of the first argument)
    ArgType valueType; // type of the value (methods: of the second argument)
    bool readable;
};

// A new property needs a row here, a case in Invoke's put switch and, if readable, one in its get
// switch. A row without a put case passes the checks and still ends in DISP_E_MEMBERNOTFOUND.
const Member kMembers[] = {
    {"ExamMode", DISPID_ExamMode, false, 0, {0, 0}, ArgType::Long, ArgType::Long, true},
    {"ExamIndex", DISPID_ExamIndex, false, 0, {0, 0}, ArgType::Long, ArgType::Long, true},
    {"Enabled", DISPID_Enabled, false, 0, {0, 0}, ArgType::Long, ArgType::Bool, true},
    {"PlaqueData", DISPID_PlaqueData, false, 0, {0, 0}, ArgType::Long, ArgType::Long, true},
    {"ToothIndex", DISPID_ToothIndex, false, 0, {0, 0}, ArgType::Long, ArgType::Long, false},
    {"FocusItem", DISPID_FocusItem, false, 0, {0, 0}, ArgType::Long, ArgType::Long, true},
    {"Root", DISPID_Root, false, 0, {0, 0}, ArgType::Long, ArgType::Short, true},
    {"SetPlaqueFace", DISPID_SetPlaqueFace, true, 2, {0, 0}, ArgType::Short, ArgType::Long, false},
    {"Data", DISPID_Data, false, 2, {3, 5}, ArgType::Long, ArgType::Long, true},
    {"UsePosition", DISPID_UsePosition, false, 1, {5, 0}, ArgType::Short, ArgType::Short, false},
    {"ValueColor", DISPID_ValueColor, false, 1, {3, 0}, ArgType::Long, ArgType::Long, false},
    {"GradationPart", DISPID_GradationPart, false, 1, {2, 0}, ArgType::Long, ArgType::Long, false},
    {"Brightness", DISPID_Brightness, false, 1, {3, 0}, ArgType::Long, ArgType::Long, false},
    {"CompData", DISPID_CompData, false, 1, {5, 0}, ArgType::Long, ArgType::Long, true},
    {"CompValueColor", DISPID_CompValueColor, false, 1, {1, 0}, ArgType::Long, ArgType::Long, true},
    {"PlaqueUnTreat", DISPID_PlaqueUnTreat, false, 0, {0, 0}, ArgType::Long, ArgType::Long, true},
    {"SystemType", DISPID_SystemType, false, 0, {0, 0}, ArgType::Long, ArgType::Long, true},
    {"Refresh", DISPID_Refresh, true, 0, {0, 0}, ArgType::Long, ArgType::Long, false},
};

const Member *findMember(int dispid)
{
    for (const Member &member : kMembers) {
        if (member.dispid == dispid)
            return &member;
    }
    return nullptr;
}

// Coerces an argument the way automation does: booleans are -1 and 0, a
// fraction goes to the nearest whole number (halves to even), a number that
// does not fit the parameter's type overflows.
HRESULT toArgument(const QVariant &value, ArgType type, qint64 &out)
{
    // An invalid variant, such as an omitted argument, is refused here; otherwise toLongLong() or
    // toBool() would have nothing to convert.
    if (!value.isValid())
        return DISP_E_TYPEMISMATCH;
    if (value.typeId() == QMetaType::Bool) {
        out = value.toBool() ? -1 : 0;
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // The 9.0e18 bound lies just below the qint64 limit of about 9.22e18, so the cast below
        // stays defined; NaN and infinities are caught by the same test. With the default rounding
        // mode 2.5 becomes 2 and 3.5 becomes 4.
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return DISP_E_OVERFLOW;
        out = qint64(std::nearbyint(d));
    } else {
        // Integers pass straight through, and strings count if they parse as whole numbers: "12"
        // gives 12, "abc" is a type mismatch.
        bool ok = false;
        out = value.toLongLong(&ok);
        if (!ok)
            return DISP_E_TYPEMISMATCH;
    }
    // Booleans end up as 0 or 1 from any number, with no range check. The other two types must fit
    // 16 or 32 bits, which lets Invoke narrow the result without losing digits: 70000 for a Short
    // is an overflow.
    if (type == ArgType::Bool) {
        out = out != 0 ? 1 : 0;
    } else if (type == ArgType::Short) {
        if (out < std::numeric_limits<qint16>::min() || out > std::numeric_limits<qint16>::max())
            return DISP_E_OVERFLOW;
    } else if (out < std::numeric_limits<qint32>::min() || out > std::numeric_limits<qint32>::max()) {
        return DISP_E_OVERFLOW;
    }
    return S_OK;
}

// Both ends are inclusive, so last is the highest valid index, not the element count.
bool inRange(qint32 index, int last)
{
    return index >= 0 && index <= last;
}

qint16 buttonBits(Qt::MouseButtons buttons)
{
    qint16 bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    return bits;
}

qint16 shiftBits(Qt::KeyboardModifiers modifiers)
{
    // The bits may be combined: Shift and Alt held together give 5.
    qint16 bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 1;
    if (modifiers & Qt::ControlModifier)
        bits |= 2;
    if (modifiers & Qt::AltModifier)
        bits |= 4;
    return bits;
}

QPoint cellPoint(const QMouseEvent *event)
{
    // Flooring keeps points left of or above the cell negative while a drag runs outside it: -0.5
    // becomes -1, where a plain cast would give 0 and place it inside.
    const QPointF pos = event->position();
    return QPoint(int(std::floor(pos.x())), int(std::floor(pos.y())));
}

// The 3 x 2 grid of positions: 0-2 the upper row, 3-5 the lower row.
int sixSiteHit(const QPoint &point, int w, int h)
{
    // The remainder of the divisions goes to the right column and the lower row. In a 34 x 40 cell
    // the columns start at x = 0, 11 and 22 and the lower row at y = 20, so the point (25, 30)
    // gives 3 + 2 = 5.
    const int half = h / 2;
    const int third = w / 3;
    const int column = point.x() < third ? 0 : (point.x() >= 2 * third ? 2 : 1);
    return (point.y() < half ? 0 : 3) + column;
}

// Which root area a six-site hit belongs to; -1 where the root form has none.
int furcationPosition(qint16 root, int hit)
{
    // Root 3 accepts upper middle, lower left and lower right. Root 21 ignores the middle column
    // and folds each side onto its upper position, so hits 0 and 3 both give 0 and hits 2 and 5
    // both give 2. Root 22 looks at the row alone: 1 above, 4 below.
    switch (root) {
    case 3:
        return (hit == 1 || hit == 3 || hit == 5) ? hit : -1;
    case 21:
        if (hit == 1 || hit == 4)
            return -1;
        if (hit == 3)
            return 0;
        if (hit == 5)
            return 2;
        return hit;
    case 22:
        return hit < 3 ? 1 : 4;
    default:
        return -1;
    }
}

} // namespace

ToothButton::ToothButton(QWidget *parent)
    : QWidget(parent)
{
    // The painters cover the whole cell; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // With no background erased, whatever the painters leave uncovered would show stale pixels.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Must stay paired with moduleObjectDestroyed() in the destructor, one call each per cell, or
    // the module's object count drifts.
    moduleObjectCreated();
}

ToothButton::~ToothButton()
{
    moduleObjectDestroyed();
}

QSize ToothButton::sizeHint() const
{
    return QSize(34, 40);
}

int ToothButton::GetIDsOfNames(const QString &name)
{
    // A linear search that ignores case, so "examMODE" finds ExamMode. The number returned is what
    // Invoke expects as dispid.
    for (const Member &member : kMembers) {
        if (name.compare(QLatin1String(member.name), Qt::CaseInsensitive) == 0)
            return member.dispid;
    }
    return DISPID_UNKNOWN;
}

QVariant ToothButton::Invoke(int dispid, InvokeKind kind, const QVariantList &args, HRESULT *hr)
{
    HRESULT status = S_OK;
    QVariant result;
    // Captures result by reference, so the value set later by the get switch is the one returned.
    // Any code but S_OK yields an invalid variant, and hr may be null when the caller does not
    // want the status.
    const auto finish = [&](HRESULT code) {
        if (hr)
            *hr = code;
        return code == S_OK ? result : QVariant();
    };

    const Member *member = findMember(dispid);
    if (!member)
        return finish(DISP_E_MEMBERNOTFOUND);

    // Methods are settled completely in this block. Refresh takes no arguments; any other method
    // row would run the SetPlaqueFace path, so a new method needs its own branch before the
    // conversions.
    if (member->method) {
        if (!(kind & DISPATCH_METHOD))
            return finish(DISP_E_MEMBERNOTFOUND);
        if (args.size() != member->indexCount)
            return finish(DISP_E_BADPARAMCOUNT);
        if (dispid == DISPID_Refresh) {
            Refresh();
            return finish(S_OK);
        }
        qint64 face = 0;
        qint64 value = 0;
        if ((status = toArgument(args.at(0), member->indexType, face)) != S_OK)
            return finish(status);
        if ((status = toArgument(args.at(1), member->valueType, value)) != S_OK)
            return finish(status);
        SetPlaqueFace(qint16(face), qint32(value));
        return finish(S_OK);
    }

    // A put wins when kind carries several flags. Reading also accepts DISPATCH_METHOD, since
    // automation callers may combine it with a property get.
    const bool put = kind & DISPATCH_PROPERTYPUT;
    if (!put && !(kind & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
        return finish(DISP_E_MEMBERNOTFOUND);
    if (!put && !member->readable)
        return finish(CTL_E_GETNOTSUPPORTED);
    // On a put the new value follows the indexes as the last argument: Data takes three, so (0, 2,
    // 5) stores 5 at exam 0, index 2. A get of Data takes two.
    if (args.size() != member->indexCount + (put ? 1 : 0))
        return finish(DISP_E_BADPARAMCOUNT);

    qint32 index[2] = {0, 0};
    // Conversion comes before the range test, so an index too big for its type reports an overflow
    // and one that merely exceeds the limit reports DISP_E_BADINDEX. A boolean true converts to -1
    // and is therefore a bad index.
    for (int i = 0; i < member->indexCount; ++i) {
        qint64 number = 0;
        if ((status = toArgument(args.at(i), member->indexType, number)) != S_OK)
            return finish(status);
        if (!inRange(qint32(number), member->indexLimit[i]))
            return finish(DISP_E_BADINDEX);
        index[i] = qint32(number);
    }

    if (put) {
        qint64 number = 0;
        if ((status = toArgument(args.last(), member->valueType, number)) != S_OK)
            return finish(status);
        const qint32 value = qint32(number);
        switch (dispid) {
        case DISPID_ExamMode:
            SetExamMode(value);
            break;
        case DISPID_ExamIndex:
            SetExamIndex(value);
            break;
        case DISPID_Enabled:
            SetEnabled(value != 0);
            break;
        case DISPID_PlaqueData:
            SetPlaqueData(value);
            break;
        case DISPID_ToothIndex:
            SetToothIndex(value);
            break;
        case DISPID_FocusItem:
            SetFocusItem(value);
            break;
        case DISPID_Root:
            SetRoot(qint16(value));
            break;
        case DISPID_Data:
            SetData(index[0], index[1], value);
            break;
        case DISPID_UsePosition:
            SetUsePosition(qint16(index[0]), qint16(value));
            break;
        case DISPID_ValueColor:
            SetValueColor(index[0], value);
            break;
        case DISPID_GradationPart:
            SetGradationPart(index[0], value);
            break;
        case DISPID_Brightness:
            SetBrightness(index[0], value);
            break;
        case DISPID_CompData:
            SetCompData(index[0], value);
            break;
        case DISPID_CompValueColor:
            SetCompValueColor(index[0], value);
            break;
        case DISPID_PlaqueUnTreat:
            SetPlaqueUnTreat(value);
            break;
        case DISPID_SystemType:
            SetSystemType(value);
            break;
        default:
            return finish(DISP_E_MEMBERNOTFOUND);
        }
        return finish(S_OK);
    }

    switch (dispid) {
    case DISPID_ExamMode:
        result = ExamMode();
        break;
    case DISPID_ExamIndex:
        result = ExamIndex();
        break;
    case DISPID_Enabled:
        result = Enabled();
        break;
    case DISPID_PlaqueData:
        result = PlaqueData();
        break;
    case DISPID_FocusItem:
        result = FocusItem();
        break;
    case DISPID_Root:
        // fromValue keeps the 16-bit type in the variant; assigning the number directly would
        // widen it to int.
        result = QVariant::fromValue(Root());
        break;
    case DISPID_Data:
        result = Data(index[0], index[1]);
        break;
    case DISPID_CompData:
        result = CompData(index[0]);
        break;
    case DISPID_CompValueColor:
        result = CompValueColor(index[0]);
        break;
    case DISPID_PlaqueUnTreat:
        result = PlaqueUnTreat();
        break;
    case DISPID_SystemType:
        result = SystemType();
        break;
    default:
        return finish(CTL_E_GETNOTSUPPORTED);
    }
    return finish(S_OK);
}

void ToothButton::SetEnabled(bool value)
{
    m_record.Enabled = value ? 1 : 0;
    // A disabled cell takes no mouse input; its picture stays as it is.
    setEnabled(value);
}

void ToothButton::changeEvent(QEvent *event)
{
    // WA_ForceDisabled is set when the widget itself is disabled, not when it merely inherits that
    // from a parent, so disabling the parent leaves Enabled at 1. Returning early skips the base
    // handler, which would schedule an update.
    if (event->type() == QEvent::EnabledChange) {
        // Follow a container that enables the widget directly, but do not
        // repaint: only Refresh redraws the cell.
        m_record.Enabled = testAttribute(Qt::WA_ForceDisabled) ? 0 : 1;
        return;
    }
    QWidget::changeEvent(event);
}

qint32 ToothButton::PlaqueData() const
{
    // Returns -1 for a tooth not examined, otherwise the sum of the marked faces' bits. With
    // SystemType 0 the first face alone decides; otherwise all four must be -1. Faces of 1, 0, 4
    // and -1 give 5, because an empty face adds nothing. The fifth slot that TogglePlaque can set
    // is not part of the mask.
    const qint32 *faces = m_record.Data[0];
    if (m_record.SystemType == 0) {
        if (faces[0] == -1)
            return -1;
    } else if (faces[0] == -1 && faces[1] == -1 && faces[2] == -1 && faces[3] == -1) {
        return -1;
    }
    qint32 bits = 0;
    for (int k = 0; k < 4; ++k) {
        if (faces[k] > 0)
            bits += kFaceBits[k];
    }
    return bits;
}

void ToothButton::SetPlaqueData(qint32 value)
{
    qint32 *faces = m_record.Data[0];
    for (int k = 0; k < 4; ++k) {
        // -1 needs its own branch because as a bit mask it would mark every face. A value of 5
        // stores 1, 0, 4 and 0.
        if (value == -1) {
            faces[k] = -1;
            if (m_record.SystemType == 1)
                m_record.UnTreat[k] = 1;
        } else {
            faces[k] = value & kFaceBits[k];
        }
    }
    // Faces not yet examined stay empty whatever the bits say, which is why
    // the host writes PlaqueUnTreat first.
    if (m_record.SystemType == 1) {
        for (int k = 0; k < 4; ++k) {
            if (m_record.UnTreat[k] == 1)
                faces[k] = -1;
        }
    }
}

void ToothButton::SetRoot(qint16 value)
{
    m_record.Root = value;
    SetModifiedFlag(true);
}

void ToothButton::SetPlaqueFace(qint16 nFace, qint32 lNewValue)
{
    if (nFace < 0 || nFace > 3)
        return;
    qint32 &face = m_record.Data[0][nFace];
    // With SystemType 0 any nonzero value marks the face, -1 included. In the other systems -1
    // empties it and flags it in UnTreat, and values below -1 change nothing. UnTreat is updated
    // together with the face so that PlaqueUnTreat agrees with the data.
    if (m_record.SystemType == 0) {
        face = lNewValue == 0 ? 0 : kFaceBits[nFace];
        return;
    }
    if (lNewValue == 0) {
        face = 0;
        m_record.UnTreat[nFace] = 0;
    } else if (lNewValue == -1) {
        face = -1;
        m_record.UnTreat[nFace] = 1;
    } else if (lNewValue > 0) {
        face = kFaceBits[nFace];
        m_record.UnTreat[nFace] = 0;
    }
}

qint32 ToothButton::Data(qint32 nExam, qint32 nIndex) const
{
    // Direct callers have not been through Invoke's index checks, so a bad index is caught here
    // too and reads as -1, the same value an empty entry holds.
    if (!inRange(nExam, 3) || !inRange(nIndex, 5))
        return -1;
    return m_record.Data[nExam][nIndex];
}

void ToothButton::SetData(qint32 nExam, qint32 nIndex, qint32 lNewValue)
{
    if (!inRange(nExam, 3) || !inRange(nIndex, 5))
        return;
    m_record.Data[nExam][nIndex] = lNewValue;
    // Emptying a value takes its flags and its dot with it.
    if (nExam == 0 && lNewValue == -1) {
        for (auto &layer : m_record.Data)
            layer[nIndex] = -1;
    }
}

void ToothButton::SetUsePosition(qint16 nPosition, qint16 value)
{
    if (inRange(nPosition, 5))
        m_record.UsePosition[nPosition] = value;
}

void ToothButton::SetValueColor(qint32 nIndex, qint32 value)
{
    if (inRange(nIndex, 3))
        m_record.ValueColor[nIndex] = value;
}

void ToothButton::SetGradationPart(qint32 nIndex, qint32 value)
{
    if (inRange(nIndex, 2))
        m_record.GradationPart[nIndex] = value;
}

void ToothButton::SetBrightness(qint32 nIndex, qint32 value)
{
    // A grey level: the low byte in all three channels.
    if (inRange(nIndex, 3))
        m_record.Brightness[nIndex] = (value & 0xFF) * 0x010101;
}

qint32 ToothButton::CompData(qint32 nIndex) const
{
    return inRange(nIndex, 5) ? m_record.CompData[nIndex] : -1;
}

void ToothButton::SetCompData(qint32 nIndex, qint32 value)
{
    if (inRange(nIndex, 5))
        m_record.CompData[nIndex] = value;
}

qint32 ToothButton::CompValueColor(qint32 nIndex) const
{
    return inRange(nIndex, 1) ? m_record.CompValueColor[nIndex] : -1;
}

void ToothButton::SetCompValueColor(qint32 nIndex, qint32 value)
{
    if (inRange(nIndex, 1))
        m_record.CompValueColor[nIndex] = value;
}

qint32 ToothButton::PlaqueUnTreat() const
{
    qint32 bits = 0;
    for (int k = 0; k < 4; ++k) {
        if (m_record.UnTreat[k] == 1)
            bits += kFaceBits[k];
    }
    return bits;
}

void ToothButton::SetPlaqueUnTreat(qint32 value)
{
    // A set bit also empties the face; a clear bit resets the flag but leaves the face value
    // alone. So 6 empties faces 1 and 2, and writing 0 later does not bring their old values back:
    // PlaqueData has to be written again.
    for (int k = 0; k < 4; ++k) {
        if (value == -1 || (value & kFaceBits[k])) {
            m_record.Data[0][k] = -1;
            m_record.UnTreat[k] = 1;
        } else {
            m_record.UnTreat[k] = 0;
        }
    }
}

void ToothButton::Refresh()
{
    // repaint() draws at once instead of queuing an update, so the new picture is there when the
    // call returns.
    repaint();
}

void ToothButton::OnDraw(QPainter &painter, const QSize &size, int dpi) const
{
    // The colour comes from the Active group whatever the widget's state, so disabling the cell or
    // deactivating its window does not change the background.
    CellPainter(painter, m_record, size, dpi).OnDraw(palette().color(QPalette::Active, QPalette::Button));
}

void ToothButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OnDraw(painter, size(), logicalDpiY());
}

void ToothButton::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored so that the parent widget can handle them.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press holds the mouse until the release (Qt grabs it for us).
    m_captured = true;
    OnLButtonDown(cellPoint(event), shiftBits(event->modifiers()));
}

void ToothButton::OnLButtonDown(const QPoint &point, qint16 shift)
{
    // The host's handlers run inside the emits and may well delete the cell.
    QPointer<ToothButton> alive(this);
    // The rule runs first, so handlers of ClickData and MouseDown already read the updated record.
    // MouseDown is sent even when the click hit no position, and the repaint comes last to pick up
    // what the handlers changed.
    const int position = ApplyClickRule(point);
    if (position >= 0)
        emit ClickData(qint16(position));
    if (!alive)
        return;
    emit MouseDown(1, shift, point.x(), point.y());
    if (!alive)
        return;
    repaint();
}

void ToothButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared before the emit because a handler may delete the cell; nothing touches the object
    // afterwards, so no guard is needed.
    m_captured = false;
    const QPoint point = cellPoint(event);
    emit MouseUp(1, shiftBits(event->modifiers()), point.x(), point.y());
}

void ToothButton::mouseMoveEvent(QMouseEvent *event)
{
    // Without mouse tracking moves arrive only while some button is down; this test also drops
    // drags begun with another button.
    if (!m_captured) {
        event->ignore();
        return;
    }
    QPointer<ToothButton> alive(this);
    const QPoint point = cellPoint(event);
    emit MouseMove(buttonBits(event->buttons()), shiftBits(event->modifiers()), point.x(), point.y());
    if (alive)
        repaint();
}

void ToothButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no click of its own: no rule, no
    // ClickData, no MouseDown. It still holds the mouse until its release.
    if (event->button() == Qt::LeftButton)
        m_captured = true;
    event->accept();
}

// The cell draws no focus mark of its own (the host shows the cursor through
// FocusItem), so a focus change does not repaint it.
void ToothButton::focusInEvent(QFocusEvent *event)
{
    // The base handler is left out because it would schedule an update. The emit comes last, so a
    // handler may delete the cell.
    event->accept();
    emit GotFocus();
}

void ToothButton::focusOutEvent(QFocusEvent *event)
{
    event->accept();
    emit LostFocus();
}

void ToothButton::ToggleFlag(qint32 layer, int position)
{
    // A layer outside the four does not exist; the click still reports.
    if (!inRange(layer, 3) || !inRange(position, 5))
        return;
    qint32 &flag = m_record.Data[layer][position];
    // Anything other than 1 turns into 1, so an empty entry of -1 becomes set on its first click.
    flag = flag == 1 ? 0 : 1;
}

void ToothButton::TogglePlaque(int slot, qint32 value)
{
    // The first press on a tooth marks all its faces examined without plaque.
    for (int k = 0; k < 5; ++k) {
        if (m_record.SystemType == 0) {
            if (m_record.Data[0][k] == -1)
                m_record.Data[0][k] = 0;
        } else if (m_record.UnTreat[k] == 1) {
            m_record.Data[0][k] = 0;
            m_record.UnTreat[k] = 0;
        }
    }
    // Runs after the loop, so the pressed face starts from 0 rather than -1. With SystemType 0 and
    // all faces empty, a press on slot 2 leaves 4 there and 0 elsewhere; a second press returns it
    // to 0.
    qint32 &face = m_record.Data[0][slot];
    face = face == value ? 0 : value;
    if (m_record.SystemType != 0)
        m_record.UnTreat[slot] = 0;
}

int ToothButton::ApplyClickRule(const QPoint &point)
{
    const int w = width();
    const int h = height();
    const int x = point.x();
    const int y = point.y();
    // Returns the position for ClickData, or -1 to suppress it. Several modes report a position
    // even if no flag changes: with ExamIndex 0 or less, modes 1 and 3 leave the record as it is.
    switch (m_record.ExamMode) {
    case 0:
        ToggleFlag(0, 0);
        return 0;
    case 1:
    case 2:
    case 7:
    case 8:
    case 11:
        if (m_record.ExamIndex > 0)
            ToggleFlag(m_record.ExamIndex, 0);
        return 0;
    case 3:
    case 9:
    case 10: {
        const int p = sixSiteHit(point, w, h);
        if (m_record.UsePosition[p] == 0)
            return -1;
        if (m_record.ExamIndex > 0)
            ToggleFlag(m_record.ExamIndex, p);
        return p;
    }
    case 4: {
        // The diagonals split the cell into four triangles, and a point meeting none of the tests,
        // such as one with x equal to y, falls to slot 4. In a 40 x 40 cell (20, 5) lies in the
        // top triangle, slot 0, and (20, 20) gives slot 4.
        int slot = 4;
        qint32 value = 16;
        if (x > y && x + y < h) {
            slot = 0;
            value = 1;
        } else if (x < y && x + y < w) {
            slot = 1;
            value = 2;
        } else if (x > y && x + y > w) {
            slot = 2;
            value = 4;
        } else if (x < y && x + y > h) {
            slot = 3;
            value = 8;
        }
        TogglePlaque(slot, value);
        return 0;
    }
    case 5: {
        const int p = sixSiteHit(point, w, h);
        if (m_record.UsePosition[p] == 0)
            return -1;
        // Unlike modes 3, 9 and 10, this mode has no test for ExamIndex above 0, so layer 0 can be
        // toggled as well.
        ToggleFlag(m_record.ExamIndex, p);
        return p;
    }
    case 6: {
        const int p = furcationPosition(m_record.Root, sixSiteHit(point, w, h));
        if (p < 0)
            return -1;
        if (m_record.ExamIndex > 0)
            ToggleFlag(m_record.ExamIndex, p);
        return p;
    }
    case 13: {
        // Quadrants are numbered 0 and 1 above, 2 and 3 below: in a 34 x 40 cell (20, 25) gives 1
        // + 2 = 3. This mode reports the position and leaves the record unchanged.
        const int c = (x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0);
        return m_record.UsePosition[c] != 0 ? c : -1;
    }
    default:
        return -1;
    }
}
