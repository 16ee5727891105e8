// The database file menu of the entry window: a new file from the template,
// another file to work on, and a copy of the file in use.

#include "DFrmInput.h"

#include "ADODBMain.h"
#include "CPatientTable.h"
#include "ColorfulButton.h"
#include "Common.h"
#include "DatabaseFiles.h"
#include "ListClick.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "Settings.h"
#include "State.h"
#include "UpgradeDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>

namespace {

// Both spellings of the extension: files made on other systems keep theirs.
const QString kFilter = QStringLiteral("データベース (*.mdb *.MDB)");

} // namespace

void DFrmInput::connectFileMenu()
{
    connect(CmdFile, &QPushButton::clicked, this, &DFrmInput::CmdFile_Click);
    connect(mnuCreate, &QAction::triggered, this, &DFrmInput::mnuCreate_Click);
    connect(mnuOpen, &QAction::triggered, this, &DFrmInput::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &DFrmInput::mnuSave_Click);
}

void DFrmInput::CmdFile_Click()
{
    mnuFile->popup(QCursor::pos());
}

bool DFrmInput::beginFileCommand()
{
    if (bModified && askSaveChanges()) {
        // Stored under the patient on show, whatever the number box holds now.
        if (!SaveExam(gPatientId, CmbEntry->currentText().left(10), selectedItemData(CmbStage, -1)))
            return false;
    }
    bModified = false;
    return true;
}

