#pragma once

#include "Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace nettest {

// The loopback FTP server of the tests (both accounts, the server folders of
// the programs), started for as long as the object lives and stopped by its
// process id.
class FtpTestServer
{
public:
    explicit FtpTestServer(int throttleBytesPerSecond = 0)
        : m_throttle(throttleBytesPerSecond)
    {
    }
    ~FtpTestServer() { stop(); }

    bool start()
    {
        // The server ends with the test, also when the test crashes.
        QStringList arguments = {QStringLiteral(KOLM_FTP_SERVER_SCRIPT), QStringLiteral("--root"), m_root.path(),
            QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--parent-pid"),
            QString::number(QCoreApplication::applicationPid())};
        if (m_throttle > 0)
            arguments << QStringLiteral("--throttle") << QString::number(m_throttle);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The system's interpreter carries the FTP library.
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.state() == QProcess::Running) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(10000))
                return false;
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("PORT ")) {
                    m_port = line.mid(5).toInt();
                    return m_port > 0;
                }
            }
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(10000);
    }

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    // The server's view of an account: its home folder holds the server paths.
    QString file(bool testAccount, const QString &serverPath) const
    {
        return m_root.path() + (testAccount ? QStringLiteral("/test") : QStringLiteral("/normal")) + serverPath;
    }

private:
    int m_throttle = 0;
    int m_port = 0;
    QTemporaryDir m_root;
    QProcess m_process;
};

// A port on which nothing listens.
inline int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// A server that takes the connection and never says a word, as long as it lives.
class SilentServer
{
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Writes a setting of the network programs into the case's machine store.
inline void setNetSetting(const QString &name, const QString &value)
{
    const QString key = QStringLiteral("Software\\Kolm-DB\\Settings");
    platform::Registry::createKey(platform::Registry::HKEY_LOCAL_MACHINE, key);
    platform::Registry::Value v;
    v.type = platform::Registry::REG_SZ;
    v.text = value;
    platform::Registry::setValue(platform::Registry::HKEY_LOCAL_MACHINE, key, name, v);
}

// Points both accounts (both hosts each) at hosts.
inline void pointAccountsAt(const QString &first, const QString &second)
{
    for (const QString &prefix : {QStringLiteral("Ftp"), QStringLiteral("FtpTest")}) {
        setNetSetting(prefix + QStringLiteral("Host1"), first);
        setNetSetting(prefix + QStringLiteral("Host2"), second);
    }
}

} // namespace nettest
