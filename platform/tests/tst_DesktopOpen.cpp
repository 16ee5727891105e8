#include "DesktopOpen.h"
#include "FakePrompt.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

// The desktop opener is a stand-in script on PATH, so that whether an open
// succeeds is decided here and not by what the machine has installed.
class tst_DesktopOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_path;

    QString argsFile() const { return m_dir.filePath(QStringLiteral("args.txt")); }

    void makeOpener(const QByteArray &body)
    {
        const QString opener = m_dir.filePath(QStringLiteral("bin/xdg-open"));
        QFile::remove(opener);
        QFile file(opener);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(argsFile()) + "'\n" + body + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    QString openerArgs() const
    {
        QFile file(argsFile());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    QString makeFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("line\r\n");
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("bin")));
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))));
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    void init() { QFile::remove(argsFile()); }

    void opener_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opened");
        QTest::newRow("shown") << QByteArray("exit 0") << true;
        QTest::newRow("nothing to show it") << QByteArray("echo 'no method available' >&2; exit 4") << false;
        QTest::newRow("opener broken") << QByteArray("kill -9 $$") << false;
    }

    // The file goes to the opener as one argument; its verdict decides.
    void opener()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, opened);
        makeOpener(body);
        FakePrompt prompt;
        const QString log = makeFile(QStringLiteral("ログ -x 1.txt"));
        const QString text = QStringLiteral("ログファイルを開けませんでした。\r\n\r\n") + log;
        QCOMPARE(openForUser(QUrl::fromLocalFile(log), text, QStringLiteral("ファイルを開けません")), opened);
        QCOMPARE(openerArgs(), log);
        QCOMPARE(prompt.shown.size(), opened ? 0 : 1);
        if (!opened) {
            QCOMPARE(prompt.last().text, text);
            QCOMPARE(prompt.last().title, QStringLiteral("ファイルを開けません"));
            QCOMPARE(prompt.last().icon(), int(vbExclamation));
            QCOMPARE(prompt.last().buttons(), int(vbOKOnly));
        }
    }

    // An opener still busy after a moment has handed the file on (it may wait
    // for the program it started): that is an open, and it is left running.
    void openerStillRunning()
    {
        makeOpener("exec /bin/sleep 3");
        FakePrompt prompt;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(desktopOpen(QUrl::fromLocalFile(makeFile(QStringLiteral("manual.pdf")))));
        QVERIFY(timer.elapsed() < 4000);
        QVERIFY(prompt.shown.isEmpty());
    }

    // An opener that tries every way it knows gives up only after the moment
    // that the open waits for: its failure is told when it comes.
    void openerGivesUpLate()
    {
        makeOpener("/bin/sleep 2\necho 'no method available' >&2\nexit 3");
        FakePrompt prompt;
        const QString manual = makeFile(QStringLiteral("操作マニュアル.pdf"));
        const QString text = QStringLiteral("操作マニュアルを開けませんでした。\r\n\r\n") + manual;
        openForUser(QUrl::fromLocalFile(manual), text, QStringLiteral("ファイルを開けません"));
        QTRY_COMPARE_WITH_TIMEOUT(prompt.shown.size(), 1, 10000);
        QCOMPARE(prompt.last().text, text);
        QCOMPARE(prompt.last().title, QStringLiteral("ファイルを開けません"));
        QCOMPARE(prompt.last().icon(), int(vbExclamation));
    }

    void address()
    {
        makeOpener("exit 0");
        QVERIFY(desktopOpen(QUrl(QStringLiteral("https://faq.example.org/kolm?q=歯周 病"))));
        QCOMPARE(openerArgs(), QStringLiteral("https://faq.example.org/kolm?q=%E6%AD%AF%E5%91%A8%20%E7%97%85"));
    }

    // A missing file is told without asking the opener.
    void missingFile()
    {
        makeOpener("exit 0");
        FakePrompt prompt;
        const QString missing = m_dir.filePath(QStringLiteral("none.pdf"));
        QVERIFY(!openForUser(QUrl::fromLocalFile(missing), missing, QStringLiteral("t")));
        QVERIFY(openerArgs().isEmpty());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.last().text, missing);
    }

    // Tests of the windows decide the outcome without any program running.
    void handler()
    {
        makeOpener("exit 0");
        QList<QUrl> asked;
        setDesktopOpenHandler([&](const QUrl &url) {
            asked << url;
            return false;
        });
        FakePrompt prompt;
        const QString log = makeFile(QStringLiteral("log.txt"));
        QVERIFY(!openForUser(QUrl::fromLocalFile(log), QStringLiteral("x"), QStringLiteral("t")));
        setDesktopOpenHandler(nullptr);
        QCOMPARE(asked, QList<QUrl> {QUrl::fromLocalFile(log)});
        QVERIFY(openerArgs().isEmpty());
        QCOMPARE(prompt.shown.size(), 1);
    }
};

QTEST_MAIN(tst_DesktopOpen)
#include "tst_DesktopOpen.moc"
