#include "DesktopOpen.h"

#include "Clock.h"
#include "Prompt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace platform {

namespace {

std::function<bool(const QUrl &)> g_openHandler;

// The opener reports a file nothing can show within moments; one that is
// still running after this has handed the file to a program (which it may
// wait for) and is left to run.
constexpr int kOpenerVerdictMs = 1500;
// An opener that tries every way it knows before it gives up may say so only
// after the wait, on a slow or busy machine. A failure it reports this soon
// after its start is still told; a later end is the end of the program it
// handed the file to.
constexpr int kLateVerdictMs = 30000;

// lateFailure runs when the opener, left to run, reports a failure in time.
bool openWithOpener(const QString &opener, const QString &argument, const std::function<void()> &lateFailure)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(opener);
    process->setArguments({argument});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer sinceStart;
    sinceStart.start();
    process->start();
    if (!process->waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(kOpenerVerdictMs);
    while (!process->waitForFinished(50)) {
        if (process->state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            // Left to run on its own; it goes when it ends.
            QProcess *running = process.release();
            QObject::connect(running, &QProcess::finished, running,
                [running, lateFailure, sinceStart](int exitCode, QProcess::ExitStatus status) {
                    running->deleteLater();
                    const bool failed = status != QProcess::NormalExit || exitCode != 0;
                    if (failed && lateFailure && sinceStart.elapsed() < kLateVerdictMs)
                        lateFailure();
                });
            return true;
        }
        // The window keeps painting; what the user does meanwhile is held
        // as during any other wait of the programs.
        doEvents();
    }
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

bool openTarget(const QUrl &target, const std::function<void()> &lateFailure)
{
    if (g_openHandler)
        return g_openHandler(target);
    if (!target.isValid() || target.isEmpty())
        return false;
    QString argument;
    if (target.isLocalFile()) {
        argument = target.toLocalFile();
        if (!QFileInfo(argument).isFile())
            return false;
    } else {
        argument = target.toString(QUrl::FullyEncoded);
    }
    // Never taken for one of the opener's options.
    if (argument.startsWith(QLatin1Char('-')))
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return openWithOpener(opener, argument, lateFailure);
    return QDesktopServices::openUrl(target);
}

} // namespace

bool desktopOpen(const QUrl &target)
{
    return openTarget(target, nullptr);
}

bool openForUser(const QUrl &target, const QString &failureText, const QString &title)
{
    const auto tell = [failureText, title] { msgBox(failureText, vbOKOnly | vbExclamation, title); };
    if (openTarget(target, tell))
        return true;
    tell();
    return false;
}

void setDesktopOpenHandler(std::function<bool(const QUrl &)> handler)
{
    g_openHandler = std::move(handler);
}

} // namespace platform
