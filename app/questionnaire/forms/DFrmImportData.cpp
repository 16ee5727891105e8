// Tab 3 of the tool window: backup, restore and the change of the member number.

#include "ToolTabs.h"

#include "ADODBMain.h"
#include "BackupPathSetting.h"
#include "CPatientTable.h"
#include "Clock.h"
#include "ColorfulButton.h"
#include "Common.h"
#include "DFrmBackup.h"
#include "DFrmImport.h"
#include "DFrmSplash.h"
#include "DVMain.h"
#include "DataManagement.h"
#include "DatabaseFiles.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "QuestionnaireCheck.h"
#include "State.h"
#include "VbCompat.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Backs up the member's database, restores it from a chosen file and moves the member to another
// number, all from one page. The two choose buttons fill path labels, and the run buttons read
// them back, test the input, hand the file work to the database functions and report in the result
// labels. The backup folder is held both in its label and in BackupFolder, and is stored through
// the settings functions. A restore has the window reload its questionnaire, while a change of
// number ends the program.
const QString kCrLf = QStringLiteral("\r\n");
// The open dialog has the user pick a folder by confirming this name in it.

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// The user cannot type into it: the path comes from the stored setting or from a dialog.
QLabel *pathLabel(const QString &name, QWidget *parent)
{
    QLabel *l = label(name, QString(), parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumHeight(26);
    return l;
}

ColorfulButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new ColorfulButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(150, 32);
    return b;
}

// Shows the message only; the handler that calls it must return by itself.
void stop(const QString &text, const QString &title)
{
    platform::msgBox(text, platform::vbOKOnly | platform::vbCritical, title);
}

} // namespace

