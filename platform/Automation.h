#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace platform {

// The folder the suite's programs serve their windows in: one per user,
// readable by its owner only, in the user's runtime folder when there is one
// (else the temporary folder). Created (mode 0700) when missing; empty, and
// said in the log, when it cannot be made safe (another owner, a link, loose
// permissions we cannot fix). A program whose parent had to make a folder of
// its own for the run (the temporary one being taken) uses that one.
QString automationFolder();

// Serves the PDF printer's save dialog of this program to the suite's other
// programs of the same program folder (finding it by its exact title,
// activating it, typing into it); every other window and every client that
// names another program folder is refused; the client is known by what the
// system says of it (its user, its executable's folder), not by what it
// says of itself. The socket lies in
// automationFolder(), named after the program folder, so a client finds only
// the programs started from its own program folder.
class AutomationServer : public QObject
{
    Q_OBJECT
public:
    explicit AutomationServer(QObject *parent = nullptr);
    ~AutomationServer() override;
    // False when the folder is not safe or the socket cannot be opened.
    bool start();

private:
    void onConnection();
    void onReadyRead(QLocalSocket *socket);
    QLocalServer *server_ = nullptr;
    // The folder made for this run when the shared one cannot be used.
    QString m_runFolder;
};

// Serves the windows of this program for as long as it runs (one call at start).
void serveWindows();

// What a client asks of a window, by its exact title.
class WindowAutomation
{
public:
    virtual ~WindowAutomation() = default;
    virtual bool windowExists(const QString &title) = 0;
    virtual bool activateWindow(const QString &title) = 0;
    // Types text literally into the focused field of that window (no chords).
    virtual bool sendText(const QString &title, const QString &text) = 0;
    virtual bool sendEnter(const QString &title) = 0;
};

// The client over the local sockets of the programs of one program folder.
class AutomationClient : public WindowAutomation
{
public:
    // programFolder() when folder is empty.
    explicit AutomationClient(const QString &programFolder = QString());
    bool windowExists(const QString &title) override;
    bool activateWindow(const QString &title) override;
    bool sendText(const QString &title, const QString &text) override;
    bool sendEnter(const QString &title) override;

private:
    bool ask(const QString &op, const QString &title, const QString &text = QString());
    QString folder_;
    QString prefix_;
};

} // namespace platform
