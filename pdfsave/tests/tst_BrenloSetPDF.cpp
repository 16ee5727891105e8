#include "Automation.h"
#include "FakePrompt.h"
#include "PdfSaveDialog.h"
#include "Printers.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace platform;

// The helper in its own process finds a dialog of this process and types into it.
class tst_BrenloSetPDF : public QObject
{
    Q_OBJECT

private slots:
    void fillsAnotherProcessWindow()
    {
        TestProgramFolder folder;
        AutomationServer server;
        QVERIFY(server.start());

        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("印刷結果を名前を付けて保存"));
        auto *edit = new QLineEdit(&dialog);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Save)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        edit->setFocus();
        dialog.show();

        const QString target = folder.desktop() + QStringLiteral("/Kolm-DB-SAVE");
        const QString name = QStringLiteral("ＳＰＴ+^%~{}(1).pdf");
        QProcess helper;
        helper.start(QStringLiteral(KOLM_BRENLOSETPDF), {target, name});
        QVERIFY(helper.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(helper.state() == QProcess::NotRunning, 20000);
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);

        QCOMPARE(edit->text(), target + QLatin1Char('/') + name);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QStringList log;
        QVERIFY(readTextLines(target + QStringLiteral("/LogPDF.txt"), log));
        QCOMPARE(log, (QStringList{QStringLiteral("Start"),
                                   QStringLiteral("End  nI=0 nA=0 nk=0 szKey=") + target + QLatin1Char('/') + name}));
    }

    // The PDF printer's own save dialog, filled by the helper: the PDF lands
    // under the name the helper typed.
    void fillsThePdfPrinterDialog()
    {
        TestProgramFolder folder;
        AutomationServer server;
        QVERIFY(server.start());
        FakePrompt prompt;
        QProcess helper;
        const QString target = folder.desktop() + QStringLiteral("/Kolm-DB-SAVE");
        const QString name = QStringLiteral("N_123456_A-1_D_20240131_0905.pdf");
        // Shown without a modal loop of its own; the helper closes it.
        prompt.dialogScripts.enqueue([&](QDialog &dialog) {
            dialog.show();
            helper.start(QStringLiteral(KOLM_BRENLOSETPDF), {target, name});
            if (!helper.waitForStarted())
                return int(QDialog::Rejected);
            const bool ended = QTest::qWaitFor([&] { return helper.state() == QProcess::NotRunning; }, 20000);
            dialog.hide();
            if (!ended)
                return int(QDialog::Rejected);
            return dialog.result();
        });
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(printer().printText(QStringLiteral("A")));
        QVERIFY(printer().endDoc());
        QFile pdf(target + QLatin1Char('/') + name);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }
};

QTEST_MAIN(tst_BrenloSetPDF)
#include "tst_BrenloSetPDF.moc"
