#pragma once

#include <QFileDialog>

namespace platform {

// The PDF printer's save dialog. Qt's own dialog rather than the desktop's,
// so it is a window of this program that the PDF save helper can find by its
// title and type into.
class PdfSaveDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit PdfSaveDialog(QWidget *parent = nullptr);
    static QString title();
    // The dialog property that keeps the path the save helper asked to type.
    static const char *typedTextProperty();
};

struct PdfFileAnswer
{
    QString file; // empty when the user cancels
    QString typed; // what the save helper typed into the dialog; empty when it did not
};

// Asks for the file of a PDF document through the prompt layer.
PdfFileAnswer askPdfFile();
// The file alone; empty when the user cancels.
QString askPdfFileName();

} // namespace platform
