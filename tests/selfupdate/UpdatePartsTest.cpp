// The window-free parts of the update: version file, release manifest, paths, addresses,
// progress figures, keys, the running lock and the download's files.

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "HttpTestServer.h"
#include "profile/ProfileFile.h"
#include "selfupdate/DownloadStore.h"
#include "selfupdate/HttpGet.h"
#include "selfupdate/ProgramVersion.h"
#include "selfupdate/ReleaseManifest.h"
#include "selfupdate/RunningLock.h"
#include "selfupdate/Signature.h"
#include "selfupdate/UpdatePaths.h"
#include "selfupdate/UpdateProgress.h"
#include "selfupdate/UpdateSettings.h"
#include "selfupdate/VersionFile.h"
#include "selfupdate/WebAddress.h"

using namespace ornivel;

namespace {

// One row of the version file table: raw file bytes and the number they must parse to. An empty
// optional means the file must be refused, not read as version 0.
struct VersionCase {
    // Becomes the test's name suffix through the lambda at the end of the instantiation, so it
    // must be unique in the table and hold only letters, digits and underscores.
    const char* name;
    // A plain literal converts up to its first NUL byte, so the UTF-16 rows, which are full of
    // NULs, pass an explicit length.
    QByteArray bytes;
    std::optional<int> version;
};

class VersionFileTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFileTest, FirstLineIsTheVersion) {
    EXPECT_EQ(ParseVersionFile(GetParam().bytes), GetParam().version);
}

// "$6D" and "0x6d" are both 6*16+13 = 109, so either hex prefix counts. A byte order mark picks
// the decoding: FF FE, then 31 00 31 00 30 00, reads as 110, and FE FF with the bytes swapped as
// 111. The literals are split because a hex escape would swallow a digit that follows it, and "\0"
// before "1" would become one octal escape. Blanks around the number are dropped, but any other
// leftover on the first line refuses it, and a blank first line never falls through to the second.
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

// The version comes from project(VERSION) alone: the text shown is "1." and the number compared
// with the update server's, never the prefix twice.
TEST(ProgramVersionText, IsTheProjectVersionAndEndsInTheComparedNumber) {
    // Compares characters, not pointers, so the constant may live anywhere as long as its text
    // equals the build's version.
    EXPECT_STREQ(kProgramVersionText, ORNIVEL_PROJECT_VERSION);
    EXPECT_EQ(QString::fromLatin1(kProgramVersionText), QStringLiteral("1.%1").arg(ProgramVersion));
}

// These bytes are not valid UTF-8 and carry no byte order mark, so the expected Cyrillic can only
// come from the single-byte code page. The FF here is the last letter of the word, not half of a
// mark. The line stops before the CR, and "x" must not show up.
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

// Only the last extension of the file name is replaced: "my.prog.exe" keeps ".prog". A dot in a
// folder name such as "o.d", or one that starts the file name, does not begin an extension, so
// ".upd" is appended there.
INSTANTIATE_TEST_SUITE_P(Paths, DownloadPathTest,
                         ::testing::Values(PathCase{"/opt/o/Ornivel.exe", "/opt/o/Ornivel.upd"},
                                           PathCase{"/opt/o/ornivel", "/opt/o/ornivel.upd"},
                                           PathCase{"/opt/o.d/ornivel", "/opt/o.d/ornivel.upd"},
                                           PathCase{"/opt/o/my.prog.exe", "/opt/o/my.prog.upd"},
                                           PathCase{"/opt/o/.hidden", "/opt/o/.hidden.upd"},
                                           PathCase{"/opt/dir with blank/Табло.exe",
                                                    "/opt/dir with blank/Табло.upd"}));

