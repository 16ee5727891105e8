// The four blocks of the sample case on one A4 page written as PDF: the
// faces embedded, the labels, captions and values where the layout puts them,
// and a PNG of the page beside the tests for a person to look at.

#include "DataSheetBlock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "PdfCanvas.h"
#include "Printers.h"
#include "Process.h"
#include "RecordingCanvas.h"
#include "SampleDataSheet.h"
#include "testing/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

namespace {

constexpr float kPitch = 5.5636363f;

using namespace platform::pdftest;

struct Placed
{
    QString text;
    float x, y;
};

} // namespace

class tst_DataSheetPdf : public QObject
{
    Q_OBJECT

    platform::TestProgramFolder m_folder;
    platform::FakePrompt m_prompt;
    StageRecords m_stages;
    QString m_pdf;
    QList<Word> m_words;

    // Where a text of the page should stand; a fuller word of the same place
    // (a value pdftotext cuts at its blanks) is matched by its first piece.
    void expectAt(const Placed &placed)
    {
        const QString first = placed.text.trimmed().section(u' ', 0, 0);
        const auto found = std::find_if(m_words.begin(), m_words.end(), [&](const Word &w) {
            return w.text == first && qAbs(w.x - placed.x) < 0.5 && qAbs(w.y - placed.y) < 0.5;
        });
        QVERIFY2(found != m_words.end(),
            qPrintable(QStringLiteral("%1 at %2, %3 mm").arg(placed.text).arg(placed.x).arg(placed.y)));
    }

private slots:
    void initTestCase()
    {
        platform::installFontSubstitutions();
        InitToothNames();
        InitFurcationKinds();
        platform::setEndProcessHandler([](int) {});
        gPatient = std::make_unique<CPatient>();
        QVERIFY(sheettest::loadSampleStages(m_folder, QStringLiteral(KOLM_TEMPLATE_PATH), m_stages));

        m_pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/DataSheetBlocks.pdf");
        QFile::remove(m_pdf);
        {
            platform::PdfCanvas pdf(m_pdf);
            platform::setPrinterForTests(&pdf);
            sheettest::printSampleBlocks(m_stages);
            QVERIFY(pdf.endDoc());
            platform::setPrinterForTests(nullptr);
        }
        m_words = words(m_pdf);
        QVERIFY(!m_words.isEmpty());
    }
    void cleanupTestCase()
    {
        resetSlots();
        platform::setEndProcessHandler(nullptr);
        gPatient.reset();
        for (auto &kind : gSubExam)
            kind.reset();
    }

    void fontsEmbedded()
    {
        const QStringList missing = facesNotEmbedded(
            m_pdf, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("IPAMincho")});
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    // Row labels and the summary of every block at their places.
    void labelsAndSummary()
    {
        for (int slot = 0; slot < StageSlotCount; ++slot) {
            const float x0 = sheettest::SlotLeft;
            const float y0 = sheettest::slotTop(slot);
            const QList<std::pair<int, QString>> labels = {{0, "PCR"}, {1, "動揺度"}, {2, "根分岐部病変"},
                {3, "PPD"}, {5, "PPD"}, {6, "根分岐部病変"}, {7, "動揺度"}, {8, "PCR"}};
            for (const auto &[row, text] : labels)
                expectAt({text, x0 + 1, y0 + 6.8f * float(row) + 2});
            expectAt({"B", x0 + 17, y0 + 6.8f * 3 + 0.2f});
            expectAt({"P", x0 + 17, y0 + 6.8f * 3 + 3.4f});
            expectAt({"L", x0 + 17, y0 + 6.8f * 5 + 0.2f});
            expectAt({"B", x0 + 17, y0 + 6.8f * 5 + 3.4f});

            const ExamSummaryFigures f = MakeExamSummaryFigures(m_stages[slot]);
            const float left = x0 + 148;
            for (int i = 0; i < 11; ++i) {
                const float top = y0 + kPitch * float(i);
                if (i == 9) {
                    expectAt({"PISA", left + 0.7f, top + 0.1f});
                    expectAt({"PESA", left + 0.7f, top + 2.7f});
                    continue;
                }
                expectAt({f.captions[i], left + 0.7f, top + 1.4f});
                if (!f.values[i].isEmpty())
                    expectAt({f.values[i], left + 16, top + 1.4f});
            }
        }
    }

    // The area sums keep their places behind the blanks that right-align
    // them, and "Ⅱ" stands where the furcation row centres it.
    void measuredPlaces()
    {
        RecordingCanvas recording;
        platform::setPrinterForTests(&recording);
        sheettest::printSampleBlocks(m_stages);
        platform::setPrinterForTests(nullptr);
        int degrees = 0;
        int sums = 0;
        for (const Op &op : recording.texts()) {
            if (op.text == QStringLiteral("Ⅱ")) {
                ++degrees;
                // Centred: the box's left plus half of what the glyph leaves.
                expectAt({op.text, op.x1, op.y1});
            } else if (op.fontSize == 8.5f && op.text.contains(u'.')) {
                ++sums;
                const int blanks = int(op.text.size() - op.text.trimmed().size());
                recording.setFontName(op.fontName);
                recording.setFontSize(op.fontSize);
                const float indent = recording.textWidth(QString(blanks, u' '));
                expectAt({op.text, op.x1 + indent, op.y1});
            }
        }
        QVERIFY(degrees > 0);
        QCOMPARE(sums, 2 * StageSlotCount);
    }

    void pagePicture()
    {
        const QImage page
            = platform::pdftest::pagePicture(m_pdf, QCoreApplication::applicationDirPath() + QStringLiteral("/DataSheetBlocks"));
        QVERIFY(isA4At150(page));
    }
};

QTEST_MAIN(tst_DataSheetPdf)
#include "tst_DataSheetPdf.moc"
