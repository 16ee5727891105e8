#include "ToolWindowTesting.h"

#include "Registry.h"

#include <QCloseEvent>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace platform;

class tst_DFrmImport : public QObject, public ToolWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { prepare(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- Frame -------------------------------------------------------------------------

    void frame()
    {
        DFrmImport *w = openTool(5);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kolm-Chart-DB"));
        const QStringList captions = {QStringLiteral("追加情報"), QStringLiteral("提出用ファイル作成"),
            QStringLiteral("旧版Kolm-Chartインポート"), QStringLiteral("データの管理"),
            QStringLiteral("Dentavo インポート"), QStringLiteral("操作マニュアル他"), QStringLiteral("バージョンアップ")};
        QCOMPARE(w->SSTabTool->count(), 7);
        for (int tab = 0; tab < 7; ++tab)
            QCOMPARE(w->SSTabTool->tabText(tab), captions[tab]);
        QCOMPARE(w->LblMes->text(), QStringLiteral("初診時のみ入力可能"));
        QCOMPARE(w->CmdEnd->text(), QStringLiteral("入力画面に戻る"));
        QCOMPARE(w->CmdSave->text(), QStringLiteral("保　存"));
        QCOMPARE(w->CmdLogKolmDB->text(), QStringLiteral("ログ表示"));
        QCOMPARE(w->CmdManual->text(), QStringLiteral("操作マニュアル"));
        QCOMPARE(w->CmdFAQ->text(), QStringLiteral("よくある質問  （Webに接続します）"));
        QCOMPARE(w->size(), QSize(1017, 704));
        QCOMPARE(gConnState.open, qint16(0)); // the load leaves the database closed
    }

    void startTab_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("tabNo");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("questionnaire");
        QTest::addColumn<bool>("saveShown");

        QTest::newRow("own choice, a case") << 5 << -1 << 0 << true << true;
        QTest::newRow("own choice, no case") << 0 << -1 << 1 << false << false;
        QTest::newRow("own choice, no case chosen") << -1 << -1 << 1 << false << false;
        QTest::newRow("import offer, a case") << 5 << 2 << 2 << true << true;
        QTest::newRow("import offer, no case") << -1 << 2 << 2 << false << false;
    }

