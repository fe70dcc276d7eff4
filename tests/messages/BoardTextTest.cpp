#include "messages/BoardText.h"

#include "messages/TaggedText.h"

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

struct EncodeCase {
    const char* name;
    const char* tagged;
    int type;
    const char* hex;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

} // namespace

TEST_P(EncodeCases, Body) {
    const auto& c = GetParam();
    EXPECT_EQ(EncodeBoardBody(ParseTaggedText(QString::fromUtf8(c.tagged)), c.type).toHex(' '),
              Hex(c.hex).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(
    BoardText, EncodeCases,
    ::testing::Values(EncodeCase{"Empty", "", 1, ""},
                      EncodeCase{"BreakOnTextScreen", "A<V1>\nB", 1, "41 FF B1 0D 0A 42"},
                      EncodeCase{"BreakDroppedOnRunningString", "A<V1>\nB", 0, "41 FF B1 42"},
                      EncodeCase{"CyrillicGoesOutInCp866", "Ая", 0, "80 EF"},
                      EncodeCase{"EuroAndDjeAreTheSpecialGlyph", "€Ђ", 0, "0E 0E"},
                      EncodeCase{"EffectIsNeverTheSpecialGlyphOrBreak", "<#88><#0D><#80>", 1,
                                 "FF 88 FF 0D FF 80"},
                      EncodeCase{"MissingCharacterIsReplaced", "中", 0, "3F"},
                      EncodeCase{"DataByte10IsNotEscapedHere", "\x10", 0, "10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardText, DecodeUndoesEncodeOnATextScreen) {
    const Message m = ParseTaggedText(QStringLiteral("Привет <V2>мир\n<#0A><#FF>second<<\n"));
    EXPECT_EQ(DecodeBoardBody(EncodeBoardBody(m, kTextScreen)), m);
}

TEST(BoardText, DecodeMapsTheSpecialGlyphToTheEuroSign) {
    const Message back = DecodeBoardBody(EncodeBoardBody(ParseTaggedText(QStringLiteral("Ђ€")), 0));
    EXPECT_EQ(ToTaggedText(back), QStringLiteral("€€"));
}

TEST(BoardText, DecodeDropsLineFeedsAndALoneTrailingEscape) {
    EXPECT_EQ(ToTaggedText(DecodeBoardBody(Hex("41 0A 0D 0A 42 FF"))), QStringLiteral("A\nB"));
    EXPECT_EQ(ToTaggedText(DecodeBoardBody(Hex("FF 0A"))), QStringLiteral("<#0A>"));
}
