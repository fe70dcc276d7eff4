/*
 * Checks the text form of messages, in which effects are written as tags in angle brackets. One
 * table parses input and compares its length and its canonical spelling, then parses that spelling
 * again and expects the same message. The other feeds malformed input and checks the position that
 * the exception reports. A last test takes all 256 effect codes through both directions.
 */
#include "messages/TaggedText.h"

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// length counts message characters, not bytes: a tag, a "<<" and a CRLF are one each. "a<<b>c"
// therefore has length 5.
struct ParseCase {
    const char* name;
    const char* input;
    const char* canonical; // ToTaggedText of the parsed message
    std::size_t length;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

// Line and column start at 1, and for a bad tag they point at its "<".
struct ErrorCase {
    const char* name;
    QByteArray input;
    int line;
    int column;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorCases : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

TEST_P(ParseCases, ParsesAndWritesBack) {
    const auto& c = GetParam();
    const Message m = ParseTaggedText(QByteArray(c.input));
    EXPECT_EQ(m.size(), c.length);
    EXPECT_EQ(ToTaggedText(m), QString::fromUtf8(c.canonical));
    // The canonical spelling may differ from the input, as <V1> does from <#b1>, but must mean the
    // same message.
    EXPECT_EQ(ParseTaggedText(ToTaggedText(m)), m);
}

INSTANTIATE_TEST_SUITE_P(
    TaggedText, ParseCases,
    ::testing::Values(ParseCase{"Plain", "AB", "AB", 2},
                      ParseCase{"PaletteTags", "<V1><d10><P0><*C><S1><mR><MM>",
                                "<V1><d10><P0><*C><S1><mR><MM>", 7},
                      ParseCase{"HexCodeUsesTagWhenThereIsOne", "<#b1><#B7>", "<V1><#B7>", 2},
                      ParseCase{"LiteralAngle", "a<<b>c", "a<<b>c", 5},
                      ParseCase{"LoneCloseIsPlain", ">", ">", 1},
                      ParseCase{"CrLfAndLfAreOneBreakEach", "a\r\nb\nc\rd", "a\nb\nc\nd", 7},
                      ParseCase{"TrailingBreakKept", "a\n", "a\n", 2},
                      ParseCase{"Cyrillic", "Привет", "Привет", 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ErrorCases, NamesLineAndColumn) {
    const auto& c = GetParam();
    // EXPECT_THROW would check the type but not give access to the position, hence the explicit
    // try.
    try {
        ParseTaggedText(c.input);
        FAIL() << "no error for " << c.input.constData();
    } catch (const TaggedTextError& e) {
        EXPECT_EQ(e.Line(), c.line);
        EXPECT_EQ(e.Column(), c.column);
    }
}

// "Жж<Q>" reports column 3 although its "<" is the fifth byte.
INSTANTIATE_TEST_SUITE_P(
    TaggedText, ErrorCases,
    ::testing::Values(
        ErrorCase{"UnknownTag", "ab<X9>", 1, 3}, ErrorCase{"CaseMatters", "<v1>", 1, 1},
        ErrorCase{"OnSecondLine", "x\r\nyz<d99>", 2, 3},
        ErrorCase{"ColumnCountsCharactersNotBytes", "Жж<Q>", 1, 3},
        ErrorCase{"Unclosed", "a<V1", 1, 2}, ErrorCase{"UnclosedBeforeNewline", "<V1\n>", 1, 1},
        ErrorCase{"HexTooShort", "<#B>", 1, 1}, ErrorCase{"HexNotHex", "<#G1>", 1, 1},
        ErrorCase{"EmptyTag", "<>", 1, 1}, ErrorCase{"BadUtf8", QByteArray("ok\nab\xff"), 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaggedText, EveryCodeRoundTrips) {
    Message m;
    // Codes that have no tag of their own must survive through the hexadecimal form.
    for (int code = 0; code < 256; ++code)
        m.push_back(MessageChar::Effect(std::uint8_t(code)));
    EXPECT_EQ(ParseTaggedText(ToTaggedText(m)), m);
}
