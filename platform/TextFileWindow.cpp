/*
 * Reads the last part of a text file and shows it in a read-only window. showTextFile() first gets
 * the text from readTextFileTail(); on failure it shows the reason in a message box and creates no
 * window. Otherwise the window is built from the text in memory, and the path gives just its
 * title.
 */
#include "TextFileWindow.h"

#include "Fonts.h"
#include "FormLook.h"
#include "Prompt.h"
#include "TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString problemOf(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("ファイルが見つかりません。");
    if (error == EACCES || error == EPERM)
        return QStringLiteral("ファイルを読む権限がありません。");
    return QStringLiteral("ファイルを読み込めません。");
}

} // namespace

TextFileTail readTextFileTail(const QString &path, qint64 maxBytes)
{
    // Each early return leaves ok false and fills problem; ok is set once everything has been
    // read.
    TextFileTail tail;
    // Opened without waiting (a pipe with no writer would block the open)
    // and looked at through the opened handle, so that what is read is what
    // was judged a plain file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        tail.problem = problemOf(errno);
        return tail;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        tail.problem = QStringLiteral("通常のファイルではありません。");
        return tail;
    }
    // Until open() succeeds the descriptor is closed by hand; from then on file owns it and closes
    // it on each return.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tail.problem = QStringLiteral("ファイルを読み込めません。");
        return tail;
    }
    tail.size = qint64(info.st_size);
    // A negative limit counts as zero: a file with content is then marked as cut and shows no
    // text.
    maxBytes = qMax<qint64>(0, maxBytes);
    tail.cut = tail.size > maxBytes;
    // With the default limit of 1048576 bytes, a file of 1500000 bytes is read from offset 451424.
    if (tail.cut && !file.seek(tail.size - maxBytes)) {
        tail.problem = QStringLiteral("ファイルを読み込めません。");
        return tail;
    }
    // The limit holds here as well, because a log can grow after its size was taken.
    QByteArray bytes = file.read(maxBytes);
    if (tail.cut) {
        // The cut may fall inside a line or a two-byte character: the text
        // starts with the first whole line.
        const qsizetype lineEnd = bytes.indexOf('\n');
        // The search can run on raw bytes, as the second byte of a CP932 character is never a line
        // feed. Without a line feed nothing is dropped and the text starts at the cut.
        if (lineEnd >= 0)
            bytes.remove(0, lineEnd + 1);
    }
    tail.shownBytes = bytes.size();
    QString text = decodeCp932(bytes);
    // The pairs go first; replacing lone CRs before them would turn each CR LF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    tail.text = text;
    tail.ok = true;
    return tail;
}

TextFileWindow::TextFileWindow(const QString &path, const TextFileTail &content, QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TextFileWindow"));
    // The window deletes itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(path).fileName());
    auto *layout = new QVBoxLayout(this);
    LblNote = new QLabel(this);
    LblNote->setObjectName(QStringLiteral("LblNote"));
    LblNote->setWordWrap(true);
    if (content.cut) {
        // Sizes are rounded up to whole KB: 1500000 bytes are shown as 1465 KB, and a single byte
        // as 1 KB.
        LblNote->setText(
            QStringLiteral("ファイルが大きいため、最後の約 %1 KB だけを表示しています（ファイル全体 %2 KB）。")
                .arg(QString::number((content.shownBytes + 1023) / 1024),
                    QString::number((content.size + 1023) / 1024)));
    }
    LblNote->setVisible(content.cut);
    layout->addWidget(LblNote);
    TxtText = new QPlainTextEdit(this);
    TxtText->setObjectName(QStringLiteral("TxtText"));
    TxtText->setReadOnly(true);
    TxtText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // One fixed-pitch face for the Latin and the Japanese of a log line alike.
    QFont font(substituteFontName(QStringLiteral("ＭＳ ゴシック")));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSize());
    TxtText->setFont(font);
    TxtText->setPlainText(content.text);
    layout->addWidget(TxtText, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setAutoDefault(false);
    CmdClose->setMinimumWidth(120);
    buttons->addWidget(CmdClose);
    layout->addLayout(buttons);
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Fits a 1366 x 768 screen with its panels, frame and all.
    resize(860, 560);
    // A log is read for its latest lines.
    TxtText->verticalScrollBar()->setValue(TxtText->verticalScrollBar()->maximum());
    // The cursor goes to the end too, so that moving by keyboard starts from the latest lines and
    // not from the top.
    TxtText->moveCursor(QTextCursor::End);
}

TextFileWindow *showTextFile(const QString &path, const QString &failureText, const QString &title, QWidget *owner)
{
    const TextFileTail content = readTextFileTail(path);
    if (!content.ok) {
        msgBox(failureText + QStringLiteral("\r\n\r\n") + content.problem, vbOKOnly | vbExclamation, title);
        return nullptr;
    }
    // With an owner, the window is also destroyed together with it, if it has not been closed
    // before.
    auto *window = new TextFileWindow(path, content, owner);
    CenterForm(window);
    window->show();
    window->activateWindow();
    return window;
}

} // namespace platform
