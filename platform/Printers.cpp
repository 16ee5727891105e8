#include "Printers.h"

#include "PdfSaveDialog.h"
#include "Prompt.h"
#include "Registry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The printer chosen for this run (VB's Set Printer); empty: the default one.
QString g_runPrinter;

// What names a PDF file while it is being written, beside its final name.
const QString kPartialSuffix = QStringLiteral(".kolm.part");

// Where an earlier PDF of the chosen name waits while the new one is written.
const QString kPreviousSuffix = QStringLiteral(".kolm.previous");

bool isPlainFile(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathTaken(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Renames without ever replacing a file that has the name meanwhile: a name
// that is taken keeps what it holds.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename so: a second link, then the old name goes.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// Puts an earlier PDF that waits aside back under its name when the name is
// free; one that is not ours or not a plain file is left alone.
void putPreviousBack(const QString &target)
{
    const QString previous = target + kPreviousSuffix;
    const QByteArray path = QFile::encodeName(previous);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    const bool ours = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::getuid()
                      && ::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev
                      && named.st_ino == opened.st_ino;
    ::close(fd);
    if (ours)
        renameNoReplace(previous, target);
}

// After a job on the PDF printer: the earlier file goes once the new one is in
// place, and comes back under its name when the new one is not.
void settlePrevious(const QString &target, bool made)
{
    const QString previous = target + kPreviousSuffix;
    if (!isPlainFile(previous))
        return;
    if (made)
        QFile::remove(previous);
    else
        putPreviousBack(target);
}

// The PDF file under its partial name as the engine writes it. It keeps track
// of every write, so the file gets its final name only when written whole,
// and holds a lock on the file while open, so the partial file of a job that
// was killed can be told from one being written.
class PdfFile : public QIODevice
{
public:
    explicit PdfFile(const QString &path)
        : m_path(path)
    {
    }

    // Made new, never opened through a link nor over a file already there:
    // whatever lies under the name (another job's partial file, a link to
    // somewhere else) is left as it is. errno tells why it failed.
    bool open(OpenMode mode) override
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !m_file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
            const int error = errno;
            ::unlink(QFile::encodeName(m_path).constData());
            ::close(fd);
            errno = error;
            return false;
        }
        return QIODevice::open(mode);
    }

    // Flushes the file to the disk; true when every byte went there, the
    // file ends as a PDF does and its name still names it. Looked at
    // through the handle it was written through.
    bool complete()
    {
        if (m_failed || !m_file.flush() || m_file.error() != QFileDevice::NoError || ::fsync(m_file.handle()) != 0)
            return false;
        const int fd = m_file.handle();
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || opened.st_size != m_written
            || ::lstat(QFile::encodeName(m_path).constData(), &named) != 0
            || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            return false;
        char head[5] = {};
        if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) || QByteArray(head, sizeof head) != "%PDF-")
            return false;
        const qint64 tailSize = qMin<qint64>(32, m_written);
        QByteArray tail(tailSize, '\0');
        if (::pread(fd, tail.data(), size_t(tailSize), off_t(m_written - tailSize)) != ssize_t(tailSize))
            return false;
        return tail.trimmed().endsWith("%%EOF");
    }

    void close() override
    {
        QIODevice::close();
        m_file.close();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = m_failed ? -1 : m_file.write(data, size);
        if (written != size)
            m_failed = true;
        else
            m_written += written;
        return written;
    }

private:
    QString m_path;
    QFile m_file;
    bool m_failed = false;
    qint64 m_written = 0;
};

// The names a job may write its PDF under until it is whole: beside the
// final name, and another when one is taken.
QStringList partialNames(const QString &target)
{
    QStringList names{target + kPartialSuffix};
    for (int n = 1; n <= 9; ++n)
        names.append(target + QLatin1Char('.') + QString::number(n) + kPartialSuffix);
    return names;
}

