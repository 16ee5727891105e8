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
    setDefaultSuffix(QStringLiteral("pdf"));
    setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString PdfSaveDialog::title()
{
    return QStringLiteral("印刷結果を名前を付けて保存");
}

QString askPdfFileName()
{
    // No parent: a top-level window of its own, found by its title alone.
    PdfSaveDialog dialog;
    if (execDialog(dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace platform
