/*
 * Copies one patient's chosen examinations from the sibling database into a numbered case of this
 * program, and shows both sides before anything is written. Typing a chart number looks up the
 * sibling patient and then its dates; choosing a case reads that case into the right column. The
 * import combines lLinkPatientID, the selected dates and the chosen case, checks them, asks for
 * confirmation and reads the case again afterwards. m_shownOutNo records which case the right
 * column stands for and must be reset whenever that column is emptied. Form_Load has to run before
 * use, as it fills the case list and reveals the frame.
 */
#include "SiblingImportTab.h"

#include "ImportTabs.h"

#include "ADODBMain.h"
#include "ColorfulButton.h"
#include "Common.h"
#include "CPatient.h"
#include "DFrmImport.h"
#include "ExamUpgrade.h"
#include "Prompt.h"
#include "SiblingDatabase.h"
#include "State.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

using platform::DbError;

namespace {

// The hourglass for the length of one handler.
class BusyCursor
{
public:
    // Override cursors form a stack in Qt, so nested objects of this class unwind correctly as
    // long as constructor and destructor calls pair up.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take an entry off the stack that belongs
    // to someone else.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// QLabel guesses the format by default and would render text that looks like HTML; plain text
// shows a patient name read from a database exactly as stored.
QLabel *fixedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *valueLabel(QWidget *parent)
{
    auto *label = fixedLabel(QString(), parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

} // namespace

// Searches the window's object tree by type and by the object name set in the constructor; the two
// names must match. The result is null for a window whose tab was not built.
SiblingImportTab *siblingImportTab(DFrmImport &window)
{
    return window.findChild<SiblingImportTab *>(QStringLiteral("SiblingImportTab"));
}

SiblingImportTab::SiblingImportTab(DFrmImport &window, QWidget *page)
    : QObject(page)
    , m_window(window)
{
    // The page is the QObject parent and so deletes the tab with itself; the name is what
    // siblingImportTab searches for.
    setObjectName(QStringLiteral("SiblingImportTab"));
    build(page);
}

// Creates the widgets and connects them, but leaves the frame hidden until Form_Load has filled
// it.
void SiblingImportTab::build(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    FrmImport = new QFrame(page);
    FrmImport->setVisible(false);
    outer->addWidget(FrmImport);
    auto *main = new QHBoxLayout(FrmImport);

    // The two columns and the arrow between them.
    auto *columns = new QGridLayout;
    LblHead = fixedLabel(QStringLiteral("Dentavo からのインポート"), FrmImport);
    QFont head = LblHead->font();
    head.setBold(true);
    head.setPointSizeF(head.pointSizeF() * 1.3);
    LblHead->setFont(head);
    columns->addWidget(LblHead, 0, 0, 1, 5);
    columns->addWidget(fixedLabel(QStringLiteral("Dentavo"), FrmImport), 1, 0, 1, 2);
    columns->addWidget(fixedLabel(QStringLiteral("Kolm（本システム）"), FrmImport), 1, 3, 1, 2);

    TxtInNo = new QLineEdit(FrmImport);
    CmbOutNo = new QComboBox(FrmImport);
    columns->addWidget(fixedLabel(QStringLiteral("患者番号"), FrmImport), 2, 0);
    columns->addWidget(TxtInNo, 2, 1);
    LblArrow = fixedLabel(QString(), FrmImport);
    columns->addWidget(LblArrow, 2, 2);
    columns->addWidget(fixedLabel(QStringLiteral("患者番号"), FrmImport), 2, 3);
    columns->addWidget(CmbOutNo, 2, 4);
    const QStringList captions = {QStringLiteral("氏名"), QStringLiteral("性別"), QStringLiteral("誕生日")};
    // The sides share one layout formula: captions go to column side * 3 and values to the one
    // after it. Side 0 takes columns 0 and 1, side 1 takes 3 and 4, and column 2 stays free for
    // the arrow. The three captions land in rows 3 to 5.
    for (int side = 0; side < 2; ++side) {
        LblName[side] = valueLabel(FrmImport);
        LblSex[side] = valueLabel(FrmImport);
        LblBirth[side] = valueLabel(FrmImport);
        const std::array<QLabel *, 3> values = {LblName[side], LblSex[side], LblBirth[side]};
        for (int i = 0; i < 3; ++i) {
            columns->addWidget(fixedLabel(captions[i], FrmImport), 3 + i, side * 3);
            columns->addWidget(values[size_t(i)], 3 + i, side * 3 + 1);
        }
    }
    LstDV3 = new QListWidget(FrmImport);
    // In this mode a plain click toggles a date without touching the others, so several can be
    // picked without a modifier key. The list on the right is for reading and takes no selection.
    LstDV3->setSelectionMode(QAbstractItemView::MultiSelection);
    LstPRL = new QListWidget(FrmImport);
    LstPRL->setSelectionMode(QAbstractItemView::NoSelection);
    columns->addWidget(LstDV3, 6, 0, 1, 2);
    columns->addWidget(LstPRL, 6, 3, 1, 2);
    auto *selectButtons = new QHBoxLayout;
    CmdAllOn = new ColorfulButton(QStringLiteral("全選択"), FrmImport);
    CmdAllOff = new ColorfulButton(QStringLiteral("全選択解除"), FrmImport);
    selectButtons->addWidget(CmdAllOn);
    selectButtons->addWidget(CmdAllOff);
    columns->addLayout(selectButtons, 7, 0, 1, 2);
    auto *runButtons = new QHBoxLayout;
    CmdImport = new ColorfulButton(QStringLiteral("インポート開始"), FrmImport);
    CmdNext = new ColorfulButton(QStringLiteral("次の患者"), FrmImport);
    runButtons->addWidget(CmdImport);
    runButtons->addWidget(CmdNext);
    columns->addLayout(runButtons, 7, 3, 1, 2);
    main->addLayout(columns, 3);

    // The instructions.
    auto *notes = new QVBoxLayout;
    for (const char *line :
        {"≪インポート手順≫", "① Dentavo と ＫＯＬＭ（本システム）の患者番号を指定する。", "② Dentavo の検査日を指定する。",
            "③ 「インポート開始」 をクリックする。", "④ 別の患者のインポートは、「次の患者」 をクリックし、\n①②③を繰り返す。", "",
            "≪注意事項≫", "（１） 医院用患者番号は、Dentavo の\n患者番号で上書きされます。",
            "（２） ＫＯＬＭに同一日付のデータが存在する場合、\nＫＯＬＭの同一日付のデータを削除して、\nDentavo のデータをインポートします。"})
        notes->addWidget(fixedLabel(QString::fromUtf8(line), FrmImport));
    notes->addStretch();
    main->addLayout(notes, 2);

    // textChanged is also emitted when code changes the text, so emptying a filled box in
    // CmdNext_Click runs the lookup as typing does.
    connect(TxtInNo, &QLineEdit::textChanged, this, [this] { TxtInNo_Change(); });
    TxtInNo->installEventFilter(this);
    // activated comes from the user's choice alone. Setting the index in code does not reach
    // CmbOutNo_Click, so such code has to keep m_shownOutNo and the right column in step itself.
    connect(CmbOutNo, &QComboBox::activated, this, [this] { CmbOutNo_Click(); });
    connect(CmdAllOn, &QPushButton::clicked, this, [this] { CmdAllOn_Click(); });
    connect(CmdAllOff, &QPushButton::clicked, this, [this] { CmdAllOff_Click(); });
    connect(CmdNext, &QPushButton::clicked, this, [this] { CmdNext_Click(); });
    connect(CmdImport, &QPushButton::clicked, this, [this] { CmdImport_Click(); });
}

bool SiblingImportTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TxtInNo && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed its cursor.
        QMetaObject::invokeMethod(this, [this] { SelectAllText(TxtInNo); }, Qt::QueuedConnection);
    }
    // The event is passed on unconsumed, so the line edit still handles its own focus change.
    return QObject::eventFilter(watched, event);
}

// Brings the tab back to its starting state each time the window loads. The error flag is reset
// first, because the lookup that follows may already need to report a failure.
void SiblingImportTab::Form_Load()
{
    m_readErrorShown = false;
    TxtInNo->setText(QString());
    // An empty chart number is looked up as any other (a sibling patient may have one).
    TxtInNo_Change();
    LstDV3->clear();
    LstPRL->clear();
    CmbOutNo->clear();
    // The number is stored as item data because index and number differ: index 0 is case 1, index
    // 29 is case 30, and index 30 is case 98.
    for (int number = 1; number <= 30; ++number)
        CmbOutNo->addItem(QString::number(number), number);
    for (int number : {98, 99})
        CmbOutNo->addItem(QString::number(number), number);
    // Adding the first item to an empty combo box makes it current. Without this step case 1 would
    // count as chosen although the user picked nothing.
    CmbOutNo->setCurrentIndex(-1);
    m_shownOutNo = -1;
    clearColumns();
    LblArrow->setText(QStringLiteral("→"));
    FrmImport->setVisible(true);
}

void SiblingImportTab::reportReadError(const QString &error)
{
    if (m_readErrorShown)
        return;
    // Set before the box opens. The lookup runs on each change of the text, so an unreadable
    // database would otherwise bring up a box for each character typed.
    m_readErrorShown = true;
    platform::msgBox(QStringLiteral("Dentavo のデータを読み込めませんでした。") + QStringLiteral("\r\n\r\n") + error,
        platform::vbOKOnly | platform::vbExclamation, QStringLiteral("エラー"));
}

void SiblingImportTab::clearColumns()
{
    for (int side = 0; side < 2; ++side) {
        LblName[side]->clear();
        LblSex[side]->clear();
        LblBirth[side]->clear();
    }
}

// ---- Left column: the sibling patient --------------------------------------------------

void SiblingImportTab::TxtInNo_Change()
{
    // The order matters: the date list is read for the lLinkPatientID that this lookup sets.
    FindLinkPatient();
    ListLinkExamDates();
}

void SiblingImportTab::FindLinkPatient()
{
    // Everything is emptied before the read, so a failed lookup or an unknown number leaves -1 and
    // blank labels instead of the previous patient. CmdImport_Click refuses to start on -1.
    lLinkPatientID = -1;
    LblName[0]->clear();
    LblSex[0]->clear();
    LblBirth[0]->clear();
    SiblingPatient patient;
    try {
        // The leading :: reaches the free function; the method of the same name hides it here.
        patient = ::FindLinkPatient(TxtInNo->text());
    } catch (const DbError &error) {
        reportReadError(error.description);
        return;
    }
    if (patient.id == -1)
        return;
    lLinkPatientID = patient.id;
    LblName[0]->setText(patient.name);
    LblSex[0]->setText(SexText(patient.sex));
    LblBirth[0]->setText(BirthText(SiblingDateOf(patient.birthDay)));
}

void SiblingImportTab::ListLinkExamDates()
{
    // Cleared ahead of the early returns, so dates of an earlier patient cannot stay selectable
    // after a failed lookup or read.
    LstDV3->clear();
    if (lLinkPatientID == -1)
        return;
    QList<ExamDateEntry> dates;
    try {
        dates = ::ListLinkExamDates(lLinkPatientID);
    } catch (const DbError &error) {
        reportReadError(error.description);
        return;
    }
    for (const ExamDateEntry &entry : dates) {
        auto *item = new QListWidgetItem(ExamDateListText(entry), LstDV3);
        // Date and time are kept beside the display text. CmdImport_Click builds its entries from
        // these two roles and never parses the text.
        item->setData(Qt::UserRole, entry.date);
        item->setData(Qt::UserRole + 1, entry.time);
    }
}

void SiblingImportTab::setAllSelected(bool selected)
{
    // With no dates listed, the buttons leave the focus where it is.
    if (LstDV3->count() == 0)
        return;
    for (int i = 0; i < LstDV3->count(); ++i)
        LstDV3->item(i)->setSelected(selected);
    LstDV3->setFocus();
    LstDV3->viewport()->update();
}

void SiblingImportTab::CmdAllOn_Click()
{
    setAllSelected(true);
}

void SiblingImportTab::CmdAllOff_Click()
{
    setAllSelected(false);
}

// ---- Right column: the case of this program ---------------------------------------------

qint32 SiblingImportTab::chosenOutNo() const
{
    // Reads the number from the item data, not from the index: with index 30 current the result is
    // 98.
    return CmbOutNo->currentIndex() < 0 ? -1 : CmbOutNo->currentData().toInt();
}

void SiblingImportTab::CmbOutNo_Click()
{
    // Whenever the case chosen is not the one on show, so that an import
    // never goes into a case other than the one the user sees.
    const qint32 number = chosenOutNo();
    // activated also fires when the current item is picked again; the comparison spares a second
    // read of the case already on show.
    if (number < 0 || number == m_shownOutNo)
        return;
    showOutCase();
}

void SiblingImportTab::showOutCase()
{
    // One open of the member database for both reads.
    OpenMainDBKeep();
    // ShowOutPatient and ListOutExamDates catch the errors of their own queries, so a failed read
    // in one still lets the other run and the close below is reached.
    ShowOutPatient();
    ListOutExamDates();
    CloseMainDBAll();
}

void SiblingImportTab::ShowOutPatient()
{
    const qint32 number = chosenOutNo();
    if (number < 0)
        return;
    // gPatient lives outside this tab. Showing a case overwrites whatever patient it held.
    if (!gPatient)
        gPatient = std::make_unique<CPatient>();
    // Emptied first, so a number without a row in TPatient shows the values of a cleared buffer
    // and not those of the case shown before.
    gPatient->ClearBuffer();
    {
        MainDbWork work;
        // If the database does not open, the labels and m_shownOutNo keep their values. The number
        // then still differs from the one on show, and choosing it again repeats the read.
        if (!work.isOpen())
            return;
        try {
            auto rs = gConn->openRecordset(QStringLiteral("SELECT * FROM TPatient WHERE ID=?"), {number});
            if (!rs->eof())
                gPatient->RecSetGet(*rs);
            rs->close();
        } catch (const DbError &) {
            // A row that does not read whole shows what was read of it.
        }
    }
    // Reached for a missing or partly read row too; such a case counts as shown.
    m_shownOutNo = number;
    LblName[1]->clear();
    LblSex[1]->setText(SexText(gPatient->nSex));
    LblBirth[1]->setText(BirthText(SiblingDateOf(gPatient->szBirthDay)));
}

void SiblingImportTab::ListOutExamDates()
{
    // The old entries go first, so a failed read leaves an empty list and no message.
    LstPRL->clear();
    const qint32 number = chosenOutNo();
    if (number < 0)
        return;
    QList<ExamDateEntry> dates;
    try {
        dates = ::ListOutExamDates(number);
    } catch (const DbError &) {
        return;
    }
    for (const ExamDateEntry &entry : dates)
        LstPRL->addItem(ExamDateListText(entry));
}

// ---- Next patient and the import ------------------------------------------------------------

void SiblingImportTab::CmdNext_Click()
{
    BusyCursor busy;
    // Comes before the clearing below, because the change of text runs the lookup, which can fill
    // the left column again.
    TxtInNo->setText(QString());
    LstDV3->clear();
    LstPRL->clear();
    CmbOutNo->setCurrentIndex(-1);
    // If case 5 was on show and this kept its 5, choosing 5 for the next patient would look like
    // no change in CmbOutNo_Click and the right column would stay empty.
    m_shownOutNo = -1;
    clearColumns();
    TxtInNo->setFocus();
}

// Checks run in the order patient, case, dates, one examination a day, confirmation. Each one that
// fails returns before ImportLinkPatient is called, so nothing has been written by then.
void SiblingImportTab::CmdImport_Click()
{
    const QString inputError = QStringLiteral("入力エラー");
    if (lLinkPatientID == -1) {
        platform::msgBox(QStringLiteral("ＤＶの患者番号が指定されていません。"), platform::vbOKOnly | platform::vbExclamation,
            inputError);
        TxtInNo->setFocus();
        return;
    }
    const qint32 target = chosenOutNo();
    if (target < 0) {
        platform::msgBox(QStringLiteral("ＫＯＬＭ（本システム）の患者番号が指定されていません。"),
            platform::vbOKOnly | platform::vbExclamation, inputError);
        CmbOutNo->setFocus();
        return;
    }
    QList<ExamDateEntry> dates;
    for (int i = 0; i < LstDV3->count(); ++i) {
        if (LstDV3->item(i)->isSelected()) {
            const QListWidgetItem *item = LstDV3->item(i);
            // The middle field is passed as 0; date and time are what the list item carries.
            dates.append({item->data(Qt::UserRole).toDate(), 0, item->data(Qt::UserRole + 1).toTime()});
        }
    }
    if (dates.isEmpty()) {
        platform::msgBox(QStringLiteral("ＤＶの検査日付が指定されていません。"), platform::vbOKOnly | platform::vbExclamation,
            inputError);
        return;
    }
    // A case holds one examination a day: of a day listed by its times, one is taken.
    for (int i = 1; i < dates.size(); ++i) {
        // Neighbours alone are compared, which relies on the list keeping entries of one day
        // together. Picking 2024/05/01 at 09:00 and at 14:00 puts them side by side and stops the
        // import with that date in the message.
        if (dates.at(i).date == dates.at(i - 1).date) {
            platform::msgBox(dates.at(i).date.toString(QStringLiteral("yyyy/MM/dd")) +
                    QStringLiteral(" の検査が２つ以上選ばれています。\r\n同じ日の検査は１つだけ選んでください。"),
                platform::vbOKOnly | platform::vbExclamation, inputError);
            LstDV3->setFocus();
            return;
        }
    }
    const int answer = platform::msgBox(QStringLiteral("インポートを開始します。\r\n\r\nよろしいですか？"),
        platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton1, QStringLiteral("確認"));
    if (answer != platform::vbYes) {
        TxtInNo->setFocus();
        return;
    }
    // The right column is on the case the copy goes into.
    if (target != m_shownOutNo)
        CmbOutNo_Click();

    QString failure;
    SiblingImportNotes notes;
    {
        // The inner block ends the hourglass before the result box opens.
        BusyCursor busy;
        try {
            // UpgradeExamData is handed over as a callback, so ImportLinkPatient determines when
            // it runs.
            notes = ImportLinkPatient(lLinkPatientID, target, dates, [] { UpgradeExamData(); });
        } catch (const DbError &error) {
            failure = error.description;
        }
        // Called directly, since CmbOutNo_Click would skip a case already on show. It runs after a
        // failure as well, so the column shows what the case holds now.
        showOutCase();
    }
    if (!failure.isEmpty()) {
        platform::msgBox(QStringLiteral("インポートができませんでした。データは変更されていません。") +
                QStringLiteral("\r\n\r\n") + failure,
            platform::vbOKOnly | platform::vbCritical, QStringLiteral("エラー"));
    } else if (!notes.unreadBirthDay.isEmpty() || !notes.unknownStages.isEmpty()) {
        // Both notes can apply to one import; they are then joined with a blank line between them.
        // The import itself is complete in this branch.
        QStringList said;
        if (!notes.unreadBirthDay.isEmpty()) {
            said << QStringLiteral("Dentavo の誕生日「") + notes.unreadBirthDay
                    + QStringLiteral("」は日付として読めないため、誕生日は空欄にしました。");
        }
        if (!notes.unknownStages.isEmpty()) {
            said << QStringLiteral(
                        "Dentavo のステージ名が確認できないため、次の検査はステージなしでインポートしました。\r\n")
                    + notes.unknownStages.join(QStringLiteral("\r\n"));
        }
        platform::msgBox(QStringLiteral("インポートが完了しました。\r\n\r\n") + said.join(QStringLiteral("\r\n\r\n")),
            platform::vbOKOnly | platform::vbExclamation, QStringLiteral("完了"));
    } else {
        platform::msgBox(
            QStringLiteral("インポートが完了しました。"), platform::vbOKOnly | platform::vbInformation, QStringLiteral("完了"));
    }
    TxtInNo->setFocus();
}

// ---- Hooks ------------------------------------------------------------------------------------

void InstallSiblingImportTab()
{
    DFrmImport::TabHooks &hooks = DFrmImport::tabHooks[DFrmImport::TabSiblingImport];
    // No pointer is kept here: the page passed as parent owns the new object.
    hooks.build = [](DFrmImport &window, QWidget *page) { new SiblingImportTab(window, page); };
    hooks.load = [](DFrmImport &window) {
        // The tab is looked up through the window given, so one hook serves several windows, and a
        // window without this tab is passed over.
        if (SiblingImportTab *tab = siblingImportTab(window))
            tab->Form_Load();
    };
}
