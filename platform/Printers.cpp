#include "Printers.h"

#include "PdfSaveDialog.h"
#include "Prompt.h"
#include "Registry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QListWidget>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace platform {

const QString kPdfPrinterName = QStringLiteral("Microsoft Print to PDF");

namespace {

const QString kWindowsKey = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");
const QString kDeviceValue = QStringLiteral("Device");
// Windows keeps the driver and port after the name; nothing reads them here.
const QString kDeviceTail = QStringLiteral(",winspool,Ne00:");

// The device pixel of the printer object; fixed so that sizes in pixels do not
// change with the printer chosen.
constexpr int kPrinterDpi = 600;

QPageSize pageSizeFor(int vbPaperSize)
{
    switch (vbPaperSize) {
    case 1:
        return QPageSize(QPageSize::Letter);
    case 8:
        return QPageSize(QPageSize::A3);
    case 11:
        return QPageSize(QPageSize::A5);
    case 13:
        return QPageSize(QPageSize::B5);
    default:
        return QPageSize(QPageSize::A4);
    }
}

// The printer object: keeps the drawing state and draws through QPainter on a
// QPrinter for the default printer, opening the document on the first drawing.
class PrinterCanvas : public PainterCanvas
{
public:
    ~PrinterCanvas() override { finish(); }

    QString deviceName() const override { return defaultPrinterName(); }
    double pixelsPerMm() const override { return kPrinterDpi / 25.4; }
    QSizeF areaMm() const override
    {
        if (m_printer)
            return m_printer->pageLayout().paintRect(QPageLayout::Millimeter).size();
        const QSizeF paper = pageSizeFor(paperSize()).size(QPageSize::Millimeter);
        return orientation() == vbPRORLandscape ? paper.transposed() : paper;
    }

    // Ends the document and says how it went: Cancelled when the save dialog
    // was declined, Failed when the printer or the file did not take it.
    DocumentOutcome finish()
    {
        DocumentOutcome outcome = DocumentOutcome::Made;
        if (m_painter.isActive() && !m_painter.end())
            outcome = DocumentOutcome::Failed;
        m_printer.reset();
        // The PDF gets its name only when complete: a job cut short leaves
        // no file of that name.
        if (!m_pdfTarget.isEmpty()) {
            if (QFileInfo(m_pdfPartial).size() > 0) {
                QFile::remove(m_pdfTarget);
                if (!QFile::rename(m_pdfPartial, m_pdfTarget))
                    outcome = DocumentOutcome::Failed;
            } else {
                outcome = DocumentOutcome::Failed;
            }
            QFile::remove(m_pdfPartial);
        }
        if (m_pdfCancelled)
            outcome = DocumentOutcome::Cancelled;
        m_pdfTarget.clear();
        m_pdfPartial.clear();
        m_pdfCancelled = false;
        return outcome;
    }

protected:
    QPainter *painter() override
    {
        if (m_painter.isActive())
            return &m_painter;
        const QString name = deviceName();
        auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (name == kPdfPrinterName) {
            // The PDF printer asks for its file as the document starts; a
            // cancelled dialog fails the start and the rest of the document.
            if (m_pdfCancelled)
                return nullptr;
            const QString file = askPdfFileName();
            if (file.isEmpty()) {
                m_pdfCancelled = true;
                return nullptr;
            }
            m_pdfTarget = file;
            m_pdfPartial = file + QStringLiteral(".part");
            device->setOutputFormat(QPrinter::PdfFormat);
            device->setOutputFileName(m_pdfPartial);
        } else if (QPrinterInfo::availablePrinterNames().contains(name)) {
            device->setPrinterName(name);
        } else {
            return nullptr;
        }
        device->setResolution(kPrinterDpi);
        device->setPageSize(pageSizeFor(paperSize()));
        device->setPageOrientation(orientation() == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        device->setCopyCount(copies());
        device->setFullPage(false);
        if (!beginInMm(m_painter, device.get(), device->resolution() / 25.4)) {
            m_pdfTarget.clear();
            return nullptr;
        }
        m_printer = std::move(device);
        return &m_painter;
    }

    bool paintNewPage() override
    {
        QPainter *p = painter();
        return p && m_printer->newPage();
    }

    bool paintEndDoc() override
    {
        m_endOutcome = finish();
        return true;
    }

    DocumentOutcome endedDocumentOutcome(bool drawn, bool) const override
    {
        if (m_endOutcome == DocumentOutcome::Cancelled)
            return m_endOutcome;
        return drawn ? m_endOutcome : DocumentOutcome::Nothing;
    }

private:
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    QString m_pdfTarget;
    QString m_pdfPartial;
    bool m_pdfCancelled = false;
    DocumentOutcome m_endOutcome = DocumentOutcome::Nothing;
};

Canvas *g_testPrinter = nullptr;
PrinterCanvas *g_printer = nullptr;

void endPrinterDocument()
{
    // A job still open when the program ends is sent as it stands.
    if (g_printer)
        g_printer->finish();
}

} // namespace

namespace {
const QStringList *g_testPrinterNames = nullptr;
} // namespace

void setPrinterNamesForTests(const QStringList *names)
{
    g_testPrinterNames = names;
}

QStringList printerNames()
{
    if (g_testPrinterNames)
        return *g_testPrinterNames;
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (!names.contains(kPdfPrinterName))
        names.append(kPdfPrinterName);
    return names;
}

QString defaultPrinterName()
{
    const auto value = Registry::queryValue(Registry::HKEY_CURRENT_USER, kWindowsKey, kDeviceValue);
    if (value && value->type == Registry::REG_SZ) {
        const QString name = value->text.section(QLatin1Char(','), 0, 0);
        if (!name.isEmpty())
            return name;
    }
    const QString cups = QPrinterInfo::defaultPrinterName();
    return cups.isEmpty() ? kPdfPrinterName : cups;
}

bool setDefaultPrinterName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char(',')))
        return false;
    if (!Registry::createKey(Registry::HKEY_CURRENT_USER, kWindowsKey))
        return false;
    Registry::Value value;
    value.type = Registry::REG_SZ;
    value.text = name + kDeviceTail;
    return Registry::setValue(Registry::HKEY_CURRENT_USER, kWindowsKey, kDeviceValue, value);
}

