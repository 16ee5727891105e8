/*
 * Checks the progress window by itself and then whole runs of Start inside a TestProgramFolder. In
 * those runs setPath stores the sibling product's folder, a FakeRegistrar takes the place of real
 * registration and FakePrompt collects the messages. Start keeps its window in a local variable,
 * so the tests find it from outside by its caption, through an application-wide event filter or
 * among the top-level widgets. The user id is passed in, which makes the outcome independent of
 * the account running the tests.
 */
#include "DFrmMessage.h"
#include "FakeClock.h"
#include "FakePrompt.h"
#include "NorvikStart.h"
#include "Registry.h"
#include "SysFileCopier.h"
#include "TestProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace platform;
using namespace norvik;

namespace {

const QString kCaption = QStringLiteral("コンポーネント登録");
// The account of the clinic that owns the program folder, whoever runs the tests.
constexpr uint kClinicUser = 1000;

// Accepts whatever path it gets, text files included, and runs the optional during hook while
// Start is still inside its copy loop, which is the moment to look at the open window.
struct FakeRegistrar : ComponentRegistrar
{
    QStringList registered;
    std::function<void()> during;
    bool registerComponent(const QString &path) override
    {
        registered.append(path);
        if (during)
            during();
        return true;
    }
};

// Counts how often the progress window was shown.
struct ShowCounter : QObject
{
    int shown = 0;
    // Child labels get Show events too, so isWindow and the caption narrow the count to the
    // progress window. Returning false lets the event go on to its receiver; true would swallow
    // it.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && widget->windowTitle() == kCaption)
            ++shown;
        return false;
    }
};

// A closed window can stay in the list of top-level widgets until it is destroyed, hence the
// visibility test.
bool progressWindowOpen()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->windowTitle() == kCaption)
            return true;
    }
    return false;
}

// Writes the value that SiblingInstallPath reads; Start then looks for the Sys folder below it.
void setPath(const QString &path)
{
    const QString key = QStringLiteral("Software\\Brenlo\\Dentavo EX\\Install");
    Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key);
    Registry::Value value;
    value.text = path;
    Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("Path"), value);
}

} // namespace

class tst_DFrmMessage : public QObject
{
    Q_OBJECT

private slots:
    void meterGrowsFromTwoToTwentyFourAndStartsOver()
    {
        FakeClock clock;
        DFrmMessage form;
        form.Form_Load();
        form.show();
        QCOMPARE(form.windowTitle(), kCaption);
        QCOMPARE(form.LblMessage->text(), QStringLiteral("コンポーネントを登録しています。"));
        QCOMPARE(form.LblMeter->text(), QStringLiteral("■■"));
        QCOMPARE(form.Timer1->interval(), 250);
        QVERIFY(form.Timer1->isActive());

        QList<int> lengths;
        for (int tick = 0; tick < 14; ++tick) {
            // The slot is called directly, so fourteen ticks need no real waiting.
            form.Timer1_Timer();
            // The expected text is rebuilt from the actual length, so this checks the character
            // and leaves the length to the list below.
            QCOMPARE(form.LblMeter->text(), QString(form.LblMeter->text().size(), QChar(0x25A0)));
            lengths.append(form.LblMeter->text().size());
        }
        // Form_Load leaves 2 squares. Eleven ticks add 2 each and reach 24, the twelfth goes back
        // to 2, and the last two give 4 and 6.
        QCOMPARE(lengths, (QList<int> {4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 2, 4, 6}));
        QCOMPARE(form.Timer1->interval(), 250);
        // The whole meter fits the window.
        QVERIFY(form.LblMeter->sizeHint().width() <= form.LblMeter->width());

        form.close();
        QVERIFY(!form.Timer1->isActive());
    }

