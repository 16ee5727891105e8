#include "Printers.h"
#include "RecordingCanvas.h"
#include "Registry.h"
#include "testing/FakePrompt.h"
#include "testing/TestProgramFolder.h"

#include <QListWidget>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QtTest>

using namespace platform;

namespace {

const QString kWindowsKey = QStringLiteral("Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows");

// A missing value and an empty one both read as an empty string, which is how the data rows write
// "none".
QString storedDevice()
{
    const auto value = Registry::queryValue(Registry::HKEY_CURRENT_USER, kWindowsKey, QStringLiteral("Device"));
    return value ? value->text : QString();
}

// A failed QVERIFY here returns from this helper only: the test is marked failed, but its caller
// runs on.
void storeDevice(const QString &text)
{
    QVERIFY(Registry::createKey(Registry::HKEY_CURRENT_USER, kWindowsKey));
    Registry::Value value;
    value.text = text;
    QVERIFY(Registry::setValue(Registry::HKEY_CURRENT_USER, kWindowsKey, QStringLiteral("Device"), value));
}

// The name expected when the registry gives none: the system's default printer, or the PDF printer
// where there is none. Asking at run time keeps the rows independent of the machine.
QString fallbackPrinter()
{
    const QString cups = QPrinterInfo::defaultPrinterName();
    return cups.isEmpty() ? kPdfPrinterName : cups;
}

} // namespace

class tst_Printers : public QObject
{
    Q_OBJECT

private slots:
    void pdfPrinterAlwaysListed();
    void defaultPrinter_data();
    void defaultPrinter();
    void refusedDefaultNames_data();
    void refusedDefaultNames();
    void dialog_data();
    void dialog();
    void testPrinterReplacesPrinterObject();
    void printerForThisRun();
};

void tst_Printers::pdfPrinterAlwaysListed()
{
    const QStringList names = printerNames();
    // Counting, rather than looking for the name, also catches a printer listed twice.
    QCOMPARE(names.count(kPdfPrinterName), 1);
    QCOMPARE(kPdfPrinterName, QStringLiteral("Microsoft Print to PDF"));
}

void tst_Printers::defaultPrinter_data()
{
    QTest::addColumn<QString>("stored"); // registry text before; empty: none
    QTest::addColumn<QString>("newName"); // set through the layer; empty: nothing set
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("unset") << "" << "" << fallbackPrinter() << "";
    // The name is the text before the first comma. Reading leaves the rest alone, so Ne01 is still
    // there afterwards.
    QTest::newRow("as Windows wrote it") << "Office Laser,winspool,Ne01:" << "" << "Office Laser"
                                         << "Office Laser,winspool,Ne01:";
    QTest::newRow("set") << "" << "Office Laser" << "Office Laser" << "Office Laser,winspool,Ne00:";
    QTest::newRow("replaced") << "Old,winspool,Ne00:" << kPdfPrinterName << kPdfPrinterName
                              << "Microsoft Print to PDF,winspool,Ne00:";
    // An empty name counts as no default, yet the stored text is not repaired.
    QTest::newRow("empty name stored") << ",winspool,Ne00:" << "" << fallbackPrinter() << ",winspool,Ne00:";
}

void tst_Printers::defaultPrinter()
{
    QFETCH(QString, stored);
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    QFETCH(QString, storedAfter);
    TestProgramFolder folder;
    // With nothing to store the value is left out altogether, so the "unset" row does not test an
    // empty text instead.
    if (!stored.isEmpty())
        storeDevice(stored);
    if (!newName.isEmpty())
        QVERIFY(setDefaultPrinterName(newName));
    QCOMPARE(defaultPrinterName(), expected);
    QCOMPARE(storedDevice(), storedAfter);
}

void tst_Printers::refusedDefaultNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    // A comma ends the name in the stored text: "Office,Laser,winspool,Ne00:" would read back as
    // "Office".
    QTest::newRow("comma") << "Office,Laser";
}

void tst_Printers::refusedDefaultNames()
{
    QFETCH(QString, name);
    TestProgramFolder folder;
    // A default is in place first, so that a refusal can be seen to leave it as it was.
    storeDevice(QStringLiteral("Office Laser,winspool,Ne00:"));
    QVERIFY(!setDefaultPrinterName(name));
    QCOMPARE(defaultPrinterName(), QStringLiteral("Office Laser"));
}

void tst_Printers::dialog_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("makeDefault");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<int>("copiesAfter");
    const QString pdfDevice = kPdfPrinterName + QStringLiteral(",winspool,Ne00:");
    // Only this row changes anything lasting: the stored device and the canvas's copies follow the
    // dialog when it is both accepted and asked to make the default.
    QTest::newRow("accepted, made default") << int(QDialog::Accepted) << true << true << pdfDevice << 3;
    QTest::newRow("accepted only") << int(QDialog::Accepted) << false << true << "Old,winspool,Ne00:" << 1;
    QTest::newRow("rejected") << int(QDialog::Rejected) << true << false << "Old,winspool,Ne00:" << 1;
}

