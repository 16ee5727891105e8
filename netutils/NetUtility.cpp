/*
 * Holds the file, log, process, firewall and version helpers that the network programs call as
 * free functions. The state they share is g_program, which supplies the log names and the firewall
 * rule, so SetNetProgram has to run before the first log line or rule that should carry another
 * program's names. CopyFileOver is the base of the copying: log rotation, the recursive folder
 * copy and the flat folder copy go through it. Long work hands control to platform::doEvents
 * between steps, so callers must expect window events to be handled before these functions return.
 */
#include "NetUtility.h"

#include "Clock.h"
#include "Firewall.h"
#include "ProgramFolder.h"
#include "TextFile.h"
#include "VbCompat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>

#include <limits>
#include <sys/resource.h>

const NetProgram kVersionUpProgram = {QStringLiteral("\\Log_KolmDB.txt"), QStringLiteral("\\Log_KolmDB_"),
    QStringLiteral("Kolm-chart-DB バージョンアップ"), QStringLiteral("DVKolmDBVerUp.exe")};
const NetProgram kUploadProgram = {QStringLiteral("\\Log_KolmDB_Upload.txt"), QStringLiteral("\\Log_KolmDB_Upload_"),
    QStringLiteral("Kolm-DB アップロード"), QStringLiteral("DVKolmDBUpload.exe")};

namespace {

// Copied from kUploadProgram during start-up, so it must stay below that constant: within one
// source file such objects are initialised in the order they are defined.
NetProgram g_program = kUploadProgram;

// Takes off one slash or backslash at most; a path of one character stays, so "/data/" becomes
// "/data" and the root "/" is not turned into an empty path.
QString withoutTrailingSlash(QString path)
{
    if (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

// Stops at the first entry that fails and leaves what was copied before it in the target.
bool copyTree(const QString &source, const QString &target)
{
    if (!QFileInfo(target).isDir() && !QDir().mkpath(target))
        return false;
    const QFileInfoList entries
        = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString to = platform::joinPath(target, entry.fileName());
        // A link to a folder is not entered, so links that form a loop cannot recurse without end.
        // It goes to CopyFileOver, which refuses folders, and so ends the whole copy with false; a
        // link to a file is copied as the file's contents.
        const bool ok = entry.isDir() && !entry.isSymLink() ? copyTree(entry.absoluteFilePath(), to)
                                                            : CopyFileOver(entry.absoluteFilePath(), to);
        if (!ok)
            return false;
        platform::doEvents();
    }
    return true;
}

// VB's Val on one part of a version text: its leading whole number.
qint16 leadingNumber(const QString &part)
{
    const QString text = part.trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
        value = value * 10 + (text[i++].unicode() - '0');
        // The cap lies far above what qint16 holds, so giving up here returns the same 0 as the
        // range check below.
        if (value > 1000000) // far out of range already; stop before it overflows
            return 0;
    }
    if (negative)
        value = -value;
    // A number outside -32768 to 32767 counts as 0 and is not clamped: "40000" gives 0, while
    // "12a" gives 12 and "abc" gives 0.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(value);
}

} // namespace

void SetNetProgram(const NetProgram &program)
{
    g_program = program;
}

QString UpdateLogPath()
{
    return platform::appFile(g_program.logFile);
}