QString DFrmInput::chooseDatabaseFile(const QString &title, bool open)
{
    if (!ComDlg) {
        // Made when first needed: the dialog reads folders as it is built.
        ComDlg = new QFileDialog(this);
        ComDlg->setObjectName(QStringLiteral("ComDlg"));
        // Qt's own dialog, the same on every desktop and scriptable in tests.
        ComDlg->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    ComDlg->setWindowTitle(title);
    ComDlg->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    ComDlg->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // No command of the menu writes over a file: the dialog has nothing to ask.
    ComDlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    ComDlg->setNameFilter(kFilter);
    ComDlg->setDirectory(gDataFolder);
    QString name = gDbFileName;
    if (name.startsWith(u'\\') || name.startsWith(u'/'))
        name.remove(0, 1);
    ComDlg->selectFile(name);
    if (platform::execDialog(*ComDlg) != QDialog::Accepted)
        return QString();
    return ComDlg->selectedFiles().value(0);
}

void DFrmInput::useDatabaseFile(const QString &folder, const QString &name)
{
    // The connection to the file left behind goes; the next piece of work
    // opens the new file.
    CloseMainDBAll();
    gDataFolder = folder;
    gDbFileName = QStringLiteral("\\") + name;
    gDataSource = platform::DbConnection::dataSourceText(platform::joinPath(gDataFolder, gDbFileName));
}

void DFrmInput::showFirstPatient()
{
    {
        const QScopedValueRollback<bool> hold(m_holdKeys, true);
        // The file's first patient, read once: the patient box's own handler
        // would read it a second time.
        CmbOutNo->setCurrentIndex(CmbOutNo->count() > 0 ? 0 : -1);
        m_patientTyped = false;
        m_patientCheckPending = false;
        szFocusText = CmbOutNo->currentText();
        lFocusStage = -1;
        loadChosenPatient();
    }
    keysAfterRoad();
}

void DFrmInput::mnuCreate_Click()
{
    if (!beginFileCommand())
        return;
    const QString chosen = chooseDatabaseFile(QStringLiteral("新規に作成するファイルを指定して保存して下さい"), false);
    if (chosen.isEmpty())
        return;
    if (CheckFile(chosen)) {
        platform::msgBox(QStringLiteral("ファイルが存在するため、新規作成できません。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("新規作成エラー"));
        return;
    }
    // Beside the program only a database name is free: the programs act on
    // files of other names there (the version-up journal, the archiver).
    if (IsProgramFile(chosen)) {
        platform::msgBox(QStringLiteral("プログラムのファイルと同じ名前のため、新規作成できません。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("新規作成エラー"));
        return;
    }
    QString folder;
    QString name;
    if (SplitPath(chosen, folder, name))
        return;
    if (!CopyDatabase(platform::appFile(QStringLiteral("\\Kolm-DB_ORG.MDB")), platform::joinPath(folder, name)))
        return;
    useDatabaseFile(folder, name);
    ShowDbPath();
    try {
        showFirstPatient();
    } catch (const platform::DbError &error) {
        showLoadError(error.number, error.description);
    }
}

void DFrmInput::mnuOpen_Click()
{
    if (!beginFileCommand())
        return;
    const QString chosen = chooseDatabaseFile(QStringLiteral("開くファイルを選択して下さい"), true);
    if (chosen.isEmpty())
        return;
    QString folder;
    QString name;
    if (SplitPath(chosen, folder, name))
        return;
    if (!MemberDatabase::isMemberDatabase(chosen)) {
        platform::msgBox(
            QStringLiteral("選択されたファイルはデータベースとして使用できません。使用中ファイルは、そのままです。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("ファイルエラー"));
        return;
    }
    const QString keptFolder = gDataFolder;
    const QString keptName = gDbFileName;
    const QString keptSource = gDataSource;
    useDatabaseFile(folder, name);
    // A file of the Windows program is taken over first; when that fails the
    // window stays on the database it had (the take-over said why).
    if (!TakeOverAccessFile()) {
        CloseMainDBAll();
        gDataFolder = keptFolder;
        gDbFileName = keptName;
        gDataSource = keptSource;
        return;
    }
    ShowDbPath();
    // A damaged file is said so before anything can be typed into it, as at
    // sign-in; it is read as far as it can be, and nothing is written into it.
    bool damaged = false;
    {
        MainDbWork work;
        damaged = work.isOpen() && MainDbFileDamaged();
    }
    if (damaged)
        ReportDamagedMemberFile();
    try {
        try {
            if (!damaged)
                UpgradeDatabase();
            if (OpenMainDBKeep()) {
                LoadStages();
                LoadCharge();
                LoadSubExams();
                CloseMainDBAll();
            }
        } catch (const platform::DbError &error) {
            if (!error.ioFailure)
                throw;
            CloseMainDBAll();
            // Nothing of the file left behind stays on show: the first
            // patient waits for the pick that reads the stages and kinds too.
            m_setupNotRead = true;
            CmbOutNo->setCurrentIndex(CmbOutNo->count() > 0 ? 0 : -1);
            gPatientId = selectedItemData(CmbOutNo, -1);
            szFocusText = CmbOutNo->currentText();
            showPatientNotRead(error);
            return;
        }
        showFirstPatient();
    } catch (const platform::DbError &error) {
        CloseMainDBAll();
        if (!DamageAlreadyReported(error))
            showLoadError(error.number, error.description);
    }
}

void DFrmInput::mnuSave_Click()
{
    if (!beginFileCommand())
        return;
    const QString chosen = chooseDatabaseFile(QStringLiteral("コピーを作成"), false);
    if (chosen.isEmpty())
        return;
    QString folder;
    QString name;
    if (SplitPath(chosen, folder, name))
        return;
    const QString source = platform::joinPath(gDataFolder, gDbFileName);
    const QString target = platform::joinPath(folder, name);
    if (IsSameFile(source, target)) {
        platform::msgBox(QStringLiteral("コピー元とコピー先が同じです。処理を中止します。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("指定エラー"));
        return;
    }
    if (IsProgramFile(target)) {
        platform::msgBox(QStringLiteral("プログラムのファイルにはコピーできません。処理を中止します。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("指定エラー"));
        return;
    }
    // A file of the chosen name may be the only copy of a member's data as
    // it once was: the copy takes a free name beside it instead.
    const QString copy = FreeCopyName(target);
    if (copy.isEmpty()) {
        platform::msgBox(QStringLiteral("同じ名前のファイルが多すぎるため、コピーを作成できません。処理を中止します。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("指定エラー"));
        return;
    }
    // A checked copy through the database engine: the file in use may be open.
    if (CopyDatabase(source, copy)) {
        QString text = QStringLiteral("コピーが作成されました。使用中ファイルは、そのままです。");
        if (copy != target)
            text += QStringLiteral("\r\n\r\n同じ名前のファイルがあるため、次の名前で作成しました。\r\n") + copy;
        platform::msgBox(text, platform::vbOKOnly | platform::vbInformation, QStringLiteral("コピー作成"));
    }
}
