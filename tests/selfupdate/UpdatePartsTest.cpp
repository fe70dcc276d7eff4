// The window-free parts of the update: version file, paths, addresses, progress figures, keys,
// and the two file locks.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <limits>
#include <optional>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "profile/ProfileFile.h"
#include "selfupdate/ExclusiveFile.h"
#include "selfupdate/RunningLock.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdatePaths.h"
#include "selfupdate/UpdateProgress.h"
#include "selfupdate/UpdateSettings.h"
#include "selfupdate/VersionFile.h"

using namespace ornivel;

namespace {

struct VersionCase {
    const char* name;
    QByteArray bytes;
    std::optional<int> version;
};

class VersionFileTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFileTest, FirstLineIsTheVersion) {
    EXPECT_EQ(ParseVersionFile(GetParam().bytes), GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VersionFileTest,
    ::testing::Values(VersionCase{"Plain", "109", 109}, VersionCase{"CrLf", "109\r\n108\r\n", 109},
                      VersionCase{"CrOnly", "109\r108", 109},
                      VersionCase{"LfOnly", "109\n108", 109},
                      VersionCase{"Blanks", "  109 \t\r\n", 109}, VersionCase{"Dollar", "$6D", 109},
                      VersionCase{"ZeroX", "0x6d", 109}, VersionCase{"Signed", "+109", 109},
                      VersionCase{"Utf8Bom",
                                  "\xEF\xBB\xBF"
                                  "109\r\n",
                                  109},
                      VersionCase{"Utf16LeBom",
                                  QByteArray("\xFF\xFE"
                                             "1\0"
                                             "1\0"
                                             "0\0\r\0\n\0",
                                             12),
                                  110},
                      VersionCase{"Utf16BeBom",
                                  QByteArray("\xFE\xFF\0"
                                             "1\0"
                                             "1\0"
                                             "1",
                                             8),
                                  111},
                      VersionCase{"Empty", "", std::nullopt},
                      VersionCase{"EmptyFirstLine", "\n109", std::nullopt},
                      VersionCase{"Text", "version 109", std::nullopt},
                      VersionCase{"Cyrillic1251", "\xE2\xE5\xF0\xF1\xE8\xFF", std::nullopt},
                      VersionCase{"TrailingJunk", "109a", std::nullopt},
                      VersionCase{"Fraction", "109.5", std::nullopt},
                      VersionCase{"BomOnly", "\xEF\xBB\xBF", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VersionFileText, Windows1251WithoutBom) {
    EXPECT_EQ(FirstTextLine("\xC2\xE5\xF0\xF1\xE8\xFF 2\r\nx"), QStringLiteral("Версия 2"));
}

struct PathCase {
    const char* executable;
    const char* download;
};

class DownloadPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DownloadPathTest, ExtensionReplacedByUpd) {
    EXPECT_EQ(DownloadFilePath(QString::fromUtf8(GetParam().executable)),
              QString::fromUtf8(GetParam().download));
}

INSTANTIATE_TEST_SUITE_P(Paths, DownloadPathTest,
                         ::testing::Values(PathCase{"/opt/o/Ornivel.exe", "/opt/o/Ornivel.upd"},
                                           PathCase{"/opt/o/ornivel", "/opt/o/ornivel.upd"},
                                           PathCase{"/opt/o.d/ornivel", "/opt/o.d/ornivel.upd"},
                                           PathCase{"/opt/o/my.prog.exe", "/opt/o/my.prog.upd"},
                                           PathCase{"/opt/o/.hidden", "/opt/o/.hidden.upd"},
                                           PathCase{"/opt/dir with blank/Табло.exe",
                                                    "/opt/dir with blank/Табло.upd"}));

TEST(UpdatePaths, SwapperAndLockBesideTheExecutable) {
    EXPECT_EQ(SwapperPath(QStringLiteral("/opt/o/Ornivel.exe")), QStringLiteral("/opt/o/update"));
    EXPECT_EQ(RunningLockPath(QStringLiteral("/opt/o/ornivel")),
              QStringLiteral("/opt/o/ornivel.lock"));
}

struct UrlCase {
    const char* base;
    const char* url; // empty: refused
};

class UpdateUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UpdateUrlTest, VersionFileBelowTheBase) {
    EXPECT_EQ(UpdateFileUrl(QString::fromLatin1(GetParam().base), kVersionFilePath).toString(),
              QString::fromLatin1(GetParam().url));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, UpdateUrlTest,
    ::testing::Values(
        UrlCase{"http://maker.example", "http://maker.example/downloadLoader/Ornivel.ver"},
        UrlCase{" http://maker.example// ", "http://maker.example/downloadLoader/Ornivel.ver"},
        UrlCase{"https://maker.example:8443",
                "https://maker.example:8443/downloadLoader/Ornivel.ver"},
        UrlCase{"ftp://maker.example", ""}, UrlCase{"file:///etc", ""},
        UrlCase{"maker.example", ""}, UrlCase{"", ""}, UrlCase{"http://", ""}));

TEST(UpdateSettingsTest, DefaultsAndStoredValues) {
    QTemporaryDir dir;
    ProfileFile settings(dir.filePath(QStringLiteral("o.ini")));
    UpdateSettings s = LoadUpdateSettings(settings);
    EXPECT_EQ(s.baseUrl, QString::fromLatin1(kDefaultBaseUrl));
    EXPECT_TRUE(DecodeKey(s.publicKey, kPublicKeyBytes).has_value());
    settings.WriteString(QStringLiteral("update"), QStringLiteral("baseurl"),
                         QStringLiteral("http://h"));
    settings.WriteString(kUpdateSection, kPublicKeyKey, QStringLiteral("AAAA"));
    s = LoadUpdateSettings(settings);
    EXPECT_EQ(s.baseUrl, QStringLiteral("http://h"));
    EXPECT_EQ(s.publicKey, QStringLiteral("AAAA"));
}

struct ProgressCase {
    std::int64_t total, received;
    int maximum, position, percent;
};

class ProgressViewTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressViewTest, BarAndLabel) {
    const ProgressCase& c = GetParam();
    const ProgressView v = MakeProgressView(c.total, c.received);
    EXPECT_EQ(v.maximum, c.maximum);
    EXPECT_EQ(v.position, c.position);
    EXPECT_EQ(v.percent, c.percent);
    EXPECT_EQ(v.label, QStringLiteral("Выполнено %1 %").arg(c.percent));
}

