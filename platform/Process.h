#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

namespace platform {

// A program started with an argument list (never through a shell).
class ChildProcess
{
public:
    ChildProcess();
    ~ChildProcess();

    // False when the program could not be started.
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder = QString());
    qint64 pid() const;
    // Hands the bytes to the program's standard input and closes it, so that
    // a secret never appears among its arguments; false when not all went.
    bool writeInput(const QByteArray &bytes);
    // Waits up to ms for the end; true when the program has ended.
    bool waitForEnd(int ms);
    bool running() const;
    int exitCode() const;

private:
    std::unique_ptr<QProcess> m_process;
};

// Starts a program without waiting for it; false when it could not be started.
bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder = QString());

// Brings the top-level window of a running program to the front; false when
// the program shows no window that can be reached.
bool activateProcessWindow(qint64 pid);

// Ends the process at once with the code. Tests put a handler in its place
// (which may return) to see that the program would have ended.
void endProcess(int code);
void setEndProcessHandler(std::function<void(int)> handler);

} // namespace platform
