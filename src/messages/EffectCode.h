#pragma once
// Every effect code a board knows, by name, and the escape bytes that announce one. This is
// the one place a code's value is written: the palettes, the wire codec, both emulator engines
// and the time and date fields all name codes from here. Constants only; any thread.

#include <cstdint>

namespace ornivel {

enum class EffectCode : std::uint8_t {
    OneLine = 48,      // <S0>
    UpperLine = 49,    // <S1>
    LowerLine = 50,    // <S2>
    BlinkInverse = 74, // <BI>
    Blink = 75,        // <BL>
    CentringOff = 96,  // <C0>
    CentringOn = 97,   // <C1>
    Appear0 = 104,     // <d0> .. <d21> are 104 .. 125
    Appear1 = 105,
    Appear2 = 106,
    Appear3 = 107,
    Appear4 = 108,
    Appear5 = 109,
    Appear6 = 110,
    Appear7 = 111,
    Appear8 = 112,
    Appear9 = 113,
    Appear10 = 114,
    Appear11 = 115,
    Appear12 = 116,
    Appear13 = 117,
    Appear14 = 118,
    Appear15 = 119,
    Appear16 = 120,
    Appear17 = 121,
    Appear18 = 122,
    Appear19 = 123,
    Appear20 = 124,
    Appear21 = 125,
    Pause1 = 161, // <P1> .. <P5> are 161 .. 165
    Pause2 = 162,
    Pause3 = 163,
    Pause4 = 164,
    Pause5 = 165,
    PauseOff = 175, // <P0>
    Speed1 = 177,   // <V1> .. <V6> are 177 .. 182
    Speed2 = 178,
    Speed3 = 179,
    Speed4 = 180,
    Speed5 = 181,
    Speed6 = 182,
    Time = 193,        // <T1>
    Date = 194,        // <T2>
    Weekday = 195,     // <T3>
    Year = 196,        // <T4>
    Temperature = 200, // <*C>
    Pressure = 201,    // <MM>
    Humidity = 203,    // <RH>
    Radiation = 204,   // <mR>
    Font6 = 224,       // <F6>
    Font8 = 225,       // <F8>
    Font12 = 226,      // <F12>
    Font16 = 227,      // <F16>
    FontU1 = 228,      // <FU1>
    FontU2 = 229,      // no palette entry: the second loadable font
    FontV1 = 232,      // <FV1>
    FontV2 = 233,      // <FV2>
    FontV3 = 234,      // no palette entry: vertical fonts 3 and 4
    FontV4 = 235,
};

// The byte value of a code.
constexpr std::uint8_t Code(EffectCode c) {
    return static_cast<std::uint8_t>(c);
}

// Whether a byte lies in the run of codes first..last (both included).
constexpr bool InRange(std::uint8_t code, EffectCode first, EffectCode last) {
    return code >= Code(first) && code <= Code(last);
}

// The byte that announces an effect code: on the wire and in the 8-row emulator's input, and in
// the 16-row emulator's input.
inline constexpr std::uint8_t kWireEffectEscape = 0xFF;
inline constexpr std::uint8_t kEmu16EffectEscape = 0x1F;

} // namespace ornivel
