#pragma once

// The tool window's tabs of the submission file (1), data management (3) and
// version-up (6). Each tab's controls and handlers live in an object of its
// own on the tab's page; the window reaches them through the tab hooks.

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class ColorfulButton;
class DFrmImport;
class QFileDialog;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

// Registers the three tabs' hooks with the tool window.
void InstallToolTabs();

// Tab 1: member number, category and the submission archive.
class SubmitTab : public QObject
{
    Q_OBJECT
public:
    SubmitTab(DFrmImport &window, QWidget *page);
    static SubmitTab *of(const DFrmImport &window);

    QLineEdit *TxtClinicCode = nullptr;
    std::array<QRadioButton *, 3> OptSyubetu {};
    QLabel *LblUploadKolmDB = nullptr;
    QLabel *LblUploadKolmDBName = nullptr;
    ColorfulButton *CmdUploadKolmDB = nullptr;

    void Form_Load();
    void MakeSubmitZipName();
    void OptSyubetu_Click(int Index);
    // -1 when no case has a problem, 0 when the log of problems was opened
    // (or, when nothing could show it, its lines were shown in a message).
    qint16 CheckAllPatientAdd();
    void ShowCheckProblems(const QStringList &lines, const QString &log);
    void CmdUploadKolmDB_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DFrmImport &m_window;
    QString category() const;
    void setButtonsEnabled(bool enabled);
};

// Tab 3: backup, restore and the change of the member number.
class DataTab : public QObject
{
    Q_OBJECT
public:
    DataTab(DFrmImport &window, QWidget *page);
    static DataTab *of(const DFrmImport &window);

    QLabel *LblPathBackUp = nullptr;
    ColorfulButton *CmdPathBackUp = nullptr;
    QLineEdit *TxtFile = nullptr;
    ColorfulButton *CmdBackUp = nullptr;
    QLabel *LblResultBackUp = nullptr;
    QLabel *LblSrcBackUp = nullptr;
    QLabel *LblDesBackUp = nullptr;
    QLabel *LblPathRestore = nullptr;
    ColorfulButton *CmdPathRestore = nullptr;
    ColorfulButton *CmdRestore = nullptr;
    QLabel *LblResultRestore = nullptr;
    QLabel *LblSrcRestore = nullptr;
    QLabel *LblDesRestore = nullptr;
    QLabel *LblDesRestoreBackup = nullptr;
    QLineEdit *TxtKNoFrom = nullptr;
    QLineEdit *TxtKNoTo = nullptr;
    ColorfulButton *CmdConvKNo = nullptr;
    QFileDialog *ComDlg = nullptr;
    // The backup folder as last read or chosen.
    QString BackupFolder;

    void Form_Load();
    void Tab_Selected();
    void ReadBackUpPath();
    void WriteBackUpPath();
    void CmdPathBackUp_Click();
    void CmdBackUp_Click();
    void CmdPathRestore_Click();
    void CmdRestore_Click();
    void CmdConvKNo_Click();

private:
    DFrmImport &m_window;
    void proposeFileName();
};

// Tab 6: the contact data and the start of the version-up program.
class VersionUpTab : public QObject
{
    Q_OBJECT
public:
    VersionUpTab(DFrmImport &window, QWidget *page);
    static VersionUpTab *of(const DFrmImport &window);

    QLineEdit *TxtClinic = nullptr;
    QLineEdit *TxtTanto = nullptr;
    QLineEdit *TxtMail = nullptr;
    ColorfulButton *CmdVersionUp = nullptr;

    void ShowContactInfo();
    // -1 once "\Info.txt" is written, else 0.
    qint16 SaveContactInfo();
    void CmdVersionUp_Click();

private:
    DFrmImport &m_window;
};
