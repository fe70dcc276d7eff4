#include <gtest/gtest.h>

#include "Emu16Fixture.h"
#include "messages/CodePage.h"

using namespace ornivel;
using namespace ornivel::test;

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(std::uint8_t(b));
    return v;
}

Message Repeat(MessageChar c, int n) {
    return Message(std::size_t(n), c);
}

} // namespace

TEST(Emu16Capture, BytesOfTheEditorWalk) {
    const MessageChar br = MessageChar::Plain(kParagraphBreak);
    struct Case {
        const char* name;
        Message message;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}, Bytes({0, 0})},
        {"text and effect", ParseTaggedText(QStringLiteral("A<V1>я")),
         Bytes({'A', 0x1F, 0xB1, 0xEF, 0, 0})},
        {"0x80 and 0x88",
         {MessageChar::Plain(codepage::AnsiToUnicode(0x80)),
          MessageChar::Plain(codepage::AnsiToUnicode(0x88))},
         Bytes({0x0E, 0x0E, 0, 0})},
        // A break is 0x0D in place; every two breaks add CR LF after the text.
        {"one break",
         {MessageChar::Plain('A'), br, MessageChar::Plain('B')},
         Bytes({'A', 0x0D, 'B', 0, 0})},
        {"two breaks",
         {MessageChar::Plain('A'), br, br},
         Bytes({'A', 0x0D, 0x0D, 0x0D, 0x0A, 0, 0})},
        {"three breaks", {br, br, br}, Bytes({0x0D, 0x0D, 0x0D, 0x0D, 0x0A, 0, 0})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringEmu16Engine::CaptureMessage(c.message), c.bytes) << c.name;
}

TEST(Emu16Capture, LimitsToWholeSymbolsWithinTheBuffer) {
    const int limit = StringEmu16Engine::kMessageLimit;
    struct Case {
        const char* name;
        Message message;
        std::size_t bytesBeforeNuls;
    };
    const Case cases[] = {
        {"text past the limit", Repeat(MessageChar::Plain('A'), limit + 10), std::size_t(limit)},
        // Effects take two bytes each; an effect that would be cut in half is left out.
        {"effects", Repeat(MessageChar::Effect(177), limit), std::size_t(limit)},
        {"odd start",
         [] {
             Message m{MessageChar::Plain('A')};
             const Message e = Repeat(MessageChar::Effect(177), 9000);
             m.insert(m.end(), e.begin(), e.end());
             return m;
         }(),
         std::size_t(limit - 1)},
        // Breaks count twice in the editor's length: 9000 breaks fill the positions.
        {"breaks", Repeat(MessageChar::Plain(kParagraphBreak), 9000),
         std::size_t(9000 + (limit - 9000) / 2 * 2)},
    };
    for (const Case& c : cases) {
        const auto bytes = StringEmu16Engine::CaptureMessage(c.message);
        ASSERT_EQ(bytes.size(), c.bytesBeforeNuls + 2) << c.name;
        EXPECT_EQ(bytes[bytes.size() - 1], 0) << c.name;
        EXPECT_EQ(bytes[bytes.size() - 2], 0) << c.name;
    }
}

TEST(Emu16Engine, EmptyMessagePlaysTheTestText) {
    EngineDriver d(QString{});
    std::vector<std::uint8_t> expected;
    for (QChar c : QStringLiteral(" Проверка исправности табло"))
        expected.push_back(codepage::UnicodeToOem(c.unicode()));
    expected.resize(50, ' ');
    const auto& bytes = d.Engine().MessageBytes();
    ASSERT_GE(bytes.size(), 50u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 50), expected);
    // No tick on the first frame, then the 16 columns of the leading space, then Cyrillic Pe.
    EXPECT_EQ(d.RunUntil([&] { return !d.Dark(); }), 1 + 16 + 1);
}

// <S0> at the very end resets the engine where nothing is left to read: the board puts its
// test text in place of the message.
TEST(Emu16Engine, AMessageEndingInOneLineCodeGivesWayToTheTestText) {
    EngineDriver d(QStringLiteral("AB<S0>"), 32);
    EXPECT_EQ(d.Engine().MessageBytes().size(), 6u);
    d.Run(200);
    const auto& bytes = d.Engine().MessageBytes();
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(bytes[1], codepage::UnicodeToOem(u'П'));
}

TEST(Emu16Engine, ScrollsOneColumnPerFrameAndRepeatsWithoutAGap) {
    EngineDriver d(QStringLiteral("AB"), 32);
    d.Run(1);
    EXPECT_TRUE(d.Dark());
    d.Run(1); // the first tick feeds the leftmost column of A
    EXPECT_EQ(d.Row(1), std::string(31, '.') + "#");
    d.Run(31); // A and B fill the board; a letter's top marker is its two leftmost dots
    EXPECT_EQ(d.Row(0), "##" + std::string(14, '.') + "##" + std::string(14, '.'));
    EXPECT_EQ(d.Row(1), std::string(15, '#') + "." + std::string(15, '#') + ".");
    // The end of the message and the restart take a tick each and feed nothing; then A again.
    d.Run(2);
    EXPECT_EQ(d.Row(1), std::string(15, '#') + "." + std::string(15, '#') + ".");
    d.Run(1);
    EXPECT_EQ(d.Row(1), std::string(14, '#') + "." + std::string(15, '#') + ".#");
}

