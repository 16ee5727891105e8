/*
 * Asks for a PDF's path with a Qt file dialog run by execDialog(), and returns the chosen file
 * together with the text held in the dialog's typed-text property.
 */
#include "PdfSaveDialog.h"

#include "Prompt.h"

#include <QApplication>
#include <QStandardPaths>

namespace platform {

PdfSaveDialog::PdfSaveDialog(QWidget *parent)
    : QFileDialog(parent)
{
    setWindowTitle(title());
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("PDF ドキュメント (*.pdf)"));
    // Added to a name typed without a suffix: "sheet" comes back as "sheet.pdf".
    setDefaultSuffix(QStringLiteral("pdf"));
    setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString PdfSaveDialog::title()
{
    return QStringLiteral("印刷結果を名前を付けて保存");
}

const char *PdfSaveDialog::typedTextProperty()
{
    return "kolmTypedText";
}

PdfFileAnswer askPdfFile()
{
    // No parent: a top-level window of its own, found by its title alone.
    PdfSaveDialog dialog;
    PdfFileAnswer answer;
    const bool accepted = execDialog(dialog) == QDialog::Accepted;
    // Read after a cancel too, so the caller still learns which path was typed.
    answer.typed = dialog.property(PdfSaveDialog::typedTextProperty()).toString();
    const QStringList files = dialog.selectedFiles();
    // selectedFiles() can hold a path even after a cancel, so acceptance is checked too.
    if (accepted && !files.isEmpty())
        answer.file = files.first();
    return answer;
}

QString askPdfFileName()
{
    return askPdfFile().file;
}

} // namespace platform
