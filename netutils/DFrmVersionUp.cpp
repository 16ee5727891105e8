#include "DFrmVersionUp.h"

#include "Clock.h"
#include "Color.h"
#include "FormLook.h"
#include "NetUtility.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "Registry.h"
#include "Signature.h"
#include "TextFile.h"
#include "TextFileWindow.h"
#include "VbCompat.h"
#include "VersionUpPackage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kProductName = QStringLiteral("Kolm-chart-DB");
constexpr quint32 kBackColor = 16313593;
constexpr quint32 kRed = 255;
// The program's own name; its new version arrives beside it under kNewExecutable.
const QString kExecutable = QStringLiteral("DVKolmDBVerUp");
const QString kNewExecutable = QStringLiteral("DVKolmDBVerUp.new");
const QString kMainProgram = QStringLiteral("\\DVKolmDB");
const QString kVersionFile = QStringLiteral("\\VersionKolmDB.txt");
// The signed version the last whole update put in place. The main program
// writes its own version only when it next starts; until then this is what
// stands in the program folder.
const QString kInstalledVersionFile = QStringLiteral("VersionKolmDBVerUp.txt");
const QString kInfoFile = QStringLiteral("\\Info.txt");
// Passes of the report-name search before the report is given up.
constexpr int kReservePasses = 3;
// Names of one search that may prove taken only after their upload was refused.
constexpr int kMaxTakenSinceListing = 5;
const QString kSettingsKey = QStringLiteral("Software\\Kolm-DB\\Settings");

QString openErrorLine(qint32 code)
{
    return QStringLiteral("インターネットサービスのオープンエラー発生 ［エラー番号：") + QString::number(code)
        + QStringLiteral("］");
}

QString connectErrorLine(qint32 code)
{
    return QStringLiteral("リモートサーバへの接続エラー発生 ［エラー番号：") + QString::number(code)
        + QStringLiteral("］");
}

QString fileNote(const QString &name)
{
    return QStringLiteral(" ［ファイル：") + name + QStringLiteral("］");
}

QString setting(const QString &name, const QString &defaultValue)
{
    const auto value = platform::Registry::queryValue(platform::Registry::HKEY_LOCAL_MACHINE, kSettingsKey, name);
    return value && !value->text.isEmpty() ? value->text : defaultValue;
}

// The key that signed packages must verify under. None ships: until a
// deployment sets its own, no package is accepted.
QString updatePublicKey()
{
    return setting(QStringLiteral("UpdatePublicKey"), QString());
}

QString archivePassword()
{
    return setting(QStringLiteral("UpdateArchivePassword"), QStringLiteral("Hqmtr8604vk"));
}

// The most the packages of an update may hold once extracted.
qint64 extractedLimit()
{
    bool ok = false;
    const qint64 value = setting(QStringLiteral("UpdateMaxExtractedBytes"), QString()).toLongLong(&ok);
    return ok && value > 0 ? value : qint64(512) * 1024 * 1024;
}

// The most all files of one update may take together, as they come from the server.
qint64 downloadLimit()
{
    bool ok = false;
    const qint64 value = setting(QStringLiteral("UpdateMaxDownloadBytes"), QString()).toLongLong(&ok);
    return ok && value > 0 ? value : qint64(512) * 1024 * 1024;
}

// What a listing of a folder without entries gives.
constexpr qint32 kNoEntries = 78;

const QString kStopped = QStringLiteral("バージョンアップを中止しました。");

QString responseErrorLine(qint32 code)
{
    return QStringLiteral("リモートサーバの応答エラー発生 ［エラー番号：") + QString::number(code)
        + QStringLiteral("］");
}

QString archiver()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("7za"));
    return found.isEmpty() ? QStringLiteral("7za") : found;
}

QString packageCheckLine(const PackageCheck &check)
{
    switch (check.status) {
    case PackageCheck::NoKey:
        return QStringLiteral("更新パッケージを確認する公開鍵が設定されていません。");
    case PackageCheck::NoSignature:
        return QStringLiteral("更新パッケージに署名がありません。");
    case PackageCheck::BadSignature:
        return QStringLiteral("更新パッケージの署名が正しくありません。");
    case PackageCheck::BadList:
        return QStringLiteral("更新パッケージのファイル一覧が正しくありません。");
    case PackageCheck::MissingFile:
        return QStringLiteral("更新パッケージのファイルがありません。") + fileNote(check.file);
    case PackageCheck::Mismatch:
        return QStringLiteral("更新パッケージのファイルが署名と一致しません。") + fileNote(check.file);
    case PackageCheck::Ok:
        break;
    }
    return QString();
}

// What a replaced file may run as: the old file's bits, and the new file's
// executable bits.
QFileDevice::Permissions replacedPermissions(const QString &source, const QString &target)
{
    const QFileDevice::Permissions exec
        = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions incoming = QFile::permissions(source);
    if (!QFileInfo::exists(target))
        return incoming;
    return QFile::permissions(target) | (incoming & exec);
}

} // namespace

