// The release's signing keys and detached signatures.

#include "selfupdate/Signature.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// Fresh key pairs made in each test are checked on two sides: a key's text form decodes back only
// at the expected size, and a detached signature verifies only with its own data and public key.
TEST(SignatureTest, KeysDecodeOnlyAtTheirSize) {
    const SigningKeyPair pair = GenerateSigningKeyPair();
    EXPECT_EQ(DecodeKey(EncodeKey(pair.publicKey), kPublicKeyBytes), pair.publicKey);
    // Whitespace around the text is dropped before decoding.
    EXPECT_EQ(DecodeKey(u' ' + EncodeKey(pair.secretKey) + u'\n', kSecretKeyBytes), pair.secretKey);
    EXPECT_EQ(PublicKeyOf(pair.secretKey), pair.publicKey);
    // Well-formed text, refused for its decoded length alone.
    EXPECT_FALSE(DecodeKey(EncodeKey(pair.secretKey), kPublicKeyBytes));
    EXPECT_FALSE(DecodeKey(QStringLiteral("not*base64"), kPublicKeyBytes));
    EXPECT_FALSE(DecodeKey(QString(), kPublicKeyBytes));
}

TEST(SignatureTest, OnlyTheSignedBytesUnderTheRightKeyVerify) {
    const SigningKeyPair pair = GenerateSigningKeyPair();
    const QByteArray release("release bytes");
    const QByteArray signature = SignDetached(release, pair.secretKey);
    EXPECT_TRUE(VerifyDetached(release, signature, pair.publicKey));
    EXPECT_FALSE(VerifyDetached("release byteS", signature, pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature, GenerateSigningKeyPair().publicKey));
    // Lengths are exact: a cut signature, one with a byte added and a cut key are all refused.
    EXPECT_FALSE(VerifyDetached(release, signature.left(63), pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature + '\n', pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature, pair.publicKey.left(31)));
    // Empty data can be signed too.
    EXPECT_TRUE(VerifyDetached({}, SignDetached({}, pair.secretKey), pair.publicKey));
}

} // namespace
