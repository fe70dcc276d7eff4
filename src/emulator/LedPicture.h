#pragma once
// A board's LEDs at one moment, one byte per dot (non-zero = lit), row after row from the top.
// What the command line prints and what tests compare. A plain value; any thread.

#include <QString>

#include <cstdint>
#include <vector>

namespace ornivel {

struct LedPicture {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> lit; // rows * columns

    bool At(int row, int column) const { return lit[std::size_t(row * columns + column)] != 0; }
};

// One text line per dot row, '#' for a lit dot and '.' for a dark one, each ending in '\n'.
QString AsciiArt(const LedPicture& picture);

} // namespace ornivel
