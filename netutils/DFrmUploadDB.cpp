#include "DFrmUploadDB.h"

#include "Clock.h"
#include "FormLook.h"
#include "DFrmMessageS.h"
#include "NetUtility.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "TextFile.h"
#include "VbCompat.h"
#include "VersionUpPackage.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kProductName = QStringLiteral("Kolm-DB");
constexpr quint32 kBackColor = 16313593;
const QString kInfoFile = QStringLiteral("\\UploadInfo.txt");
const QString kResultFile = QStringLiteral("\\UploadInfoResult.txt");
const QString kSourceLabel = QStringLiteral("　　アップロード元ファイル　：");
const QString kTargetLabel = QStringLiteral("　　アップロード先ファイル名：");

// The result file appears whole or not at all, so a reader never sees half of it.
void writeResult(qint16 result)
{
    QSaveFile file(platform::appFile(kResultFile));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(platform::encodeCp932(QString::number(result) + QStringLiteral("\r\n")));
    file.commit();
}

} // namespace

DFrmUploadDB::DFrmUploadDB(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    auto *layout = new QVBoxLayout(this);
    LblTest = new QLabel(QStringLiteral("テスト環境"), this);
    LblTest->setObjectName(QStringLiteral("LblTest"));
    LblTest->setStyleSheet(QStringLiteral("color: red;"));
    lstL = new QListWidget(this);
    lstL->setObjectName(QStringLiteral("lstL"));
    CmdEnd = new QPushButton(QStringLiteral("終 了"), this);
    CmdEnd->setObjectName(QStringLiteral("CmdEnd"));
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    layout->addWidget(LblTest);
    layout->addWidget(lstL, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LblStatus, 1);
    bottom->addWidget(CmdEnd);
    layout->addLayout(bottom);
    TimerExec = new QTimer(this);
    TimerExec->setObjectName(QStringLiteral("TimerExec"));
    TimerExec->setSingleShot(true);
    connect(TimerExec, &QTimer::timeout, this, &DFrmUploadDB::TimerExec_Timer);
    connect(CmdEnd, &QPushButton::clicked, this, &DFrmUploadDB::CmdEnd_Click);
    resize(600, 360);
}

DFrmUploadDB::~DFrmUploadDB()
{
    FtpSetWhileWaiting({});
}

bool DFrmUploadDB::Form_Load()
{
    gFormBackColor = kBackColor;
    SetNetProgram(kUploadProgram);

    m_instanceLock = LockProgramInstance(QStringLiteral("\\DVKolmDBUpload.lock"));
    if (!m_instanceLock)
        return false;

    DFrmMessageS::szMessage = QStringLiteral("アップロード準備中です。");
    DFrmMessageS::nInterval = 10000;
    DFrmMessageS::Show();
    platform::doEvents();

    CenterForm(this);
    DeleteFileQuiet(platform::appFile(kResultFile));

    setWindowTitle(kProductName + QStringLiteral(" アップロード"));
    CmdEnd->setEnabled(false);

    const bool testMode = IsTestMode();
    account = GetFtpAccount(testMode);
    LblTest->setVisible(testMode);
    szUploadDir = QStringLiteral("/kolm-db/db/");

    AddFirewallRules();
    DFrmMessageS::Unload();

    // The window keeps painting and says what it waits for while the server
    // is slow; no click or key is taken meanwhile.
    FtpSetWhileWaiting([this] {
        LblStatus->setText(FtpActivityText(FtpCurrentActivity()));
        platform::doEvents();
    });

    if (ReadUploadInfo() != 0)
        return false;
    TimerExec->start(50);
    return true;
}

