// The version file the update server keeps, and the version this program compares with it.

#include "selfupdate/VersionFile.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

#include "selfupdate/ProgramVersion.h"

using namespace ornivel;

namespace {

// Raw file bytes go through ParseVersionFile and must give a number or nothing. The cases vary the
// line ending, the blanks, the number's notation and the encoding, while the last two tests cover
// the program's own version text and the decoding of a line that is not a number.
struct VersionCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QByteArray bytes;
    std::optional<int> version;
};

class VersionFileTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFileTest, FirstLineIsTheVersion) {
    EXPECT_EQ(ParseVersionFile(GetParam().bytes), GetParam().version);
}

// Only the first line counts, even when it is empty, and it must be a whole number: $6D and 0x6d
// are both 6 * 16 + 13 = 109, but 109a is refused. The UTF-16 cases pass their lengths, 12 and 8,
// because a zero byte would otherwise end the data early. Their literals are split so that a digit
// after \0 or \xBF is not read as part of the escape.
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
    EXPECT_STREQ(kProgramVersionText, ORNIVEL_PROJECT_VERSION);
    EXPECT_EQ(QString::fromLatin1(kProgramVersionText), QStringLiteral("1.%1").arg(ProgramVersion));
}

// With no byte order mark the bytes are read as Windows-1251, where C2 is the first letter of the
// expected word. The line ends before \r, so the x after it is not returned.
TEST(VersionFileText, Windows1251WithoutBom) {
    EXPECT_EQ(FirstTextLine("\xC2\xE5\xF0\xF1\xE8\xFF 2\r\nx"), QStringLiteral("Версия 2"));
}

} // namespace
