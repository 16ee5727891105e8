// signrelease --key <private key file> <folder>
//
// Writes the signed file list of an update package into the folder that the
// server's download area is filled from: a SHA-256 line for every file of the
// folder and a detached Ed25519 signature over the list. Prints the public
// key as the value of the "UpdatePublicKey" setting that installations need.
// The private key stays with whoever makes releases; make one with
//   openssl genpkey -algorithm ed25519 -out release-key.pem

#include "Signature.h"
#include "VersionUpPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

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

    QByteArray list;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (name == kPackageListFile || name == kPackageSignatureFile)
            continue;
        if (file.isSymLink() || !IsPlainFileName(name))
            return fail(QStringLiteral("%1 cannot be part of a package").arg(name));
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
