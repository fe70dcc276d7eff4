#include "messages/BoardText.h"

#include "messages/CodePage.h"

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
    const std::uint8_t ansi = codepage::UnicodeToAnsi(c.ch);
    if (ansi == 0x80 || ansi == 0x88)
        out.append(char(kSpecialGlyph));
    else
        out.append(char(codepage::AnsiToOem(ansi)));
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
