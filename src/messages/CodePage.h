#pragma once
// The two single-byte code pages the boards and their documents use: Windows-1251 (the text
// code page of documents and effect characters) and code page 866 (the board's character set).
// Pure functions over static tables; safe from any thread.

#include <cstdint>

namespace ornivel::codepage {

// Byte written for a character that a code page lacks.
inline constexpr std::uint8_t kReplacementByte = 0x3F; // '?'

// Windows-1251. The byte 0x98, unassigned in the code page, maps to U+0098 and back, as the
// system conversion does, so every byte survives a round trip through Unicode.
char16_t AnsiToUnicode(std::uint8_t b);
std::uint8_t UnicodeToAnsi(char16_t c); // kReplacementByte when missing

// Code page 866.
char16_t OemToUnicode(std::uint8_t b);
std::uint8_t UnicodeToOem(char16_t c); // kReplacementByte when missing

// Byte to byte through Unicode, with the replacement byte for characters the target lacks.
std::uint8_t AnsiToOem(std::uint8_t b);
std::uint8_t OemToAnsi(std::uint8_t b);

} // namespace ornivel::codepage
