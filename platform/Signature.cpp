/*
 * Signs messages and checks signatures with Ed25519 through OpenSSL. Public keys come as base64
 * text of their DER form, which ed25519PublicKeyDer decodes and publicKeyFromDer parses; private
 * keys are read from a PEM file by privateKeyFromFile. A failure comes back as false or an empty
 * result, and the functions that take an error pointer fill it in only when it is not null.
 */
#include "Signature.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace platform {

namespace {

// The deleters let unique_ptr release the OpenSSL objects on every early return below.
struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key publicKeyFromDer(const QByteArray &der)
{
    const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_PUBKEY moves data past what it has parsed, so comparing it with the end of the input
    // turns away a key followed by extra bytes.
    Key key(d2i_PUBKEY(nullptr, &data, long(der.size())));
    // The whole text must be the key, and the key must be of the one kind we sign with.
    if (!key || data != reinterpret_cast<const unsigned char *>(der.constData()) + der.size()
        || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

Key privateKeyFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    const QByteArray pem = file.readAll();
    // The BIO reads straight from the bytes of pem without copying them, so pem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        if (error)
            *error = QStringLiteral("%1 holds no Ed25519 private key").arg(path);
        return {};
    }
    return key;
}

} // namespace

// Takes bare base64 or a PEM block: marker lines are skipped, and trimming removes the CR of CR LF
// line ends. The key is parsed once as a check, but the DER bytes are what is returned.
QByteArray ed25519PublicKeyDer(const QString &keyText)
{
    QByteArray body;
    for (const QString &line : keyText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("-----")))
            continue;
        body += trimmed.toLatin1();
    }
    if (body.isEmpty())
        return {};
    // The flag makes a stray character fail the decoding; by default Qt would skip it.
    const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !publicKeyFromDer(*decoded))
        return {};
    return *decoded;
}

bool verifyEd25519(const QString &publicKeyText, const QByteArray &message, const QByteArray &signature)
{
    const Key key = publicKeyFromDer(ed25519PublicKeyDer(publicKeyText));
    // Unusable key text arrives here as empty DER, which parses to no key. An Ed25519 signature is
    // exactly 64 bytes.
    if (!key || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named, as Ed25519 does its own hashing; OpenSSL then requires the whole message
    // in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; 0 and negative results are mismatches or errors, and both give false.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
        == 1;
}

QByteArray signEd25519(const QString &privateKeyFile, const QByteArray &message, QString *error)
{
    const Key key = privateKeyFromFile(privateKeyFile, error);
    if (!key)
        return {};
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    // This first EVP_DigestSign has no output buffer and only asks for the length; the one below
    // does the signing.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(message.constData()),
               size_t(message.size()))
            != 1) {
        if (error)
            *error = QStringLiteral("signing failed");
        return {};
    }
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
        != 1) {
        if (error)
            *error = QStringLiteral("signing failed");
        return {};
    }
    signature.resize(qsizetype(length));
    return signature;
}

// Derives the public half from the private key file, in the form verifyEd25519 accepts.
QString ed25519PublicKeyText(const QString &privateKeyFile, QString *error)
{
    const Key key = privateKeyFromFile(privateKeyFile, error);
    if (!key)
        return {};
    // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and the caller has to free it
    // once the bytes are copied.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0) {
        if (error)
            *error = QStringLiteral("cannot write the public key");
        return {};
    }
    const QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    // One line of base64 without PEM markers.
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace platform
