// What the rows show, line by line: pages, empty lines, word wrap, alignment, fonts, inserted
// fields, unknown codes and the line defaults. Each case plays a message and compares the
// sequence of distinct pictures with pictures drawn independently of the engine.

#include "emulator/EmulatorRow8.h"

#include <gtest/gtest.h>

#include <functional>

#include "EmulatorTestSupport.h"
#include "emulator/DateFields.h"
#include "messages/BoardText.h"
#include "messages/EffectCode.h"
#include "support/Oem.h"

using namespace ornivel;
using namespace ornivel::test;

namespace {

// A line of 8x8 text centred on the board, the odd dot (if any) in the left margin.
QString Centred(int widthDots, const QString& text) {
    const QByteArray oem = Oem(text);
    const int leftover = widthDots - 8 * int(oem.size());
    return Line(widthDots, oem, leftover - leftover / 2);
}

struct PageCase {
    const char* name;
    const char* tagged;
    int boardType;
    int widthDots;
    int rows;
    int frames;
    // The first distinct pictures, each as the text of every row (centred 8x8), or a picture.
    std::function<std::vector<QString>(int widthDots)> expected;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

// Pictures of pages given as the texts of their rows.
std::function<std::vector<QString>(int)> Pages(std::vector<std::vector<QString>> pages) {
    return [pages](int width) {
        std::vector<QString> out;
        for (const auto& page : pages) {
            QString picture;
            for (const QString& row : page)
                picture += Centred(width, row);
            out.push_back(picture);
        }
        return out;
    };
}

class Lines : public ::testing::TestWithParam<PageCase> {};

} // namespace

TEST_P(Lines, ShowTheirPagesInOrder) {
    const PageCase& c = GetParam();
    auto run = StartRun(c.tagged, c.boardType, c.widthDots, c.rows);
    const std::vector<QString> shown = Distinct(PlayFrames(*run, c.frames));
    const std::vector<QString> expected = c.expected(c.widthDots);
    ASSERT_GE(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(
    EmulatorRow8, Lines,
    ::testing::Values(
        PageCase{"ThreeLinesOnTwoRowsAlternatePages", "A\nB\nC", kTextScreen, 16, 2, 300,
                 Pages({{"", ""}, {"A", "B"}, {"C", ""}, {"A", "B"}, {"C", ""}})},
        PageCase{"EmptyLineShowsABlankRow", "A\n\nB", kTextScreen, 16, 1, 300,
                 Pages({{""}, {"A"}, {""}, {"B"}, {"A"}, {""}})},
        PageCase{"TrailingEmptyLineIsALineToo", "A\n", kTextScreen, 16, 1, 250,
                 Pages({{""}, {"A"}, {""}, {"A"}})},
        PageCase{"EmptyMessageShowsBlanks", "", kTextScreen, 16, 3, 200,
                 Pages({{"", "", ""}})},
        PageCase{"WrapBreaksAtTheLastSpaceThatFits", "AB CDE", kTextScreen, 32, 1, 200,
                 Pages({{""}, {"AB"}, {"CDE"}, {"AB"}})},
        PageCase{"SpaceAtTheBreakIsNotShown", "ABCD EF", kTextScreen, 32, 1, 200,
                 Pages({{""}, {"ABCD"}, {"EF"}, {"ABCD"}})},
        PageCase{"WordLongerThanTheLineIsCut", "ABCDEFG", kTextScreen, 32, 1, 200,
                 Pages({{""}, {"ABCD"}, {"EFG"}, {"ABCD"}})},
        PageCase{"WeekdayOnSundayIsTheSeventhName", "<T3>", kTextScreen, 96, 1, 20,
                 Pages({{""}, {QString::fromUtf8("Bocкpeceньe")}})},
        PageCase{"TimeFieldWrapsLikeText", "<T1>", kTextScreen, 16, 1, 200,
                 Pages({{""}, {"9:"}, {"05"}, {"9:"}})},
        PageCase{"SensorCodeTurnsIntoTwoBlanks", "A<MM>B", kTextScreen, 32, 1, 300,
                 Pages({{""}, {"A"}, {"B"}, {"A  B"}})},
        PageCase{"TemperatureSample", "<*C>", kTextScreen, 32, 1, 20,
                 Pages({{""}, {QStringLiteral("25") + QChar(u'°') + u'C'}})},
        PageCase{"EffectCodeEqualToCRIsNoLineBreak", "A<#0D>B\nC", kTextScreen, 32, 2, 300,
                 Pages({{"", ""}, {"A", "C"}, {"B", "C"}, {"A  B", "C"}})},
        PageCase{"LineDefaultsComeBackAtEachLine", "<F6><C0>AB\nCD", kTextScreen, 32, 1, 200,
                 [](int w) {
                     return std::vector<QString>{BlankLine(w), Line(w, "AB", 0, kGlyphs6x8, 6),
                                                 Centred(w, "CD"), Line(w, "AB", 0, kGlyphs6x8, 6)};
                 }},
        PageCase{"LeftAlignedWithCentringOff", "<C0>AB", kTextScreen, 32, 1, 20,
                 [](int w) { return std::vector<QString>{BlankLine(w), Line(w, "AB", 0)}; }},
        PageCase{"SixDotFontCentred", "<F6>ABC", kTextScreen, 32, 1, 20,
                 [](int w) {
                     return std::vector<QString>{BlankLine(w), Line(w, "ABC", 7, kGlyphs6x8, 6)};
                 }},
        PageCase{"OddLeftoverGoesToTheLeftMargin", "<FV1>A", kTextScreen, 128, 1, 20,
                 [](int w) {
                     return std::vector<QString>{BlankLine(w),
                                                 Line(w, "A", 60, kGlyphsVertical1, 9)};
                 }},
        PageCase{"VerticalFontsLeaveABlankColumnBeforeEachGlyph", "<C0><FV2>AB", kTextScreen,
                 32, 1, 20,
                 [](int w) {
                     return std::vector<QString>{BlankLine(w),
                                                 Line(w, "AB", 0, kGlyphsVertical2, 9)};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EmulatorRow8, VerticalGlyphsStartAfterADarkColumn) {
    auto run = StartRun("<C0><FV1>AB", kTextScreen, 32);
    PlayFrames(*run, 10);
    const LedPicture p = run->Picture();
    bool lit = false;
    for (int r = 0; r < 8; ++r) {
        EXPECT_FALSE(p.At(r, 0));
        EXPECT_FALSE(p.At(r, 9));
        for (int c = 1; c < 9; ++c)
            lit = lit || p.At(r, c);
    }
    EXPECT_TRUE(lit);
}

TEST(EmulatorRow8, UnknownCodesAreNeutralisedInTheSharedMessage) {
    auto run = StartRun("A<MM>B<RH>", kRunningString, 32);
    const QByteArray before = run->Message();
    EXPECT_EQ(before, QByteArray("A\xFF\xC9"
                                 "B\xFF\xCB",
                                 6));
    PlayFrames(*run, 200);
    EXPECT_EQ(run->Message(), QByteArray("A  B  "));
}

// Line defaults: whatever a line set, the next one starts in the 8x8 font at the speed of <V2>,
// centred, with the board type's effect and auto-pause.
TEST(EmulatorRow8, EachLineStartsWithTheLineDefaults) {
    struct Case {
        int type;
        int effect;
        int pause;
    };
    for (const Case c :
         {Case{kRunningString, 0, 10}, Case{kTextScreen, Code(EffectCode::Appear0), 5}}) {
        auto run = StartRun("<V5><F6><C0><d3><P0>AB", c.type, 32);
        const EmulatorRow8& row = run->Row(0);
        // Once the first line is under way it has what it set...
        PlayFrames(*run, 3);
        EXPECT_EQ(row.Speed(), 4);
        EXPECT_EQ(row.Pitch(), 6);
        EXPECT_FALSE(row.Centring());
        EXPECT_EQ(row.PauseValue(), 0);
        // ...and "Сброс" brings the defaults back, as every new line does.
        run->Reset();
        EXPECT_EQ(row.Speed(), 1);
        EXPECT_EQ(row.Pitch(), 8);
        EXPECT_EQ(row.MaxChars(), 4);
        EXPECT_TRUE(row.Centring());
        EXPECT_EQ(row.Effect(), c.effect);
        EXPECT_EQ(row.PauseValue(), c.pause);
        // The next pass of the message sets them again.
        PlayFrames(*run, 400);
        EXPECT_EQ(row.Pitch(), 6);
    }
}

// "Сброс" while the first part of a wrapped line is on screen: the part that waited behind it
// goes with the emptied buffer, and the line goes on from the message in the default font.
TEST(EmulatorRow8, ResetDropsWhatWaitedBehindAWrappedLine) {
    auto run = StartRun("<F6>ABCDEF", kTextScreen, 16);
    const std::vector<QString> before = Distinct(PlayFrames(*run, 10));
    ASSERT_EQ(before.back(), Line(16, "AB", 2, kGlyphs6x8, 6));
    run->Reset();
    const std::vector<QString> after = Distinct(PlayFrames(*run, 200));
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], BlankLine(16));
    EXPECT_EQ(after[1], Line(16, "DE", 0));
    EXPECT_EQ(after[2], Line(16, "F", 4));
}
