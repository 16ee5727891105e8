/*
 * Signs a member in and prepares that member's folder and database before the program goes on.
 * CmdOK_Click cleans and checks the number, derives the shared gMemberNo, gDataFolder, gDbFileName
 * and gDataSource from it, and asks before it creates a missing folder or database.
 * makeMemberDatabase works from those globals, so they have to be set first. The outcome is left
 * in gStartCancelled: false once sign-in succeeds, true through CmdCansel_Click, which closing the
 * window also reaches. The folding explanation panel is independent of this and remembers its
 * state through a marker file.
 */
#include "DFrmSplash.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "DVMain.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RecordIds.h"
#include "State.h"
#include "TextFile.h"
#include "VbCompat.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QLabel *label(const QString &text, const QString &font, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(QFont(font, 10));
    return l;
}

// Member data is personal health data: only the owner may read it.
void restrictToOwner(const QString &path, bool folder)
{
    // A folder also needs the execute bit, without which its owner could not enter it or open the
    // files inside.
    QFile::setPermissions(path, folder ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
                                       : (QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

} // namespace

bool IsMemberNumber(const QString &text)
{
    if (text.size() != 6)
        return false;
    for (const QChar c : text) {
        // Compared with the ASCII digits directly, because QChar::isDigit would also accept
        // full-width digits and those of other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void ShowMemberNumberError()
{
    platform::msgBox(QStringLiteral("会員番号を正しく入力してください。"), platform::vbExclamation, QStringLiteral("エラー"));
}

DFrmSplash::DFrmSplash(QWidget *parent)
    : QDialog(parent)
{
    // Override cursors form a stack, so this one needs the matching restoreOverrideCursor at the
    // end of the constructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(QStringLiteral("Kolm-DB"));
    const QString pgothic = QStringLiteral("ＭＳ Ｐゴシック");
    const QString gothic = QStringLiteral("ＭＳ ゴシック");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("翠嶺会 専門医・認定医・認定歯科衛生士用"), pgothic, this));
    layout->addWidget(label(QStringLiteral("歯周検査ソフト　Kolm-Chart-DB Ver.1"), pgothic, this));
    layout->addWidget(label(QStringLiteral("会員番号を入力してください。"), pgothic, this));
    TxtKolmCode = new QLineEdit(this);
    TxtKolmCode->setObjectName(QStringLiteral("TxtKolmCode"));
    TxtKolmCode->setFont(QFont(gothic, 14));
    layout->addWidget(TxtKolmCode);
    auto *buttons = new QHBoxLayout;
    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    // QDialog buttons are auto-default otherwise and would answer Enter; here Enter only moves the
    // focus, see eventFilter.
    CmdOK->setAutoDefault(false);
    CmdCansel = new QPushButton(QStringLiteral("キャンセル"), this);
    CmdCansel->setObjectName(QStringLiteral("CmdCansel"));
    CmdCansel->setAutoDefault(false);
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCansel);
    layout->addLayout(buttons);
    ChkDoc = new QCheckBox(QStringLiteral("以下の説明を閉じる"), this);
    ChkDoc->setObjectName(QStringLiteral("ChkDoc"));
    layout->addWidget(ChkDoc);
    layout->addWidget(label(QStringLiteral("※会員番号を元にデータ管理や提出ファイル作成をします。"), pgothic, this));

    explanation = new QWidget(this);
    auto *panel = new QVBoxLayout(explanation);
    panel->setContentsMargins(0, 0, 0, 0);
    const QStringList lines = {
        QStringLiteral("●会員番号ごとにフォルダを作成しデータを管理します。"),
        QStringLiteral("（例）会員番号が「123456」の場合"),
        QStringLiteral("フォルダ       ： ") + platform::joinPath(platform::programFolder(), QStringLiteral("123456")),
        QStringLiteral("データファイル ： Kolm-DB-123456.MDB"),
        QStringLiteral("※同一PCで複数人での利用が可能"),
        QStringLiteral("●提出するファイルは、デスクトップの「Kolm-DB-SAVE」フォルダに保存されます。"),
        QStringLiteral("以下の３種類が対象です。　　（区分=N、会員番号=123456、症例番号=5の場合の例）"),
        QStringLiteral("・検査データのPDFファイル　　 ： N_123456_5_D_20240814_1612.pdf"),
        QStringLiteral("・チャートデータのPDFファイル ： N_123456_5_C_20240814_1615.pdf"),
        QStringLiteral("・全データのZIPファイル 　　　： N_123456_20240814_1630_Kolm-DB.zip"),
        QStringLiteral("※区分の説明　　S：専門医、N：認定医、H：認定歯科衛生士"),
        QStringLiteral("●会員番号の修正"),
        QStringLiteral("会員番号を間違えたまま入力された場合、または、仮の会員番号で入力された場合は、"),
        QStringLiteral("「追加情報／ツール」の「データの管理」で。会員番号の変更が可能です。"),
    };
    // The font is chosen by position in the list, so adding or removing a line means adjusting the
    // indexes below.
    for (int i = 0; i < lines.size(); ++i) {
        // The example lines line their colons up in the fixed-pitch font.
        const bool fixed = i == 2 || i == 3 || i == 7 || i == 8 || i == 9;
        panel->addWidget(label(lines.at(i), fixed ? gothic : pgothic, explanation));
    }
    layout->addWidget(explanation);
    layout->addStretch();

    connect(CmdOK, &QPushButton::clicked, this, &DFrmSplash::CmdOK_Click);
    connect(CmdCansel, &QPushButton::clicked, this, &DFrmSplash::CmdCansel_Click);
    connect(ChkDoc, &QCheckBox::clicked, this, &DFrmSplash::ChkDoc_Click);
    // The search is recursive and covers the labels in the panel too. A widget created after this
    // loop would not get the Enter handling.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    TxtKolmCode->installEventFilter(this);

    resize(620, kFullHeight);
    CenterForm(this);
    platform::doEvents();
    TxtKolmCode->clear();
    applyPanel(IsDocInfoOpen() == 1);
    QApplication::restoreOverrideCursor();
}

qint16 DFrmSplash::IsDocInfoOpen()
{
    // The marker file stands for a folded panel, so a first start without the file shows the
    // explanation.
    return CheckFile(platform::appFile(QStringLiteral("\\DocInfo.txt"))) ? 0 : 1;
}

void DFrmSplash::SaveDocInfo(qint16 open)
{
    const QString marker = platform::appFile(QStringLiteral("\\DocInfo.txt"));
    if (open == 1)
        DeleteFile(marker);
    else
        platform::writeTextLines(marker, {QStringLiteral("Close")});
}

void ShowStartupDbError(const platform::DbError &error)
{
    platform::msgBox(QStringLiteral("データベースの準備でエラーが発生しました。プログラムを終了します。") + kCrLf + kCrLf
            + QLatin1Char('<') + QString::number(error.number) + QStringLiteral("> ") + error.description,
        platform::vbCritical, QStringLiteral("エラー"));
}

void DFrmSplash::applyPanel(bool open)
{
    // setChecked does not emit clicked, so ChkDoc_Click is not entered again and the marker file
    // is not rewritten from here.
    ChkDoc->setChecked(!open);
    explanation->setVisible(open);
    // Taken before the height changes, so that the window can be put back with its top edge where
    // it was.
    const int top = y();
    setFixedHeight(open ? kFullHeight : kFoldedHeight);
    move(x(), top);
}

void DFrmSplash::ChkDoc_Click()
{
    // The box already has its new state when clicked arrives: ticked means fold, which saves 0 and
    // writes the marker.
    const bool folded = ChkDoc->isChecked();
    SaveDocInfo(folded ? 0 : 1);
    applyPanel(!folded);
}

bool DFrmSplash::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control like Tab; it never presses a button.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true below swallows the key, so neither the focused control nor QDialog's
            // own Enter handling sees it.
            focusNextChild();
            return true;
        }
    }
    // The filter runs before the line edit has handled the event. Queuing the selection lets it
    // run afterwards, so the edit's own focus and mouse handling does not undo it.
    if (watched == TxtKolmCode && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(this, [this] { SelectAllText(TxtKolmCode); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void DFrmSplash::refuse(const QString &text, const QString &title)
{
    platform::msgBox(text, platform::vbExclamation, title);
    // Getting the focus back also selects the whole text through eventFilter, so the next typing
    // replaces the refused number.
    TxtKolmCode->setFocus();
}

void DFrmSplash::CmdOK_Click()
{
    // Narrowed before the trim, so that full-width blanks go with the others.
    const QString number = platform::vbTrim(platform::toNarrow(TxtKolmCode->text()));
    // The cleaned text is shown again, so the user sees what is being judged: a full-width １２３４５６
    // with a trailing blank becomes 123456.
    TxtKolmCode->setText(number);
    if (number.isEmpty()) {
        refuse(QStringLiteral("未入力です。入力してください。"), QStringLiteral("未入力"));
        return;
    }
    // This check has to stay ahead of everything below, where the number becomes part of a folder
    // path and a file name.
    if (!IsMemberNumber(number)) {
        ShowMemberNumberError();
        TxtKolmCode->setFocus();
        return;
    }
    WriteAccessLog(number);
    // Set before the folder is checked, because the checks and makeMemberDatabase read them. For
    // 123456 the file name becomes \Kolm-DB-123456.MDB. If the user then answers No, the values
    // stay until the next OK overwrites them.
    gMemberNo = number;
    gDataFolder = platform::appFile(QStringLiteral("\\") + number);
    gDbFileName = QStringLiteral("\\Kolm-DB-") + number + QStringLiteral(".MDB");
    gDataSource = platform::DbConnection::dataSourceText(platform::joinPath(gDataFolder, gDbFileName));

    // Three cases follow: no folder, where both folder and database are made after a Yes; a folder
    // without its database, where only the database is made; and both present, which goes straight
    // to accept.
    if (!CheckFolder(gDataFolder)) {
        if (platform::msgBox(QStringLiteral("新規の会員番号に対して会員番号フォルダを作成します。") + kCrLf + kCrLf +
                                 QStringLiteral("よろしいですか？"),
                             platform::vbYesNo | platform::vbExclamation, QStringLiteral("確認")) != platform::vbYes) {
            TxtKolmCode->setFocus();
            return;
        }
        if (!MakeFolder(gDataFolder)) {
            platform::msgBox(QStringLiteral("会員番号フォルダを作成できません。") + kCrLf + kCrLf +
                                 QStringLiteral("会員番号フォルダ：") + gDataFolder + kCrLf + kCrLf +
                                 QStringLiteral("プログラムを終了します。"),
                             platform::vbCritical, QStringLiteral("フォルダ作成エラー"));
            // The return after it keeps the handler from going on to the database copy should this
            // call come back.
            platform::endProcess(1);
            return;
        }
        // Done while the folder is still empty, so the database is only ever copied into a folder
        // already restricted.
        restrictToOwner(gDataFolder, true);
        if (!makeMemberDatabase())
            return;
    } else if (!CheckFile(platform::joinPath(gDataFolder, gDbFileName))) {
        // A member folder without its database is not opened as an empty one:
        // the member may have it made again from the seed.
        if (platform::msgBox(QStringLiteral("会員番号フォルダにデータファイルがありません。") + kCrLf + kCrLf +
                                 QStringLiteral("データファイル：") + platform::joinPath(gDataFolder, gDbFileName) +
                                 kCrLf + kCrLf + QStringLiteral("新しいデータファイルを作成しますか？"),
                             platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2,
                             QStringLiteral("確認")) != platform::vbYes) {
            // The second button, No, is the default of this question, so a hasty Enter ends up
            // here and creates nothing.
            TxtKolmCode->setFocus();
            return;
        }
        if (!makeMemberDatabase())
            return;
    }
    // Cleared only when folder and database are in place; the earlier returns leave the flag as it
    // was.
    gStartCancelled = false;
    accept();
}

bool DFrmSplash::makeMemberDatabase()
{
    const QString seed = platform::appFile(QStringLiteral("\\Kolm-DB.MDB"));
    const QString target = platform::joinPath(gDataFolder, gDbFileName);
    // Copying comes before the seed is renamed further down, so a failed copy leaves the seed
    // under its own name.
    if (!CopyFile(seed, target)) {
        platform::msgBox(QStringLiteral("会員番号ＤＢをコピーできません。") + kCrLf + kCrLf + QStringLiteral("会員番号ＤＢ：") +
                             gDbFileName + kCrLf + kCrLf + QStringLiteral("プログラムを終了します。"),
                         platform::vbCritical, QStringLiteral("ファイルコピーエラー"));
        platform::endProcess(1);
        return false;
    }
    restrictToOwner(target, false);
    platform::waitMs(1000);
    // The next start copies a fresh seed from the template.
    RenameFile(seed, platform::appFile(QStringLiteral("\\Kolm-DB-") +
                                       platform::clock().now().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                       QStringLiteral(".MDB")));
    // This object serves only the first save: both ways out of the block below reset it, so
    // gClinicCode is null again when the function returns.
    gClinicCode = std::make_unique<CClinicCode>();
    try {
        InitClinicCode();
        // Emptied between initialising and saving, so that the new member's record starts without
        // a clinic name.
        gClinicCode->szClinicName.clear();
        SaveClinicCode(gMemberNo);
    } catch (const platform::DbError &error) {
        gClinicCode.reset();
        CloseMainDBAll();
        ShowStartupDbError(error);
        EndProgram(1);
        // Whatever the end does, the start goes no further.
        CmdCansel_Click();
        return false;
    }
    gClinicCode.reset();
    return true;
}

void DFrmSplash::CmdCansel_Click()
{
    gStartCancelled = true;
    // Called with its class name on purpose: the overridden reject() leads back to this method, so
    // a plain reject() would recurse without end.
    QDialog::reject();
}

void DFrmSplash::reject()
{
    // Closing the window any other way counts as キャンセル.
    CmdCansel_Click();
}