    void emptySourceShowsAndClosesTheWindow()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        // The Sys folder exists but holds nothing, so CheckFolder passes and the copy loop has no
        // turns.
        QDir().mkpath(folder.file(QStringLiteral("Dentavo/Sys")));
        setPath(folder.file(QStringLiteral("Dentavo")));
        ShowCounter counter;
        qApp->installEventFilter(&counter);
        FakeRegistrar registrar;

        QVERIFY(Start(folder.path(), registrar, kClinicUser));
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.shown, 1);
        QVERIFY(!progressWindowOpen());
        QVERIFY(registrar.registered.isEmpty());
        QVERIFY(prompt.shown.isEmpty());
    }

    void missingSourceEndsSilently()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        // The path is stored but no folder is created there, so the run ends before the form is
        // built.
        setPath(folder.file(QStringLiteral("Dentavo")));
        ShowCounter counter;
        qApp->installEventFilter(&counter);
        FakeRegistrar registrar;

        QVERIFY(!Start(folder.path(), registrar, kClinicUser));
        qApp->removeEventFilter(&counter);
        QCOMPARE(counter.shown, 0);
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(registrar.registered.isEmpty());
    }

    // The folder and its settings are the installing user's: root would load
    // a library that user named, so a run by root refuses with a message.
    void runByRootRefuses()
    {
        // Everything a successful run needs is put in place, source file and target included, so
        // the refusal can come from user id 0 alone.
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString sys = folder.file(QStringLiteral("Dentavo/Sys"));
        QDir().mkpath(sys);
        QVERIFY(QFile::copy(QStringLiteral(KOLM_MOLVEX_LIBRARY), sys + QStringLiteral("/libMolvex.so")));
        setPath(folder.file(QStringLiteral("Dentavo")));
        const QString target = folder.file(QStringLiteral("suite"));
        QDir().mkpath(target);
        ShowCounter counter;
        qApp->installEventFilter(&counter);
        FakeRegistrar registrar;

        QVERIFY(!Start(target, registrar, 0));
        qApp->removeEventFilter(&counter);
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text,
            QStringLiteral("Norvik は管理者 (root) としては実行できません。\r\n\r\n"
                           "プログラムフォルダの所有者のアカウントで起動してください。"));
        QCOMPARE(prompt.last().style, int(vbOKOnly | vbCritical));
        QCOMPARE(counter.shown, 0);
        QVERIFY(registrar.registered.isEmpty());
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/libMolvex.so")));
    }

    void runCopiesEveryFileWithTheWindowOpen()
    {
        TestProgramFolder folder;
        FakePrompt prompt;
        const QString sys = folder.file(QStringLiteral("Dentavo/Sys"));
        QDir().mkpath(sys + QStringLiteral("/sub"));
        QVERIFY(QFile::copy(QStringLiteral(KOLM_MOLVEX_LIBRARY), sys + QStringLiteral("/libMolvex.so.cpy")));
        QFile plain(sys + QStringLiteral("/dv.ini"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("x");
        plain.close();
        setPath(folder.file(QStringLiteral("Dentavo")) + QLatin1Char('/'));
        const QString target = folder.file(QStringLiteral("suite"));
        QDir().mkpath(target);
        FakeRegistrar registrar;
        // A failed QVERIFY in the lambda leaves just the lambda, but the test is still marked as
        // failed.
        registrar.during = [] { QVERIFY(progressWindowOpen()); };

        QVERIFY(Start(target, registrar, kClinicUser));
        QStringList registered = registrar.registered;
        // Start lists the folder unsorted, so the order is fixed here before comparing.
        registered.sort();
        QCOMPARE(
            registered, (QStringList {target + QStringLiteral("/dv.ini"), target + QStringLiteral("/libMolvex.so")}));
        QVERIFY(QFileInfo(target + QStringLiteral("/libMolvex.so")).isFile());
        // Only files directly in the source folder.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/sub")));
        QVERIFY(!progressWindowOpen());
    }
};

QTEST_MAIN(tst_DFrmMessage)
#include "tst_DFrmMessage.moc"
