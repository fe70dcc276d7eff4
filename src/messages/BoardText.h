#pragma once
// The board's byte form of a message: each character becomes the body group the boards take
// (effect: escape byte + code; paragraph break: CR LF on text screens, nothing on running
// strings; the special glyph 0x0E for Windows-1251 0x80 and 0x88; a tab a blank; anything else
// its code page 866 byte), and back. The same form feeds the wire frames and the 8-row emulator.
// Also which characters of a message a board cannot show. Pure functions.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "messages/BoardKinds.h"
#include "messages/EffectCode.h"
#include "messages/Message.h"

namespace ornivel {

inline constexpr std::uint8_t kSpecialGlyph = 0x0E;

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

// True when a plain character reaches the board as itself: it has a byte in the board's code
// page (through Windows-1251 to 866, or the special glyph), and it is no control character
// other than the paragraph break. A tab is not (it goes out as a blank); half of a surrogate
// pair is not (no character outside the Basic Multilingual Plane has a byte).
bool BoardCanShow(char16_t c);

// One character of a message that the board cannot show, where it stands: line and column are
// 1-based and count the message's characters (an effect character is one, a surrogate pair one).
struct UnshowableChar {
    QString text; // the character (two UTF-16 units for a surrogate pair)
    int line = 0;
    int column = 0;
    friend bool operator==(const UnshowableChar&, const UnshowableChar&) = default;
};

// Every plain character of the message that BoardCanShow refuses, in message order.
std::vector<UnshowableChar> UnshowableCharacters(const Message& message);

// A character's code point as "U+XXXX" (four hex digits at least).
QString CodeNotation(const QString& character);
// How an operator reads such a character: itself, or its CodeNotation for a control character
// or half a surrogate pair.
QString ShownForm(const QString& character);

// The operator's question before sending a message that holds such characters, each named
// once in order of appearance (the first 20, then "…"): "В сообщении есть символы, которые
// табло не покажет: 漢 ✓. Отправить?"; an empty string when the board shows everything.
QString UnshowableQuestion(const Message& message);

} // namespace ornivel