TEST(Emu16Engine, InstantLineOnTheThirdTick) {
    struct Case {
        const char* text;
        std::pair<int, int> span; // lit columns
    };
    const Case cases[] = {
        {"<d0>ABC", {40, 86}},    // 48 columns centred in 128: 40 left, 40 right
        {"<C0><d0>ABC", {0, 46}}, // left-aligned; each letter's last column is dark
        {"<d0> ABC", {40, 86}},   // one leading space is skipped
        {"<d0>AB", {48, 78}},      {"<F12><d0>AB", {52, 74}}, // 24 columns: 52 left, 52 right
        {"<FU1><d0>iA", {54, 72}}, // 4 + 16 = 20 columns, 54 on each side
    };
    for (const Case& c : cases) {
        EngineDriver d(QString::fromUtf8(c.text));
        d.Run(3);
        EXPECT_TRUE(d.Dark()) << c.text;
        d.Run(1);
        EXPECT_EQ(d.LitSpan(), c.span) << c.text;
    }
}

TEST(Emu16Engine, CentredLinesBreakBeforeTheWordThatDoesNotFit) {
    EngineDriver d(QStringLiteral("<d0>AB CDE"), 64);
    d.Run(4);
    EXPECT_EQ(d.LitSpan(), std::make_pair(16, 46)); // "AB" centred; its space went to the next
    EXPECT_EQ(d.Engine().OneLine().GlyphWidths(), Bytes({16, 16}));
    EXPECT_EQ(d.RunUntil([&] { return d.LitSpan().first != 16; }), 3);
    EXPECT_EQ(d.LitSpan(), std::make_pair(8, 54)); // "CDE", the leading space skipped
}

TEST(Emu16Engine, LeftAlignedLineLosesTheCharacterThatDoesNotFit) {
    // 'i' is 4 dots wide in the proportional font, 'W' 16 (its width byte 20 counts as 16).
    EngineDriver d(QStringLiteral("<C0><FU1><d0>AAAiWB"), 64);
    d.Run(4);
    EXPECT_EQ(d.LitSpan(), std::make_pair(0, 50));
    EXPECT_EQ(d.Engine().OneLine().GlyphWidths(), Bytes({16, 16, 16, 4}));
    EXPECT_EQ(d.Engine().OneLine().ColumnsFed(), 64);
    d.RunUntil([&] { return d.LitSpan().second != 50; });
    // The next line is "B" and three whole blank fillers: W is gone.
    EXPECT_EQ(d.LitSpan(), std::make_pair(0, 14));
    EXPECT_EQ(d.Engine().OneLine().GlyphWidths(), Bytes({16, 16, 16, 16}));
}

TEST(Emu16Engine, MeasuringALineKeepsItsFont) {
    EngineDriver d(QStringLiteral("<d0>AB<F12>CD"));
    d.Run(4);
    EXPECT_EQ(d.Engine().OneLine().GlyphWidths(), Bytes({16, 16, 12, 12}));
    EXPECT_EQ(d.LitSpan().first, 36); // 56 columns of text, 72 left over
}

TEST(Emu16Engine, TwelveDotGlyphsShowTheirLowTwelveBits) {
    EngineDriver d(QStringLiteral("<C0><F12><d0>12A"), 48);
    d.Run(4);
    EXPECT_EQ(d.Row(5), std::string(12, '#') + std::string(12, '.') + std::string(11, '#') +
                            std::string(13, '.'));
}

TEST(Emu16Engine, PausesAndAutoPause) {
    // Each line is one letter wider than the last, so each shows a new picture.
    EngineDriver d(QStringLiteral("<d0>A<P2><d0>BB<d0>CCC<P0><d0>DDDD"));
    std::vector<int> shownAt;
    std::pair<int, int> span = d.LitSpan();
    for (int i = 0; i < 400 && shownAt.size() < 4; ++i) {
        d.Frame();
        if (d.LitSpan() != span) {
            span = d.LitSpan();
            shownAt.push_back(d.Frames());
        }
    }
    ASSERT_EQ(shownAt.size(), 4u);
    EXPECT_EQ(shownAt[0], 4);
    // 80 pause ticks, the tick that takes the pause, the one that ends the phase, the build and
    // the instant step.
    EXPECT_EQ(shownAt[1] - shownAt[0], 84);
    EXPECT_EQ(shownAt[2] - shownAt[1], 84); // no pause code: the previous line's pause again
    EXPECT_EQ(shownAt[3] - shownAt[2], 3);  // <P0>: no pause
}

