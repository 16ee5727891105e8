// signrelease --key <private key file> <folder>
//
// Writes the signed file list of an update package into the folder that the
// server's download area is filled from: a SHA-256 line for every file of the
// folder and a detached Ed25519 signature over the list. The folder's version
// file is signed with the rest, so the package carries its version. Prints
// the public key as the value of the "UpdatePublicKey" setting that
// installations need. A folder the version-up program could not install
// whole (a subfolder, a name with a blank, an archive entry outside the
// package folder) is refused, and so is a name that would not show as it is
// written (control characters, bidirectional overrides) or that the archiver
// lists otherwise than the archive stores it.
// The private key stays with whoever makes releases; make one with
//   openssl genpkey -algorithm ed25519 -out release-key.pem

#include "NetUtility.h"
#include "Signature.h"
#include "VersionUpPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "signrelease: %s\n", qPrintable(text));
    return 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

quint32 littleEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The entry names as the ZIP's central directory stores them, a folder's
// without its closing "/"; nothing, with the reason, when the directory
// cannot be read or a name is not stored as UTF-8 text.
std::optional<QStringList> storedNames(const QString &zip, QString *reason)
{
    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("cannot read");
        return std::nullopt;
    }
    // The end record closes the file, followed only by its comment.
    constexpr qsizetype kEndSize = 22;
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, kEndSize + 0xFFFF);
    if (tailSize < kEndSize || !file.seek(size - tailSize)) {
        *reason = QStringLiteral("is no ZIP archive");
        return std::nullopt;
    }
    const QByteArray tail = file.read(tailSize);
    qsizetype end = -1;
    for (qsizetype at = tail.size() - kEndSize; at >= 0; --at) {
        if (tail.mid(at, 4) == QByteArrayLiteral("PK\x05\x06")
            && at + kEndSize + qsizetype(littleEndian(tail, at + 20, 2)) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        *reason = QStringLiteral("is no ZIP archive");
        return std::nullopt;
    }
    const quint32 count = littleEndian(tail, end + 10, 2);
    const quint32 directorySize = littleEndian(tail, end + 12, 4);
    const quint32 directoryAt = littleEndian(tail, end + 16, 4);
    // A release package is far from the sizes that need the 64-bit records.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF || count > kMaxArchiveEntries
        || qint64(directoryAt) + directorySize > size) {
        *reason = QStringLiteral("has a directory this tool does not read");
        return std::nullopt;
    }
    if (!file.seek(directoryAt)) {
        *reason = QStringLiteral("cannot read");
        return std::nullopt;
    }
    const QByteArray directory = file.read(directorySize);
    QStringList names;
    qsizetype at = 0;
    for (quint32 n = 0; n < count; ++n) {
        if (at + 46 > directory.size() || directory.mid(at, 4) != QByteArrayLiteral("PK\x01\x02")) {
            *reason = QStringLiteral("has a damaged directory");
            return std::nullopt;
        }
        const bool utf8 = (littleEndian(directory, at + 8, 2) & 0x0800) != 0;
        const qsizetype nameSize = littleEndian(directory, at + 28, 2);
        const qsizetype extraSize = littleEndian(directory, at + 30, 2);
        const qsizetype commentSize = littleEndian(directory, at + 32, 2);
        if (at + 46 + nameSize > directory.size()) {
            *reason = QStringLiteral("has a damaged directory");
            return std::nullopt;
        }
        const QByteArray raw = directory.mid(at + 46, nameSize);
        const bool ascii = std::all_of(raw.cbegin(), raw.cend(), [](char c) { return quint8(c) < 0x80; });
        QStringDecoder decode(QStringDecoder::Utf8);
        QString name = decode(raw);
        if ((!utf8 && !ascii) || decode.hasError()) {
            *reason = QStringLiteral("stores a name that is not UTF-8 text");
            return std::nullopt;
        }
        if (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        names << name;
        at += 46 + nameSize + extraSize + commentSize;
    }
    return names;
}

