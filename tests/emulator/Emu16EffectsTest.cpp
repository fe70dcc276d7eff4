#include <gtest/gtest.h>

#include <algorithm>

#include "Emu16Fixture.h"

using namespace ornivel;
using namespace ornivel::test;

namespace {

// An effect run straight on two images: old picture in front, new one behind.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t> front;
    std::vector<std::uint8_t> back;
    std::vector<std::uint8_t> widths;
    int columnsFed = 0;
    LetterProgress progress;

    Canvas(int w, int h)
        : width(w)
        , height(h)
        , front(std::size_t(w * h))
        , back(std::size_t(w * h)) {}
    std::uint8_t& F(int r, int c) { return front[std::size_t(r * width + c)]; }
    std::uint8_t& B(int r, int c) { return back[std::size_t(r * width + c)]; }
    std::string Row(int r) {
        std::string s;
        for (int c = 0; c < width; ++c)
            s += F(r, c) ? '#' : '.';
        return s;
    }
    EffectOutcome Step(std::uint8_t effect, int step) {
        return RunEffectStep(effect, step, EffectCanvas{front.data(), back.data(), width, height},
                             LetterLine{&widths, columnsFed}, progress);
    }
    // Runs the effect to its end; returns the number of steps.
    int RunAll(std::uint8_t effect) {
        int step = 0;
        for (int n = 1; n < 100000; ++n) {
            const EffectOutcome r = Step(effect, step);
            if (r.finished)
                return n;
            step = r.nextStep;
        }
        return -1;
    }
};

// Old picture: every dot of the left half lit; new picture: a letter-like pattern.
Canvas OldAndNew(int w, int h) {
    Canvas cv(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            cv.F(r, c) = c < w / 2;
            cv.B(r, c) = (r + 2 * c) % 5 == 0;
        }
    return cv;
}

} // namespace

TEST(Emu16Effects, FixedEffectsTakeTheirStepsAndEndOnTheNewPicture) {
    struct Case {
        int effect;
        int width;
        int height;
        int steps;
    };
    const Case cases[] = {
        {104, 128, 16, 1},
        {105, 128, 16, 16},
        {106, 128, 16, 16},
        {107, 128, 16, 16},
        {108, 128, 16, 16},
        {109, 128, 16, 16},
        {110, 128, 16, 64},
        {111, 128, 16, 64},
        {112, 128, 16, 64},
        {113, 128, 16, 64},
        {114, 128, 16, 64},
        {115, 128, 16, 64},
        {116, 128, 16, 16},
        {117, 128, 16, 16},
        {124, 128, 16, 128},
        {125, 128, 16, 128},
        // One line of two-line mode.
        {105, 128, 8, 8},
        {108, 128, 8, 8},
        {109, 128, 8, 8},
        {111, 128, 8, 64},
        {116, 128, 8, 8},
        {117, 128, 8, 8},
        {124, 128, 8, 128},
        // Widths that are not multiples of 16: the right curtain is the wider by one.
        {109, 40, 16, 16},
        {110, 33, 16, 17},
        {111, 33, 16, 17},
        {112, 33, 8, 17},
        {113, 33, 16, 17},
        {114, 33, 16, 17},
        {115, 33, 16, 17},
        {111, 120, 16, 60},
    };
    for (const Case& c : cases) {
        Canvas cv = OldAndNew(c.width, c.height);
        EXPECT_EQ(FixedEffectSteps(std::uint8_t(c.effect), c.width, c.height), c.steps) << c.effect;
        EXPECT_EQ(cv.RunAll(std::uint8_t(c.effect)), c.steps) << c.effect << " w " << c.width;
        EXPECT_EQ(cv.front, cv.back) << c.effect << " w " << c.width << " h " << c.height;
    }
}

