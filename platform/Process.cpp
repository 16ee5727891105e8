/*
 * Starts other programs through QProcess and ends this one through a replaceable handler. Until
 * start has run, a ChildProcess holds no QProcess and its queries answer with fixed values, such
 * as pid 0 and exit code -1.
 */
#include "Process.h"

#include <QProcess>

#include <cstdlib>

namespace platform {

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    // A program still running when its owner goes keeps running on its own.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->setParent(nullptr);
        // QProcess kills a program that still runs when it is destroyed, so the object is given up
        // undeleted.
        m_process.release();
    }
}

bool ChildProcess::start(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    if (!workingFolder.isEmpty())
        m_process->setWorkingDirectory(workingFolder);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start();
    return m_process->waitForStarted(10000);
}

qint64 ChildProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool ChildProcess::writeInput(const QByteArray &bytes)
{
    if (!m_process)
        return false;
    const bool written = m_process->write(bytes) == bytes.size();
    // The channel closes only once the buffered bytes have gone out; the program then reads end of
    // input.
    m_process->closeWriteChannel();
    return written;
}

bool ChildProcess::waitForEnd(int ms)
{
    // waitForFinished returns false for a process that has already ended, so that case is answered
    // here; one never started counts as ended too.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return true;
    return m_process->waitForFinished(ms);
}

bool ChildProcess::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

int ChildProcess::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool activateProcessWindow(qint64 pid)
{
    // The suite's own programs are reached through the window automation
    // service; other programs show no window we can raise from here.
    Q_UNUSED(pid);
    return false;
}

namespace {
std::function<void(int)> g_endProcessHandler;
}

void endProcess(int code)
{
    if (g_endProcessHandler) {
        g_endProcessHandler(code);
        // Without this return, a handler that comes back would be followed by the real exit.
        return;
    }
    std::exit(code);
}

void setEndProcessHandler(std::function<void(int)> handler)
{
    g_endProcessHandler = std::move(handler);
}

} // namespace platform
