#pragma once

#include "Canvas.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QSpinBox;

namespace platform {

// The printer that writes PDF files; always present, whatever CUPS offers.
extern const QString kPdfPrinterName;

// The Windows printer dialog flags the programs pass.
enum PrintDialogFlag : int {
    PD_NOSELECTION = 0x4,
    PD_NOPAGENUMS = 0x8,
    PD_HIDEPRINTTOFILE = 0x100000,
};

// The CUPS printers, then the PDF printer.
QStringList printerNames();

// Moves an earlier PDF of this name aside (beside it, under a name of its
// own) so that the PDF printer's save dialog finds the name free; the PDF
// printer puts it back when the new file cannot be written whole and drops
// it once the new one is in place. False when there was a file that could not
// be moved (a link or a folder under the name is left alone, and is no file).
bool movePdfAside(const QString &path);
// Puts back under its name every earlier PDF in the folder that waits aside
// while its name is free (one whose job ended without putting it back:
// killed, cancelled); a name taken meanwhile keeps its file.
void restoreAsidePdfs(const QString &folder);
// Puts a list in place of the installed printers (not owned); nullptr
// restores them.
void setPrinterNamesForTests(const QStringList *names);

// The user's default printer, kept where Windows keeps it (HKCU ...\Windows,
// value "Device" = "name,winspool,Ne00:"). When none was chosen: the CUPS
// default printer, else the PDF printer.
QString defaultPrinterName();
// False for a name Windows would refuse (empty, or with a comma, which the
// stored value uses as its separator) or when the store cannot be written.
bool setDefaultPrinterName(const QString &name);

// The printer dialog: the printers with the default one selected, and the
// number of copies. There is no selection, page range or print-to-file
// control, so the flags that hide those only travel along (for tests).
class PrinterDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int flags READ flags CONSTANT)

public:
    explicit PrinterDialog(int flags, QWidget *parent = nullptr);

    int flags() const { return m_flags; }
    QListWidget *printerList() const { return m_list; }
    QSpinBox *copiesBox() const { return m_copies; }

    QString selectedPrinter() const;
    // False when the name is not listed.
    bool selectPrinter(const QString &name);
    int copies() const;

private:
    int m_flags = 0;
    QListWidget *m_list = nullptr;
    QSpinBox *m_copies = nullptr;
};

struct PrinterDialogResult
{
    bool accepted = false;
    QString printerName; // empty when cancelled
    int copies = 1;
};

// Shows the printer dialog through the prompt layer. With makeDefault the
// chosen printer becomes the default printer and the printer object takes the
// number of copies, as the Windows dialog does with its printer-default setting.
PrinterDialogResult showPrinterDialog(int flags, bool makeDefault);

// The program's printer object: it draws on the current default printer.
Canvas &printer();
// Puts another canvas in place of the printer object (not owned); nullptr
// restores the real one.
void setPrinterForTests(Canvas *canvas);

} // namespace platform
