#pragma once
// The effect codes the emulators act on, by name. The values are those of the effect vocabulary
// (messages/EffectVocabulary.h); a test ties the two together.

#include <cstdint>

namespace ornivel::emulator::code {

inline constexpr std::uint8_t kSpeed1 = 177; // <V1> .. <V6> are 177 .. 182
inline constexpr std::uint8_t kSpeed6 = 182;
inline constexpr std::uint8_t kCentringOff = 96; // <C0>
inline constexpr std::uint8_t kCentringOn = 97;  // <C1>
inline constexpr std::uint8_t kAppear0 = 104;    // <d0> .. <d10> are 104 .. 114
inline constexpr std::uint8_t kAppear1 = 105;
inline constexpr std::uint8_t kAppear2 = 106;
inline constexpr std::uint8_t kAppear3 = 107;
inline constexpr std::uint8_t kAppear4 = 108;
inline constexpr std::uint8_t kAppear5 = 109;
inline constexpr std::uint8_t kAppear6 = 110;
inline constexpr std::uint8_t kAppear7 = 111;
inline constexpr std::uint8_t kAppear8 = 112;
inline constexpr std::uint8_t kAppear9 = 113;
inline constexpr std::uint8_t kAppear10 = 114;
inline constexpr std::uint8_t kPause1 = 161; // <P1> .. <P5> are 161 .. 165
inline constexpr std::uint8_t kPause5 = 165;
inline constexpr std::uint8_t kPauseOff = 175;    // <P0>
inline constexpr std::uint8_t kFont6 = 224;       // <F6>
inline constexpr std::uint8_t kFont8 = 225;       // <F8>
inline constexpr std::uint8_t kFontV1 = 232;      // <FV1>
inline constexpr std::uint8_t kFontV2 = 233;      // <FV2>
inline constexpr std::uint8_t kTime = 193;        // <T1>
inline constexpr std::uint8_t kDate = 194;        // <T2>
inline constexpr std::uint8_t kWeekday = 195;     // <T3>
inline constexpr std::uint8_t kYear = 196;        // <T4>
inline constexpr std::uint8_t kTemperature = 200; // <*C>

} // namespace ornivel::emulator::code
