#include "PdfCanvas.h"

#include "CanvasSamplePage.h"
#include "Printers.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using platform::PdfCanvas;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Word
{
    QString text;
    double xMin, yMin;
};

// The words of pdftotext -bbox, their corners in points.
QList<Word> wordsOf(const QString &bbox)
{
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(bbox); it.hasNext();) {
        const auto match = it.next();
        words.append({match.captured(3), match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return words;
}

constexpr double kMmPerPoint = 25.4 / 72;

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
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    // A4 portrait: 595 x 842 points, not turned.
    const auto size
        = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts \\(A4\\)")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    QVERIFY(size.captured(1).toDouble() < size.captured(2).toDouble());
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Page rot:\\s+0\\n"))));

    // Each face embedded: name, type, encoding, then emb sub uni.
    const QString fonts = run(QStringLiteral("pdffonts"), {m_pdf});
    for (const char *family : {"IPAPGothic", "IPAGothic", "IPAMincho", "IPAPMincho"}) {
        const QRegularExpression row(
            QStringLiteral("^(?:[A-Z]{6}\\+)?%1\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")
                .arg(QLatin1String(family)),
            QRegularExpression::MultilineOption);
        const auto match = row.match(fonts);
        QVERIFY2(match.hasMatch(), qPrintable(QLatin1String(family) + QLatin1Char('\n') + fonts));
        QCOMPARE(match.captured(1), QStringLiteral("yes"));
    }

    const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), m_pdf, QStringLiteral("-")});
    const QList<Word> words = wordsOf(bbox);
    for (const sample::PlacedText &placed : sample::texts()) {
        const auto found
            = std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == placed.text; });
        QVERIFY2(found != words.end(), qPrintable(placed.text + QLatin1Char('\n') + bbox));
        QVERIFY2(qAbs(found->xMin * kMmPerPoint - placed.x) < 0.5, qPrintable(placed.text));
        QVERIFY2(qAbs(found->yMin * kMmPerPoint - placed.y) < 0.5,
            qPrintable(placed.text + QStringLiteral(" top at %1 mm").arg(found->yMin * kMmPerPoint)));
    }
}

void tst_PdfCanvas::noDrawingNoFile()
{
    const QString path = m_dir.filePath(QStringLiteral("empty.pdf"));
    {
        PdfCanvas canvas(path);
        QVERIFY(canvas.endDoc());
    }
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(tst_PdfCanvas)
#include "tst_PdfCanvas.moc"