// Everything lies in the executable's own folder, and so normally on one file system, where a file
// can be put in place by a rename. The running lock and the download lock have different names, so
// holding one does not block the other.
TEST(UpdatePaths, FilesBesideTheExecutable) {
    const QString exe = QStringLiteral("/opt/o/ornivel");
    EXPECT_EQ(RunningLockPath(exe), QStringLiteral("/opt/o/ornivel.lock"));
    EXPECT_EQ(KeptManifestPath(exe), QStringLiteral("/opt/o/ornivel.upd.manifest"));
    EXPECT_EQ(DownloadPartPath(exe), QStringLiteral("/opt/o/ornivel.upd.part"));
    EXPECT_EQ(DownloadLockPath(exe), QStringLiteral("/opt/o/ornivel.upd.lock"));
    EXPECT_EQ(KeptOldProgramPath(exe), QStringLiteral("/opt/o/ornivel.old"));
}

// The choice depends on what is on disk at the time of the call: the same executable path gives
// two answers within this test, before and after the libexec file appears.
TEST(UpdatePaths, SwapperInThePrivateProgramFolderWhenInstalled) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    // Neither the executable nor bin/update is created here, so the path beside the executable is
    // a fallback returned without checking that it exists.
    const QString exe = root.filePath(QStringLiteral("bin/ornivel"));
    // The build tree: `update` beside the executable.
    EXPECT_EQ(SwapperPath(exe), root.filePath(QStringLiteral("bin/update")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("libexec/ornivel")));
    QFile installed(root.filePath(QStringLiteral("libexec/ornivel/update")));
    // Opening for writing creates an empty file without execute permission, and its presence alone
    // must switch the answer.
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    EXPECT_EQ(SwapperPath(exe), root.filePath(QStringLiteral("libexec/ornivel/update")));
}

TEST(UpdatePaths, OnlyAProgramInAWritableFolderOfItsOwnCanBeReplaced) {
    QTemporaryDir dir;
    // No file named ornivel exists in the folder, so the answer rests on the folder and not on the
    // program file.
    EXPECT_TRUE(ProgramCanBeReplaced(dir.filePath(QStringLiteral("ornivel"))));
    EXPECT_FALSE(ProgramCanBeReplaced(QStringLiteral("/nonexistent-folder/ornivel")));
    // The installed program folder belongs to the system's packages, even for the superuser who
    // may write it.
    EXPECT_FALSE(ProgramCanBeReplaced(QStringLiteral(ORNIVEL_INSTALL_BINDIR "/ornivel")));
    // With a folder ending in "bin", such as /usr/bin, this is the same place spelled through
    // "..". Comparing the raw strings would miss it, so the path has to be resolved first.
    EXPECT_FALSE(ProgramCanBeReplaced(QStringLiteral(ORNIVEL_INSTALL_BINDIR "/../bin/ornivel")));
}

