#pragma once

#include "StageRecords.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class ChartStrip;
class LegendLine;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTabWidget;
class SheetPicture;
class ToothButton;

// The case chart window: two chart pages, each one half of the case (half 0
// the first visit and the end of initial therapy, half 1 the move to SPT and
// the latest SPT). A half is four chart strips of tooth pictures with the
// pocket-depth lines and bleeding marks of its two stages, a row of 32
// furcation cells, 32 mobility labels and a summary row per stage. The
// window's handlers are spread over several source files, one per concern;
// all of them work on the state declared here.
class DFrmChartDR : public QWidget
{
    Q_OBJECT

public:
    explicit DFrmChartDR(QWidget *parent = nullptr);
    ~DFrmChartDR() override;

    // ---- Controls ---------------------------------------------------------------
    QComboBox *CmbOutNo = nullptr; // case number, typing allowed
    QLabel *LblOutNo = nullptr; // the case number chosen
    QLabel *LblApplyNo = nullptr; // the case label of the application
    QLabel *TxtAppName = nullptr; // applicant name, left empty
    QListWidget *LstEntry = nullptr; // registered examinations of the case
    QPushButton *BtnEnd = nullptr;
    QWidget *PageData = nullptr; // the data-sheet page
    QWidget *PicFrame = nullptr; // clips PicDraw
    SheetPicture *PicDraw = nullptr;
    QScrollBar *VScrPic = nullptr;
    QTabWidget *SSTab1 = nullptr;
    std::array<QWidget *, 2> PageChart {}; // the chart page of each half

    std::array<QLabel *, 4> LblStage {}; // stage captions by slot
    std::array<LegendLine *, 4> LineChart {}; // colour samples of the slots
    // Strip half x 4 + k: k 0 upper buccal, 1 upper palatal, 2 lower lingual,
    // 3 lower buccal.
    std::array<ChartStrip *, 8> PicPocket {};
    // Cell and label of tooth index t of a half: half x 32 + t.
    std::array<ToothButton *, 64> Th {};
    std::array<QLabel *, 64> LblMOB {};
    std::array<QLabel *, 2> LblMOBH {}; // heading of a half's mobility rows
    std::array<QLabel *, 2> LblGPH0 {}; // depth-class headings by half
    std::array<QLabel *, 2> LblGPH1 {};
    std::array<QLabel *, 2> LblGPH2 {};
    // Summary row of each slot.
    std::array<QLabel *, 4> LblDate {};
    std::array<QLabel *, 4> LblAll {};
    std::array<QLabel *, 4> LblPD {};
    std::array<QLabel *, 4> LblBlood {};
    std::array<QLabel *, 4> LblAve {};
    std::array<QLabel *, 4> LblGP0 {};
    std::array<QLabel *, 4> LblGP1 {};
    std::array<QLabel *, 4> LblGP2 {};

    // The picture holders: the last crown and root pictures loaded, buccal
    // (F) and lingual (B); a null image stands for the white background.
    QImage PicHeadF;
    QImage PicRootF;
    QImage PicHeadB;
    QImage PicRootB;

    // The four stages of the case shown, slots 0-3.
    StageRecords tStage;

    // ---- Opening, closing and the case (DFrmChartDRFrame.cpp) --------------------
    // Fills the case list and, for a patient number in it, loads that case;
    // -1 or a number not in the list loads nothing.
    void Form_Load(qint32 patientId);
    // Loads and draws the case chosen in CmbOutNo, the preview included.
    void CmbOutNo_Click();
    // The typed case number: selects and loads the matching entry or reports
    // that it is out of range; empty text does nothing.
    void CmbOutNo_Validate();
    // The voice prompt, then the window closes.
    void BtnEnd_Click();
    // The case on show; none before the first load.
    ChosenCase shownCase() const { return m_case; }

    // ---- Sheet print jobs (DFrmChartDRPrint.cpp) ----------------------------------
    // Index 0-2 print on paper, 3-5 make a PDF; 0 and 3 specialist, 1 and 4
    // certified dentist, 2 and 5 certified hygienist.
    std::array<QPushButton *, 6> BtnPrintChart {};
    std::array<QPushButton *, 6> BtnPrintData {};
    // The chart sheet's job, whole.
    void BtnPrintChart_Click(qint16 index);
    // The voice prompt and the no-data test, then PrintDataSheet.
    void BtnPrintData_Click(qint16 index);
    void PrintDataSheet(qint16 index);
    // Starts the PDF save helper with its two arguments, folder and file name,
    // without waiting; tests put a recorder in its place.
    static std::function<bool(const QString &program, const QStringList &arguments)> startSaveHelper;

