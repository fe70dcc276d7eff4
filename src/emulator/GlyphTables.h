#pragma once
// The built-in glyph tables of the 8-row emulator: 256 glyphs of 8 bytes, indexed by the code
// page 866 character code. Byte r of a glyph is dot row r (0 = top); a glyph drawn with a pitch of
// p dots uses bits p - 1 down to 0, the highest leftmost (the 9-dot vertical pitch thus opens with
// a dark column). Glyph 12 is a degree sign, glyph 14 the board's special glyph.
// Generated from public-domain bitmap fonts (data/fonts/README.md). Constant data; any thread.

#include <array>
#include <cstdint>

namespace ornivel {

using GlyphTable = std::array<std::array<std::uint8_t, 8>, 256>;

extern const GlyphTable kGlyphs8x8;       // <F8> and every line start; pitch 8
extern const GlyphTable kGlyphs6x8;       // <F6>; pitch 6, bit 0 is the gap
extern const GlyphTable kGlyphsVertical1; // <FV1>; the 8x8 glyphs turned counter-clockwise
extern const GlyphTable kGlyphsVertical2; // <FV2>; the 6x8 glyphs turned counter-clockwise

inline constexpr std::uint8_t kDegreeGlyph = 12;

} // namespace ornivel