TEST(UpdatePaths, ReadOnlyFolderCannotBeReplaced) {
    // Permission bits do not stop the superuser from writing, so the folder set up below would
    // still count as writable.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any folder";
    QTemporaryDir dir;
    // Read and execute without write: the folder can be entered and listed, but no file can be
    // created or renamed in it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(ProgramCanBeReplaced(dir.filePath(QStringLiteral("ornivel"))));
    // Gives write permission back before the temporary folder is removed. An EXPECT failure does
    // not leave the test, so this line runs in either case.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

struct WebCase {
    const char* url;
    bool web;
};

class WebAddressTest : public ::testing::TestWithParam<WebCase> {};

TEST_P(WebAddressTest, OnlyHttpAndHttpsWithAHost) {
    EXPECT_EQ(IsWebAddress(QUrl(QString::fromLatin1(GetParam().url))), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddressTest,
    ::testing::Values(WebCase{"http://ornivel.example", true},
                      WebCase{"HTTPS://ornivel.example/about", true},
                      WebCase{"file:///etc/passwd", false}, WebCase{"ftp://ornivel.example", false},
                      WebCase{"javascript:alert(1)", false}, WebCase{"mailto:a@b.example", false},
                      WebCase{"smb://host/share", false}, WebCase{"/usr/bin/xterm", false},
                      WebCase{"http://", false}, WebCase{"", false}));

struct UrlCase {
    const char* base;
    const char* url; // empty: refused
};

class UpdateUrlTest : public ::testing::TestWithParam<UrlCase> {};

// A refused base gives an empty QUrl, whose text is empty too, so one comparison serves both the
// accepted and the refused rows.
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
    // The file o.ini does not exist yet, so each value read here must be the built-in default.
    UpdateSettings s = LoadUpdateSettings(settings);
    EXPECT_EQ(s.baseUrl, QString::fromLatin1(kMakerAddress));
    // Checks that the default key is well-formed Base64 of the right length, since a damaged
    // constant would otherwise only show up when a signature is checked.
    EXPECT_TRUE(DecodeKey(s.publicKey, kPublicKeyBytes).has_value());
    // Section and key are spelled out here instead of using constants, which pins the names in
    // users' existing files: renaming them in the loader breaks this test.
    settings.WriteString(QStringLiteral("update"), QStringLiteral("baseurl"),
                         QStringLiteral("http://h"));
    // "AAAA" is Base64 for just three bytes, yet it must come back as written: loading does not
    // judge the key, DecodeKey does that by its size argument.
    settings.WriteString(kUpdateSection, kPublicKeyKey, QStringLiteral("AAAA"));
    s = LoadUpdateSettings(settings);
    EXPECT_EQ(s.baseUrl, QStringLiteral("http://h"));
    EXPECT_EQ(s.publicKey, QStringLiteral("AAAA"));
}

struct ProgressCase {
    // Byte counts need 64 bits, while the bar's figures below are plain int, so large totals have
    // to be scaled down.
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
    // The second percent sign is not followed by a digit, so arg() leaves it in the text.
    EXPECT_EQ(v.label, QStringLiteral("Выполнено %1 %").arg(c.percent));
}

// The cast comes before the shift so that products such as 6 * kGiB are computed in 64 bits; in a
// 32-bit int they would overflow.
constexpr std::int64_t kGiB = std::int64_t(1) << 30;

// A total of 0 or -1 means the size is unknown, and every figure stays 0 whatever has arrived.
// Percentages round down: 2 of 3 is 66, and 999 of 1000 is 99, so 100 appears only when all bytes
// are in. Receiving 5000 of 1000 is clamped to the total. For 6 GiB, one halving leaves
// 3221225472, still above the int maximum of 2147483647; the second gives 1610612736, which fits,
// and the received count is shifted equally.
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
    // Blanks and line ends around the text are tolerated, as when a key is read from a text file.
    EXPECT_EQ(DecodeKey(u' ' + EncodeKey(pair.secretKey) + u'\n', kSecretKeyBytes), pair.secretKey);
    // The public key can be derived from the secret one, so the two halves of a pair can be
    // checked against each other.
    EXPECT_EQ(PublicKeyOf(pair.secretKey), pair.publicKey);
    // Valid Base64 of the wrong length is refused, which keeps a secret key from being accepted
    // where a public one belongs.
    EXPECT_FALSE(DecodeKey(EncodeKey(pair.secretKey), kPublicKeyBytes));
    EXPECT_FALSE(DecodeKey(QStringLiteral("not*base64"), kPublicKeyBytes));
    EXPECT_FALSE(DecodeKey(QString(), kPublicKeyBytes));
}

TEST(SignatureTest, OnlyTheSignedBytesUnderTheRightKeyVerify) {
    const SigningKeyPair pair = GenerateSigningKeyPair();
    const QByteArray release("release bytes");
    const QByteArray signature = SignDetached(release, pair.secretKey);
    EXPECT_TRUE(VerifyDetached(release, signature, pair.publicKey));
    // Differs from the signed text only in the case of its last letter.
    EXPECT_FALSE(VerifyDetached("release byteS", signature, pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature, GenerateSigningKeyPair().publicKey));
    // One byte short here, one byte long on the next line: the signature's length must match
    // exactly, and nothing is trimmed as it is for keys.
    EXPECT_FALSE(VerifyDetached(release, signature.left(63), pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature + '\n', pair.publicKey));
    EXPECT_FALSE(VerifyDetached(release, signature, pair.publicKey.left(31)));
    // An empty message is valid input: it can be signed and verified like any other.
    EXPECT_TRUE(VerifyDetached({}, SignDetached({}, pair.secretKey), pair.publicKey));
}

