#pragma once
// Ed25519 detached signatures of release files (libsodium). Keys and signatures travel as raw
// bytes; key text in settings and key files is base64. Safe from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ornivel {

inline constexpr qsizetype kPublicKeyBytes = 32;
inline constexpr qsizetype kSecretKeyBytes = 64;
inline constexpr qsizetype kSignatureBytes = 64;

struct SigningKeyPair {
    QByteArray publicKey; // kPublicKeyBytes
    QByteArray secretKey; // kSecretKeyBytes
};

// A fresh key pair from the system's random source.
SigningKeyPair GenerateSigningKeyPair();

// Base64 key text (blanks around it ignored) decoded to exactly `size` bytes, or nullopt.
std::optional<QByteArray> DecodeKey(const QString& text, qsizetype size);
QString EncodeKey(const QByteArray& key);

// The public half of a secret key.
QByteArray PublicKeyOf(const QByteArray& secretKey);

// Throws std::invalid_argument for a secret key of the wrong size.
QByteArray SignDetached(QByteArrayView message, const QByteArray& secretKey);

// False for a wrong signature, and for a key or signature of the wrong size.
bool VerifyDetached(QByteArrayView message, const QByteArray& signature,
                    const QByteArray& publicKey);

} // namespace ornivel
