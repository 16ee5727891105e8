// signrelease --key <private key file> <folder>
//
// Writes the signed file list of an update package into the folder that the
// server's download area is filled from: a SHA-256 line for every file of the
// folder and a detached Ed25519 signature over the list. The folder's version
// file is signed with the rest, so the package carries its version. Prints
// the public key as the value of the "UpdatePublicKey" setting that
// installations need. A folder the version-up program could not install
// whole (a subfolder, a name with a blank, an archive entry outside the
// package folder) is refused.
// The private key stays with whoever makes releases; make one with
//   openssl genpkey -algorithm ed25519 -out release-key.pem

#include "NetUtility.h"
#include "Signature.h"
#include "VersionUpPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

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
        if (!IsInstallableEntry(entry))
            return QStringLiteral("%1: the entry %2 cannot be installed (only %3 with files, and its subfolders %4 "
                                  "with files, no links, no control characters)")
                .arg(zip, entry.path, kPackageFolderName, kPackageSubfolders.join(QLatin1Char(' ')));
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
        if (file.isSymLink() || !file.isFile() || !IsFetchableName(name))
            return fail(QStringLiteral("%1 cannot be part of a package").arg(name));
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
