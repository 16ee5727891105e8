#include "DFrmChartDR.h"

#include "ChartStrip.h"
#include "Clock.h"
#include "Common.h"
#include "DFrmMessageS.h"
#include "DataSheetPrint.h"
#include "PeriodontalMeasures.h"
#include "PlayVoice.h"
#include "PrintBasicModule.h"
#include "PrintJobOutcome.h"
#include "Printers.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SheetCanvas.h"
#include "State.h"
#include "VbCompat.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

using platform::Canvas;

namespace {

constexpr float kMargin = 10.0f;
constexpr quint32 kBlack = 0;
constexpr quint32 kRed = 0x0000FF;

const QString kPMincho = QStringLiteral("ＭＳ Ｐ明朝");
const QString kMincho = QStringLiteral("ＭＳ 明朝");
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");

// Titles by member category: specialist, certified dentist, certified
// hygienist. Index i and i + 3 share one category.
const QStringList kChartTitles = {
    QStringLiteral("翠嶺会　専門医認定申請　症例報告　検査チャート表"),
    QStringLiteral("翠嶺会　認定医認定申請　症例報告　検査チャート表"),
    QStringLiteral("翠嶺会　認定歯科衛生士認定申請　症例報告　検査チャート表"),
};
const QStringList kDataTitles = {
    QStringLiteral("翠嶺会　専門医認定申請　症例報告　検査データ表"),
    QStringLiteral("翠嶺会　認定医認定申請　症例報告　検査データ表"),
    QStringLiteral("翠嶺会　認定歯科衛生士認定申請　症例報告　検査データ表"),
};
const QStringList kChartForms = {QStringLiteral("様式８－２"), QStringLiteral("様式８－２"), QStringLiteral("様式７－２")};
const QStringList kDataForms = {QStringLiteral("様式８－１"), QStringLiteral("様式８－１"), QStringLiteral("様式７－１")};
const QStringList kKindLetters = {QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("H")};

enum class Sheet { Chart, Data };

void waitPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Takes back every hourglass the job set.
void normalPointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// A page text with its top at y: align 0 left, 1 right-aligned in the width.
void pageText(const QString &font, float x, float y, float width, float size, qint16 align, const QString &text,
    quint32 color = kBlack)
{
    Canvas &p = platform::printer();
    TryDrawingStep([&] { p.setFontName(font); });
    TryDrawingStep([&] { PrintTextBox(x, y, width, 0, text, false, size, align, color, 0); });
}

// The case label as a file name part that names one file here and can be
// copied to Windows: the characters a Windows name cannot hold become their
// full-width forms, as the page shows them; quotes and control characters
// go, and so do leading dots.
QString fileLabel(const QString &label)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    for (QChar c : label) {
        if (forbidden.contains(c))
            out += platform::toWide(QString(c));
        else if (c == u'\'' || c.category() == QChar::Other_Control)
            continue;
        else
            out += c;
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    return out;
}

// One file name is at most 255 bytes in UTF-8; the printer writes the file
// under a longer partial name until it is whole, so room is kept for the
// suffix it adds.
constexpr qsizetype kPartialSuffixBytes = 16;
constexpr qsizetype kFileNameBytes = 255 - kPartialSuffixBytes;

// The PDF's file name; a long case label is cut, by whole characters, so
// that the name fits.
QString pdfFileName(const QString &kind, const QString &label, const QString &sheet)
{
    const QString head = kind + u'_' + gMemberNo + u'_';
    const QString tail
        = sheet + platform::clock().now().toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".pdf");
    const QString whole = fileLabel(label);
    const qsizetype room = kFileNameBytes - head.toUtf8().size() - tail.toUtf8().size();
    QString part;
    qsizetype used = 0;
    for (qsizetype i = 0; i < whole.size();) {
        const qsizetype n = whole[i].isHighSurrogate() && i + 1 < whole.size() && whole[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = whole.mid(i, n);
        used += character.toUtf8().size();
        if (used > room)
            break;
        part += character;
        i += n;
    }
    return head + part + tail;
}

} // namespace

std::function<bool(const QString &, const QStringList &)> DFrmChartDR::startSaveHelper
    = [](const QString &program, const QStringList &arguments) {
          return platform::startDetached(program, arguments, platform::programFolder());
      };

