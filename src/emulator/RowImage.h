#pragma once
// The picture of one 8-dot board line: 8 dot rows of WidthBytes bytes, row 0 at the top, stored
// row after row. In each byte bit 7 is the leftmost of its 8 dots; a set bit is a lit dot. Dot
// positions count from 0 at the left edge. A plain value; not shared between threads.

#include <cstdint>
#include <vector>

namespace ornivel {

class RowImage {
public:
    static constexpr int kRows = 8;

    explicit RowImage(int widthBytes);

    int WidthDots() const { return widthBytes_ * 8; }

    void Clear();
    bool Dot(int row, int dot) const;
    void SetDot(int row, int dot, bool lit);
    std::uint8_t* Row(int row) { return bytes_.data() + row * widthBytes_; }
    const std::uint8_t* Row(int row) const { return bytes_.data() + row * widthBytes_; }
    // Copies one dot row of another image of the same width.
    void CopyRow(int row, const RowImage& from, int fromRow);

    // Moves the dots first..last (inclusive) of every row one dot left: the dot at first is
    // lost, a dark dot enters at last; the dots outside the run keep their place.
    void ShiftRunLeft(int first, int last);
    // As ShiftRunLeft, to the right: the dot at last is lost, a dark dot enters at first.
    void ShiftRunRight(int first, int last);

    friend bool operator==(const RowImage&, const RowImage&) = default;

private:
    int widthBytes_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace ornivel
