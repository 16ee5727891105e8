/*
 * Tests a local-socket automation server that finds a window by its title, types into it and
 * presses Enter, together with the client that asks for this. One server runs for the whole suite
 * on the main thread, while client calls run on a worker thread or in a copied program, because
 * serving needs the main event loop. Requests go to a socket in a private folder under
 * XDG_RUNTIME_DIR; the tests check who is served, which titles are served and which folders are
 * accepted. Tests that change XDG_RUNTIME_DIR put it back before they check anything, since the
 * later tests depend on it.
 */
#include "Automation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Title that SaveDialog takes by default. The server serves windows by exact title, so this text
// must match the one it accepts.
const QString kTitle = QStringLiteral("印刷結果を名前を付けて保存");

// The client blocks on its socket, so it runs on its own thread while this
// thread serves the windows, as the helper and the main program would.
template<class F>
bool fromClient(F call)
{
    // Set after the result is stored, so the loop below ends only once the result is there.
    std::atomic<bool> done = false;
    bool result = false;
    std::thread worker([&] {
        result = call();
        done = true;
    });
    // Joining at once would hang: the worker waits for a reply that this thread's event loop has
    // to produce. Each turn handles pending events for at most about 10 ms, then looks at the flag
    // again.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return result;
}

// What a program that skips the client's own checks sends straight to the
// server of this process: whether the server says it did it.
bool askDirectly(const QString &op, const QString &title, const QString &folder)
{
    // The socket's name ends in a dash and the process id, so process 1234 is found by "*-1234".
    // Sockets are listed only with QDir::System. Unless exactly one entry matches, the call
    // returns false before connecting.
    const QString pid = QStringLiteral("-") + QString::number(QCoreApplication::applicationPid());
    const QStringList names = QDir(automationFolder()).entryList({QLatin1Char('*') + pid}, QDir::System | QDir::Files);
    if (names.size() != 1)
        return false;
    QJsonObject request;
    request.insert(QStringLiteral("op"), op);
    request.insert(QStringLiteral("title"), title);
    request.insert(QStringLiteral("text"), QStringLiteral("x"));
    request.insert(QStringLiteral("folder"), folder);
    const QString server = automationFolder() + QLatin1Char('/') + names.first();
    // The socket is created inside the call so that it belongs to the worker thread that waits on
    // it.
    return fromClient([&] {
        QLocalSocket socket;
        socket.connectToServer(server);
        if (!socket.waitForConnected(1000))
            return false;
        // A request is one JSON object on one line. The compact form holds no line break, so the
        // newline marks its end.
        socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        socket.flush();
        // A reply may arrive in pieces, so this waits until a whole line is there. A timeout of 5
        // seconds or a closed connection ends the loop too; an empty or broken reply then has no
        // "ok" and counts as false.
        while (!socket.canReadLine() && socket.waitForReadyRead(5000)) { }
        return QJsonDocument::fromJson(socket.readLine()).object().value(QStringLiteral("ok")).toBool();
    });
}

// Stands in for a save dialog: one text field and the Save and Cancel buttons. Its result and the
// field's text show afterwards what the server did.
struct SaveDialog : QDialog
{
    QLineEdit *edit = new QLineEdit(this);
    explicit SaveDialog(const QString &title = kTitle)
    {
        setWindowTitle(title);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
        // As the default button, Save is what Enter in the field presses; that leads through
        // accepted to accept() and so to the result Accepted.
        buttons->button(QDialogButtonBox::Save)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        edit->setFocus();
    }
};

} // namespace

