#include "Automation.h"

#include "PdfSaveDialog.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Replies are one JSON line; a window that hangs must not hang the client.
constexpr int kConnectMs = 1000;
constexpr int kReplyMs = 5000;
// A request is one short JSON line.
constexpr qint64 kMaxRequest = 64 * 1024;

QString folderKey(const QString &programFolder)
{
    const QString canonical = QFileInfo(programFolder).canonicalFilePath().isEmpty()
                                  ? QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath())
                                  : QFileInfo(programFolder).canonicalFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QWidget *findWindow(const QString &title)
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

QWidget *keyTarget(QWidget *window)
{
    QWidget *focus = window->focusWidget();
    return focus ? focus : window;
}

void sendKeyPair(QWidget *target, int key, const QString &text)
{
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// The same folder, by file identity (links and other spellings included).
bool sameFolder(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    if (a.isEmpty() || b.isEmpty() || ::stat(QFile::encodeName(a).constData(), &sa) != 0
        || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder of a running program's executable, as the system knows it.
QString executableFolder(pid_t pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(qint64(pid)) + "/exe";
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target)
        return QString();
    return QFileInfo(QFile::decodeName(QByteArray(target, int(n)))).absolutePath();
}

// Whom the socket connects us to, asked of the system rather than of the
// client: a program of this user whose executable lies in this program
// folder (or beside our own). A program elsewhere that names our folder is
// refused.
bool trustedPeer(QLocalSocket *socket)
{
    const qintptr fd = socket->socketDescriptor();
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer
        || peer.uid != ::getuid() || peer.pid <= 0)
        return false;
    const QString folder = executableFolder(peer.pid);
    return sameFolder(folder, programFolder()) || sameFolder(folder, QCoreApplication::applicationDirPath());
}

bool handle(const QJsonObject &request)
{
    // Only the PDF printer's save dialog is there to be filled in, and only
    // by the programs of this program folder.
    const QString title = request.value(QStringLiteral("title")).toString();
    const QString folder = request.value(QStringLiteral("folder")).toString();
    if (title != PdfSaveDialog::title() || !sameFolder(folder, programFolder()))
        return false;
    const QString op = request.value(QStringLiteral("op")).toString();
    QWidget *window = findWindow(title);
    if (!window)
        return false;
    if (op == QLatin1String("exists"))
        return true;
    if (op == QLatin1String("activate")) {
        window->raise();
        window->activateWindow();
        return true;
    }
    if (op == QLatin1String("text")) {
        // Each character as itself: "+^%~{}" are text here, never chords.
        // A character beyond the basic plane (a surname like 𠮷, an emoji)
        // goes as one key with both its halves, or the field drops it.
        const QString text = request.value(QStringLiteral("text")).toString();
        // What was asked to be typed: the PDF printer holds the dialog's
        // answer against it.
        window->setProperty(PdfSaveDialog::typedTextProperty(), text);
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n
                = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
            QWidget *w = findWindow(title);
            if (!w)
                return false;
            const QChar c = text.at(i);
            const int key = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
            sendKeyPair(keyTarget(w), key, text.mid(i, n));
            i += n;
        }
        return true;
    }
    if (op == QLatin1String("enter")) {
        sendKeyPair(keyTarget(window), Qt::Key_Return, QStringLiteral("\r"));
        return true;
    }
    return false;
}

} // namespace

namespace {

// Says once per folder what is wrong with it (the client asks many times).
void reportFolder(const QString &path, const char *what)
{
    static QSet<QString> reported;
    if (reported.contains(path))
        return;
    reported.insert(path);
    qWarning("%s: %s", qPrintable(path), what);
}

// The user's runtime folder when there is a sound one: ours, owner-only.
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    struct stat st {};
    if (!QDir::isAbsolutePath(runtime) || ::lstat(QFile::encodeName(runtime).constData(), &st) != 0
        || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        reportFolder(
            runtime, "the runtime folder is not this user's own; windows are served from the temporary folder");
        return QString();
    }
    return runtime;
}

} // namespace

namespace {

// Where a program that could not use the shared folder serves its windows
// for this run; the programs it starts inherit it.
const char kRunFolderVariable[] = "KOLM_AUTOMATION_FOLDER";

// The folder of this run a parent program handed down: used only when it is
// this user's own folder, owner-only, and no link.
QString handedFolder()
{
    const QString folder = qEnvironmentVariable(kRunFolderVariable);
    if (folder.isEmpty())
        return QString();
    struct stat st {};
    if (!QDir::isAbsolutePath(folder) || ::lstat(QFile::encodeName(folder).constData(), &st) != 0
        || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0777) != 0700)
        return QString();
    return folder;
}

} // namespace

