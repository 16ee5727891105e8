#pragma once

#include "FtpClient.h"
#include "VersionUpPackage.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QLockFile;
class QPushButton;

// The version-up program's window: compares the installed version with the
// server's, and on request downloads the signed package, checks it, extracts
// it, puts the new program files in place (its own new executable beside
// itself as "DVKolmDBVerUp.new"), reports the result to the server and starts
// the main program again from its end button.
class DFrmVersionUp : public QWidget
{
    Q_OBJECT
public:
    explicit DFrmVersionUp(QWidget *parent = nullptr);
    ~DFrmVersionUp() override;

    // The load, which shows the window and runs the check; false when the
    // program ends at once (another instance runs).
    bool Form_Load();

    void CheckVersion();
    qint16 CheckServer();
    qint16 CompareVersions();
    qint16 RunVersionUp();
    qint32 DownloadPackage();
    qint32 VerifyPackage();
    // The version in place: the higher of the one the main program wrote at
    // its last start and the one the last whole update installed.
    QString InstalledVersion();
    // The number of packages extracted; -1 when a package was refused.
    qint16 ExtractPackages();
    qint32 CopyVUP();
    qint32 SendResultReport();
    QString GetHospitalCode();
    QString ReserveResultName(const QString &code);
    void AddLogLine(const QString &text);
    void EnableButtons(bool enabled);

    QListWidget *lstL = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblLVer = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblRSVer = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *LblTest = nullptr;
    // What a check or a version-up is waiting for on the server: the host
    // it connects to, the file it fetches or sends with its bytes.
    QLabel *LblStatus = nullptr;
    QPushButton *CmdDown = nullptr;
    QPushButton *CmdEnd = nullptr;
    QPushButton *CmdShowLog = nullptr;
    QPushButton *CmdDeleteLog = nullptr;

    qint16 nBusy = 0;
    qint16 nDownloadCount = 0;
    qint16 nNoUpdate = 0;
    FtpAccount account;
    QString szBaseDir;
    QString szDownloadDir;
    QString szUploadDir;
    QString szServerVersionFile;
    // This run's own folder in the temporary folder, and the download folder in it.
    QString szWorkFolder;
    // The backups of the files the copy replaces (a folder of its own in the
    // program folder, made by the copy).
    QString szBackupFolder;
    QString szDownloadFolder;
    QString szPackageFolder;
    QString szLocalVersionCopy;
    QString szComputerName;
    // The names of the package's signed list, and the version signed with
    // it, once it verified.
    QStringList signedFiles;
    QString szSignedVersion;

    // Runs after each write and rename of the copy step (tests end the process there).
    std::function<void()> copyStepHook;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CmdDown_Click();
    void CmdEnd_Click();
    void CmdShowLog_Click();
    void CmdDeleteLog_Click();
    // Opens the service and connects (both hosts within maxSeconds when above
    // zero); on failure adds the line and gives the code.
    qint32 openServer(int maxSeconds = 0);
    // What is left of the check's time for its next request, at least a
    // second; the short time itself outside the check.
    int checkSeconds() const;
    // Fetches the signed list and its signature from the names the listing
    // showed, checks them, then fetches the files the list names; false after
    // its lines when the package cannot be had whole.
    bool DownloadSignedFiles(const QStringList &names);
    // Adds the record of the signed version to the copy's steps; false when
    // it cannot be written.
    bool recordStep(QList<ReplaceStep> &steps);
    // Puts back what a run cut short during its copy left; false when it could not.
    bool RecoverInterruptedCopy();

    // The end of the check at start: every request of it together waits no
    // longer than the short time.
    QDeadlineTimer m_checkDeadline {QDeadlineTimer::Forever};
    // From the window's showing until the check at start has shown its result.
    bool m_starting = false;
    std::unique_ptr<QLockFile> m_instanceLock;
    // Holds szWorkFolder's lock while the window lives.
    WorkFolder m_workFolder;
};