class tst_Automation : public QObject
{
    Q_OBJECT
    QTemporaryDir programDir;
    QTemporaryDir runtimeDir;
    // Declared after the folders, so it is destroyed before they are removed from the disk.
    AutomationServer server;

private slots:
    void initTestCase()
    {
        // A copy of this test run as another program: it only asks.
        if (qEnvironmentVariableIsSet("KOLM_AUTOMATION_PEER"))
            return;
        // Both variables are set before the server starts, and the copied program inherits them.
        // That copy returns above, so it keeps the folders of its parent and starts no server of
        // its own.
        qputenv("KOLM_PROGRAM_FOLDER", programDir.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
        QVERIFY(server.start());
    }

    // A program of this user elsewhere that names our program folder is not
    // served; the same program in the program folder is. Who the client is
    // comes from the system, not from what it says.
    void servesOnlyProgramsOfTheFolder_data()
    {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::newRow("in the program folder") << true;
        QTest::newRow("in another folder") << false;
    }
    // Runs in two roles. The suite copies its own executable and starts it; the copy enters this
    // same function with KOLM_AUTOMATION_PEER set, acts as the client and reports through its exit
    // code.
    void servesOnlyProgramsOfTheFolder()
    {
        if (qEnvironmentVariableIsSet("KOLM_AUTOMATION_PEER")) {
            // The other program: types through the client of the folder it names.
            AutomationClient client(qEnvironmentVariable("KOLM_PROGRAM_FOLDER"));
            if (!client.sendText(kTitle, QStringLiteral("/elsewhere/x.pdf")))
                QFAIL("refused");
            return;
        }
        QFETCH(bool, inProgramFolder);
        QTemporaryDir other;
        const QString copy = (inProgramFolder ? programDir.path() : other.path()) + QStringLiteral("/peer");
        // QFile::copy() does not overwrite, so a copy left by an earlier run would make the next
        // line fail.
        QFile::remove(copy);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        SaveDialog dialog;
        dialog.show();
        QProcess peer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOLM_AUTOMATION_PEER"), QStringLiteral("1"));
        // The copy finds the suite's libraries where the build left them.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QCoreApplication::applicationDirPath()
                                                                + QStringLiteral("/../program"));
        peer.setProcessEnvironment(environment);
        // The copy is told to run a single row, whichever row is under test here. The row name
        // matters only to QtTest; where the copy lies makes the difference.
        peer.start(copy, {QStringLiteral("servesOnlyProgramsOfTheFolder:in the program folder")});
        QVERIFY(peer.waitForStarted());
        // QTest::qWaitFor() keeps handling events, which the server needs to answer the copy. A
        // blocking wait for the process would leave the request unanswered.
        QVERIFY(QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(peer.exitStatus(), QProcess::NormalExit);
        // QtTest exits with the number of failures, so the QFAIL of a refused copy gives a code
        // other than 0. The code means something only after a normal exit, hence the check before
        // it.
        QCOMPARE(peer.exitCode() == 0, inProgramFolder);
        QCOMPARE(dialog.edit->text(), inProgramFolder ? QStringLiteral("/elsewhere/x.pdf") : QString());
        QFile::remove(copy);
    }

    // A surname character such as 𠮷 and an emoji lie beyond the basic
    // plane: each goes into the field whole.
    void typesCharactersBeyondTheBasicPlane()
    {
        SaveDialog dialog;
        dialog.show();
        // In a QString each of these characters takes two units: 𠮷 (U+20BB7) is D842 DFB7. Losing
        // or splitting a pair on the way would make the comparison fail.
        const QString text = QStringLiteral("/tmp/S_123456_𠮷田さん_🦷😀_D_20240131_0905.pdf");
        AutomationClient client;
        QVERIFY(fromClient([&] { return client.sendText(kTitle, text); }));
        QCOMPARE(dialog.edit->text(), text);
    }

    void servesFromTheRuntimeFolder()
    {
        QCOMPARE(automationFolder(), runtimeDir.path() + QStringLiteral("/kolm-automation"));
    }

    // Only the save dialog, and only for a client of this program folder,
    // whatever the client asks.
    void servesOnlyTheSaveDialogToItsFolder_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("folder"); // 0 this one, 1 a link to it, 2 another
        QTest::addColumn<bool>("served");
        QTest::newRow("save dialog") << kTitle << 0 << true;
        QTest::newRow("save dialog, folder by a link") << kTitle << 1 << true;
        QTest::newRow("save dialog, another folder") << kTitle << 2 << false;
        QTest::newRow("entry window") << QStringLiteral("Kolm-DB") << 0 << false;
        QTest::newRow("message box") << QStringLiteral("確認") << 0 << false;
    }
    void servesOnlyTheSaveDialogToItsFolder()
    {
        QFETCH(QString, title);
        QFETCH(int, folder);
        QFETCH(bool, served);
        QTemporaryDir other;
        const QString link = other.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(programDir.path(), link));
        // The order follows the "folder" column: 0, 1, 2. The link must be resolved to the program
        // folder for row 1 to be served.
        const QString folders[] = {programDir.path(), link, other.path()};
        SaveDialog dialog(title);
        dialog.show();
        // The order matters: "enter" comes last because it closes the dialog that the others need.
        // Every request carries the text "x", yet the field must end with a single one, so only
        // "text" may type.
        for (const QString &op : {QStringLiteral("exists"), QStringLiteral("activate"), QStringLiteral("text"),
                 QStringLiteral("enter")})
            QCOMPARE(askDirectly(op, title, folders[folder]), served);
        QCOMPARE(dialog.edit->text(), served ? QStringLiteral("x") : QString());
        // An untouched dialog has the result Rejected, so a refused row expects no change.
        QCOMPARE(dialog.result(), int(served ? QDialog::Accepted : QDialog::Rejected));
    }

    // A folder that is not ours is said in the log and not served from; the
    // save dialog is then there for the user alone.
    void folderNotOursIsNotUsed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a link") << 0;
        QTest::newRow("a file") << 1;
        QTest::newRow("another owner") << 2;
    }
    void folderNotOursIsNotUsed()
    {
        QFETCH(int, kind);
        QTemporaryDir runtime;
        const QString folder = runtime.filePath(QStringLiteral("kolm-automation"));
        QTemporaryDir elsewhere;
        // The link leads to a folder this user owns and is refused all the same: the entry itself
        // has to be a real folder.
        if (kind == 0) {
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else if (kind == 1) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            if (::geteuid() != 0)
                QSKIP("giving a folder away takes the superuser");
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // The warning is required, not just tolerated: QtTest fails the test if it never comes.
        // The path is escaped because it is used inside a pattern.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^%1: .*not this user's")
                                                                  .arg(QRegularExpression::escape(folder))));
        AutomationServer refused;
        const bool started = refused.start();
        // Said once, however often it is asked.
        const QString again = automationFolder();
        // Put back before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests with a folder that is gone.
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
        QVERIFY(!started);
        QVERIFY(again.isEmpty());
    }

    // A runtime folder open to others is not used; the temporary folder is.
    void looseRuntimeFolderFallsBack()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^%1: the runtime folder")
                                                                  .arg(QRegularExpression::escape(runtime.path()))));
        const QString folder = automationFolder();
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
        // The user id keeps users apart in the shared temporary folder: with /tmp and id 1000 this
        // is /tmp/kolm-automation-1000.
        QCOMPARE(folder, QDir::tempPath() + QStringLiteral("/kolm-automation-") + QString::number(::getuid()));
    }

    void findsByExactTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("found");
        QTest::newRow("exact") << kTitle << true;
        QTest::newRow("prefix") << QStringLiteral("印刷結果") << false;
        QTest::newRow("longer") << kTitle + QLatin1Char(' ') << false;
        QTest::newRow("missing") << QStringLiteral("別の窓") << false;
    }
    // The three calls must agree on whether the window is there. A refused sendText() must leave
    // the field empty.
    void findsByExactTitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, found);
        SaveDialog dialog;
        dialog.show();
        AutomationClient client;
        QCOMPARE(fromClient([&] { return client.windowExists(title); }), found);
        QCOMPARE(fromClient([&] { return client.activateWindow(title); }), found);
        QCOMPARE(fromClient([&] { return client.sendText(title, QStringLiteral("x")); }), found);
        QCOMPARE(dialog.edit->text(), found ? QStringLiteral("x") : QString());
    }

    void typesLiterallyAndEnterCloses()
    {
        SaveDialog dialog;
        dialog.show();
        // The signs +^%~{}() are commands in the notation of Visual Basic's SendKeys; here they
        // must arrive as plain characters, as must the full-width letters.
        const QString text = QStringLiteral("/tmp/ＳＰＴ+^%~{}(1).pdf");
        AutomationClient client;
        QVERIFY(fromClient([&] { return client.activateWindow(kTitle); }));
        QVERIFY(fromClient([&] { return client.sendText(kTitle, text); }));
        QCOMPARE(dialog.edit->text(), text);
        QVERIFY(fromClient([&] { return client.sendEnter(kTitle); }));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // The dialog object still exists here, but hidden, and a hidden window counts as missing.
        QVERIFY(!fromClient([&] { return client.windowExists(kTitle); }));
    }

    // The dialog is open and its title is right; the client's folder alone makes the answer no.
    void anotherProgramFolderSeesNothing()
    {
        SaveDialog dialog;
        dialog.show();
        QTemporaryDir other;
        AutomationClient client(other.path());
        QVERIFY(!fromClient([&] { return client.windowExists(kTitle); }));
    }

    void folderIsOwnerOnly()
    {
        const QString folder = automationFolder();
        QVERIFY(!folder.isEmpty());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask drops the file type bits, leaving the permissions to compare.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Loosened by someone: tightened again before use.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(automationFolder(), folder);
        // Read again, since st still holds the state from before the change to 0755.
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
};

// The test class is declared in this source file, so its moc output has to be included below it.
QTEST_MAIN(tst_Automation)
#include "tst_Automation.moc"
