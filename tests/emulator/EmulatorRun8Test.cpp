// The frame loop with its rows: scrolling speed, the appearance effects step by step, pauses,
// page starts, "Старт"/"Стоп" and "Сброс".

#include "emulator/EmulatorRun8.h"

#include <gtest/gtest.h>

#include <functional>

#include "EmulatorTestSupport.h"
#include "messages/BoardText.h"

using namespace ornivel;
using namespace ornivel::test;

namespace {

// The columns of "ABAB..." as they scroll in, one per step.
QString ScrolledWindow(int widthDots, const QByteArray& text, int steps) {
    QByteArray strip;
    while (strip.size() * 8 < steps)
        strip += text;
    // After `steps` steps the column fed last is at the right edge.
    return Line(widthDots, strip, widthDots - steps);
}

struct ScrollCase {
    const char* name;
    const char* tagged;
    int framesPerStep;
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

} // namespace

// A running string moves one dot per step, a step every Speed + 1 frames, and runs the end of
// the message straight into its start.
TEST_P(Scrolling, MovesOneDotPerStepAndWrapsWithoutAGap) {
    const ScrollCase& c = GetParam();
    auto run = StartRun(c.tagged, kRunningString, 16);
    const std::vector<QString> frames = PlayFrames(*run, 40 * c.framesPerStep);
    ASSERT_EQ(frames.size(), std::size_t(40 * c.framesPerStep));
    for (int f = 1; f <= int(frames.size()); ++f)
        ASSERT_EQ(frames[std::size_t(f - 1)], ScrolledWindow(16, "AB", f / c.framesPerStep))
            << "frame " << f;
}

INSTANTIATE_TEST_SUITE_P(EmulatorRun8, Scrolling,
                         ::testing::Values(ScrollCase{"DefaultIsTheSpeedOfV2", "AB", 2},
                                           ScrollCase{"V1", "<V1>AB", 1},
                                           ScrollCase{"V2", "<V2>AB", 2},
                                           ScrollCase{"V4", "<V4>AB", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Appearance effects on a 32-dot text screen: "CD" is on screen, then "AB" comes in at one step
// per frame (<V1> before the effect code).
constexpr int kW = 32;

QString Old() {
    return Line(kW, "CD", 8);
}
QString New() {
    return Line(kW, "AB", 8);
}

// A picture assembled dot by dot from the old and the new text.
QString Compose(const std::function<bool(int row, int dot)>& fromNew) {
    const QString oldText = Old();
    const QString newText = New();
    std::vector<QString> rows;
    for (int r = 0; r < 8; ++r) {
        QString row = DotRow(oldText, r);
        const QString n = DotRow(newText, r);
        for (int d = 0; d < kW; ++d)
            if (fromNew(r, d))
                row[d] = n[d];
        rows.push_back(row);
    }
    return FromRows(rows);
}

// Rows taken from either text: row r of the picture is row source(r) of old (>= 0) or row
// -1 - source(r) of new.
QString RowsFrom(const std::function<int(int row)>& source) {
    std::vector<QString> rows;
    for (int r = 0; r < 8; ++r) {
        const int s = source(r);
        rows.push_back(s >= 0 ? DotRow(Old(), s) : DotRow(New(), -1 - s));
    }
    return FromRows(rows);
}

std::vector<QString> Slide(bool fromBelow, bool push) {
    std::vector<QString> out{Old()};
    for (int s = 0; s < 8; ++s) {
        out.push_back(RowsFrom([&](int r) {
            if (fromBelow) {
                if (r >= 7 - s)
                    return -1 - (r - (7 - s)); // new rows 0..s at the bottom
                return push ? r + s + 1 : r;
            }
            if (r <= s)
                return -1 - (r + 7 - s); // new rows 7-s..7 at the top
            return push ? r - s - 1 : r;
        }));
    }
    return out;
}

std::vector<QString> Dissolve() {
    std::vector<QString> out{Old()};
    std::vector<std::vector<bool>> taken(8, std::vector<bool>(kW, false));
    for (int s = 0; s < 8; ++s) {
        for (int i = 0; i < 8; ++i) {
            const int r = (s + 1 + i) % 8;
            const int bit = 5 * i % 8; // 0 = rightmost dot of a byte
            for (int d = 7 - bit; d < kW; d += 8)
                taken[std::size_t(r)][std::size_t(d)] = true;
        }
        out.push_back(Compose([&](int r, int d) { return taken[std::size_t(r)][std::size_t(d)]; }));
    }
    return out;
}

// After k of 16 steps, with the centre at dot 16.
std::vector<QString> Curtains(bool toCentre, bool push) {
    const int c = kW / 2;
    std::vector<QString> out{Old()};
    const QString oldText = Old();
    const QString newText = New();
    for (int k = 1; k <= c; ++k) {
        std::vector<QString> rows;
        for (int r = 0; r < 8; ++r) {
            const QString o = DotRow(oldText, r);
            const QString n = DotRow(newText, r);
            QString row = o;
            for (int d = 0; d < kW; ++d) {
                if (toCentre) {
                    if (d < k)
                        row[d] = n[c - k + d];
                    else if (d >= kW - k)
                        row[d] = n[c + d - (kW - k)];
                    else if (push)
                        row[d] = d < c ? o[d - k] : o[d + k];
                } else {
                    if (d >= c - k && d < c)
                        row[d] = n[d - (c - k)];
                    else if (d >= c && d < c + k)
                        row[d] = n[kW - k + (d - c)];
                    else if (push)
                        row[d] = d < c ? o[d + k] : o[d - k];
                }
            }
            rows.push_back(row);
        }
        out.push_back(FromRows(rows));
    }
    return out;
}

// Letters slide in from the right edge; after j steps the first j columns of the letter have
// come in, its leftmost column at dot kW - j.
std::vector<QString> Letters() {
    std::vector<QString> out{Old()};
    QString placed = BlankLine(kW);
    const QByteArray text = "AB";
    for (int i = 0; i < text.size(); ++i) {
        const int finalDot = 8 + 8 * i;
        const int travel = kW - finalDot;
        for (int j = 1; j <= travel; ++j) {
            const QString letter = Line(kW, text.mid(i, 1), kW - j);
            std::vector<QString> rows;
            for (int r = 0; r < 8; ++r) {
                QString row = DotRow(placed, r);
                const QString l = DotRow(letter, r);
                for (int d = kW - j; d < std::min(kW, kW - j + 8); ++d)
                    if (d - (kW - j) < j && l[d] == u'#')
                        row[d] = u'#';
                rows.push_back(row);
            }
            out.push_back(FromRows(rows));
        }
        placed = out.back();
    }
    return out;
}

struct EffectCase {
    const char* name;
    const char* tag;
    std::function<std::vector<QString>()> expected; // from the old text to the new one
};

void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << c.name;
}

class Effects : public ::testing::TestWithParam<EffectCase> {};

} // namespace

TEST_P(Effects, StepFromTheOldTextToTheRenderedLine) {
    const EffectCase& c = GetParam();
    const QByteArray message = QByteArray("CD\n<V1>") + c.tag + "AB";
    auto run = StartRun(message.constData(), kTextScreen, kW);
    const std::vector<QString> shown = Distinct(PlayFrames(*run, 200));
    const std::vector<QString> expected = Distinct(c.expected());
    ASSERT_EQ(expected.back(), New());
    const auto start = std::find(shown.begin(), shown.end(), Old());
    ASSERT_NE(start, shown.end());
    ASSERT_GE(shown.end() - start, std::ptrdiff_t(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(start[std::ptrdiff_t(i)], expected[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(
    EmulatorRun8, Effects,
    ::testing::Values(
        EffectCase{"Instant", "<d0>",
                   [] {
                       return std::vector<QString>{Old(), New()};
                   }},
        EffectCase{"FromBelowReplacing", "<d1>", [] { return Slide(true, false); }},
        EffectCase{"FromAboveReplacing", "<d2>", [] { return Slide(false, false); }},
        EffectCase{"FromBelowPushing", "<d3>", [] { return Slide(true, true); }},
        EffectCase{"FromAbovePushing", "<d4>", [] { return Slide(false, true); }},
        EffectCase{"DotByDot", "<d5>", [] { return Dissolve(); }},
        EffectCase{"CurtainsToTheCentreReplacing", "<d6>", [] { return Curtains(true, false); }},
        EffectCase{"CurtainsToTheCentrePushing", "<d7>", [] { return Curtains(true, true); }},
        EffectCase{"CurtainsFromTheCentreReplacing", "<d8>", [] { return Curtains(false, false); }},
        EffectCase{"CurtainsFromTheCentrePushing", "<d9>", [] { return Curtains(false, true); }},
        EffectCase{"LetterByLetter", "<d10>", [] { return Letters(); }}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// How many drawn frames each distinct picture stays, in order.
std::vector<std::pair<QString, int>> Durations(const std::vector<QString>& frames) {
    std::vector<std::pair<QString, int>> out;
    for (const QString& f : frames) {
        if (out.empty() || out.back().first != f)
            out.push_back({f, 0});
        ++out.back().second;
    }
    return out;
}

} // namespace

// A pause unit is 10 drawn frames. <P3> waits 30 units at once and becomes the auto-pause after
// each later appearance of the line; the default auto-pause of a text screen is 5 units.
TEST(EmulatorRun8, PauseCodeWaitsAndBecomesTheAutoPause) {
    auto run = StartRun("A<P3>B", kTextScreen, 16);
    const auto d = Durations(PlayFrames(*run, 1000));
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[1].first, Line(16, "A", 4));
    EXPECT_EQ(d[2].first, Line(16, "B", 4));
    EXPECT_GE(d[1].second, (5 + 30 - 1) * 10);
    EXPECT_LE(d[1].second, (5 + 30 + 1) * 10);
    EXPECT_GE(d[2].second, (30 - 1) * 10);
    EXPECT_LE(d[2].second, (30 + 1) * 10);
}

TEST(EmulatorRun8, NoAutoPauseAfterP0) {
    auto run = StartRun("<P0>A\nB", kTextScreen, 16);
    const auto d = Durations(PlayFrames(*run, 200));
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[1].first, Line(16, "A", 4));
    EXPECT_LE(d[1].second, 4); // only until B's frame goes on screen
    EXPECT_GE(d[2].second, (5 - 1) * 10);
}

// A page starts only when every row has finished its line: a row whose line needs no time waits
// for the others instead of running ahead onto the next page.
TEST(EmulatorRun8, RowsStartEachPageTogether) {
    auto run = StartRun("<P0>A\nB\nC\nD", kTextScreen, 16, 2);
    const auto shown = Distinct(PlayFrames(*run, 300));
    const std::vector<QString> expected = {
        BlankLine(16) + BlankLine(16), Line(16, "A", 4) + Line(16, "B", 4),
        Line(16, "C", 4) + Line(16, "D", 4), Line(16, "A", 4) + Line(16, "B", 4)};
    ASSERT_GE(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown[i], expected[i]) << "picture " << i;
}

TEST(EmulatorRun8, NothingIsDrawnBeforeStart) {
    EmulatorRun8 run(LoadMessage(MessageFromPlainText(QStringLiteral("AB")), kRunningString), 16,
                     kRunningString, 1, [] { return SundayMorning(); });
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(run.Frame());
    run.Start();
    EXPECT_TRUE(run.Frame());
}

// "Стоп" freezes the rows at their wait points: the frame already handed over still goes on
// screen, then nothing more is drawn until "Старт", which goes on from the same place.
TEST(EmulatorRun8, StopFreezesAndStartGoesOn) {
    auto run = StartRun("ABC", kRunningString, 16);
    PlayFrames(*run, 21); // 10 steps on screen, the 11th handed over
    run->Stop();
    const std::vector<QString> frozen = PlayFrames(*run, 30);
    ASSERT_EQ(frozen.size(), 1u);
    const QString last = AsciiArt(run->Picture());
    EXPECT_EQ(last, ScrolledWindow(16, "ABC", 11));
    run->Start();
    const std::vector<QString> after = Distinct(PlayFrames(*run, 6));
    EXPECT_EQ(after.back(), ScrolledWindow(16, "ABC", 14));
}

// "Сброс" at any moment blanks the board and the message goes on; no row is left waiting for a
// page that never starts.
TEST(EmulatorRun8, ResetAtAnyFrameKeepsThePagesGoing) {
    for (const int resetAt : {1, 2, 3, 30, 51, 52, 53, 54, 62, 66, 110, 163, 185}) {
        auto run = StartRun("<d3>A\n<d10>B\nC", kTextScreen, 16, 2);
        PlayFrames(*run, resetAt);
        run->Reset();
        EXPECT_EQ(AsciiArt(run->Picture()), BlankLine(16) + BlankLine(16)) << resetAt;
        const std::vector<QString> after = PlayFrames(*run, 400);
        ASSERT_EQ(after.size(), 400u) << resetAt;
        const auto seen = [&](const QString& p) {
            return std::find(after.begin(), after.end(), p) != after.end();
        };
        EXPECT_TRUE(seen(Line(16, "A", 4) + Line(16, "B", 4))) << resetAt;
        EXPECT_TRUE(seen(Line(16, "C", 4) + BlankLine(16))) << resetAt;
    }
}

// Lines that show nothing still cost a frame each: the run keeps drawing, never spins.
TEST(EmulatorRun8, MessagesOfCodesOnlyKeepTheFramesComing) {
    for (const int type : {kRunningString, kTextScreen}) {
        auto run = StartRun("<C1><V3>\n<P0>", type, 16, 2);
        const std::vector<QString> frames = PlayFrames(*run, 50);
        EXPECT_EQ(frames.size(), 50u);
        EXPECT_EQ(Distinct(frames).size(), 1u);
    }
}

TEST(EmulatorRun8, RunningStringHasOneRowTextScreenUpToTen) {
    const auto make = [](int type, int rows) {
        return EmulatorRun8(LoadMessage({}, type), 128, type, rows, [] { return QDateTime(); })
            .RowCount();
    };
    EXPECT_EQ(make(kRunningString, 3), 1);
    EXPECT_EQ(make(kTextScreen, 3), 3);
    EXPECT_EQ(make(kTextScreen, 12), EmulatorRun8::kMaxRows);
}

// The temperature field sends glyph codes 2, 5, 12 and 67, which read as "25°C".
TEST(EmulatorRun8, TemperatureReadsAsTwentyFiveDegrees) {
    auto field = StartRun("<C0><d0><*C>", kTextScreen, 64);
    auto text = StartRun("<C0><d0>25°C", kTextScreen, 64);
    EXPECT_EQ(Distinct(PlayFrames(*field, 40)), Distinct(PlayFrames(*text, 40)));
}

// A run started at a later line shows the page that begins there first, then goes on to the
// pages after it and wraps to the first, as a run from the start does. An effect whose code is
// CR is no line end; a line past the message's last starts at the first page.
TEST(EmulatorRun8, StartAtLineShowsThatPageFirst) {
    struct Case {
        const char* tagged;
        int line;
        std::vector<QString> pages; // after the blank board
    };
    const auto two = [](const char* upper, const char* lower) {
        return (*upper ? Line(16, upper, 4) : BlankLine(16)) +
               (*lower ? Line(16, lower, 4) : BlankLine(16));
    };
    const Case cases[] = {
        {"<P0>A\nB\nC\nD\nE", 2, {two("C", "D"), two("E", ""), two("A", "B"), two("C", "D")}},
        {"<P0>A\nB\nC\nD\nE", 4, {two("E", ""), two("A", "B"), two("C", "D")}},
        {"<P0>A\nB\nC\nD\nE", 9, {two("A", "B"), two("C", "D"), two("E", "")}},
        {"<P0>A<#0D>\nB\nC\nD", 2, {two("C", "D"), two("A", "B")}},
        {"<P0>A\n\nC\nD", 2, {two("C", "D"), two("A", "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tagged) + " from line " + std::to_string(c.line));
        auto run = StartRun(c.tagged, kTextScreen, 16, 2);
        run->StartAtLine(c.line);
        const auto shown = Distinct(PlayFrames(*run, 400));
        ASSERT_GT(shown.size(), c.pages.size());
        EXPECT_EQ(shown[0], BlankLine(16) + BlankLine(16));
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(shown[i + 1], c.pages[i]) << "page " << i;
    }
}
