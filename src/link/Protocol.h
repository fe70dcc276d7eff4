#pragma once
// The numbers of the wire between the program and a board, each written once: the framing and
// escape bytes, the command bytes, the display address, the Bluetooth fields and the brightness.
// The frame codecs, the simulated board, the main window and the command line all take them
// from here. Plain constants; any thread.

#include <cstdint>

#include "messages/EffectCode.h"

namespace ornivel {

// A serial line runs at kDirectBaud, or kRadioBaud with a radio modem; a byte is ten bits on
// the wire (start, eight data, stop).
inline constexpr int kDirectBaud = 9600;
inline constexpr int kRadioBaud = 2400;
inline constexpr int kBitsPerByte = 10;

// A frame opens with kDle and a command byte and ends with kDle kFrameEnd, both pairs as they
// are; inside a frame every kDle goes out twice.
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kFrameEnd = 0xFE;
// Inside a text frame an effect travels as this byte and its code (kept with the effect codes).
inline constexpr std::uint8_t kEffectEscape = kWireEffectEscape;

// Command bytes. The text frame and the read request add the display address to their base;
// the read request for address 0 and the Bluetooth frame share 0x40.
inline constexpr std::uint8_t kTextFrameBase = 0x20;
inline constexpr std::uint8_t kReadRequestBase = 0x40;
inline constexpr std::uint8_t kClockCommand = 0xF7;
inline constexpr std::uint8_t kBrightnessCommand = 0x11;
inline constexpr std::uint8_t kBlueToothCommand = 0x40;
// The clock's check byte and the brightness's check copy start from this.
inline constexpr std::uint8_t kCheckSeed = 0x55;

// The display address a text frame or read request carries; the window starts at the default.
inline constexpr int kMinAddress = 0;
inline constexpr int kMaxAddress = 10;
inline constexpr int kDefaultAddress = 1;
constexpr bool IsDisplayAddress(int address) {
    return address >= kMinAddress && address <= kMaxAddress;
}

// A board's TCP port, wherever one is given: the settings, a board record, the command line.
inline constexpr int kMinTcpPort = 1;
inline constexpr int kMaxTcpPort = 65535;

// Longest name or password the Bluetooth frame carries, in characters (one byte each).
inline constexpr int kBlueToothFieldChars = 29;

// The brightness the window's slider and the command line offer. The frame would carry any
// byte, but the boards are driven between 10 and 250 in steps of 10: the slider has always
// offered exactly that, so no board in the field has been sent anything else.
inline constexpr int kMinBrightness = 10;
inline constexpr int kMaxBrightness = 250;
inline constexpr int kBrightnessStep = 10;
inline constexpr int kDefaultBrightness = 250;
constexpr bool IsBrightness(int value) {
    return value >= kMinBrightness && value <= kMaxBrightness;
}

} // namespace ornivel