TEST(Emu16Effects, IntermediatePicturesOfFixedEffects) {
    // Old picture all lit, new picture all dark: what is dark has been reached by the effect.
    struct Case {
        int effect;
        int steps; // steps run
        int height;
        std::vector<std::string> rows; // rows 0.. of the front image, width 16
    };
    const std::string lit(16, '#'), dark(16, '.');
    const Case cases[] = {
        // From below, replacing: the bottom two rows are new after two steps.
        {105,
         2,
         16,
         {lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, dark, dark}},
        // Curtains to the centre: two columns in from each edge.
        {114, 2, 8, std::vector<std::string>(8, "..############..")},
        // Curtains from the centre.
        {115, 2, 8, std::vector<std::string>(8, "######....######")},
        // Horizontal curtains: rows 0 and 15 at steps 0 and 1, rows 1 and 14 at step 2.
        {116,
         3,
         16,
         {dark, dark, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, lit, dark, dark}},
        {117,
         1,
         16,
         {lit, lit, lit, lit, lit, lit, lit, dark, dark, lit, lit, lit, lit, lit, lit, lit}},
        // Dot by dot, one step: row 0 takes column 0 and row 15 column 8, row 2 column 1 ...
        {109,
         1,
         16,
         {".###############", "###############.", "#.##############", "##############.#",
          "##.#############", "#############.##", "###.############", "############.###",
          "####.###########", "###########.####", "#####.##########", "##########.#####",
          "######.#########", "#########.######", "#######.########", "########.#######"}},
        // The 8-row variant: rows 0, 2, 4, 6, 7, 5, 3, 1 take columns 0..7 of each block.
        {109,
         1,
         8,
         {".#######.#######", "#######.#######.", "#.#######.######", "######.#######.#",
          "##.#######.#####", "#####.#######.##", "###.#######.####", "####.#######.###"}},
    };
    for (const Case& c : cases) {
        Canvas cv(16, c.height);
        std::fill(cv.front.begin(), cv.front.end(), 1);
        for (int k = 0; k < c.steps; ++k)
            cv.Step(std::uint8_t(c.effect), k);
        for (int r = 0; r < c.height; ++r)
            EXPECT_EQ(cv.Row(r), c.rows[std::size_t(r)]) << c.effect << " row " << r;
    }
}

TEST(Emu16Effects, PushingCurtainsSqueezeTheOldPictureIntoTheCentre) {
    Canvas cv(16, 1); // old: a dot near each edge; new: dark
    for (int c = 0; c < 16; ++c)
        cv.F(0, c) = c == 1 || c == 14;
    cv.Step(111, 0);
    EXPECT_EQ(cv.Row(0), "..#..........#..");
    cv.Step(111, 1);
    EXPECT_EQ(cv.Row(0), "...#........#...");
    // From the centre, pushing: the old picture moves out at the edges.
    cv = Canvas(16, 1);
    for (int c = 0; c < 16; ++c)
        cv.F(0, c) = c == 2 || c == 13;
    cv.Step(113, 0);
    EXPECT_EQ(cv.Row(0), ".#............#.");
}

TEST(Emu16Effects, LettersFromTheRightArriveOneByOne) {
    Canvas cv(32, 16);
    cv.widths = {4, 4};
    cv.columnsFed = 16; // letters at columns 16..19 and 20..23, then 8 blank columns
    std::fill(cv.front.begin(), cv.front.end(), 1);
    for (int r = 0; r < 16; ++r)
        for (int c = 16; c < 24; ++c)
            cv.B(r, c) = 1;
    EffectOutcome r = cv.Step(118, 0); // clears, then the first column enters at the right
    EXPECT_EQ(cv.Row(5), std::string(31, '.') + "#");
    for (int k = 1; k < 15; ++k)
        r = cv.Step(118, r.nextStep);
    EXPECT_EQ(cv.Row(5), std::string(17, '.') + "####" + std::string(11, '.'));
    r = cv.Step(118, r.nextStep); // the first letter reaches its place
    EXPECT_EQ(cv.Row(5), std::string(16, '.') + "####" + std::string(12, '.'));
    r = cv.Step(118, r.nextStep); // the second starts at the right edge
    EXPECT_EQ(cv.Row(5), std::string(16, '.') + "####" + std::string(11, '.') + "#");
    EXPECT_FALSE(r.finished);
    int steps = 17;
    while (!r.finished) {
        r = cv.Step(118, r.nextStep);
        ++steps;
    }
    EXPECT_EQ(steps, 16 + 12);
    EXPECT_EQ(cv.front, cv.back);
}

