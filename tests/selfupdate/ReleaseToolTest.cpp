// The maker's release tool run for real: its key file, the server's files it writes, its
// refusals.

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/Signature.h"
#include "support/FileBytes.h"
#include "support/ProgramEnvironment.h"

using namespace ornivel;

namespace {

using ornivel::test::ReadFileBytes;
using ornivel::test::WriteFileBytes;

struct ToolRun {
    int exitCode;
    QString out;
};

// Runs the tool to its end and returns its exit code and trimmed output, so a printed key compares
// equal without its line ending. The wait is checked with EXPECT because ASSERT cannot be used in
// a function that returns a value.
ToolRun Release(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(ornivel::test::ProgramEnvironment());
    p.start(QStringLiteral(ORNIVEL_RELEASE_PATH), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed()};
}

class ReleaseToolTest : public ::testing::Test {
protected:
    // Each test starts with a fresh key pair made by the tool itself: the secret half in key_, the
    // public half as keygen printed it, and an 11-byte release to sign.
    void SetUp() override {
        const ToolRun keygen = Release({QStringLiteral("keygen"), key_});
        ASSERT_EQ(keygen.exitCode, 0);
        publicKey_ = keygen.out;
        ASSERT_TRUE(WriteFileBytes(release_, "new program"));
    }
    // Must stay declared before key_ and release_, whose initialisers ask it for their paths.
    QTemporaryDir dir_;
    const QString key_ = dir_.filePath(QStringLiteral("maker.key"));
    const QString release_ = dir_.filePath(QStringLiteral("Ornivel.exe"));
    QString publicKey_;
};

TEST_F(ReleaseToolTest, KeyFileIsPrivateAndNeverReplaced) {
    // Qt reports the owner's rights again as the current user's, so these four flags together mean
    // mode 0600: nothing for group or others.
    EXPECT_EQ(QFile::permissions(key_), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    ASSERT_TRUE(DecodeKey(publicKey_, kPublicKeyBytes));
    EXPECT_EQ(Release({QStringLiteral("public"), key_}).out, publicKey_);
    const QByteArray secret = ReadFileBytes(key_);
    // A second keygen on the same path must fail and leave the bytes as they were, since a
    // replaced secret key could not be recovered.
    EXPECT_EQ(Release({QStringLiteral("keygen"), key_}).exitCode, 1);
    EXPECT_EQ(ReadFileBytes(key_), secret);
}

TEST_F(ReleaseToolTest, SignWritesWhatTheProgramChecks) {
    // Without --output the manifest, its signature and the version file are written beside the
    // release, where the reads below look for them.
    ASSERT_EQ(Release({QStringLiteral("sign"), key_, release_, QStringLiteral("--version"),
                       QStringLiteral("109")})
                  .exitCode,
              0);
    const QByteArray manifestText =
        ReadFileBytes(dir_.filePath(QStringLiteral("Ornivel.manifest")));
    // The signature covers the manifest's exact bytes, so the file is verified as read, before it
    // is parsed.
    EXPECT_TRUE(VerifyDetached(manifestText,
                               ReadFileBytes(dir_.filePath(QStringLiteral("Ornivel.manifest.sig"))),
                               *DecodeKey(publicKey_, kPublicKeyBytes)));
    const std::optional<ReleaseManifest> manifest = ParseManifest(manifestText);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->product, QStringLiteral("Ornivel"));
    EXPECT_EQ(manifest->platform, ThisPlatform());
    EXPECT_EQ(manifest->version, 109);
    // "new program" is 11 bytes long; the digest below is worked out by Qt from the same literal
    // and not taken from the tool.
    EXPECT_EQ(manifest->size, 11);
    EXPECT_EQ(manifest->sha256,
              QCryptographicHash::hash("new program", QCryptographicHash::Sha256));
    EXPECT_EQ(ReadFileBytes(dir_.filePath(QStringLiteral("Ornivel.ver"))), QByteArray("109\r\n"));
    EXPECT_EQ(Release({QStringLiteral("verify"), publicKey_, release_}).exitCode, 0);

    // A changed release, or a key that did not sign it, fails the check.
    const ToolRun other =
        Release({QStringLiteral("keygen"), dir_.filePath(QStringLiteral("o.key"))});
    // The second key pair needs its own file name, because keygen refuses an existing one. The
    // release is still unchanged here, so the wrong key alone causes the refusal.
    EXPECT_EQ(Release({QStringLiteral("verify"), other.out, release_}).exitCode, 1);
    ASSERT_TRUE(WriteFileBytes(release_, "new programme"));
    EXPECT_EQ(Release({QStringLiteral("verify"), publicKey_, release_}).exitCode, 1);
}

TEST_F(ReleaseToolTest, PlatformAndOutputFolder) {
    QTemporaryDir out;
    ASSERT_EQ(Release({QStringLiteral("sign"), key_, release_, QStringLiteral("--version"),
                       QStringLiteral("110"), QStringLiteral("--platform"),
                       QStringLiteral("windows-x86_64"), QStringLiteral("--output"), out.path()})
                  .exitCode,
              0);
    const std::optional<ReleaseManifest> manifest =
        ParseManifest(ReadFileBytes(out.filePath(QStringLiteral("Ornivel.manifest"))));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->platform, QStringLiteral("windows-x86_64"));
    EXPECT_EQ(manifest->version, 110);
    // With --output nothing may appear beside the release, which is the default place.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("Ornivel.manifest"))));
}

// One refused command line. In the table exit code 1 goes with a command that was understood but
// could not be carried out, and 2 with an unknown action or too few arguments.
struct BadRun {
    const char* name;
    QStringList args; // KEY, FILE and JUNK stand for the fixture's files
    int exitCode;
};

class ReleaseToolRefusalTest : public ReleaseToolTest,
                               public ::testing::WithParamInterface<BadRun> {};

TEST_P(ReleaseToolRefusalTest, WritesNothing) {
    const QString junk = dir_.filePath(QStringLiteral("junk.key"));
    ASSERT_TRUE(WriteFileBytes(junk, "junk"));
    QStringList args;
    // The table is built before the fixture has a folder, so its placeholders are turned into real
    // paths here. Other words, such as "nonexistent", pass through unchanged.
    for (const QString& a : GetParam().args)
        args << (a == u"KEY" ? key_ : a == u"FILE" ? release_ : a == u"JUNK" ? junk : a);
    EXPECT_EQ(Release(args).exitCode, GetParam().exitCode);
    // The three files are checked one by one, so that a refusal that comes after some output was
    // written is caught too.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("Ornivel.manifest"))));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("Ornivel.manifest.sig"))));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("Ornivel.ver"))));
}

// The closing lambda names each run after its row; gtest needs these names to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReleaseToolRefusalTest,
    ::testing::Values(BadRun{"NoVersion", {"sign", "KEY", "FILE"}, 1},
                      BadRun{"VersionNotANumber", {"sign", "KEY", "FILE", "--version", "1.9"}, 1},
                      BadRun{"VersionZero", {"sign", "KEY", "FILE", "--version", "0"}, 1},
                      BadRun{"NotASecretKey", {"sign", "JUNK", "FILE", "--version", "109"}, 1},
                      BadRun{"PlatformWithBlank",
                             {"sign", "KEY", "FILE", "--version", "109", "--platform", "linux x86"},
                             1},
                      BadRun{
                          "MissingRelease", {"sign", "KEY", "nonexistent", "--version", "109"}, 1},
                      BadRun{"TooFewArguments", {"sign", "KEY"}, 2},
                      BadRun{"UnknownAction", {"frobnicate"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
