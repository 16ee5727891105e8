#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// Asks which tooth sites an action is for. Shown modally; the answer is left
// in gSiteChoice: 201 all sites, 200 only sites not yet examined, -999 when
// cancelled or closed any other way.
class DFrmMsgBoxBui : public QDialog
{
    Q_OBJECT
public:
    // Put in front of the standing question; set by the caller before showing.
    static QString szMsgBoxBuiMes;

    explicit DFrmMsgBoxBui(QWidget *parent = nullptr);

    QLabel *LblMessage = nullptr;
    QPushButton *CmdAllExam = nullptr;
    QPushButton *CmdNonExam = nullptr;
    QPushButton *CmdCancel = nullptr;

    void CmdAllExam_Click();
    void CmdNonExam_Click();
    void CmdCancel_Click();

private:
    void Form_Load();
};