DFrmVersionUp::DFrmVersionUp(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("現バージョン"));
    lblLVer = label(QStringLiteral("lblLVer"), QString());
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("最新バージョン"));
    lblRSVer = label(QStringLiteral("lblRSVer"), QString());
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("インターネット接続が必要です"));
    LblTest = label(QStringLiteral("LblTest"), QStringLiteral("テスト環境"));
    LblTest->setStyleSheet(QStringLiteral("color: red;"));
    const QFont versionFont(QStringLiteral("ＭＳ ゴシック"), 12);
    lblLVer->setFont(versionFont);
    lblRSVer->setFont(versionFont);
    lstL = new QListWidget(this);
    lstL->setObjectName(QStringLiteral("lstL"));
    LblStatus = label(QStringLiteral("LblStatus"), QString());
    CmdDown = button(QStringLiteral("CmdDown"), QStringLiteral("バージョンアップ"));
    CmdEnd = button(QStringLiteral("CmdEnd"), QStringLiteral("終 了"));
    CmdShowLog = button(QStringLiteral("CmdShowLog"), QStringLiteral("ログ表示"));
    CmdDeleteLog = button(QStringLiteral("CmdDeleteLog"), QStringLiteral("ログ内容クリア"));

    auto *layout = new QVBoxLayout(this);
    auto *versions = new QGridLayout;
    versions->addWidget(Label2, 0, 0);
    versions->addWidget(lblLVer, 0, 1);
    versions->addWidget(Label1, 1, 0);
    versions->addWidget(lblRSVer, 1, 1);
    versions->addWidget(LblTest, 0, 2);
    versions->addWidget(Label5, 1, 2);
    versions->setColumnStretch(1, 1);
    layout->addLayout(versions);
    layout->addWidget(lstL, 1);
    layout->addWidget(LblStatus);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdShowLog);
    buttons->addWidget(CmdDeleteLog);
    buttons->addStretch(1);
    buttons->addWidget(CmdDown);
    buttons->addWidget(CmdEnd);
    layout->addLayout(buttons);

    connect(CmdDown, &QPushButton::clicked, this, &DFrmVersionUp::CmdDown_Click);
    connect(CmdEnd, &QPushButton::clicked, this, &DFrmVersionUp::CmdEnd_Click);
    connect(CmdShowLog, &QPushButton::clicked, this, &DFrmVersionUp::CmdShowLog_Click);
    connect(CmdDeleteLog, &QPushButton::clicked, this, &DFrmVersionUp::CmdDeleteLog_Click);
    resize(640, 420);
}

DFrmVersionUp::~DFrmVersionUp()
{
    FtpSetWhileWaiting({});
    RemoveWorkFolder(m_workFolder);
}

bool DFrmVersionUp::Form_Load()
{
    gFormBackColor = kBackColor;
    szComputerName = GetComputerNameText();
    SetNetProgram(kVersionUpProgram);

    m_instanceLock = LockProgramInstance(QStringLiteral("\\DVKolmDBVerUp.lock"));
    if (!m_instanceLock)
        return false;

    CenterForm(this);
    setWindowTitle(kProductName + QStringLiteral(" バージョンアップ"));

    const bool testMode = IsTestMode();
    account = GetFtpAccount(testMode);
    LblTest->setVisible(testMode);
    szBaseDir = QStringLiteral("/kolm-chart-db/");
    szDownloadDir = QStringLiteral("/kolm-chart-db/download/");
    szUploadDir = QStringLiteral("/kolm-chart-db/upload/");
    szServerVersionFile = QStringLiteral("/kolm-chart-db/download/VersionKolmDB.txt");
    // Every run works in a new folder of its own: nobody else can enter it,
    // and a second run never meets this one's files. The folders of runs that
    // were killed go first; those of runs still working stay.
    const QString temp = GetTempFolder();
    if (!temp.isEmpty()) {
        RemoveLeftWorkFolders(temp, platform::clock().now());
        m_workFolder = OpenWorkFolder(temp);
    }
    szWorkFolder = m_workFolder.path;
    szDownloadFolder = platform::joinPath(szWorkFolder, QStringLiteral("download"));
    szPackageFolder = platform::joinPath(szDownloadFolder, kPackageFolderName);
    szLocalVersionCopy = platform::joinPath(szWorkFolder, QStringLiteral("VersionKolmDB.txt"));

    AddFirewallRules();
    // The window keeps painting and says what it waits for while the server
    // is slow; no click or key is taken meanwhile, and the window refuses to
    // close while it works.
    FtpSetWhileWaiting([this] {
        LblStatus->setText(FtpActivityText(FtpCurrentActivity()));
        platform::doEvents();
    });
    // The check's lines appear as they come. A click on the grey end button,
    // a key or a close meanwhile is not carried out once the check is over;
    // the window has no type-ahead, so keys go as clicks do.
    platform::UserInputHold hold(platform::UserInputHold::DropKeys);
    m_starting = true;
    show();
    if (!RecoverInterruptedCopy()) {
        // Nothing goes over a folder that is neither old nor new.
        nNoUpdate = 1;
        EnableButtons(true);
        CmdDown->setEnabled(false);
    } else {
        CheckVersion();
    }
    m_starting = false;
    return true;
}