// Belongs to the page and is deleted with it. The window is kept by reference because the restore
// and the change of number call back into it. The layout is installed on the page directly, so the
// page must come without one.
DataTab::DataTab(DFrmImport &window, QWidget *page)
    : QObject(page)
    , m_window(window)
{
    setObjectName(QStringLiteral("DataTab"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(30, 16, 30, 10);

    layout->addWidget(label(QStringLiteral("Label12"), QStringLiteral("データのバックアップ"), page));
    layout->addWidget(label(QStringLiteral("Label2"),
        QStringLiteral("バックアップデータを保存するフォルダ（外部記憶装置や他のPCのフォルダ）"), page));
    auto *folderRow = new QHBoxLayout;
    LblPathBackUp = pathLabel(QStringLiteral("LblPathBackUp"), page);
    CmdPathBackUp = button(QStringLiteral("CmdPathBackUp"), QStringLiteral("フォルダ指定"), page);
    folderRow->addWidget(LblPathBackUp, 1);
    folderRow->addWidget(CmdPathBackUp);
    layout->addLayout(folderRow);
    layout->addWidget(
        label(QStringLiteral("Label23"), QStringLiteral("バックアップデータを保存するファイル名 （変更可能）"), page));
    auto *fileRow = new QHBoxLayout;
    TxtFile = new QLineEdit(page);
    TxtFile->setObjectName(QStringLiteral("TxtFile"));
    CmdBackUp = button(QStringLiteral("CmdBackUp"), QStringLiteral("バックアップ実行"), page);
    fileRow->addWidget(TxtFile, 1);
    fileRow->addWidget(CmdBackUp);
    layout->addLayout(fileRow);
    // These three stay empty until a backup has produced a file; the handler clears them again at
    // the start of each run.
    LblResultBackUp = label(QStringLiteral("LblResultBackUp"), QString(), page);
    LblSrcBackUp = label(QStringLiteral("LblSrcBackUp"), QString(), page);
    LblDesBackUp = label(QStringLiteral("LblDesBackUp"), QString(), page);
    for (QLabel *l : {LblResultBackUp, LblSrcBackUp, LblDesBackUp})
        layout->addWidget(l);

    layout->addSpacing(10);
    layout->addWidget(label(QStringLiteral("Label13"), QStringLiteral("データの復元"), page));
    layout->addWidget(label(QStringLiteral("Label16"), QStringLiteral("バックアップで保存されたファイル"), page));
    auto *restoreRow = new QHBoxLayout;
    LblPathRestore = pathLabel(QStringLiteral("LblPathRestore"), page);
    CmdPathRestore = button(QStringLiteral("CmdPathRestore"), QStringLiteral("ファイル指定"), page);
    restoreRow->addWidget(LblPathRestore, 1);
    restoreRow->addWidget(CmdPathRestore);
    layout->addLayout(restoreRow);
    CmdRestore = button(QStringLiteral("CmdRestore"), QStringLiteral("復元実行"), page);
    layout->addWidget(CmdRestore, 0, Qt::AlignRight);
    // Four lines instead of the backup's three: a restore also names the safety copy of the data
    // it replaces.
    LblResultRestore = label(QStringLiteral("LblResultRestore"), QString(), page);
    LblSrcRestore = label(QStringLiteral("LblSrcRestore"), QString(), page);
    LblDesRestore = label(QStringLiteral("LblDesRestore"), QString(), page);
    LblDesRestoreBackup = label(QStringLiteral("LblDesRestoreBackup"), QString(), page);
    for (QLabel *l : {LblResultRestore, LblSrcRestore, LblDesRestore, LblDesRestoreBackup})
        layout->addWidget(l);

    layout->addSpacing(10);
    layout->addWidget(label(QStringLiteral("Label118"), QStringLiteral("会員番号の変更"), page));
    QLabel *note = label(QStringLiteral("Label119"),
        QStringLiteral(
            "会員番号を間違えて使用していた場合、仮の会員番号で使用していた場合は、会員番号の変更が必要です。"),
        page);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *numberRow = new QHBoxLayout;
    TxtKNoFrom = new QLineEdit(page);
    TxtKNoFrom->setObjectName(QStringLiteral("TxtKNoFrom"));
    TxtKNoTo = new QLineEdit(page);
    TxtKNoTo->setObjectName(QStringLiteral("TxtKNoTo"));
    CmdConvKNo = button(QStringLiteral("CmdConvKNo"), QStringLiteral("変更する"), page);
    for (QLineEdit *box : {TxtKNoFrom, TxtKNoTo})
        box->setFixedWidth(120);
    numberRow->addWidget(TxtKNoFrom);
    numberRow->addWidget(label(QStringLiteral("Label120"), QStringLiteral("を"), page));
    numberRow->addWidget(TxtKNoTo);
    numberRow->addWidget(label(QStringLiteral("Label121"), QStringLiteral("に"), page));
    numberRow->addWidget(CmdConvKNo);
    numberRow->addStretch();
    layout->addLayout(numberRow);
    layout->addStretch();

    // One dialog serves both the choice of the backup folder and that of the file to restore. What
    // one use sets is still there at the next, so each has to set its modes and start folder
    // again.
    ComDlg = new QFileDialog(page);
    ComDlg->setObjectName(QStringLiteral("ComDlg"));
    // Qt's own dialog, the same on every desktop and drivable by the tests.
    ComDlg->setOption(QFileDialog::DontUseNativeDialog);

    connect(CmdPathBackUp, &QPushButton::clicked, this, &DataTab::CmdPathBackUp_Click);
    connect(CmdBackUp, &QPushButton::clicked, this, &DataTab::CmdBackUp_Click);
    connect(CmdPathRestore, &QPushButton::clicked, this, &DataTab::CmdPathRestore_Click);
    connect(CmdRestore, &QPushButton::clicked, this, &DataTab::CmdRestore_Click);
    connect(CmdConvKNo, &QPushButton::clicked, this, &DataTab::CmdConvKNo_Click);
}

// Depends on the object name set in the constructor; null when the window has no such tab.
DataTab *DataTab::of(const DFrmImport &window)
{
    return window.findChild<DataTab *>(QStringLiteral("DataTab"));
}

// Replaces whatever is in the box, a name typed by the user included. The restore builds the name
// of its safety copy with the same function.
void DataTab::proposeFileName()
{
    TxtFile->setText(DatedDatabaseCopyName(platform::clock().now()));
}

// Puts the whole page back to its start: the current number, no new number, the stored backup
// folder, no results and a fresh file name. The path to restore from is not touched.
void DataTab::Form_Load()
{
    TxtKNoFrom->setText(gClinicCode ? gClinicCode->szClinicCode : QString());
    TxtKNoTo->clear();
    ReadBackUpPath();
    for (QLabel *l : {LblResultBackUp, LblSrcBackUp, LblDesBackUp, LblResultRestore, LblSrcRestore, LblDesRestore,
             LblDesRestoreBackup})
        l->clear();
    proposeFileName();
}

// Renews only what can go out of date while the window is open, the dated file name and the
// current number. The chosen paths and the results of the last run stay on screen.
void DataTab::Tab_Selected()
{
    proposeFileName();
    TxtKNoFrom->setText(gClinicCode ? gClinicCode->szClinicCode : QString());
}

// The label's text goes in as the starting value and is written back after the call, so that label
// and BackupFolder are brought in line in one step.
void DataTab::ReadBackUpPath()
{
    QString text = LblPathBackUp->text();
    ReadBackupPathSetting(text, BackupFolder);
    LblPathBackUp->setText(text);
}

// Stores the label's text, not BackupFolder alone, so the label must hold the new path before this
// is called.
void DataTab::WriteBackUpPath()
{
    WriteBackupPathSetting(LblPathBackUp->text(), BackupFolder);
}

// A cancelled choice leaves the label and the stored setting as they were. Otherwise the label is
// set first, because WriteBackUpPath reads it.
void DataTab::CmdPathBackUp_Click()
{
    if (!PickBackupFolder(*ComDlg, BackupFolder))
        return;
    LblPathBackUp->setText(BackupFolder);
    WriteBackUpPath();
}

// The old results go first: whichever way the run stops, the page never shows an earlier backup as
// the outcome of this one.
void DataTab::CmdBackUp_Click()
{
    for (QLabel *l : {LblResultBackUp, LblSrcBackUp, LblDesBackUp})
        l->clear();
    // A path of spaces alone counts as no folder.
    if (platform::vbTrim(LblPathBackUp->text()).isEmpty()) {
        stop(
            QStringLiteral("バックアップデータを保存するフォルダを指定してください。"), QStringLiteral("フォルダ指定"));
        return;
    }
    // The name is free text: it must name one file in the chosen folder.
    if (!IsBackupFileName(TxtFile->text())) {
        stop(QStringLiteral("バックアップデータを保存するファイル名を正しく入力してください。"),
            QStringLiteral("指定エラー"));
        TxtFile->setFocus();
        return;
    }
    const QString source = platform::joinPath(gDataFolder, gDbFileName);
    QString target = platform::joinPath(LblPathBackUp->text(), TxtFile->text());
    // Comes before the new backup is written, so the clearing cannot remove it.
    RemoveStaleBackupCopies(LblPathBackUp->text(), DbBaseName());
    const BackupResult result = BackupDatabase(source, target);
    // The result lines stay empty after a failure, so a filled line means that a file was written.
    if (result == BackupResult::Failed)
        return;
    // A copy of a damaged database is still a result and its paths are shown, but its heading says
    // so, to keep it from being taken for a sound backup.
    LblResultBackUp->setText(result == BackupResult::DamagedCopied
            ? QStringLiteral("バックアップ結果（破損したファイルのコピー）")
            : QStringLiteral("バックアップ結果"));
    LblSrcBackUp->setText(QStringLiteral("コピー元：") + source);
    LblDesBackUp->setText(QStringLiteral("コピー先：") + target);
}

// Only chooses the file; whether it can be restored is tested when the restore runs. Cancelling
// keeps the earlier choice.
void DataTab::CmdPathRestore_Click()
{
    ComDlg->setAcceptMode(QFileDialog::AcceptOpen);
    ComDlg->setFileMode(QFileDialog::ExistingFile);
    ComDlg->setNameFilter(QStringLiteral("データベースファイル (*.mdb *.MDB)"));
    // The backups lie where the backup puts them; the member folder holds
    // the safety copies of earlier restores.
    const QString backups = LblPathBackUp->text();
    // When no backup folder is set, or it cannot be reached now, as with an external drive that is
    // unplugged, the dialog starts in the member folder.
    ComDlg->setDirectory(QFileInfo(backups).isDir() ? backups : gDataFolder);
    // Clears a name that an earlier use of the shared dialog may have left in its box.
    ComDlg->selectFile(QString());
    if (platform::execDialog(*ComDlg) != QDialog::Accepted)
        return;
    LblPathRestore->setText(ComDlg->selectedFiles().value(0));
}

// The question comes first, then the tests of the chosen file, and RestoreDatabase last. Each
// refusal therefore returns while the database in use is still unchanged; a new test belongs
// before that call.
void DataTab::CmdRestore_Click()
{
    for (QLabel *l : {LblResultRestore, LblSrcRestore, LblDesRestore, LblDesRestoreBackup})
        l->clear();
    const QString source = LblPathRestore->text();
    const QString current = platform::joinPath(gDataFolder, gDbFileName);
    // The name depends on the clock and is fixed once here, so the test below, the restore and the
    // result line all start from the same path.
    QString safety = platform::joinPath(gDataFolder, DatedDatabaseCopyName(platform::clock().now()));
    if (platform::msgBox(QStringLiteral("現在のデータはバックアップ後、上書きされます。") + kCrLf + kCrLf
                + QStringLiteral("復元を実行してもよろしいですか？"),
            platform::vbYesNo | platform::vbExclamation, QStringLiteral("復元確認"))
        != platform::vbYes)
        return;
    // Compared as files, not as names: a link or another spelling of a
    // folder leads to the same data.
    if (IsSameFile(current, source)) {
        stop(QStringLiteral("復元元と復元先が同じです。処理を中止します。"), QStringLiteral("指定エラー"));
        return;
    }
    // This happens when the chosen file is itself a safety copy made moments ago in the member
    // folder: the dated names are then equal, and saving the current data would overwrite the very
    // file to restore from. A later try gets another name, hence the advice to wait.
    if (IsSameFile(safety, source)) {
        stop(QStringLiteral("復元元とバックアップが同じです。処理を中止します。") + kCrLf + kCrLf
                + QStringLiteral("１分以上経過後に再度実行してください。"),
            QStringLiteral("再実行"));
        return;
    }
    // The template a new member starts from and the program's own database
    // hold no member's data: restored, they would put the member's out of use.
    if (IsProgramFile(source)) {
        stop(QStringLiteral("選択されたファイルはプログラムのファイルのため、復元には使用できません。")
                + QStringLiteral("処理を中止します。"),
            QStringLiteral("指定エラー"));
        return;
    }
    // The database in use is replaced only by a file that is there and that
    // the program can work on as a member database.
    if (!CheckFile(source)) {
        stop(QStringLiteral("復元元のファイルが見つかりません。処理を中止します。"), QStringLiteral("指定エラー"));
        return;
    }
    // Tested after the file is known to exist, so that a missing file and an unusable one get
    // different messages.
    if (!MemberDatabase::isMemberDatabase(source)) {
        stop(QStringLiteral("選択されたファイルはデータベースとして使用できません。処理を中止します。"),
            QStringLiteral("ファイルエラー"));
        return;
    }
    // There are three ways on. Without a safety copy the handler leaves and all result lines stay
    // empty. After a success every line is filled. In any other case only the safety copy is
    // named, so that the user can find the data kept before the attempt.
    const RestoreResult result = RestoreDatabase(source, current, safety);
    if (result == RestoreResult::SafetyCopyFailed)
        return;
    if (result == RestoreResult::Restored) {
        // The questionnaire on the first tab still shows answers from the replaced database;
        // without the reload a later save could write them into the restored one.
        m_window.ReloadPatientAdd();
        LblResultRestore->setText(QStringLiteral("復元結果"));
        LblSrcRestore->setText(QStringLiteral("復元元：") + source);
        LblDesRestore->setText(QStringLiteral("復元先：") + current);
    }
    LblDesRestoreBackup->setText(QStringLiteral("復元先バックアップ：") + safety);
}

// Goes from the cheap tests to the ones that look at the folders, then to the question about
// unsaved answers, and moves the data last. Every return before the move leaves the member's data
// where it was, and the focus goes back to the number box when another number can help.
void DataTab::CmdConvKNo_Click()
{
    const QString newNo = NormalizeEntryText(TxtKNoTo->text());
    // The normalized number is shown, so the user sees the form that is tested and used for the
    // move.
    TxtKNoTo->setText(newNo);
    if (newNo.isEmpty()) {
        platform::msgBox(QStringLiteral("会員番号が未入力です。入力してください。"),
            platform::vbOKOnly | platform::vbExclamation, QStringLiteral("未入力"));
        TxtKNoTo->setFocus();
        return;
    }
    if (!IsMemberNumber(newNo)) {
        ShowMemberNumberError();
        TxtKNoTo->setFocus();
        return;
    }
    // Another number cannot cure this, so the focus is not sent back to the box.
    if (!UsesOwnMemberDatabase()) {
        ShowNotOwnMemberDatabase();
        return;
    }
    // A folder that exists may hold data under that number; the change is refused rather than
    // mixed with it.
    if (CheckFolder(MemberFolder(newNo))) {
        platform::msgBox(QStringLiteral("変更後の会員番号フォルダが存在するため変更できません。"),
            platform::vbOKOnly | platform::vbExclamation, QStringLiteral("エラー"));
        TxtKNoTo->setFocus();
        return;
    }
    // The program ends after the change: unsaved answers are offered for
    // saving before anything moves.
    if (!m_window.AskSaveQuestionnaire())
        return;
    // When the move reports failure the program keeps running, and neither the completion message
    // nor the exit follows.
    if (!MoveToMemberNumber(newNo, platform::clock().now()))
        return;
    platform::msgBox(QStringLiteral("会員番号の変更が完了しました。") + kCrLf + kCrLf
            + QStringLiteral("プログラムを終了しますので、プログラムを再起動してください。"),
        platform::vbOKOnly | platform::vbInformation, QStringLiteral("完了"));
    // Comes after the message box, so that the user has read the request to restart before the
    // windows go.
    EndProgram();
}
