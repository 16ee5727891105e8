/*
 * Asks for the six-digit clinic code and stores it both in the clinic-code row and in the case
 * patients. Saving narrows the text, checks it for digits and then for length, and passes it to
 * storeClinicCode, which makes both writes in one transaction. A refused entry leaves the window
 * open for another try. A finished save, whether it worked or not, and the cancel button both lead
 * through closeToEntry.
 */
#include "DFrmClinicCode.h"

#include "ADODBMain.h"
#include "Clock.h"
#include "Common.h"
#include "Prompt.h"
#include "RecordIds.h"
#include "State.h"
#include "VbCompat.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The case patients; 98 and 99 are the sample patients and keep their values.
constexpr qint32 kLastCasePatient = 30;

// The code goes into upload file names and into the patient numbers made when
// the cases are collected, so only plain digits are taken: no sign, point or
// blank that a numeric test would let through.
bool isDigitsOnly(const QString &text)
{
    // The loop below would let an empty text pass.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Full-width digits lie outside this range, so the text must be narrowed before it is
        // tested.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    // The notes are whole sentences and need to wrap; the short caption beside the input field
    // turns this off again.
    l->setWordWrap(true);
    return l;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));
    b->setMinimumHeight(34);
    b->setAutoDefault(false);
    return b;
}

} // namespace

DFrmClinicCode::DFrmClinicCode(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // The window deletes itself once closed, so it must be created with new, and a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kolm-DB"));
    auto *layout = new QVBoxLayout(this);

    auto *codeRow = new QHBoxLayout;
    Label61 = label(QStringLiteral("Label61"), QStringLiteral("病院コード"), this);
    Label61->setWordWrap(false);
    // This text is replaced by Form_Load at the end of the constructor.
    TxtClinicCode = new QLineEdit(QStringLiteral("123456"), this);
    TxtClinicCode->setObjectName(QStringLiteral("TxtClinicCode"));
    TxtClinicCode->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 14));
    TxtClinicCode->setMaximumWidth(140);
    codeRow->addWidget(Label61);
    codeRow->addWidget(TxtClinicCode);
    codeRow->addStretch();
    layout->addLayout(codeRow);
    Label67 = label(QStringLiteral("Label67"), QStringLiteral("６桁数字（３桁：施設識別コード／３桁：担当者）"), this);
    layout->addWidget(Label67);
    Label2 = label(QStringLiteral("Label2"),
        QStringLiteral("病院コードが登録されていません。病院コードを入力してください。"), this);
    layout->addWidget(Label2);
    Label63 = label(QStringLiteral("Label63"),
        QStringLiteral("※アップロードするファイルの識別と収集後の患者番号の一部として使用します。"), this);
    layout->addWidget(Label63);
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("※ツール画面の「DBアップロード」で変更可能です。"), this);
    layout->addWidget(Label1);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    layout->addWidget(Line1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdSave = button(QStringLiteral("CmdSave"), QStringLiteral("保　存"), this);
    CmdEnd = button(QStringLiteral("CmdEnd"), QStringLiteral("キャンセル"), this);
    buttons->addWidget(CmdSave);
    buttons->addWidget(CmdEnd);
    layout->addLayout(buttons);
    setTabOrder(TxtClinicCode, CmdSave);
    setTabOrder(CmdSave, CmdEnd);

    connect(CmdSave, &QPushButton::clicked, this, &DFrmClinicCode::CmdSave_Click);
    connect(CmdEnd, &QPushButton::clicked, this, &DFrmClinicCode::CmdEnd_Click);
    // findChildren returns only what exists by now, so a control added after this loop would not
    // get the Enter handling.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    resize(520, 300);
    Form_Load();
}

void DFrmClinicCode::Form_Load()
{
    CenterForm(this);
    // Without a clinic-code buffer the field starts empty.
    TxtClinicCode->setText(gClinicCode ? gClinicCode->szClinicCode : QString());
}

bool DFrmClinicCode::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next control like Tab; it never saves by itself.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the main key and Enter the one on the keypad; Qt reports them separately.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DFrmClinicCode::refuse(const QString &text, const QString &title)
{
    platform::msgBox(text, platform::vbCritical, title);
    TxtClinicCode->setFocus();
}

void DFrmClinicCode::CmdSave_Click()
{
    // Blanks go before and after narrowing, so a full-width blank is dropped too.
    const QString code = platform::vbTrim(platform::toNarrow(platform::vbTrim(TxtClinicCode->text())));
    // The field shows exactly what is checked and stored: a full-width "１２３４５６" becomes "123456".
    TxtClinicCode->setText(code);
    if (!isDigitsOnly(code)) {
        refuse(QStringLiteral("必ず、数字で入力してください。"), QStringLiteral("数字エラー"));
        return;
    }
    // Only digits are left at this point, so the size is the number of digits: "12345" passes the
    // first test and is refused here.
    if (code.size() != 6) {
        refuse(QStringLiteral("必ず、６桁で入力してください。"), QStringLiteral("桁数エラー"));
        return;
    }
    bool saved = false;
    {
        // The inner scope ends the database work before a message box waits for the user.
        MainDbWork work;
        if (!work.isOpen())
            return; // the user chose to end the program
        saved = storeClinicCode(code);
    }
    if (saved)
        platform::msgBox(QStringLiteral("病院コードを保存しました。"), platform::vbInformation, QStringLiteral("保存"));
    else
        platform::msgBox(
            QStringLiteral("病院コードを保存できませんでした。"), platform::vbCritical, QStringLiteral("保存エラー"));
    closeToEntry();
}

// Returns true only after the commit. On a false result or a DbError the shared buffer gets its
// old content back, so memory and database still agree.
bool DFrmClinicCode::storeClinicCode(const QString &code)
{
    if (!gClinicCode || !gConn)
        return false;
    // SaveClinicCode changes gClinicCode before it writes, and leaving the transaction uncommitted
    // does not undo a change in memory.
    const CClinicCode before = *gClinicCode;
    try {
        // The clinic-code row and the patients must never disagree on the code.
        platform::DbTransaction transaction(*gConn);
        if (!SaveClinicCode(code)) {
            *gClinicCode = before;
            return false;
        }
        // The values follow the order of the question marks: code, time of change, highest ID. IDs
        // that GetNextId forms with prefix 1 start at 10000000 and so are not matched.
        gConn->execute(QStringLiteral("UPDATE TPatient SET ClinicCode=?, \"UpDate\"=? WHERE ID<=?"),
            {code, platform::clock().now(), kLastCasePatient});
        // The commit stands inside the try block, so a DbError from it also restores the buffer.
        transaction.commit();
        return true;
    } catch (const platform::DbError &) {
        *gClinicCode = before;
        return false;
    }
}

void DFrmClinicCode::CmdEnd_Click()
{
    closeToEntry();
}

void DFrmClinicCode::closeToEntry()
{
    // The signal goes out before close(), because closing starts the deletion of this window.
    emit closedToEntry();
    close();
}
