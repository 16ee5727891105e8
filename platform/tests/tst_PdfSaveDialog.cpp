#include "PdfSaveDialog.h"
#include "Printers.h"
#include "testing/FakePrompt.h"
#include "testing/PdfText.h"
#include "testing/TestProgramFolder.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>

#include <csignal>
#include <unistd.h>
#include <QtTest>

using namespace platform;

namespace {

// Types the name into the dialog's own field and presses its Save, as the
// user (or the save helper) would.
std::function<int(QDialog &)> typeName(const QString &path, QStringList *titles)
{
    return [path, titles](QDialog &dialog) {
        titles->append(dialog.windowTitle());
        auto *fileDialog = qobject_cast<PdfSaveDialog *>(&dialog);
        if (!fileDialog || !fileDialog->testOption(QFileDialog::DontUseNativeDialog) || !dialog.isWindow()
            || dialog.parentWidget())
            return int(QDialog::Rejected);
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return int(QDialog::Rejected);
        edit->setText(path);
        dialog.accept(); // the file dialog's own check runs
        return dialog.result();
    };
}

// What the save helper does to the dialog: types the path it was given
// (noted by the window server), moves an earlier file of that name aside and
// presses Enter; the field may end up holding another answer, and the user
// may cancel instead.
std::function<int(QDialog &)> helperFills(const QString &typed, const QString &answer, bool cancel = false)
{
    return [typed, answer, cancel](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return int(QDialog::Rejected);
        dialog.setProperty(PdfSaveDialog::typedTextProperty(), typed);
        edit->setText(answer);
        movePdfAside(typed);
        if (cancel)
            return int(QDialog::Rejected);
        dialog.accept();
        return dialog.result();
    };
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_PdfSaveDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { printer().endDoc(); }

    void asksAndWritesOnThePdfPrinter()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        QStringList titles;
        const QString target = folder.file(QStringLiteral("sheet.pdf"));
        prompt.dialogScripts.enqueue(typeName(target, &titles));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));

        QVERIFY(printer().printText(QStringLiteral("A")));
        QVERIFY(printer().newPage());
        QVERIFY(printer().printText(QStringLiteral("B")));
        QCOMPARE(titles, QStringList{QStringLiteral("印刷結果を名前を付けて保存")});
        // Until the document ends, the file does not bear its name.
        QVERIFY(!QFile::exists(target));
        QVERIFY(printer().endDoc());
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);
        QFile pdf(target);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    void cancelFailsTheDocument()
    {
        TestProgramFolder folder;
        FakePrompt prompt; // no script: the dialog is cancelled
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(!printer().printText(QStringLiteral("A")));
        QVERIFY(!printer().printText(QStringLiteral("B")));
        QVERIFY(printer().endDoc());
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Cancelled);
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files), QStringList());

        // The next document asks again.
        QStringList titles;
        const QString target = folder.file(QStringLiteral("next.pdf"));
        prompt.dialogScripts.enqueue(typeName(target, &titles));
        QVERIFY(printer().printText(QStringLiteral("C")));
        QVERIFY(printer().endDoc());
        QCOMPARE(titles.size(), 1);
        QVERIFY(QFile::exists(target));
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);

        // A document with nothing drawn made nothing.
        QVERIFY(printer().endDoc());
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Nothing);
    }

    // A job killed while writing leaves no file under the name it chose.
    void killedWriterLeavesNoFile()
    {
        const QString childTarget = qEnvironmentVariable("KOLM_KILLED_WRITER");
        if (!childTarget.isEmpty()) {
            // The child: a page and a half written, then killed.
            TestProgramFolder folder;
            FakePrompt prompt;
            QStringList titles;
            prompt.dialogScripts.enqueue(typeName(childTarget, &titles));
            QVERIFY(setDefaultPrinterName(kPdfPrinterName));
            QVERIFY(printer().printText(QStringLiteral("A")));
            QVERIFY(printer().newPage());
            QVERIFY(printer().printText(QStringLiteral("B")));
            ::kill(::getpid(), SIGKILL);
            return;
        }
        TestProgramFolder folder;
        const QString target = folder.file(QStringLiteral("sheet.pdf"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOLM_KILLED_WRITER"), target);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("killedWriterLeavesNoFile")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QString partial = target + QStringLiteral(".kolm.part");
        QVERIFY(QFile::exists(partial));
        QVERIFY(!QFile::exists(target));

        // The next job into that folder clears what the killed one left.
        FakePrompt prompt;
        QStringList titles;
        const QString next = folder.file(QStringLiteral("next.pdf"));
        prompt.dialogScripts.enqueue(typeName(next, &titles));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(printer().printText(QStringLiteral("C")));
        QVERIFY(!QFile::exists(partial));
        QVERIFY(printer().endDoc());
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // However the job ends, an earlier sheet the helper moved aside is under
    // its name again: replaced by the new one only when that is written
    // whole; one an earlier job left aside comes back too.
    void earlierSheetComesBack_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("made");
        QTest::newRow("written") << "written" << true;
        QTest::newRow("dialog cancelled") << "cancel" << false;
        QTest::newRow("file cannot be made") << "unmakeable" << false;
        QTest::newRow("dialog answers another name") << "other" << false;
    }
    void earlierSheetComesBack()
    {
        QFETCH(QString, road);
        QFETCH(bool, made);
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString target = folder.file(QStringLiteral("S_123456_𠮷田さん_D_20240131_0905.pdf"));
        const QString other = folder.file(QStringLiteral("S_123456_田さん_D_20240131_0905.pdf"));
        QVERIFY(writeFile(target, "earlier sheet"));
        // Left aside by a job that was killed: its name is free.
        const QString orphan = folder.file(QStringLiteral("N_123456_A-1_C_20240130_1000.pdf"));
        QVERIFY(writeFile(orphan + QStringLiteral(".kolm.previous"), "orphaned sheet"));
        if (road == QLatin1String("unmakeable")) {
            // As a disk without free inodes: no work file can be made.
            QVERIFY(QDir().mkdir(target + QStringLiteral(".kolm.part")));
            for (int n = 1; n <= 9; ++n)
                QVERIFY(QDir().mkdir(target + QStringLiteral(".%1.kolm.part").arg(n)));
        }
        prompt.dialogScripts.enqueue(helperFills(
            target, road == QLatin1String("other") ? other : target, road == QLatin1String("cancel")));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QCOMPARE(printer().printText(QStringLiteral("A")), made);
        QVERIFY(printer().endDoc());
        if (made) {
            QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);
            QVERIFY(readAll(target).startsWith("%PDF-"));
        } else {
            QVERIFY(printer().lastDocumentOutcome() != Canvas::DocumentOutcome::Made);
            QCOMPARE(readAll(target), QByteArray("earlier sheet"));
        }
        QVERIFY(!QFile::exists(target + QStringLiteral(".kolm.previous")));
        QVERIFY(!QFile::exists(other));
        QCOMPARE(readAll(orphan), QByteArray("orphaned sheet"));
        QVERIFY(!QFile::exists(orphan + QStringLiteral(".kolm.previous")));
        QVERIFY(prompt.dialogScripts.isEmpty());
    }

    // The work file is made new: a link or anything else already under its
    // name is neither followed nor written over; another work name is taken.
    void workFileIsMadeNew_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to another file") << "link";
        QTest::newRow("a folder") << "folder";
    }
    void workFileIsMadeNew()
    {
        QFETCH(QString, kind);
        TestProgramFolder folder;
        FakePrompt prompt;
        QStringList titles;
        const QString target = folder.file(QStringLiteral("sheet.pdf"));
        const QString partial = target + QStringLiteral(".kolm.part");
        const QString victim = folder.file(QStringLiteral("victim.txt"));
        QVERIFY(writeFile(victim, "kept"));
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(victim, partial));
        else
            QVERIFY(QDir().mkdir(partial));
        prompt.dialogScripts.enqueue(typeName(target, &titles));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(printer().printText(QStringLiteral("A")));
        QVERIFY(printer().endDoc());
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);
        QCOMPARE(readAll(victim), QByteArray("kept"));
        const QFileInfo written(target);
        QVERIFY(written.isFile() && !written.isSymLink());
        QVERIFY(readAll(target).startsWith("%PDF-"));
        QVERIFY(QFileInfo(partial).isSymLink() || QFileInfo(partial).isDir());
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("sheet.pdf.*.kolm.part")}, QDir::Files | QDir::Hidden),
            QStringList());
    }

    // A file has no unprintable edge: the printer's millimetres are the
    // sheet's, from its corner.
    void pageIsTheWholeSheet()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        QStringList titles;
        const QString target = folder.file(QStringLiteral("sheet.pdf"));
        prompt.dialogScripts.enqueue(typeName(target, &titles));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        Canvas &p = printer();
        QVERIFY(p.setScaleMode(Canvas::vbMillimeters));
        QVERIFY(p.setFontName(QStringLiteral("ＭＳ ゴシック")));
        QVERIFY(p.setCurrentX(10));
        QVERIFY(p.setCurrentY(10));
        QVERIFY(p.printText(QStringLiteral("Corner")));
        QCOMPARE(p.areaMm(), QSizeF(210, 297));
        QVERIFY(p.endDoc());
        const QList<pdftest::Word> found = pdftest::words(target);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].text, QStringLiteral("Corner"));
        QVERIFY2(qAbs(found[0].x - 10) < 0.5 && qAbs(found[0].y - 10) < 0.5,
            qPrintable(QStringLiteral("%1, %2").arg(found[0].x).arg(found[0].y)));
    }
};

QTEST_MAIN(tst_PdfSaveDialog)
#include "tst_PdfSaveDialog.moc"
