// Cases where the 16-row engine once drew something else than the board: each message is played
// beside a reference message that the board shows the same way, and the two sequences of
// pictures must agree.

#include <gtest/gtest.h>

#include "Emu16Fixture.h"

using namespace ornivel;
using namespace ornivel::test;

namespace {

// The pictures drawn over `frames` frames (dot rows one under the other, '#' lit), each run of
// equal neighbours kept once.
std::vector<std::string> Pictures(const QString& tagged, int width, int frames) {
    EngineDriver d(tagged, width);
    const auto picture = [&] {
        std::string s;
        for (int r = 0; r < StringEmu16Engine::kRows; ++r)
            s += d.Row(r) + '\n';
        return s;
    };
    std::vector<std::string> out{picture()};
    for (int i = 0; i < frames; ++i)
        if (d.Frame() && picture() != out.back())
            out.push_back(picture());
    return out;
}

struct SameAsCase {
    const char* name;
    QString message;
    QString reference; // a message the board shows the same way
    int width;
    int frames;
    std::size_t compared; // leading pictures compared (0: all of the shorter sequence)
};

void PrintTo(const SameAsCase& c, std::ostream* os) {
    *os << c.name;
}

class ShowsLike : public ::testing::TestWithParam<SameAsCase> {};

// The board's test text, as the reference messages spell it out.
const QString kTestText = QStringLiteral(" Проверка исправности табло") + QString(23, u' ');

} // namespace

TEST_P(ShowsLike, Reference) {
    const SameAsCase& c = GetParam();
    auto mine = Pictures(c.message, c.width, c.frames);
    auto theirs = Pictures(c.reference, c.width, c.frames);
    std::size_t n = std::min(mine.size(), theirs.size());
    if (c.compared != 0) {
        ASSERT_GE(n, c.compared);
        n = c.compared;
    }
    ASSERT_GE(n, 2u) << "nothing was drawn";
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(mine[i], theirs[i]) << "picture " << i << " of " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Emu16Cases, ShowsLike,
    ::testing::Values(
        // The vertical font codes select fonts in two-line mode only; one line reads past them.
        SameAsCase{"VerticalFont1OnOneLine", QStringLiteral("<F12><d0>AB<FV1>CD"),
                   QStringLiteral("<F12><d0>ABCD"), 64, 400, 0},
        SameAsCase{"VerticalFont2OnOneLine", QStringLiteral("<F12><C0><d0>AB<FV2>CD<P1>"),
                   QStringLiteral("<F12><C0><d0>ABCD<P1>"), 64, 400, 0},
        SameAsCase{"Code234OnOneLine", QStringLiteral("<F12>AB<#EA>CD"),
                   QStringLiteral("<F12>ABCD"), 64, 400, 0},
        SameAsCase{"Code235OnOneLine", QStringLiteral("<F12><d1>AB<#EB>CD"),
                   QStringLiteral("<F12><d1>ABCD"), 64, 400, 0},
        // In two-line mode they draw the 8x8 glyphs, like <F8>.
        SameAsCase{"VerticalFontInTwoLineMode", QStringLiteral("<S1><F6>AB<FV1>CD"),
                   QStringLiteral("<S1><F6>AB<F8>CD"), 64, 400, 0},
        SameAsCase{"Code235InTwoLineMode", QStringLiteral("<S2><F6><d0>AB<#EB>CD"),
                   QStringLiteral("<S2><F6><d0>AB<F8>CD"), 64, 400, 0},
        // A reset where nothing is left to read puts the test text in place of the message;
        // the pictures agree through the test text's first pass (its trailing blanks draw
        // nothing new).
        SameAsCase{"OneLineCodeAtTheEndShowsTheTestText", QStringLiteral("AB<S0>"),
                   QStringLiteral("AB") + kTestText, 32, 1200, 450},
        SameAsCase{"SectionEndingInOneLineCodeShowsTheTestText", QStringLiteral("<S1>AB<S0>"),
                   QStringLiteral("<S1>AB<S0>") + kTestText, 32, 1200, 450}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame in which both lines of a section are done still shows them; the switch to one line
// comes after it, so the board never goes dark between the section and the text after it.
TEST(Emu16Cases, LeavingTwoLineModeDrawsTheLinesInTheLastFrame) {
    EngineDriver d(QStringLiteral("<S1>A<S2>B<S0>CC"), 64);
    ASSERT_GT(d.RunUntil([&] { return d.Engine().TwoLine(); }), 0);
    ASSERT_GT(d.RunUntil([&] { return d.LitSpan(0, 7).first >= 0 && d.LitSpan(8, 15).first >= 0; }),
              0);
    bool sawOneLine = false;
    for (int i = 0; i < 200 && !sawOneLine; ++i) {
        const bool wasTwoLine = d.Engine().TwoLine();
        d.Frame();
        ASSERT_FALSE(d.Dark()) << "frame " << d.Frames();
        sawOneLine = wasTwoLine && !d.Engine().TwoLine();
    }
    EXPECT_TRUE(sawOneLine);
    ASSERT_GT(d.RunUntil([&] { return d.LitSpan().first == 63; }), 0);
    EXPECT_EQ(d.LitSpan(), std::make_pair(63, 63)); // C comes in on the cleared board
}

// The controller wraps its read position after 16381; the emulator reads on to the end of the
// captured message instead, so the last bytes of a 16384-byte message are played too.
TEST(Emu16Cases, ReadPositionReachesTheEndOfAFullMessage) {
    const QString text = QStringLiteral("<C0><d0>") + QString(16380, u'A');
    EngineDriver d(text, 1024);
    ASSERT_EQ(d.Engine().MessageBytes().size(), 16386u); // 16384 bytes and two NULs
    int furthest = 0;
    const int frames = d.RunUntil(
        [&] {
            furthest = std::max(furthest, d.Engine().OneLine().MsgPos());
            return furthest == 16384 && d.Engine().OneLine().MsgPos() < 16;
        },
        200000);
    EXPECT_GT(frames, 0) << "furthest read position " << furthest;
}
