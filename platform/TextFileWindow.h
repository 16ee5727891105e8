#pragma once

// The program's own viewer for its text files (the logs): they are CP932,
// which the desktop's editors do not all read, so the programs show them
// here, read-only, rather than hand them to whatever the desktop starts.

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace platform {

// What was read of a text file for showing.
struct TextFileTail
{
    bool ok = false;
    QString text; // line ends as LF
    bool cut = false; // only the end of a longer file was read
    qint64 size = 0; // the file's size in bytes
    qint64 shownBytes = 0; // the bytes the text was read from
    QString problem; // why nothing could be read, when not ok
};

// A log may grow without end, or its name may lead to something that is no
// file at all (a pipe would never end a read): only a plain file is read, at
// most its last maxBytes, from the first line that starts within them.
inline constexpr qint64 kTextFileShownBytes = 1024 * 1024;
TextFileTail readTextFileTail(const QString &path, qint64 maxBytes = kTextFileShownBytes);

// A read-only window with the file's text, its name in the title and a close
// button.
class TextFileWindow : public QWidget
{
    Q_OBJECT
public:
    TextFileWindow(const QString &path, const TextFileTail &content, QWidget *owner = nullptr);

    QPlainTextEdit *TxtText = nullptr;
    QLabel *LblNote = nullptr; // says when only the end of the file is shown
    QPushButton *CmdClose = nullptr;
};

// Reads the file and shows it in a window of its own, without waiting; the
// window goes when it is closed. When the file cannot be read, failureText
// (which names the file), two line breaks and the reason are shown in a
// message box with the exclamation icon under the title, and the result is
// nullptr.
TextFileWindow *showTextFile(
    const QString &path, const QString &failureText, const QString &title, QWidget *owner = nullptr);

} // namespace platform
