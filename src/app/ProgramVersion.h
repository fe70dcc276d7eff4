#pragma once

namespace ornivel {

// The program's version number: shown as "1." followed by it, compared by the update check.
inline constexpr int kProgramVersion = 108;

} // namespace ornivel