// Removes the partial PDF files in the folder that no job is writing (what
// killed jobs left, a bounded number at a time); a file in use keeps its lock.
void removeAbandonedPartials(const QString &folder)
{
    constexpr int kMostAtOnce = 100;
    const QStringList names = QDir(folder)
                                  .entryList({QLatin1Char('*') + kPartialSuffix}, QDir::Files | QDir::Hidden)
                                  .mid(0, kMostAtOnce);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::getuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0
            && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The printer object: keeps the drawing state and draws through QPainter on
// the current printer, opening the document on the first drawing.
class PrinterCanvas : public PainterCanvas
{
public:
    ~PrinterCanvas() override { finish(); }

    QString deviceName() const override { return g_runPrinter.isEmpty() ? defaultPrinterName() : g_runPrinter; }
    bool selectDevice(const QString &name) override
    {
        if (name.isEmpty() || !printerNames().contains(name))
            return false;
        g_runPrinter = name;
        return true;
    }
    double pixelsPerMm() const override { return kPrinterDpi / 25.4; }
    QSizeF areaMm() const override
    {
        if (m_device)
            return m_device->pageLayout().paintRect(QPageLayout::Millimeter).size();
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
        m_device = nullptr;
        m_printer.reset();
        m_pdfWriter.reset();
        // The PDF gets its name only when written whole: a job cut short, or
        // a disk that filled up, leaves the earlier file of that name as it
        // was.
        if (!m_pdfTarget.isEmpty()) {
            const bool whole = m_pdfFile && m_pdfFile->complete();
            if (!whole
                || ::rename(QFile::encodeName(m_pdfPartial).constData(), QFile::encodeName(m_pdfTarget).constData())
                       != 0) {
                outcome = DocumentOutcome::Failed;
                // Removed while still locked.
                QFile::remove(m_pdfPartial);
            }
            m_pdfFile.reset();
            settlePrevious(m_pdfTarget, outcome == DocumentOutcome::Made);
        }
        if (m_pdfFailed)
            outcome = DocumentOutcome::Failed;
        if (m_pdfCancelled)
            outcome = DocumentOutcome::Cancelled;
        m_pdfTarget.clear();
        m_pdfPartial.clear();
        m_pdfCancelled = false;
        m_pdfFailed = false;
        return outcome;
    }

protected:
    QPainter *painter() override
    {
        if (m_painter.isActive())
            return &m_painter;
        const QString name = deviceName();
        const QPageLayout layout(pageSizeFor(paperSize()),
            orientation() == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        if (name == kPdfPrinterName) {
            // The PDF printer asks for its file as the document starts; a
            // cancelled dialog fails the start and the rest of the document.
            if (m_pdfCancelled || m_pdfFailed)
                return nullptr;
            const PdfFileAnswer answer = askPdfFile();
            // The dialog is closed: an earlier sheet the save helper moved
            // out of its way goes back under its name at once (a cancel, a
            // file that cannot be made, a job killed while drawing all leave
            // it there); the new sheet replaces it only once written whole.
            // Those an earlier run left aside come back too.
            QStringList folders;
            for (const QString &path : {answer.typed, answer.file}) {
                if (path.isEmpty())
                    continue;
                putPreviousBack(path);
                const QString folder = QFileInfo(path).absolutePath();
                if (!folders.contains(folder))
                    folders.append(folder);
            }
            for (const QString &folder : folders)
                restoreAsidePdfs(folder);
            if (answer.file.isEmpty()) {
                m_pdfCancelled = true;
                return nullptr;
            }
            // The save helper typed the name the job formed; a dialog that
            // answers another (a character lost on the way) would write this
            // sheet over another one.
            if (!answer.typed.isEmpty() && QDir::cleanPath(answer.typed) != QDir::cleanPath(answer.file)) {
                qWarning("the PDF save dialog answered %s for %s; nothing is written",
                    qPrintable(answer.file), qPrintable(answer.typed));
                m_pdfFailed = true;
                return nullptr;
            }
            const QString file = answer.file;
            removeAbandonedPartials(QFileInfo(file).absolutePath());
            std::unique_ptr<PdfFile> output;
            QString partial;
            for (const QString &name : partialNames(file)) {
                auto candidate = std::make_unique<PdfFile>(name);
                if (candidate->open(QIODevice::WriteOnly)) {
                    output = std::move(candidate);
                    partial = name;
                    break;
                }
                if (errno != EEXIST)
                    break;
            }
            if (!output) {
                qWarning("%s: the PDF cannot be written", qPrintable(file));
                m_pdfFailed = true;
                return nullptr;
            }
            // A file has no unprintable edge: the page is the whole sheet.
            auto writer = std::make_unique<QPdfWriter>(output.get());
            writer->setResolution(kPrinterDpi);
            writer->setPageLayout(layout);
            if (!beginInMm(m_painter, writer.get(), kPrinterDpi / 25.4)) {
                output->close();
                QFile::remove(partial);
                m_pdfFailed = true;
                return nullptr;
            }
            m_pdfTarget = file;
            m_pdfPartial = partial;
            m_pdfFile = std::move(output);
            m_pdfWriter = std::move(writer);
            m_device = m_pdfWriter.get();
            return &m_painter;
        }
        if (!QPrinterInfo::availablePrinterNames().contains(name))
            return nullptr;
        auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
        device->setPrinterName(name);
        device->setResolution(kPrinterDpi);
        device->setPageSize(layout.pageSize());
        device->setPageOrientation(layout.orientation());
        device->setCopyCount(copies());
        // A paper printer draws from the corner of what it can print.
        device->setFullPage(false);
        if (!beginInMm(m_painter, device.get(), device->resolution() / 25.4))
            return nullptr;
        m_printer = std::move(device);
        m_device = m_printer.get();
        return &m_painter;
    }

    bool paintNewPage() override
    {
        QPainter *p = painter();
        return p && m_device->newPage();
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
    std::unique_ptr<PdfFile> m_pdfFile;
    std::unique_ptr<QPdfWriter> m_pdfWriter;
    QPagedPaintDevice *m_device = nullptr;
    QPainter m_painter;
    QString m_pdfTarget;
    QString m_pdfPartial;
    bool m_pdfCancelled = false;
    bool m_pdfFailed = false;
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

bool movePdfAside(const QString &path)
{
    if (path.trimmed().isEmpty() || !isPlainFile(path))
        return true;
    const QString previous = path + kPreviousSuffix;
    // One earlier file waits at a time: the one of an older run that never
    // came back is replaced by this one.
    if (pathTaken(previous) && (!isPlainFile(previous) || !QFile::remove(previous)))
        return false;
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(previous).constData()) == 0;
}

void restoreAsidePdfs(const QString &folder)
{
    constexpr int kMostAtOnce = 100;
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder)
                                  .entryList({QLatin1Char('*') + kPreviousSuffix}, QDir::Files | QDir::Hidden)
                                  .mid(0, kMostAtOnce);
    for (const QString &name : names)
        putPreviousBack(QDir(folder).filePath(name.chopped(kPreviousSuffix.size())));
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
    if (!Registry::setValue(Registry::HKEY_CURRENT_USER, kWindowsKey, kDeviceValue, value))
        return false;
    // The printer object follows the new default printer.
    g_runPrinter.clear();
    return true;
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
        // Drawn on the chosen printer even when it cannot be stored.
        if (!setDefaultPrinterName(result.printerName))
            printer().selectDevice(result.printerName);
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
