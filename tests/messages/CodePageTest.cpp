/*
 * Checks the Windows-1251 and code page 866 tables against iconv, then for consistency with
 * themselves, and last on single conversions between the two pages. Unicode is the common ground:
 * a byte is decoded to UTF-16 and encoded again from there.
 */
#include "messages/CodePage.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>

using namespace ornivel::codepage;

namespace {

// One byte of the named code page decoded by the C library, or nullopt when it has no mapping.
std::optional<char16_t> IconvDecode(const char* charset, std::uint8_t byte) {
    // With the byte order named in the charset, iconv writes no byte order mark, so the output is
    // the character alone.
    iconv_t cd = iconv_open("UTF-16LE", charset);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
    char in[1] = {char(byte)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // A mapped byte fills exactly one UTF-16 unit and leaves 6 of the 8 output bytes free;
    // anything else counts as no mapping.
    if (r == size_t(-1) || outLeft != sizeof out - 2)
        return std::nullopt;
    // Low byte first: 10 04 gives 0x0410. The casts stop a negative char from filling the high
    // bits.
    return char16_t(std::uint8_t(out[0]) | std::uint8_t(out[1]) << 8);
}

} // namespace

TEST(CodePage, TablesAgreeWithTheCLibrary) {
    int compared = 0;
    for (unsigned b = 0; b < 256; ++b) {
        if (const auto c = IconvDecode("CP1251", std::uint8_t(b))) {
            EXPECT_EQ(AnsiToUnicode(std::uint8_t(b)), *c) << "cp1251 byte " << b;
            ++compared;
        }
        if (const auto c = IconvDecode("CP866", std::uint8_t(b))) {
            EXPECT_EQ(OemToUnicode(std::uint8_t(b)), *c) << "cp866 byte " << b;
            ++compared;
        }
    }
    // Unmapped bytes are skipped silently, so the count keeps the test from passing with little
    // compared.
    EXPECT_GE(compared, 510); // all but cp1251's unassigned 0x98
}

TEST(CodePage, EveryByteSurvivesARoundTripThroughUnicode) {
    for (unsigned b = 0; b < 256; ++b) {
        // This holds for all 256 bytes only if no two decode to the same character, and it
        // includes the unassigned 0x98.
        EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(std::uint8_t(b))), b);
        EXPECT_EQ(UnicodeToOem(OemToUnicode(std::uint8_t(b))), b);
    }
}

struct CrossCase {
    std::uint8_t ansi;
    std::uint8_t oem;
};

class AnsiToOemCases : public ::testing::TestWithParam<CrossCase> {};

TEST_P(AnsiToOemCases, Converts) {
    EXPECT_EQ(AnsiToOem(GetParam().ansi), GetParam().oem);
}

INSTANTIATE_TEST_SUITE_P(CodePage, AnsiToOemCases,
                         ::testing::Values(CrossCase{0xC0, 0x80},   // А
                                           CrossCase{0xFF, 0xEF},   // я
                                           CrossCase{0xA8, 0xF0},   // Ё
                                           CrossCase{0xB0, 0xF8},   // degree sign
                                           CrossCase{0x41, 0x41},   // ASCII unchanged
                                           CrossCase{0x88, 0x3F},   // euro sign: not in 866
                                           CrossCase{0x80, 0x3F})); // Ђ: not in 866

TEST(CodePage, MissingCharactersBecomeTheReplacementByte) {
    EXPECT_EQ(UnicodeToAnsi(u'\u4E2D'), kReplacementByte);
    EXPECT_EQ(UnicodeToOem(u'\u20AC'), kReplacementByte);
    // The same number is a degree sign in Windows-1251, so passing the byte through unchanged
    // would be wrong.
    EXPECT_EQ(OemToAnsi(0xB0), kReplacementByte); // a shade block has no cp1251 byte
}
