// Where a stored window goes on the screens there are now.

#include "app/PlaceOnScreens.h"

#include <gtest/gtest.h>

using namespace ornivel;

namespace {

// Runs PlaceOnScreens over a table of stored window frames and screen lists and compares the frame
// it returns with the expected one. Each table row becomes a test of its own, read through
// GetParam. A frame with enough of it showing keeps its place, one out of reach is moved just far
// enough to lie wholly on a screen, and one larger than its screen is cut to it. With no screens
// the stored frame comes back unchanged.
struct PlacementCase {
    const char* name;
    QRect stored;
    QList<QRect> screens;
    QRect expected;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, StoredFrameEndsWhereItCanBeTakenHoldOf) {
    EXPECT_EQ(PlaceOnScreens(GetParam().stored, GetParam().screens), GetParam().expected);
}

// The screens share the edge x = 1600 and differ in height, so a result tells which one was used:
// a frame 1100 high at x = 1700 is cut to 1024, not 1000. On the right one a 750 wide frame can
// start at 2130 at most, as 1600 + 1280 - 750.
const QRect kLeft(0, 0, 1600, 1000);
const QRect kRight(1600, 0, 1280, 1024);

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"Inside", {100, 100, 750, 450}, {kLeft}, {100, 100, 750, 450}},
        PlacementCase{
            "PartlyOffButHoldable", {1200, 800, 750, 450}, {kLeft}, {1200, 800, 750, 450}},
        // A window left almost wholly off the screens: 88 by 22 pixels of it on one.
        PlacementCase{"CornerOnly", {1512, 978, 750, 450}, {kLeft}, {850, 550, 750, 450}},
        PlacementCase{"FarLeftAbove", {-5000, -3000, 800, 500}, {kLeft}, {0, 0, 800, 500}},
        PlacementCase{"LargerThanTheScreen", {9000, 0, 2000, 1200}, {kLeft}, {0, 0, 1600, 1000}},
        // The first start's 1024 by 700 at 175 % on a 1600 by 1000 screen (914 by 571 logical).
        PlacementCase{"HoldableButLarger", {0, 0, 1024, 700}, {{0, 0, 914, 571}}, {0, 0, 914, 571}},
        PlacementCase{
            "HoldableLargerAndAside", {300, 200, 1700, 1100}, {kLeft}, {0, 0, 1600, 1000}},
        PlacementCase{"TallerThanTheScreenShowingMost",
                      {1700, 0, 1000, 1100},
                      {kLeft, kRight},
                      {1700, 0, 1000, 1024}},
        PlacementCase{
            "ToTheNearestOfTwo", {4000, 100, 750, 450}, {kLeft, kRight}, {2130, 100, 750, 450}},
        PlacementCase{
            "OnTheSecondScreen", {2000, 300, 750, 450}, {kLeft, kRight}, {2000, 300, 750, 450}},
        PlacementCase{"ScreenUnplugged", {2000, 300, 750, 450}, {kLeft}, {850, 300, 750, 450}},
        PlacementCase{"NoScreens", {-5000, 0, 750, 450}, {}, {-5000, 0, 750, 450}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
