/*
 * Checks the dialog that asks which sites to enter and leaves its answer in the global
 * gSiteChoice: 201 for all sites, 200 for those not examined and -999 for no choice. The caller
 * puts an optional lead text into the static szMsgBoxBuiMes before building the dialog, then runs
 * it through execDialog(). One test looks at the texts after construction, the other answers in
 * each way a user can.
 */
#include "DFrmMsgBoxBui.h"
#include "FakePrompt.h"
#include "State.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace platform;

namespace {

enum Way { AllSites, SitesNotExamined, CancelButton, CloseBox, Escape };

} // namespace

// Needed for Way to be a test data column. It has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Way)

class tst_DFrmMsgBoxBui : public QObject
{
    Q_OBJECT
private slots:
    // The text is static and outlives the dialog, so it would otherwise lead the next question.
    void cleanup() { DFrmMsgBoxBui::szMsgBoxBuiMes.clear(); }

    void question_data()
    {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no lead text") << QString() << QStringLiteral("入力する部位を指定してください。");
        QTest::newRow("lead text, trimmed as a whole")
            << QStringLiteral("  BOP：") << QStringLiteral("BOP：入力する部位を指定してください。");
    }
    void question()
    {
        QFETCH(QString, lead);
        QFETCH(QString, shown);
        DFrmMsgBoxBui::szMsgBoxBuiMes = lead;
        // Set to a real answer first, to prove that the constructor itself resets it to -999.
        gSiteChoice = 201;
        DFrmMsgBoxBui dialog;
        QCOMPARE(gSiteChoice, -999);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("部位指定"));
        QCOMPARE(dialog.LblMessage->text(), shown);
        QCOMPARE(dialog.CmdAllExam->text(), QStringLiteral("すべての部位"));
        QCOMPARE(dialog.CmdNonExam->text(), QStringLiteral("未検査部位のみ"));
        QCOMPARE(dialog.CmdCancel->text(), QStringLiteral("キャンセル"));
        QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void answer_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("choice");
        QTest::newRow("all sites") << AllSites << 201;
        QTest::newRow("sites not examined") << SitesNotExamined << 200;
        QTest::newRow("cancel button") << CancelButton << -999;
        QTest::newRow("close box") << CloseBox << -999;
        QTest::newRow("Esc") << Escape << -999;
    }
    void answer()
    {
        QFETCH(Way, way);
        QFETCH(int, choice);
        FakePrompt prompt;
        gSiteChoice = 12345;
        // Plays the user while execDialog() runs, so it has to be queued before that call.
        prompt.dialogScripts.enqueue([&](QDialog &shown) {
            auto &dialog = static_cast<DFrmMsgBoxBui &>(shown);
            dialog.show();
            if (!QTest::qWaitForWindowActive(&dialog))
                return -1;
            switch (way) {
            case AllSites:
                QTest::mouseClick(dialog.CmdAllExam, Qt::LeftButton);
                break;
            case SitesNotExamined:
                QTest::mouseClick(dialog.CmdNonExam, Qt::LeftButton);
                break;
            case CancelButton:
                QTest::mouseClick(dialog.CmdCancel, Qt::LeftButton);
                break;
            case CloseBox:
                dialog.close();
                break;
            case Escape:
                // Sent to the focused child, as a real key press would be; the dialog still has to
                // react to it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            }
            return dialog.result();
        });
        DFrmMsgBoxBui::szMsgBoxBuiMes = QString();
        DFrmMsgBoxBui dialog;
        execDialog(dialog);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(gSiteChoice, choice);
    }
};

QTEST_MAIN(tst_DFrmMsgBoxBui)
#include "tst_DFrmMsgBoxBui.moc"
