// The chart window's sheets and blank form on the real printer object set to
// the PDF printer, as the buttons print them: where the page frame stands on
// the sheet, and what a disk that fills up leaves.

#include "ChartWindowTesting.h"
#include "PrintJobTesting.h"
#include "Common.h"
#include "DFrmMessageS.h"
#include "DFrmPlayWave.h"
#include "EntryWindowTesting.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "Fonts.h"
#include "MemberDbFixture.h"
#include "Printers.h"
#include "testing/PdfText.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QRawFont>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace platform;
using namespace platform::pdftest;

namespace {

const QString kMember = QStringLiteral("123456");
const QString kDone = QStringLiteral("プリンタへの出力が完了しました。　　");
const QString kFailed = QStringLiteral("プリンタへの出力ができませんでした。");

enum class Job { Chart, Data, Blank };

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_DFrmChartDRPdfPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakePrompt> m_prompt;
    QPointer<DFrmChartDR> m_chart;
    std::function<bool(const QString &, const QStringList &)> m_realStart;
    QTemporaryDir m_pagesDir;
    QMap<int, QList<Word>> m_pages;

    // The save dialog answered by typing the path into its own field (and
    // yes to replacing a file of that name).
    void typeIntoSaveDialog(const QString &path)
    {
        m_prompt->dialogScripts.enqueue([path](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (dialog.windowTitle() != QStringLiteral("印刷結果を名前を付けて保存") || !files || !edit)
                return int(QDialog::Rejected);
            files->setOption(QFileDialog::DontConfirmOverwrite);
            edit->setText(path);
            dialog.accept();
            return dialog.result();
        });
    }