QString automationFolder()
{
    const QString handed = handedFolder();
    if (!handed.isEmpty())
        return handed;
    const QString runtime = runtimeFolder();
    const QString path = runtime.isEmpty()
        ? QDir::tempPath() + QStringLiteral("/kolm-automation-") + QString::number(::getuid())
        : runtime + QStringLiteral("/kolm-automation");
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        reportFolder(path, "the window automation folder cannot be made");
        return QString();
    }
    // Looked at and tightened through one handle, so a link put in its
    // place meanwhile is never followed.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        if (fd >= 0)
            ::close(fd);
        reportFolder(path, "the window automation folder is not this user's");
        return QString();
    }
    const bool closed = (st.st_mode & 0777) == 0700 || ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!closed) {
        reportFolder(path, "the window automation folder is open to others");
        return QString();
    }
    return path;
}

AutomationServer::AutomationServer(QObject *parent)
    : QObject(parent)
{
}

AutomationServer::~AutomationServer()
{
    if (server_)
        server_->close();
    if (!m_runFolder.isEmpty()) {
        if (qEnvironmentVariable(kRunFolderVariable) == m_runFolder)
            qunsetenv(kRunFolderVariable);
        ::rmdir(QFile::encodeName(m_runFolder).constData());
    }
}

bool AutomationServer::start()
{
    QString folder = automationFolder();
    if (folder.isEmpty() && runtimeFolder().isEmpty()) {
        // The shared folder in the temporary folder is taken (by another
        // account, say): a folder of our own for this run, made new and
        // owner-only, handed to the save helper we start.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/kolm-automation-")
                                               + QString::number(::getuid()) + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(pattern.data())) {
            folder = QFile::decodeName(pattern);
            m_runFolder = folder;
            qputenv(kRunFolderVariable, pattern);
            qWarning("%s: the PDF save dialog is served from this folder of the run instead", qPrintable(folder));
        }
    }
    if (folder.isEmpty()) {
        qWarning("no window automation folder: the PDF save dialog is filled in by hand");
        return false;
    }
    const QString name = folder + QLatin1Char('/') + folderKey(programFolder()) + QLatin1Char('-')
                         + QString::number(QCoreApplication::applicationPid());
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &AutomationServer::onConnection);
    return true;
}

void AutomationServer::onConnection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void AutomationServer::onReadyRead(QLocalSocket *socket)
{
    QPointer<QLocalSocket> guard(socket);
    if (!socket->canReadLine() && socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
        return;
    }
    while (guard && socket->canReadLine()) {
        const QJsonObject request = QJsonDocument::fromJson(socket->readLine()).object();
        const bool ok = trustedPeer(socket) && handle(request);
        if (!guard)
            return;
        QJsonObject reply;
        reply.insert(QStringLiteral("ok"), ok);
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

void serveWindows()
{
    auto *server = new AutomationServer(qApp);
    server->start();
}

AutomationClient::AutomationClient(const QString &folder)
    : folder_(folder.isEmpty() ? programFolder() : folder)
    , prefix_(folderKey(folder_) + QLatin1Char('-'))
{
}

bool AutomationClient::ask(const QString &op, const QString &title, const QString &text)
{
    const QString folder = automationFolder();
    if (folder.isEmpty())
        return false;
    QJsonObject request;
    request.insert(QStringLiteral("op"), op);
    request.insert(QStringLiteral("title"), title);
    request.insert(QStringLiteral("text"), text);
    request.insert(QStringLiteral("folder"), folder_);
    const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    const QStringList names = QDir(folder).entryList({prefix_ + QLatin1Char('*')}, QDir::System | QDir::Files);
    for (const QString &name : names) {
        QLocalSocket socket;
        socket.connectToServer(folder + QLatin1Char('/') + name);
        if (!socket.waitForConnected(kConnectMs))
            continue;
        socket.write(line);
        socket.flush();
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(kReplyMs))
                break;
        }
        if (!socket.canReadLine())
            continue;
        if (QJsonDocument::fromJson(socket.readLine()).object().value(QStringLiteral("ok")).toBool())
            return true;
    }
    return false;
}

bool AutomationClient::windowExists(const QString &title)
{
    return ask(QStringLiteral("exists"), title);
}

bool AutomationClient::activateWindow(const QString &title)
{
    return ask(QStringLiteral("activate"), title);
}

bool AutomationClient::sendText(const QString &title, const QString &text)
{
    return ask(QStringLiteral("text"), title, text);
}

bool AutomationClient::sendEnter(const QString &title)
{
    return ask(QStringLiteral("enter"), title);
}

} // namespace platform
