#pragma once

#include "CellRecord.h"
#include "Dispatch.h"

#include <QVariant>
#include <QWidget>

class QPainter;

// One tooth cell: paints the values of one tooth for one examination kind
// (ExamMode) and reports clicks on it. The host sets every property at run
// time, by name through the members below or by number through Invoke; no
// property repaints the cell, the host calls Refresh when it has set what it
// wants shown. Indexed members take their indexes first: Data(nExam, nIndex)
// with nExam 0-3 and nIndex 0-5, UsePosition and CompData 0-5, ValueColor and
// Brightness 0-3, GradationPart 0-2, CompValueColor 0-1. An index outside
// these is refused (Invoke fails with DISP_E_BADINDEX, a setter ignores it and
// a getter reads -1). Values are stored as given; no range is enforced.
class ToothButton : public QWidget
{
    Q_OBJECT

public:
    explicit ToothButton(QWidget *parent = nullptr);
    ~ToothButton() override;

    // The automation interface by number. For a property put the value comes
    // last, after the indexes. On failure the result is invalid and *hr holds
    // the error; reading a write-only member fails with CTL_E_GETNOTSUPPORTED.
    QVariant Invoke(int dispid, molvex::InvokeKind kind, const QVariantList &args = {}, molvex::HRESULT *hr = nullptr);
    // The number of a member's name (any case); DISPID_UNKNOWN when unknown.
    static int GetIDsOfNames(const QString &name);

    qint32 ExamMode() const { return m_record.ExamMode; }
    void SetExamMode(qint32 value) { m_record.ExamMode = value; }
    qint32 ExamIndex() const { return m_record.ExamIndex; }
    void SetExamIndex(qint32 value) { m_record.ExamIndex = value; }
    bool Enabled() const { return m_record.Enabled != 0; }
    void SetEnabled(bool value);
    qint32 PlaqueData() const;
    void SetPlaqueData(qint32 value);
    void SetToothIndex(qint32 value) { m_record.ToothIndex = value; } // write-only
    qint32 FocusItem() const { return m_record.FocusItem; }
    void SetFocusItem(qint32 value) { m_record.FocusItem = value; }
    qint16 Root() const { return m_record.Root; }
    void SetRoot(qint16 value);
    void SetPlaqueFace(qint16 nFace, qint32 lNewValue);
    qint32 Data(qint32 nExam, qint32 nIndex) const;
    void SetData(qint32 nExam, qint32 nIndex, qint32 lNewValue);
    void SetUsePosition(qint16 nPosition, qint16 value); // write-only
    void SetValueColor(qint32 nIndex, qint32 value); // write-only
    void SetGradationPart(qint32 nIndex, qint32 value); // write-only
    void SetBrightness(qint32 nIndex, qint32 value); // write-only
    qint32 CompData(qint32 nIndex) const;
    void SetCompData(qint32 nIndex, qint32 value);
    qint32 CompValueColor(qint32 nIndex) const;
    void SetCompValueColor(qint32 nIndex, qint32 value);
    qint32 PlaqueUnTreat() const;
    void SetPlaqueUnTreat(qint32 value);
    qint32 SystemType() const { return m_record.SystemType; }
    void SetSystemType(qint32 value) { m_record.SystemType = value; }
    // Repaints the whole cell at once.
    void Refresh();

    // Everything the cell holds, for the painters and for inspection.
    const CellRecord &record() const { return m_record; }
    // Set when Root is written, as a container's "modified" mark.
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // Draws the cell as it stands into any painter, e.g. for a printed chart.
    void OnDraw(QPainter &painter, const QSize &size, int dpi) const;

    QSize sizeHint() const override;

signals:
    // The event interface, raised synchronously on the user-interface thread.
    // Button: left 1, right 2, middle 4; Shift: shift 1, control 2, alt 4;
    // x and y in cell pixels from the top left corner.
    void ClickData(qint16 nPosition);
    void MouseDown(qint16 Button, qint16 Shift, int x, int y);
    void MouseMove(qint16 Button, qint16 Shift, int x, int y);
    void MouseUp(qint16 Button, qint16 Shift, int x, int y);
    // The container's focus events of the cell (not part of the event interface).
    void GotFocus();
    void LostFocus();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OnLButtonDown(const QPoint &point, qint16 shift);
    // Applies the click rule of the cell's kind; the position to report, or -1.
    int ApplyClickRule(const QPoint &point);
    void ToggleFlag(qint32 layer, int position);
    void TogglePlaque(int slot, qint32 value);

    CellRecord m_record;
    bool m_modified = false;
    bool m_captured = false;
};

// The control's class name as the containers know it.
using CToothButtonCtrl = ToothButton;