    // One job of the window on case 98 into the file; the PDF printer is
    // chosen in the printer dialog for the blank form, by the button for the
    // sheets.
    void print(Job job, const QString &path)
    {
        if (!m_chart) {
            m_chart = new DFrmChartDR;
            m_chart->setAttribute(Qt::WA_DeleteOnClose);
            m_chart->Form_Load(98);
            m_chart->LblApplyNo->setText(QStringLiteral("A-1"));
        }
        if (job == Job::Blank) {
            m_prompt->dialogScripts.enqueue([](QDialog &dialog) {
                auto *printers = qobject_cast<PrinterDialog *>(&dialog);
                return int(
                    printers && printers->selectPrinter(kPdfPrinterName) ? QDialog::Accepted : QDialog::Rejected);
            });
        }
        typeIntoSaveDialog(path);
        switch (job) {
        case Job::Chart:
            QTest::mouseClick(m_chart->BtnPrintChart[3], Qt::LeftButton);
            break;
        case Job::Data:
            QTest::mouseClick(m_chart->BtnPrintData[3], Qt::LeftButton);
            break;
        case Job::Blank:
            QTest::mouseClick(m_chart->BtnBlankPrint, Qt::LeftButton);
            break;
        }
    }

private slots:
    void initTestCase()
    {
        charttest::initPrintTables();
        m_realStart = DFrmChartDR::startSaveHelper;
    }

    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2024, 1, 31), QTime(9, 5)));
        m_prompt = std::make_unique<FakePrompt>();
        gVoiceOn = 0;
        gMemberNo = kMember;
        placeMemberDatabase(*m_folder, kMember, QStringLiteral("Kolm-DB-") + kMember + QStringLiteral(".MDB"));
        QVERIFY(charttest::copyToothPictures(*m_folder, QStringLiteral(KOLM_PICTURE_DIR)));
        QVERIFY(charttest::makeRecordObjects());
        gPatientId = -1;
        // The save dialog is answered here, not by the helper.
        DFrmChartDR::startSaveHelper = [](const QString &, const QStringList &) { return true; };
    }

    void cleanup()
    {
        charttest::endPrintJobWindow(m_chart, m_realStart);
        charttest::releaseRecordObjects();
        m_prompt.reset();
        m_clock.reset();
        m_folder.reset();
    }

    // Titles, form numbers, case labels and footnotes at their millimetres
    // from the sheet's corner (left edge, or right edge for the texts set
    // flush right, and top); pdftotext parts texts at their blanks.
    void pageFrame_data()
    {
        QTest::addColumn<int>("job");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("byRight");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("top");
        const int chart = int(Job::Chart), data = int(Job::Data), blank = int(Job::Blank);
        QTest::newRow("chart title") << chart << "翠嶺会" << false << 24.0 << 15.0;
        QTest::newRow("chart form") << chart << "様式８－２" << true << 187.0 << 10.0;
        QTest::newRow("chart case label") << chart << "Ａ－１" << true << 187.0 << 15.0;
        QTest::newRow("chart footnote") << chart << "＊根分岐部病変" << false << 25.0 << 269.2;
        QTest::newRow("data title") << data << "翠嶺会" << false << 11.0 << 15.0;
        QTest::newRow("data form") << data << "様式８－１" << true << 197.0 << 15.0;
        QTest::newRow("data case label") << data << "Ａ－１" << true << 197.0 << 19.0;
        QTest::newRow("data legend") << data << "PCR" << false << 12.0 << 23.0;
        QTest::newRow("data imprint") << data << "Kolm-Brenlo" << true << 198.0 << 276.5;
        QTest::newRow("blank title") << blank << "翠嶺会専門医" << false << 55.0 << 15.0;
        QTest::newRow("blank form") << blank << "様式８" << true << 187.0 << 10.0;
        QTest::newRow("blank patient number") << blank << "患者番号" << false << 162.0 << 15.0;
        QTest::newRow("blank signature") << blank << "指導医氏名" << false << 112.5 << 272.0;
        QTest::newRow("blank seal") << blank << "印" << false << 182.5 << 272.0;
    }
    void pageFrame()
    {
        QFETCH(int, job);
        QFETCH(QString, word);
        QFETCH(bool, byRight);
        QFETCH(double, x);
        QFETCH(double, top);
        // Each sheet is printed once, for all its rows.
        if (!m_pages.contains(job)) {
            const QString pdf = m_pagesDir.filePath(QStringLiteral("page-%1.pdf").arg(job));
            print(Job(job), pdf);
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->shown[0].text, kDone);
            m_pages.insert(job, words(pdf));
        }

        QStringList seen;
        bool found = false;
        for (const Word &w : m_pages.value(job)) {
            if (w.page != 0 || w.text != word)
                continue;
            seen << QStringLiteral("%1, %2").arg(byRight ? w.right : w.x).arg(w.y);
            found = found || (qAbs((byRight ? w.right : w.x) - x) < 0.5 && qAbs(w.y - top) < 0.5);
        }
        QVERIFY2(found, qPrintable(word + QStringLiteral(" at ") + seen.join(QStringLiteral("; "))));
    }

    // A case label with a character beyond the basic plane (a common surname
    // character the sheet fonts lack) is drawn from a face that has it, not
    // as an empty box: the sheet carries the label exactly.
    void labelBeyondTheBasicPlane()
    {
        const char32_t tsuchiYoshi = 0x20BB7;
        QStringList covering;
        for (const QString &family : QFontDatabase::families()) {
            QFont font(family);
            font.setPixelSize(12);
            if (QRawFont::fromFont(font).supportsCharacter(tsuchiYoshi))
                covering << family;
        }
        QVERIFY2(!covering.isEmpty(), "no installed face has the character");
        m_chart = new DFrmChartDR;
        m_chart->setAttribute(Qt::WA_DeleteOnClose);
        m_chart->Form_Load(98);
        m_chart->LblApplyNo->setText(QString::fromUcs4(&tsuchiYoshi, 1) + QStringLiteral("田さん"));
        for (Job job : {Job::Chart, Job::Data}) {
            const QString pdf = m_pagesDir.filePath(QStringLiteral("label-%1.pdf").arg(int(job)));
            m_prompt->shown.clear();
            print(job, pdf);
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->shown[0].text, kDone);
            const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
            bool embedded = false;
            for (const QString &family : covering)
                embedded = embedded || fonts.contains(QString(family).remove(u' '));
            QVERIFY2(embedded, qPrintable(fonts));
        }
    }

    // A disk that fills up while the sheet is written (the file size limit
    // of a child process): the job says it failed, the earlier PDF of that
    // name stays as it was and no partial file is left.
    void fullDiskKeepsTheEarlierPdf()
    {
        const QString pdf = m_folder->file(QStringLiteral("sheet.pdf"));
        if (qEnvironmentVariableIsSet("KOLM_FULL_DISK_CHILD")) {
            print(Job::Data, pdf);
            QCOMPARE(m_prompt->shown.value(0).text, kDone);
            const QByteArray earlier = bytesOf(pdf);
            QVERIFY(earlier.size() > 1024);
            m_prompt->shown.clear();

            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            limit.rlim_cur = rlim_t(earlier.size() / 2);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            // As the save helper leaves it: the earlier sheet moved aside.
            QVERIFY(movePdfAside(pdf));
            print(Job::Data, pdf);
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->shown[0].text, kFailed);
            QCOMPARE(bytesOf(pdf), earlier);
            QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.part"), QStringLiteral("*.previous")},
                         QDir::Files | QDir::Hidden),
                QStringList());

            // With room again the new sheet takes the name and the earlier
            // one is dropped.
            limit.rlim_cur = limit.rlim_max;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            m_prompt->shown.clear();
            QVERIFY(movePdfAside(pdf));
            print(Job::Data, pdf);
            QCOMPARE(m_prompt->shown.value(0).text, kDone);
            QVERIFY(bytesOf(pdf).startsWith("%PDF-"));
            QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.part"), QStringLiteral("*.previous")},
                         QDir::Files | QDir::Hidden),
                QStringList());
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOLM_FULL_DISK_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fullDiskKeepsTheEarlierPdf")});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
    }
};

QTEST_MAIN(tst_DFrmChartDRPdfPage)
#include "tst_DFrmChartDRPdfPage.moc"