namespace {

struct JobStart
{
    bool go = false;
    qint16 copies = 1;
};

bool anyStagePresent(const StageRecords &stages)
{
    for (const TStageData &stage : stages) {
        if (stage.nExist == -1)
            return true;
    }
    return false;
}

// A stage that could not be read would print as missing, or with figures
// of half its rows; the member is told which, and nothing is printed.
bool unreadableStage(const QString &caseNumber, const StageRecords &stages)
{
    const QStringList captions = UnreadableStages(stages);
    if (captions.isEmpty())
        return false;
    platform::msgBox(QStringLiteral("患者番号 ") + caseNumber + QStringLiteral(" の")
            + QStringLiteral("「") + captions.join(QStringLiteral("」「")) + QStringLiteral("」")
            + QStringLiteral("のデータを読み込めなかったため、印刷できません。"),
        platform::vbCritical, QStringLiteral("エラー"));
    normalPointer();
    return true;
}

bool noData(const StageRecords &stages)
{
    if (anyStagePresent(stages))
        return false;
    platform::msgBox(QStringLiteral("印刷対象のデータがありません。"), platform::vbExclamation, QStringLiteral("確認"));
    normalPointer();
    return true;
}

} // namespace

// The printer dialog on the paper road, the PDF printer and its save helper
// on the PDF road. Nothing is drawn yet; false when the job ends here.
static JobStart choosePrinter(qint16 index, Sheet sheet, const QString &fileCase)
{
    JobStart start;
    Canvas &p = platform::printer();
    if (index < 3) {
        if (!SelectPrinter()) {
            normalPointer();
            return start;
        }
        start.copies = qint16(p.copies());
    } else {
        bool found = false;
        for (const QString &name : platform::printerNames()) {
            if (name == platform::kPdfPrinterName) {
                // For this run only: the user's default printer stays. A
                // printer that cannot be had would draw the sheet elsewhere.
                bool selected = false;
                TryDrawingStep([&] { selected = p.selectDevice(name); });
                if (!selected) {
                    platform::msgBox(QStringLiteral("プリンタへの出力ができませんでした。"), platform::vbCritical,
                        QStringLiteral("エラー"));
                    normalPointer();
                    return start;
                }
                TryDrawingStep([&] { p.endDoc(); });
                platform::doEvents();
                found = true;
                break;
            }
        }
        if (!found) {
            platform::msgBox(QStringLiteral("「") + platform::kPdfPrinterName
                    + QStringLiteral("」が見つかりません。\r\n\r\nＰＤＦ出力できません。"),
                platform::vbCritical, QStringLiteral("エラー"));
            normalPointer();
            return start;
        }
        start.copies = 1;
        const QString file = pdfFileName(
            kKindLetters[index - 3], fileCase, sheet == Sheet::Chart ? QStringLiteral("_C_") : QStringLiteral("_D_"));
        DFrmChartDR::startSaveHelper(platform::appFile(QStringLiteral("\\BrenloSetPDF")), {GetOutputFolder(), file});
        platform::doEvents();
        DFrmMessageS::szMessage = QStringLiteral("ＰＤＦファイルへ出力中です。");
        DFrmMessageS::nInterval = 10000;
        DFrmMessageS::Show();
        platform::doEvents();
        if (GetLegacyDefaultPrinterMode() == 0)
            SetLegacyDefaultPrinterMode(1);
    }
    // The job draws each copy itself.
    TryDrawingStep([&] { p.setCopies(1); });
    start.go = true;
    return start;
}

namespace {

// Steps 6 to 9 of both jobs: title, blank print, the pages, the end.
template <typename Pages> void runJob(DFrmChartDR &window, const QString &pageCase, Pages pages)
{
    Canvas &p = platform::printer();
    const QString savedTitle = platform::appTitle();
    {
        // The sheet repaints crowns and marks on the window's strips as it
        // prints them; drawn again over themselves their antialiased edges
        // darken with every job, so the strips get back what they showed.
        StripsAside strips(window.PicPocket);
        platform::setAppTitle(savedTitle + pageCase);
        InitPrinter();
        if (!PrintBlankForPdf()) {
            pages();
            TryDrawingStep([&] { p.endDoc(); });
        } else {
            // Nothing was drawn; ending the document that did not start tells
            // whether the save dialog was declined.
            TryDrawingStep([&] { p.endDoc(); });
        }
        platform::doEvents();
        platform::setAppTitle(savedTitle == QCoreApplication::applicationName() ? QString() : savedTitle);
        normalPointer();
        DFrmMessageS::Unload();
    }
    // The case as before behind the closing message.
    window.repaint();
    ReportPrintOutcome();
}

} // namespace