bool DFrmVersionUp::RecoverInterruptedCopy()
{
    const RecoveryResult recovery = RecoverInterruptedUpdate(platform::programFolder());
    switch (recovery.status) {
    case RecoveryResult::Nothing:
        return true;
    case RecoveryResult::Undone:
        AddLogLine(QStringLiteral("前回中断されたバージョンアップを元に戻しました。"));
        return true;
    case RecoveryResult::Completed:
        AddLogLine(QStringLiteral("前回中断されたバージョンアップは、ファイルの更新を終えていました。"));
        return true;
    case RecoveryResult::Failed:
        break;
    }
    AddLogLine(QStringLiteral("前回中断されたバージョンアップを元に戻せませんでした。") + fileNote(recovery.error));
    return false;
}

void DFrmVersionUp::CheckVersion()
{
    if (nBusy != 0)
        return;
    nBusy = 1;
    EnableButtons(false);
    // Nobody has asked for anything yet: both hosts, the listing and the
    // version file together wait no longer than the short time.
    m_checkDeadline.setRemainingTime(qint64(FtpShortSeconds()) * 1000);
    if (szWorkFolder.isEmpty()) {
        AddLogLine(QStringLiteral("作業フォルダを作成できません。") + fileNote(GetTempFolder()));
        nNoUpdate = 1;
    } else {
        // The ends of its connections count in the check's time too.
        const FtpDeadline bounded(m_checkDeadline);
        if (CheckServer() == 0)
            CompareVersions();
    }
    m_checkDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    LblStatus->clear();
    EnableButtons(true);
    if (nNoUpdate == 1)
        CmdDown->setEnabled(false);
    nBusy = 0;
}

int DFrmVersionUp::checkSeconds() const
{
    if (m_checkDeadline.isForever())
        return FtpShortSeconds();
    return int(qMax<qint64>(1, (m_checkDeadline.remainingTime() + 999) / 1000));
}

qint32 DFrmVersionUp::openServer(int maxSeconds)
{
    qint32 code = FtpOpen();
    if (code != 0) {
        AddLogLine(openErrorLine(code));
        return code;
    }
    code = FtpConnect(account.szHost1, account.szHost2, account.szUser, account.szPassword, maxSeconds);
    if (code != 0)
        AddLogLine(connectErrorLine(code));
    return code;
}

