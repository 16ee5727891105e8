// Tab 1 of the tool window: the submission archive.

#include "ToolTabs.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "ColorfulButton.h"
#include "Common.h"
#include "DFrmImport.h"
#include "DFrmSplash.h"
#include "DatabaseFiles.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "QuestionnaireCheck.h"
#include "RecordIds.h"
#include "Settings.h"
#include "State.h"
#include "SubmissionArchive.h"
#include "TextFile.h"
#include "VbCompat.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Turns the member's chart database into a ZIP file for submission. The constructor lays out the
// page, Form_Load fills it from the global member record, and the archive's path is derived from
// the chosen category letter, the typed member number and the clock. The create button works in a
// fixed order: the cases are checked first, then the number and the database path, and only then
// is the database copied and the copy packed. The labels are the shared state: the upload reads
// both paths back from them.
const QString kCrLf = QStringLiteral("\r\n");
// The position is the link between letter and radio button: button 1 stands for "N". The captions
// in the constructor, Form_Load, category() and OptSyubetu_Click all count on this order, so a
// change here must be made in the captions too.
const QStringList kLetters = {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("H")};

// The user can mark and copy the path but not type into it, so what the upload reads back from
// these labels is never hand-edited text.
QLabel *pathLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumHeight(28);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Only informs: the caller has to return by itself afterwards.
void refuse(const QString &text, const QString &title)
{
    platform::msgBox(text, platform::vbOKOnly | platform::vbCritical, title);
}

// Takes number and description separately so that both error types caught by the upload, VbError
// and DbError, give the same message.
void showUploadError(int number, const QString &description)
{
    refuse(QStringLiteral("アップロード実行でエラーが発生しました。") + kCrLf + kCrLf + QStringLiteral("[Error:")
            + QString::number(number) + QStringLiteral("] ") + kCrLf + description,
        QStringLiteral("エラー"));
}

} // namespace

// The tab object is a child of its page, so Qt deletes it together with the page, and the window
// held by reference must live as long. Only the controls are made here; their values come with
// Form_Load.
SubmitTab::SubmitTab(DFrmImport &window, QWidget *page)
    : QObject(page)
    , m_window(window)
{
    setObjectName(QStringLiteral("SubmitTab"));
    auto *layout = new QGridLayout;
    layout->setContentsMargins(40, 30, 40, 10);
    layout->setVerticalSpacing(14);
    layout->addWidget(new QLabel(QStringLiteral("会員番号"), page), 0, 0);
    TxtClinicCode = new QLineEdit(page);
    TxtClinicCode->setObjectName(QStringLiteral("TxtClinicCode"));
    TxtClinicCode->setFixedWidth(160);
    layout->addWidget(TxtClinicCode, 0, 1, Qt::AlignLeft);

    layout->addWidget(new QLabel(QStringLiteral("区分"), page), 1, 0);
    auto *frame = new QFrame(page);
    frame->setFrameShape(QFrame::Box);
    auto *options = new QVBoxLayout(frame);
    // The group gives Form_Load one place to lift and restore the exclusive choice of the three
    // buttons.
    auto *group = new QButtonGroup(this);
    const QStringList captions
        = {QStringLiteral("専門医（S）"), QStringLiteral("認定医（N）"), QStringLiteral("認定歯科衛生士（H）")};
    for (int i = 0; i < 3; ++i) {
        OptSyubetu[i] = new QRadioButton(captions[i], frame);
        OptSyubetu[i]->setObjectName(QStringLiteral("OptSyubetu%1").arg(i));
        group->addButton(OptSyubetu[i], i);
        options->addWidget(OptSyubetu[i]);
        // Connected to clicked, which setChecked does not emit: when Form_Load restores the stored
        // letter, no save is started.
        connect(OptSyubetu[i], &QRadioButton::clicked, this, [this, i] { OptSyubetu_Click(i); });
    }
    layout->addWidget(frame, 1, 1, Qt::AlignLeft);

    layout->addWidget(
        new QLabel(QStringLiteral("提出用ファイルの元となるファイル （Kolm-DBのDBファイル）"), page), 2, 0, 1, 2);
    LblUploadKolmDB = pathLabel(QStringLiteral("LblUploadKolmDB"), page);
    layout->addWidget(LblUploadKolmDB, 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("実際に提出するZIPファイル名 （圧縮ファイル）"), page), 4, 0, 1, 2);
    LblUploadKolmDBName = pathLabel(QStringLiteral("LblUploadKolmDBName"), page);
    layout->addWidget(LblUploadKolmDBName, 5, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("※出力フォルダはデスクトップの「Kolm-DB-SAVE」"), page), 6, 0, 1, 2);
    layout->addWidget(
        new QLabel(QStringLiteral("※作成したZIPファイルのファイル名は絶対に変更しないでください。"), page), 7, 0, 1, 2);
    CmdUploadKolmDB = new ColorfulButton(QStringLiteral("ファイル作成開始"), page);
    CmdUploadKolmDB->setObjectName(QStringLiteral("CmdUploadKolmDB"));
    CmdUploadKolmDB->setFixedSize(220, 40);
    layout->addWidget(CmdUploadKolmDB, 8, 0, 1, 2, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);
    // The frame already put the log button at the foot of the page.
    if (auto *box = qobject_cast<QVBoxLayout *>(page->layout()))
        box->insertLayout(0, layout);
    connect(CmdUploadKolmDB, &QPushButton::clicked, this, &SubmitTab::CmdUploadKolmDB_Click);
    // Entering the box selects its whole text.
    TxtClinicCode->installEventFilter(this);
}

