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
};

// Asks for the file of a PDF document through the prompt layer; empty when
// the user cancels.
QString askPdfFileName();

} // namespace platform