constexpr std::int64_t kGiB = std::int64_t(1) << 30;

INSTANTIATE_TEST_SUITE_P(
    Figures, ProgressViewTest,
    ::testing::Values(ProgressCase{0, 0, 0, 0, 0}, ProgressCase{0, 4096, 0, 0, 0},
                      ProgressCase{-1, 4096, 0, 0, 0}, ProgressCase{1000, 0, 1000, 0, 0},
                      ProgressCase{1000, 500, 1000, 500, 50},
                      ProgressCase{1000, 999, 1000, 999, 99}, ProgressCase{3, 2, 3, 2, 66},
                      ProgressCase{1000, 1000, 1000, 1000, 100},
                      ProgressCase{1000, 5000, 1000, 1000, 100},
                      ProgressCase{6 * kGiB, 3 * kGiB, int(6 * kGiB >> 2), int(3 * kGiB >> 2),
                                   50}));

TEST(SignatureTest, KeysDecodeOnlyAtTheirSize) {
    const SigningKeyPair pair = GenerateSigningKeyPair();
    EXPECT_EQ(DecodeKey(EncodeKey(pair.publicKey), kPublicKeyBytes), pair.publicKey);
    EXPECT_EQ(DecodeKey(u' ' + EncodeKey(pair.secretKey) + u'\n', kSecretKeyBytes), pair.secretKey);
    EXPECT_EQ(PublicKeyOf(pair.secretKey), pair.publicKey);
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
    EXPECT_FALSE(VerifyDetached(release, signature.left(63), pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature + '\n', pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature, pair.publicKey.left(31)));
    EXPECT_TRUE(VerifyDetached({}, SignDetached({}, pair.secretKey), pair.publicKey));
}

// True when another open of path can take an exclusive flock right now.
bool CanLockExclusively(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

TEST(RunningLockTest, HeldWhileAnyCopyRuns) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("ornivel"));
    const QString lockFile = RunningLockPath(exe);
    {
        RunningLock first(exe);
        RunningLock second(exe);
        EXPECT_TRUE(first.IsHeld());
        EXPECT_TRUE(second.IsHeld());
        EXPECT_FALSE(CanLockExclusively(lockFile));
    }
    EXPECT_TRUE(CanLockExclusively(lockFile));
}

TEST(RunningLockTest, UnwritableFolderRunsWithoutLock) {
    RunningLock lock(QStringLiteral("/nonexistent-folder/ornivel"));
    EXPECT_FALSE(lock.IsHeld());
}

TEST(ExclusiveFileTest, SecondOpenerFailsWithoutTouchingTheBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.upd"));
    ExclusiveFile first;
    ASSERT_TRUE(first.Open(path));
    first.File().write("first");
    first.File().flush();
    ExclusiveFile second;
    EXPECT_FALSE(second.Open(path));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("first"));
    first.Close();
    ASSERT_TRUE(second.Open(path));
    EXPECT_EQ(second.File().size(), 0);
    EXPECT_TRUE(second.Remove());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