// True when another open of path can take an exclusive flock right now.
bool CanLockExclusively(const QString& path) {
    // An flock belongs to the open file description, so this fresh open conflicts with a lock held
    // elsewhere in the same process, just as one from another process would. Without O_CREAT a
    // missing file gives false, the same answer as a held lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes a conflicting lock fail at once instead of hanging the test. Closing the
    // descriptor afterwards drops the lock, so the probe leaves nothing held.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// Both locks must be shared ones: with exclusive locks the second copy could not hold its own
// while the first runs.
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
    // Both locks ended with the block above. Success here also shows that the lock file stays on
    // disk, because the helper does not create it.
    EXPECT_TRUE(CanLockExclusively(lockFile));
}

TEST(RunningLockTest, UnwritableFolderRunsWithoutLock) {
    // The folder is missing, so no lock file can be made. Construction must still succeed and
    // report the outcome through IsHeld.
    RunningLock lock(QStringLiteral("/nonexistent-folder/ornivel"));
    EXPECT_FALSE(lock.IsHeld());
}

TEST(RunningLockTest, PlantedLinkIsNotFollowed) {
    QTemporaryDir dir, elsewhere;
    const QString exe = dir.filePath(QStringLiteral("ornivel"));
    const QString absent = elsewhere.filePath(QStringLiteral("created-through-link"));
    // The link's target does not exist. An open that followed the link and created the file would
    // make it in the other folder, which the last check would reveal.
    ASSERT_TRUE(QFile::link(absent, RunningLockPath(exe)));
    RunningLock lock(exe);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(QFile::exists(absent));
}

// The manifest as the maker writes it, read back; and what the reader refuses.
const QByteArray kDigestHex = QByteArray(64, 'a');
// Built from kDigestHex, so it must stay below it: objects in one source file are initialised in
// the order they are defined. The 64 hex digits stand for the 32 bytes of a SHA-256.
const QByteArray kGoodManifest = "product=Ornivel\nplatform=linux-x86_64\nversion=109\nsize=1234\n"
                                 "sha256=" +
                                 kDigestHex + "\n";

TEST(ReleaseManifestTest, WrittenAndReadBack) {
    const ReleaseManifest m{QStringLiteral("Ornivel"), QStringLiteral("linux-x86_64"), 109, 1234,
                            QByteArray::fromHex(kDigestHex)};
    // Compared byte for byte, so key order, line feeds and the final newline are all part of the
    // format.
    EXPECT_EQ(FormatManifest(m), kGoodManifest);
    EXPECT_EQ(ParseManifest(kGoodManifest), m);
    // A copy is needed because replace() changes its object in place. CR LF line ends are accepted
    // on reading though never written.
    QByteArray crlf = kGoodManifest;
    EXPECT_EQ(ParseManifest(crlf.replace("\n", "\r\n")), m);
}

struct ManifestCase {
    const char* name;
    QByteArray text;
};

class BadManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(BadManifestTest, Refused) {
    EXPECT_FALSE(ParseManifest(GetParam().text).has_value());
}

// Works on a copy and replaces every occurrence of the text. If the text is not found, the good
// manifest comes back unchanged and the Refused test fails, so a mistyped row cannot pass
// unnoticed.
QByteArray Edit(const char* from, const char* to) {
    return QByteArray(kGoodManifest).replace(from, to);
}

