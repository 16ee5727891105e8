#pragma once

// What the poppler tools read from a PDF the tests write: the words with
// their places, the embedded faces, the page count.

#include <QImage>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace platform::pdftest {

inline constexpr double kMmPerPoint = 25.4 / 72;

// The standard output of a tool; empty when it fails or does not end.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One word of pdftotext -bbox: its page (from 0) and its box in millimetres.
struct Word
{
    QString text;
    int page = 0;
    double x = 0, y = 0, right = 0;
};

inline QList<Word> words(const QString &pdf)
{
    static const QRegularExpression item(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    const QString bbox = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> found;
    int page = -1;
    for (auto it = item.globalMatch(bbox); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = match.captured(4);
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        found.append({text, qMax(page, 0), match.captured(1).toDouble() * kMmPerPoint,
            match.captured(2).toDouble() * kMmPerPoint, match.captured(3).toDouble() * kMmPerPoint});
    }
    return found;
}

// The faces of pdffonts not embedded in the file (all of them when the tool
// fails); empty when every one is.
inline QStringList facesNotEmbedded(const QString &pdf, const QStringList &families)
{
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    QStringList missing;
    for (const QString &family : families) {
        // name, type, encoding, then emb sub uni
        const QRegularExpression row(
            QStringLiteral("^(?:[A-Z]{6}\\+)?%1\\s.*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")
                .arg(QRegularExpression::escape(family)),
            QRegularExpression::MultilineOption);
        const auto match = row.match(fonts);
        if (!match.hasMatch() || match.captured(1) != QLatin1String("yes"))
            missing << family;
    }
    return missing;
}

// The first page as a PNG at 150 dpi, written to base + ".png" beside the
// tests for a person to look at; a null image when it could not be made.
inline QImage pagePicture(const QString &pdf, const QString &base)
{
    QFile::remove(base + QStringLiteral(".png"));
    if (QProcess::execute(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-singlefile"), pdf,
                base})
        != 0)
        return QImage();
    return QImage(base + QStringLiteral(".png"));
}

// An A4 portrait page at 150 dpi, give or take a pixel of rounding.
inline bool isA4At150(const QImage &page)
{
    return qAbs(page.width() - 1240) <= 1 && qAbs(page.height() - 1754) <= 1;
}

} // namespace platform::pdftest
