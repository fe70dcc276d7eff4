// The download's progress as the bar and its label show it, sizes beyond 2 GiB included.

#include "selfupdate/UpdateProgress.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace ornivel;

namespace {

// Each case gives a total and a received byte count and the figures MakeProgressView must make of
// them. The label is built from the expected percent, so it cannot disagree with that field.
struct ProgressCase {
    std::int64_t total, received;
    int maximum, position, percent;
};

class ProgressViewTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressViewTest, BarAndLabel) {
    const ProgressCase& c = GetParam();
    const ProgressView v = MakeProgressView(c.total, c.received);
    EXPECT_EQ(v.maximum, c.maximum);
    EXPECT_EQ(v.position, c.position);
    EXPECT_EQ(v.percent, c.percent);
    EXPECT_EQ(v.label, QStringLiteral("Выполнено %1 %").arg(c.percent));
}

constexpr std::int64_t kGiB = std::int64_t(1) << 30;

// A total of zero or below gives all zeros, the percent rounds down (2 of 3 is 66), and bytes
// beyond the total stop at 100. For 6 GiB both figures are shifted right by 2: 1610612736 fits an
// int, while a shift by 1 would not.
INSTANTIATE_TEST_SUITE_P(
    Figures, ProgressViewTest,
    ::testing::Values(ProgressCase{0, 0, 0, 0, 0}, ProgressCase{0, 4096, 0, 0, 0},
                      ProgressCase{-1, 4096, 0, 0, 0}, ProgressCase{1000, 0, 1000, 0, 0},
                      ProgressCase{1000, 500, 1000, 500, 50},
                      ProgressCase{1000, 999, 1000, 999, 99}, ProgressCase{3, 2, 3, 2, 66},
                      ProgressCase{1000, 1000, 1000, 1000, 100},
                      ProgressCase{1000, 5000, 1000, 1000, 100},
                      ProgressCase{6 * kGiB, 3 * kGiB, int(6 * kGiB >> 2), int(3 * kGiB >> 2),
                                   50}));

} // namespace
