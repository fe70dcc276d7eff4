/*
 * Turns messages into the bytes a board takes and back, and finds the characters that would not
 * survive the trip. Encoding goes one character at a time from Unicode through Windows-1251 to
 * code page 866. BoardCanShow follows the same path to tell whether a character has a byte, and
 * UnshowableQuestion gathers the refused ones into the text put to the operator. Nothing is kept
 * between calls.
 */
#include "messages/BoardText.h"

#include <QChar>
#include <QList>
#include <QStringList>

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
    if (c.ch == u'\t') {
        out.append(' ');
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

// The way back is not exact: 0x80 and 0x88 both go out as kSpecialGlyph, and both return as the
// 0x88 character.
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
        // Tested before the byte's own value, so the byte after an escape is an effect code even
        // when it is 0x0A or 0xFF: FF 0A gives effect 0x0A, while 0A alone is dropped.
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

bool BoardCanShow(char16_t c) {
    if (c == kParagraphBreak)
        return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || QChar::isSurrogate(c))
        return false;
    const std::uint8_t ansi = codepage::UnicodeToAnsi(c);
    // A character without a Windows-1251 byte comes back as the replacement byte, which is also
    // the proper byte of a question mark, so only a real one passes.
    if (ansi == codepage::kReplacementByte)
        return c == u'?';
    return ansi == 0x80 || ansi == 0x88 || codepage::AnsiToOem(ansi) != codepage::kReplacementByte;
}

std::vector<UnshowableChar> UnshowableCharacters(const Message& message) {
    std::vector<UnshowableChar> out;
    int line = 1;
    int column = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const MessageChar c = message[i];
        if (c.IsBreak()) {
            ++line;
            column = 0;
            continue;
        }
        ++column;
        if (c.effect || BoardCanShow(c.ch))
            continue;
        QString text(QChar(c.ch));
        // The low half is consumed here, so a pair is reported once and moves the column by one;
        // an unpaired half is reported alone.
        if (QChar::isHighSurrogate(c.ch) && i + 1 < message.size() && !message[i + 1].effect &&
            QChar::isLowSurrogate(message[i + 1].ch))
            text += QChar(message[++i].ch);
        out.push_back({text, line, column});
    }
    return out;
}

// A tab is padded to U+0009, and the pair D83D DE00 is joined into U+1F600.
QString CodeNotation(const QString& character) {
    if (character.isEmpty())
        return QString();
    const char32_t code = character.size() == 2 && character[0].isHighSurrogate()
                              ? QChar::surrogateToUcs4(character[0], character[1])
                              : char32_t(character[0].unicode());
    return QStringLiteral("U+") +
           QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString ShownForm(const QString& character) {
    if (character.size() == 1 &&
        (character[0].category() == QChar::Other_Control || character[0].isSurrogate()))
        return CodeNotation(character);
    return character;
}

QString UnshowableQuestion(const Message& message) {
    // A document in another script would fill the screen: the first few tell enough.
    constexpr qsizetype kMaxNamed = 20;
    QStringList named;
    bool more = false;
    for (const UnshowableChar& u : UnshowableCharacters(message)) {
        const QString shown = ShownForm(u.text);
        if (named.contains(shown))
            continue;
        // Repeats are skipped before this test, so the limit counts distinct characters: twenty
        // with repeats get no ellipsis, a twenty-first does.
        if (named.size() == kMaxNamed) {
            more = true;
            break;
        }
        named.append(shown);
    }
    if (named.isEmpty())
        return QString();
    if (more)
        named.append(QStringLiteral("…"));
    return QStringLiteral("В сообщении есть символы, которые табло не покажет: %1. Отправить?")
        .arg(named.join(u' '));
}

} // namespace ornivel
