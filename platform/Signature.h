#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Detached Ed25519 signatures over OpenSSL. Update packages are accepted only
// when their file list carries a signature made by the key a deployment has
// set; the private key never travels with the programs.

// A public key as a setting holds it: the PEM text, or only its base64 body
// (the DER form, one line). Null when the text is no Ed25519 public key.
QByteArray ed25519PublicKeyDer(const QString &keyText);

// True only when signature (64 bytes) is a valid signature of message under
// the public key (as ed25519PublicKeyDer reads it).
bool verifyEd25519(const QString &publicKeyText, const QByteArray &message, const QByteArray &signature);

// Signs message with the private key of a PEM file; null with a reason in
// error when the key cannot be read or is no Ed25519 key.
QByteArray signEd25519(const QString &privateKeyFile, const QByteArray &message, QString *error = nullptr);

// The public half of a private key file as the one-line setting value; empty
// with a reason in error when the key cannot be read.
QString ed25519PublicKeyText(const QString &privateKeyFile, QString *error = nullptr);

} // namespace platform