    void startTab()
    {
        QFETCH(int, patient);
        QFETCH(int, tabNo);
        QFETCH(int, shown);
        QFETCH(bool, questionnaire);
        QFETCH(bool, saveShown);
        DFrmImport *w = openTool(patient, qint16(tabNo));
        QCOMPARE(w->SSTabTool->currentIndex(), shown);
        QCOMPARE(w->SSTabTool->isTabEnabled(0), questionnaire);
        QCOMPARE(w->CmdSave->isVisible(), saveShown);
        QCOMPARE(w->LblMes->isVisible(), saveShown);
        if (questionnaire) {
            QVERIFY(m_prompt->shown.isEmpty());
        } else {
            QCOMPARE(m_prompt->shown.size(), 1);
            QCOMPARE(m_prompt->last().text, QStringLiteral("患者番号が指定されていないため追加情報は表示されません。"));
            QCOMPARE(m_prompt->last().icon(), int(vbInformation));
            // The lists are filled all the same.
            QVERIFY(w->CmbSex->count() > 0);
        }
        // The first change of tab puts the save button with the questionnaire.
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {},
            w->SSTabTool->tabBar()->tabRect(3).center());
        QCOMPARE(w->SSTabTool->currentIndex(), 3);
        QVERIFY(!w->CmdSave->isVisible());
        QVERIFY(!w->LblMes->isVisible());
        if (questionnaire) {
            QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {},
                w->SSTabTool->tabBar()->tabRect(0).center());
            QCOMPARE(w->SSTabTool->currentIndex(), 0);
            QVERIFY(w->CmdSave->isVisible());
            QVERIFY(w->LblMes->isVisible());
        }
    }

    void siblingTab_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("none") << 0;
        QTest::newRow("Access file") << 1;
        QTest::newRow("catalogue") << 3;
    }

    // Tab 4 is there only with a sibling product; so is its set-up at load.
    void siblingTab()
    {
        QFETCH(int, kind);
        gLinkDbKind = qint16(kind);
        QList<int> loaded;
        for (int tab = 1; tab < 7; ++tab)
            DFrmImport::tabHooks[tab].load = [&loaded, tab](DFrmImport &) { loaded << tab; };
        DFrmImport *w = openTool(5);
        QCOMPARE(w->SSTabTool->isTabEnabled(4), kind != 0);
        QCOMPARE(loaded.contains(4), kind != 0);
        QCOMPARE(loaded.size(), kind != 0 ? 6 : 5);
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {}, w->SSTabTool->tabBar()->tabRect(4).center());
        QCOMPARE(w->SSTabTool->currentIndex(), kind != 0 ? 4 : 0);
    }

    void tabHooks()
    {
        QList<QString> calls;
        DFrmImport::tabHooks[1].build = [&](DFrmImport &, QWidget *page) {
            calls << QStringLiteral("build");
            QVERIFY(page->isAncestorOf(page) || page);
        };
        DFrmImport::tabHooks[3].selected = [&](DFrmImport &) { calls << QStringLiteral("selected 3"); };
        DFrmImport::tabHooks[6].closing = [&](DFrmImport &) { calls << QStringLiteral("closing 6"); };
        DFrmImport *w = openTool(5);
        w->SSTabTool->setCurrentIndex(3);
        w->SSTabTool->setCurrentIndex(6);
        // The contact data is stored even when the questionnaire keeps the window.
        typeInto(w->TxtHeight, QStringLiteral("170"));
        m_prompt->answers << vbYes << vbNo;
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(calls, QStringList({QStringLiteral("build"), QStringLiteral("selected 3"),
                            QStringLiteral("closing 6")}));
    }

    // Enter moves on as Tab does and leaves the text as it was.
    void enterMovesFocus()
    {
        DFrmImport *w = openTool(5);
        typeInto(w->TxtHeight, QStringLiteral("170"));
        QTest::keyClick(w->TxtHeight, Qt::Key_Return);
        QVERIFY(w->TxtWeight->hasFocus());
        QCOMPARE(w->TxtHeight->text(), QStringLiteral("170"));
        typeInto(w->TxtBirthDay, QStringLiteral("198004"));
        QTest::keyClick(w->TxtBirthDay, Qt::Key_Enter);
        QVERIFY(w->CmbSex->hasFocus());
        QCOMPARE(w->TxtBirthDay->text(), QStringLiteral("198004"));
        QCoreApplication::processEvents();
        QVERIFY(m_prompt->shown.isEmpty());
    }

    void close_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<bool>("saved");

        QTest::newRow("unchanged") << false << QList<int>() << 0 << false << false;
        QTest::newRow("No") << true << QList<int>({vbNo}) << 1 << false << false;
        QTest::newRow("Yes, then No at the check") << true << QList<int>({vbYes, vbNo}) << 2 << true << false;
        QTest::newRow("Yes, then Yes at the check")
            << true << QList<int>({vbYes, vbYes, vbOK, vbOK}) << 4 << false << true;
    }

    void close()
    {
        QFETCH(bool, change);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, stays);
        QFETCH(bool, saved);
        DFrmImport *w = openTool(5);
        if (change) {
            typeInto(w->TxtHeight, QStringLiteral("170"));
            leave(w->TxtHeight);
        }
        for (int answer : answers)
            m_prompt->answers.enqueue(answer);
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt->shown.size(), questions);
        if (questions > 0) {
            QCOMPARE(m_prompt->shown[0].text, QStringLiteral("追加情報が変更されています。保存しますか？"));
            QCOMPARE(m_prompt->shown[0].title, QStringLiteral("保存確認"));
            QCOMPARE(m_prompt->shown[0].buttons(), int(vbYesNo));
            QCOMPARE(m_prompt->shown[0].icon(), int(vbExclamation));
        }
        QCOMPARE(bool(m_window) && m_window->isVisible(), stays);
        QCOMPARE(m_entryShown, stays ? 0 : 1);
        QCOMPARE(hasRow(5), saved);
        if (saved)
            QCOMPARE(storedRow(5).szHeight, QStringLiteral("170"));
    }

    // The title bar's close asks what the close button asks: typed answers
    // are never dropped without a word.
    void closeByTitleBar_data()
    {
        QTest::addColumn<bool>("stored"); // the case has a questionnaire row with height 158
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("height"); // stored afterwards; empty: no row
        QTest::addColumn<QString>("birthDay");

        QTest::newRow("unchanged") << true << "" << "" << QList<int>() << 0 << false << "158" << "";
        QTest::newRow("height, No") << true << "TxtHeight" << "160" << QList<int>({vbNo}) << 1 << false << "158"
                                    << "";
        QTest::newRow("height, Yes") << true << "TxtHeight" << "160" << QList<int>({vbYes, vbYes, vbOK, vbOK}) << 4
                                     << false << "160" << "";
        QTest::newRow("height, Yes, then No at the check")
            << true << "TxtHeight" << "160" << QList<int>({vbYes, vbNo}) << 2 << true << "158" << "";
        QTest::newRow("new case, birth month, Yes")
            << false << "TxtBirthDay" << "198004" << QList<int>({vbYes, vbYes, vbOK, vbOK}) << 4 << false << ""
            << "1980/04/01";
        QTest::newRow("new case, birth month, No")
            << false << "TxtBirthDay" << "198004" << QList<int>({vbNo}) << 1 << false << "" << "";
    }

    void closeByTitleBar()
    {
        QFETCH(bool, stored);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, stays);
        QFETCH(QString, height);
        QFETCH(QString, birthDay);
        if (stored)
            storeRow(5, [](CPatientAdd &row) { row.szHeight = QStringLiteral("158"); });
        DFrmImport *w = openTool(5);
        if (!box.isEmpty()) {
            auto *edit = w->findChild<QLineEdit *>(box);
            QVERIFY(edit);
            typeInto(edit, typed);
            leave(edit);
        }
        QVERIFY(m_prompt->shown.isEmpty());
        for (int answer : answers)
            m_prompt->answers.enqueue(answer);
        // What the window manager sends when the title bar's close is clicked.
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
        QCoreApplication::processEvents();
        QCOMPARE(m_prompt->shown.size(), questions);
        if (questions > 0) {
            QCOMPARE(m_prompt->shown[0].text, QStringLiteral("追加情報が変更されています。保存しますか？"));
            QCOMPARE(m_prompt->shown[0].title, QStringLiteral("保存確認"));
            QCOMPARE(m_prompt->shown[0].buttons(), int(vbYesNo));
            QCOMPARE(m_prompt->shown[0].icon(), int(vbExclamation));
        }
        QCOMPARE(bool(m_window) && m_window->isVisible(), stays);
        QCOMPARE(m_entryShown, stays ? 0 : 1);
        QCOMPARE(hasRow(5), !height.isEmpty() || !birthDay.isEmpty());
        if (hasRow(5)) {
            const CPatientAdd row = storedRow(5);
            QCOMPARE(row.szHeight, height);
            if (!birthDay.isEmpty())
                QCOMPARE(row.szBirthDay, birthDay);
        }
        if (stays) {
            // The window kept is closed by its close button as before, once.
            m_prompt->shown.clear();
            m_prompt->answers << vbNo;
            QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
            QCOMPARE(m_prompt->shown.size(), 1);
            QVERIFY(!m_window || !m_window->isVisible());
            QCOMPARE(m_entryShown, 1);
        }
    }

    // A questionnaire that is only shown asks nothing as it closes, even when
    // its stored flag texts are not of the length the window writes.
    void closeReadOnly()
    {
        storeRow(5, [](CPatientAdd &row) {
            row.nSex = 1;
            row.szMalocclusion = QStringLiteral("01000000");
        });
        DFrmImport *w = openTool(5, -1, 0);
        QTest::mouseClick(w->CmdEnd, Qt::LeftButton);
        QVERIFY(m_prompt->shown.isEmpty());
        QVERIFY(!m_window || !m_window->isVisible());
        QCOMPARE(m_entryShown, 1);
    }

    // ---- Links -------------------------------------------------------------------------------

    void uploadLog()
    {
        DFrmImport *w = openTool(5, 1);
        QTest::mouseClick(w->CmdLogKolmDB, Qt::LeftButton);
        const QString log = appFile(QStringLiteral("\\Log_KolmDB_Upload.txt"));
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("ログファイルが見つかりません。\r\n\r\n") + log);
        QCOMPARE(m_prompt->last().title, QStringLiteral("ファイルなし"));
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QVERIFY(m_opened.isEmpty());

        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QTest::mouseClick(w->CmdLogKolmDB, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_opened, QList<QUrl>({QUrl::fromLocalFile(log)}));
    }

    void manual()
    {
        DFrmImport *w = openTool(5, 5);
        QTest::mouseClick(w->CmdManual, Qt::LeftButton);
        QCOMPARE(m_opened,
            QList<QUrl>({QUrl::fromLocalFile(appFile(QStringLiteral("\\Kolm-Chart-DB Ver1 操作マニュアル.pdf")))}));
        QVERIFY(m_prompt->shown.isEmpty());
        // The manual the build stages under that name is ours and reads as such.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral(KOLM_MANUAL_PDF), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(content.startsWith(QStringLiteral("Kolm-Chart-DB Ver1 操作マニュアル")));
        QVERIFY(content.contains(QStringLiteral("追加情報（問診票）")));
    }

    void faq()
    {
        DFrmImport *w = openTool(5, 5);
        // None set: the button says so and opens nothing.
        QTest::mouseClick(w->CmdFAQ, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, QStringLiteral("よくある質問のWebページのアドレスが設定されていません。"));
        QVERIFY(m_opened.isEmpty());

        const QString key = QStringLiteral("Software\\Kolm-DB\\Settings");
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, key));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("FaqAddress"),
            {Registry::REG_SZ, QStringLiteral("https://faq.example.org/kolm"), 0}));
        QTest::mouseClick(w->CmdFAQ, Qt::LeftButton);
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_opened, QList<QUrl>({QUrl(QStringLiteral("https://faq.example.org/kolm"))}));
    }

    void openFails_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target"); // a file of the program folder, or an address
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("manual") << 5 << "CmdManual" << "\\Kolm-Chart-DB Ver1 操作マニュアル.pdf"
                                << "操作マニュアルを開けませんでした。" << "ファイルを開けません";
        QTest::newRow("upload log") << 1 << "CmdLogKolmDB" << "\\Log_KolmDB_Upload.txt"
                                    << "ログファイルを開けませんでした。" << "ファイルを開けません";
        QTest::newRow("FAQ") << 5 << "CmdFAQ" << "https://faq.example.org/kolm"
                             << "よくある質問のWebページを開けませんでした。" << "Webページを開けません";
    }

    // A link that nothing here can show says so, with the file's path or the
    // address, instead of doing nothing.
    void openFails()
    {
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QVERIFY(Registry::createKey(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings")));
        QVERIFY(Registry::setValue(Registry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolm-DB\\Settings"),
            QStringLiteral("FaqAddress"), {Registry::REG_SZ, QStringLiteral("https://faq.example.org/kolm"), 0}));
        const bool file = target.startsWith(QLatin1Char('\\'));
        const QString shown = file ? appFile(target) : target;
        if (file) {
            QFile made(shown);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        setShellOpenHandler([this](const QUrl &url) {
            m_opened << url;
            return false;
        });
        DFrmImport *w = openTool(5, qint16(tab));
        auto *link = w->findChild<ColorfulButton *>(button);
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>({file ? QUrl::fromLocalFile(shown) : QUrl(shown)}));
        QCOMPARE(m_prompt->shown.size(), 1);
        QCOMPARE(m_prompt->last().text, text + QStringLiteral("\r\n\r\n") + shown);
        QCOMPARE(m_prompt->last().title, title);
        QCOMPARE(m_prompt->last().icon(), int(vbExclamation));
        QVERIFY(w->isVisible());
    }

    // The version-up tab puts the updater's new copy in its place.
    void updaterSwap()
    {
        const QString oldPath = appFile(QStringLiteral("\\DVKolmDBVerUp"));
        const QString newPath = appFile(QStringLiteral("\\DVKolmDBVerUp.new"));
        for (const auto &[path, bytes] : {std::pair {oldPath, QByteArray("old")}, std::pair {newPath, QByteArray("new")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QFile::setPermissions(oldPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DFrmImport *w = openTool(5);
        QVERIFY(QFile::exists(newPath)); // nothing happens before the tab is opened
        QTest::mouseClick(w->SSTabTool->tabBar(), Qt::LeftButton, {}, w->SSTabTool->tabBar()->tabRect(6).center());
        QVERIFY(!QFile::exists(newPath));
        QFile file(oldPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        QVERIFY(QFileInfo(oldPath).isExecutable());
    }
};

QTEST_MAIN(tst_DFrmImport)
#include "tst_DFrmImport.moc"
