// The maker's signing tool run for real: its key file, its signatures, its refusals.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "selfupdate/Signature.h"

using namespace ornivel;

namespace {

struct ToolRun {
    int exitCode;
    QString out;
};

ToolRun Release(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(ORNIVEL_RELEASE_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed()};
}

TEST(ReleaseToolTest, KeyPairSignsWhatTheProgramAccepts) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("maker.key"));
    const ToolRun keygen = Release({QStringLiteral("keygen"), key});
    ASSERT_EQ(keygen.exitCode, 0);
    EXPECT_EQ(QFile::permissions(key), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
    const std::optional<QByteArray> publicKey = DecodeKey(keygen.out, kPublicKeyBytes);
    ASSERT_TRUE(publicKey);
    EXPECT_EQ(Release({QStringLiteral("public"), key}).out, keygen.out);

    // A second keygen never replaces the secret key.
    const QByteArray secret = [&] {
        QFile f(key);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_EQ(Release({QStringLiteral("keygen"), key}).exitCode, 1);
    QFile again(key);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), secret);

    const QString release = dir.filePath(QStringLiteral("Ornivel.exe"));
    QFile file(release);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new program");
    file.close();
    ASSERT_EQ(Release({QStringLiteral("sign"), key, release}).exitCode, 0);
    QFile sig(release + QStringLiteral(".sig"));
    ASSERT_TRUE(sig.open(QIODevice::ReadOnly));
    EXPECT_TRUE(VerifyDetached("new program", sig.readAll(), *publicKey));
    EXPECT_EQ(Release({QStringLiteral("verify"), keygen.out, release}).exitCode, 0);

    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("!");
    file.close();
    EXPECT_EQ(Release({QStringLiteral("verify"), keygen.out, release}).exitCode, 1);
}

TEST(ReleaseToolTest, RefusesBadInput) {
    QTemporaryDir dir;
    const QString notAKey = dir.filePath(QStringLiteral("junk.key"));
    QFile junk(notAKey);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    EXPECT_EQ(Release({QStringLiteral("sign"), notAKey, notAKey}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(notAKey + QStringLiteral(".sig")));
    EXPECT_EQ(Release({QStringLiteral("sign"), notAKey}).exitCode, 2);
    EXPECT_EQ(Release({QStringLiteral("frobnicate")}).exitCode, 2);
}

} // namespace
