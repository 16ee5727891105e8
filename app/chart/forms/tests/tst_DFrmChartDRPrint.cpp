// The chart window's print and PDF jobs of both sheets, driven through their
// buttons on sample case 98 with the printer object recording the page.

#include "Automation.h"
#include "ChartWindowTesting.h"
#include "PrintJobTesting.h"
#include "Common.h"
#include "DFrmMessageS.h"
#include "DFrmPlayWave.h"
#include "DVMain.h"
#include "EntryState.h"
#include "EntryWindowTesting.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "ListPicks.h"
#include "MemberDbFixture.h"
#include "Printers.h"
#include "RealMessageBoxes.h"
#include "RecordingCanvas.h"
#include "VbCompat.h"
#include "testing/PdfText.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

using namespace platform;
using Op = RecordingCanvas::Operation;

namespace {

// The member number goes into gMemberNo and the database name in init(). The expected PDF names
// below spell it out as 123456, so a change here has to be carried into those strings as well.
const QString kMember = QStringLiteral("123456");
// Added on both axes when a test works out an expected position. The form number of a chart sheet,
// for instance, must end at 10 + 152 + 25 = 187.
constexpr float kM = 10.0f;

// One start of the save helper as init() records it: the path of the program and its arguments,
// the folder first and the file name second.
struct Started
{
    QString program;
    QStringList arguments;
};

} // namespace

// Before each test init() builds a program folder, a stopped clock, a scripted prompt and a
// recording printer, and cleanup() takes them down again. A test opens the window on a case,
// queues the answers to the dialogs it expects, clicks a button and then reads what the printer,
// the prompt and the save helper received. The answers must be queued before the click, because
// the job runs to its end inside it.
class tst_DFrmChartDRPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    // Stopped at 31 January 2024, 9:05, which is where the _20240131_0905 in the expected file
    // names comes from.
    std::unique_ptr<FakeClock> m_clock;
    // Dialogs take their answers from dialogScripts in the order queued, and message boxes are
    // gathered in shown. Tests that run several jobs either clear shown in between or count the
    // messages of all of them.
    std::unique_ptr<FakePrompt> m_prompt;
    // Owned here, while the program reaches it through the plain pointer given to
    // setPrinterForTests. It must be taken out there before it is destroyed.
    std::unique_ptr<RecordingCanvas> m_printer;
    // The window deletes itself when closed, so a guarded pointer is needed: it turns null instead
    // of dangling. It follows the window opened last and no earlier one.
    QPointer<DFrmChartDR> m_chart;
    // Filled by the replacement in init(), so an empty list means that no job asked for the save
    // helper.
    QList<Started> m_started;
    // The program's own way of starting the helper, kept so that cleanup() can hand it back and
    // pdfEndToEnd() can run the real helper.
    std::function<bool(const QString &, const QStringList &)> m_realStart;

    // Loads the window on the given case without a call to show(); tests that need it on the
    // screen see to that themselves. Close the previous window before opening another, since
    // cleanup() is given the last one alone.
    DFrmChartDR *openChart(qint32 patientId)
    {
        m_chart = new DFrmChartDR;
        m_chart->setAttribute(Qt::WA_DeleteOnClose);
        m_chart->Form_Load(patientId);
        return m_chart;
    }

    // The printer dialog answered with OK and the number of copies.
    void answerPrinterDialog(int copies)
    {
        // The script runs later, when the click opens the dialog, so the count is captured by
        // value: the parameter is gone by then.
        m_prompt->dialogScripts.enqueue([copies](QDialog &dialog) {
            // If a different dialog takes this script, it is declined and the job shows up as
            // cancelled, rather than being accepted by mistake.
            auto *printers = qobject_cast<PrinterDialog *>(&dialog);
            if (!printers)
                return int(QDialog::Rejected);
            printers->copiesBox()->setValue(copies);
            return int(QDialog::Accepted);
        });
    }

    // Matches the whole text, not a part of it, and keeps the order of drawing. A text drawn once
    // per page is therefore found once per copy, which the tests use to count sheets.
    QList<Op> textsNamed(const QString &text) const
    {
        QList<Op> found;
        for (const Op &op : m_printer->texts())
            if (op.text == text)
                found << op;
        return found;
    }

    // The first page has no NewPage of its own, hence the one added. A printer that recorded
    // nothing also counts as one page, so this alone does not prove that anything was printed.
    int pages() const { return m_printer->ofKind(Op::NewPage).size() + 1; }

    // A drawing and the printer's state with it, as one line.
    static QString describe(const Op &op)
    {
        // QString::number keeps six significant digits of a double, enough for positions and
        // sizes. Colours would lose digits that way (0xD0D0D0 would become 1.36849e+07), so they
        // are written as hexadecimal integers below.
        const auto n = [](double v) { return QString::number(v); };
        // Two sheets are compared through these lines, so a printer state left out here would go
        // unchecked. The quotes around the text keep an empty or blank one visible in a failure
        // message.
        return QStringList {n(op.kind), n(op.x1), n(op.y1), n(op.x2), n(op.y2), n(op.radius), n(op.mm.x()),
            n(op.mm.y()), n(op.mm.width()), n(op.mm.height()), u'"' + op.text + u'"', n(op.points.size()),
            n(op.pictureSize.width()), n(op.pictureSize.height()), n(op.mirrored), n(op.flipped),
            QString::number(op.color, 16), QString::number(op.fillColor, 16), n(op.fillStyle), op.fontName,
            n(op.fontSize), n(op.fontBold), n(op.fontTransparent), n(op.drawWidth), n(op.drawStyle), n(op.drawMode),
            n(op.scaleMode)}
            .join(u' ');
    }

    // The chart sheet's four mobility rows as printed: each cell's text, or
    // "grey" for a grey cell, by row and column.
    QStringList mobilityCells() const
    {
        QStringList cells;
        // Two halves, starting at 25 and 149, with rows 13 and 114.5 below each start: 38, 139.5,
        // 162 and 263.5. The bands of 4.5 do not overlap, so a drawing falls into one row at most.
        const float rowTops[4] = {25 + 13, 25 + 114.5f, 149 + 13, 149 + 114.5f};
        for (const Op &op : m_printer->operations) {
            for (int row = 0; row < 4; ++row) {
                // The centre decides the row, so a box may reach slightly over the band's edge.
                // The left limit keeps out whatever stands before the first cell at 44, with 0.01
                // allowed for rounding.
                const bool inRow = op.mm.center().y() > rowTops[row] && op.mm.center().y() < rowTops[row] + 4.5f
                    && op.mm.left() >= 44 - 0.01;
                // Cells are 9 wide from 44 on. A centre at 66.5 gives 22.5 / 9 = 2.5, cut to
                // column 2.
                const int column = int((op.mm.center().x() - 44) / 9);
                // Other drawings can lie in the same band, so a cell is known by the size of its
                // text or by the grey of its box. The cells come out in the order drawn, and the
                // comparison of two sheets covers that order too.
                if (inRow && op.kind == Op::Text && op.fontSize == 10.0f)
                    cells << QStringLiteral("%1/%2 %3").arg(row).arg(column).arg(op.text);
                else if (inRow && op.kind == Op::FilledBox && op.color == 0xD0D0D0)
                    cells << QStringLiteral("%1/%2 grey").arg(row).arg(column);
            }
        }
        return cells;
    }

    // An invalid variant writes nothing and deletes nothing, so the missing case relies on no
    // value being stored beforehand.
    static void setStoredMode(const QVariant &mode)
    {
        const QString key = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
        if (mode.isValid())
            RegWriteValue(
                Registry::HKEY_CURRENT_USER, key, QStringLiteral("LegacyDefaultPrinterMode"), REG_DWORD, mode);
    }

