/*
 * Checks the arithmetic behind the emulator windows without creating one: which window fits a
 * board, where it goes, its caption and size, the scale that fits the screen, the LED centres and
 * how many frames a tick must run. Almost all tests walk a table of cases with the expected
 * numbers written out. Screen areas and times are plain arguments, so the results don't depend on
 * the machine's display or speed.
 */
#include "emulator/LedLayout.h"

#include <QPointF>
#include <QString>

#include <gtest/gtest.h>

#include "emulator/EmulatorOpening.h"
#include "emulator/FramePacer.h"
#include "messages/BoardKinds.h"

namespace ornivel {
namespace {

// A window is chosen only with both the editor and a board's tab; the height then decides which.
// With either one missing the answer is None at both heights.
TEST(EmulatorOpening, FollowsEditorTabAndHeight) {
    struct Case {
        bool editor;
        bool boardTab;
        int height;
        EmulatorWindowKind want;
    };
    const Case cases[] = {
        {false, true, kHeight8, EmulatorWindowKind::None},
        {false, true, kHeight16, EmulatorWindowKind::None},
        {true, false, kHeight8, EmulatorWindowKind::None}, // the all-boards tab
        {true, false, kHeight16, EmulatorWindowKind::None},
        {true, true, kHeight8, EmulatorWindowKind::Rows8},
        {true, true, kHeight16, EmulatorWindowKind::Rows16},
        // A text screen is stored without a height; its lines are 8 dots high.
        {true, true, kHeightNone, EmulatorWindowKind::Rows8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseEmulatorWindow(c.editor, c.boardTab, c.height), c.want)
            << c.editor << ' ' << c.boardTab << ' ' << c.height;
}

// A place to the right or left of the owner is preferred to one below or above it, and if no side
// has room the window covers the owner's lower right corner.
TEST(EmulatorOpening, OpensBesideTheMainWindowWithinTheArea) {
    const QRect area(0, 0, 1600, 1000);
    struct Case {
        const char* name;
        QRect owner;
        QSize window;
        QPoint want;
    };
    // Right: the owner ends at 100 + 800 = 900 and 900 + 500 fits in 1600, so x is 900 and y the
    // owner's top. RightSlidUp: 600 + 500 would pass the bottom at 1000, so y becomes 500. Left:
    // 1500 + 600 is too wide, so x is 700 - 600 = 100. Over a smaller owner the corners meet: 1500
    // - 500 = 1000 and 950 - 300 = 650. A window larger than the area keeps its top left corner
    // visible.
    const Case cases[] = {
        {"Right", {100, 100, 800, 600}, {500, 300}, {900, 100}},
        {"RightSlidUp", {100, 600, 800, 380}, {500, 500}, {900, 500}},
        {"Left", {700, 100, 800, 600}, {600, 300}, {100, 100}},
        {"Below", {0, 0, 1600, 500}, {1000, 300}, {0, 500}},
        {"Above", {0, 500, 1600, 500}, {1000, 300}, {0, 200}},
        // A maximised main window leaves no side: over its lower right corner.
        {"NoRoomOverTheOwner", {0, 0, 1600, 1000}, {500, 300}, {1100, 700}},
        {"NoRoomBesideASmallerOwner", {100, 50, 1400, 900}, {500, 300}, {1000, 650}},
        {"LargerThanTheArea", {0, 0, 800, 600}, {2000, 1200}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceBeside(c.owner, c.window, area), c.want) << c.name;
}

TEST(LedLayout, Captions) {
    struct Case {
        QString got;
        QString want;
    };
    // The line count is appended for text screens only; a running string shows just width and
    // height.
    const Case cases[] = {
        {EmulatorCaption8(128, kRunningString, 1), QStringLiteral("Табло модель : КВЛ-xxx-128x8")},
        {EmulatorCaption8(128, kTextScreen, 3), QStringLiteral("Табло модель : КВЛ-xxx-128x8x3")},
        {EmulatorCaption8(96, kTextScreen, 10), QStringLiteral("Табло модель : КВЛ-xxx-96x8x10")},
        {EmulatorCaption16(192), QStringLiteral("Табло модель : КВЛ-xxx-192x16")},
        {FrameTimeCaption(0.02), QStringLiteral("Время: 0.02")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(LedLayout, ClientSizes) {
    struct Case {
        QSize got;
        QSize want;
    };
    // The 8-row width is given in bytes and a cell is twice the zoom: 16 * 8 dots * 8 pixels =
    // 1024. The 16-row width is in dots and a cell is zoom + 2: 128 * 6 = 768. Both add 47 pixels
    // of height.
    const Case cases[] = {
        {ClientSize8(16, 1, 4), QSize(1024, 64 + 47)},
        {ClientSize8(16, 1, 1), QSize(256, 16 + 47)},
        {ClientSize8(16, 3, 4), QSize(1024, 192 + 47)},
        {ClientSize16(128, 4), QSize(768, 96 + 47)},
        {ClientSize16(128, 1), QSize(384, 48 + 47)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

// The window keeps within the screen: the zoom goes down until the LEDs fit, then the cells
// shrink to whole pixels; the buttons' room is kept whatever the board's width.
TEST(LedLayout, FitsTheAvailableArea) {
    struct Case {
        const char* name;
        LedBoard board;
        int zoom, columns, rows;
        QSize available;
        int minWidth;
        LedScale want;
    };
    const QSize screen(1600, 1000);
    // 256 dots leave 1600 / 256 = 6 whole pixels a cell, which is zoom 4 on 16 rows. 600 dots
    // leave 2, less than the 3 of zoom 1, so the zoom stays 1 and the cell shrinks. Ten lines are
    // bound by height: (1000 - 47) / 80 gives 11, and as 8-row cells are even at whole zooms, 10
    // is used. A cell never goes below one pixel, even when the board then exceeds the screen.
    const Case cases[] = {
        {"16 rows fit as asked", LedBoard::Rows16, 4, 128, 16, screen, 200, {4, 6, 4}},
        {"1024 dots at zoom 6", LedBoard::Rows16, 6, 1024, 16, screen, 200, {1, 1, 1}},
        {"256 dots at zoom 8", LedBoard::Rows16, 8, 256, 16, screen, 200, {4, 6, 4}},
        {"400 dots at zoom 8", LedBoard::Rows16, 8, 400, 16, screen, 200, {2, 4, 2}},
        {"600 dots fit in 2-pixel cells", LedBoard::Rows16, 4, 600, 16, screen, 200, {1, 2, 1}},
        {"8 rows, 248 dots at zoom 8", LedBoard::Rows8, 8, 248, 8, screen, 200, {3, 6, 3}},
        {"text screen of 10 lines", LedBoard::Rows8, 8, 128, 80, screen, 200, {5, 10, 5}},
        {"8 rows, 1024 dots", LedBoard::Rows8, 4, 1024, 8, screen, 200, {1, 1, 1}},
        {"a tiny screen", LedBoard::Rows16, 4, 128, 16, QSize(100, 60), 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const LedScale got = FitScale(c.board, c.zoom, c.columns, c.rows, c.available, c.minWidth);
        EXPECT_EQ(got, c.want) << c.name << ": zoom " << got.zoom << ", cell " << got.cell
                               << ", point " << got.point;
        const QSize size = ClientSize(got, c.columns, c.rows, c.minWidth);
        // Fitting can be demanded only where one pixel per dot fits; the tiny screen, 100 pixels
        // for 128 dots, is left out. The minimum width holds in every case.
        if (c.available.width() >= c.columns && c.available.height() >= c.rows + 47) {
            EXPECT_LE(size.width(), c.available.width()) << c.name;
            EXPECT_LE(size.height(), c.available.height()) << c.name;
        }
        EXPECT_GE(size.width(), c.minWidth) << c.name;
    }
}

// Centres of LED (row, column) as the panel shows them, from its top-left corner, y down. The
// layout's origin, the panel's centre, is on a whole pixel, as the view places it.
QPointF FromTopLeft(const std::vector<float>& xy, int index, int pw, int ph) {
    const int centreX = pw / 2;
    const int centreY = ph / 2;
    // The layout's y grows upwards, so it's subtracted. In a 1024 by 64 panel with cells of 8, the
    // first LED lies at (-508, 28) from the centre, which is (4, 4) from the corner.
    return {xy[std::size_t(2 * index)] + float(centreX),
            float(centreY) - xy[std::size_t(2 * index + 1)]};
}

TEST(LedLayout, CentresSitInTheirCells) {
    struct Case {
        const char* name;
        std::vector<float> xy;
        int pw, ph, columns, rows;
        double cell;
    };
    // The last argument differs between the two functions: the number of text lines for 8 rows,
    // the cell size in pixels for 16.
    const Case cases[] = {
        {"8 rows zoom 4", LedCentres8(1024, 64, 128, 1), 1024, 64, 128, 8, 8},
        {"8 rows x3 zoom 1", LedCentres8(256, 48, 128, 3), 256, 48, 128, 24, 2},
        {"16 rows zoom 4", LedCentres16(768, 96, 128, 6), 768, 96, 128, 16, 6},
        {"16 rows zoom 1", LedCentres16(384, 48, 128, 3), 384, 48, 128, 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.xy.size(), std::size_t(2 * c.columns * c.rows));
        // The four corners catch a shift or a wrong direction; the LED at column 37 in the middle
        // row catches an error that symmetry would hide. With 8 rows and cells of 8 it's expected
        // at x 37.5 * 8 = 300, y 4.5 * 8 = 36.
        for (const auto& [r, col] : {std::pair{0, 0},
                                     {0, c.columns - 1},
                                     {c.rows - 1, 0},
                                     {c.rows - 1, c.columns - 1},
                                     {c.rows / 2, 37}}) {
            const QPointF p = FromTopLeft(c.xy, r * c.columns + col, c.pw, c.ph);
            EXPECT_DOUBLE_EQ(p.x(), (col + 0.5) * c.cell) << r << ',' << col;
            EXPECT_DOUBLE_EQ(p.y(), (r + 0.5) * c.cell) << r << ',' << col;
        }
    }
}

TEST(FramePacer, RunsFramesByElapsedTime) {
    constexpr std::int64_t kMs = 1'000'000;
    struct Case {
        const char* name;
        std::vector<std::int64_t> ticksMs; // after Start at 0
        std::vector<int> due;
    };
    // Frames are counted against the time since the start, not tick by tick: a tick at 19 ms
    // already gets its frame, and one at 70 ms brings the total to 4, so 3 are due after the
    // first. After the stall 49 frames have passed but 5 run, and the next tick gets 1, so the
    // backlog isn't carried on.
    const Case cases[] = {
        {"on time", {20, 40, 60}, {1, 1, 1}},
        {"jitter keeps one frame per tick", {19, 41, 59, 81}, {1, 1, 1, 1}},
        {"a late tick catches up", {20, 70, 100}, {1, 3, 1}},
        {"an early tick waits", {5, 20, 40}, {0, 1, 1}},
        {"a stall runs at most the cap and drops the rest", {20, 1000, 1020}, {1, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(20 * kMs);
        pacer.Start(0);
        std::vector<int> got;
        for (const std::int64_t t : c.ticksMs)
            got.push_back(pacer.Due(t * kMs));
        EXPECT_EQ(got, c.due);
    }
}

TEST(FramePacer, MeanTickIntervalAfterEnoughTicks) {
    FramePacer pacer(15'000'000);
    pacer.Start(0);
    // Stops one tick short of the number needed, so the first request must come back empty. Ticks
    // come every 16 ms against a frame time of 15, which shows that the mean measures the ticks,
    // in seconds.
    for (int i = 1; i < FramePacer::kAveragedTicks; ++i)
        pacer.Due(std::int64_t(i) * 16'000'000);
    EXPECT_FALSE(pacer.TakeMeanTickInterval());
    pacer.Due(std::int64_t(FramePacer::kAveragedTicks) * 16'000'000);
    const auto mean = pacer.TakeMeanTickInterval();
    ASSERT_TRUE(mean);
    EXPECT_NEAR(*mean, 0.016, 1e-12);
    // Taking the mean uses it up; the next one needs a new set of ticks.
    EXPECT_FALSE(pacer.TakeMeanTickInterval());
}

} // namespace
} // namespace ornivel