TEST(Emu16Effects, RubberBandDrawsOutHalfTheLetterFirst) {
    // A 12-dot letter at columns 4..15 of a board 32 wide: columns 0..5 travel first.
    Canvas cv(32, 1);
    cv.widths = {12};
    cv.columnsFed = 28;
    const std::string letter = "#.##..#.#..#";
    for (int c = 0; c < 12; ++c)
        cv.B(0, 4 + c) = letter[std::size_t(c)] == '#';
    EffectOutcome r{false, 0};
    for (int k = 0; k < 28; ++k)
        r = cv.Step(119, r.nextStep);
    // The first six columns are in place; the sixth is drawn out to the right edge.
    EXPECT_EQ(cv.Row(0), "....#.##.." + std::string(22, '.'));
    cv = Canvas(32, 1);
    cv.widths = {12};
    cv.columnsFed = 28;
    const std::string banded = "#.##.##########";
    for (int c = 0; c < 12; ++c)
        cv.B(0, 4 + c) = banded[std::size_t(c)] == '#';
    r = {false, 0};
    for (int k = 0; k < 28; ++k)
        r = cv.Step(119, r.nextStep);
    EXPECT_EQ(cv.Row(0), "....#.##.#######################");
    int steps = 28;
    while (!r.finished) {
        r = cv.Step(119, r.nextStep);
        ++steps;
    }
    EXPECT_EQ(steps, 28 + 22); // then the other six columns travel 22 columns, clearing
    EXPECT_EQ(cv.front, cv.back);
}

TEST(Emu16Effects, LettersFromAboveAndBelowAndTheTypewriter) {
    struct Case {
        int effect;
        int height;
        int stepsPerLetter;
    };
    for (const Case& c : {Case{120, 16, 16}, Case{121, 16, 16}, Case{122, 16, 16},
                          Case{123, 16, 12}, Case{120, 8, 8}, Case{122, 8, 8}, Case{123, 8, 4}}) {
        Canvas cv(16, c.height);
        cv.widths = {5, 5, 6};
        cv.columnsFed = 16;
        for (int r = 0; r < c.height; ++r)
            for (int col = 0; col < 16; ++col)
                cv.B(r, col) = (r * 3 + col) % 4 != 0;
        EXPECT_EQ(cv.RunAll(std::uint8_t(c.effect)), 3 * c.stepsPerLetter) << c.effect;
        EXPECT_EQ(cv.front, cv.back) << c.effect;
    }
}

TEST(Emu16Effects, AlternatingLettersCarryTheirDirectionFromLineToLine) {
    // One letter per line: the first comes from above (its bottom row shows on the top row),
    // the next line's from below (its top row shows on the bottom row).
    Canvas cv(8, 16);
    cv.widths = {8};
    cv.columnsFed = 8;
    for (int col = 0; col < 8; ++col) {
        cv.B(0, col) = col < 2;   // top row: the two leftmost dots
        cv.B(15, col) = col >= 6; // bottom row: the two rightmost dots
    }
    EffectOutcome r = cv.Step(122, 0);
    EXPECT_EQ(cv.Row(0), "......##");
    EXPECT_EQ(cv.Row(15), "........");
    while (!r.finished)
        r = cv.Step(122, r.nextStep);
    cv.Step(122, 0);
    EXPECT_EQ(cv.Row(15), "##......");
    EXPECT_EQ(cv.Row(0), "........");
}

TEST(Emu16Effects, EffectsOnTheEngineLine) {
    // "<C0><d0>XXXXXXXX" fills the board; the next line "AB" comes with the effect under test.
    struct Case {
        int effect;
        int steps;
    };
    const Case cases[] = {
        {104, 1},
        {105, 16},
        {106, 16},
        {107, 16},
        {108, 16},
        {109, 16},
        {110, 64},
        {111, 64},
        {112, 64},
        {113, 64},
        {114, 64},
        {115, 64},
        {116, 16},
        {117, 16},
        {118, 80 + 64},           // letters at columns 48 and 64 travel from the right edge
        {119, 80 + 72 + 64 + 56}, // each in two halves of 8 columns
        {120, 32},
        {121, 32},
        {122, 32},
        {123, 24},
        {124, 128},
        {125, 128},
    };
    for (const Case& c : cases) {
        const QString text =
            QStringLiteral("<C0><d0>XXXXXXXX<C1><#%1>AB").arg(c.effect, 2, 16, QLatin1Char('0'));
        EngineDriver d(text);
        const Emu16Line& line = d.Engine().OneLine();
        ASSERT_GT(
            d.RunUntil([&] { return line.Effect() == c.effect && line.GlyphWidths().size() == 2; }),
            0)
            << c.effect;
        const int steps = d.RunUntil([&] { return line.Effect() == 0; });
        EXPECT_EQ(steps, c.steps) << c.effect;
        EXPECT_EQ(line.FrontImage(), line.BackImage()) << c.effect;
        EXPECT_EQ(d.LitSpan(), std::make_pair(48, 78)) << c.effect;
    }
}
