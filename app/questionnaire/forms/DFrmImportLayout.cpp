// The questionnaire tab: one question a row, in two columns, each question
// with its caption, its red mark when the check requires it, and its controls.

#include "DFrmImport.h"

#include "Common.h"
#include "DFrmInput.h"
#include "State.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace {

// Widths and sizes here are in pixels. Most lists keep this width, while the two jaw-position
// lists that share one row are narrowed to 210 / 2 + 20 = 125 each.
constexpr int kListWidth = 210;
constexpr int kBoxWidth = 56;
// Sixteen cells to a jaw make 16 * 15 = 240 pixels, and the midline gap of 4 brings a tooth grid
// to 244. A larger cell widens the right-hand column of questions by sixteen times the change.
constexpr int kCellSize = 15;

// Set once on the form, this font reaches the labels and controls beneath it, because child
// widgets inherit their parent's font.
QFont smallFont()
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    return font;
}

// Makes a red asterisk label. Marks that stay as built leave the name empty, while the four
// diagnosis marks kept in members are given one.
QLabel *requiredMark(QWidget *parent, const QString &name = QString())
{
    auto *mark = new QLabel(QStringLiteral("＊"), parent);
    mark->setObjectName(name);
    // The palette is a copy, so the changed text colour takes effect only once it is set back on
    // the label.
    QPalette p = mark->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    mark->setPalette(p);
    return mark;
}

// The list is returned without entries. FillMasterLists adds them later, each with its code as
// item data, and loadChoice then looks the saved code up there.
QComboBox *choiceList(const QString &name, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->setFixedWidth(kListWidth);
    list->setMaxVisibleItems(20);
    // The page is scrolled with the wheel; a list it passes keeps its answer.
    KeepWheelToFocusedList(list);
    return list;
}

// Limits the length to ten characters but not the kind of character, so nothing here keeps letters
// out of a number box.
QLineEdit *entryBox(const QString &name, QWidget *parent, int width = kBoxWidth)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFixedWidth(width);
    box->setMaxLength(10);
    return box;
}

// A row of widgets and unit labels, left-aligned.
QWidget *inRow(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QWidget *widget : widgets) {
        // Unit labels arrive without a parent and the entry boxes with the form as theirs. From
        // here the row owns both and deletes them with itself.
        widget->setParent(row);
        layout->addWidget(widget);
    }
    // The stretch at the end takes the spare width, so the widgets stay packed at the left instead
    // of spreading across the row.
    layout->addStretch();
    return row;
}

// N comes from the member array, so the array's size decides how many boxes are made, not the
// number of captions. The boxes fill the grid row by row: with 5 columns, index 7 lands in row 1,
// column 2. The pointers are written into the caller's array, where the loading code finds them by
// the same index.
template<size_t N>
QWidget *checkGroup(std::array<QCheckBox *, N> &boxes, const QStringList &captions, const QString &name,
    int columns, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    for (size_t i = 0; i < N; ++i) {
        // value() gives an empty string past the end of the captions, so a short list leaves a
        // blank box instead of reading out of range. The text is provisional in any case, since
        // FillMasterLists replaces it where TMaster has a row for the box.
        boxes[i] = new QCheckBox(captions.value(int(i)), group);
        // Object names count from 0 while the captions count from 1, so ChkChiefComplaint_0 is the
        // box captioned "1 腫脹".
        boxes[i]->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        grid->addWidget(boxes[i], int(i) / columns, int(i) % columns);
    }
    return group;
}

// Builds the 32 cells of one tooth question and stores them in the caller's grid. The index t is
// shared by gToothName, the object name and the character position in the record's flag string, so
// changing the order of the cells here would attach saved marks to other teeth.
QWidget *toothGrid(DFrmImport::ToothGrid &cells, const QString &name, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int t = 0; t < 32; ++t) {
        auto *cell = new ClickLabel(gToothName[t], group);
        cell->setObjectName(QStringLiteral("%1_%2").arg(name).arg(t));
        cell->setFixedSize(kCellSize, kCellSize);
        cell->setAlignment(Qt::AlignCenter);
        cell->setFrameShape(QFrame::Box);
        // A label does not paint its own background by default. With this on, the cell fills
        // itself with its palette's background colour behind the tooth name.
        cell->setAutoFillBackground(true);
        // Upper jaw above, lower jaw below, each 8 to 1 then 1 to 8; a wider
        // gap marks the midline.
        grid->addWidget(cell, t / 16, t % 16 + (t % 16 >= 8 ? 1 : 0));
        cells[t] = cell;
    }
    // No cell is ever placed in column 8: index 7 goes to column 7 and index 8 to column 9, and
    // the same holds for 23 and 24 in the lower row. The column would have no width without this
    // minimum.
    grid->setColumnMinimumWidth(8, 4);
    return group;
}

} // namespace

