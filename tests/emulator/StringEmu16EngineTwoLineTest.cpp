#include <gtest/gtest.h>

#include "Emu16Fixture.h"

using namespace ornivel;
using namespace ornivel::test;

namespace {

constexpr int kUpperTop = 0, kUpperBottom = 7, kLowerTop = 8, kLowerBottom = 15;

} // namespace

TEST(Emu16TwoLine, BothSectionsScrollInTheirHalvesAndStartAgainWithoutClearing) {
    EngineDriver d(QStringLiteral("<S1>UP<S2>DOWN"));
    d.Run(3); // the first tick reads <S1>, the second switches to two lines
    ASSERT_TRUE(d.Engine().TwoLine());
    // Each line counts down from 2 again, then scrolls one column per frame: UP takes 16
    // frames and ends at <S2>, DOWN takes 32 and ends at the end of the message.
    d.Run(34);
    EXPECT_EQ(d.LitSpan(kUpperTop, kUpperBottom), std::make_pair(112, 126));
    EXPECT_EQ(d.LitSpan(kLowerTop, kLowerBottom), std::make_pair(96, 126));
    EXPECT_EQ(d.Row(kUpperTop).substr(112), "##......##......");
    // Both were done, so the section began again; the old texts move on as the new come in.
    EXPECT_TRUE(d.Engine().TwoLine());
    d.Run(1);
    EXPECT_EQ(d.LitSpan(kUpperTop, kUpperBottom), std::make_pair(111, 127));
    EXPECT_EQ(d.LitSpan(kLowerTop, kLowerBottom), std::make_pair(95, 127));
}

TEST(Emu16TwoLine, OneLineCodeReturnsToOneLineFromTheTextAfterIt) {
    EngineDriver d(QStringLiteral("<S1>A<S2>B<S0>CC"), 64);
    ASSERT_GT(d.RunUntil([&] { return d.Engine().TwoLine(); }), 0);
    // The frame after the one that finished both lines returns to one line, clears its picture
    // and reads on after <S0>: C enters in the 16-dot font.
    ASSERT_GT(d.RunUntil([&] { return !d.Engine().TwoLine(); }), 0);
    EXPECT_EQ(d.Engine().OneLine().MsgPos(), 9); // just after <S0> and the C read
    EXPECT_EQ(d.LitSpan(), std::make_pair(63, 63));
    EXPECT_EQ(d.Row(8), std::string(63, '.') + "#");
}

TEST(Emu16TwoLine, FontsOfALine) {
    // <FV1> draws with the 8x8 glyphs; <F6> with the 6x8 glyphs one row lower, row 0 dark.
    EngineDriver plain(QStringLiteral("<S1>AB<S2>CCCC"));
    EngineDriver vertical(QStringLiteral("<S1><FV1>AB<S2>CCCC"));
    EngineDriver narrow(QStringLiteral("<S1><F6><C0><d0>A<S2>CCCC"), 16);
    plain.Run(30);
    vertical.Run(30);
    EXPECT_EQ(vertical.Shown(), plain.Shown());
    EXPECT_EQ(plain.Row(1).substr(112), "#######.#######.");
    narrow.Run(8); // <S1>, the switch, two frames of counting, the codes, the build, <d0>
    EXPECT_EQ(narrow.Row(0), std::string(16, '.'));
    for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(narrow.Row(r), "#####..........."); // 0x3E in a 6-dot glyph
}

TEST(Emu16TwoLine, ALowerLinePausesWhileTheUpperLineScrolls) {
    EngineDriver d(QStringLiteral("<S2><d0>LOW<P3><S1>") + QString(40, u'u'));
    ASSERT_GT(d.RunUntil([&] { return d.LitSpan(kLowerTop, kLowerBottom).first >= 0; }), 0);
    const auto lower = d.LitSpan(kLowerTop, kLowerBottom);
    EXPECT_EQ(lower, std::make_pair(52, 74)); // LOW centred: 24 columns
    auto upper = d.LitSpan(kUpperTop, kUpperBottom);
    int frames = 0;
    int upperMoves = 0;
    while (d.Engine().LowerLine().LineDone() != Emu16Line::Done::Done && frames < 1000) {
        d.Frame();
        ++frames;
        EXPECT_EQ(d.LitSpan(kLowerTop, kLowerBottom), lower);
        upperMoves += d.LitSpan(kUpperTop, kUpperBottom) != upper;
        upper = d.LitSpan(kUpperTop, kUpperBottom);
    }
    // The tick that takes <P3>, its 240 ticks, the end of the pause phase, then done.
    EXPECT_EQ(frames, 243);
    EXPECT_GE(upperMoves, 8); // the upper line scrolled on meanwhile
}

TEST(Emu16TwoLine, EachHalfBlinksOnItsOwn) {
    EngineDriver d(QStringLiteral("<S1><d0>A<BL><S2>") + QString(20, u'b'));
    ASSERT_GT(d.RunUntil([&] { return d.Engine().BlinkOfRow(0) == BlinkState::Dark; }), 0);
    EXPECT_EQ(d.LitSpan(kUpperTop, kUpperBottom), std::make_pair(-1, -1));
    EXPECT_EQ(d.Engine().BlinkOfRow(kLowerTop), BlinkState::Steady);
    EXPECT_NE(d.LitSpan(kLowerTop, kLowerBottom), std::make_pair(-1, -1));
}

TEST(Emu16TwoLine, ASectionWithOneLineLeavesTheOtherHalfAsItWas) {
    EngineDriver d(QStringLiteral("<S1>A<S2>BB<S1>CC"), 32);
    // First section: A above, BB below. Second section (from byte 9): CC above only.
    const StringEmu16Engine& e = d.Engine();
    ASSERT_GT(d.RunUntil([&] { return e.SectionStart() == 9; }), 0);
    const auto lower = d.LitSpan(kLowerTop, kLowerBottom);
    EXPECT_EQ(lower, std::make_pair(16, 30));
    EXPECT_EQ(e.LowerLine().LineDone(), Emu16Line::Done::Done);
    const auto bothDone = [&] {
        return e.UpperLine().LineDone() == Emu16Line::Done::Done &&
               e.LowerLine().LineDone() == Emu16Line::Done::Done;
    };
    ASSERT_GT(d.RunUntil(bothDone), 0); // the last frame of the second section
    EXPECT_EQ(d.LitSpan(kLowerTop, kLowerBottom), lower);
    EXPECT_EQ(d.LitSpan(kUpperTop, kUpperBottom), std::make_pair(8, 30)); // A, C, C
    d.Run(1);
    EXPECT_EQ(e.SectionStart(), 2); // the message again
}
