/*
 * Checks how a message becomes the body bytes a board stores, how those bytes turn back into a
 * message, and which characters a board has no glyph for. Messages are built from tagged text,
 * where <V1> or <#0D> is an effect, and << stands for one < sign. The encoder works below the
 * frame layer, so a 0x10 stays single here. The last tests follow unshowable characters from their
 * line and column to the question put to the user before sending.
 */
#include "messages/BoardText.h"

#include <gtest/gtest.h>

#include <vector>

#include "messages/TaggedText.h"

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
    // Both sides are compared as spaced hex so that a mismatch prints readable bytes.
    EXPECT_EQ(EncodeBoardBody(ParseTaggedText(QString::fromUtf8(c.tagged)), c.type).toHex(' '),
              Hex(c.hex).toHex(' '));
}

// The FF before an effect code keeps the code from being read as anything else: <#0D> gives FF 0D
// and is no line break, while a real break gives 0D 0A, or nothing for type 0. A plain tab goes
// out as 20, yet the effect <#09> keeps its 09.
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
                      EncodeCase{"DataByte10IsNotEscapedHere", "\x10", 0, "10"},
                      EncodeCase{"TabGoesOutAsABlank", "a\tb<#09>", 0, "61 20 62 FF 09"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardText, DecodeUndoesEncodeOnATextScreen) {
    // The round trip needs a text screen, as a running string would lose the breaks. The codes 0A
    // and FF are included because a decoder that looked for line feeds or marks before pairing FF
    // with its code would lose them.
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

namespace {

struct UnshowableCase {
    const char* name;
    const char16_t* text; // tagged text
    std::vector<UnshowableChar> expected;
};

void PrintTo(const UnshowableCase& c, std::ostream* os) {
    *os << c.name;
}

class Unshowable : public ::testing::TestWithParam<UnshowableCase> {};

QString U(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

TEST_P(Unshowable, FindsEachCharacterWithItsPlace) {
    const auto& c = GetParam();
    const std::vector<UnshowableChar> found = UnshowableCharacters(ParseTaggedText(U(c.text)));
    // The sizes must match before the loop may index both lists by i.
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].text, c.expected[i].text) << i;
        EXPECT_EQ(found[i].line, c.expected[i].line) << i;
        EXPECT_EQ(found[i].column, c.expected[i].column) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BoardText, Unshowable,
    ::testing::Values(
        UnshowableCase{"Empty", u"", {}},
        UnshowableCase{"CyrillicAndAsciiShow", u"Привет, world! №5 ёЁ ?", {}},
        UnshowableCase{"EuroAndDjeShowAsTheSpecialGlyph", u"€Ђ", {}},
        UnshowableCase{"EveryEffectShows", u"<#00><#09><#0D><#98><#FF><V1>", {}},
        UnshowableCase{"Han", u"Привет 漢", {{U(u"漢"), 1, 8}}},
        UnshowableCase{"EffectsCountAsOneColumnAndBreaksStartALine",
                       u"<V1>漢\n✓x😀\n\nq✓",
                       {{U(u"漢"), 1, 2}, {U(u"✓"), 2, 1}, {U(u"😀"), 2, 3}, {U(u"✓"), 4, 2}}},
        UnshowableCase{
            "TabAndOtherControls",
            u"a\tb\u0001\u007f\u0098",
            {{U(u"\t"), 1, 2}, {U(u"\u0001"), 1, 4}, {U(u"\u007f"), 1, 5}, {U(u"\u0098"), 1, 6}}},
        // In Windows-1251 but not in code page 866.
        UnshowableCase{
            "GuillemetsAndNbspLackAnOemByte", u"«a»", {{U(u"«"), 1, 1}, {U(u"»"), 1, 3}}},
        UnshowableCase{"LatinLettersOutsideBoth", u"éß", {{U(u"é"), 1, 1}, {U(u"ß"), 1, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoardText, LoneSurrogatesAreUnshowable) {
    // These are the two halves of an emoji with a letter between them, so they must not be joined
    // into one character.
    const Message m = {MessageChar::Plain(0xD83D), MessageChar::Plain(u'a'),
                       MessageChar::Plain(0xDE00)};
    const std::vector<UnshowableChar> found = UnshowableCharacters(m);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].column, 1);
    EXPECT_EQ(found[1].column, 3);
}

TEST(BoardText, TheSendQuestionNamesEachCharacterOnce) {
    // The second 漢 is not repeated, and the effect is not listed at all.
    EXPECT_EQ(UnshowableQuestion(ParseTaggedText(U(u"Привет 漢 ✓ 漢<V1>"))),
              U(u"В сообщении есть символы, которые табло не покажет: 漢 ✓. Отправить?"));
    // A tab has nothing visible to print, so the question gives its code point instead.
    EXPECT_EQ(UnshowableQuestion(ParseTaggedText(U(u"a\tb\t😀"))),
              U(u"В сообщении есть символы, которые табло не покажет: U+0009 😀. Отправить?"));
    // An empty question means there is nothing to ask before sending.
    EXPECT_TRUE(UnshowableQuestion(ParseTaggedText(U(u"Привет<V1>\n"))).isEmpty());
    // A text in another script names the first twenty.
    QString chinese;
    QString named;
    // Thirty ideographs are sent twice over, but only the first twenty distinct ones are named;
    // the ellipsis stands for the rest.
    for (char16_t c = 0x4E00; c < 0x4E00 + 30; ++c) {
        chinese += QChar(c);
        if (c < 0x4E00 + 20)
            named += QChar(c) + QStringLiteral(" ");
    }
    EXPECT_EQ(UnshowableQuestion(ParseTaggedText(chinese + chinese)),
              U(u"В сообщении есть символы, которые табло не покажет: ") + named +
                  U(u"…. Отправить?"));
}