void DFrmChartDR::BtnPrintChart_Click(qint16 index)
{
    if (index < 0 || index > 5)
        return;
    waitPointer();
    PlayVoice(QStringLiteral("click1.wav"));
    if (unreadableStage(LblOutNo->text(), tStage) || noData(tStage))
        return;
    const QString fileCase = LblApplyNo->text().trimmed().isEmpty() ? CmbOutNo->currentText().trimmed()
                                                                     : LblApplyNo->text().trimmed();
    const QString pageCase = LblApplyNo->text().trimmed().isEmpty() ? CmbOutNo->currentText() : LblApplyNo->text();
    const JobStart start = choosePrinter(index, Sheet::Chart, fileCase);
    if (!start.go)
        return;
    const int category = index % 3;
    runJob(*this, pageCase, [&] {
        Canvas &p = platform::printer();
        const float m = kMargin;
        for (qint16 copy = 1; copy <= start.copies; ++copy) {
            pageText(kPMincho, m + 14, m + 5, 100, 12, 0, kChartTitles[category]);
            pageText(kMincho, m + 152, m, 25, 11, 1, kChartForms[category]);
            pageText(kMincho, m + 152, m + 5, 25, 11, 1, QStringLiteral("症例番号 ") + platform::toWide(pageCase));
            TryDrawingStep([&] { p.setDrawWidth(4); });
            pageText(kPMincho, m + 15, m + 259.2f, 100, 8, 0,
                QStringLiteral("＊根分岐部病変 および 歯の情報表示は、上段：初診時、下段：最新ＳＰＴ時 が優先されます。"));
            TryDrawingStep([&] { p.setFontName(kPGothic); });
            TryDrawingStep([&] { PrintChartBlock(m + 15, m + 15, 0); });
            TryDrawingStep([&] { PrintChartBlock(m + 15, m + 139, 1); });
            if (copy < start.copies)
                TryDrawingStep([&] { p.newPage(); });
        }
    });
}

void DFrmChartDR::BtnPrintData_Click(qint16 index)
{
    if (index < 0 || index > 5)
        return;
    PlayVoice(QStringLiteral("click1.wav"));
    if (unreadableStage(LblOutNo->text(), tStage) || noData(tStage))
        return;
    PrintDataSheet(index);
}

void DFrmChartDR::PrintDataSheet(qint16 index)
{
    if (index < 0 || index > 5)
        return;
    waitPointer();
    const QString fileCase = LblApplyNo->text().trimmed().isEmpty() ? CmbOutNo->currentText().trimmed()
                                                                     : LblApplyNo->text().trimmed();
    const QString pageCase = LblApplyNo->text().trimmed().isEmpty() ? CmbOutNo->currentText() : LblApplyNo->text();
    const JobStart start = choosePrinter(index, Sheet::Data, fileCase);
    if (!start.go)
        return;
    const int category = index % 3;
    // The SPT mark follows the case on show, whatever the entry window holds.
    bool sptShort = false;
    if (m_case)
        TryDrawingStep([&] { sptShort = IsSptIntervalShort(*m_case); });
    runJob(*this, pageCase, [&] {
        Canvas &p = platform::printer();
        const float m = kMargin;
        for (qint16 copy = 1; copy <= start.copies; ++copy) {
            pageText(kPMincho, m + 1, m + 5, 100, 12, 0, kDataTitles[category] + QStringLiteral("　　PISA対応版"));
            pageText(kMincho, m + 162, m + 5, 25, 11, 1, kDataForms[category]);
            pageText(kMincho, m + 162, m + 9, 25, 11, 1, QStringLiteral("症例番号 ") + platform::toWide(pageCase));
            TryDrawingStep([&] { p.setDrawWidth(4); });
            pageText(kPGothic, m + 2, m + 13, 100, 8, 0,
                QStringLiteral("PCR : O'Leary      動揺度 : Miller      根分岐部病変 : Lindhe & Nyman"
                               "              PPD  赤数字＝BOP(+)  黄背景＝排膿"));
            if (sptShort)
                pageText(kPGothic, m + 150.5f, m + 13, 10, 8, 0, QStringLiteral("●"), kRed);
            pageText(kPGothic, m + 130, m + 266.5f, 58, 8, 1, QStringLiteral("Kolm-Brenlo"));
            for (int slot = 0; slot < StageSlotCount; ++slot) {
                if (tStage[slot].nExist == -1)
                    TryDrawingStep([&] { PrintExamDataBlock(m + 2, m + 16.5f + 63 * float(slot), tStage[slot]); });
            }
            if (copy < start.copies)
                TryDrawingStep([&] { p.newPage(); });
        }
    });
}
