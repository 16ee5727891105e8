/*
 * Tests the reading of a text file's end and the window that shows it, using real files, pipes and
 * folders made in one temporary directory. The reading tests compare the returned text, flags and
 * problem message directly. The window tests go through showTextFile, which gives either a visible
 * window or, on failure, null and one message that the fake prompt records.
 */
#include "TextFileWindow.h"

#include "FakePrompt.h"
#include "TextFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

class tst_TextFileWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Gives an empty string if the file can't be opened. The QFile closes as it leaves scope, so
    // the bytes are flushed before the caller reads the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path;
    }

    QString pipe(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        // mkfifo fails if the name already exists, so a leftover from an earlier test has to go
        // first.
        QFile::remove(path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }

private slots:
    // Qt Test runs this before the other tests and skips them if it fails, so they can rely on the
    // directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void read_data()
    {
        QTest::addColumn<QString>("kind"); // what lies under the name
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("problem");

        const QByteArray log
            = encodeCp932(QStringLiteral("2026/12/17 10:00:00 接続\r\n2026/12/17 10:00:05 アップロード完了\r\n"));
        // The expected text has bare line feeds where the file has CR LF.
        const QString text = QStringLiteral("2026/12/17 10:00:00 接続\n2026/12/17 10:00:05 アップロード完了\n");
        QTest::newRow("CP932 log") << "file" << log << kTextFileShownBytes << true << text << false << "";
        QTest::newRow("empty") << "file" << QByteArray() << kTextFileShownBytes << true << "" << false << "";
        // The limit equals the file's 64 bytes, the boundary at which nothing may be cut yet.
        QTest::newRow("just fits") << "file" << log << qint64(log.size()) << true << text << false << "";
        // Cut inside the first line's two-byte characters: the text starts
        // with the next whole line.
        QTest::newRow("too large") << "file" << log << qint64(log.size() - 5) << true
                                   << "2026/12/17 10:00:05 アップロード完了\n"
                                   << true << "";
        QTest::newRow("missing") << "none" << QByteArray() << kTextFileShownBytes << false << "" << false
                                 << "ファイルが見つかりません。";
        QTest::newRow("a pipe") << "fifo" << QByteArray() << kTextFileShownBytes << false << "" << false
                                << "通常のファイルではありません。";
        QTest::newRow("a folder") << "folder" << QByteArray() << kTextFileShownBytes << false << "" << false
                                  << "通常のファイルではありません。";
    }

    // Only a plain file is read, and of a long one only its end.
    void read()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFETCH(QString, problem);
        QString path = m_dir.filePath(QStringLiteral("ログ.txt"));
        // The rows share one name, so whatever the previous row left must go: remove() takes a
        // file or pipe, removeRecursively() a folder. The call that doesn't apply fails
        // harmlessly, so neither result is checked.
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (kind == QStringLiteral("file"))
            path = write(QStringLiteral("ログ.txt"), bytes);
        else if (kind == QStringLiteral("fifo"))
            path = pipe(QStringLiteral("ログ.txt"));
        else if (kind == QStringLiteral("folder"))
            QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("ログ.txt")));
        // Empty only when write() or pipe() failed; for "none" the path is still set, but nothing
        // exists there.
        QVERIFY(!path.isEmpty());
        QElapsedTimer timer;
        timer.start();
        const TextFileTail tail = readTextFileTail(path, maxBytes);
        // The pipe has no writer, so an ordinary blocking open for reading would wait for one; the
        // call has to return promptly instead.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(tail.ok, ok);
        QCOMPARE(tail.text, text);
        QCOMPARE(tail.cut, cut);
        QCOMPARE(tail.problem, problem);
        // The size is that of the whole file even when the text is cut: 64 in the "too large" row,
        // though at most 59 bytes may be shown.
        if (ok)
            QCOMPARE(tail.size, qint64(bytes.size()));
    }

    void unreadable()
    {
        // Permission bits don't stop root from reading, so the expected failure could not occur.
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        const QString path = write(QStringLiteral("locked.txt"), "x\r\n");
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const TextFileTail tail = readTextFileTail(path);
        QVERIFY(!tail.ok);
        QCOMPARE(tail.problem, QStringLiteral("ファイルを読む権限がありません。"));
    }

    // The window: the file's name in the title, its text read only, and a
    // close button; it is shown without waiting.
    void window()
    {
        FakePrompt prompt;
        const QString path = write(QStringLiteral("Log_KolmDB_Upload.txt"),
            encodeCp932(QStringLiteral("2026/12/17 10:00:05 アップロード完了\r\n")));
        // A QPointer turns null when the window is destroyed, which the last check depends on.
        QPointer<TextFileWindow> shown = showTextFile(path, QStringLiteral("x"), QStringLiteral("t"));
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->windowTitle(), QStringLiteral("Log_KolmDB_Upload.txt"));
        QCOMPARE(shown->TxtText->toPlainText(), QStringLiteral("2026/12/17 10:00:05 アップロード完了\n"));
        QVERIFY(shown->TxtText->isReadOnly());
        QVERIFY(!shown->LblNote->isVisible());
        QVERIFY(prompt.shown.isEmpty());
        QVERIFY(shown->frameGeometry().width() <= 1366 && shown->frameGeometry().height() <= 700);
        QTest::keyClicks(shown->TxtText, QStringLiteral("abc"));
        QCOMPARE(shown->TxtText->toPlainText(), QStringLiteral("2026/12/17 10:00:05 アップロード完了\n"));
        QTest::mouseClick(shown->CmdClose, Qt::LeftButton);
        // Qt holds back a deleteLater() until control returns to the event loop, which doesn't
        // happen inside this test; this delivers the pending deletions at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
    }

    void windowCut()
    {
        FakePrompt prompt;
        QByteArray bytes;
        const QByteArray line = encodeCp932(QStringLiteral("アップロード中 0123456789\r\n"));
        // Ends with more than one 27-byte line beyond the limit, so at least one whole line must
        // be dropped whatever the limit is.
        while (bytes.size() <= kTextFileShownBytes + line.size())
            bytes += line;
        bytes += encodeCp932(QStringLiteral("アップロード完了\r\n"));
        const QString path = write(QStringLiteral("large.txt"), bytes);
        QPointer<TextFileWindow> shown = showTextFile(path, QStringLiteral("x"), QStringLiteral("t"));
        QVERIFY(shown);
        QVERIFY(shown->LblNote->isVisible());
        QVERIFY(shown->LblNote->text().startsWith(QStringLiteral("ファイルが大きいため、最後の約 1024 KB")));
        const QString text = shown->TxtText->toPlainText();
        // All lines but the last are alike, so a start in the middle of a line would show up here.
        QVERIFY(text.startsWith(QStringLiteral("アップロード中 0123456789\n")));
        QVERIFY(text.endsWith(QStringLiteral("アップロード完了\n")));
        QVERIFY(encodeCp932(text).size() <= kTextFileShownBytes);
        // Nothing closes the window in this test, so it is deleted by hand.
        delete shown;
    }

    void failure()
    {
        FakePrompt prompt;
        const QString path = pipe(QStringLiteral("Log_KolmDB.txt"));
        QVERIFY(!path.isEmpty());
        // A pipe is refused by the reader, which makes showTextFile return null rather than a
        // window.
        QVERIFY(!showTextFile(path, QStringLiteral("ログファイルを開けませんでした。\r\n\r\n") + path,
            QStringLiteral("ファイルを開けません")));
        QCOMPARE(prompt.shown.size(), 1);
        // The message is the caller's text, a blank line, then the reader's own problem text.
        QCOMPARE(prompt.last().text,
            QStringLiteral("ログファイルを開けませんでした。\r\n\r\n") + path
                + QStringLiteral("\r\n\r\n通常のファイルではありません。"));
        QCOMPARE(prompt.last().title, QStringLiteral("ファイルを開けません"));
        QCOMPARE(prompt.last().icon(), int(vbExclamation));
        QCOMPARE(prompt.last().buttons(), int(vbOKOnly));
    }
};

QTEST_MAIN(tst_TextFileWindow)
#include "tst_TextFileWindow.moc"