// Finds the tab by the object name its constructor sets, so the two strings must stay equal. The
// result is null when the tab was not built into this window.
SubmitTab *SubmitTab::of(const DFrmImport &window)
{
    return window.findChild<SubmitTab *>(QStringLiteral("SubmitTab"));
}

// The selection waits for the next turn of the event loop, because a mouse press that brings the
// focus is handled after the focus event and would clear it again. The box is the timer's context,
// so nothing runs once it is deleted. The event itself is passed on.
bool SubmitTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TxtClinicCode && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, TxtClinicCode, [box = TxtClinicCode] { box->selectAll(); });
    return QObject::eventFilter(watched, event);
}

// The number and the letter go into the controls before MakeSubmitZipName, which reads them from
// there. Without a member record the number is blank, no category is chosen and the archive label
// stays empty.
void SubmitTab::Form_Load()
{
    TxtClinicCode->setText(gClinicCode ? gClinicCode->szClinicCode : QString());
    const QString letter = gClinicCode ? platform::vbTrim(gClinicCode->szClinicCodeSub) : QString();
    // Any other stored value chooses none.
    auto *group = OptSyubetu[0]->group();
    // An exclusive group does not let its checked button be unchecked, so a letter from an earlier
    // load would stay chosen when the new value matches none. With the rule lifted, "N" sets the
    // buttons to off, on, off.
    group->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        OptSyubetu[i]->setChecked(kLetters[i] == letter);
    group->setExclusive(true);
    LblUploadKolmDB->setText(platform::joinPath(gDataFolder, gDbFileName));
    MakeSubmitZipName();
}

// An empty string means that no category is chosen; both the naming and the upload stop on it.
QString SubmitTab::category() const
{
    for (int i = 0; i < 3; ++i) {
        if (OptSyubetu[i]->isChecked())
            return kLetters[i];
    }
    return QString();
}

// The label is cleared first, so each early return leaves it empty, which the upload takes as "no
// archive name". The typed number is replaced by its normalized form, so the box shows the number
// that goes into the name.
void SubmitTab::MakeSubmitZipName()
{
    LblUploadKolmDBName->clear();
    const QString memberNo = NormalizeEntryText(TxtClinicCode->text());
    TxtClinicCode->setText(memberNo);
    const QString letter = category();
    // Only a member number of the sign-in's form names an archive.
    if (letter.isEmpty() || !IsMemberNumber(memberNo))
        return;
    LblUploadKolmDBName->setText(
        platform::joinPath(GetOutputFolder(), SubmitZipFileName(letter, memberNo, platform::clock().now())));
}

// The letter is put into the member record before the save. After a database error the new letter
// stays chosen for this run, and the archive name still follows it.
void SubmitTab::OptSyubetu_Click(int Index)
{
    if (!gClinicCode)
        return;
    gClinicCode->szClinicCodeSub = kLetters.value(Index);
    const QString typed = NormalizeEntryText(TxtClinicCode->text());
    // A number that is no member number is not stored: the letter alone is.
    try {
        SaveClinicCode(IsMemberNumber(typed) ? typed : gClinicCode->szClinicCode);
    } catch (const platform::DbError &error) {
        ShowDbRetryBox(error);
    }
    MakeSubmitZipName();
}

// Returns 0 when the build must stop, because the database did not open or problems were found,
// and -1 when it may go on, because there are no cases or no problems.
qint16 SubmitTab::CheckAllPatientAdd()
{
    if (!OpenMainDBKeep())
        return 0;
    SubmitCheck check;
    try {
        check = CheckAllCases(*gConn);
    } catch (...) {
        // The database is closed on the failing path as well; the error then travels on to the
        // upload's handlers, which show it.
        CloseMainDBAll();
        throw;
    }
    CloseMainDBAll();
    // Without cases the log is left untouched. With cases it is written before the list is looked
    // at, even when the list is empty.
    if (check.cases == 0)
        return -1;
    const QString log = SubmitLogFile();
    if (!platform::writeTextLines(log, check.lines))
        throw platform::VbError {75, QStringLiteral("ファイル '%1' に書き込めません。").arg(log)};
    if (check.lines.isEmpty())
        return -1;
    ShowCheckProblems(check.lines, log);
    return 0;
}

