#pragma once
// A message as every part of the program sees it: a sequence of characters, each plain text or
// an effect character. A paragraph break is the plain character CR; LF never occurs.
// An effect character is the code byte read in Windows-1251 (code 0xB1 is U+00B1); only the
// flag says that it is an effect, exactly as the font name "HG_EFF" says it in a document.

#include <QString>

#include <cstdint>
#include <vector>

namespace ornivel {

// The font name that marks an effect character in a rich-text document.
inline constexpr char kEffectFontName[] = "HG_EFF";

// True when a character in that font is an effect character (exact, case-sensitive).
bool IsEffectCharacter(const QString& fontName);

// The character that holds an effect code in a rich-text document, in the font "HG_EFF": the
// code's Windows-1251 character, except for codes below 0x20, which a text document cannot hold
// as themselves (0x0D would end the paragraph); those take U+F000 + code, as symbol fonts do.
char16_t EffectCodeToDocumentChar(std::uint8_t code);
// Back: U+F000..U+F0FF give their low byte, any other character its Windows-1251 byte.
std::uint8_t EffectCodeFromDocumentChar(char16_t ch);

inline constexpr char16_t kParagraphBreak = u'\r';

struct MessageChar {
    char16_t ch = 0;
    bool effect = false;

    static MessageChar Plain(char16_t c) { return {c, false}; }
    static MessageChar Effect(std::uint8_t code);

    // The effect code (the character's Windows-1251 byte); meaningful for effect characters.
    std::uint8_t Code() const;
    bool IsBreak() const { return !effect && ch == kParagraphBreak; }
    friend bool operator==(const MessageChar&, const MessageChar&) = default;
};

using Message = std::vector<MessageChar>;

// Plain text to a message: every character plain, LF and CR LF turned into paragraph breaks.
Message MessageFromPlainText(const QString& text);

} // namespace ornivel
