/*
 * Converts between effect codes, the characters that carry them and plain text, with Windows-1251
 * as the common mapping.
 */
#include "messages/Message.h"

#include "messages/CodePage.h"

namespace ornivel {
namespace {

// Symbol fonts place their 256 byte codes at U+F000..U+F0FF.
constexpr char16_t kSymbolFontBase = 0xF000;

} // namespace

bool IsEffectCharacter(const QString& fontName) {
    return fontName == QLatin1String(kEffectFontName);
}

// Code 0x0D becomes U+F00D, and 0xB1 becomes U+00B1.
char16_t EffectCodeToDocumentChar(std::uint8_t code) {
    return code < 0x20 ? char16_t(kSymbolFontBase + code) : codepage::AnsiToUnicode(code);
}

// Takes the whole symbol range, though the function above produces only its first 32 characters:
// U+F0B1 also gives 0xB1.
std::uint8_t EffectCodeFromDocumentChar(char16_t ch) {
    if (ch >= kSymbolFontBase && ch <= kSymbolFontBase + 0xFF)
        return std::uint8_t(ch - kSymbolFontBase);
    return codepage::UnicodeToAnsi(ch);
}

MessageChar MessageChar::Effect(std::uint8_t code) {
    return {codepage::AnsiToUnicode(code), true};
}

std::uint8_t MessageChar::Code() const {
    return codepage::UnicodeToAnsi(ch);
}

Message MessageFromPlainText(const QString& text) {
    Message out;
    out.reserve(text.size());
    // A lone CR passes through unchanged and is itself a break, so CR LF, LF and CR each give
    // exactly one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF that follows makes the break
        out.push_back(MessageChar::Plain(c == u'\n' ? kParagraphBreak : c));
    }
    return out;
}

} // namespace ornivel