qint16 DFrmVersionUp::CheckServer()
{
    bool reachable = false;
    if (openServer(checkSeconds()) == 0) {
        // Nobody has asked for anything yet: the check waits no longer than
        // for the version file, whatever a package's download may take.
        const qint32 code = FtpFindFirst(szBaseDir, checkSeconds());
        if (code == 0 && (gFindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            reachable = true;
            WriteUpdateLog(QString());
        } else if (code == platform::FtpTimedOut || code == platform::FtpTooLarge) {
            // A server that answers past the limits is named, not waited for.
            AddLogLine(QStringLiteral("リモートサーバの応答エラー発生 ［エラー番号：") + QString::number(code)
                + QStringLiteral("］"));
        }
    }
    FtpDisconnect();
    FtpClose();
    return reachable ? 0 : -1;
}

qint16 DFrmVersionUp::CompareVersions()
{
    nNoUpdate = 0;
    const QString local = InstalledVersion();
    lblLVer->setText(local);

    qint16 result = 0;
    if (openServer(checkSeconds()) != 0) {
        result = -9;
    } else {
        DeleteFileQuiet(szLocalVersionCopy);
        const qint32 code = FtpGet(
            szServerVersionFile, szLocalVersionCopy, FTP_TRANSFER_TYPE_BINARY, kFtpTextFileMaxBytes, checkSeconds());
        result = code == 0 ? 1 : -1;
    }
    FtpDisconnect();
    FtpClose();

    if (result == 1) {
        if (IsFilePresent(szLocalVersionCopy)) {
            const QString server = ReadKeyValue(szLocalVersionCopy, QStringLiteral("Version"));
            lblRSVer->setText(server);
            if (server.isEmpty())
                result = -2;
        } else {
            result = -3;
        }
        if (result == 1 && CompareVersionText(lblRSVer->text(), local) < 1)
            result = -4;
    }

    switch (result) {
    case 1: {
        AddLogLine(QStringLiteral("最新バージョンを確認しました。"));
        AddLogLine(QStringLiteral("バージョンアップボタンをクリックしてください。"));
        QPalette palette = CmdDown->palette();
        palette.setColor(QPalette::Button, platform::vbColor(kRed));
        CmdDown->setPalette(palette);
        CmdDown->setAutoFillBackground(true);
        break;
    }
    case -4:
        AddLogLine(QStringLiteral("最新バージョンです。バージョンアップは必要ありません。"));
        nNoUpdate = 1;
        break;
    case -9:
        nNoUpdate = 1;
        break;
    default:
        AddLogLine(QStringLiteral("リモートサーバが準備中です。"));
        nNoUpdate = 1;
        break;
    }
    return result;
}

void DFrmVersionUp::CmdDown_Click()
{
    CmdDown->setPalette(QPalette());
    CmdDown->setAutoFillBackground(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunVersionUp();
    QApplication::restoreOverrideCursor();
}

qint16 DFrmVersionUp::RunVersionUp()
{
    if (nBusy != 0)
        return 0;
    // What the user does to the window meanwhile is not carried out
    // afterwards, keys included.
    platform::UserInputHold hold(platform::UserInputHold::DropKeys);
    nBusy = 1;
    EnableButtons(false);
    bool done = false;
    // Nothing is extracted or copied before the package proved to be ours and whole.
    if (DownloadPackage() == 0 && VerifyPackage() == 0 && ExtractPackages() >= 0) {
        if (CopyVUP() != 0)
            AddLogLine(QStringLiteral("バージョンアップ用ファイルをコピーできませんでした。"));
        else
            done = true;
        SendResultReport();
        // The report told the version the run started from; from here on the
        // window shows the one now in place, as a later run compares with it.
        if (done && !szSignedVersion.isEmpty())
            lblLVer->setText(szSignedVersion);
        if (done)
            AddLogLine(kProductName + QStringLiteral(" は、バージョンアップされました。"));
        AddLogLine(QStringLiteral("【終了】ボタンをクリックしてください。"));
    }
    LblStatus->clear();
    EnableButtons(true);
    nBusy = 0;
    return done ? 1 : 0;
}

qint32 DFrmVersionUp::DownloadPackage()
{
    bool failed = false;
    signedFiles.clear();
    szSignedVersion.clear();
    if (szWorkFolder.isEmpty() || !MakeOwnerOnlyFolder(szDownloadFolder)) {
        AddLogLine(QStringLiteral("作業フォルダを作成できません。") + fileNote(szDownloadFolder));
        return -1;
    }
    nDownloadCount = 0;

    if (openServer() != 0) {
        failed = true;
    } else {
        const qint32 code = FtpFindFirst(szDownloadDir, FtpShortSeconds());
        if (code == 0) {
            AddLogLine(QStringLiteral("ダウンロードを開始します。 ．．しばらくお待ち下さい。"));
            QStringList names;
            do {
                QString name = gFindData.cFileName;
                const int nul = name.indexOf(QChar(0));
                if (nul >= 0)
                    name.truncate(nul);
                const int blank = name.lastIndexOf(QLatin1Char(' '));
                if (blank >= 0)
                    name = name.mid(blank + 1);
                if (name.size() <= 2)
                    continue;
                // A name from the server must not lead a file out of the
                // download folder, nor show itself as another in a line.
                if (!IsPlainFileName(name) || HasHiddenCharacters(name)) {
                    AddLogLine(QStringLiteral("ファイル名が正しくありません。") + fileNote(VisibleName(name)));
                    failed = true;
                    break;
                }
                names << name;
            } while (FtpFindNext());
            if (!failed && !names.isEmpty())
                failed = !DownloadSignedFiles(names);
        } else if (code != kNoEntries) {
            // A listing that failed says why; only an empty area has no files.
            AddLogLine(responseErrorLine(code));
            failed = true;
        }
    }
    FtpDisconnect();
    FtpClose();

    if (!failed) {
        if (nDownloadCount == 0) {
            AddLogLine(QStringLiteral("ダウンロードファイルがありません。"));
            failed = true;
        } else {
            AddLogLine(QStringLiteral("ダウンロードが完了しました。"));
        }
    }
    return failed ? -1 : 0;
}

bool DFrmVersionUp::DownloadSignedFiles(const QStringList &names)
{
    const qint64 totalLimit = downloadLimit();
    const qint64 fileLimit = GetFtpLimits().maxDownloadBytes;
    qint64 total = 0;
    auto refuse = [this](const QString &line) {
        AddLogLine(line);
        AddLogLine(kStopped);
        return false;
    };
    // Fetches one file within what is left of the update's bound; false
    // after its line when it did not arrive whole.
    auto fetch = [&](const QString &name, qint64 maxBytes, int maxSeconds) {
        const qint64 own = maxBytes > 0 ? qMin(maxBytes, fileLimit) : fileLimit;
        const qint64 left = totalLimit - total;
        const bool totalBinds = left < own;
        const QString local = platform::joinPath(szDownloadFolder, name);
        const qint32 code = left > 0
            ? FtpGet(szDownloadDir + name, local, FTP_TRANSFER_TYPE_BINARY, totalBinds ? left : own, maxSeconds)
            : platform::FtpTooLarge;
        if (code == platform::FtpTooLarge && totalBinds)
            return refuse(QStringLiteral("更新パッケージが大きすぎます。") + fileNote(name));
        if (code != 0) {
            AddLogLine(name + QStringLiteral(" ダウンロードエラー発生 ［エラー番号：") + QString::number(code)
                + QStringLiteral("］"));
            return false;
        }
        total += QFileInfo(local).size();
        AddLogLine(name);
        ++nDownloadCount;
        return true;
    };

    // The signed list comes first, and nothing else is fetched before it
    // proved to be the maker's: then only the files it names, so whatever
    // else lies in the area never reaches this machine.
    if (!names.contains(kPackageListFile) || !names.contains(kPackageSignatureFile))
        return refuse(packageCheckLine({PackageCheck::NoSignature, QString(), {}}));
    if (!fetch(kPackageListFile, kSignedListMaxBytes, FtpShortSeconds())
        || !fetch(kPackageSignatureFile, kSignatureMaxBytes, FtpShortSeconds()))
        return false;
    const PackageCheck check = CheckSignedList(szDownloadFolder, updatePublicKey());
    if (check.status != PackageCheck::Ok)
        return refuse(packageCheckLine(check));
    for (const QString &name : check.listed) {
        if (!IsFetchableName(name) || HasHiddenCharacters(name))
            return refuse(QStringLiteral("ファイル名が正しくありません。") + fileNote(VisibleName(name)));
        if (!names.contains(name))
            return refuse(packageCheckLine({PackageCheck::MissingFile, name, {}}));
        if (!fetch(name, 0, 0))
            return false;
    }
    return true;
}

qint32 DFrmVersionUp::VerifyPackage()
{
    const PackageCheck check = CheckSignedPackage(szDownloadFolder, updatePublicKey());
    if (check.status != PackageCheck::Ok) {
        AddLogLine(packageCheckLine(check));
        AddLogLine(kStopped);
        return -1;
    }
    AddLogLine(QStringLiteral("更新パッケージの署名を確認しました。"));
    // The version offered is the one signed with the list, never the
    // server's word: an older package cannot be passed off as new.
    const QString version = check.listed.contains(kPackageVersionFile)
        ? ReadKeyValue(platform::joinPath(szDownloadFolder, kPackageVersionFile), QStringLiteral("Version"))
        : QString();
    if (version.isEmpty()) {
        AddLogLine(QStringLiteral("更新パッケージのバージョンが署名されていません。"));
        AddLogLine(kStopped);
        return -1;
    }
    const QString installed = InstalledVersion();
    if (CompareVersionText(version, installed) < 1) {
        AddLogLine(QStringLiteral("更新パッケージのバージョン ") + version + QStringLiteral(" は現バージョン ")
            + installed + QStringLiteral(" より新しくありません。"));
        AddLogLine(kStopped);
        return -1;
    }
    // The report tells the version that was installed.
    lblRSVer->setText(version);
    szSignedVersion = version;
    signedFiles = check.listed;
    return 0;
}

QString DFrmVersionUp::InstalledVersion()
{
    const QString running = ReadKeyValue(platform::appFile(kVersionFile), QStringLiteral("Version"));
    const QString recorded = ReadKeyValue(platform::appFile(kInstalledVersionFile), QStringLiteral("Version"));
    // An update whose main program has not started yet is in place all the
    // same: an older package must not pass for new in between.
    if (!recorded.isEmpty() && CompareVersionText(recorded, running) > 0)
        return recorded;
    return running.isEmpty() ? QStringLiteral("0.0.0") : running;
}

qint16 DFrmVersionUp::ExtractPackages()
{
    const QString sevenZip = archiver();
    const QByteArray password = archivePassword().toUtf8() + '\n';
    const qint64 limit = extractedLimit();
    qint64 total = 0;
    qint16 count = 0;
    auto refuse = [this](const QString &line) {
        AddLogLine(line);
        AddLogLine(kStopped);
        return qint16(-1);
    };
    const QFileInfoList files = QDir(szDownloadFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        // Only what the signed list vouches for is opened at all.
        if (!name.toLower().endsWith(QLatin1String(".zip")) || !signedFiles.contains(name))
            continue;
        QByteArray listing;
        int exitCode = -1;
        if (RunAndWaitHidden(sevenZip,
                {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), file.absoluteFilePath()},
                &exitCode, kRunLimitMs, &password, &listing)
                != 0
            || exitCode != 0)
            return refuse(QStringLiteral("解凍エラー発生") + fileNote(name));
        const QList<ArchiveEntry> entries = ParseArchiveListing(listing);
        if (entries.size() > kMaxArchiveEntries)
            return refuse(QStringLiteral("解凍できないファイルが含まれています。") + fileNote(name));
        for (const ArchiveEntry &entry : entries) {
            if (!IsInstallableEntry(entry))
                return refuse(QStringLiteral("解凍できないファイルが含まれています。") + fileNote(name)
                    + QStringLiteral(" ") + entry.path);
            // A name that would show as another in the list and log.
            if (HasHiddenCharacters(entry.path))
                return refuse(QStringLiteral("解凍できないファイルが含まれています。") + fileNote(name)
                    + QStringLiteral(" ") + VisibleName(entry.path));
            total += qMin(entry.size, limit + 1);
        }
        if (total > limit)
            return refuse(QStringLiteral("更新パッケージが大きすぎます。") + fileNote(name));
        // Each package opens into a fresh folder of its own; a failed or
        // partial extraction is never taken. No file written may pass the
        // limit, whatever the listing said.
        const QString staging = platform::joinPath(szDownloadFolder, QStringLiteral("unzip-") + QString::number(count));
        if (!MakeOwnerOnlyFolder(staging))
            return refuse(QStringLiteral("作業フォルダを作成できません。") + fileNote(staging));
        if (RunAndWaitHidden(sevenZip,
                {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + staging, file.absoluteFilePath()},
                &exitCode, kRunLimitMs, &password, nullptr, limit + 1)
                != 0
            || exitCode != 0)
            return refuse(QStringLiteral("解凍エラー発生") + fileNote(name));
        // What the archiver made is judged by itself, not by its listing.
        const TreeCheck tree = CheckExtractedTree(staging, limit);
        if (!tree.ok)
            return refuse((tree.tooLarge ? QStringLiteral("更新パッケージが大きすぎます。")
                                         : QStringLiteral("解凍できないファイルが含まれています。"))
                + fileNote(name) + QStringLiteral(" ") + tree.fault);
        // The package folder gathers the program files of every package.
        const QString extracted = platform::joinPath(staging, kPackageFolderName);
        for (const QString &sub : QStringList {QString()} + kPackageSubfolders) {
            const QString from = sub.isEmpty() ? extracted : platform::joinPath(extracted, sub);
            const QString to = sub.isEmpty() ? szPackageFolder : platform::joinPath(szPackageFolder, sub);
            const QFileInfoList parts = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            if (!parts.isEmpty())
                MakeFolderPath(to);
            for (const QFileInfo &part : parts) {
                // The archiver may list a name otherwise than it writes it:
                // what it wrote is what counts.
                if (HasHiddenCharacters(part.fileName()))
                    return refuse(QStringLiteral("解凍できないファイルが含まれています。") + fileNote(name)
                        + QStringLiteral(" ") + VisibleName(part.fileName()));
                const QString target = platform::joinPath(to, part.fileName());
                QFile::remove(target);
                if (!QFile::rename(part.absoluteFilePath(), target))
                    return refuse(QStringLiteral("解凍エラー発生") + fileNote(name));
            }
        }
        AddLogLine(QStringLiteral("解凍が完了しました。 ［ファイル：") + name + QStringLiteral("］"));
        ++count;
    }
    return count;
}

qint32 DFrmVersionUp::CopyVUP()
{
    QList<ReplaceStep> steps;
    QString newExecutable;
    const QFileInfoList files = QDir(szPackageFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        // The running program is never replaced under itself.
        if (file.fileName().compare(kExecutable, Qt::CaseInsensitive) == 0) {
            newExecutable = file.absoluteFilePath();
            continue;
        }
        // The record of what was installed is this program's own, written below.
        if (file.fileName().compare(kInstalledVersionFile, Qt::CaseInsensitive) == 0)
            continue;
        const QString target = platform::appFile(file.fileName());
        steps.append({file.absoluteFilePath(), target, replacedPermissions(file.absoluteFilePath(), target)});
    }
    // Pictures and voice prompts go into their folders of the program folder;
    // a link in a folder's place is not followed.
    QString notAFolder;
    for (const QString &sub : kPackageSubfolders) {
        const QFileInfoList subFiles
            = QDir(platform::joinPath(szPackageFolder, sub)).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        const QFileInfo place(platform::appFile(sub));
        if (!subFiles.isEmpty() && (place.isSymLink() || (place.exists() && !place.isDir()))) {
            notAFolder = place.filePath();
            break;
        }
        if (!subFiles.isEmpty())
            MakeFolderPath(platform::appFile(sub));
        for (const QFileInfo &file : subFiles) {
            const QString target = platform::joinPath(platform::appFile(sub), file.fileName());
            steps.append({file.absoluteFilePath(), target, replacedPermissions(file.absoluteFilePath(), target)});
        }
    }
    if (!newExecutable.isEmpty()) {
        // It must start when the main program swaps it in: it runs as the present one does.
        const QString running = platform::appFile(kExecutable);
        QFileDevice::Permissions permissions
            = replacedPermissions(newExecutable, running) | QFileDevice::ExeOwner | QFileDevice::ExeUser;
        steps.append({newExecutable, platform::appFile(kNewExecutable), permissions});
    }

    ReplaceResult result;
    szBackupFolder = steps.isEmpty() || !notAFolder.isEmpty()
        ? QString()
        : MakePrivateFolder(platform::programFolder(), QStringLiteral(".DVKolmDBVerUp-backup-"));
    if (!notAFolder.isEmpty()) {
        result.ok = false;
        result.file = notAFolder;
        result.error = QStringLiteral("フォルダではありません。");
    } else if (steps.isEmpty()) {
        result.ok = false;
        result.file = szPackageFolder;
        result.error = QStringLiteral("更新するファイルがありません。");
    } else if (szBackupFolder.isEmpty()) {
        result.ok = false;
        result.file = platform::programFolder();
        result.error = QStringLiteral("作業フォルダを作成できません。");
    } else if (!szSignedVersion.isEmpty() && !recordStep(steps)) {
        result.ok = false;
        result.file = platform::appFile(kInstalledVersionFile);
        result.error = QStringLiteral("作業フォルダに書き込めません。");
    } else {
        result = ReplaceFiles(steps, szBackupFolder, platform::appFile(kUpdateJournalFile), copyStepHook);
    }
    if (!result.ok) {
        platform::msgBox(QStringLiteral("ファイルコピー(CopyVUP)でエラーが発生しました。") + QStringLiteral("\r\n<")
                + QFileInfo(result.file).fileName() + QStringLiteral("> ") + result.error
                + QStringLiteral("\r\n\r\n元に戻します。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
        // Backups that could not all go back stay for the next start, which
        // finds the journal naming them.
        if (result.restored && !szBackupFolder.isEmpty())
            RemoveFolder(szBackupFolder);
        return -1;
    }
    RemoveFolder(szBackupFolder);
    AddLogLine(QStringLiteral("最新ファイルのコピーが完了しました。"));
    return 0;
}

bool DFrmVersionUp::recordStep(QList<ReplaceStep> &steps)
{
    // Replaced with the program's files, in the same journal: it names the
    // signed version only once every file of it is in place, and goes back
    // with them when the copy is undone.
    const QString record = platform::joinPath(szWorkFolder, kInstalledVersionFile);
    if (!platform::writeTextLines(record, {QStringLiteral("Version=") + szSignedVersion}))
        return false;
    const QString target = platform::appFile(kInstalledVersionFile);
    steps.append({record, target,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther});
    return true;
}

qint32 DFrmVersionUp::SendResultReport()
{
    const QString code = GetHospitalCode();
    const QString name = ReserveResultName(code);
    if (name.isEmpty())
        return -2;
    QStringList lines
        = {QStringLiteral("＜＜ＫＯＬＭ－Ｃｈａｒｔ－ＤＢ　バージョンアップ結果 ： ") + name + QStringLiteral("＞＞"),
            QString(), QStringLiteral("ＰＣ名：") + szComputerName, QString(),
            QStringLiteral("リモートバージョン：") + lblRSVer->text(),
            QStringLiteral("ローカルバージョン：") + lblLVer->text(), QString()};
    QStringList info;
    if (IsFilePresent(platform::appFile(kInfoFile)) && platform::readTextLines(platform::appFile(kInfoFile), info))
        lines << info << QString();
    const QString local = platform::appFile(name);
    platform::writeTextLines(local, lines);
    qint32 result = -1;
    if (FtpOpen() == 0 && FtpConnect(account.szHost1, account.szHost2, account.szUser, account.szPassword) == 0
        && FtpPut(local, szUploadDir + name, FTP_TRANSFER_TYPE_BINARY, FtpShortSeconds()) == 0)
        result = 0;
    FtpDisconnect();
    FtpClose();
    DeleteFileQuiet(local);
    return result;
}

QString DFrmVersionUp::GetHospitalCode()
{
    QStringList lines;
    if (!IsFilePresent(platform::appFile(kInfoFile)) || !platform::readTextLines(platform::appFile(kInfoFile), lines))
        return QStringLiteral("NoCode");
    // The code names a local file and a server path: six digits or nothing.
    static const QRegularExpression memberNumber(QStringLiteral("^[0-9]{6}$"));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(QStringLiteral("："));
        if (colon < 0 || platform::vbTrim(line.left(colon)) != QStringLiteral("会員番号"))
            continue;
        const QString value = platform::vbTrim(line.mid(colon + 1));
        return memberNumber.match(value).hasMatch() ? value : QStringLiteral("NoCode");
    }
    return QStringLiteral("NoCode");
}

QString DFrmVersionUp::ReserveResultName(const QString &code)
{
    // Nobody waits long for a name: the connection, the listings, the
    // placeholders and the end of the connection together take no longer
    // than the short time.
    const QDeadlineTimer deadline(qint64(FtpShortSeconds()) * 1000);
    const FtpDeadline bounded(deadline);
    auto secondsLeft = [&deadline] {
        const qint64 left = deadline.remainingTime();
        return left <= 0 ? 0 : int(qMax<qint64>(1, (left + 999) / 1000));
    };
    QString reserved;
    QString tried;
    qint32 failure = openServer(secondsLeft());
    // Names the server showed to be there only once their upload was
    // refused: a few may have come since the listing; a server that says so
    // of name after name is not asked on.
    int takenSinceListing = 0;
    for (int pass = 0; pass < kReservePasses && reserved.isEmpty() && failure == 0; ++pass) {
        if (pass > 0) {
            if (deadline.remainingTime() <= 1000) {
                failure = platform::FtpTimedOut;
                break;
            }
            platform::clock().sleepMs(1000);
        }
        const QString stem = code + platform::clock().now().toString(QStringLiteral("_yyyyMMdd_HHmmss_"));
        // The names taken are read from the listing; nobody's report is fetched.
        QStringList taken;
        tried = stem + QLatin1Char('*');
        const qint32 listed = secondsLeft() > 0 ? FtpFindFirst(szUploadDir + tried, secondsLeft())
                                                : qint32(platform::FtpTimedOut);
        if (listed == 0) {
            do
                taken << gFindData.cFileName;
            while (FtpFindNext());
        } else if (listed != kNoEntries) {
            failure = listed;
            break;
        }
        for (int n = 0; n <= 99 && takenSinceListing < kMaxTakenSinceListing; ++n) {
            const QString name = stem + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + QStringLiteral(".txt");
            tried = name;
            if (taken.contains(name))
                continue;
            if (secondsLeft() == 0) {
                failure = platform::FtpTimedOut;
                break;
            }
            const QString local = platform::appFile(name);
            platform::writeTextLines(local, {QStringLiteral("GetResultFileName")});
            const qint32 put = FtpPut(local, szUploadDir + name, FTP_TRANSFER_TYPE_BINARY, secondsLeft());
            if (put == 0) {
                reserved = name;
                break;
            }
            DeleteFileQuiet(local);
            // Only a name that proves to be there already (another report
            // came since the listing) sends the search on to the next one.
            // Anything else would go wrong again for every name.
            qint64 size = -1;
            if (put == platform::FtpUploadRefused && secondsLeft() > 0
                && FtpFileSize(szUploadDir + name, size, secondsLeft()) == 0 && size >= 0) {
                ++takenSinceListing;
                continue;
            }
            failure = put;
            break;
        }
        if (takenSinceListing >= kMaxTakenSinceListing)
            break;
    }
    FtpDisconnect();
    FtpClose();
    // However the search ended without a name, the log says why.
    if (failure != 0)
        WriteUpdateLog(QStringLiteral("結果報告のファイル名を確保できませんでした。 ［エラー番号：")
            + QString::number(failure) + QStringLiteral("］") + fileNote(tried));
    else if (reserved.isEmpty())
        WriteUpdateLog(QStringLiteral("結果報告のファイル名を確保できませんでした。 すべて使用中です。")
            + fileNote(tried));
    return reserved;
}

void DFrmVersionUp::AddLogLine(const QString &text)
{
    lstL->addItem(text);
    lstL->setCurrentRow(lstL->count() - 1);
    platform::doEvents();
    WriteUpdateLog(text);
}

void DFrmVersionUp::EnableButtons(bool enabled)
{
    CmdDown->setEnabled(enabled);
    CmdEnd->setEnabled(enabled);
    CmdShowLog->setEnabled(enabled);
    CmdDeleteLog->setEnabled(enabled);
}

void DFrmVersionUp::CmdEnd_Click()
{
    platform::startDetached(platform::appFile(kMainProgram), {}, platform::programFolder());
    close();
}

void DFrmVersionUp::CmdShowLog_Click()
{
    const QString log = UpdateLogPath();
    if (!IsFilePresent(log)) {
        platform::msgBox(QStringLiteral("ログファイルが見つかりません。") + QStringLiteral("\r\n\r\n") + log,
            platform::vbOKOnly | platform::vbExclamation, QStringLiteral("ファイルなし"));
        return;
    }
    // The log is CP932: the program shows it itself.
    platform::showTextFile(log, QStringLiteral("ログファイルを開けませんでした。") + QStringLiteral("\r\n\r\n") + log,
        QStringLiteral("ファイルを開けません"), this);
}

void DFrmVersionUp::CmdDeleteLog_Click()
{
    if (platform::msgBox(QStringLiteral("ログファイルをクリアします。よろしいですか？"),
            platform::vbOKCancel | platform::vbExclamation, QStringLiteral("確認"))
        != platform::vbOK)
        return;
    ClearUpdateLog();
    lstL->clear();
}

void DFrmVersionUp::closeEvent(QCloseEvent *event)
{
    // The window cannot go from the moment it is shown until its check at
    // start is over, nor while its own work is on the way.
    if (m_starting || nBusy != 0) {
        event->ignore();
        return;
    }
    event->accept();
}
