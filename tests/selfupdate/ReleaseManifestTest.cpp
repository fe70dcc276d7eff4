// The release manifest as the maker writes it, read back; what the reader refuses; the digest.

#include "selfupdate/ReleaseManifest.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <optional>

using namespace ornivel;

namespace {

// Checks the manifest text in both directions, what ParseManifest refuses, and the digest with its
// size limit. The good text below is the base: except for the empty text, each refusal case is
// that text with one change, so a refusal can be put down to the change. It is built from this
// digest, which must therefore be defined first.
const QByteArray kDigestHex = QByteArray(64, 'a');
const QByteArray kGoodManifest = "product=Ornivel\nplatform=linux-x86_64\nversion=109\nsize=1234\n"
                                 "sha256=" +
                                 kDigestHex + "\n";

TEST(ReleaseManifestTest, WrittenAndReadBack) {
    // The struct holds the digest as 32 raw bytes, while the text spells it as 64 hex digits.
    const ReleaseManifest m{QStringLiteral("Ornivel"), QStringLiteral("linux-x86_64"), 109, 1234,
                            QByteArray::fromHex(kDigestHex)};
    EXPECT_EQ(FormatManifest(m), kGoodManifest);
    EXPECT_EQ(ParseManifest(kGoodManifest), m);
    QByteArray crlf = kGoodManifest;
    // The same fields must come back when each line ends in CR LF.
    EXPECT_EQ(ParseManifest(crlf.replace("\n", "\r\n")), m);
}

struct ManifestCase {
    const char* name;
    // The whole manifest text handed to the parser, not just the altered line.
    QByteArray text;
};

class BadManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(BadManifestTest, Refused) {
    EXPECT_FALSE(ParseManifest(GetParam().text).has_value());
}

// Works on a copy and replaces every match. If the searched text is absent, the manifest stays
// good and the refusal test fails, so a change to kGoodManifest must be carried into the cases.
QByteArray Edit(const char* from, const char* to) {
    return QByteArray(kGoodManifest).replace(from, to);
}

// Several numbers sit on an edge: 536870913 is one over the size cap, 2147483648 is one over the
// largest signed 32-bit value, and 8589934592 is 2^33, which would become 0 if cut to 32 bits.
// 0x4d2 equals 1234, so only its notation is refused. The lambda makes each name a test name, so
// names must be unique and free of spaces.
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
    // 536870912 is 512 * 1024 * 1024, and the cap itself is still accepted.
    EXPECT_TRUE(ParseManifest(Edit("size=1234", "size=536870912")).has_value());
}

TEST(ReleaseManifestTest, DigestMatchesSha256sum) {
    // "abc" from the SHA-256 standard's examples.
    QBuffer abc;
    // QBuffer ignores setData once it is open, so the data goes in first.
    abc.setData("abc");
    ASSERT_TRUE(abc.open(QIODevice::ReadOnly));
    const std::optional<FileDigest> d = DigestOf(abc);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size, 3);
    EXPECT_EQ(d->sha256.toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // The first digest read to the end; rewinding offers all 3 bytes again, one more than the
    // limit of 2.
    abc.seek(0);
    EXPECT_FALSE(DigestOf(abc, 2).has_value());
}

} // namespace