// Rows break one rule each. 536870913 is one byte above the cap of 512 MiB, and 2147483648 is one
// above the largest int. "0x4d2" equals 1234 but is still refused: unlike the version file, the
// manifest takes plain decimal only, with no sign, blank or prefix. A repeated key is an error
// instead of the last one winning, and unknown keys are not skipped.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadManifestTest,
    ::testing::Values(ManifestCase{"Empty", ""},
                      ManifestCase{"NoFinalNewline", kGoodManifest.chopped(1)},
                      ManifestCase{"KeyMissing", Edit("version=109\n", "")},
                      ManifestCase{"KeyTwice", kGoodManifest + "version=110\n"},
                      ManifestCase{"UnknownKey", kGoodManifest + "url=http://x\n"},
                      ManifestCase{"BlankLine", kGoodManifest + "\n"},
                      ManifestCase{"KeyCase", Edit("size=", "Size=")},
                      ManifestCase{"SpaceInValue", Edit("size=1234", "size= 1234")},
                      ManifestCase{"SignedSize", Edit("size=1234", "size=+1234")},
                      ManifestCase{"ZeroSize", Edit("size=1234", "size=0")},
                      ManifestCase{"SizeOverTheCap", Edit("size=1234", "size=536870913")},
                      ManifestCase{"EightGiB", Edit("size=1234", "size=8589934592")},
                      ManifestCase{"HexSize", Edit("size=1234", "size=0x4d2")},
                      ManifestCase{"ZeroVersion", Edit("version=109", "version=0")},
                      ManifestCase{"VersionTooBig", Edit("version=109", "version=2147483648")},
                      ManifestCase{"ShortDigest", Edit(kDigestHex.constData(), "abcd")},
                      ManifestCase{"DigestNotHex",
                                   Edit(kDigestHex.constData(), QByteArray(64, 'g').constData())},
                      ManifestCase{"BlankPlatform", Edit("linux-x86_64", "")},
                      ManifestCase{"PlatformWithSpace", Edit("linux-x86_64", "linux x86_64")},
                      ManifestCase{"OverFourKiB", kGoodManifest + QByteArray(4096, '#') + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseManifestTest, CapIsTheLargestSize) {
    // 536870912 is 512 MiB exactly, so the cap is inclusive; the row SizeOverTheCap holds the
    // other side of the boundary.
    EXPECT_TRUE(ParseManifest(Edit("size=1234", "size=536870912")).has_value());
}

TEST(ReleaseManifestTest, DigestMatchesSha256sum) {
    // "abc" from the SHA-256 standard's examples.
    QBuffer abc;
    // Has to come before open(), because QBuffer ignores setData() on an open buffer.
    abc.setData("abc");
    ASSERT_TRUE(abc.open(QIODevice::ReadOnly));
    const std::optional<FileDigest> d = DigestOf(abc);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size, 3);
    EXPECT_EQ(d->sha256.toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Back to the first byte, so that three bytes lie ahead of a limit of 2. Going over the limit
    // gives no digest at all, not the digest of the first two bytes.
    abc.seek(0);
    EXPECT_FALSE(DigestOf(abc, 2).has_value());
}

// The download's files: one check at a time, and nothing reaches the download file unchecked.
class DownloadStoreTest : public ::testing::Test {
protected:
    QByteArray Bytes(const QString& name) {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Size and digest are computed from the body itself, so the manifest fits exactly these bytes.
    ReleaseManifest ManifestOf(const QByteArray& body) {
        return {QStringLiteral("Ornivel"), ThisPlatform(), 109, body.size(),
                QCryptographicHash::hash(body, QCryptographicHash::Sha256)};
    }
    // Must stay above exe_, whose initialiser uses it; members are initialised in the order they
    // are declared. Each test gets a new fixture and so an empty folder.
    QTemporaryDir dir_;
    const QString exe_ = dir_.filePath(QStringLiteral("ornivel"));
};

TEST_F(DownloadStoreTest, CheckedBodyAndManifestReplaceTheOldDownload) {
    const QByteArray oldBody = "old release";
    {
        DownloadStore first(exe_);
        // The order of a download is Begin, write to Part, PartMatches, Commit. The inner block
        // ends this store so that its lock is free for the next one.
        ASSERT_TRUE(first.Begin());
        first.Part().write(oldBody);
        // The test does not flush what it has just written, so PartMatches must take those bytes
        // into account itself.
        ASSERT_TRUE(first.PartMatches(ManifestOf(oldBody)));
        ASSERT_TRUE(first.Commit(FormatManifest(ManifestOf(oldBody))));
    }
    DownloadStore second(exe_);
    ASSERT_TRUE(second.Begin());
    // A second check cannot write while this one holds the lock.
    DownloadStore third(exe_);
    EXPECT_FALSE(third.Begin());
    // Written after the third store was turned away, so the checks below also prove that its
    // failed Begin left this store's part file alone.
    second.Part().write("new release");
    EXPECT_EQ(Bytes(QStringLiteral("ornivel.upd")), oldBody) << "only a checked file is moved in";
    ASSERT_TRUE(second.PartMatches(ManifestOf("new release")));
    ASSERT_TRUE(second.Commit(FormatManifest(ManifestOf("new release"))));
    EXPECT_EQ(Bytes(QStringLiteral("ornivel.upd")), QByteArray("new release"));
    // The manifest must be replaced together with the body; an old one beside the new release
    // would not match its size and digest.
    EXPECT_EQ(ParseManifest(Bytes(QStringLiteral("ornivel.upd.manifest"))),
              ManifestOf("new release"));
    // Private to its owner until `update` gives it the program's mode.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask leaves only group and other bits, so a single one of them set fails the test.
    EXPECT_FALSE(QFile::permissions(dir_.filePath(QStringLiteral("ornivel.upd"))) & others);
}

TEST_F(DownloadStoreTest, AbandonedPartIsRemovedAndTheOldDownloadKept) {
    {
        DownloadStore store(exe_);
        ASSERT_TRUE(store.Begin());
        store.Part().write("half a rel");
        // Ten bytes were written and the manifest announces fourteen, as after a connection cut
        // midway.
        EXPECT_FALSE(store.PartMatches(ManifestOf("half a release")));
    }
    // The store went out of scope without Commit, and that alone must clean up the part file. The
    // folder started empty, so neither a download nor a manifest may have appeared.
    EXPECT_FALSE(QFile::exists(DownloadPartPath(exe_)));
    EXPECT_FALSE(QFile::exists(DownloadFilePath(exe_)));
    EXPECT_FALSE(QFile::exists(KeptManifestPath(exe_)));
}

// A body that trickles in never outlasts the GET's deadline, though it never stalls long enough
// for the stall limit.
TEST(HttpGetTest, DeadlineEndsATransferThatKeepsTrickling) {
    HttpTestServer server;
    server.Serve(QStringLiteral("/slow"),
                 {200, QByteArray(1000, 'x'), HttpTestServer::Framing::ContentLength, -1, 10});
    HttpGet http([] { return false; });
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QElapsedTimer clock;
    clock.start();
    // The limit of 4096 bytes is well above the 1000-byte body, so size cannot be what ends this
    // transfer; the 300 ms deadline must.
    EXPECT_FALSE(http.Get(QUrl(server.BaseUrl() + QStringLiteral("/slow")), sink, {4096, 300}));
    // Ending sooner than this limit shows that the stall limit was not the cause. The message
    // checked next must be the deadline's own.
    EXPECT_LT(clock.elapsed(), HttpGet::kTransferTimeoutMs);
    EXPECT_TRUE(http.ErrorText().contains(QStringLiteral("не уложилась")))
        << http.ErrorText().toStdString();
    EXPECT_TRUE(server.IsPaused());

    server.Serve(QStringLiteral("/fast"), {200, QByteArray(1000, 'y')});
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    // The same HttpGet is used again after a failure. The body is exactly as long as the limit of
    // 1000, so the limit is inclusive, and the error text of the earlier transfer must be gone.
    EXPECT_TRUE(http.Get(QUrl(server.BaseUrl() + QStringLiteral("/fast")), whole, {1000, 10000}));
    EXPECT_EQ(whole.data(), QByteArray(1000, 'y'));
    EXPECT_TRUE(http.ErrorText().isEmpty());
    QBuffer shortSink;
    shortSink.open(QIODevice::WriteOnly);
    // One byte below the body's size: the refusal has to come from the announced length, before
    // anything is written to the sink.
    EXPECT_FALSE(
        http.Get(QUrl(server.BaseUrl() + QStringLiteral("/fast")), shortSink, {999, 10000}));
    EXPECT_TRUE(shortSink.data().isEmpty()) << "an announced size over the limit reads nothing";
}

} // namespace
