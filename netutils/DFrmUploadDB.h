#pragma once

#include "FtpClient.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QLockFile;
class QPushButton;
class QTimer;

// The upload program's window: sends the file named in "\UploadInfo.txt" to
// the server once, shows each step and leaves 0, -1 or -2 in
// "\UploadInfoResult.txt" for whoever started the program.
class DFrmUploadDB : public QWidget
{
    Q_OBJECT
public:
    explicit DFrmUploadDB(QWidget *parent = nullptr);
    ~DFrmUploadDB() override;

    // The load; false when the program ends at once (another instance, or no
    // hand-over file).
    bool Form_Load();

    qint16 ReadUploadInfo();
    qint16 UploadFile();
    void AddLogLine(const QString &text);

    QListWidget *lstL = nullptr;
    QLabel *LblTest = nullptr;
    // What the upload is doing while it waits on the server: the host it
    // connects to, the bytes sent of the whole.
    QLabel *LblStatus = nullptr;
    QPushButton *CmdEnd = nullptr;
    QTimer *TimerExec = nullptr;

    FtpAccount account;
    QString szUploadDir;
    QString szLocalFile;
    QString szRemoteName;
    QString szDisplayName;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void TimerExec_Timer();
    void CmdEnd_Click();

    std::unique_ptr<QLockFile> m_instanceLock;
    // Set once "\\UploadInfoResult.txt" holds this run's result.
    bool m_resultWritten = false;
};