    // ---- Blank form (DFrmChartDRBlank.cpp) ----------------------------------------
    QPushButton *BtnBlankPrint = nullptr;
    // The society's blank form, for filling in by hand, on the printer chosen.
    // Both chart pages show the blank charts while the form prints; when the
    // job ends, however it ends, they show the case again as they did before.
    void BtnBlankPrint_Click();
    // Natural-tooth pictures over the whole of the half's four strips, whatever
    // the case's teeth; a picture that does not load ends the painting there.
    void DrawBlankToothImages(qint16 half);
    // Class headings, mobility labels "→" (grey where the half's first slot
    // misses the tooth) and furcation cells of slot 0.
    void SetBlankHalfLabels(qint16 half);
    // One blank chart block of the half on the printer, top-left corner at
    // (left, top) in millimetres, from what the window shows.
    void PrintBlankChartBlock(float left, float top, qint16 half);

    // ---- Data-sheet preview (DFrmChartDRPreview.cpp) ------------------------------
    // Sizes the surface, sets the scroll range and draws one block per
    // present stage, stacked without gaps.
    void DrawDataSheetView();
    void VScrPic_Change(int value);

    // ---- Chart pages (DFrmChartDRHalf.cpp) ---------------------------------------
    // Draws both pages from tStage: for half 0, then half 1, the tooth
    // pictures, the grid, then the half's stages, labels and cells.
    void DrawChartHalves();
    // Pocket charts, marks and summaries of the half's two slots, the class
    // headings, mobility labels and furcation cells.
    void DispChartHalf(qint16 half);
    // The furcation cells of the half take the colours of the furcation row
    // definition gSubExam(2).
    void SetToothButtonColors(qint16 half);
    // The eight summary labels of the slot.
    void DispStageSummary(qint16 slot);

    // ---- Tooth pictures (DFrmChartDRPictures.cpp) --------------------------------
    // Paints the half's four strips from the tooth-status words of its
    // deciding stage; clears them when the half has no stage.
    void DrawToothImages(qint16 half);

    // ---- Grid, pocket lines and marks (DFrmChartDRPocket.cpp) --------------------
    // The depth grid of the half's four strips; leaves width 1, solid style.
    void DrawPocketGrid(qint16 half);
    // The pocket-depth lines of one slot on its half's strips.
    void DrawPocketChart(qint16 stage);
    // The suppuration boxes and bleeding dots of one slot.
    void DrawBleedingMarks(qint16 stage);

    // ---- Printed chart block (DFrmChartDRChartSheet.cpp) ---------------------------
    // One block of the chart sheet on the printer: half 0 stages 0 and 1,
    // half 1 stages 2 and 3, from what the window shows: its captions, stage
    // colours and stage records. The mobility texts are made from the
    // records as the labels show them for the case, whatever the blank form
    // left on the labels. Every step that fails is skipped.
    void PrintChartBlock(float left, float top, qint16 half);
    // The tooth pictures of a block on the printer, at ChartGeometry, from
    // the status words; select 1 crowns, 2 roots, 3 both, per row. The first
    // picture that cannot be read or painted ends the pictures with a
    // message (DFrmChartDRChartPictures.cpp).
    void PrintToothPictures(
        const ToothStatusWords &toothStatus, qint16 select0, qint16 select1, qint16 select2, qint16 select3);
    // Paints the crowns of the half's deciding stage again on its strips and
    // the lines between chart and crowns; nothing without a stage. A picture
    // that cannot be read ends it, as a VbError (DFrmChartDRPictures.cpp).
    void DrawStageToothImages(qint16 half);

    // A label's back colour, &H00BBGGRR.
    static quint32 BackColor(const QLabel *label);
    static void SetBackColor(QLabel *label, quint32 color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildDataPage();
    void buildChartPage(int half);
    // Clears what the window shows of a case, then reads and draws the case
    // chosen; a read that fails is kept for reportLoadFailure.
    void loadChosenCase();
    // Tells the kept failure of the last load, once.
    void reportLoadFailure();
    ChosenCase m_case;
    std::optional<platform::DbError> m_loadFailure;
    ChosenCase m_failedCase; // the case whose failure was told last
    bool m_opening = false;
    bool m_inValidate = false;

    void buildSummary(int half, QWidget *page);
    void buildPrintButtons(QWidget *parent, class QGridLayout *grid);

    // The picture of a file, decoded once while the file stays as it was; a
    // null image when it is missing or does not decode.
    QImage loadPicture(const QString &path);
    struct CachedPicture
    {
        qint64 modified = 0; // nanoseconds
        qint64 size = 0;
        QImage image;
    };
    QHash<QString, CachedPicture> m_pictures;
};
