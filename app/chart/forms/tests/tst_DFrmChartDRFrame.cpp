#include "ChartWindow.h"
#include "ChartWindowTesting.h"
#include "ColorfulButton.h"
#include "DFrmPlayWave.h"
#include "DVMain.h"
#include "EntryState.h"
#include "EntryWindowTesting.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FakeSound.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "SheetCanvas.h"
#include "SheetPicture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

using namespace platform;

namespace {

const QString kMember = QStringLiteral("123456");

// True if every pixel is plain white. A null image has no rows, so it counts as blank too.
bool isBlank(const QImage &image)
{
    // In this format each pixel is one QRgb with opaque alpha, so a scan line can be read as an
    // array and compared with qRgb directly.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

} // namespace

// Qt Test calls init and cleanup around every data row, not just around every function, so rows of
// one test don't see each other's database changes.
class tst_DFrmChartDRFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeSound> m_sound;
    std::unique_ptr<FakePrompt> m_prompt;
    // Closing the chart deletes it, and a QPointer then turns null by itself. That lets endButton
    // check for the deletion and cleanup skip a window that has gone.
    QPointer<DFrmChartDR> m_chart;
    QPointer<DFrmInput> m_entry;

    // The patient's examination rows as stored, one text a row.
    QStringList examRows(qint32 patient)
    {
        // The rows are read over a connection of their own, from the database and not from the
        // program's record objects. Ordering by ID lets two snapshots be compared as lists.
        DbConnection conn;
        conn.setConnectionString(MainConnectionString());
        conn.open();
        auto rs = conn.openRecordset(QStringLiteral("SELECT * FROM TExamData WHERE PatientID=? ORDER BY ID"), {patient});
        QStringList rows;
        for (; !rs->eof(); rs->moveNext()) {
            QStringList values;
            for (const QString &name : rs->fieldNames())
                values << rs->value(name).toString();
            rows << values.join(u'|');
        }
        return rows;
    }

    // The chart window as the program opens it for the patient number.
    DFrmChartDR *openChart(qint32 patientId)
    {
        m_chart = new DFrmChartDR;
        // With this attribute close() posts a deferred deletion, so the object lives until that
        // event is delivered.
        m_chart->setAttribute(Qt::WA_DeleteOnClose);
        m_chart->Form_Load(patientId);
        m_chart->activateWindow();
        // A window that doesn't become active gives a warning only, and the test goes on.
        if (!QTest::qWaitForWindowActive(m_chart))
            qWarning("chart window not active");
        return m_chart;
    }

