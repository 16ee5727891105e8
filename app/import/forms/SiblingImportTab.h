#pragma once

#include "SiblingImport.h"

#include <QObject>

#include <array>

class ColorfulButton;
class DFrmImport;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

// The tool window's tab for bringing one patient of the sibling product over:
// the sibling's chart number on the left with the patient and the dates to
// take, this program's case number on the right with what the case holds.
class SiblingImportTab : public QObject
{
    Q_OBJECT

public:
    SiblingImportTab(DFrmImport &window, QWidget *page);

    // The tab's set-up when the tool window loads.
    void Form_Load();

    QFrame *FrmImport = nullptr;
    QLabel *LblHead = nullptr;
    QLineEdit *TxtInNo = nullptr;
    std::array<QLabel *, 2> LblName {};
    std::array<QLabel *, 2> LblSex {};
    std::array<QLabel *, 2> LblBirth {};
    QListWidget *LstDV3 = nullptr;
    ColorfulButton *CmdAllOn = nullptr;
    ColorfulButton *CmdAllOff = nullptr;
    QLabel *LblArrow = nullptr;
    QComboBox *CmbOutNo = nullptr;
    QListWidget *LstPRL = nullptr;
    ColorfulButton *CmdImport = nullptr;
    ColorfulButton *CmdNext = nullptr;

    // The sibling patient of the chart number in TxtInNo, -1 for none.
    qint32 lLinkPatientID = -1;

    void TxtInNo_Change();
    void CmbOutNo_Click();
    void CmdAllOn_Click();
    void CmdAllOff_Click();
    void CmdNext_Click();
    void CmdImport_Click();

    void FindLinkPatient();
    void ListLinkExamDates();
    void ShowOutPatient();
    void ListOutExamDates();

    // The case number the right column shows, -1 for none.
    qint32 shownOutNo() const { return m_shownOutNo; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(QWidget *page);
    void setAllSelected(bool selected);
    // Empties the patient labels of both columns.
    void clearColumns();
    // The right column read afresh for the chosen case.
    void showOutCase();
    qint32 chosenOutNo() const;
    // Says once per load that the sibling database could not be read.
    void reportReadError(const QString &error);

    DFrmImport &m_window;
    qint32 m_shownOutNo = -1;
    bool m_readErrorShown = false;
};

// The tab object of a tool window, or null when it has none.
SiblingImportTab *siblingImportTab(DFrmImport &window);
