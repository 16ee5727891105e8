#include "DFrmBackup.h"

#include "ADODBMain.h"
#include "BackupPathSetting.h"
#include "Clock.h"
#include "Common.h"
#include "DFrmCompact.h"
#include "DataManagement.h"
#include "DatabaseFiles.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "State.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The open dialog has the user pick a folder by confirming this name in it;
// the file itself need not exist.
const QString kDummyFileName = QStringLiteral("バックアップフォルダ");

QLabel *label(const QString &name, const QString &text, int pointSize, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), pointSize));
    l->setWordWrap(true);
    return l;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    b->setMinimumSize(150, 36);
    b->setAutoDefault(false);
    return b;
}

} // namespace

DFrmBackup::DFrmBackup(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("DFrmBackup"));
    setWindowTitle(QStringLiteral("Kolm-DB"));

    auto *layout = new QVBoxLayout(this);
    LblSrcBackUp = label(QStringLiteral("LblSrcBackUp"), QString(), 10, this);
    LblDesBackUp = label(QStringLiteral("LblDesBackUp"), QString(), 10, this);
    layout->addWidget(LblSrcBackUp);
    layout->addWidget(LblDesBackUp);
    layout->addSpacing(10);

    Label2 = label(QStringLiteral("Label2"), QStringLiteral("バックアップ先のフォルダ"), 10, this);
    layout->addWidget(Label2);
    auto *folderRow = new QHBoxLayout;
    LblPathBackUp = label(QStringLiteral("LblPathBackUp"), QString(), 10, this);
    LblPathBackUp->setFrameShape(QFrame::Panel);
    LblPathBackUp->setFrameShadow(QFrame::Sunken);
    LblPathBackUp->setMinimumHeight(30);
    LblPathBackUp->setAutoFillBackground(true);
    QPalette white = LblPathBackUp->palette();
    white.setColor(QPalette::Window, Qt::white);
    LblPathBackUp->setPalette(white);
    CmdPathBackUp = button(QStringLiteral("CmdPathBackUp"), QStringLiteral("フォルダ指定"), this);
    folderRow->addWidget(LblPathBackUp, 1);
    folderRow->addWidget(CmdPathBackUp);
    layout->addLayout(folderRow);
    Label1
        = label(QStringLiteral("Label1"), QStringLiteral("※USBメモリ等の外部記憶装置や他のPCの共有フォルダ"), 9, this);
    layout->addWidget(Label1);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdBackUp = button(QStringLiteral("CmdBackUp"), QStringLiteral("バックアップ実行"), this);
    CmdEnd = button(QStringLiteral("CmdEnd"), QStringLiteral("キャンセル"), this);
    buttons->addWidget(CmdBackUp);
    buttons->addWidget(CmdEnd);
    layout->addLayout(buttons);

    ComDlg = new QFileDialog(this);
    ComDlg->setObjectName(QStringLiteral("ComDlg"));
    // Qt's own dialog, the same on every desktop and drivable by the tests.
    ComDlg->setOption(QFileDialog::DontUseNativeDialog);

    connect(CmdPathBackUp, &QPushButton::clicked, this, &DFrmBackup::CmdPathBackUp_Click);
    connect(CmdBackUp, &QPushButton::clicked, this, &DFrmBackup::CmdBackUp_Click);
    connect(CmdEnd, &QPushButton::clicked, this, &DFrmBackup::CmdEnd_Click);

    resize(620, 240);
}

DFrmBackup *DFrmBackup::Show()
{
    auto *window = new DFrmBackup;
    window->Form_Load();
    window->show();
    return window;
}

void DFrmBackup::ReadBackupPath()
{
    QString text = LblPathBackUp->text();
    ReadBackupPathSetting(text, BackupFolder);
    LblPathBackUp->setText(text);
}

void DFrmBackup::WriteBackupPath()
{
    WriteBackupPathSetting(LblPathBackUp->text(), BackupFolder);
}

void DFrmBackup::showTarget()
{
    LblDesBackUp->setText(
        QStringLiteral("バックアップ先：") + platform::joinPath(LblPathBackUp->text(), BackupFileName));
}

void DFrmBackup::Form_Load()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CenterForm(this);
    ReadBackupPath();
    LblSrcBackUp->setText(QStringLiteral("バックアップ元：") + platform::joinPath(gDataFolder, gDbFileName));
    BackupFileName = DatedDatabaseCopyName(platform::clock().now());
    showTarget();
    QApplication::restoreOverrideCursor();
}

bool PickBackupFolder(QFileDialog &dialog, QString &folder)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("すべてのファイル (*.*)"));
    dialog.selectFile(folder.isEmpty() ? kDummyFileName : platform::joinPath(folder, kDummyFileName));
    if (platform::execDialog(dialog) != QDialog::Accepted)
        return false; // a cancel changes nothing
    const QString chosen = dialog.selectedFiles().value(0);
    const int cut = chosen.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return false;
    // A name straight under the root keeps the root as its folder.
    const QString picked = cut == 0 ? QStringLiteral("/") : chosen.left(cut);
    if (!FitsSettingsFile(picked)) {
        // Refused like a cancel: the earlier choice stays, in the window and in the file.
        platform::msgBox(QStringLiteral("選択されたフォルダ名には保存できない文字が含まれています。"
                                        "別のフォルダを指定してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("フォルダ指定"));
        return false;
    }
    folder = picked;
    return true;
}

void DFrmBackup::CmdPathBackUp_Click()
{
    if (!PickBackupFolder(*ComDlg, BackupFolder))
        return;
    LblPathBackUp->setText(BackupFolder);
    showTarget();
    WriteBackupPath();
}

void DFrmBackup::CmdBackUp_Click()
{
    if (LblPathBackUp->text().isEmpty()) {
        platform::msgBox(QStringLiteral("バックアップデータを保存するフォルダを指定してください。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("フォルダ指定"));
        CmdPathBackUp_Click();
        return;
    }
    const QString source = platform::joinPath(gDataFolder, gDbFileName);
    QString target = platform::joinPath(LblPathBackUp->text(), BackupFileName);
    // What an earlier backup cut off before its end left behind.
    RemoveStaleBackupCopies(LblPathBackUp->text(), DbBaseName());
    // On a failed copy the message has been shown and the dialog stays, so
    // the user can choose another folder or give up. A name already taken
    // (a restore's safety copy of this minute) is kept: the copy takes the
    // next free name.
    if (BackupDatabase(source, target) != BackupResult::Failed)
        close();
}

void DFrmBackup::CmdEnd_Click()
{
    close();
}

void DFrmBackup::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}

void DFrmBackup::Form_Unload()
{
    // The compaction yields to the user interface while it runs: none of the
    // dialog's buttons may start work beside it.
    setEnabled(false);
    DFrmCompact::Show();
}
