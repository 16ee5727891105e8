/*
 * Builds the tab that imports a database file of the older program, and runs that import on
 * request. The build hook creates one object per page, and the load hook finds it again by its
 * object name and proposes a path. The path label holds the only copy of the chosen path: Load and
 * the file dialog write it, and the import button reads it back. Pressing that button checks the
 * file, asks for confirmation, passes the path and the chosen delete mode to ImportOldChart, and
 * turns the outcome into a message box.
 */
#include "OldChartImportTab.h"

#include "ImportTabs.h"

#include "ColorfulButton.h"
#include "Common.h"
#include "CPatientTable.h"
#include "DFrmImport.h"
#include "Database.h"
#include "OldChartImport.h"
#include "ProgramFolder.h"
#include "Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The object name repeats the member's name, so the widget can be looked up with findChild.
QLabel *makeLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

ColorfulButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new ColorfulButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// An instruction line set in under its heading.
QWidget *indented(QLabel *label)
{
    // Only the left margin is set. Returning the label as a QWidget lets the call sit directly
    // inside addWidget.
    label->setContentsMargins(32, 0, 0, 0);
    return label;
}

} // namespace

// The page becomes the QObject parent, so this object is deleted together with it and nobody has
// to keep the pointer. The window is held by reference and has to outlive the tab.
OldChartImportTab::OldChartImportTab(DFrmImport &window, QWidget *page)
    : QObject(page)
    , m_window(window)
{
    // of() searches for exactly this name; change both together, or the load hook no longer finds
    // the tab.
    setObjectName(QStringLiteral("OldChartImportTab"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->setSpacing(10);

    Label60 = makeLabel(QStringLiteral("Label60"), QStringLiteral("インポートする旧版Kolm-ChartのDBファイル"), page);
    layout->addWidget(Label60);
    auto *pathRow = new QHBoxLayout;
    LblImpKolmChart = makeLabel(QStringLiteral("LblImpKolmChart"), QString(), page);
    LblImpKolmChart->setFrameShape(QFrame::Panel);
    LblImpKolmChart->setFrameShadow(QFrame::Sunken);
    LblImpKolmChart->setMinimumHeight(28);
    // A plain label does not paint its own background, so without this the white palette colour
    // set below would not show.
    LblImpKolmChart->setAutoFillBackground(true);
    QPalette white = LblImpKolmChart->palette();
    white.setColor(QPalette::Window, Qt::white);
    LblImpKolmChart->setPalette(white);
    CmdPathImpKolmChart = makeButton(QStringLiteral("CmdPathImpKolmChart"), QStringLiteral("ファイル指定"), page);
    CmdPathImpKolmChart->setFixedSize(130, 32);
    // The stretch factor gives the label all the width left over by the fixed-size button.
    pathRow->addWidget(LblImpKolmChart, 1);
    pathRow->addWidget(CmdPathImpKolmChart);
    layout->addLayout(pathRow);
    layout->addSpacing(16);

    Label110 = makeLabel(QStringLiteral("Label110"), QStringLiteral("※ファイル指定の方法は以下の通りです。"), page);
    Label104 = makeLabel(QStringLiteral("Label104"),
        QStringLiteral("＜方法１＞　このＰＣで１個人で旧版Kolm-Chartを使用されていた場合"), page);
    Label107 = makeLabel(QStringLiteral("Label107"),
        QStringLiteral("表示されているファイルのままインポートしてください。（表示されていない場合はファイル指定）"), page);
    Label106 = makeLabel(QStringLiteral("Label106"),
        QStringLiteral("＜方法２＞　このＰＣで複数人で旧版Kolm-Chartを使用されていた場合"), page);
    Label108 = makeLabel(QStringLiteral("Label108"),
        QStringLiteral("「ファイル指定」でファイルを指定後インポートしてください。"), page);
    Label105 = makeLabel(QStringLiteral("Label105"),
        QStringLiteral("＜方法３＞　別のＰＣで旧版Kolm-Chartを使用されていた場合"), page);
    Label109 = makeLabel(QStringLiteral("Label109"),
        QStringLiteral("ファイルをＵＳＢ等へコピーし、「ファイル指定」でファイルを指定後インポートしてください。"), page);
    layout->addWidget(Label110);
    layout->addWidget(Label104);
    layout->addWidget(indented(Label107));
    layout->addWidget(Label106);
    layout->addWidget(indented(Label108));
    layout->addWidget(Label105);
    layout->addWidget(indented(Label109));
    layout->addSpacing(16);

    Frame1 = new QGroupBox(QStringLiteral("Kolm-Chartからインポートする時の処理方法"), page);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *modes = new QVBoxLayout(Frame1);
    // Both radio buttons have Frame1 as parent, which makes them exclusive: checking one clears
    // the other.
    OptBefore[0] = new QRadioButton(QStringLiteral("Kolm-Chart-DBの全データを削除後、インポートする。"), Frame1);
    OptBefore[1] = new QRadioButton(QStringLiteral("旧版Kolm-Chartに存在する患者番号と同じ患者番号のデータを"
                                                   "Kolm-Chart-DBから削除後、インポートする。"),
        Frame1);
    for (int i = 0; i < 2; ++i) {
        OptBefore[i]->setObjectName(QStringLiteral("OptBefore%1").arg(i));
        modes->addWidget(OptBefore[i]);
    }
    // One mode is checked from the start, so the import always has a choice to read. The default
    // is the one that deletes everything first.
    OptBefore[0]->setChecked(true);
    layout->addWidget(Frame1);
    layout->addStretch();

    CmdImpKolmChart = makeButton(QStringLiteral("CmdImpKolmChart"), QStringLiteral("インポート実行"), page);
    CmdImpKolmChart->setFixedSize(180, 40);
    layout->addWidget(CmdImpKolmChart, 0, Qt::AlignRight);

    connect(CmdPathImpKolmChart, &QPushButton::clicked, this, &OldChartImportTab::CmdPathImpKolmChart_Click);
    connect(CmdImpKolmChart, &QPushButton::clicked, this, &OldChartImportTab::CmdImpKolmChart_Click);
}

// The search goes through all descendants of the window and gives null while the tab has not been
// built, so callers must test the result.
OldChartImportTab *OldChartImportTab::of(const DFrmImport &window)
{
    return window.findChild<OldChartImportTab *>(QStringLiteral("OldChartImportTab"));
}

void OldChartImportTab::Load()
{
    // Only a suggestion: whether the file exists is not tested until the import starts. With no
    // program folder the label keeps its present text.
    const QString programFiles = GetProgramFilesFolder();
    if (!programFiles.isEmpty())
        LblImpKolmChart->setText(
            platform::joinPath(platform::joinPath(programFiles, QStringLiteral("\\Kolm2")), QStringLiteral("\\DVKolm2.MDB")));
}

void OldChartImportTab::CmdPathImpKolmChart_Click()
{
    // The older program lived in a folder beside ours.
    QString folder;
    QString name;
    // SplitPath runs first and fills folder, which only the second branch reads. When it returns
    // true, the dialog starts at the root instead.
    const QString start = SplitPath(platform::programFolder(), folder, name)
        ? QStringLiteral("/")
        : platform::joinPath(folder, QStringLiteral("\\Kolm2"));
    // The dialog is created on first use, owned by the window and reused. The settings below are
    // applied again at each opening, so the starting folder does not depend on the last visit.
    if (!ComDlg) {
        ComDlg = new QFileDialog(&m_window);
        ComDlg->setObjectName(QStringLiteral("ComDlg"));
        // Qt's own dialog, the same on every desktop and scriptable in tests.
        ComDlg->setOption(QFileDialog::DontUseNativeDialog, true);
    }
    ComDlg->setWindowTitle(QStringLiteral("旧版Kolm-ChartのDBファイルを選択して下さい"));
    ComDlg->setAcceptMode(QFileDialog::AcceptOpen);
    ComDlg->setFileMode(QFileDialog::ExistingFile);
    ComDlg->setNameFilter(QStringLiteral("データベース (*.mdb *.MDB)"));
    ComDlg->setDirectory(start);
    // Comes after setDirectory because a bare file name is resolved against the dialog's current
    // folder.
    ComDlg->selectFile(QStringLiteral("DVKolm2.MDB"));
    if (platform::execDialog(*ComDlg) != QDialog::Accepted)
        return;
    // value(0) yields an empty string for an empty list, where indexing would be out of range; the
    // label then stays as it was.
    const QString chosen = ComDlg->selectedFiles().value(0);
    if (!chosen.isEmpty())
        LblImpKolmChart->setText(chosen);
}

void OldChartImportTab::CmdImpKolmChart_Click()
{
    // Taken from the label, so the file imported is the one the user sees.
    const QString path = LblImpKolmChart->text();
    if (!CheckFile(path)) {
        platform::msgBox(QStringLiteral("インポートする旧版Kolm-ChartのDBファイルが指定されていません。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("指定エラー"));
        return;
    }
    const int answer = platform::msgBox(QStringLiteral("インポートを開始します。") + kCrLf + kCrLf
            + QStringLiteral("よろしいですか？"),
        platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton1, QStringLiteral("確認"));
    // Any answer but Yes leaves before the cursor or a database is touched.
    if (answer != platform::vbYes)
        return;

    // With two exclusive buttons, button 0 unchecked means button 1 is chosen.
    const OldChartImportMode mode
        = OptBefore[0]->isChecked() ? OldChartImportMode::DeleteAll : OldChartImportMode::SameNumbers;
    OldChartImportResult result;
    // Override cursors stack, so this call needs exactly one matching restore. The catch branch
    // and the normal path each do it before opening a message box, which would otherwise show the
    // wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        result = ImportOldChart(path, mode, MemberDatabase::holdsMemberTables);
    } catch (const platform::DbError &error) {
        // The import reports its own errors; anything else still gets a box.
        QApplication::restoreOverrideCursor();
        platform::msgBox(QStringLiteral("[Error:") + QString::number(error.number) + QStringLiteral("] ") + kCrLf
                + error.description,
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
        return;
    }
    QApplication::restoreOverrideCursor();

    switch (result.outcome) {
    case OldChartImportResult::Done:
        platform::msgBox(QStringLiteral("旧版Kolm-Chartからのインポートが完了しました。"),
            platform::vbOKOnly | platform::vbInformation, QStringLiteral("完了"));
        break;
    case OldChartImportResult::NotOldChartFile:
        platform::msgBox(QStringLiteral("インポートする旧版Kolm-ChartのDBファイルではありません。"),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("指定エラー"));
        break;
    // This failure arrives as a result, not an exception. The text tells the user that no data
    // changed, so ImportOldChart may return Failed only when that holds.
    case OldChartImportResult::Failed:
        platform::msgBox(QStringLiteral("旧版Kolm-Chartからのインポートができませんでした。データは変更されていません。")
                + kCrLf + kCrLf + QStringLiteral("[Error:") + QString::number(result.errorNumber)
                + QStringLiteral("] ") + kCrLf + result.errorText,
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
        break;
    // Closes without any message from this tab.
    case OldChartImportResult::Ended:
        break;
    }
}

void InstallOldChartImportTab()
{
    // A reference, so the assignments below change the shared hook table itself and not a copy.
    DFrmImport::TabHooks &hooks = DFrmImport::tabHooks[DFrmImport::TabOldChartImport];
    hooks.build = [](DFrmImport &window, QWidget *page) { new OldChartImportTab(window, page); };
    hooks.load = [](DFrmImport &window) {
        // The lookup goes through the window passed in, so the hook keeps no pointer that could
        // outlive a closed window.
        if (OldChartImportTab *tab = OldChartImportTab::of(window))
            tab->Load();
    };
}
