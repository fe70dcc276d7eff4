/*
 * Keeps a board line as packed bits and moves runs of dots sideways within it. The shifts work on
 * whole bytes, carrying one bit between neighbours, then use masks to put back the dots of the end
 * bytes that lie outside the run. Positions are not checked: callers keep them inside the image,
 * with first not after last.
 */
#include "emulator/RowImage.h"

#include <algorithm>

namespace ornivel {
namespace {

// The dots of a byte at or right of position p (0 = leftmost), and at or left of it.
std::uint8_t FromDot(int p) {
    return std::uint8_t(0xFF >> p);
}
std::uint8_t UpToDot(int p) {
    // p = 3 gives 0xF0, once the cast has dropped the bits above the byte.
    return std::uint8_t(0xFF << (7 - p));
}

} // namespace

RowImage::RowImage(int widthBytes)
    : widthBytes_(widthBytes)
    , bytes_(std::size_t(kRows * widthBytes), 0) {}

void RowImage::Clear() {
    std::fill(bytes_.begin(), bytes_.end(), std::uint8_t(0));
}

bool RowImage::Dot(int row, int dot) const {
    return (Row(row)[dot >> 3] >> (7 - (dot & 7))) & 1;
}

void RowImage::SetDot(int row, int dot, bool lit) {
    std::uint8_t& b = Row(row)[dot >> 3];
    const auto bit = std::uint8_t(0x80 >> (dot & 7));
    b = lit ? std::uint8_t(b | bit) : std::uint8_t(b & ~bit);
}

void RowImage::CopyRow(int row, const RowImage& from, int fromRow) {
    std::copy_n(from.Row(fromRow), widthBytes_, Row(row));
}

void RowImage::ShiftRunLeft(int first, int last) {
    const int b0 = first >> 3;
    const int b1 = last >> 3;
    const std::uint8_t in0 = FromDot(first & 7);
    const std::uint8_t in1 = UpToDot(last & 7);
    for (int r = 0; r < kRows; ++r) {
        std::uint8_t* p = Row(r);
        // Both are saved before any change. When the run lies within one byte they hold the same
        // value and the loop is skipped: shifting dots 2..5 of 10111101 gives 10111001.
        const std::uint8_t head = p[b0];
        const std::uint8_t tail = p[b1];
        p[b1] &= in1; // the dot that enters at the run's end is dark
        for (int i = b0; i < b1; ++i)
            p[i] = std::uint8_t((p[i] << 1) | (p[i + 1] >> 7));
        p[b1] = std::uint8_t(p[b1] << 1);
        p[b0] = std::uint8_t((p[b0] & in0) | (head & ~in0));
        p[b1] = std::uint8_t((p[b1] & in1) | (tail & ~in1));
    }
}

void RowImage::ShiftRunRight(int first, int last) {
    const int b0 = first >> 3;
    const int b1 = last >> 3;
    const std::uint8_t in0 = FromDot(first & 7);
    const std::uint8_t in1 = UpToDot(last & 7);
    for (int r = 0; r < kRows; ++r) {
        std::uint8_t* p = Row(r);
        const std::uint8_t head = p[b0];
        const std::uint8_t tail = p[b1];
        // Darkens the dot left of first, which would otherwise move into the run.
        p[b0] &= in0;
        // Goes from right to left so that p[i - 1] still has its old lowest bit when that is
        // carried over.
        for (int i = b1; i > b0; --i)
            p[i] = std::uint8_t((p[i] >> 1) | (p[i - 1] << 7));
        p[b0] = std::uint8_t(p[b0] >> 1);
        p[b1] = std::uint8_t((p[b1] & in1) | (tail & ~in1));
        p[b0] = std::uint8_t((p[b0] & in0) | (head & ~in0));
    }
}

} // namespace ornivel