// ---- PrinterDialog ---------------------------------------------------------

PrinterDialog::PrinterDialog(int flags, QWidget *parent)
    : QDialog(parent)
    , m_flags(flags)
{
    setWindowTitle(QStringLiteral("印刷"));
    m_list = new QListWidget(this);
    m_list->addItems(printerNames());
    if (!selectPrinter(defaultPrinterName()) && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_copies = new QSpinBox(this);
    m_copies->setRange(1, 999);
    m_copies->setValue(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("プリンタ名:"), m_list);
    form->addRow(QStringLiteral("部数:"), m_copies);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString PrinterDialog::selectedPrinter() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->text() : QString();
}

bool PrinterDialog::selectPrinter(const QString &name)
{
    const QList<QListWidgetItem *> found = m_list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    m_list->setCurrentItem(found.first());
    return true;
}

int PrinterDialog::copies() const
{
    return m_copies->value();
}

PrinterDialogResult showPrinterDialog(int flags, bool makeDefault)
{
    // Parentless for the same reason as the message boxes.
    PrinterDialog dialog(flags);
    PrinterDialogResult result;
    if (execDialog(dialog) != QDialog::Accepted)
        return result;
    result.accepted = true;
    result.printerName = dialog.selectedPrinter();
    if (result.printerName.isEmpty())
        result.printerName = defaultPrinterName();
    result.copies = dialog.copies();
    if (makeDefault) {
        setDefaultPrinterName(result.printerName);
        printer().setCopies(result.copies);
    }
    return result;
}

// ---- The printer object ----------------------------------------------------

Canvas &printer()
{
    if (g_testPrinter)
        return *g_testPrinter;
    if (!g_printer) {
        // Left alive on purpose: it may outlive the application object, and a
        // printer must not be torn down after it. The open job is ended first.
        g_printer = new PrinterCanvas;
        if (QCoreApplication::instance())
            qAddPostRoutine(endPrinterDocument);
    }
    return *g_printer;
}

void setPrinterForTests(Canvas *canvas)
{
    g_testPrinter = canvas;
}

} // namespace platform
