#pragma once
// What the numbers of a board record mean ("Type", "Mode" and "Height" of its section in the
// settings file): shared by the board list, the link, the emulators and the command line.

namespace ornivel {

// "Type": the kind of board.
inline constexpr int kRunningString = 0; // "Бегущая строка"
inline constexpr int kTextScreen = 1;    // "Текстовый экран"

// "Mode": how the board is reached.
inline constexpr int kModeTcp = 1;
inline constexpr int kModeSerial = 2;

// "Height": the index of the chosen height, not a number of dots.
inline constexpr int kHeightNone = -1; // no height chosen in the add dialog (plays as 8 dots)
inline constexpr int kHeight8 = 0;
inline constexpr int kHeight16 = 1;

} // namespace ornivel
