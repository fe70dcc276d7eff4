#include "messages/BoardText.h"

#include "messages/CodePage.h"

#include <QChar>

namespace ornivel {

void AppendBoardBytes(QByteArray& out, MessageChar c, int boardType, std::uint8_t effectEscape) {
    if (c.effect) {
        out.append(char(effectEscape));
        out.append(char(c.Code()));
        return;
    }
    if (c.ch == kParagraphBreak) {
        if (boardType == kTextScreen)
            out.append("\r\n", 2);
        return;
    }
    // A character outside the Basic Multilingual Plane is one character: its first half gives
    // the one replacement byte, its second half nothing.
    if (QChar::isLowSurrogate(c.ch))
        return;
    const std::uint8_t ansi = codepage::UnicodeToAnsi(c.ch);
    if (ansi == 0x80 || ansi == 0x88) {
        out.append(char(kSpecialGlyph));
        return;
    }
    // The no-break space is 0xFF in code page 866, the effect escape: a board would take the
    // character after it for an effect code. It goes out as a plain space.
    const std::uint8_t oem = codepage::AnsiToOem(ansi);
    out.append(oem == effectEscape ? ' ' : char(oem));
}

QByteArray EncodeBoardBody(const Message& message, int boardType) {
    QByteArray out;
    out.reserve(qsizetype(message.size()) + 16);
    for (const MessageChar& c : message)
        AppendBoardBytes(out, c, boardType);
    return out;
}

MessageChar PlainCharFromBoardByte(std::uint8_t b) {
    if (b == kSpecialGlyph)
        return MessageChar::Plain(codepage::AnsiToUnicode(0x88));
    return MessageChar::Plain(codepage::AnsiToUnicode(codepage::OemToAnsi(b)));
}

Message DecodeBoardBody(const QByteArray& body) {
    Message out;
    bool pendingEffect = false;
    for (const char raw : body) {
        const auto b = static_cast<std::uint8_t>(raw);
        if (pendingEffect) {
            out.push_back(MessageChar::Effect(b));
            pendingEffect = false;
        } else if (b == 0x0A) {
            continue;
        } else if (b == kWireEffectEscape) {
            pendingEffect = true;
        } else {
            out.push_back(PlainCharFromBoardByte(b));
        }
    }
    return out;
}

} // namespace ornivel
