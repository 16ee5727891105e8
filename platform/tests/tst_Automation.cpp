#include "Automation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace platform;

namespace {

const QString kTitle = QStringLiteral("印刷結果を名前を付けて保存");

// The client blocks on its socket, so it runs on its own thread while this
// thread serves the windows, as the helper and the main program would.
template<class F>
bool fromClient(F call)
{
    std::atomic<bool> done = false;
    bool result = false;
    std::thread worker([&] {
        result = call();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    return result;
}

struct SaveDialog : QDialog
{
    QLineEdit *edit = new QLineEdit(this);
    SaveDialog()
    {
        setWindowTitle(kTitle);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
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
    AutomationServer server;

private slots:
    void initTestCase()
    {
        qputenv("KOLM_PROGRAM_FOLDER", programDir.path().toUtf8());
        QVERIFY(server.start());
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
        const QString text = QStringLiteral("/tmp/ＳＰＴ+^%~{}(1).pdf");
        AutomationClient client;
        QVERIFY(fromClient([&] { return client.activateWindow(kTitle); }));
        QVERIFY(fromClient([&] { return client.sendText(kTitle, text); }));
        QCOMPARE(dialog.edit->text(), text);
        QVERIFY(fromClient([&] { return client.sendEnter(kTitle); }));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!fromClient([&] { return client.windowExists(kTitle); }));
    }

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
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Loosened by someone: tightened again before use.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(automationFolder(), folder);
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
};

QTEST_MAIN(tst_Automation)
#include "tst_Automation.moc"
