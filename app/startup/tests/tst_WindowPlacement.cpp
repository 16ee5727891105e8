// Where the windows of the main program come up: each one whole inside the
// screen's available area, at its top or in its middle, centred across. The
// test runs once per screen size (see the folder's CMakeLists).

#include "ChartWindow.h"
#include "ColorfulButton.h"
#include "DFrmBackup.h"
#include "DFrmChartDR.h"
#include "DFrmImport.h"
#include "DFrmInput.h"
#include "DFrmMessageS.h"
#include "DFrmPlayWave.h"
#include "DFrmSplash.h"
#include "DVMainStart.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "FakeSound.h"
#include "MainRunTesting.h"
#include "MemberDbFixture.h"
#include "Process.h"
#include "State.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>

using namespace platform;

namespace {

void placeTemplate(const TestProgramFolder &folder)
{
    QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), folder.file(QStringLiteral("Kolm-DB_ORG.MDB")));
    QFile::setPermissions(folder.file(QStringLiteral("Kolm-DB_ORG.MDB")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What is wrong with where the window lies; empty when its frame lies inside
// the area, at its top (or in its middle), centred across, or, too large for
// the area, from its top-left corner.
QString misplacement(const QWidget *window, bool middle)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QString where = window->metaObject()->className() + QStringLiteral(" at ") + describe(frame)
        + QStringLiteral(" on ") + describe(area);
    const int left = frame.width() <= area.width() ? area.left() + (area.width() - frame.width()) / 2 : area.left();
    int top = area.top();
    if (middle && frame.height() <= area.height())
        top += (area.height() - frame.height()) / 2;
    if (frame.topLeft() != QPoint(left, top))
        return where;
    if (frame.width() <= area.width() && frame.height() <= area.height() && !area.contains(frame))
        return where;
    return QString();
}

// On a clinic laptop's 1366x768 screen and larger, a main window fits whole
// below the title bar a window manager adds (offscreen has none).
void checkFitsTheScreen(const QWidget *window)
{
    const QRect area = window->screen()->availableGeometry();
    if (area.width() < 1366 || area.height() < 768)
        return;
    constexpr int titleBarRoom = 32;
    const QRect frame = window->frameGeometry();
    QVERIFY2(frame.width() <= area.width() && frame.height() + titleBarRoom <= area.height(),
        qPrintable(window->metaObject()->className() + QStringLiteral(" ") + describe(frame)));
}

void checkPlaced(const QWidget *window, bool middle)
{
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The window system frames a window shortly after its show.
    QTRY_VERIFY2_WITH_TIMEOUT(misplacement(window, middle).isEmpty(), qPrintable(misplacement(window, middle)), 3000);
    checkFitsTheScreen(window);
    qInfo("%s at %s", window->metaObject()->className(), qPrintable(describe(window->frameGeometry())));
}

template<typename T>
T *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    // The screen is the one the run was started for.
    void initTestCase()
    {
        const QByteArray expected = qgetenv("KOLM_TEST_SCREEN");
        if (!expected.isEmpty()) {
            const QSize size = QGuiApplication::primaryScreen()->size();
            QCOMPARE(QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()), expected);
        }
        setEndProcessHandler([](int) {});
    }

    void cleanupTestCase() { setEndProcessHandler(nullptr); }

    // The member's road: sign in, the entry window, the tool window and back,
    // the chart window.
    void mainWindows()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        FakeClock clock(QDateTime(QDate(2024, 8, 14), QTime(9, 30)));
        FakeSound sound;
        setSoundBackend(&sound);
        placeTemplate(folder);
        // Make the new member's folder; decline the older chart import the
        // entry window offers a new member, which would otherwise take the
        // window away for the tool window while it is being measured.
        prompt.answers << vbYes << vbNo;
        QRect signIn;
        prompt.dialogScripts.enqueue([&signIn](QDialog &dialog) {
            auto &splash = static_cast<DFrmSplash &>(dialog);
            signIn = splash.geometry();
            splash.TxtKolmCode->setText(QStringLiteral("123456"));
            QTest::mouseClick(splash.CmdOK, Qt::LeftButton);
            return splash.result();
        });
        QVERIFY(Main());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.contains(signIn), qPrintable(describe(signIn)));
        QCOMPARE(signIn.center().x() / 2, area.center().x() / 2);

        QTRY_VERIFY(std::any_of(prompt.shown.cbegin(), prompt.shown.cend(),
            [](const MessageBoxRequest &box) { return box.title == QStringLiteral("インポート確認"); }));
        auto *entry = qobject_cast<DFrmInput *>(EntryWindow());
        checkPlaced(entry, false);
        // Every button of the window is on the screen, where the window fits it.
        const bool fits = entry->frameGeometry().width() <= area.width() && entry->frameGeometry().height() <= area.height();
        for (const ColorfulButton *button : entry->findChildren<ColorfulButton *>()) {
            if (!fits)
                break;
            if (!button->isVisibleTo(entry))
                continue;
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(area.contains(onScreen), qPrintable(button->objectName() + QLatin1Char(' ') + describe(onScreen)));
        }

        QTest::mouseClick(entry->CmdImport, Qt::LeftButton);
        QCoreApplication::processEvents();
        auto *tool = shownWindow<DFrmImport>();
        checkPlaced(tool, false);
        QTest::mouseClick(tool->CmdEnd, Qt::LeftButton);
        QCoreApplication::processEvents();
        entry = shownWindow<DFrmInput>();
        checkPlaced(entry, false);

        QTest::mouseClick(entry->CmdChartDR, Qt::LeftButton);
        QCoreApplication::processEvents();
        checkPlaced(ChartWindow(), false);

        delete ChartWindow();
        endMainRun();
        setSoundBackend(nullptr);
    }

    // Windows placed in the middle of the screen.
    void middleWindows()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        DFrmMessageS::szMessage = QStringLiteral("処理中です。");
        DFrmMessageS::nInterval = -1;
        DFrmMessageS *message = DFrmMessageS::Show();
        checkPlaced(message, true);
        DFrmMessageS::Unload();

        DFrmBackup *backup = DFrmBackup::Show();
        checkPlaced(backup, true);
        delete backup;
    }

    // A window manager may settle a window somewhere else than where it first
    // reported it (on some, the inside at the top of the screen and the title
    // bar above it): a frame that has left the screen's area a moment after
    // the show is put back. Moved by the user within the screen, the window
    // stays where it was put. (The offscreen platform keeps the top and left
    // edges on the screen by itself, so here the window is pushed past the
    // bottom edge.)
    void windowSettledOffTheScreenIsPutBack()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        DFrmMessageS::szMessage = QStringLiteral("処理中です。");
        DFrmMessageS::nInterval = -1;
        DFrmMessageS *message = DFrmMessageS::Show();
        checkPlaced(message, true);
        QTest::qWait(60); // the placement has had its first look at the framed window
        QWindow *handle = message->windowHandle();
        QVERIFY(handle);
        const QRect area = message->screen()->availableGeometry();
        const QPoint placed = handle->framePosition();

        handle->setFramePosition(QPoint(placed.x(), area.bottom() - 20));
        QVERIFY(!area.contains(handle->frameGeometry()));
        QTRY_COMPARE_WITH_TIMEOUT(handle->framePosition(), placed, 3000);
        checkPlaced(message, true);

        const QPoint moved = area.topLeft() + QPoint(10, 10);
        handle->setFramePosition(moved);
        QTest::qWait(100);
        QCOMPARE(handle->framePosition(), moved);
        DFrmMessageS::Unload();
    }
};

QTEST_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
