#pragma once
// The program's own version number: shown by the about window and compared with the number the
// update server offers.

namespace ornivel {

inline constexpr int ProgramVersion = 108;

} // namespace ornivel
