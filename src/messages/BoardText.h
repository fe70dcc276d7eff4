#pragma once
// The board's byte form of a message: each character becomes the body group the boards take
// (effect: escape byte + code; paragraph break: CR LF on text screens, nothing on running
// strings; the special glyph 0x0E for Windows-1251 0x80 and 0x88; anything else its code page 866
// byte), and back. The same form feeds the wire frames and the 8-row emulator.

#include "messages/Message.h"

#include <QByteArray>

#include <cstdint>

#include "messages/EffectCode.h"

namespace ornivel {

inline constexpr std::uint8_t kSpecialGlyph = 0x0E;

// Board types of a board record.
inline constexpr int kRunningString = 0;
inline constexpr int kTextScreen = 1;

// Appends the body group of one character. Only kTextScreen keeps paragraph breaks.
void AppendBoardBytes(QByteArray& out, MessageChar c, int boardType,
                      std::uint8_t effectEscape = kWireEffectEscape);

// The whole message, without any framing or escaping.
QByteArray EncodeBoardBody(const Message& message, int boardType);

// The plain character for one board data byte: 0x0E comes back as the Windows-1251 0x88
// character (the euro sign), 0x0D as a paragraph break, anything else from code page 866.
MessageChar PlainCharFromBoardByte(std::uint8_t b);

// Decodes a body (the bytes between the address byte and the end mark, already unescaped):
// 0xFF c is the effect c, 0x0A is dropped, everything else as PlainCharFromBoardByte.
// A trailing lone 0xFF is dropped.
Message DecodeBoardBody(const QByteArray& body);

} // namespace ornivel
