// Writes the short manual staged beside the program as a PDF from its text.
//
//   make_manual <manual.txt> <output.pdf>
//
// Lines starting with "# " give the title, "## " a heading; every other
// non-empty line is a paragraph.

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Text layout and fonts need a running QGuiApplication, so it is created before any font or
    // document.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    QTextStream in(&source);
    in.setEncoding(QStringConverter::Utf8);

    QString html = QStringLiteral("<html><body>");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // The blank after the marks is part of the test, so "#Title" becomes a paragraph, and so
        // does a bare "# ", which trimming has cut to "#". Escaping keeps "<" and "&" in the
        // manual as plain characters instead of HTML.
        if (line.startsWith(QStringLiteral("## ")))
            html += QStringLiteral("<h2>") + line.mid(3).toHtmlEscaped() + QStringLiteral("</h2>");
        else if (line.startsWith(QStringLiteral("# ")))
            html += QStringLiteral("<h1>") + line.mid(2).toHtmlEscaped() + QStringLiteral("</h1>");
        else
            html += QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>");
    }
    html += QStringLiteral("</body></html>");

    QPdfWriter pdf(args.at(2));
    pdf.setTitle(QStringLiteral("Kolm-Chart-DB Ver1 操作マニュアル"));
    pdf.setCreator(QStringLiteral("Kolm-DB"));
    // The document gets no page size of its own, so print() breaks the pages by the layout of this
    // writer, which therefore has to be set first.
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
        QPageLayout::Millimeter));
    QTextDocument document;
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setHtml(html);
    document.print(&pdf);
    return QFile::exists(args.at(2)) ? 0 : 1;
}