private slots:
    // Runs once, ahead of the first init(). The helper's start function has to be saved here,
    // because init() overwrites it and a later read would give the recorder.
    void initTestCase()
    {
        charttest::initPrintTables();
        m_realStart = DFrmChartDR::startSaveHelper;
    }

    // The folder comes first, since the database and the pictures are placed in it. A check that
    // fails here returns at once and leaves the steps after it undone.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        m_prompt = std::make_unique<FakePrompt>();
        m_printer = std::make_unique<RecordingCanvas>();
        setPrinterForTests(m_printer.get());
        gVoiceOn = 0;
        gMemberNo = kMember;
        // The database is placed in a new folder for every test, because several tests change rows
        // of cases 98 and 99 with UPDATE and the others count on the sample data.
        placeMemberDatabase(*m_folder, kMember, QStringLiteral("Kolm-DB-") + kMember + QStringLiteral(".MDB"));
        // The chart sheet's tooth pictures.
        QVERIFY(charttest::copyToothPictures(*m_folder, QStringLiteral(KOLM_PICTURE_DIR)));
        QVERIFY(charttest::makeRecordObjects());
        // No case stands on the entry window unless a test puts one there, as sptMark() does.
        gPatientId = -1;
        m_started.clear();
        // Returning true tells the job that the helper has started, so it goes on to print while
        // no process runs. The function captures this object and must be replaced again in
        // cleanup().
        DFrmChartDR::startSaveHelper = [this](const QString &program, const QStringList &arguments) {
            m_started.append({program, arguments});
            return true;
        };
    }

    // The order matters. Tests hand over the address of a local list of printer names, so that
    // hook is cleared first, and the printer hook before the printer goes. The window is ended
    // while prompt, clock and folder still exist, and the folder goes last because the database
    // lies in it.
    void cleanup()
    {
        setPrinterNamesForTests(nullptr);
        setPrinterForTests(nullptr);
        charttest::endPrintJobWindow(m_chart, m_realStart);
        charttest::releaseRecordObjects();
        m_printer.reset();
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // Each button: its road, the titles and forms of its category and, on
    // the PDF road, the kind letter of the file.
    void buttons_data()
    {
        QTest::addColumn<bool>("chart");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("kind");
        // The titles and forms repeat for both roads and are picked by index % 3: button 4 takes
        // entry 1, the same as button 1.
        const QStringList chartTitles
            = {"翠嶺会　専門医認定申請　症例報告　検査チャート表", "翠嶺会　認定医認定申請　症例報告　検査チャート表",
                "翠嶺会　認定歯科衛生士認定申請　症例報告　検査チャート表"};
        const QStringList dataTitles = {"翠嶺会　専門医認定申請　症例報告　検査データ表　　PISA対応版",
            "翠嶺会　認定医認定申請　症例報告　検査データ表　　PISA対応版",
            "翠嶺会　認定歯科衛生士認定申請　症例報告　検査データ表　　PISA対応版"};
        const QStringList chartForms = {"様式８－２", "様式８－２", "様式７－２"};
        const QStringList dataForms = {"様式８－１", "様式８－１", "様式７－１"};
        // Taken by the full index, not by index % 3, because the letter belongs to the PDF file
        // name. Button 4 gives N, while button 1 prints on paper and has none.
        const QStringList kinds = {"", "", "", "S", "N", "H"};
        for (int index = 0; index < 6; ++index) {
            QTest::addRow("chart %d", index)
                << true << index << chartTitles[index % 3] << chartForms[index % 3] << kinds[index];
            QTest::addRow("data %d", index)
                << false << index << dataTitles[index % 3] << dataForms[index % 3] << kinds[index];
        }
    }
    void buttons()
    {
        QFETCH(bool, chart);
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, form);
        QFETCH(QString, kind);
        DFrmChartDR *w = openChart(98);
        w->LblApplyNo->setText(QStringLiteral("A-1"));
        // Buttons 0 to 2 print on paper and 3 to 5 as PDF. Just the paper road opens the printer
        // dialog, so an answer is queued for that road and no unused script is left on the other.
        const bool pdf = index >= 3;
        const QString printerBefore = defaultPrinterName();
        if (!pdf)
            answerPrinterDialog(1);
        QTest::mouseClick((chart ? w->BtnPrintChart : w->BtnPrintData)[index], Qt::LeftButton);

        QCOMPARE(textsNamed(title).size(), 1);
        // value(0) yields an empty operation when the form number was not drawn, so the test fails
        // on the font name instead of reading past the end of the list.
        const Op formText = textsNamed(form).value(0);
        QCOMPARE(formText.fontName, QStringLiteral("ＭＳ 明朝"));
        // The text is set flush right, so its right edge is checked and not its start, which
        // depends on the width of the text. The edge is 187 on the chart sheet and 197 on the data
        // sheet.
        QVERIFY(qAbs(formText.x1 + formText.mm.width() - (kM + (chart ? 152 : 162) + 25)) < 0.01);
        // The label goes onto the page in wide characters, while the file name further down keeps
        // A-1 as typed.
        QCOMPARE(textsNamed(QStringLiteral("症例番号 Ａ－１")).size(), 1);
        // Nothing may be drawn or set up as an operation once the document has been ended.
        QCOMPARE(m_printer->operations.last().kind, Op::EndDoc);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->shown[0].text, QStringLiteral("プリンタへの出力が完了しました。　　"));
        QCOMPARE(m_prompt->shown[0].title, QStringLiteral("完了"));
        QCOMPARE(m_prompt->shown[0].icon(), int(vbInformation));
        QVERIFY(!QApplication::overrideCursor());
        // The title must be the usual one after the job: the application's name, or Kolm-DB when
        // it has none, as may be the case in a test program.
        QCOMPARE(appTitle(),
            QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Kolm-DB")
                                                          : QCoreApplication::applicationName());
        if (!pdf) {
            QVERIFY(m_started.isEmpty());
            return;
        }
        QCOMPARE(m_started.size(), 1);
        // The program is looked for in the program folder, which is why pdfEndToEnd() copies the
        // real helper there.
        QCOMPARE(m_started[0].program, m_folder->file(QStringLiteral("BrenloSetPDF")));
        // For button 4 of the data sheet this gives N_123456_A-1_D_20240131_0905.pdf, with C in
        // place of D for the chart sheet.
        QCOMPARE(m_started[0].arguments,
            (QStringList {m_folder->desktop() + QStringLiteral("/Kolm-DB-SAVE"),
                kind + QStringLiteral("_123456_A-1_") + (chart ? "C" : "D") + QStringLiteral("_20240131_0905.pdf")}));
        // The PDF printer for this run only: the default printer stays.
        QCOMPARE(m_printer->deviceName(), kPdfPrinterName);
        QCOMPARE(defaultPrinterName(), printerBefore);
        // The blank that opens the save dialog comes first.
        QCOMPARE(m_printer->texts().first().text, QStringLiteral(" "));
    }

    // The case label in the file name: from the case box when the label is
    // blank, never a path, a name Windows takes too, and short enough for
    // the file system with the printer's partial suffix added; the page keeps
    // the label as it stands.
    void fileNames_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("page");
        QTest::newRow("label") << "A-1"
                               << "N_123456_A-1_D_20240131_0905.pdf"
                               << "症例番号 Ａ－１";
        QTest::newRow("empty: the case number") << ""
                                                << "N_123456_98_D_20240131_0905.pdf"
                                                << "症例番号 ９８";
        QTest::newRow("blanks: the case number") << "   "
                                                 << "N_123456_98_D_20240131_0905.pdf"
                                                 << "症例番号 ９８";
        // The blanks at the ends are dropped from the name and the one inside stays. On the page
        // all three remain, widened like the letters.
        QTest::newRow("trimmed in the file only") << " B 2 "
                                                  << "N_123456_B 2_D_20240131_0905.pdf"
                                                  << "症例番号 　Ｂ　２　";
        // The leading dots fall away and the separators become wide characters, so the label can
        // no longer name another folder. The page keeps the dots.
        QTest::newRow("separators and dots") << "../x/y\\z"
                                             << "N_123456_／x／y￥z_D_20240131_0905.pdf"
                                             << "症例番号 ．．／ｘ／ｙ￥ｚ";
        // The apostrophe and the tab are left out of the name and the double quotes are widened.
        // On the page the apostrophe is widened and the tab stays.
        QTest::newRow("quotes and controls")
            << "\"a'\tb\""
            << "N_123456_＂ab＂_D_20240131_0905.pdf" << QString("症例番号 ＂ａ＇\tｂ＂");
        QTest::newRow("colon and bar") << "x:y|z"
                                       << "N_123456_x：y｜z_D_20240131_0905.pdf"
                                       << "症例番号 ｘ：ｙ｜ｚ";
        QTest::newRow("wildcards") << "A*1?"
                                   << "N_123456_A＊1？_D_20240131_0905.pdf"
                                   << "症例番号 Ａ＊１？";
        QTest::newRow("angle brackets") << "<b>"
                                        << "N_123456_＜b＞_D_20240131_0905.pdf"
                                        << "症例番号 ＜ｂ＞";
        // 9 bytes before the label and 20 after it leave 210 of the 239 that
        // the 255 of the file system keep beside a partial suffix of 16.
        QTest::newRow("long label: cut by whole characters")
            << QString(200, QChar(u'症'))
            << QStringLiteral("N_123456_") + QString(70, QChar(u'症')) + QStringLiteral("_D_20240131_0905.pdf")
            << QStringLiteral("症例番号 ") + QString(200, QChar(u'症'));
        // One face is 4 bytes in UTF-8 and two QChars. 210 / 4 leaves 52 whole faces, 208 bytes; a
        // cut by bytes or by QChars could split the 53rd.
        const QString face = QStringLiteral("😀");
        QTest::newRow("long label: no character split")
            << face.repeated(100)
            << QStringLiteral("N_123456_") + face.repeated(52) + QStringLiteral("_D_20240131_0905.pdf")
            << QStringLiteral("症例番号 ") + face.repeated(100);
    }
    void fileNames()
    {
        QFETCH(QString, label);
        QFETCH(QString, file);
        QFETCH(QString, page);
        DFrmChartDR *w = openChart(98);
        w->LblApplyNo->setText(label);
        // The PDF printer is already the current one here, so these rows test the naming and not
        // the change of printer.
        m_printer->setDeviceName(kPdfPrinterName);
        QTest::mouseClick(w->BtnPrintData[4], Qt::LeftButton);
        QCOMPARE(m_started.size(), 1);
        // Button 4 of the data sheet explains the N and the D in every expected name.
        QCOMPARE(m_started[0].arguments.value(1), file);
        QCOMPARE(textsNamed(page).size(), 1);
        // The file system takes the name while the file is written, and after.
        for (const QString &name : {file + QStringLiteral(".0123456789.part"), file}) {
            // The suffix tried here is 16 bytes long. With the long label of three-byte characters
            // the name has 239 bytes, so the two together reach the limit of 255 exactly.
            QFile made(m_folder->file(name));
            QVERIFY2(made.open(QIODevice::WriteOnly), qPrintable(made.errorString()));
            made.close();
            // Removing the file also shows that the name created is the name asked for, and it
            // clears the folder for the next one.
            QVERIFY(made.remove());
        }
    }

    // No stage, or no PDF printer: a message and nothing else.
    void refusedRoads_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<bool>("pdfPrinter");
        QTest::addColumn<bool>("chart");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("switchFails");
        const QString noData = QStringLiteral("印刷対象のデータがありません。");
        const QString noPdf
            = QStringLiteral("「Microsoft Print to PDF」が見つかりません。\r\n\r\nＰＤＦ出力できません。");
        const QString failed = QStringLiteral("プリンタへの出力ができませんでした。");
        // Case 1 stands for a case without a stage to print. The PDF printer is present in these
        // rows, so the lack of data alone can stop the job.
        QTest::newRow("no data, chart") << 1 << true << true << noData << "確認" << false;
        QTest::newRow("no data, data sheet") << 1 << true << false << noData << "確認" << false;
        QTest::newRow("no PDF printer, chart") << 98 << false << true << noPdf << "エラー" << false;
        QTest::newRow("no PDF printer, data sheet") << 98 << false << false << noPdf << "エラー" << false;
        // Here the PDF printer is in the list of names but refuses to become the current printer,
        // which has to end as a failed job and not as a missing printer.
        QTest::newRow("PDF printer not had, chart") << 98 << true << true << failed << "エラー" << true;
        QTest::newRow("PDF printer not had, data sheet") << 98 << true << false << failed << "エラー" << true;
    }
    void refusedRoads()
    {
        QFETCH(int, patient);
        QFETCH(bool, pdfPrinter);
        QFETCH(bool, chart);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(bool, switchFails);
        // The list is declared outside the condition because the hook is given its address and
        // reads it during the click.
        const QStringList printers = {QStringLiteral("Office Laser")};
        if (!pdfPrinter)
            setPrinterNamesForTests(&printers);
        // A stored 0 is what the PDF road turns into 1, as printerMode() shows. Starting from 0
        // therefore reveals a road that changes the setting before it gives up.
        setStoredMode(0);
        const QString printerBefore = defaultPrinterName();
        DFrmChartDR *w = openChart(patient);
        // Drops what was recorded while the window opened, so the empty list checked below speaks
        // of the click alone.
        m_printer->clear();
        m_printer->setDeviceName(QStringLiteral("Office Laser"));
        // Added after the test's own setDeviceName(), so that the refusal meets the change of
        // printer made by the job.
        if (switchFails)
            m_printer->refused << QStringLiteral("Device");
        QTest::mouseClick((chart ? w->BtnPrintChart : w->BtnPrintData)[4], Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->shown[0].text, message);
        QCOMPARE(m_prompt->shown[0].title, title);
        // Not even the blank that opens the save dialog may have been sent.
        QVERIFY(m_printer->operations.isEmpty());
        QCOMPARE(m_printer->deviceName(), QStringLiteral("Office Laser"));
        QVERIFY(m_started.isEmpty());
        QCOMPARE(GetLegacyDefaultPrinterMode(), 0);
        QCOMPARE(defaultPrinterName(), printerBefore);
        QVERIFY(!DFrmMessageS::current());
        QVERIFY(!QApplication::overrideCursor());
        // The folder for the PDF files must not be created by a job that never gets as far as a
        // file.
        QVERIFY(!QDir(m_folder->desktop() + QStringLiteral("/Kolm-DB-SAVE")).exists());
    }

    // The job's boxes through the program's own, a Space typed on the box
    // and on the window behind it: neither the notice 完了 nor a warning
    // takes it, each stays until Enter, and the space presses no button of
    // the window once the box is gone: one job, one box.
    void spaceOnTheJobsBox_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("index"); // of the chart sheet's buttons
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QStringList>("windows"); // modal windows before the box
        const QString done = QStringLiteral("プリンタへの出力が完了しました。　　");
        QTest::newRow("PDF, 完了") << 98 << 3 << done << true << 1 << QStringList();
        // The paper road shows the printer dialog before the notice, so its title is expected
        // first. The row without data below expects no such window, which fixes the order: the
        // data is checked before the dialog opens.
        QTest::newRow("printer, 完了") << 98 << 0 << done << true << 1 << QStringList {QStringLiteral("印刷")};
        QTest::newRow("PDF, no data") << 1 << 3 << QStringLiteral("印刷対象のデータがありません。") << false << 0
                                      << QStringList();
        QTest::newRow("printer, no data")
            << 1 << 0 << QStringLiteral("印刷対象のデータがありません。") << false << 0 << QStringList();
    }
    void spaceOnTheJobsBox()
    {
        QFETCH(int, patient);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(int, jobs);
        QFETCH(QStringList, windows);
        const QString title = QStringLiteral("翠嶺会　専門医認定申請　症例報告　検査チャート表");
        DFrmChartDR *w = openChart(patient);
        // Keys typed by the test need an active window, both for the box and for the window behind
        // it.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        m_printer->clear();
        QWindow *window = w->windowHandle();
        // These are the program's real boxes, not the answers of the fake prompt, because the
        // handling of keys is the thing tested.
        RealMessageBoxes hand;
        // The acts are used up in order, one for each modal window. The printer dialog needs its
        // own act ahead of the one for the message box.
        if (!windows.isEmpty())
            hand.acts << [&hand](QDialog *printers) { hand.click(printers, vbOK); };
        // Noted inside the act and checked after the click, because a failed QVERIFY in a lambda
        // would leave the lambda and not the test.
        bool upAfterSpace = false;
        bool goneAfterEnter = false;
        // The space goes to the box and to the window behind it, then pending events are settled
        // before the box is looked at. Enter is typed just when the box is still up; otherwise it
        // has gone already and must not be touched.
        hand.acts << [&](QDialog *box) {
            hand.key(box, Qt::Key_Space);
            hand.key(window, Qt::Key_Space);
            RealMessageBoxes::settle();
            upAfterSpace = box->isVisible() && RealMessageBoxes::onTop(box);
            if (upAfterSpace) {
                hand.key(box, Qt::Key_Return);
                goneAfterEnter = !box->isVisible();
            }
        };
        hand.clickOn(w->BtnPrintChart[index]);
        // Comes before the checks, so that a space held back for the window has its chance to
        // press the button. A second job would then show in the counts below.
        RealMessageBoxes::letKeptKeysGo();

        QCOMPARE(hand.windows, windows);
        QCOMPARE(hand.shown.size(), 1);
        QCOMPARE(hand.shown.first().text, text);
        QCOMPARE(hand.shown.first().answer, int(vbOK));
        // The space answers neither a notice nor a warning: each waits for
        // the user's Enter.
        QVERIFY(upAfterSpace);
        QVERIFY(goneAfterEnter);
        QCOMPARE(hand.shown.first().by, QStringLiteral("Return"));
        QCOMPARE(hand.unscripted, 0);
        // The title is drawn once per sheet, so a job started by the stray space would raise this
        // from 1 to 2, or from 0 to 1 in the rows without data.
        QCOMPARE(textsNamed(title).size(), jobs);
        QCOMPARE(m_started.size(), index >= 3 ? jobs : 0);
        QVERIFY(m_chart && m_chart->isVisible());
    }

    // Stages 3 and 4 alone keep their slots; two copies give two pages.
    void slotsAndCopies()
    {
        DFrmChartDR *w = openChart(98);
        // Emptied in the loaded window, not in the database, so the data sheet is printed from
        // these records as they now stand.
        w->tStage[0].Reset();
        w->tStage[1].Reset();
        answerPrinterDialog(2);
        QTest::mouseClick(w->BtnPrintData[1], Qt::LeftButton);
        QCOMPARE(pages(), 2);
        // The copies are made as pages of the job itself. The printer's own count must stay at 1,
        // or two copies would come out as four pages.
        QCOMPARE(m_printer->copies(), 1);
        // Two stages on two pages give four captions, and the first two belong to page one. They
        // must stand at 10 + 142.5 + 1.4 = 153.9 and 10 + 205.5 + 1.4 = 216.9, the places of
        // stages 3 and 4, and not move up into the empty slots.
        QList<float> tops;
        for (const Op &op : textsNamed(QStringLiteral("ステージ")))
            tops << op.y1;
        // The caption stands 1.4 below its block's top.
        QCOMPARE(tops.size(), 4);
        QVERIFY(qAbs(tops[0] - (kM + 142.5f + 1.4f)) < 0.01);
        QVERIFY(qAbs(tops[1] - (kM + 205.5f + 1.4f)) < 0.01);
        QCOMPARE(textsNamed(QStringLiteral("Kolm-Brenlo")).size(), 2);

        // The window stays open with its two emptied stages; just the records of the first job are
        // dropped, so that the page count starts afresh.
        m_printer->clear();
        m_prompt->shown.clear();
        answerPrinterDialog(2);
        QTest::mouseClick(w->BtnPrintChart[0], Qt::LeftButton);
        QCOMPARE(pages(), 2);
        QCOMPARE(textsNamed(QStringLiteral("翠嶺会　専門医認定申請　症例報告　検査チャート表")).size(), 2);
    }

    // The SPT mark follows the case printed, not the entry window's patient.
    void sptMark_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("entryPatient");
        QTest::addColumn<bool>("mark");
        QTest::newRow("case 98 printed, 99 on the entry window") << 98 << 99 << true;
        QTest::newRow("case 99 printed, 98 on the entry window") << 99 << 98 << false;
    }
    void sptMark()
    {
        QFETCH(int, shown);
        QFETCH(int, entryPatient);
        QFETCH(bool, mark);
        {
            // The latest SPT examination of 98 within six months of its move to SPT.
            DbConnection conn;
            // The change is written before the window is opened, since the case is read from the
            // database when it loads.
            conn.setConnectionString(MainConnectionString());
            conn.open();
            conn.execute(QStringLiteral("UPDATE TExamData SET ExamDate=? WHERE PatientID=98 AND CommentID=4"),
                {QDateTime(QDate(2024, 3, 1), QTime(0, 0))});
        }
        // Set to the case that is not printed. If the sheet went by this value, both rows would
        // give the opposite result.
        gPatientId = entryPatient;
        DFrmChartDR *w = openChart(shown);
        answerPrinterDialog(1);
        QTest::mouseClick(w->BtnPrintData[0], Qt::LeftButton);
        const QList<Op> marks = textsNamed(QStringLiteral("●"));
        QCOMPARE(marks.size(), mark ? 1 : 0);
        if (mark) {
            QCOMPARE(marks[0].color, quint32(0x0000FF));
            // The mark is expected at 10 + 150.5 = 160.5. A second mark elsewhere would already
            // fail the count above.
            QVERIFY(qAbs(marks[0].x1 - (kM + 150.5f)) < 0.01);
        }
    }

    // After the blank form the window's mobility labels show the case again;
    // the chart sheet printed after it carries the case's mobility and the
    // grey cells of its missing teeth.
    void chartSheetAfterBlankForm()
    {
        DFrmChartDR *w = openChart(98);
        // Tooth 16 missing at the first visit: no mobility at all there.
        w->tStage[0].nBui[2] = qint16(ToothMissing);
        w->tStage[0].bMobility[2] = 128;
        w->tStage[1].bMobility[2] = 128;
        // The labels on the window are drawn from the stage records, so they have to be redrawn
        // after the records are changed by hand.
        w->DrawChartHalves();
        answerPrinterDialog(1);
        QTest::mouseClick(w->BtnPrintChart[0], Qt::LeftButton);
        const QStringList before = mobilityCells();
        // Four rows of 16 teeth make 64 cells, each either a text or a grey box. A cell drawn
        // twice or left out changes the count.
        QVERIFY2(before.size() == 64, qPrintable(before.join(u',')));
        QVERIFY(before.contains(QStringLiteral("0/2 grey")));
        // Makes sure that the case really has mobility values on both sides of the arrow. With
        // empty cells the comparison at the end would prove little.
        QVERIFY(before.filter(QRegularExpression(QStringLiteral("\\d→\\d"))).size() > 8);

        m_printer->clear();
        answerPrinterDialog(1);
        const QString mobility0 = w->LblMOB[0]->text();
        // A bare arrow is what an empty label would show. If the case had no value here, the check
        // after the blank form could not tell a restored label from an emptied one.
        QVERIFY(mobility0 != QStringLiteral("→"));
        QTest::mouseClick(w->BtnBlankPrint, Qt::LeftButton);
        QCOMPARE(w->LblMOB[0]->text(), mobility0);

        m_printer->clear();
        answerPrinterDialog(1);
        QTest::mouseClick(w->BtnPrintChart[0], Qt::LeftButton);
        // Compares text, place and order of all cells with the sheet printed before the blank
        // form.
        QCOMPARE(mobilityCells(), before);
        // The messages are not cleared in this test, so the three jobs, two sheets and the blank
        // form between them, must have left three.
        QCOMPARE(m_prompt->shown.size(), 3);
    }

    // A sheet after the blank form, done or failed, is the sheet printed
    // without it: every drawing with the printer's state at the time and
    // every setting; and the window's strips, which the chart sheet draws
    // on too, come out the same.
    void sheetAfterBlankForm_data()
    {
        QTest::addColumn<bool>("chart");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("blankFails");
        for (bool chart : {true, false}) {
            for (int index : {0, 3}) {
                for (bool fails : {false, true}) {
                    QTest::addRow("%s %s after the blank form %s", chart ? "chart" : "data",
                        index == 0 ? "on paper" : "as PDF", fails ? "failed" : "done")
                        << chart << index << fails;
                }
            }
        }
    }
    void sheetAfterBlankForm()
    {
        QFETCH(bool, chart);
        QFETCH(int, index);
        QFETCH(bool, blankFails);
        struct Sheet
        {
            QStringList operations;
            QStringList settings;
            QList<QImage> strips;
            QStringList labels;
        };
        // Opens a window of its own for each run, so both sheets start from a freshly loaded case
        // and the blank form is the sole difference. Everything to be compared is copied out
        // before the window is closed.
        const auto printSheet = [&](bool blankFirst) {
            DFrmChartDR *w = openChart(98);
            if (blankFirst) {
                answerPrinterDialog(1);
                // With EndDoc refused the blank form fails at its very end, when its drawings and
                // settings have already reached the printer.
                if (blankFails)
                    m_printer->refused << QStringLiteral("EndDoc");
                QTest::mouseClick(w->BtnBlankPrint, Qt::LeftButton);
                // Lifted again before the sheet itself is printed, as that job has to succeed in
                // both variants.
                m_printer->refused.clear();
            }
            m_printer->clear();
            m_prompt->shown.clear();
            if (index < 3)
                answerPrinterDialog(1);
            QTest::mouseClick((chart ? w->BtnPrintChart : w->BtnPrintData)[index], Qt::LeftButton);
            Sheet sheet;
            // The printer dialog first ends a document left open, with the
            // printer as the last job left it; the sheet starts after that.
            bool started = false;
            for (const Op &op : m_printer->operations) {
                // Skips EndDoc operations at the start of the list and nothing after them. With
                // EndDoc, Text, EndDoc recorded, Text and the last EndDoc are kept.
                started = started || op.kind != Op::EndDoc;
                if (started)
                    sheet.operations << describe(op);
            }
            // Refused settings are marked, so a setting that is accepted in one run and refused in
            // the other counts as a difference.
            for (const auto &setting : m_printer->settings)
                sheet.settings << setting.name + u'=' + setting.value.toString() + (setting.accepted ? "" : " refused");
            for (ChartStrip *strip : w->PicPocket)
                sheet.strips << strip->image();
            for (QLabel *label : w->LblMOB)
                sheet.labels << label->text();
            for (QLabel *label : w->LblGPH2)
                sheet.labels << label->text();
            w->close();
            // Closing merely posts the deletion. Sending the deferred deletes here destroys the
            // window at once, so the second run does not have the first window beside it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet;
        };
        // Printed first, while no blank form has touched the printer object yet; it is the measure
        // for the second sheet.
        const Sheet alone = printSheet(false);
        QCOMPARE(m_prompt->shown.size(), 1);
        const Sheet afterBlank = printSheet(true);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->shown[0].text, QStringLiteral("プリンタへの出力が完了しました。　　"));
        // Guards against two empty or nearly empty lists that would match without proving
        // anything.
        QVERIFY(alone.operations.size() > 100);
        QCOMPARE(afterBlank.operations, alone.operations);
        QCOMPARE(afterBlank.settings, alone.settings);
        QCOMPARE(afterBlank.labels, alone.labels);
        QCOMPARE(afterBlank.strips.size(), 8);
        for (int i = 0; i < 8; ++i)
            QVERIFY2(afterBlank.strips[i] == alone.strips[i], qPrintable(QStringLiteral("strip %1").arg(i)));
    }

    // However a job of either sheet ends, and however many ran, the window's
    // strips hold and show the case as before, to the pixel; each done job
    // prints the same sheet.
    void windowAsBeforeAfterJobs_data()
    {
        QTest::addColumn<bool>("chart");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("outcome"); // 0 done, 1 cancelled, 2 failed
        QTest::addColumn<int>("jobs");
        const char *outcomes[] = {"done", "cancelled", "failed"};
        for (bool chart : {true, false}) {
            for (int index : {0, 3}) {
                for (int outcome : {0, 1, 2}) {
                    for (int jobs : {1, 2}) {
                        QTest::addRow("%s %s %s x%d", chart ? "chart" : "data", index == 0 ? "on paper" : "as PDF",
                            outcomes[outcome], jobs)
                            << chart << index << outcome << jobs;
                    }
                }
            }
        }
    }
    void windowAsBeforeAfterJobs()
    {
        QFETCH(bool, chart);
        QFETCH(int, index);
        QFETCH(int, outcome);
        QFETCH(int, jobs);
        DFrmChartDR *w = openChart(98);
        // The window has to be on the screen, because the strips are also compared as they appear
        // there.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Takes every strip twice, first its own image and then the widget as shown. Even places
        // hold the drawn image and odd places the screen, so eight strips give 16 pictures.
        const auto pictures = [w] {
            QList<QImage> shown;
            for (ChartStrip *strip : w->PicPocket) {
                shown << strip->image();
                shown << strip->grab().toImage();
            }
            return shown;
        };
        const QList<QImage> before = pictures();
        QCOMPARE(before.size(), 16);
        QVERIFY(!before[0].isNull());

        QStringList firstSheet;
        for (int job = 1; job <= jobs; ++job) {
            // Each job starts with an empty record and without the refusals of the job before it.
            // Otherwise its outcome could come from the previous round.
            m_printer->clear();
            m_printer->refused.clear();
            m_printer->cancelDocument = false;
            m_prompt->shown.clear();
            if (index < 3 && outcome != 1)
                answerPrinterDialog(1);
            else if (index < 3)
                m_prompt->dialogScripts.enqueue([](QDialog &) { return int(QDialog::Rejected); });
            // The PDF road has no printer dialog to decline. Its cancelling is played by a printer
            // that refuses the opening blank and reports the document as cancelled; without that
            // flag the refusal would stand for a failure.
            if (index == 3 && outcome == 1) {
                m_printer->refused << QStringLiteral("Print"); // the blank that opens the save dialog fails
                m_printer->cancelDocument = true;
            }
            if (outcome == 2)
                m_printer->refused << QStringLiteral("EndDoc");
            QTest::mouseClick((chart ? w->BtnPrintChart : w->BtnPrintData)[index], Qt::LeftButton);
            QCOMPARE(m_prompt->shown.size(), outcome == 1 ? 0 : 1);
            QCOMPARE(m_prompt->shown.isEmpty() ? QString() : m_prompt->shown[0].text,
                outcome == 0       ? QStringLiteral("プリンタへの出力が完了しました。　　")
                    : outcome == 2 ? QStringLiteral("プリンタへの出力ができませんでした。")
                                   : QString());
            // A document the last job left open is ended first.
            QStringList sheet;
            bool started = false;
            for (const Op &op : m_printer->operations) {
                started = started || op.kind != Op::EndDoc;
                if (started)
                    sheet << describe(op);
            }
            // Failed and cancelled jobs may stop at any point, so just finished ones are compared
            // with the first sheet.
            if (outcome == 0) {
                QVERIFY(sheet.size() > 100);
                if (job == 1)
                    firstSheet = sheet;
                else
                    QCOMPARE(sheet, firstSheet);
            }
            const QList<QImage> after = pictures();
            for (int i = 0; i < before.size(); ++i) {
                // Place 5, for example, is strip 2 on the screen.
                QVERIFY2(after[i] == before[i],
                    qPrintable(QStringLiteral("job %1, strip %2 (%3)")
                                   .arg(job)
                                   .arg(i / 2)
                                   .arg(i % 2 ? QStringLiteral("on screen") : QStringLiteral("drawn"))));
            }
        }
    }

    // A case whose patient row has Null dates, as older files leave them,
    // opened straight or chosen after 98: the window shows that case's own
    // label and examinations and says once that a read failed; the sheets
    // carry that case, never 98.
    void patientRowWithNullDates_data()
    {
        QTest::addColumn<bool>("after98");
        QTest::newRow("opened straight") << false;
        QTest::newRow("chosen after 98") << true;
    }
    void patientRowWithNullDates()
    {
        QFETCH(bool, after98);
        // The window as it shows 99 while its row reads whole.
        DFrmChartDR *w = openChart(99);
        // Label, list, dates and stages are copied while the row of 99 is whole; they are the
        // measure for the window opened after the row is spoilt.
        const QString label99 = w->LblApplyNo->text();
        QStringList lines99;
        for (int i = 0; i < w->LstEntry->count(); ++i)
            lines99 << w->LstEntry->item(i)->text();
        QStringList dates99;
        for (QLabel *date : w->LblDate)
            dates99 << date->text();
        // A copy of all four records, needed because the window that holds them is closed on the
        // next line.
        const StageRecords stages99 = w->tStage;
        w->close();
        // An empty label or list would match a window that shows nothing, so the sample case must
        // have both.
        QVERIFY(!label99.isEmpty() && !lines99.isEmpty());
        {
            DbConnection conn;
            conn.setConnectionString(MainConnectionString());
            conn.open();
            // An invalid QVariant is bound as Null, and the placeholders are filled in the order
            // of the list.
            conn.execute(QStringLiteral("UPDATE TPatient SET NextExamDate=?, LastExamDate=? WHERE ID=?"),
                {QVariant(), QVariant(), 99});
        }

        // Stays empty when 99 is opened straight, and then the search for dates of 98 further down
        // has nothing to look for.
        QStringList dates98;
        if (after98) {
            w = openChart(98);
            for (QLabel *date : w->LblDate)
                dates98 << date->text();
            // If both cases had the same dates, labels left over from 98 could not be noticed.
            QVERIFY(dates98 != dates99);
            pick(w->CmbOutNo, entryOf(w->CmbOutNo, 99));
        } else {
            w = openChart(99);
        }
        QCOMPARE(w->LblOutNo->text(), QStringLiteral("99"));
        QCOMPARE(w->LblApplyNo->text(), label99);
        QStringList lines;
        for (int i = 0; i < w->LstEntry->count(); ++i)
            lines << w->LstEntry->item(i)->text();
        QCOMPARE(lines, lines99);
        for (int slot = 0; slot < 4; ++slot) {
            QCOMPARE(w->tStage[slot].nExist, stages99[slot].nExist);
            QCOMPARE(w->tStage[slot].bPpd, stages99[slot].bPpd);
            QCOMPARE(w->LblDate[slot]->text(), dates99[slot]);
        }
        // Two fields are Null, yet one message is expected for the whole reading of the case.
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY2(
            m_prompt->shown[0].text.startsWith(QStringLiteral("患者番号 99 のデータの一部を読み込めませんでした。")),
            qPrintable(m_prompt->shown[0].text));
        QVERIFY(m_prompt->shown[0].text.contains(QStringLiteral("94")));
        QVERIFY(!QApplication::overrideCursor());

        // Both sheets of 99, the PDF named with its label.
        m_prompt->shown.clear();
        m_printer->setDeviceName(kPdfPrinterName);
        QTest::mouseClick(w->BtnPrintChart[3], Qt::LeftButton);
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started[0].arguments.value(1),
            QStringLiteral("S_123456_") + label99 + QStringLiteral("_C_20240131_0905.pdf"));
        QCOMPARE(textsNamed(QStringLiteral("症例番号 ") + toWide(label99)).size(), 1);
        // An empty label belongs to a slot without a date and is skipped. Each other date must
        // stand on the chart sheet exactly once.
        for (const QString &date : dates99) {
            if (!date.isEmpty())
                QCOMPARE(textsNamed(date).size(), 1);
        }
        // A date that both cases share may appear, so just those that belong to 98 alone are
        // looked for.
        for (const QString &date : dates98) {
            if (!date.isEmpty() && !dates99.contains(date))
                QCOMPARE(textsNamed(date).size(), 0);
        }
        // Empties the printer's record but neither the messages nor the helper's starts. That is
        // why two of each are expected after the second sheet.
        m_printer->clear();
        QTest::mouseClick(w->BtnPrintData[3], Qt::LeftButton);
        QCOMPARE(m_started.size(), 2);
        QCOMPARE(m_started[1].arguments.value(1),
            QStringLiteral("S_123456_") + label99 + QStringLiteral("_D_20240131_0905.pdf"));
        QCOMPARE(textsNamed(QStringLiteral("症例番号 ") + toWide(label99)).size(), 1);
        QStringList shownTexts;
        for (const auto &shown : m_prompt->shown)
            shownTexts << shown.text;
        QVERIFY2(m_prompt->shown.size() == 2, qPrintable(shownTexts.join(u'|')));
        QCOMPARE(m_prompt->shown[1].text, QStringLiteral("プリンタへの出力が完了しました。　　"));
    }

    // A stage whose rows cannot all be read: the other stages still show,
    // the stage is marked on the window, and no sheet of the case is printed
    // on any road, so none is reported as complete.
    void unreadableStage()
    {
        DFrmChartDR *w = openChart(98);
        // Copied before the database is spoilt, to compare the readable stages with later.
        const StageRecords whole = w->tStage;
        w->close();
        for (int slot = 0; slot < 4; ++slot)
            QCOMPARE(whole[slot].nExist, qint16(-1));
        {
            DbConnection conn;
            conn.setConnectionString(MainConnectionString());
            conn.open();
            // One bad row of the examination with CommentID 2 is enough to make the whole of slot
            // 1 unreadable.
            conn.execute(QStringLiteral("UPDATE TExamData SET Data1=? WHERE PatientID=? AND CommentID=? AND Row=?"),
                {QStringLiteral("garbage!"), 98, 2, 9});
        }
        w = openChart(98);
        QCOMPARE(m_prompt->shown.size(), 1);
        QVERIFY(
            m_prompt->shown[0].text.startsWith(QStringLiteral("患者番号 98 のデータの一部を読み込めませんでした。")));
        // The stage counts as not present and carries its own mark besides, which keeps it apart
        // from a stage that was never examined.
        QCOMPARE(w->tStage[1].nExist, qint16(0));
        QVERIFY(w->tStage[1].bUnreadable);
        QCOMPARE(w->LblDate[1]->text(), QStringLiteral("読込不可"));
        // The stages after the unreadable one are read whole.
        for (int slot : {0, 2, 3}) {
            QCOMPARE(w->tStage[slot].nExist, qint16(-1));
            QVERIFY(!w->tStage[slot].bUnreadable);
            QCOMPARE(w->tStage[slot].bPpd, whole[slot].bPpd);
            QCOMPARE(w->tStage[slot].bBlood, whole[slot].bBlood);
            QCOMPARE(w->tStage[slot].dExamDate, whole[slot].dExamDate);
        }

        m_printer->setDeviceName(kPdfPrinterName);
        // Both sheets on both roads. No answer for the printer dialog is queued, because the
        // refusal is expected before that dialog.
        for (QPushButton *button : {w->BtnPrintChart[0], w->BtnPrintChart[3], w->BtnPrintData[0], w->BtnPrintData[3]}) {
            m_prompt->shown.clear();
            m_printer->clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->shown[0].text,
                QStringLiteral("患者番号 98 の「基本治療終了時」のデータを読み込めなかったため、印刷できません。"));
            QVERIFY(m_printer->texts().isEmpty());
            QVERIFY(!QApplication::overrideCursor());
        }
        QVERIFY(m_started.isEmpty());
    }

    // LegacyDefaultPrinterMode: 0 becomes 1 on the PDF road, nothing else changes.
    void printerMode_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("after");
        QTest::newRow("0 becomes 1") << QVariant(0) << 1;
        QTest::newRow("1 stays") << QVariant(1) << 1;
        // GetLegacyDefaultPrinterMode() gives -1 when nothing is stored, so this row shows that
        // the job does not create the value.
        QTest::newRow("missing stays missing") << QVariant() << -1;
    }
    void printerMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, after);
        // Stored before the click, as the job looks at the setting while it runs.
        setStoredMode(stored);
        DFrmChartDR *w = openChart(98);
        m_printer->setDeviceName(kPdfPrinterName);
        QTest::mouseClick(w->BtnPrintChart[5], Qt::LeftButton);
        QCOMPARE(GetLegacyDefaultPrinterMode(), after);
    }

    // A declined dialog ends silently; a document that fails says so.
    void cancelAndFailure_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("message");
        QTest::newRow("printer dialog cancelled") << 0 << QString();
        QTest::newRow("PDF save dialog cancelled") << 1 << QString();
        QTest::newRow("the document fails") << 2 << QStringLiteral("プリンタへの出力ができませんでした。");
    }
    void cancelAndFailure()
    {
        QFETCH(int, road);
        QFETCH(QString, message);
        DFrmChartDR *w = openChart(98);
        m_printer->clear();
        // Road 0 queues no answer and expects the printer dialog to end as declined. Road 1
        // declines in the save dialog of the PDF printer, and road 2 accepts the dialog but fails
        // when the document is ended.
        if (road == 1) {
            m_printer->setDeviceName(kPdfPrinterName);
            m_printer->refused << QStringLiteral("Print"); // the blank that opens the dialog fails
            m_printer->cancelDocument = true;
        } else if (road == 2) {
            answerPrinterDialog(1);
            m_printer->refused << QStringLiteral("EndDoc");
        }
        // Road 1 takes the first PDF button and the other two take the first paper button.
        QTest::mouseClick(w->BtnPrintData[road == 1 ? 3 : 0], Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(m_prompt->shown[0].text, message);
            QCOMPARE(m_prompt->shown[0].title, QStringLiteral("エラー"));
        }
        if (road == 0)
            QVERIFY(m_printer->texts().isEmpty());
        QVERIFY(!DFrmMessageS::current());
        QVERIFY(!QApplication::overrideCursor());
    }

    // On the real printer object the PDF printer lasts for the run: the
    // stored default printer stays, and the next paper job's dialog offers it.
    void pdfPrinterForThisRunOnly()
    {
        const QStringList printers = {QStringLiteral("Office Laser"), kPdfPrinterName};
        setPrinterNamesForTests(&printers);
        QVERIFY(setDefaultPrinterName(QStringLiteral("Office Laser")));
        // Takes the recording printer out, so that the job and printer() below work on the real
        // printer object, with the two names given above.
        setPrinterForTests(nullptr);
        DFrmChartDR *w = openChart(98);
        QStringList titles;
        // Captured by reference, which holds because the script runs inside the click, while this
        // function is still active. The dialog is declined, so no file is written.
        m_prompt->dialogScripts.enqueue([&titles](QDialog &dialog) {
            titles << dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w->BtnPrintData[3], Qt::LeftButton);
        QCOMPARE(titles, QStringList {QStringLiteral("印刷結果を名前を付けて保存")});
        // The printer object stays on the PDF printer even though the job was cancelled. The
        // stored default must nevertheless be untouched, because the next dialog starts from it.
        QCOMPARE(printer().deviceName(), kPdfPrinterName);
        QCOMPARE(defaultPrinterName(), QStringLiteral("Office Laser"));

        QString offered;
        m_prompt->dialogScripts.enqueue([&offered](QDialog &dialog) {
            if (auto *printerDialog = qobject_cast<PrinterDialog *>(&dialog))
                offered = printerDialog->selectedPrinter();
            // Declined once the offered printer has been read, so that nothing goes to paper.
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w->BtnPrintData[0], Qt::LeftButton);
        QCOMPARE(offered, QStringLiteral("Office Laser"));
        // Both jobs were cancelled by the user's answer, and neither may report an error.
        QVERIFY(m_prompt->shown.isEmpty());
    }

    // The data sheet's PDF button with the real save helper filling the PDF
    // printer's own dialog: the sheet lands in Desktop/Kolm-DB-SAVE.
    void pdfEndToEnd()
    {
        AutomationServer server;
        // The server has to be up before the click, since the helper started by the job works on
        // the dialog from a process of its own.
        QVERIFY(server.start());
        QVERIFY(QFile::copy(QStringLiteral(KOLM_BRENLOSETPDF), m_folder->file(QStringLiteral("BrenloSetPDF"))));
        // Sets the right to execute explicitly, so that the copy can be started whatever rights it
        // was given.
        QFile::setPermissions(m_folder->file(QStringLiteral("BrenloSetPDF")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The helper finds its libraries beside itself, as in the program folder.
        const QString built = QFileInfo(QStringLiteral(KOLM_BRENLOSETPDF)).absolutePath();
        for (const QString &library : QDir(built).entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            QVERIFY(QFile::link(built + u'/' + library, m_folder->file(library)));
        // Undoes the recorder that init() put in, so this job starts the real helper. cleanup()
        // needs no special care, as it hands the same function back.
        DFrmChartDR::startSaveHelper = m_realStart;
        setPrinterForTests(nullptr);
        // Shown without a modal loop of its own; the helper fills and closes it.
        QStringList dialogs;
        m_prompt->dialogScripts.enqueue([&dialogs](QDialog &dialog) {
            dialogs << dialog.windowTitle();
            dialog.show();
            // Waiting this way keeps events running, so the helper can fill in the dialog and
            // close it. After 20 seconds the dialog is declined, and the test then fails instead
            // of hanging.
            if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000))
                dialog.reject();
            dialog.hide();
            return dialog.result();
        });
        DFrmChartDR *w = openChart(98);
        w->LblApplyNo->setText(QStringLiteral("A-1"));
        QTest::mouseClick(w->BtnPrintData[4], Qt::LeftButton);

        QCOMPARE(dialogs, QStringList {QStringLiteral("印刷結果を名前を付けて保存")});
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->shown[0].text, QStringLiteral("プリンタへの出力が完了しました。　　"));
        const QString pdf = m_folder->desktop() + QStringLiteral("/Kolm-DB-SAVE/N_123456_A-1_D_20240131_0905.pdf");
        // QFileInfo gives size 0 for a missing file too, so this one check covers both absence and
        // emptiness.
        QVERIFY(QFileInfo(pdf).size() > 0);
        // The PDF is first written under a name ending in .part. None may remain once the job
        // reports that it is done.
        QCOMPARE(QDir(m_folder->desktop() + QStringLiteral("/Kolm-DB-SAVE")).entryList({QStringLiteral("*.part")}),
            QStringList());

        const QString infoText = pdftest::run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(infoText));
        QVERIFY2(infoText.contains(QStringLiteral("(A4)")), qPrintable(infoText));
        // The last argument sends the text to standard output, so no second file has to be read.
        const QString words
            = pdftest::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(words.contains(QStringLiteral("症例番号 Ａ－１")), qPrintable(words));
        // The title's full-width blanks come out as plain ones.
        QString packed = words;
        // Removes line breaks as well, so the check does not depend on how pdftotext spreads the
        // title. The expected text is written without blanks for the same reason.
        packed.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(
            packed.contains(QStringLiteral("翠嶺会認定医認定申請症例報告検査データ表PISA対応版")), qPrintable(words));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(tst_DFrmChartDRPrint)
#include "tst_DFrmChartDRPrint.moc"
