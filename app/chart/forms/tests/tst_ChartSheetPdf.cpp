// The chart sheet's two blocks of the sample case on one A4 page written as
// PDF: the faces embedded, labels, captions, figures and scale numbers where
// the layout puts them, and a PNG of the page beside the tests for a person
// to set against the window's chart pages.

#include "ChartSheetSample.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "PdfCanvas.h"
#include "Printers.h"
#include "Process.h"
#include "testing/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using platform::RecordingCanvas;
using Op = RecordingCanvas::Operation;

using namespace platform::pdftest;

class tst_ChartSheetPdf : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::ChartFixture> m_fixture;
    std::unique_ptr<DFrmChartDR> m_window;
    platform::FakePrompt m_prompt;
    RecordingCanvas m_recording;
    QString m_pdf;
    QList<Word> m_words;

    // The page's text at the place the recording of the same drawing gives
    // it (its first piece where pdftotext cuts at blanks).
    bool foundAt(const QString &text, double x, double y) const
    {
        const QString first = text.trimmed().section(u' ', 0, 0);
        return std::any_of(m_words.begin(), m_words.end(),
            [&](const Word &w) { return w.text == first && qAbs(w.x - x) < 0.5 && qAbs(w.y - y) < 0.5; });
    }

    // Every recorded drawing of the text stands on the page.
    void expectEverywhere(const QString &text, int atLeast)
    {
        int count = 0;
        for (const Op &op : m_recording.texts()) {
            if (op.text != text)
                continue;
            ++count;
            QVERIFY2(foundAt(op.text, op.mm.left(), op.mm.top()),
                qPrintable(QStringLiteral("%1 at %2, %3 mm").arg(text).arg(op.mm.left()).arg(op.mm.top())));
        }
        QVERIFY2(count >= atLeast, qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        platform::installFontSubstitutions();
        platform::setEndProcessHandler([](int) {});
        m_fixture = std::make_unique<charttest::ChartFixture>();
        m_window = std::make_unique<DFrmChartDR>();
        QVERIFY(charttest::showSampleCase(m_fixture->folder, *m_window));

        m_recording.setScaleMode(platform::Canvas::vbMillimeters);
        platform::setPrinterForTests(&m_recording);
        charttest::printSamplePage(*m_window);
        platform::setPrinterForTests(nullptr);

        m_pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/ChartSheetBlocks.pdf");
        QFile::remove(m_pdf);
        {
            platform::PdfCanvas pdf(m_pdf);
            platform::setPrinterForTests(&pdf);
            charttest::printSamplePage(*m_window);
            QVERIFY(pdf.endDoc());
            platform::setPrinterForTests(nullptr);
        }
        m_words = words(m_pdf);
        QVERIFY(!m_words.isEmpty());
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_fixture.reset();
        resetSlots();
        platform::setEndProcessHandler(nullptr);
    }

    void fontsEmbedded()
    {
        const QStringList missing = facesNotEmbedded(m_pdf, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAMincho")});
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    void labels()
    {
        expectEverywhere(QStringLiteral("歯番"), 2);
        expectEverywhere(QStringLiteral("根分岐部"), 4);
        expectEverywhere(QStringLiteral("動揺度"), 4);
        expectEverywhere(QStringLiteral("検査日"), 2);
        expectEverywhere(QStringLiteral("初→基"), 2);
        expectEverywhere(QStringLiteral("S→最"), 2);
    }

    // Each stage's caption and figures as the window shows them, in its
    // block's row of the summary.
    void summaries()
    {
        for (int k = 0; k < 4; ++k) {
            const float rowTop = charttest::SheetTops[k / 2] + 4 + 5 * float(k % 2);
            const QList<QLabel *> labels = {m_window->LblStage[k], m_window->LblDate[k], m_window->LblAll[k],
                m_window->LblPD[k], m_window->LblBlood[k], m_window->LblAve[k], m_window->LblGP0[k],
                m_window->LblGP1[k], m_window->LblGP2[k]};
            for (QLabel *label : labels) {
                QVERIFY2(!label->text().isEmpty(), qPrintable(label->objectName()));
                const auto op = std::find_if(m_recording.operations.begin(), m_recording.operations.end(),
                    [&](const Op &o) { return o.kind == Op::Text && o.text == label->text() && o.y1 == rowTop; });
                QVERIFY2(op != m_recording.operations.end(), qPrintable(label->text()));
                QVERIFY2(foundAt(op->text, op->mm.left(), op->mm.top()), qPrintable(label->text()));
            }
        }
    }

    // The depth scale beside all eight charts, at its fixed places.
    void scale()
    {
        const float tops[4][4] = {{6.2f, 10.12f, 13.06f, 16.0f}, {46.3f, 42.18f, 39.24f, 36.3f},
            {57.1f, 61.02f, 63.96f, 67.1f}, {97.0f, 93.18f, 90.24f, 87.3f}};
        const QString texts[4] = {"10", "6", "3", "0"};
        for (float blockTop : charttest::SheetTops) {
            for (const auto &chart : tops) {
                for (int i = 0; i < 4; ++i) {
                    const auto op
                        = std::find_if(m_recording.operations.begin(), m_recording.operations.end(), [&](const Op &o) {
                              return o.kind == Op::Text && o.text == texts[i]
                                  && qAbs(o.mm.top() - (blockTop + 13 + chart[i])) < 1e-3
                                  && qAbs(o.mm.right() - (charttest::SheetLeft + 18.4)) < 1e-3;
                          });
                    QVERIFY2(op != m_recording.operations.end(), qPrintable(texts[i]));
                    QVERIFY2(foundAt(op->text, op->mm.left(), op->mm.top()), qPrintable(texts[i]));
                }
            }
        }
    }

    void pagePicture()
    {
        const QImage page
            = platform::pdftest::pagePicture(m_pdf, QCoreApplication::applicationDirPath() + QStringLiteral("/ChartSheetBlocks"));
        QVERIFY(platform::pdftest::isA4At150(page));
        // The pictures came out: the upper buccal crown band of tooth 16
        // (x 44-53, y 55.5-62) is not blank.
        int inked = 0;
        for (int y = int(56 / 25.4 * 150); y < int(61 / 25.4 * 150); ++y)
            for (int x = int(63 / 25.4 * 150); x < int(70 / 25.4 * 150); ++x)
                inked += qGray(page.pixel(x, y)) < 200;
        QVERIFY(inked > 20);
        QVERIFY(m_prompt.shown.isEmpty());
    }
};

QTEST_MAIN(tst_ChartSheetPdf)
#include "tst_ChartSheetPdf.moc"
