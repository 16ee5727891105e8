// Tab 6 of the tool window: the contact data and the version-up program.

#include "ToolTabs.h"

#include "CContact.h"
#include "CImage.h"
#include "ColorfulButton.h"
#include "ContactData.h"
#include "DFrmImport.h"
#include "DVMain.h"
#include "Prompt.h"
#include "State.h"
#include "VbCompat.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

VersionUpTab::VersionUpTab(DFrmImport &window, QWidget *page)
    : QObject(page)
    , m_window(window)
{
    setObjectName(QStringLiteral("VersionUpTab"));
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(40, 30, 40, 10);
    layout->setVerticalSpacing(12);
    const QStringList captions = {
        QStringLiteral("所属医療機関名、または、医院名"), QStringLiteral("担当者名"), QStringLiteral("担当者のE-mail")};
    const QStringList names = {QStringLiteral("TxtClinic"), QStringLiteral("TxtTanto"), QStringLiteral("TxtMail")};
    std::array<QLineEdit *, 3> boxes {};
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(new QLabel(captions[i], page), i, 0);
        boxes[i] = new QLineEdit(page);
        boxes[i]->setObjectName(names[i]);
        // The table keeps up to 200 characters of each.
        boxes[i]->setMaxLength(200);
        layout->addWidget(boxes[i], i, 1);
    }
    TxtClinic = boxes[0];
    TxtTanto = boxes[1];
    TxtMail = boxes[2];
    layout->addWidget(new QLabel(QStringLiteral("※バージョンアップの案内等に使用します。"), page), 3, 1);
    CmdVersionUp = new ColorfulButton(QStringLiteral("バージョンアップの確認"), page);
    CmdVersionUp->setObjectName(QStringLiteral("CmdVersionUp"));
    CmdVersionUp->setFixedSize(260, 40);
    layout->addWidget(CmdVersionUp, 4, 1, Qt::AlignLeft);
    layout->addWidget(new QLabel(QStringLiteral("※システムを終了して、バージョンアップの確認をします。"), page), 5, 1);
    layout->addWidget(new QLabel(QStringLiteral("※インターネット接続が必要です。"), page), 6, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(7, 1);
    connect(CmdVersionUp, &QPushButton::clicked, this, &VersionUpTab::CmdVersionUp_Click);
}

VersionUpTab *VersionUpTab::of(const DFrmImport &window)
{
    return window.findChild<VersionUpTab *>(QStringLiteral("VersionUpTab"));
}

void VersionUpTab::ShowContactInfo()
{
    TxtClinic->clear();
    TxtTanto->clear();
    TxtMail->clear();
    CImage image;
    image.CheckTable();
    CContact contact;
    if (contact.Read() == CImage::StatusDone) {
        TxtClinic->setText(contact.szClinic);
        TxtTanto->setText(contact.szTanto);
        TxtMail->setText(contact.szMail);
    }
}

qint16 VersionUpTab::SaveContactInfo()
{
    CContact contact;
    contact.szClinic = TxtClinic->text();
    contact.szTanto = TxtTanto->text();
    contact.szMail = TxtMail->text();
    contact.Save();
    auto *memberBox = m_window.findChild<QLineEdit *>(QStringLiteral("TxtClinicCode"));
    const QStringList lines
        = InfoFileLines(memberBox ? memberBox->text() : QString(), contact.szClinic, contact.szTanto, contact.szMail);
    return WriteInfoFile(InfoFilePath(), lines) ? -1 : 0;
}

void VersionUpTab::CmdVersionUp_Click()
{
    SaveContactInfo();
    if (platform::vbTrim(TxtClinic->text()).isEmpty() || platform::vbTrim(TxtTanto->text()).isEmpty()
        || platform::vbTrim(TxtMail->text()).isEmpty()) {
        platform::msgBox(QStringLiteral("入力項目に空欄があります。入力してください。"),
            platform::vbOKOnly | platform::vbExclamation, QStringLiteral("未入力"));
        return;
    }
    // The program ends here: answers of the questionnaire not yet saved are
    // offered for saving first, as the close button does.
    if (!m_window.AskSaveQuestionnaire())
        return;
    if (!StartUpdater()) {
        platform::msgBox(QStringLiteral("バージョンアッププログラムを起動できませんでした。")
                + QStringLiteral("\r\n\r\n") + UpdaterProgramPath(),
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("起動エラー"));
        return;
    }
    EndProgram();
}

// The close button's question on changed questionnaire answers; false when
// the window is to stay (the save was declined at its check, or failed). A
// questionnaire that is only shown cannot have been changed: it asks nothing,
// whatever the stored texts look like.
bool DFrmImport::AskSaveQuestionnaire()
{
    // A text that its box refuses is never offered for saving.
    if (!CheckEntryBoxes())
        return false;
    if (!SSTabTool->isTabEnabled(TabPatientAdd) || !m_loaded || gnInputOK == 0)
        return true;
    // The program's end has let the shared records go: nothing is left to save into.
    if (!gPatientAdd)
        return true;
    if (PutPatientAddFromForm(0) != 1)
        return true;
    const int answer = platform::msgBox(QStringLiteral("追加情報が変更されています。保存しますか？"),
        platform::vbYesNo | platform::vbExclamation, QStringLiteral("保存確認"));
    return answer != platform::vbYes || SavePatientAdd() == 0;
}
