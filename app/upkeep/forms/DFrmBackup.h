#pragma once

#include <QString>
#include <QWidget>

class QFileDialog;
class QString;
class QLabel;
class QPushButton;

// Offered at a normal exit: copies the database in use into the member's
// backup folder under a name dated to the minute. However it closes, the
// compaction window follows and ends the program.
class DFrmBackup : public QWidget
{
    Q_OBJECT
public:
    explicit DFrmBackup(QWidget *parent = nullptr);

    // Loads and shows the dialog modeless.
    static DFrmBackup *Show();

    QLabel *LblSrcBackUp = nullptr;
    QLabel *LblDesBackUp = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *LblPathBackUp = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *CmdPathBackUp = nullptr;
    QPushButton *CmdBackUp = nullptr;
    QPushButton *CmdEnd = nullptr;
    QFileDialog *ComDlg = nullptr;

    // The backup folder as last read or chosen.
    QString BackupFolder;
    // The backup file's name, fixed when the dialog opens.
    QString BackupFileName;

    void ReadBackupPath();
    void WriteBackupPath();

    void Form_Load();
    void Form_Unload();
    void CmdPathBackUp_Click();
    void CmdBackUp_Click();
    void CmdEnd_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showTarget();
};

// The backup folder's choice, shared by the backup dialog and the data tab: the
// folder dialog opens on the current folder; a folder the settings file cannot
// name is refused with a message. True when the user chose a folder (now in
// folder); a cancel or a refusal leaves it as it was.
bool PickBackupFolder(QFileDialog &dialog, QString &folder);
