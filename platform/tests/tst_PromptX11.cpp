#include "Locale.h"
#include "Prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace platform;

namespace {

constexpr xcb_keysym_t kReturn = 0xff0d;

// A keyboard on the X display: keys typed through the XTest extension, as
// the server takes them from a real one, on a connection of its own so that
// it types while the program's thread is busy.
class Keyboard
{
public:
    Keyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_firstCode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
        if (!mapping)
            return;
        m_perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
        m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping));
        std::free(mapping);
    }

    ~Keyboard()
    {
        if (m_typing.joinable())
            m_typing.join();
        xcb_disconnect(m_connection);
    }

    // Connected, with a key for every character the test types.
    bool ready() const
    {
        if (xcb_connection_has_error(m_connection) || m_perCode == 0)
            return false;
        for (const xcb_keysym_t sym :
            {xcb_keysym_t(' '), xcb_keysym_t('4'), xcb_keysym_t('5'), xcb_keysym_t('6'), kReturn}) {
            if (codeOf(sym) == 0)
                return false;
        }
        return true;
    }

    // Types the text (digits and spaces) a key every delay, on a thread of
    // its own; typed() turns true once the server has taken every key.
    void typeOn(const QString &text, std::chrono::milliseconds delay)
    {
        std::vector<xcb_keycode_t> codes;
        for (const QChar c : text)
            codes.push_back(codeOf(c.unicode()));
        m_typing = std::thread([this, codes, delay] {
            for (const xcb_keycode_t code : codes) {
                press(code);
                std::this_thread::sleep_for(delay);
            }
            m_typed = true;
        });
    }

    bool typed() const { return m_typed; }

    // One key, pressed and let go now, once the typing is over.
    void type(xcb_keysym_t sym)
    {
        if (m_typing.joinable())
            m_typing.join();
        press(codeOf(sym));
    }

private:
    xcb_keycode_t codeOf(xcb_keysym_t sym) const
    {
        for (size_t i = 0; i < m_syms.size(); i += m_perCode) {
            if (m_syms[i] == sym)
                return xcb_keycode_t(m_firstCode + i / m_perCode);
        }
        return 0;
    }

    // Sent and taken by the server: a round trip on this connection returns
    // only once the server has dealt with the keys before it.
    void press(xcb_keycode_t code)
    {
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t *m_connection;
    xcb_keycode_t m_firstCode = 0;
    int m_perCode = 0;
    std::vector<xcb_keysym_t> m_syms;
    std::thread m_typing;
    std::atomic<bool> m_typed = false;
};

} // namespace

class tst_PromptX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(installJapaneseUi(*qApp));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // Values typed while a save works, before its boxes come up: the display
    // sends them to the window that has the focus, which the box then blocks
    // and Qt would drop them for. Every box, a notice included, keeps them,
    // stays up and takes the user's real Enter as its default answer; they
    // stand on the grid's cell in order once the work is over.
    void keysTypedAsTheBoxesComeUp_data()
    {
        QTest::addColumn<QList<int>>("styles"); // the boxes the save shows, in order
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("answeredByEnter"); // the boxes that took the real Enter
        const int notice = vbOKOnly | vbInformation;
        const int warning = vbOKOnly | vbCritical;
        const int question = vbYesNo | vbQuestion | vbDefaultButton2;
        QTest::newRow("notice, then a question") << QList<int> {notice, question} << QList<int> {vbOK, vbNo}
                                                 << QStringList {QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("question") << QList<int> {question} << QList<int> {vbNo} << QStringList {QStringLiteral("1")};
        QTest::newRow("warning") << QList<int> {warning} << QList<int> {vbOK} << QStringList {QStringLiteral("1")};
    }
    void keysTypedAsTheBoxesComeUp()
    {
        QFETCH(QList<int>, styles);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, answeredByEnter);
        Keyboard keyboard;
        QVERIFY(keyboard.ready());

        QWidget window;
        auto *cell = new QLineEdit(&window);
        takeTypedAhead(cell);
        (new QVBoxLayout(&window))->addWidget(cell);
        window.resize(320, 120);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        cell->setFocus();
        QTRY_VERIFY(cell->hasFocus());

        // A box is answered with a real Enter once every kept key has had its
        // turn and the box is the active window; a box that never became
        // active is answered by a click so that the test ends and shows it.
        QStringList byEnter;
        QStringList byTest;
        QPointer<QMessageBox> seenUp;
        int ticksUp = 0;
        QTimer boxes;
        boxes.setInterval(20);
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                seenUp = nullptr;
                return;
            }
            if (seenUp != box) {
                seenUp = box;
                ticksUp = 0;
            }
            ++ticksUp;
            if (ticksUp > 250) {
                byTest.append(box->windowTitle());
                box->defaultButton()->click();
                return;
            }
            if (ticksUp < 5 || QGuiApplication::focusWindow() != box->windowHandle()
                || QApplication::activeModalWidget() != box)
                return;
            byEnter.append(box->windowTitle());
            seenUp = nullptr;
            keyboard.type(kReturn);
        });
        boxes.start();

        QList<int> given;
        bool workOver = false;
        QString cellAtWorkOver;
        QTimer::singleShot(0, [&] {
            // The save: it works without taking any event while the keys come.
            keyboard.typeOn(QStringLiteral("6 5 4"), std::chrono::milliseconds(20));
            QElapsedTimer working;
            working.start();
            while ((working.elapsed() < 300 || !keyboard.typed()) && working.elapsed() < 10000) { }
            for (int i = 0; i < styles.size(); ++i)
                given.append(msgBox(QStringLiteral("正常に保存されました。"), styles.at(i), QString::number(i + 1)));
            cellAtWorkOver = cell->text();
            workOver = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(workOver, 30000);
        boxes.stop();

        QCOMPARE(byTest, QStringList());
        QCOMPARE(byEnter, answeredByEnter);
        QCOMPARE(given, answers);
        QCOMPARE(cellAtWorkOver, QString());
        QTRY_COMPARE(cell->text(), QStringLiteral("6 5 4"));
    }
};

QTEST_MAIN(tst_PromptX11)
#include "tst_PromptX11.moc"