// The caller must keep the returned lock for as long as the program runs, because destroying it
// frees the lock file for another copy.
std::unique_ptr<QLockFile> LockProgramInstance(const QString &lockFile)
{
    auto lock = std::make_unique<QLockFile>(platform::appFile(lockFile));
    // Zero turns off expiry by age, so a long-running program does not lose its lock; one left by
    // a process that has died can still be taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

void WriteUpdateLog(const QString &text)
{
    const QString log = UpdateLogPath();
    const QDateTime now = platform::clock().now();
    if (IsFilePresent(log) && QFileInfo(log).size() > kUpdateLogLimit) {
        const QString copy = platform::appFile(
            g_program.rotatedPrefix + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
        // Emptied only once its lines are safe in the day's copy.
        if (CopyFileOver(log, copy))
            ClearUpdateLog();
    }
    platform::writeTextLines(log, {now.toString(QStringLiteral("yyyy/MM/dd HH:mm")) + QLatin1Char(' ') + text}, true);
}

void ClearUpdateLog()
{
    QFile file(UpdateLogPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

qint16 RunAndWaitHidden(const QString &program, const QStringList &arguments, int *exitCode, int limitMs,
    const QByteArray *input, QByteArray *output, qint64 fileSizeLimit)
{
    // Set before anything can fail, so each early return leaves -1 and an empty output.
    if (exitCode)
        *exitCode = -1;
    if (output)
        output->clear();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Hidden: nothing of the program reaches the user.
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (fileSizeLimit > 0) {
        // Runs in the child process before the program is loaded, so the limit binds the program
        // and not the caller. Soft and hard limit are equal, which keeps an ordinary program from
        // raising it again.
        process.setChildProcessModifier([fileSizeLimit] {
            const struct rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.start();
    if (!process.waitForStarted(10000))
        return -1;
    if (input) {
        process.write(*input);
        // Closing the channel gives the program its end of input; one that reads to the end would
        // otherwise wait until the time limit.
        process.closeWriteChannel();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // Each wait blocks for a slice, then the windows repaint.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(50)) {
        platform::doEvents();
        if (elapsed.elapsed() >= limitMs) {
            process.kill();
            // Waits for the killed process to be gone before QProcess is destroyed; output stays
            // empty and exitCode stays -1.
            process.waitForFinished(5000);
            return -1;
        }
    }
    platform::doEvents();
    if (output)
        *output = process.readAllStandardOutput();
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return 0;
}

QString GetTempFolder()
{
    const QString folder = withoutTrailingSlash(QDir::tempPath());
    return QFileInfo(folder).isDir() ? folder : QString();
}

void AddFirewallRules()
{
    const QString folder = IsWow64() ? QStringLiteral("C:\\Program Files (x86)\\Kolm-DB\\")
                                     : QStringLiteral("C:\\Program Files\\Kolm-DB\\");
    const QString program = folder + g_program.executable;
    // The old rule goes first, so a repeated call does not pile up rules under the same name. The
    // text each step returns goes into the log.
    WriteUpdateLog(platform::firewallDeleteRule(g_program.ruleName));
    WriteUpdateLog(platform::firewallAddInboundRule(g_program.ruleName, program, QStringLiteral("TCP")));
    WriteUpdateLog(platform::firewallAddInboundRule(g_program.ruleName, program, QStringLiteral("UDP")));
}

bool IsWow64()
{
    return false;
}

bool IsFilePresent(const QString &path)
{
    // Blanks around the path are ignored, and a folder does not count as a file.
    const QString trimmed = path.trimmed();
    return !trimmed.isEmpty() && QFileInfo(trimmed).isFile();
}

bool CopyFileOver(const QString &source, const QString &target)
{
    // Compares the texts only; two spellings of one path pass this check.
    if (source == target)
        return false;
    if (QFileInfo(source).isDir())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo targetInfo(target);
    // QSaveFile refuses to open over an existing file that is not writable, so a read-only target
    // gets owner write permission first.
    if (targetInfo.exists() && !targetInfo.isWritable())
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    // The copy grows in a temporary file beside the target, which replaces the
    // target only once it is whole: a copy cut short leaves the old file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) {
            out.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        // A short write, as on a full disk, counts as a failure and the old target stays.
        if (out.write(buffer.constData(), read) != read) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    // The copy takes the source's permissions plus owner write, so that a copy of a read-only file
    // can be replaced next time.
    QFile::setPermissions(target, in.permissions() | QFileDevice::WriteOwner);
    return true;
}

void DeleteFileQuiet(const QString &path)
{
    QFile::remove(path);
}

void MakeFolderPath(const QString &folder)
{
    const QString path = withoutTrailingSlash(folder);
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    // Each level in turn below the root.
    for (int i = path.indexOf(QLatin1Char('/'), 1); i > 0; i = path.indexOf(QLatin1Char('/'), i + 1)) {
        const QString level = path.left(i);
        if (!QFileInfo(level).isDir())
            QDir().mkdir(level);
    }
    if (!QFileInfo(path).isDir())
        QDir().mkdir(path);
}

bool RemoveFolder(const QString &folder)
{
    const QString path = withoutTrailingSlash(folder);
    // No folder at the path counts as success, so removing twice is fine.
    if (!QFileInfo(path).isDir())
        return true;
    return QDir(path).removeRecursively();
}

bool CopyFolderAll(const QString &source, const QString &target, int replace)
{
    const QString from = withoutTrailingSlash(source);
    const QString to = withoutTrailingSlash(target);
    if (!QFileInfo(from).isDir())
        return false;
    // With replace 1 the old target is removed first; other values copy over it and keep files
    // that only the target has. The source is checked before this, so a missing source does not
    // cost the target.
    if (replace == 1 && QFileInfo(to).isDir() && !QDir(to).removeRecursively())
        return false;
    return copyTree(from, to);
}

bool CopyFolderFiles(const QString &source, const QString &target)
{
    const QString from = withoutTrailingSlash(source);
    const QString to = withoutTrailingSlash(target);
    if (!QFileInfo(to).isDir())
        QDir().mkpath(to);
    // The running program cannot be replaced under itself; its new version
    // arrives under another name.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
    // Both spellings are skipped, with and without ".exe", and names are compared in lower case.
    const QStringList skip = {own, own + QStringLiteral(".exe")};
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        if (skip.contains(file.fileName().toLower()))
            continue;
        CopyFileOver(file.absoluteFilePath(), platform::joinPath(to, file.fileName()));
        platform::doEvents();
    }
    return true;
}

std::array<qint16, 4> ParseVersionText(const QString &text)
{
    std::array<qint16, 4> numbers = {0, 0, 0, 0};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        numbers[size_t(i)] = leadingNumber(parts.at(i));
    if (parts.size() >= 4)
        numbers[3] = leadingNumber(parts.at(3));
    return numbers;
}

qint16 CompareVersionText(const QString &a, const QString &b)
{
    const auto left = ParseVersionText(a);
    const auto right = ParseVersionText(b);
    // Numbers are compared, not text: "1.2.3" against "1.2.10" first differs at the third number,
    // where 3 is below 10, so the result is -3.
    for (int k = 0; k < 4; ++k) {
        if (left[size_t(k)] > right[size_t(k)])
            return qint16(k + 1);
        if (left[size_t(k)] < right[size_t(k)])
            return qint16(-(k + 1));
    }
    return 0;
}

QString ReadKeyValue(const QString &path, const QString &key, bool *readable)
{
    if (readable)
        *readable = true;
    if (!IsFilePresent(path))
        return QString();
    QStringList lines;
    if (!platform::readTextLines(path.trimmed(), lines, kKeyFileMaxBytes)) {
        if (readable)
            *readable = false;
        return QString();
    }
    for (const QString &raw : lines) {
        const QString line = platform::vbTrim(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('\'')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // The key must match exactly, case and blanks before the sign included. Only the first "="
        // splits the line, so "a=b=c" gives "b=c" for "a".
        if (line.left(equals) == key)
            return line.mid(equals + 1);
    }
    return QString();
}

namespace {

bool isHiddenCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

bool HasHiddenCharacters(const QString &name)
{
    // Goes by whole code points, so a character stored as a surrogate pair is tested as one.
    for (const char32_t c : name.toUcs4()) {
        if (isHiddenCharacter(c))
            return true;
    }
    return false;
}

QString VisibleName(const QString &name)
{
    QString shown;
    for (const char32_t c : name.toUcs4()) {
        if (isHiddenCharacter(c))
            shown += QStringLiteral("<U+%1>").arg(
                QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}
