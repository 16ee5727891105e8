/*
 * Draws pages into a PDF file through a QPrinter that painter() creates on the first drawing, or
 * on the first one after finish(). Ending the document or destroying the canvas closes painter and
 * printer, and the outcome is then judged by the file on disk.
 */
#include "PdfCanvas.h"

#include "Printers.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace platform {

PdfCanvas::PdfCanvas(const QString &fileName)
    : m_fileName(fileName)
{
}

PdfCanvas::~PdfCanvas()
{
    finish();
}

QString PdfCanvas::deviceName() const
{
    return kPdfPrinterName;
}

void PdfCanvas::finish()
{
    // The painter must end before the printer it draws on is destroyed.
    if (m_painter.isActive())
        m_painter.end();
    m_printer.reset();
}

QPainter *PdfCanvas::painter()
{
    if (m_painter.isActive())
        return &m_painter;
    if (m_fileName.isEmpty())
        return nullptr;
    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device->setOutputFormat(QPrinter::PdfFormat);
    device->setOutputFileName(m_fileName);
    // 600 / 25.4 * 25.4 may land just under 600; the added half keeps the cast from giving 599.
    device->setResolution(int(pixelsPerMm() * 25.4 + 0.5));
    device->setFullPage(true);
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    if (!beginInMm(m_painter, device.get(), device->resolution() / 25.4))
        return nullptr;
    // Kept only once painting has begun, so a failed start leaves m_printer empty.
    m_printer = std::move(device);
    return &m_painter;
}

bool PdfCanvas::paintNewPage()
{
    QPainter *p = painter();
    return p && m_printer->newPage();
}

bool PdfCanvas::paintEndDoc()
{
    // Nothing drawn, nothing written: a job that ends empty leaves no file.
    finish();
    return true;
}

Canvas::DocumentOutcome PdfCanvas::endedDocumentOutcome(bool drawn, bool ended) const
{
    if (!ended || !drawn)
        return Canvas::endedDocumentOutcome(drawn, ended);
    const QFileInfo file(m_fileName);
    return file.isFile() && file.size() > 0 ? DocumentOutcome::Made : DocumentOutcome::Failed;
}

} // namespace platform