TEST(Emu16Engine, BlinkingGoesDarkThenLitForTwentyFramesEach) {
    struct Case {
        const char* text;
        bool inverse;
    };
    for (const Case& c : {Case{"<d0>A<BL><d0>BB", false}, Case{"<d0>A<BI><d0>BB", true}}) {
        EngineDriver d(QString::fromUtf8(c.text));
        d.Run(4);
        const std::vector<std::uint8_t> line = d.Shown();
        d.Run(1);
        int changed = 0;
        while (d.Shown() != line && changed < 100) {
            if (c.inverse) {
                for (std::size_t i = 0; i < line.size(); ++i)
                    ASSERT_NE(d.Shown()[i], line[i]) << c.text;
            } else {
                ASSERT_TRUE(d.Dark()) << c.text;
            }
            ++changed;
            d.Run(1);
        }
        EXPECT_EQ(changed, 20) << c.text;
        int lit = 0;
        while (d.Shown() == line && lit < 100) {
            ++lit;
            d.Run(1);
        }
        EXPECT_GE(lit, 20) << c.text;
    }
}

TEST(Emu16Engine, SensorCodesWithoutTextShowNothing) {
    EngineDriver plain(QStringLiteral("<d0>AB"));
    EngineDriver sensors(QStringLiteral("<d0>A<RH><mR>B"));
    plain.Run(4);
    sensors.Run(4);
    EXPECT_EQ(sensors.Shown(), plain.Shown());
}

TEST(Emu16Engine, PlaceholderTextReadsLikeMessageText) {
    // At 9:05 <T1> is " 9:05": on a left-aligned line its leading space is skipped.
    EngineDriver d(QStringLiteral("<C0><d0><T1>"), 128, QDateTime(QDate(2026, 3, 1), QTime(9, 5)));
    d.Run(4);
    EXPECT_EQ(d.Engine().OneLine().GlyphWidths(), Bytes({16, 16, 16, 16, 16, 16, 16, 16}));
    EXPECT_EQ(d.LitSpan(), std::make_pair(0, 62));
}

TEST(Emu16Engine, EffectCodeZeroEndsTheMessageWithoutHanging) {
    // The code 0 at the end is followed only by the closing NULs.
    EngineDriver d(QStringLiteral("A<#00>"), 32);
    d.Run(18); // A's 16 columns, then the code and the end in one tick
    EXPECT_EQ(d.Engine().OneLine().MsgPos(), 3); // at the second closing NUL
    d.Run(2);                                    // the restart, then A again
    EXPECT_EQ(d.Engine().OneLine().MsgPos(), 1);
}

TEST(Emu16Engine, ResetStartsFromTheBeginningWithAClearBoard) {
    EngineDriver d(QStringLiteral("<V3>ABCDEF"), 64);
    d.Run(100);
    ASSERT_FALSE(d.Dark());
    d.Engine().Reset();
    d.Engine().RenderShown(const_cast<std::vector<std::uint8_t>&>(d.Shown()));
    EXPECT_TRUE(d.Dark());
    EXPECT_EQ(d.Engine().OneLine().MsgPos(), 0);
    EXPECT_EQ(d.Engine().OneLine().Speed(), 1);
}

TEST(Emu16Placeholders, TextsFromTheClock) {
    const auto oem = [](const QString& s) {
        std::vector<std::uint8_t> v;
        for (QChar c : s)
            v.push_back(codepage::UnicodeToOem(c.unicode()));
        return v;
    };
    struct Case {
        int code;
        QDateTime at;
        std::vector<std::uint8_t> text;
    };
    const QDateTime sunday(QDate(2026, 3, 1), QTime(9, 5));
    const Case cases[] = {
        {193, sunday, oem(QStringLiteral(" 9:05"))},
        {193, QDateTime(QDate(2026, 3, 1), QTime(23, 59)), oem(QStringLiteral("23:59"))},
        {193, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), oem(QStringLiteral(" 0:00"))},
        {194, sunday, Bytes({' ', '1', 0x10, 0xAC, 0xA0, 0xE0, 0xE2, 0xA0})}, // " 1", марта
        {194, QDateTime(QDate(2026, 12, 31), QTime(9, 5)),
         [&] {
             auto v = Bytes({'3', '1', 0x10});
             const auto name = oem(QStringLiteral("декабря"));
             v.insert(v.end(), name.begin(), name.end());
             return v;
         }()},
        {195, sunday, oem(QStringLiteral("воскресенье"))},
        {195, QDateTime(QDate(2026, 2, 28), QTime(9, 5)), oem(QStringLiteral("суббота"))},
        {195, QDateTime(QDate(2026, 3, 2), QTime(9, 5)), oem(QStringLiteral("понедельник"))},
        {196, sunday, oem(QStringLiteral("2026"))},
        {196, QDateTime(QDate(2085, 1, 1), QTime(0, 0)), oem(QStringLiteral("2005"))}, // 3-bit tens
        {200, sunday, Bytes({'+', 'X', 'X', 0x0C, 0x91})},
        {201, sunday, oem(QStringLiteral("XXX "))},
        {203, sunday, {}}, // <RH>
        {204, sunday, {}}, // <mR>
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceholderBytes(std::uint8_t(c.code), c.at), c.text)
            << c.code << " " << c.at.toString(Qt::ISODate).toStdString();
}