qint16 DFrmUploadDB::ReadUploadInfo()
{
    szLocalFile.clear();
    szRemoteName.clear();
    szDisplayName.clear();
    const QString path = platform::appFile(kInfoFile);
    QStringList lines;
    // One that cannot be read is as good as missing to whoever started us.
    if (!IsFilePresent(path) || !platform::readTextLines(path, lines)) {
        platform::msgBox(
            QStringLiteral("アップロード情報ファイルが見つかりません。") + QStringLiteral("\r\n\r\n") + path,
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("ファイルなし"));
        return -1;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = platform::vbTrim(lines.at(i));
        if (i == 0)
            szLocalFile = line;
        else if (i == 1)
            szRemoteName = line;
        else
            szDisplayName = line;
    }
    return 0;
}

qint16 DFrmUploadDB::UploadFile()
{
    qint16 result = 0;
    // Missing lines, a name that is no plain file name or a local file that
    // is not there: nothing is sent.
    if (szLocalFile.isEmpty() || szRemoteName.isEmpty() || !IsPlainFileName(szRemoteName)
        || !QFileInfo(szLocalFile).isFile()) {
        AddLogLine(QStringLiteral("アップロード情報が不足しています。"));
        AddLogLine(kSourceLabel + szLocalFile);
        AddLogLine(kTargetLabel + szRemoteName);
        result = -2;
    } else {
        qint32 code = FtpOpen();
        if (code != 0) {
            AddLogLine(QStringLiteral("インターネットサービスのオープンエラー発生 ［エラー番号：")
                + QString::number(code) + QStringLiteral("］"));
            result = -1;
        } else if ((code = FtpConnect(account.szHost1, account.szHost2, account.szUser, account.szPassword)) != 0) {
            AddLogLine(QStringLiteral("リモートサーバへの接続エラー発生 ［エラー番号：") + QString::number(code)
                + QStringLiteral("］"));
            result = -1;
        } else if ((code = FtpPut(szLocalFile, szUploadDir + szRemoteName, FTP_TRANSFER_TYPE_BINARY)) != 0) {
            AddLogLine(
                QStringLiteral("アップロードエラー発生 ［エラー番号：") + QString::number(code) + QStringLiteral("］"));
            const FtpActivity sent = FtpCurrentActivity();
            if (code == platform::FtpPartialFile && sent.stored >= 0) {
                const QLocale numbers(QLocale::Japanese, QLocale::Japan);
                // Short enough for the list's width.
                AddLogLine(QStringLiteral("　　サイズ不一致：送信 ") + numbers.toString(sent.done)
                    + QStringLiteral(" バイト／サーバ ") + numbers.toString(sent.stored) + QStringLiteral(" バイト"));
            }
            result = -1;
        } else {
            AddLogLine(QStringLiteral("処理結果のアップロードが完了しました。"));
            AddLogLine(kSourceLabel + szDisplayName);
            AddLogLine(kTargetLabel + szRemoteName);
            AddLogLine(QString());
            AddLogLine(QStringLiteral("【終了】ボタンをクリックしてください。"));
        }
        FtpDisconnect();
        FtpClose();
    }
    writeResult(result);
    return result;
}

void DFrmUploadDB::AddLogLine(const QString &text)
{
    lstL->addItem(text);
    lstL->setCurrentRow(lstL->count() - 1);
    platform::doEvents();
    WriteUpdateLog(text);
}

void DFrmUploadDB::TimerExec_Timer()
{
    TimerExec->stop();
    {
        // The title bar's ×, Alt+F4, a click on the grey end button or a key
        // meanwhile is not carried out once the upload is over: the user
        // reads its result first. The window has no type-ahead: keys go as
        // clicks do.
        platform::UserInputHold hold(platform::UserInputHold::DropKeys);
        UploadFile();
        m_resultWritten = true;
        LblStatus->clear();
    }
    CmdEnd->setEnabled(true);
}

void DFrmUploadDB::CmdEnd_Click()
{
    close();
}

void DFrmUploadDB::closeEvent(QCloseEvent *event)
{
    // The window cannot go from the moment it is shown until the result of
    // its upload is written: whoever started the program waits for that file.
    if (!m_resultWritten) {
        event->ignore();
        return;
    }
    event->accept();
}