void tst_Printers::dialog()
{
    QFETCH(int, answer);
    QFETCH(bool, makeDefault);
    QFETCH(bool, accepted);
    QFETCH(QString, storedAfter);
    QFETCH(int, copiesAfter);
    TestProgramFolder folder;
    storeDevice(QStringLiteral("Old,winspool,Ne00:"));
    RecordingCanvas canvas;
    setPrinterForTests(&canvas);
    FakePrompt prompt;
    QString title;
    int flags = 0;
    QStringList listed;
    // Runs inside showPrinterDialog in the user's place. It notes what the dialog offers, then
    // picks a printer and 3 copies in every row, so the rejected row shows that those choices are
    // dropped.
    prompt.dialogScripts.enqueue([&](QDialog &dialog) {
        title = dialog.windowTitle();
        flags = dialog.property("flags").toInt();
        auto &printerDialog = static_cast<PrinterDialog &>(dialog);
        for (int row = 0; row < printerDialog.printerList()->count(); ++row)
            listed.append(printerDialog.printerList()->item(row)->text());
        // Names were appended in row order from 0, so an index in listed is also the row in the
        // dialog.
        printerDialog.printerList()->setCurrentRow(listed.indexOf(kPdfPrinterName));
        printerDialog.copiesBox()->setValue(3);
        return answer;
    });

    const int asked = PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
    const PrinterDialogResult result = showPrinterDialog(asked, makeDefault);
    // Done before the comparisons, since a failed one returns at once and printer() would keep
    // pointing at a canvas that is gone.
    setPrinterForTests(nullptr);

    QCOMPARE(title, QStringLiteral("印刷"));
    // The three flags asked for, combined, arrive unchanged; makeDefault adds nothing to them.
    QCOMPARE(flags, 0x10000C);
    QCOMPARE(listed, printerNames());
    QCOMPARE(result.accepted, accepted);
    QCOMPARE(result.printerName, accepted ? kPdfPrinterName : QString());
    if (accepted)
        QCOMPARE(result.copies, 3);
    QCOMPARE(storedDevice(), storedAfter);
    // "accepted only" returns 3 copies in the result but leaves the canvas at 1, so the caller has
    // to apply them.
    QCOMPARE(canvas.copies(), copiesAfter);
}

void tst_Printers::testPrinterReplacesPrinterObject()
{
    TestProgramFolder folder;
    FakePrompt prompt;
    QVERIFY(setDefaultPrinterName(kPdfPrinterName));
    QCOMPARE(printer().deviceName(), kPdfPrinterName);
    // Nothing to draw on while the PDF printer has no file; ending is harmless.
    QVERIFY(!printer().printText(QStringLiteral(" ")));
    QVERIFY(printer().endDoc());

    RecordingCanvas canvas;
    canvas.setDeviceName(QStringLiteral("Recorder"));
    setPrinterForTests(&canvas);
    // Compares addresses: printer() must be this very canvas, not another one with the same device
    // name.
    QCOMPARE(&printer(), static_cast<Canvas *>(&canvas));
    setPrinterForTests(nullptr);
    QCOMPARE(printer().deviceName(), kPdfPrinterName);
}

// The printer object takes a listed printer for the run; the stored default
// stays, and a new default printer is followed again.
void tst_Printers::printerForThisRun()
{
    TestProgramFolder folder;
    const QStringList names = {QStringLiteral("Office Laser"), kPdfPrinterName};
    // A fixed list makes "Office Laser" selectable and "Elsewhere" unknown whatever printers the
    // machine has.
    setPrinterNamesForTests(&names);
    storeDevice(QStringLiteral("Office Laser,winspool,Ne00:"));
    // An unlisted name is refused and the default stays in use.
    QVERIFY(!printer().selectDevice(QStringLiteral("Elsewhere")));
    QCOMPARE(printer().deviceName(), QStringLiteral("Office Laser"));
    QVERIFY(printer().selectDevice(kPdfPrinterName));
    QCOMPARE(printer().deviceName(), kPdfPrinterName);
    QCOMPARE(storedDevice(), QStringLiteral("Office Laser,winspool,Ne00:"));
    // This name is already the stored one, so it is the call itself, not a changed text, that ends
    // the choice made for the run.
    QVERIFY(setDefaultPrinterName(QStringLiteral("Office Laser")));
    QCOMPARE(printer().deviceName(), QStringLiteral("Office Laser"));
    setPrinterNamesForTests(nullptr);
}

QTEST_MAIN(tst_Printers)
#include "tst_Printers.moc"
