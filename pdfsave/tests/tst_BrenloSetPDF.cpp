#include "Automation.h"
#include "FakePrompt.h"
#include "PdfSaveDialog.h"
#include "Printers.h"
#include "TestProgramFolder.h"
#include "TextFile.h"

#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// The helper as the programs have it: beside them in the program folder.
QString helperIn(const QString &folder)
{
    const QString copy = folder + QStringLiteral("/BrenloSetPDF");
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(KOLM_BRENLOSETPDF), copy)
        || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return copy;
}

// The copy finds the suite's libraries where the build left them.
QProcessEnvironment helperEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("LD_LIBRARY_PATH"), QFileInfo(QStringLiteral(KOLM_BRENLOSETPDF)).absolutePath());
    return environment;
}

// The PDF printer's save dialog, shown without a modal loop of its own and
// left to the helper (started as it opens) to fill and close.
std::function<int(QDialog &)> fillByHelper(QProcess &helper, const QString &program, const QStringList &arguments)
{
    return [&helper, program, arguments](QDialog &dialog) {
        dialog.show();
        helper.setProcessEnvironment(helperEnvironment());
        helper.start(program, arguments);
        if (!helper.waitForStarted())
            return int(QDialog::Rejected);
        const bool ended = QTest::qWaitFor([&] { return helper.state() == QProcess::NotRunning; }, 20000);
        dialog.hide();
        if (!ended)
            return int(QDialog::Rejected);
        return dialog.result();
    };
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The user cancels the dialog as Enter reaches it.
struct CancelAtEnter : QObject
{
    QPointer<QDialog> dialog;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
            && dialog && dialog->isVisible() && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == dialog) {
            dialog->reject();
            return true;
        }
        return false;
    }
};

} // namespace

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
        helper.setProcessEnvironment(helperEnvironment());
        helper.start(helperIn(folder.path()), {target, name});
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
        prompt.dialogScripts.enqueue(fillByHelper(helper, helperIn(folder.path()), {target, name}));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(printer().printText(QStringLiteral("A")));
        QVERIFY(printer().endDoc());
        QFile pdf(target + QLatin1Char('/') + name);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    // A case label beyond the basic plane (a surname character, emoji)
    // reaches the dialog whole: the sheet is saved under the name the job
    // formed, and two such labels never share one file.
    void savesUnderTheWholeCaseLabel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("surname") << QStringLiteral("S_123456_𠮷田さん_D_20240131_0905.pdf");
        QTest::newRow("emoji") << QStringLiteral("S_123456_🦷😀_D_20240131_0905.pdf");
    }
    void savesUnderTheWholeCaseLabel()
    {
        QFETCH(QString, name);
        TestProgramFolder folder;
        AutomationServer server;
        QVERIFY(server.start());
        FakePrompt prompt;
        QProcess helper;
        const QString target = folder.desktop() + QStringLiteral("/Kolm-DB-SAVE");
        prompt.dialogScripts.enqueue(fillByHelper(helper, helperIn(folder.path()), {target, name}));
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(printer().printText(QStringLiteral("A")));
        QVERIFY(printer().endDoc());
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);
        QCOMPARE(QDir(target).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList{name});
        QVERIFY(readAll(target + QLatin1Char('/') + name).startsWith("%PDF-"));
    }

    // The user cancels the dialog after the helper moved the earlier sheet
    // aside: it is back under its name, and nothing else is left.
    void cancelKeepsTheEarlierSheet()
    {
        TestProgramFolder folder;
        AutomationServer server;
        QVERIFY(server.start());
        FakePrompt prompt;
        QProcess helper;
        const QString target = folder.desktop() + QStringLiteral("/Kolm-DB-SAVE");
        const QString name = QStringLiteral("S_123456_A-1_D_20240131_0905.pdf");
        QVERIFY(QDir().mkpath(target));
        const QString path = target + QLatin1Char('/') + name;
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier sheet");
        }
        CancelAtEnter cancel;
        qApp->installEventFilter(&cancel);
        auto fill = fillByHelper(helper, helperIn(folder.path()), {target, name});
        prompt.dialogScripts.enqueue([&](QDialog &dialog) {
            cancel.dialog = &dialog;
            return fill(dialog);
        });
        QVERIFY(setDefaultPrinterName(kPdfPrinterName));
        QVERIFY(!printer().printText(QStringLiteral("A")));
        QVERIFY(printer().endDoc());
        qApp->removeEventFilter(&cancel);
        QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Cancelled);
        QCOMPARE(readAll(path), QByteArray("earlier sheet"));
        QCOMPARE(QDir(target).entryList(QDir::Files), (QStringList{QStringLiteral("LogPDF.txt"), name}));
    }

    // A program of this user in another folder that names ours (here the
    // helper where it was built) types nothing into our dialog.
    void helperOfAnotherFolderIsRefused()
    {
        TestProgramFolder folder;
        AutomationServer server;
        QVERIFY(server.start());
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("印刷結果を名前を付けて保存"));
        auto *edit = new QLineEdit(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        edit->setFocus();
        dialog.show();
        QProcess helper;
        helper.start(QStringLiteral(KOLM_BRENLOSETPDF),
            {folder.desktop() + QStringLiteral("/Kolm-DB-SAVE"), QStringLiteral("x.pdf")});
        QVERIFY(helper.waitForStarted());
        // Served, it types within a few of its 200 ms steps.
        QTest::qWait(2500);
        helper.kill();
        QVERIFY(helper.waitForFinished(5000));
        QCOMPARE(edit->text(), QString());
        QVERIFY(dialog.isVisible());
    }

    // The shared folder in the temporary folder is taken by another account:
    // the program serves from a folder of its own for this run, and the
    // helper it starts finds it there.
    void privateFolderWhenTheSharedOneIsTaken()
    {
        TestProgramFolder folder;
        QTemporaryDir temporary;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", temporary.path().toUtf8());
        auto restore = qScopeGuard([&] {
            if (runtime.isNull())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", runtime);
            if (tmpdir.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpdir);
        });
        const QString shared = temporary.path() + QStringLiteral("/kolm-automation-") + QString::number(::getuid());
        if (::geteuid() == 0) {
            QVERIFY(QDir().mkdir(shared));
            QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
        } else {
            // Without the superuser: another's link in its place.
            QVERIFY(QFile::link(QStringLiteral("/"), shared));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not this user's")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("served from this folder of the run")));
        const QString target = folder.desktop() + QStringLiteral("/Kolm-DB-SAVE");
        const QString name = QStringLiteral("N_123456_A-1_C_20240131_0905.pdf");
        {
            AutomationServer server;
            QVERIFY(server.start());
            const QString own = qEnvironmentVariable("KOLM_AUTOMATION_FOLDER");
            QVERIFY(own.startsWith(shared + QLatin1Char('-')));
            QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFileDevice::Permissions());
            QCOMPARE(QFileInfo(own).ownerId(), ::getuid());
            FakePrompt prompt;
            QProcess helper;
            prompt.dialogScripts.enqueue(fillByHelper(helper, helperIn(folder.path()), {target, name}));
            QVERIFY(setDefaultPrinterName(kPdfPrinterName));
            QVERIFY(printer().printText(QStringLiteral("A")));
            QVERIFY(printer().endDoc());
            QCOMPARE(printer().lastDocumentOutcome(), Canvas::DocumentOutcome::Made);
            QVERIFY(readAll(target + QLatin1Char('/') + name).startsWith("%PDF-"));
        }
        // Gone with the server.
        QVERIFY(!qEnvironmentVariableIsSet("KOLM_AUTOMATION_FOLDER"));
        QCOMPARE(QDir(temporary.path())
                     .entryList({QFileInfo(shared).fileName() + QStringLiteral("-*")},
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
            QStringList());
    }
};

QTEST_MAIN(tst_BrenloSetPDF)
#include "tst_BrenloSetPDF.moc"
