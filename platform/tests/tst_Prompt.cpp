#include "FakePrompt.h"
#include "Locale.h"
#include "Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include <functional>
#include <memory>

using namespace platform;

namespace {

// Acts on the message box once it is on show, as a user does: waits for it,
// within a bound (null when none came), while the returned watch lives.
std::unique_ptr<QTimer> whenBoxShows(std::function<void(QMessageBox *)> act)
{
    auto poll = std::make_unique<QTimer>();
    auto waited = std::make_shared<int>(0);
    poll->setInterval(10);
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if ((box && box->isVisible()) || ++*waited > 500) {
            timer->stop();
            act(box && box->isVisible() ? box : nullptr);
        }
    });
    poll->start();
    return poll;
}

// Keys as the window system delivers them: posted to a window.
void postKeys(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        const int key = c == u' ' ? int(Qt::Key_Space) : int(c.unicode());
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
    }
}

} // namespace

class tst_Prompt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As every program of the suite does at its start.
        QVERIFY(installJapaneseUi(*qApp));
    }

    void buttonsAndDefaults_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("escapeAnswer");
        QTest::newRow("ok") << int(vbOKOnly) << QList<int>{vbOK} << int(vbOK) << int(vbOK);
        QTest::newRow("question") << int(vbOKCancel | vbQuestion) << QList<int>{vbOK, vbCancel} << int(vbOK)
                                  << int(vbCancel);
        QTest::newRow("stop, cancel first") << 273 << QList<int>{vbOK, vbCancel} << int(vbCancel) << int(vbCancel);
        QTest::newRow("yes/no, no default") << int(vbYesNo | vbExclamation | vbDefaultButton2)
                                            << QList<int>{vbYes, vbNo} << int(vbNo) << 0;
        QTest::newRow("retry/cancel") << int(vbRetryCancel | vbCritical) << QList<int>{vbRetry, vbCancel}
                                      << int(vbRetry) << int(vbCancel);
        QTest::newRow("yes/no/cancel third") << int(vbYesNoCancel | vbDefaultButton3)
                                             << QList<int>{vbYes, vbNo, vbCancel} << int(vbCancel) << int(vbCancel);
    }
    void buttonsAndDefaults()
    {
        QFETCH(int, style);
        QFETCH(QList<int>, answers);
        QFETCH(int, defaultAnswer);
        QFETCH(int, escapeAnswer);
        MessageBoxRequest request;
        request.style = style;
        QCOMPARE(request.answers(), answers);
        QCOMPARE(request.defaultAnswer(), defaultAnswer);
        QCOMPARE(request.escapeAnswer(), escapeAnswer);
    }

    void fakeRecordsAndAnswers()
    {
        FakePrompt prompt;
        prompt.answers.enqueue(vbCancel);
        QCOMPARE(msgBox(QStringLiteral("a\rb"), vbOKCancel | vbQuestion, QStringLiteral("確認")), int(vbCancel));
        // No scripted answer left: the default button answers.
        QCOMPARE(msgBox(QStringLiteral("c"), 273, QStringLiteral("t")), int(vbCancel));
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(prompt.shown[0].text, QStringLiteral("a\rb"));
        QCOMPARE(prompt.shown[0].title, QStringLiteral("確認"));
        QCOMPARE(prompt.shown[0].icon(), int(vbQuestion));
        // A box without a title of its own shows the program's.
        msgBox(QStringLiteral("x"));
        QCOMPARE(prompt.last().title, appTitle());
    }

    void realBoxShowsCarriageReturnsAsLines()
    {
        // The real handler: answer the box from a timer, as a user would.
        QString shownText;
        QString defaultText;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            QVERIFY(box);
            shownText = box->text();
            defaultText = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        const int answer = msgBox(QStringLiteral("一行目\r二行目"), 273, QStringLiteral("確認"));
        QCOMPARE(shownText, QStringLiteral("一行目\n二行目"));
        QCOMPARE(answer, int(vbCancel));
        QVERIFY(!defaultText.isEmpty());
    }

    // A window that goes away while a box is up (a timed notice closing
    // itself) takes no box with it: the box stays until it is answered.
    void realBoxOutlivesTheActiveWindow()
    {
        auto *notice = new QWidget;
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->show();
        notice->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(notice));
        QPointer<QWidget> watched(notice);
        bool stillShown = false;
        QTimer::singleShot(0, [&] { notice->close(); });
        QTimer::singleShot(300, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            stillShown = box && box->isVisible();
            if (box)
                QTest::keyClick(box, Qt::Key_Return);
        });
        const int answer = msgBox(QStringLiteral("プリンタへの出力が完了しました。　　"), vbInformation, QStringLiteral("完了"));
        QVERIFY(!watched);
        QVERIFY(stillShown);
        QCOMPARE(answer, int(vbOK));
    }

    void realBoxSpeaksJapanese_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("ok") << int(vbOKOnly) << QStringList{QStringLiteral("OK")};
        QTest::newRow("ok/cancel") << int(vbOKCancel) << QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")};
        QTest::newRow("yes/no") << int(vbYesNo) << QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")};
        QTest::newRow("yes/no/cancel") << int(vbYesNoCancel)
                                       << QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                                                      QStringLiteral("キャンセル")};
        QTest::newRow("retry/cancel") << int(vbRetryCancel)
                                      << QStringList{QStringLiteral("再試行"), QStringLiteral("キャンセル")};
        QTest::newRow("abort/retry/ignore") << int(vbAbortRetryIgnore)
                                            << QStringList{QStringLiteral("中止"), QStringLiteral("再試行"),
                                                           QStringLiteral("無視")};
    }
    void realBoxSpeaksJapanese()
    {
        QFETCH(int, style);
        QFETCH(QStringList, captions);
        QStringList shown;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            QVERIFY(box);
            const auto buttons = box->buttons();
            for (QAbstractButton *button : buttons)
                shown.append(button->text());
            buttons.last()->click();
        });
        msgBox(QStringLiteral("確認"), style);
        shown.sort();
        captions.sort();
        QCOMPARE(shown, captions);
    }

    // Esc and the title bar's close: a question about the user's data is
    // answered by its buttons only; a box with キャンセル takes them as
    // キャンセル, a box with OK only as OK.
    void escapeAndClose_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("byClose");
        QTest::addColumn<int>("expected"); // 0: the box stays until a button answers
        const struct
        {
            const char *name;
            int style;
            int expected;
        } boxes[] = {
            {"yes/no", vbYesNo | vbQuestion, 0},
            {"yes/no, no default", vbYesNo | vbExclamation | vbDefaultButton2, 0},
            {"abort/retry/ignore", vbAbortRetryIgnore, 0},
            {"yes/no/cancel", vbYesNoCancel, vbCancel},
            {"ok/cancel", vbOKCancel | vbQuestion, vbCancel},
            {"retry/cancel", vbRetryCancel, vbCancel},
            {"ok", vbOKOnly | vbInformation, vbOK},
        };
        for (const auto &box : boxes) {
            QTest::addRow("%s, Esc", box.name) << box.style << false << box.expected;
            QTest::addRow("%s, close", box.name) << box.style << true << box.expected;
        }
    }
    void escapeAndClose()
    {
        QFETCH(int, style);
        QFETCH(bool, byClose);
        QFETCH(int, expected);
        bool stayed = false;
        bool closeButtonShown = true;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            QVERIFY(box);
            closeButtonShown = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            if (byClose)
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Escape);
            QTimer::singleShot(50, [&, box = QPointer<QMessageBox>(box)] {
                stayed = box && box->isVisible();
                if (stayed)
                    box->buttons().constFirst()->click();
            });
        });
        const int answer = msgBox(QStringLiteral("データが保存されていません。保存しますか？"), style);
        MessageBoxRequest request;
        request.style = style;
        if (expected == 0) {
            QVERIFY(stayed);
            QVERIFY(!closeButtonShown);
            QVERIFY(request.answers().contains(answer)); // a button answered
        } else {
            QVERIFY(!stayed);
            QCOMPARE(answer, expected);
        }
    }

    // Keys typed on while the program works, as a box comes up: a value key
    // (a digit, + - . / * or a space) answers no box, not even a notice; the
    // box hands the values on once the user has answered it.
    void realBoxTypedAhead_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("ahead"); // typed before the box came up
        QTest::addColumn<QString>("whileUp"); // typed into the box
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("answeredByEnter");
        QTest::newRow("notice, typed before") << int(vbOKOnly | vbInformation) << "5 4" << "" << int(vbOK) << true;
        QTest::newRow("notice, typed while up") << int(vbOKOnly | vbInformation) << "" << " 5 4" << int(vbOK) << true;
        QTest::newRow("warning") << int(vbOKOnly | vbCritical) << "5 " << "4 3" << int(vbOK) << true;
        QTest::newRow("question, いいえ default") << int(vbYesNo | vbQuestion | vbDefaultButton2) << "5" << " 4 "
                                                << int(vbNo) << true;
    }
    void realBoxTypedAhead()
    {
        QFETCH(int, style);
        QFETCH(QString, ahead);
        QFETCH(QString, whileUp);
        QFETCH(int, answer);
        QFETCH(bool, answeredByEnter);
        QLineEdit below;
        takeTypedAhead(&below);
        below.show();
        below.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&below));
        below.setFocus();
        postKeys(below.windowHandle(), ahead);
        bool shown = false;
        bool enter = false;
        const auto answering = whenBoxShows([&](QMessageBox *box) {
            if (!box)
                return;
            shown = true;
            postKeys(box->windowHandle(), whileUp);
            QTimer::singleShot(100, [&, box = QPointer<QMessageBox>(box)] {
                if (box && box->isVisible()) {
                    enter = true;
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
        });
        QCOMPARE(msgBox(QStringLiteral("正常に保存されました。"), style), answer);
        QCOMPARE(enter, answeredByEnter);
        if (!whileUp.isEmpty())
            QVERIFY(shown);
        QTRY_COMPARE(below.text(), ahead + whileUp);
    }

    void fakeEscape()
    {
        FakePrompt prompt;
        prompt.answers << FakePrompt::Escape << vbNo << FakePrompt::Escape << FakePrompt::Escape;
        QCOMPARE(msgBox(QStringLiteral("q"), vbYesNo), int(vbNo));
        QCOMPARE(prompt.escapesRefused, 1);
        QCOMPARE(msgBox(QStringLiteral("q"), vbYesNoCancel), int(vbCancel));
        QCOMPARE(msgBox(QStringLiteral("i"), vbOKOnly), int(vbOK));
    }

    void dialogScripts()
    {
        FakePrompt prompt;
        QDialog dialog;
        QCOMPARE(execDialog(dialog), 0); // unscripted: rejected, never shown
        prompt.dialogScripts.enqueue([](QDialog &d) {
            d.setObjectName(QStringLiteral("seen"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(execDialog(dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.objectName(), QStringLiteral("seen"));
    }
};

QTEST_MAIN(tst_Prompt)
#include "tst_Prompt.moc"