// "" when every entry of the archive is one the version-up program installs.
QString archiveFault(const QString &zip)
{
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7za"));
    if (sevenZip.isEmpty())
        return QStringLiteral("7za is needed to check %1").arg(zip);
    // The names of a ZIP are readable without its password; none is given.
    const QByteArray input;
    QByteArray listing;
    int exitCode = -1;
    if (RunAndWaitHidden(sevenZip, {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), zip},
            &exitCode, kRunLimitMs, &input, &listing)
            != 0
        || exitCode != 0)
        return QStringLiteral("cannot list %1").arg(zip);
    const QList<ArchiveEntry> entries = ParseArchiveListing(listing);
    if (entries.isEmpty() || entries.size() > kMaxArchiveEntries)
        return QStringLiteral("%1 holds no entries or too many").arg(zip);
    for (const ArchiveEntry &entry : entries) {
        if (!IsInstallableEntry(entry) || HasHiddenCharacters(entry.path))
            return QStringLiteral("%1: the entry %2 cannot be installed (only %3 with files, and its subfolders %4 "
                                  "with files, no links, no control characters, no bidirectional overrides)")
                .arg(zip, VisibleName(entry.path), kPackageFolderName, kPackageSubfolders.join(QLatin1Char(' ')));
    }
    // What was checked is the archiver's listing; the version-up program
    // gets what the archive stores. The two must be the same names.
    QString reason;
    const auto stored = storedNames(zip, &reason);
    if (!stored)
        return QStringLiteral("%1 %2").arg(zip, reason);
    QStringList listed;
    for (const ArchiveEntry &entry : entries)
        listed << entry.path;
    QStringList inArchive = *stored;
    listed.sort();
    inArchive.sort();
    for (qsizetype i = 0; i < qMax(listed.size(), inArchive.size()); ++i) {
        if (listed.value(i) != inArchive.value(i)) {
            const QString name = i < inArchive.size() ? inArchive.at(i) : listed.at(i);
            return QStringLiteral("%1: the entry %2 is listed as another name than it is stored under")
                .arg(zip, VisibleName(name));
        }
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 || args.at(1) != QLatin1String("--key"))
        return fail(QStringLiteral("usage: signrelease --key <private key file> <folder>"));
    const QString keyFile = args.at(2);
    const QDir folder(args.at(3));
    if (!folder.exists())
        return fail(QStringLiteral("no folder %1").arg(args.at(3)));

    if (ReadKeyValue(folder.filePath(kPackageVersionFile), QStringLiteral("Version")).isEmpty())
        return fail(QStringLiteral("%1 needs a %2 with its Version line").arg(args.at(3), kPackageVersionFile));

    QByteArray list;
    const QFileInfoList files
        = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (name == kPackageListFile || name == kPackageSignatureFile)
            continue;
        // The program fetches the plain files of the area by the names its listing shows.
        if (file.isSymLink() || !file.isFile() || !IsFetchableName(name) || HasHiddenCharacters(name))
            return fail(QStringLiteral("%1 cannot be part of a package").arg(VisibleName(name)));
        if (name.toLower().endsWith(QLatin1String(".zip"))) {
            const QString fault = archiveFault(file.absoluteFilePath());
            if (!fault.isEmpty())
                return fail(fault);
        }
        const auto digest = FileSha256(file.absoluteFilePath());
        if (!digest)
            return fail(QStringLiteral("cannot read %1").arg(name));
        list += digest->toHex() + "  " + name.toUtf8() + '\n';
    }
    if (list.isEmpty())
        return fail(QStringLiteral("%1 holds no files").arg(args.at(3)));

    QString error;
    const QByteArray signature = platform::signEd25519(keyFile, list, &error);
    const QString publicKey = platform::ed25519PublicKeyText(keyFile, &error);
    if (signature.isEmpty() || publicKey.isEmpty())
        return fail(error);
    if (!platform::verifyEd25519(publicKey, list, signature))
        return fail(QStringLiteral("the signature does not verify"));
    if (!writeFile(folder.filePath(kPackageListFile), list)
        || !writeFile(folder.filePath(kPackageSignatureFile), signature))
        return fail(QStringLiteral("cannot write into %1").arg(args.at(3)));
    std::printf("UpdatePublicKey=%s\n", qPrintable(publicKey));
    return 0;
}
