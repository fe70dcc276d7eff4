/*
 * Wraps libsodium's Ed25519 calls in Qt types: key pairs, base64 key text, signing and verifying.
 * Functions that reach libsodium go through EnsureSodium first, and sizes of keys and signatures
 * passed in are compared before the call, because the C functions take them as bare pointers
 * without a length. The one piece of shared state is the result of the initialisation.
 */
#include "selfupdate/Signature.h"

#include <sodium.h>
#include <stdexcept>

namespace ornivel {
namespace {

// The header spells the sizes out so its users need no sodium.h; a mismatch with the library stops
// the build here.
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kSecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(kSignatureBytes == crypto_sign_BYTES);

// sodium_init gives 0 on first success, 1 when already done and -1 on failure. The static runs it
// once even with several threads calling; a failure is remembered, so later calls throw too.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

const unsigned char* Bytes(QByteArrayView v) {
    return reinterpret_cast<const unsigned char*>(v.data());
}

// Chosen for output buffers: the non-const data() detaches, so writing cannot change another
// QByteArray sharing the bytes.
unsigned char* Bytes(QByteArray& v) {
    return reinterpret_cast<unsigned char*>(v.data());
}

} // namespace

SigningKeyPair GenerateSigningKeyPair() {
    EnsureSodium();
    SigningKeyPair pair{QByteArray(kPublicKeyBytes, '\0'), QByteArray(kSecretKeyBytes, '\0')};
    crypto_sign_keypair(Bytes(pair.publicKey), Bytes(pair.secretKey));
    return pair;
}

std::optional<QByteArray> DecodeKey(const QString& text, qsizetype size) {
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The exact size matters: a 32-byte key is 44 base64 characters, and valid base64 of another
    // length gives nullopt.
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

QString EncodeKey(const QByteArray& key) {
    return QString::fromLatin1(key.toBase64());
}

QByteArray PublicKeyOf(const QByteArray& secretKey) {
    EnsureSodium();
    if (secretKey.size() != kSecretKeyBytes)
        throw std::invalid_argument("a secret key has 64 bytes");
    QByteArray publicKey(kPublicKeyBytes, '\0');
    crypto_sign_ed25519_sk_to_pk(Bytes(publicKey), Bytes(secretKey));
    return publicKey;
}

QByteArray SignDetached(QByteArrayView message, const QByteArray& secretKey) {
    EnsureSodium();
    if (secretKey.size() != kSecretKeyBytes)
        throw std::invalid_argument("a secret key has 64 bytes");
    QByteArray signature(kSignatureBytes, '\0');
    crypto_sign_detached(Bytes(signature), nullptr, Bytes(message),
                         static_cast<unsigned long long>(message.size()), Bytes(secretKey));
    return signature;
}

bool VerifyDetached(QByteArrayView message, const QByteArray& signature,
                    const QByteArray& publicKey) {
    EnsureSodium();
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes)
        return false;
    return crypto_sign_verify_detached(Bytes(signature), Bytes(message),
                                       static_cast<unsigned long long>(message.size()),
                                       Bytes(publicKey)) == 0;
}

} // namespace ornivel
