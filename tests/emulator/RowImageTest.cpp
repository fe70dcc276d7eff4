/*
 * Checks that shifting a run of dots by one moves that run alone and leaves the dots around it as
 * they were. Patterns are written as strings of '#' and '.', turned into an image, shifted in
 * place and read back as strings for comparison.
 */
#include "emulator/RowImage.h"

#include <gtest/gtest.h>

using ornivel::RowImage;

namespace {

// 24 dots, one row; the same pattern is put into every dot row.
RowImage Image(const char* dots) {
    // The size is in bytes: 3 bytes of 8 dots make the 24 dots that the loop below fills. It reads
    // 24 characters unchecked, so a pattern must not be shorter.
    RowImage image(3);
    for (int r = 0; r < RowImage::kRows; ++r)
        for (int d = 0; d < 24; ++d)
            image.SetDot(r, d, dots[d] == '#');
    return image;
}

// Goes by the image's own width, so an image that is not 24 dots wide fails the comparison as
// well.
std::string Dots(const RowImage& image, int row) {
    std::string out;
    for (int d = 0; d < image.WidthDots(); ++d)
        out += image.Dot(row, d) ? '#' : '.';
    return out;
}

struct ShiftCase {
    const char* name;
    bool left;
    // Both ends belong to the run: with first and last at 8, dot 8 alone goes dark.
    int first;
    int last;
    const char* before;
    const char* after;
};

// Has to stay in the namespace of ShiftCase, where GoogleTest finds it by argument-dependent
// lookup; failures then show the case name.
void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << c.name;
}

class ShiftRuns : public ::testing::TestWithParam<ShiftCase> {};

} // namespace

// Shifting dots 10 to 13 left turns "#.##" into ".##.": the dot at 10 drops out, dot 13 goes dark,
// and lit dot 9 stays as it was.
TEST_P(ShiftRuns, MoveOnlyTheRunAndLetADarkDotIn) {
    const ShiftCase& c = GetParam();
    RowImage image = Image(c.before);
    if (c.left)
        image.ShiftRunLeft(c.first, c.last);
    else
        image.ShiftRunRight(c.first, c.last);
    // The image holds the same pattern in each dot row, so a shift that skipped one of these three
    // would show here.
    for (int r : {0, 3, 7})
        EXPECT_EQ(Dots(image, r), c.after) << "dot row " << r;
}

// The runs from 5 to 17 cross the byte borders at 8 and 16, so dots must carry from one byte to
// the next; the runs from 10 to 13 need both neighbours kept within a single byte.
INSTANTIATE_TEST_SUITE_P(RowImage, ShiftRuns,
                         ::testing::Values(
                             //                                      0       8       16
                             ShiftCase{"WholeRowLeft", true, 0, 23, "#..#....#......#.......#",
                                       "..#....#......#.......#."},
                             ShiftCase{"WholeRowRight", false, 0, 23, "#..#....#......#.......#",
                                       ".#..#....#......#......."},
                             ShiftCase{"RunInsideOneByteLeft", true, 10, 13,
                                       "########.##.##.#########", "########.#.##..#########"},
                             ShiftCase{"RunInsideOneByteRight", false, 10, 13,
                                       "########.##.##.#########", "########.#.#.#.#########"},
                             ShiftCase{"RunAcrossBytesLeft", true, 5, 17,
                                       "#####.#.#.#.#.#.#.######", "######.#.#.#.#.#..######"},
                             ShiftCase{"RunAcrossBytesRight", false, 5, 17,
                                       "#####.#.#.#.#.#.#.######", "#####..#.#.#.#.#.#######"},
                             ShiftCase{"RightmostRunLeft", true, 12, 23, "............############",
                                       "............###########."},
                             ShiftCase{"LeftmostRunRight", false, 0, 11, "############............",
                                       ".###########............"},
                             ShiftCase{"SingleDotRun", true, 8, 8, "########################",
                                       "########.###############"}),
                         [](const auto& info) { return std::string(info.param.name); });