// Creates the controls and stores them in the form's members, empty of choices and answers.
// FillMasterLists and LoadPatientAdd use those members without a null check, so this has to run
// before either of them. The nesting is page, scroll area, form, then two grids side by side, and
// the order of the question calls below is the order on screen.
void DFrmImport::buildQuestionnaire(QWidget *page)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ScrPatientAdd"));
    // Lets the form follow the width of the scroll area and grow past its height when the
    // questions need it. Otherwise the form would keep its own size whatever the window's.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pageLayout->addWidget(scroll);
    auto *form = new QWidget(scroll);
    form->setFont(smallFont());
    scroll->setWidget(form);

    // Two columns of questions, each with rows of its own height.
    auto *columns = new QHBoxLayout(form);
    // Close enough that both columns fit the window across, with no question
    // cut at its right edge.
    columns->setContentsMargins(4, 4, 4, 4);
    columns->setSpacing(10);
    QGridLayout *grids[2];
    // The loop variable is a reference to the pointer, so each new grid is stored in the array. A
    // grid is made without a parent and gets its owner from addLayout.
    for (QGridLayout *&grid : grids) {
        grid = new QGridLayout;
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(3);
        columns->addLayout(grid);
    }
    // The next free row of each side. After the last question it equals the number of questions on
    // that side, which the row stretch at the end relies on.
    int rows[2] = {0, 0};
    // One question: caption, required mark, controls, in column side 0 or 1.
    auto question = [&](int side, const QString &caption, QLabel *mark, QWidget *field) {
        // The row is taken once for caption, mark and controls together, so the three stay level
        // even when a question has no mark.
        const int row = rows[side]++;
        auto *label = new QLabel(caption, form);
        label->setWordWrap(true);
        // Word wrap needs a set width to break at. Fixing it also keeps the controls of one side
        // starting at the same place however long a caption is.
        label->setFixedWidth(side == 0 ? 100 : 120);
        grids[side]->addWidget(label, row, 0, Qt::AlignTop);
        // Without a mark, column 1 of the row stays empty and the controls still go to column 2,
        // in line with the marked questions.
        if (mark)
            grids[side]->addWidget(mark, row, 1, Qt::AlignTop);
        grids[side]->addWidget(field, row, 2, Qt::AlignLeft | Qt::AlignTop);
    };
    // For marks that nothing needs to reach later. A mark that must be found again is made with
    // requiredMark directly and kept in a member.
    auto required = [&] { return requiredMark(form); };

    // The number is shown in a label because it is not an answer to enter. It stays blank until
    // LoadPatientAdd writes the record's ID.
    LblID = new QLabel(form);
    LblID->setObjectName(QStringLiteral("LblID"));
    auto *legend = requiredMark(form);
    legend->setText(QStringLiteral("＊"));
    auto *legendText = new QLabel(QStringLiteral("：必須項目"), form);
    // The label of four spaces only sets the legend apart from the number. The asterisk here
    // explains the marks further down, so the question itself is passed no mark.
    question(0, QStringLiteral("患者番号"), nullptr, inRow(form, {LblID, new QLabel(QStringLiteral("    ")), legend, legendText}));

    TxtBirthDay = entryBox(QStringLiteral("TxtBirthDay"), form, 70);
    // Replaces the ten characters allowed by entryBox, so that a year and month such as 195804
    // just fits.
    TxtBirthDay->setMaxLength(6);
    question(0, QStringLiteral("生年月"), required(), inRow(form, {TxtBirthDay, new QLabel(QStringLiteral("YYYYMM"))}));
    CmbSex = choiceList(QStringLiteral("CmbSex"), form);
    question(0, QStringLiteral("性別"), required(), CmbSex);
    question(0, QStringLiteral("主訴"), required(),
        checkGroup(ChkChiefComplaint,
            {QStringLiteral("1 腫脹"), QStringLiteral("2 動揺"), QStringLiteral("3 疼痛"), QStringLiteral("4 出血"),
                QStringLiteral("5 咬めない"), QStringLiteral("6 抜歯宣告"), QStringLiteral("7 違和感"),
                QStringLiteral("8 口臭"), QStringLiteral("9 歯肉退縮"), QStringLiteral("10 その他")},
            QStringLiteral("ChkChiefComplaint"), 5, form));
    TxtHeight = entryBox(QStringLiteral("TxtHeight"), form);
    TxtWeight = entryBox(QStringLiteral("TxtWeight"), form);
    question(0, QStringLiteral("身長・体重"), nullptr,
        inRow(form, {TxtHeight, new QLabel(QStringLiteral("cm")), TxtWeight, new QLabel(QStringLiteral("kg"))}));
    CmbSmokingHistory = choiceList(QStringLiteral("CmbSmokingHistory"), form);
    question(0, QStringLiteral("喫煙歴"), required(), CmbSmokingHistory);
    // The number a day and the years of smoking hang on the smoking history above: LoadPatientAdd
    // fills these two boxes only when an entry after the first is chosen there.
    TxtPackDay = entryBox(QStringLiteral("TxtPackDay"), form);
    question(0, QStringLiteral("1日の本数"), nullptr, TxtPackDay);
    TxtSmokingYear = entryBox(QStringLiteral("TxtSmokingYear"), form);
    question(0, QStringLiteral("喫煙年数"), nullptr, TxtSmokingYear);
    CmbMedicalHistory = choiceList(QStringLiteral("CmbMedicalHistory"), form);
    question(0, QStringLiteral("既往歴"), required(), CmbMedicalHistory);
    // These boxes belong to the medical history above and are loaded only when its chosen code is
    // 1. With two columns, odd-numbered captions stand at the left and even-numbered ones at the
    // right.
    question(0, QStringLiteral("病名"), nullptr,
        checkGroup(ChkDiseaseName,
            {QStringLiteral("1 脳梗塞"), QStringLiteral("2 心血管疾患"), QStringLiteral("3 高血圧"),
                QStringLiteral("4 脂質異常症"), QStringLiteral("5 糖尿病（HbA1c7.0%以上）"),
                QStringLiteral("6 糖尿病（HbA1c7.0%未満）"), QStringLiteral("7 ﾒﾀﾎﾞﾘｯｸｼﾝﾄﾞﾛｰﾑ"),
                QStringLiteral("8 慢性腎臓病"), QStringLiteral("9 慢性腎臓病以外の腎疾患"),
                QStringLiteral("10 脂肪肝（アルコール性、非アルコール性）"), QStringLiteral("11 脂肪肝以外の肝胆膵疾患"),
                QStringLiteral("12 産科・婦人科系疾患"), QStringLiteral("13 消化器疾患"), QStringLiteral("14 呼吸器疾患"),
                QStringLiteral("15 耳鼻咽頭疾患"), QStringLiteral("16 血液疾患"), QStringLiteral("17 悪性腫瘍"),
                QStringLiteral("18 膠原病"), QStringLiteral("19 骨粗鬆症"), QStringLiteral("20 リウマチ"),
                QStringLiteral("21 精神疾患"), QStringLiteral("22 その他")},
            QStringLiteral("ChkDiseaseName"), 2, form));
    CmbIngestion = choiceList(QStringLiteral("CmbIngestion"), form);
    question(0, QStringLiteral("服薬"), nullptr, CmbIngestion);
    // Tied to the medication list above in the same way as the diseases to the medical history:
    // code 1 there is what lets the saved boxes be loaded.
    question(0, QStringLiteral("薬名"), nullptr,
        checkGroup(ChkIngestion,
            {QStringLiteral("1 脂質異常症薬"), QStringLiteral("2 降圧薬"), QStringLiteral("3 抗血栓薬"),
                QStringLiteral("4 抗不整脈薬"), QStringLiteral("5 糖尿病治療薬"), QStringLiteral("6 骨粗鬆症薬"),
                QStringLiteral("7 抗てんかん薬"), QStringLiteral("8 抗がん剤"), QStringLiteral("9 免疫抑制薬"),
                QStringLiteral("10 消化性潰瘍治療薬"), QStringLiteral("11 抗うつ薬、抗不安薬、睡眠導入薬"),
                QStringLiteral("12 その他")},
            QStringLiteral("ChkIngestion"), 2, form));
    CmbFinalEducation = choiceList(QStringLiteral("CmbFinalEducation"), form);
    question(0, QStringLiteral("教育歴"), nullptr, CmbFinalEducation);
    CmbMedicalExamHistYear = choiceList(QStringLiteral("CmbMedicalExamHistYear"), form);
    question(0, QStringLiteral("直近1年以内の    歯科受診歴"), nullptr, CmbMedicalExamHistYear);
    CmbPeriodontalTreatment = choiceList(QStringLiteral("CmbPeriodontalTreatment"), form);
    question(0, QStringLiteral("歯周治療の既往"), nullptr, CmbPeriodontalTreatment);
    CmbPeriodontalDiseaseFamily = choiceList(QStringLiteral("CmbPeriodontalDiseaseFamily"), form);
    question(0, QStringLiteral("歯周病の家族歴"), nullptr, CmbPeriodontalDiseaseFamily);
    TxtBrushTeethDay = entryBox(QStringLiteral("TxtBrushTeethDay"), form);
    question(0, QStringLiteral("1日の歯磨き回数"), nullptr, TxtBrushTeethDay);
    CmbAuxiliaryTool = choiceList(QStringLiteral("CmbAuxiliaryTool"), form);
    question(0, QStringLiteral("補助器具の使用"), nullptr, CmbAuxiliaryTool);

    // From here the questions go to side 1, whose rows count from 0 independently of the left
    // column.
    TxtMissingToothNum = entryBox(QStringLiteral("TxtMissingToothNum"), form);
    question(1, QStringLiteral("喪失歯数（智歯を除く)"), required(), TxtMissingToothNum);
    TxtDentalCariesNum = entryBox(QStringLiteral("TxtDentalCariesNum"), form);
    question(1, QStringLiteral("未処置歯（智歯を除く)") + QStringLiteral(" (二次う蝕含む)"), nullptr, TxtDentalCariesNum);
    TxtTreatmentFinishedNum = entryBox(QStringLiteral("TxtTreatmentFinishedNum"), form);
    question(1, QStringLiteral("治療済み歯数（智歯を除く)"), nullptr, TxtTreatmentFinishedNum);
    CmbLowerPositionalRelationR = choiceList(QStringLiteral("CmbLowerPositionalRelationR"), form);
    CmbLowerPositionalRelationL = choiceList(QStringLiteral("CmbLowerPositionalRelationL"), form);
    // Overrides the width set by choiceList. At 125 pixels each, the right and left lists fit on
    // one row with their labels.
    CmbLowerPositionalRelationR->setFixedWidth(kListWidth / 2 + 20);
    CmbLowerPositionalRelationL->setFixedWidth(kListWidth / 2 + 20);
    question(1, QStringLiteral("下顎位置関係"), nullptr,
        inRow(form, {new QLabel(QStringLiteral("右")), CmbLowerPositionalRelationR, new QLabel(QStringLiteral("左")),
                        CmbLowerPositionalRelationL}));
    question(1, QStringLiteral("不正咬合"), nullptr,
        checkGroup(ChkMalocclusion,
            {QStringLiteral("1 正常咬合"), QStringLiteral("2 過蓋咬合"), QStringLiteral("3 切端咬合"),
                QStringLiteral("4 開咬"), QStringLiteral("5 反対咬合")},
            QStringLiteral("ChkMalocclusion"), 3, form));
    CmbTeethRow = choiceList(QStringLiteral("CmbTeethRow"), form);
    question(1, QStringLiteral("歯列"), nullptr, CmbTeethRow);
    CmbSideMoveRightContactNum = choiceList(QStringLiteral("CmbSideMoveRightContactNum"), form);
    question(1, QStringLiteral("側方運動時         右側の作業側誘導"), nullptr, CmbSideMoveRightContactNum);
    CmbSideMoveLeftContactNum = choiceList(QStringLiteral("CmbSideMoveLeftContactNum"), form);
    question(1, QStringLiteral("側方運動時         左側の作業側誘導"), nullptr, CmbSideMoveLeftContactNum);
    CmbFrontMoveContactNum = choiceList(QStringLiteral("CmbFrontMoveContactNum"), form);
    question(1, QStringLiteral("前方運動時の誘導"), nullptr, CmbFrontMoveContactNum);
    CmbOcclusalTrauma = choiceList(QStringLiteral("CmbOcclusalTrauma"), form);
    question(1, QStringLiteral("咬合性外傷"), nullptr, CmbOcclusalTrauma);
    // Passing the member grid lets toothGrid fill it in place. The eight tooth questions are built
    // alike, and a further one would also need a loadGrid call in LoadPatientAdd and a place in
    // the list of grids in clearQuestionnaire.
    question(1, QStringLiteral("早期接触"), nullptr, toothGrid(LblPC, QStringLiteral("LblPC"), form));
    question(1, QStringLiteral("平衡側干渉"), nullptr, toothGrid(LblBS, QStringLiteral("LblBS"), form));
    question(1, QStringLiteral("フレミタス"), nullptr, toothGrid(LblFR, QStringLiteral("LblFR"), form));
    CmbBruxism = choiceList(QStringLiteral("CmbBruxism"), form);
    question(1, QStringLiteral("ブラキシズム"), nullptr, CmbBruxism);
    CmbMouthBreathing = choiceList(QStringLiteral("CmbMouthBreathing"), form);
    question(1, QStringLiteral("口呼吸"), nullptr, CmbMouthBreathing);
    CmbFoodImpaction = choiceList(QStringLiteral("CmbFoodImpaction"), form);
    question(1, QStringLiteral("食片圧入"), nullptr, CmbFoodImpaction);
    CmbOrthodonticTreatmentHistory = choiceList(QStringLiteral("CmbOrthodonticTreatmentHistory"), form);
    question(1, QStringLiteral("矯正治療の既往"), nullptr, CmbOrthodonticTreatmentHistory);
    CmbBoneResorptionAll = choiceList(QStringLiteral("CmbBoneResorptionAll"), form);
    question(1, QStringLiteral("骨吸収 (全体の平均)"), nullptr, CmbBoneResorptionAll);
    TxtBoneResorptionMaxPer = entryBox(QStringLiteral("TxtBoneResorptionMaxPer"), form);
    question(1, QStringLiteral("保存する計画の歯の　なかで最大骨吸収"), nullptr,
        inRow(form, {TxtBoneResorptionMaxPer, new QLabel(QStringLiteral("%"))}));
    question(1, QStringLiteral("骨吸収が最大の部位"), nullptr, toothGrid(LblBR, QStringLiteral("LblBR"), form));
    CmbKolmDiagnosis = choiceList(QStringLiteral("CmbKolmDiagnosis"), form);
    question(1, QStringLiteral("診断"), required(), CmbKolmDiagnosis);
    CmbKolmDiagnosisLW = choiceList(QStringLiteral("CmbKolmDiagnosisLW"), form);
    // Made before the question call and kept in a member with an object name, unlike the marks
    // from required(), so that this mark can still be reached once the layout is built. The three
    // diagnosis questions after it do the same.
    LblKolmDiagnosisLW = requiredMark(form, QStringLiteral("LblKolmDiagnosisLW"));
    question(1, QStringLiteral("Kolm診断名 限局/広汎"), LblKolmDiagnosisLW, CmbKolmDiagnosisLW);
    CmbKolmDiagnosisCA = choiceList(QStringLiteral("CmbKolmDiagnosisCA"), form);
    LblKolmDiagnosisCA = requiredMark(form, QStringLiteral("LblKolmDiagnosisCA"));
    question(1, QStringLiteral("慢性/侵襲"), LblKolmDiagnosisCA, CmbKolmDiagnosisCA);
    CmbNewDiagnosisStage = choiceList(QStringLiteral("CmbNewDiagnosisStage"), form);
    LblNewDiagnosisStage = requiredMark(form, QStringLiteral("LblNewDiagnosisStage"));
    question(1, QStringLiteral("新分類診断名 ステージ"), LblNewDiagnosisStage, CmbNewDiagnosisStage);
    CmbNewDiagnosisGrade = choiceList(QStringLiteral("CmbNewDiagnosisGrade"), form);
    LblNewDiagnosisGrade = requiredMark(form, QStringLiteral("LblNewDiagnosisGrade"));
    question(1, QStringLiteral("グレード"), LblNewDiagnosisGrade, CmbNewDiagnosisGrade);
    CmbPerioSurgeryTreatment = choiceList(QStringLiteral("CmbPerioSurgeryTreatment"), form);
    question(1, QStringLiteral("歯周外科治療"), required(), CmbPerioSurgeryTreatment);
    question(1, QStringLiteral("切除療法"), nullptr, toothGrid(LblAT, QStringLiteral("LblAT"), form));
    question(1, QStringLiteral("組織付着療法"), nullptr, toothGrid(LblTAT, QStringLiteral("LblTAT"), form));
    question(1, QStringLiteral("歯周組織再生療法"), nullptr, toothGrid(LblPTRT, QStringLiteral("LblPTRT"), form));
    question(1, QStringLiteral("歯周形成外科"), nullptr, toothGrid(LblPPS, QStringLiteral("LblPPS"), form));

    for (int side = 0; side < 2; ++side) {
        // Spare width goes to the column of controls, not to the captions or marks.
        grids[side]->setColumnStretch(2, 1);
        // The row after the last question is empty and takes the spare height. The left side has
        // 18 questions in rows 0 to 17, so row 18 stretches there, while the longer right side
        // uses row 30. Without it the shorter column would spread its questions down the whole
        // form.
        grids[side]->setRowStretch(rows[side], 1);
    }
}
