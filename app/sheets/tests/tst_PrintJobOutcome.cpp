/*
 * Plays one print job per data row on a recording canvas set as the printer, then checks what
 * ReportPrintOutcome tells the user. A row fixes whether a line is drawn, the document cancelled
 * or EndDoc refused; message() runs that job to endDoc(), asks for the report and compares the box
 * caught by the fake prompt.
 */
#include "PrintJobOutcome.h"

#include "Printers.h"
#include "RecordingCanvas.h"
#include "testing/FakePrompt.h"

#include <QtTest>

using platform::Canvas;
using platform::RecordingCanvas;

class tst_PrintJobOutcome : public QObject
{
    Q_OBJECT

private slots:
    void message_data()
    {
        QTest::addColumn<bool>("draw");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("endRefused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("style");
        QTest::newRow("output made") << true << false << false << "プリンタへの出力が完了しました。　　" << "完了"
                                     << int(platform::vbInformation);
        QTest::newRow("save dialog declined: silent") << false << true << false << "" << "" << 0;
        QTest::newRow("nothing drawn") << false << false << false << "プリンタへの出力ができませんでした。"
                                       << "エラー" << int(platform::vbCritical);
        // A line was drawn here, yet the refused EndDoc still makes the job a failure.
        QTest::newRow("the document failed") << true << false << true << "プリンタへの出力ができませんでした。"
                                             << "エラー" << int(platform::vbCritical);
    }
    void message()
    {
        QFETCH(bool, draw);
        QFETCH(bool, cancel);
        QFETCH(bool, endRefused);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, style);
        RecordingCanvas canvas;
        platform::setPrinterForTests(&canvas);
        platform::FakePrompt prompt;
        canvas.cancelDocument = cancel;
        if (endRefused)
            canvas.refused << QStringLiteral("EndDoc");
        if (draw)
            QVERIFY(canvas.line(0, 0, 10, 10, 0));
        canvas.endDoc();
        ReportPrintOutcome();
        // Put back before the comparisons: a failing QCOMPARE returns at once and would leave the
        // printer pointing at a destroyed local canvas.
        platform::setPrinterForTests(nullptr);
        QCOMPARE(prompt.shown.size(), text.isEmpty() ? 0 : 1);
        if (text.isEmpty())
            return;
        QCOMPARE(prompt.shown[0].text, text);
        QCOMPARE(prompt.shown[0].title, title);
        // The mask drops the button bits and keeps the icon: vbCritical is 0x10, vbInformation
        // 0x40.
        QCOMPARE(prompt.shown[0].style & 0x70, style);
    }
};

QTEST_MAIN(tst_PrintJobOutcome)
#include "tst_PrintJobOutcome.moc"
