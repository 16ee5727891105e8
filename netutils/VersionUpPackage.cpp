#include "VersionUpPackage.h"

#include "ProgramFolder.h"
#include "Signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const QString kPackageListFile = QStringLiteral("KolmDBPackage.sha256");
const QString kPackageSignatureFile = QStringLiteral("KolmDBPackage.sha256.sig");

namespace {

std::optional<QByteArray> readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool isRegularFileNoLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::optional<QByteArray> FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

std::optional<QMap<QString, QByteArray>> ParsePackageList(const QByteArray &text)
{
    // sha256sum's own form, so a list can be checked by hand as well.
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64}) [ *](.+)$"));
    QMap<QString, QByteArray> files;
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        const QString decoded = QString::fromUtf8(raw);
        const auto match = line.match(decoded);
        if (!match.hasMatch())
            return std::nullopt;
        const QString name = match.captured(2);
        if (!IsPlainFileName(name) || files.contains(name) || name == kPackageListFile || name == kPackageSignatureFile)
            return std::nullopt;
        files.insert(name, QByteArray::fromHex(match.captured(1).toLatin1()));
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

PackageCheck CheckSignedPackage(const QString &folder, const QString &publicKeyText)
{
    PackageCheck check;
    if (platform::ed25519PublicKeyDer(publicKeyText).isEmpty()) {
        check.status = PackageCheck::NoKey;
        return check;
    }
    const QString listPath = platform::joinPath(folder, kPackageListFile);
    const QString signaturePath = platform::joinPath(folder, kPackageSignatureFile);
    const auto list = isRegularFileNoLink(listPath) ? readWhole(listPath) : std::nullopt;
    const auto signature = isRegularFileNoLink(signaturePath) ? readWhole(signaturePath) : std::nullopt;
    if (!list || !signature) {
        check.status = PackageCheck::NoSignature;
        return check;
    }
    if (!platform::verifyEd25519(publicKeyText, *list, *signature)) {
        check.status = PackageCheck::BadSignature;
        return check;
    }
    const auto files = ParsePackageList(*list);
    if (!files) {
        check.status = PackageCheck::BadList;
        return check;
    }
    for (auto it = files->cbegin(); it != files->cend(); ++it) {
        const QString path = platform::joinPath(folder, it.key());
        if (!isRegularFileNoLink(path)) {
            check.status = PackageCheck::MissingFile;
            check.file = it.key();
            return check;
        }
        const auto digest = FileSha256(path);
        if (!digest || *digest != it.value()) {
            check.status = PackageCheck::Mismatch;
            check.file = it.key();
            return check;
        }
    }
    check.listed = files->keys();
    return check;
}

QList<ArchiveEntry> ParseArchiveListing(const QByteArray &listing)
{
    QList<ArchiveEntry> entries;
    for (QByteArray raw : listing.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String("Path = "))) {
            entries.append({line.mid(7), false});
            continue;
        }
        if (entries.isEmpty())
            continue;
        ArchiveEntry &entry = entries.last();
        if (line.startsWith(QLatin1String("Attributes = "))) {
            // The Unix mode closes the field ("-rw-r--r--", "lrwxrwxrwx").
            const QString mode = line.mid(13).trimmed().section(QLatin1Char(' '), -1);
            if (mode.size() == 10 && mode.at(0) == QLatin1Char('l'))
                entry.link = true;
        } else if ((line.startsWith(QLatin1String("Symbolic Link = "))
                       || line.startsWith(QLatin1String("Hard Link = ")))
            && !line.section(QLatin1String(" = "), 1).isEmpty()) {
            entry.link = true;
        }
    }
    return entries;
}

bool IsSafeArchiveEntry(const ArchiveEntry &entry)
{
    const QString &path = entry.path;
    if (entry.link || path.isEmpty())
        return false;
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'))
        || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // Some archivers read a backslash as a folder separator: ".." is refused either way.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString &part : path.split(separators)) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool TreeStaysInside(const QString &folder)
{
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        struct stat info;
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (!TreeStaysInside(entry.absoluteFilePath()))
                return false;
        } else if (!S_ISREG(info.st_mode)) {
            return false;
        }
    }
    return true;
}

bool MakeOwnerOnlyFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
            if (::unlink(name.constData()) != 0)
                return false;
        } else if (info.st_uid != ::geteuid() || !QDir(path).removeRecursively()) {
            return false;
        }
    }
    // mkdir fails when anything took the name meanwhile.
    if (::mkdir(name.constData(), 0700) != 0)
        return false;
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) == 0;
}

bool ReplaceFileAtomically(const QString &source, const QString &target, QFileDevice::Permissions permissions,
    QString *error, const std::function<void()> &afterStep)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const QFileInfo targetInfo(target);
    QTemporaryFile out(platform::joinPath(
        targetInfo.absolutePath(), QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".XXXXXX")));
    if (!out.open())
        return fail(out.errorString());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0)
            return fail(in.errorString());
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read)
            return fail(out.errorString());
        if (afterStep)
            afterStep();
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(out.errorString());
    if (!out.setPermissions(permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(out.errorString());
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(errnoText());
    out.setAutoRemove(false);
    if (afterStep)
        afterStep();
    return true;
}

ReplaceResult ReplaceFiles(
    const QList<ReplaceStep> &steps, const QString &backupFolder, const std::function<void()> &afterStep)
{
    ReplaceResult result;
    // Only what the update replaces is kept aside: never the members' data.
    QMap<QString, QString> backups; // target -> its copy
    int n = 0;
    for (const ReplaceStep &step : steps) {
        if (!QFileInfo::exists(step.target))
            continue;
        const QString copy = platform::joinPath(backupFolder, QString::number(n++));
        QString error;
        if (!ReplaceFileAtomically(step.target, copy, QFile::permissions(step.target), &error)) {
            result.ok = false;
            result.file = step.target;
            result.error = error;
            return result;
        }
        backups.insert(step.target, copy);
    }
    QStringList replaced;
    for (const ReplaceStep &step : steps) {
        QString error;
        if (ReplaceFileAtomically(step.source, step.target, step.permissions, &error, afterStep)) {
            replaced.append(step.target);
            continue;
        }
        result.ok = false;
        result.file = step.target;
        result.error = error;
        for (const QString &target : replaced) {
            const bool back = backups.contains(target)
                ? ReplaceFileAtomically(backups.value(target), target, QFile::permissions(backups.value(target)))
                : QFile::remove(target);
            result.restored = result.restored && back;
        }
        return result;
    }
    return result;
}