void SubmitTab::ShowCheckProblems(const QStringList &lines, const QString &log)
{
    // The program says itself why it builds nothing, whatever the desktop
    // could open: the first problems in full, the rest counted, and the
    // log's path for the whole list.
    constexpr int kShownLines = 20;
    QString text = QStringLiteral("追加情報に次の問題があるため、ファイル作成はできません。") + kCrLf + kCrLf
        + lines.mid(0, kShownLines).join(kCrLf);
    // With 23 problems the box shows 20 and counts 3 more; with exactly 20 it shows no count.
    if (lines.size() > kShownLines)
        text += kCrLf + QStringLiteral("ほか %1 件").arg(lines.size() - kShownLines);
    text += kCrLf + kCrLf + QStringLiteral("ログファイル: ") + log;
    platform::msgBox(text, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("追加情報の確認"));
}

// Also covers the window's log and close buttons, so neither can be pressed while the files are
// being made. Every call with false needs its call with true.
void SubmitTab::setButtonsEnabled(bool enabled)
{
    CmdUploadKolmDB->setEnabled(enabled);
    m_window.CmdLogKolmDB->setEnabled(enabled);
    m_window.CmdEnd->setEnabled(enabled);
}

// Works in two phases. Every refusal of the first returns before the buttons are disabled; the
// second has no return between disabling and enabling, so a new early exit there would leave the
// buttons dead.
void SubmitTab::CmdUploadKolmDB_Click()
{
    const QString memberNo = NormalizeEntryText(TxtClinicCode->text());
    TxtClinicCode->setText(memberNo);
    if (category().isEmpty()) {
        refuse(QStringLiteral("区分が指定されていません。"), QStringLiteral("未指定"));
        return;
    }
    try {
        // Zero ends the run without a further message here, as the problems found have already
        // been shown.
        if (CheckAllPatientAdd() == 0)
            return;
        if (memberNo.isEmpty()) {
            refuse(
                QStringLiteral("会員番号が指定されていません。") + kCrLf + QStringLiteral("ファイル作成はできません。"),
                QStringLiteral("未入力"));
            return;
        }
        if (!IsMemberNumber(memberNo)) {
            ShowMemberNumberError();
            return;
        }
        if (LblUploadKolmDB->text().isEmpty()) {
            refuse(QStringLiteral("提出用ファイルの元となるＤＢファイル名が指定されていません。") + kCrLf
                    + QStringLiteral("ファイル作成はできません。"),
                QStringLiteral("未指定"));
            return;
        }
    } catch (const platform::VbError &error) {
        showUploadError(error.number, error.description);
        return;
    } catch (const platform::DbError &error) {
        showUploadError(error.number, error.description);
        return;
    }

    setButtonsEnabled(false);
    // Named anew because the clock is part of the name: the one on screen may date from the load
    // of the window.
    MakeSubmitZipName();
    const QString database = LblUploadKolmDB->text();
    const QString archive = LblUploadKolmDBName->text();
    QString dbFolder;
    QString dbName;
    QString zipFolder;
    QString zipName;
    if (archive.isEmpty()) {
        refuse(QStringLiteral("実際に提出するＺＩＰファイル名が指定されていません。") + kCrLf
                + QStringLiteral("ファイル作成はできません。"),
            QStringLiteral("未指定"));
    } else if (!SplitPath(database, dbFolder, dbName) && !SplitPath(archive, zipFolder, zipName)) {
        // The working copy lies beside the database, not in the output folder, and takes its name
        // from the ZIP's. Both folders are cleared of leftovers before the copy is made, so the
        // clearing cannot take this run's files.
        const QString copy = platform::joinPath(dbFolder, SubmitCopyFileName(zipName));
        RemoveStaleSubmitFiles(dbFolder);
        RemoveStaleSubmitFiles(zipFolder);
        // The copy is read from the database through the database itself,
        // never as raw bytes of a file that may be open.
        if ((CheckFolder(zipFolder) || MakeFolder(zipFolder)) && CopyDatabase(database, copy)) {
            // Reached only when the output folder was there or could be made and the copy
            // succeeded, so the packing has both its source and its place.
            if (BuildSubmitArchive(SubmitArchiver(), archive, copy, SubmitArchivePassword()))
                platform::msgBox(QStringLiteral("ファイル作成が完了しました。"),
                    platform::vbOKOnly | platform::vbInformation, QStringLiteral("完了"));
            else
                platform::msgBox(QStringLiteral("ファイル作成ができませんでした。"),
                    platform::vbOKOnly | platform::vbInformation, QStringLiteral("エラー"));
        }
    }
    setButtonsEnabled(true);
}
