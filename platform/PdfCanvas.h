#pragma once

#include "Canvas.h"

#include <QPainter>
#include <QString>

#include <memory>

class QPrinter;

namespace platform {

// A printer page that writes a PDF file: A4 portrait over the whole sheet, so
// a sheet's millimetres are the file's, at 600 dots per inch. The file is
// opened at the first drawing and complete after endDoc (or destruction).
class PdfCanvas : public PainterCanvas
{
public:
    explicit PdfCanvas(const QString &fileName);
    ~PdfCanvas() override;

    QString deviceName() const override;
    double pixelsPerMm() const override { return 600.0 / 25.4; }
    QSizeF areaMm() const override { return QSizeF(210.0, 297.0); }

    QString fileName() const { return m_fileName; }

protected:
    QPainter *painter() override;
    bool paintNewPage() override;
    bool paintEndDoc() override;
    // Made only when a file with content lies under the name.
    DocumentOutcome endedDocumentOutcome(bool drawn, bool ended) const override;

private:
    void finish();

    QString m_fileName;
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
};

} // namespace platform
