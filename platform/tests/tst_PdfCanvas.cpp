/*
 * Draws the sample page into a real PDF, then reads the file back to check its page, fonts and
 * text positions. initTestCase makes the file once and leaves its path in m_pdf for samplePage; Qt
 * Test runs it before the tests and skips them if it fails. noDrawingNoFile stands apart, with its
 * own path in the temporary folder.
 */
#include "PdfCanvas.h"

#include "CanvasSamplePage.h"
#include "Printers.h"
#include "testing/PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using platform::PdfCanvas;

namespace {

using namespace platform::pdftest;

} // namespace

class tst_PdfCanvas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samplePage();
    void noDrawingNoFile();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
};

void tst_PdfCanvas::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Kept beside the tests for a person to look at.
    m_pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/PdfCanvas-sample.pdf");
    // A file left by an earlier run could pass the size check below with nothing written this
    // time.
    QFile::remove(m_pdf);
    PdfCanvas canvas(m_pdf);
    QCOMPARE(canvas.deviceName(), platform::kPdfPrinterName);
    QVERIFY(sample::draw(canvas));
    QVERIFY(canvas.endDoc());
    QVERIFY(QFileInfo(m_pdf).size() > 0);
}

void tst_PdfCanvas::samplePage()
{
    const QString info = run(QStringLiteral("pdfinfo"), {m_pdf});
    // The line end after the 1 keeps a count such as 12 from matching.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    // A4 portrait: 595 x 842 points, not turned.
    const auto size
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts \\(A4\\)")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    QVERIFY(size.captured(1).toDouble() < size.captured(2).toDouble());
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Page rot:\\s+0\\n"))));

    // Each face embedded.
    const QStringList missing
        = facesNotEmbedded(m_pdf, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
            QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));

    const QList<Word> found = words(m_pdf);
    for (const sample::PlacedText &placed : sample::texts()) {
        const auto word
            = std::find_if(found.begin(), found.end(), [&](const Word &w) { return w.text == placed.text; });
        // Must come before the position checks: it returns on failure, so the end iterator is
        // never dereferenced.
        QVERIFY2(word != found.end(), qPrintable(placed.text));
        QVERIFY2(qAbs(word->x - placed.x) < 0.5, qPrintable(placed.text));
        QVERIFY2(qAbs(word->y - placed.y) < 0.5, qPrintable(placed.text + QStringLiteral(" top at %1 mm").arg(word->y)));
    }
}

void tst_PdfCanvas::noDrawingNoFile()
{
    const QString path = m_dir.filePath(QStringLiteral("empty.pdf"));
    {
        // The inner scope destroys the canvas first, so a file written by its destructor would be
        // noticed too.
        PdfCanvas canvas(path);
        QVERIFY(canvas.endDoc());
    }
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(tst_PdfCanvas)
#include "tst_PdfCanvas.moc"
