/*
 * Checks what the chart window shows once stage records are put into it: mobility labels, depth
 * headings, furcation cells, summary labels and the painted pocket strips. A test makes a window,
 * fills its four stage slots or loads the sample case, calls a display method and reads the
 * widgets back. Half 0 draws slots 0 and 1, half 1 draws slots 2 and 3, and the widgets of both
 * halves lie in shared arrays, half 0 first. Several tests plant old values before drawing, so a
 * widget the code fails to refresh makes them fail.
 */
#include "ChartWindowTesting.h"

#include "FakePrompt.h"
#include "MemberDbFixture.h"
#include "StageSummary.h"
#include "ToothButton.h"

#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

using namespace platform;

namespace {

// Red, green and blue are equal in both values, so the byte order the colour helpers use cannot
// affect a comparison.
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kGrey = 0xC0C0C0;

// A furcation cell as "mode root: positions 0-5".
QString describeCell(const ToothButton &cell)
{
    // Only layer 0 of the cell is read. A cell in mode 6 with root 3 and a 4 in position 1 gives
    // "6 3: -1 4 -1 -1 -1 -1".
    QStringList data;
    for (int p = 0; p < 6; ++p)
        data << QString::number(cell.Data(0, p));
    return QStringLiteral("%1 %2: %3").arg(cell.ExamMode()).arg(cell.Root()).arg(data.join(u' '));
}

using charttest::countColor;

} // namespace

// Qt Test runs each private slot as a test and calls its _data partner first for the rows; init
// and cleanup surround every row, so no row inherits the fixture of another.
class tst_DFrmChartDR : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::ChartFixture> m_fixture;