    // Types the text into the case box and leaves it with Tab.
    static void typeCase(DFrmChartDR *w, const QString &text)
    {
        w->CmbOutNo->setFocus(Qt::MouseFocusReason);
        w->CmbOutNo->lineEdit()->selectAll();
        // Clearing is a separate key stroke because typing an empty text sends no keys. Without it
        // the "nothing" row would leave the old number in the box.
        QTest::keyClick(w->CmbOutNo->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(w->CmbOutNo->lineEdit(), text);
        QTest::keyClick(w->CmbOutNo->lineEdit(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    // File names of the sounds played so far, in order and without their folders.
    QStringList voices()
    {
        if (DFrmPlayWave *player = DFrmPlayWave::Loaded()) {
            // Runs the player's timer handler by hand instead of waiting, until its interval drops
            // to 0. The limit of 1000 rounds ends the loop if the interval never does.
            for (int guard = 0; player->TimerInterval() > 0 && guard < 1000; ++guard)
                player->TimerPlay_Timer();
        }
        QStringList names;
        for (const FakeSound::Played &p : m_sound->played)
            names.append(QFileInfo(p.path).fileName());
        return names;
    }

    static QStringList entryLines(const DFrmChartDR *w)
    {
        QStringList lines;
        for (int i = 0; i < w->LstEntry->count(); ++i)
            lines << w->LstEntry->item(i)->text();
        return lines;
    }

private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        InitToothNames();
        InitToothImageNames();
        InitFurcationKinds();
    }

    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        m_sound = std::make_unique<FakeSound>();
        m_prompt = std::make_unique<FakePrompt>();
        QDir(m_folder->path()).mkpath(QStringLiteral("wave"));
        // The wave folder lies beside the database template. The copy has to be in place before a
        // test presses the end button, which plays this file.
        const QDir staged(QFileInfo(QStringLiteral(KOLM_TEMPLATE_PATH)).absolutePath() + QStringLiteral("/wave"));
        const QString warp = staged.filePath(QStringLiteral("warp.wav"));
        QVERIFY(QFile::copy(warp, m_folder->file(QStringLiteral("wave/warp.wav"))));
        gVoiceOn = -1;
        placeMemberDatabase(*m_folder, kMember, QStringLiteral("Kolm-DB-") + kMember + QStringLiteral(".MDB"));

        // On failure QVERIFY returns from init, so gClinicCode is written to only once the record
        // objects were made.
        QVERIFY(charttest::makeRecordObjects());
        gClinicCode->szClinicName = QStringLiteral("1");
        gPatientId = -1;
        gFirstLoad = 0;
        gChargeId = 0;
        DFrmInput::showToolWindow = nullptr;
        DFrmInput::showChartWindow = ShowChartWindow; // as the start-up wires it
    }

    void cleanup()
    {
        setPromptHandler(m_prompt.get());
        // The list holds plain pointers taken before the first close. They stay valid through the
        // loop because closing only posts the deletion, which sendPostedEvents carries out below.
        for (QWidget *w : {static_cast<QWidget *>(m_chart), static_cast<QWidget *>(ChartWindow()),
                 static_cast<QWidget *>(m_entry)}) {
            if (w)
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Does nothing if closing has already deleted the entry window, as the pointer is null
        // then.
        delete m_entry;
        DFrmPlayWave::Unload();
        gVoiceOn = 0;
        DFrmInput::showChartWindow = nullptr;
        resetSlots();
        charttest::releaseRecordObjects();
        m_prompt.reset();
        m_sound.reset();
        m_clock.reset();
        m_folder.reset();
    }

    void opening_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("examinations");
        QTest::newRow("no patient") << -1 << QString() << 0;
        // 31 is a valid index in the case box, where it holds case 99, but it isn't a case number.
        // A load that took the number for an index would show 99 here.
        QTest::newRow("not in the list") << 31 << QString() << 0;
        QTest::newRow("sample 98") << 98 << QStringLiteral("98") << 4;
    }
    void opening()
    {
        QFETCH(int, patient);
        QFETCH(QString, shown);
        QFETCH(int, examinations);
        DFrmChartDR *w = openChart(patient);
        QCOMPARE(w->CmbOutNo->count(), 32);
        QCOMPARE(w->CmbOutNo->itemText(30), QStringLiteral("98"));
        QCOMPARE(w->CmbOutNo->itemData(31).toInt(), 99);
        QCOMPARE(w->LblOutNo->text(), shown);
        QCOMPARE(w->LstEntry->count(), examinations);
        QCOMPARE(w->SSTab1->currentIndex(), 0);
        QCOMPARE(w->SSTab1->tabText(2), QStringLiteral("   検査データ  "));
        QVERIFY(w->isEnabled());
        QVERIFY(w->TxtAppName->text().isEmpty());
        int present = 0;
        // A stage is present when nExist is -1. Each one adds 1, and the sum has to match the
        // lines in the list: 4 for case 98.
        for (const TStageData &stage : w->tStage)
            present += stage.nExist == -1;
        QCOMPARE(present, examinations);
        QCOMPARE(isBlank(w->PicDraw->image()), examinations == 0);
        // The entry window's patient is the entry window's.
        QCOMPARE(gPatientId, -1);
    }

    void typedCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("message");
        QTest::newRow("in the list") << QStringLiteral("7") << QStringLiteral("7") << false;
        // Refused input leaves case 98 loaded, so the label is expected to go back to 98. Empty
        // input does the same but without a message.
        QTest::newRow("past the list") << QStringLiteral("31") << QStringLiteral("98") << true;
        QTest::newRow("letters") << QStringLiteral("ab") << QStringLiteral("98") << true;
        QTest::newRow("nothing") << QString() << QStringLiteral("98") << false;
    }
    void typedCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, message);
        DFrmChartDR *w = openChart(98);
        typeCase(w, typed);
        QCOMPARE(w->LblOutNo->text(), shown);
        QCOMPARE(w->shownCase(), ChosenCase(shown.toInt()));
        QCOMPARE(m_prompt->shown.size(), message ? 1 : 0);
        if (message) {
            QCOMPARE(m_prompt->shown.first().text, QStringLiteral("患者番号が範囲外です。再入力してください。"));
            QCOMPARE(m_prompt->shown.first().title, QStringLiteral("範囲外エラー"));
            QCOMPARE(m_prompt->shown.first().style, int(vbCritical));
            QCOMPARE(w->LstEntry->count(), 4);
        }
    }

    // Every case load redraws the pages and the preview.
    void secondCase()
    {
        DFrmChartDR *w = openChart(98);
        const QImage first = w->PicDraw->image();
        const QStringList firstLines = entryLines(w);
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        QCOMPARE(w->LblOutNo->text(), QStringLiteral("99"));
        QCOMPARE(w->shownCase(), ChosenCase(99));
        QVERIFY(entryLines(w) != firstLines);
        QVERIFY(w->PicDraw->image() != first);
        // Case 1 has no examinations, so this shows that the list and the drawing of the case
        // before are cleared.
        pick(w->CmbOutNo, entryOf(w->CmbOutNo, 1));
        QCOMPARE(w->LstEntry->count(), 0);
        QVERIFY(isBlank(w->PicDraw->image()));
    }

    void endButton()
    {
        DFrmChartDR *w = openChart(98);
        QTest::mouseClick(w->BtnEnd, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_chart.isNull());
        // The chart is already deleted here, so the player must outlast the window that started
        // the sound.
        QCOMPARE(voices(), QStringList {QStringLiteral("warp.wav")});
    }

    void scrollBar()
    {
        DFrmChartDR *w = openChart(98);
        const int max = w->PicDraw->height() - w->PicFrame->height();
        // The surface keeps a 210 to 455 ratio to the frame's width. A frame 720 pixels wide gives
        // a surface 1560 high; with a frame height of 640 the range is 920 and both steps are 92.
        QCOMPARE(w->PicDraw->height(), int(std::lround(w->PicFrame->width() * 455.0 / 210.0)));
        QCOMPARE(w->VScrPic->maximum(), max);
        QCOMPARE(w->VScrPic->pageStep(), int(std::lround(max / 10.0)));
        QCOMPARE(w->VScrPic->singleStep(), int(std::lround(max / 10.0)));
        w->SSTab1->setCurrentIndex(2);
        QTest::keyClick(w->VScrPic, Qt::Key_PageDown);
        QCOMPARE(w->PicDraw->y(), -w->VScrPic->pageStep());
        // While the slider is held down the surface has to follow each move, not just the release.
        w->VScrPic->setSliderDown(true);
        w->VScrPic->setSliderPosition(max / 3);
        QCOMPARE(w->PicDraw->y(), -(max / 3));
        w->VScrPic->setSliderDown(false);
    }

    // The preview stacks the present stages without gaps: stages 1 and 4 at
    // 0 and 64 mm, each in a 2-pixel frame.
    void previewBlocks_data()
    {
        QTest::addColumn<int>("frameHeight");
        QTest::newRow("frame shorter than the surface") << 640;
        QTest::newRow("frame taller than the surface") << 2400;
    }
    void previewBlocks()
    {
        QFETCH(int, frameHeight);
        DFrmChartDR *w = openChart(-1);
        // The slots count from 0, so 0 and 3 are stages 1 and 4.
        w->tStage = charttest::withSlots({0, 3});
        w->PicFrame->setFixedHeight(frameHeight);
        auto canvas = std::make_unique<RecordingCanvas>();
        canvas->devicePixelsPerMm = 96.0 / 25.4;
        // At 96 pixels to 25.4 mm this area is 720 by 1560 pixels, the same 210 to 455 ratio as
        // the surface.
        canvas->area = QSizeF(190.5, 412.75);
        // The reference is taken before the canvas is moved into PicDraw. It stays usable as long
        // as PicDraw keeps that canvas.
        RecordingCanvas &recording = *canvas;
        w->PicDraw->setCanvas(std::move(canvas));
        w->DrawDataSheetView();
        QList<float> tops;
        for (const RecordingCanvas::Operation &op : recording.ofKind(RecordingCanvas::Operation::Box)) {
            // Picks the stage frames out of all recorded boxes: line width 2, starting at the left
            // edge.
            if (op.drawWidth == 2 && op.x1 == 0.0f)
                tops << op.y1;
        }
        QCOMPARE(tops, (QList<float> {0.0f, 64.0f}));
        // A frame taller than the surface would give a negative range, so the maximum stops at 0.
        QCOMPARE(w->VScrPic->maximum(), std::max(0, w->PicDraw->height() - frameHeight));
        // The drawing target is the printer again.
        QVERIFY(&gCanvas() != &recording);
    }

    // Each page with the sample case, for a person to look at.
    void screenshots()
    {
        // The tooth pictures the build draws, where the program keeps them.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("BMP")));
        const QDir pictures(QStringLiteral(KOLM_PICTURE_DIR));
        const QStringList gifs = pictures.entryList({QStringLiteral("*.gif")}, QDir::Files);
        QVERIFY(!gifs.isEmpty());
        for (const QString &name : gifs)
            QVERIFY(QFile::copy(pictures.filePath(name), m_folder->file(QStringLiteral("BMP/") + name)));
        DFrmChartDR *w = openChart(98);
        for (int page = 0; page < 3; ++page) {
            w->SSTab1->setCurrentIndex(page);
            QCoreApplication::processEvents();
            const QImage shot = w->grab().toImage();
            QVERIFY(!shot.isNull());
            if (page == 2)
                QVERIFY(!isBlank(w->PicDraw->image()));
            // The pictures go beside the test program as page 1 to page 3, counted from 1 while
            // the tab index counts from 0.
            const QString path = QCoreApplication::applicationDirPath()
                + QStringLiteral("/DFrmChartDR-page%1.png").arg(page + 1);
            QVERIFY(shot.save(path));
        }
        QCOMPARE(w->LblOutNo->text(), QStringLiteral("98"));
        QCOMPARE(w->LstEntry->count(), 4);
    }

    // With no patient chosen on the entry window the chart keeps its case.
    void chartButtonWithoutPatient()
    {
        m_entry = openEntryWindow();
        QTest::mouseClick(m_entry->CmdChartDR, Qt::LeftButton);
        DFrmChartDR *chart = ChartWindow();
        QVERIFY(chart);
        QVERIFY(chart->LblOutNo->text().isEmpty());
        QVERIFY(isBlank(chart->PicDraw->image()));
        // Loads a case on the chart alone. The second press must find the same window and leave
        // this case in it.
        pick(chart->CmbOutNo, entryOf(chart->CmbOutNo, 98));
        m_entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_entry));
        QTest::mouseClick(m_entry->CmdChartDR, Qt::LeftButton);
        QCOMPARE(ChartWindow(), chart);
        QCOMPARE(chart->LblOutNo->text(), QStringLiteral("98"));
        QCOMPARE(chart->LstEntry->count(), 4);
    }

    void chartButton_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes saves first") << int(vbYes);
        QTest::newRow("No drops the changes") << int(vbNo);
    }
    void chartButton()
    {
        QFETCH(int, answer);
        m_entry = openEntryWindow();
        pick(m_entry->CmbOutNo, entryOf(m_entry->CmbOutNo, 98));
        pick(m_entry->CmbStage, 2);
        // Drops prompts from opening and picking, so that first() below is the question raised by
        // the button.
        m_prompt->shown.clear();
        // Answers are queued before the click because the questions come up while the click is
        // being handled.
        m_prompt->answers.enqueue(answer);
        // The stage is another examination's: the save asks before taking it.
        if (answer == vbYes)
            m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(m_entry->CmdChartDR, Qt::LeftButton);
        QVERIFY(ChartWindow());
        QCOMPARE(ChartWindow()->LblOutNo->text(), QStringLiteral("98"));
        QVERIFY(!ChartWindow()->parentWidget());
        QVERIFY(!ChartWindow()->isModal());
        // The changed stage was offered for saving first.
        QVERIFY(!m_prompt->shown.isEmpty());
        QCOMPARE(m_prompt->shown.first().text, QStringLiteral("データが保存されていません。保存しますか？　　"));

        // Another case on the chart, then a save on the entry window: the
        // entry window's patient is the one stored.
        DFrmChartDR *chart = ChartWindow();
        pick(chart->CmbOutNo, entryOf(chart->CmbOutNo, 99));
        QCOMPARE(gPatientId, 98);
        // Both snapshots are taken after the button's own save, so any difference below comes from
        // the save that follows.
        const QStringList other = examRows(99);
        const QStringList own = examRows(98);
        m_entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_entry));
        pick(m_entry->CmbStage, 3);
        m_prompt->answers.enqueue(vbYes);
        QTest::mouseClick(m_entry->CmdSave, Qt::LeftButton);
        QCOMPARE(examRows(99), other);
        QVERIFY(examRows(98) != own);
        // Pressed again: the entry window's patient is loaded in the same window.
        QTest::mouseClick(m_entry->CmdChartDR, Qt::LeftButton);
        QCOMPARE(ChartWindow(), chart);
        QCOMPARE(chart->LblOutNo->text(), QStringLiteral("98"));
    }
};

// The moc output is included below because a class with Q_OBJECT defined in a source file needs
// its meta-object code compiled in that same file.
QTEST_MAIN(tst_DFrmChartDRFrame)
#include "tst_DFrmChartDRFrame.moc"