private slots:
    void init() { m_fixture = std::make_unique<charttest::ChartFixture>(); }
    void cleanup()
    {
        // The slots are reset while the fixture still exists; only then is it released.
        resetSlots();
        m_fixture.reset();
    }

    // A value of 128 means no entry, while 0 is a real value. One empty side becomes a blank
    // beside the arrow, and two empty sides leave no arrow at all. The background follows the
    // first slot's word alone.
    void mobility_data()
    {
        QTest::addColumn<int>("half");
        QTest::addColumn<bool>("firstPresent");
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("secondPresent");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("firstWord");
        QTest::addColumn<int>("secondWord");
        QTest::addColumn<quint32>("before");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<quint32>("back");

        // Starts grey so that the row also proves the label is set back to white.
        QTest::newRow("1 then 0") << 0 << true << 1 << true << 0 << 0 << 0 << kGrey << "1→0" << kWhite;
        QTest::newRow("second stage only") << 1 << true << 128 << true << 0 << 0 << 0 << kWhite << " →0" << kWhite;
        QTest::newRow("first stage only") << 0 << true << 2 << true << 128 << 0 << 0 << kWhite << "2→ " << kWhite;
        QTest::newRow("neither") << 1 << true << 128 << true << 128 << 0 << 0 << kWhite << "" << kWhite;
        // The absent slot still holds a 1, which must not appear.
        QTest::newRow("first slot absent") << 0 << false << 1 << true << 3 << 0 << 0 << kWhite << " →3" << kWhite;
        QTest::newRow("both slots absent") << 1 << false << 1 << false << 3 << 0 << 0 << kWhite << "" << kWhite;
        QTest::newRow("missing in the first slot")
            << 0 << true << 128 << true << 128 << int(ToothMissing) << 0 << kWhite << "" << kGrey;
        // Absence hides the mobility value but not the word: the label turns grey although the
        // first slot does not exist.
        QTest::newRow("missing in the first slot, absent")
            << 1 << false << 128 << true << 1 << int(ToothMissing) << 0 << kWhite << " →1" << kGrey;
        QTest::newRow("missing in the second slot only")
            << 0 << true << 1 << true << 128 << 0 << int(ToothMissing) << kGrey << "1→ " << kWhite;
        // The pontic bit outweighs the missing bit, so the label must go from grey to white.
        QTest::newRow("pontic after a missing tooth")
            << 1 << true << 128 << true << 128 << int(ToothPontic | ToothMissing) << 0 << kGrey << "" << kWhite;
        QTest::newRow("implant") << 0 << true << 1 << true << 1 << int(ToothImplant) << 0 << kGrey << "1→1" << kWhite;
    }
    void mobility()
    {
        QFETCH(int, half);
        QFETCH(bool, firstPresent);
        QFETCH(int, first);
        QFETCH(bool, secondPresent);
        QFETCH(int, second);
        QFETCH(int, firstWord);
        QFETCH(int, secondWord);
        QFETCH(quint32, before);
        QFETCH(QString, caption);
        QFETCH(quint32, back);

        // Lower teeth begin at index 16 with 48, so 43 is 16 + 5.
        constexpr int t = 21; // tooth 43
        DFrmChartDR window;
        QLabel *label = window.LblMOB[half * 32 + t];
        // Leftover text and colour that the display call has to replace.
        label->setText(QStringLiteral("9→9"));
        DFrmChartDR::SetBackColor(label, before);
        TStageData &a = window.tStage[2 * half];
        TStageData &b = window.tStage[2 * half + 1];
        if (firstPresent)
            a = charttest::presentStage();
        if (secondPresent)
            b = charttest::presentStage();
        // Set after the records are assigned, since that assignment replaces the whole record.
        // Absent slots get their values too, to show that they are ignored.
        a.bMobility[t] = quint8(first);
        b.bMobility[t] = quint8(second);
        // Going through quint16 keeps the bit pattern of the word when it is stored in the signed
        // field.
        a.nBui[t] = qint16(quint16(firstWord));
        b.nBui[t] = qint16(quint16(secondWord));

        window.DispChartHalf(qint16(half));
        QCOMPARE(label->text(), caption);
        QCOMPARE(DFrmChartDR::BackColor(label), back);
        // The other teeth of the half carry no value: empty and white.
        QCOMPARE(window.LblMOB[half * 32 + t - 1]->text(), QString());
        QCOMPARE(DFrmChartDR::BackColor(window.LblMOB[half * 32 + t - 1]), kWhite);
    }

    // The first range ends one below g1, the second runs from g1 to one below g2, and the third is
    // open from g2. With 10 and 12 that gives 1-9, 10-11 and 12 upwards.
    void headings_data()
    {
        QTest::addColumn<int>("g1");
        QTest::addColumn<int>("g2");
        QTest::addColumn<QStringList>("headings");

        QTest::newRow("4 and 6") << 4 << 6 << QStringList {"1-3㎜", "4-5㎜", "6㎜以上"};
        QTest::newRow("3 and 5") << 3 << 5 << QStringList {"1-2㎜", "3-4㎜", "5㎜以上"};
        QTest::newRow("10 and 12") << 10 << 12 << QStringList {"1-9㎜", "10-11㎜", "12㎜以上"};
    }
    void headings()
    {
        QFETCH(int, g1);
        QFETCH(int, g2);
        QFETCH(QStringList, headings);

        // The bounds are global, not part of the window. samplePages expects 6㎜以上 again, so they
        // must not carry over into it.
        gSubExam[0]->setGradationPart(1, g1);
        gSubExam[0]->setGradationPart(2, g2);
        DFrmChartDR window;
        for (qint16 half = 0; half < 2; ++half) {
            window.DispChartHalf(half);
            QCOMPARE(
                QStringList({window.LblGPH0[half]->text(), window.LblGPH1[half]->text(), window.LblGPH2[half]->text()}),
                headings);
        }
    }

    // Half 0 takes its cells from slot 0 and falls back to slot 1; half 1 takes slot 3 and falls
    // back to slot 2. Neither borrows from the other half.
    void furcation_data()
    {
        QTest::addColumn<int>("half");
        QTest::addColumn<StageRecords>("stages");
        QTest::addColumn<QStringList>("cells"); // teeth 18, 21, 48 and 31 of the half

        using charttest::withSlots;
        // Slot k holds k + 1 at the buccal site 1 of tooth 18.
        const auto marked = [](std::initializer_list<int> slotList) {
            StageRecords stages = withSlots(slotList);
            // Sites are stored six to a tooth, so index 1 is site 1 of tooth 0. The value names
            // its slot: a 4 in the cell can only come from slot 3.
            for (int slot : slotList)
                stages[slot].bFurcation[1] = quint8(slot + 1);
            return stages;
        };
        const QString empty = QStringLiteral("6 -1: -1 -1 -1 -1 -1 -1");
        // Passing -1 describes tooth 18 without a value, since that is what an empty position
        // reads.
        const auto withTooth18 = [&](int value) {
            return QStringList {QStringLiteral("6 3: -1 %1 -1 -1 -1 -1").arg(value), empty,
                QStringLiteral("6 22: -1 -1 -1 -1 -1 -1"), empty};
        };
        QTest::newRow("half 1: latest SPT first") << 1 << marked({2, 3}) << withTooth18(4);
        QTest::newRow("half 1: move to SPT without it") << 1 << marked({2}) << withTooth18(3);
        QTest::newRow("half 0: first visit first") << 0 << marked({0, 1}) << withTooth18(1);
        QTest::newRow("half 0: end of initial therapy without it") << 0 << marked({1}) << withTooth18(2);
        QTest::newRow("half 1: no stage") << 1 << marked({0, 1}) << withTooth18(-1);

        // Sites by quadrant: 18 site 0 sits in position 2, 21 site 0 in 0,
        // 48 site 1 in 4, 31 site 4 in 1; 0 is kept, 128 empty.
        StageRecords quadrants = withSlots({0});
        // The index is tooth * 6 + site: 16 * 6 + 1 = 97 is site 1 of tooth 48. The values differ
        // from one another, so a swapped position or quadrant is noticed.
        quadrants[0].bFurcation[0 * 6 + 0] = 0;
        quadrants[0].bFurcation[8 * 6 + 0] = 3;
        quadrants[0].bFurcation[16 * 6 + 1] = 2;
        quadrants[0].bFurcation[24 * 6 + 4] = 1;
        QTest::newRow("cell positions by quadrant") << 0 << quadrants
                                                    << QStringList {"6 3: -1 -1 0 -1 -1 -1", "6 -1: 3 -1 -1 -1 -1 -1",
                                                           "6 22: -1 -1 -1 -1 2 -1", "6 -1: -1 1 -1 -1 -1 -1"};
    }
    void furcation()
    {
        QFETCH(int, half);
        QFETCH(StageRecords, stages);
        QFETCH(QStringList, cells);

        DFrmChartDR window;
        // Whatever an earlier case left in the cells.
        for (ToothButton *cell : window.Th) {
            cell->SetExamMode(3);
            cell->SetRoot(21);
            for (int p = 0; p < 6; ++p)
                cell->SetData(0, p, 7);
        }
        window.tStage = stages;
        window.DispChartHalf(qint16(half));

        QStringList got;
        // The first tooth of each quadrant in index order.
        for (int t : {0, 8, 16, 24})
            got << describeCell(*window.Th[half * 32 + t]);
        QCOMPARE(got, cells);
        for (int t = 0; t < 32; ++t) {
            QCOMPARE(window.Th[half * 32 + t]->SystemType(), 1);
            QCOMPARE(window.Th[half * 32 + t]->Root(), gFurcationKind[t]);
        }
        // The other half's cell still has the planted mode, so drawing one half leaves it alone.
        QCOMPARE(window.Th[(1 - half) * 32]->ExamMode(), 3);
    }

    // The cells of a half take the furcation row's colours (sub-examination 2).
    void toothButtonColors()
    {
        DFrmChartDR window;
        // Half 1 owns cells 32 to 63. The test sets no colours itself; the expected numbers rely
        // on the set-up made before it, and they all differ, so a wrong entry shows.
        window.SetToothButtonColors(1);
        for (int t = 0; t < 32; ++t) {
            const CellRecord &cell = window.Th[32 + t]->record();
            QCOMPARE(QList<qint32>(std::begin(cell.GradationPart), std::end(cell.GradationPart)),
                QList<qint32>({11, 12, 13}));
            QCOMPARE(QList<qint32>(std::begin(cell.Brightness), std::end(cell.Brightness)),
                QList<qint32>({0x101010, 0x202020, 0x303030, 0x404040}));
            QCOMPARE(QList<qint32>(std::begin(cell.ValueColor), std::end(cell.ValueColor)),
                QList<qint32>({0xF0, 0xF1, 0xF2, 0xF3}));
        }
        // A default record serves as the reference for half 0, which must not have been coloured.
        const CellRecord untouched;
        QCOMPARE(window.Th[0]->record().ValueColor[0], untouched.ValueColor[0]);
        QCOMPARE(window.Th[0]->record().GradationPart[2], untouched.GradationPart[2]);
    }

    // The eight labels of each slot show the stage's summary texts; an
    // absent slot empties what an earlier case left.
    void summaryLabels()
    {
        DFrmChartDR window;
        window.tStage = charttest::withSlots({2, 3});
        for (int t = 0; t < 32; ++t) {
            for (int s = 0; s < 6; ++s) {
                // Depths run through 1 to 7: tooth 0 gets 1 to 6, tooth 1 gets 2 to 7. Bleeding is
                // set on the odd sites.
                window.tStage[2].bPpd[t * 6 + s] = quint8(1 + (t + s) % 7);
                window.tStage[2].bBlood[t * 6 + s] = quint8(s % 2);
            }
        }
        // The last tooth has depths but is missing, so it must drop out: 31 teeth and 31 * 6 = 186
        // sites remain.
        window.tStage[2].nBui[31] = qint16(ToothMissing);
        window.DispChartHalf(1);
        const auto labels = [&](int slot) {
            return QStringList {window.LblDate[slot]->text(), window.LblAll[slot]->text(), window.LblPD[slot]->text(),
                window.LblBlood[slot]->text(), window.LblAve[slot]->text(), window.LblGP0[slot]->text(),
                window.LblGP1[slot]->text(), window.LblGP2[slot]->text()};
        };
        // Comparing with the summary function checks that each text reaches its own label; the
        // literals below pin down the numbers themselves.
        const StageSummaryTexts texts = DispStageSummary(window.tStage[2]);
        QCOMPARE(labels(2),
            QStringList({texts.szDate, texts.szAll, texts.szPD, texts.szBlood, texts.szAve, texts.szGP0, texts.szGP1,
                texts.szGP2}));
        QCOMPARE(labels(2).mid(0, 3), QStringList({"2023/04/10", "31", "186"}));
        // A present stage without depths still counts 32 teeth, but has 0 sites and an average
        // reduced to its unit.
        QCOMPARE(labels(3), QStringList({"2023/04/10", "32", "0", "", "㎜", "", "", ""}));

        window.tStage[3] = TStageData();
        window.DispChartHalf(1);
        QCOMPARE(labels(3), QStringList(8, QString()));
        QCOMPARE(labels(0), QStringList(8, QString()));
    }

    // Drawing runs straight through: an event waiting meanwhile (a case
    // chosen in the list, say) runs only after both halves are drawn.
    void noEventsWhileDrawing()
    {
        DFrmChartDR window;
        window.show();
        // This wait runs the event loop, so it must come before the call is queued, or it would
        // deliver that call too early.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.tStage = charttest::withSlots({0, 1, 2, 3});
        bool ran = false;
        QMetaObject::invokeMethod(
            &window, [&] { ran = true; }, Qt::QueuedConnection);
        window.DrawChartHalves();
        QVERIFY(!ran);
        // Runs the event loop until the call arrives, which proves that it really was waiting
        // during the drawing.
        QTRY_VERIFY(ran);
    }

    // Both pages of sample case 98 as a new member sees them, written to
    // DFrmChartDR.png beside the tests: every tooth in place, the depths of
    // both stages in their colours on every strip.
    void samplePages()
    {
        FakePrompt prompt;
        DFrmChartDR window;
        QVERIFY(charttest::loadSampleCase(
            m_fixture->folder, QStringLiteral(KOLM_TEMPLATE_PATH), QStringLiteral(KOLM_PICTURE_DIR), window));
        window.DrawChartHalves();

        // Indexed by slot, so half * 2 + place picks the colour of a half's first or second stage.
        const std::array<QRgb, 4> stageColor = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 0, 255)};
        for (int half = 0; half < 2; ++half) {
            // The stage that decides which teeth are drawn: the first slot for half 0, the last
            // for half 1.
            const TStageData &deciding = window.tStage[half == 0 ? 0 : 3];
            for (int k = 0; k < 4; ++k) {
                const QImage strip = window.PicPocket[half * 4 + k]->image();
                // Every tooth of the deciding stage in its column, a missing one white.
                const bool upper = k < 2;
                const bool crownAtBottom = k == 0 || k == 2;
                for (int c = 0; c < 16; ++c) {
                    const int t = upper ? c : c + 16;
                    // Measures are on a nominal 640 x 200 strip, scaled to its real size. A column
                    // is 40 wide with 4 left free on each side, so column 1 covers 44 to 76; the
                    // crown band is 35 high.
                    const QRect crown(int(strip.width() * (40.0 * c + 4) / 640),
                        crownAtBottom ? strip.height() * 165 / 200 : 0, int(strip.width() * 32.0 / 640),
                        strip.height() * 35 / 200);
                    const int drawn
                        = crown.width() * crown.height() - countColor(strip.copy(crown), qRgb(255, 255, 255));
                    // A missing tooth that is also marked as pontic or implant has a picture, so
                    // the missing bit must stand alone.
                    const bool missing
                        = (quint16(deciding.nBui[t]) & (ToothMissing | ToothPontic | ToothImplant)) == ToothMissing;
                    QVERIFY2(missing ? drawn == 0 : drawn > 50,
                        qPrintable(
                            QStringLiteral("half %1 strip %2 tooth index %3: %4").arg(half).arg(k).arg(t).arg(drawn)));
                }
                for (int place = 0; place < 2; ++place) {
                    QVERIFY2(countColor(strip, stageColor[half * 2 + place]) > 100,
                        qPrintable(QStringLiteral("strip %1 slot %2").arg(half * 4 + k).arg(half * 2 + place)));
                    // Not one pixel may carry a colour of the other half's stages.
                    QVERIFY(countColor(strip, stageColor[(1 - half) * 2 + place]) == 0);
                }
            }
        }
        QCOMPARE(window.LblDate[0]->text(), QStringLiteral("2023/04/10"));
        QCOMPARE(window.LblDate[3]->text(), QStringLiteral("2024/04/08"));
        QCOMPARE(window.LblStage[3]->text(), QStringLiteral("最新ＳＰＴ時"));
        QCOMPARE(window.LblGPH2[1]->text(), QStringLiteral("6㎜以上"));
        QVERIFY(
            std::any_of(window.LblMOB.begin(), window.LblMOB.end(), [](QLabel *l) { return !l->text().isEmpty(); }));

        // Both pages side by side.
        window.resize(window.sizeHint());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::array<QPixmap, 2> pages;
        for (int half = 0; half < 2; ++half) {
            // A page is made current before it is grabbed, as a tab page not yet shown may lack
            // its final layout.
            window.SSTab1->setCurrentIndex(half);
            pages[half] = window.PageChart[half]->grab();
        }
        QImage both(
            pages[0].width() + pages[1].width(), std::max(pages[0].height(), pages[1].height()), QImage::Format_RGB32);
        // A new QImage has undefined pixels, and the shorter page would leave some of them
        // uncovered.
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, pages[0]);
        painter.drawPixmap(pages[0].width(), 0, pages[1]);
        // Painting must be finished before the image is read and saved.
        painter.end();
        // Slot 0's colour can only come from the first page and slot 3's from the second, so both
        // were copied.
        QCOMPARE(countColor(both, stageColor[0]) > 0 && countColor(both, stageColor[3]) > 0, true);
        QVERIFY(both.save(QCoreApplication::applicationDirPath() + QStringLiteral("/DFrmChartDR.png")));
    }
};

// Supplies main with an application object. The moc output is included below because the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_MAIN(tst_DFrmChartDR)
#include "tst_DFrmChartDR.moc"
