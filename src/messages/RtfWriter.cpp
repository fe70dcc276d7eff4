#include "messages/RtfWriter.h"

#include "messages/CodePage.h"

namespace ornivel {
namespace {

void AppendHexByte(QByteArray& out, std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
}

// A byte that stands for itself in RTF text: printable ASCII, with the three special characters
// escaped.
bool AppendAsciiByte(QByteArray& out, std::uint8_t b) {
    if (b < 0x20 || b >= 0x7F)
        return false;
    if (b == '\\' || b == '{' || b == '}')
        out += '\\';
    out += char(b);
    return true;
}

void AppendUnicode(QByteArray& out, char16_t ch) {
    out += "\\u";
    out += QByteArray::number(ch > 0x7FFF ? int(ch) - 0x10000 : int(ch));
}

void AppendPlain(QByteArray& out, char16_t ch) {
    if (ch == u'\t') {
        out += "\\tab ";
        return;
    }
    if (ch < 0x80 && AppendAsciiByte(out, std::uint8_t(ch)))
        return;
    const std::uint8_t b = codepage::UnicodeToAnsi(ch);
    if (b != codepage::kReplacementByte || ch == u'?') {
        AppendHexByte(out, b);
        return;
    }
    AppendUnicode(out, ch);
    out += '?';
}

void AppendEffect(QByteArray& out, std::uint8_t code) {
    if (AppendAsciiByte(out, code))
        return;
    AppendUnicode(out, EffectCodeToDocumentChar(code));
    AppendHexByte(out, code);
}

// The font name as a font table entry holds it: Windows-1251 bytes, the characters that end or
// open something escaped. A name that cannot be written so is replaced by the default's.
QByteArray FontNameBytes(const QString& name) {
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t ch = qc.unicode();
        const std::uint8_t b = codepage::UnicodeToAnsi(ch);
        // A ';' cannot be escaped: RtfReader ends the entry at \'3b as well.
        if (ch == u';' || (b == codepage::kReplacementByte && ch != u'?'))
            return FontNameBytes(TextFont{}.name);
        if (!AppendAsciiByte(out, b))
            AppendHexByte(out, b);
    }
    return out.isEmpty() ? FontNameBytes(TextFont{}.name) : out;
}

} // namespace

QByteArray WriteRtf(const Message& message, const TextFont& font) {
    const int halfPoints =
        font.halfPoints >= kMinFontHalfPoints && font.halfPoints <= kMaxFontHalfPoints
            ? font.halfPoints
            : TextFont{}.halfPoints;
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
                     "{\\fonttbl{\\f0\\fnil\\fcharset204 " +
                     FontNameBytes(font.name) +
                     ";}{\\f1\\fnil\\fcharset1 HG_EFF;}}\r\n"
                     "{\\colortbl ;\\red0\\green0\\blue255;}\r\n"
                     "\\viewkind4\\uc1\\pard\\f0\\fs" +
                     QByteArray::number(halfPoints) + ' ';
    out.reserve(out.size() + qsizetype(message.size()) * 4 + 16);
    bool inEffect = false;
    for (const MessageChar& c : message) {
        // inEffect starts false to match the \f0 in the header.
        if (c.effect != inEffect) {
            out += c.effect ? "\\cf1\\f1 " : "\\cf0\\f0 ";
            inEffect = c.effect;
        }
        if (c.effect)
            AppendEffect(out, c.Code());
        else if (c.IsBreak())
            out += "\\par\r\n";
        else
            AppendPlain(out, c.ch);
    }
    if (inEffect)
        out += "\\cf0\\f0 ";
    // The reader drops one closing break, so this extra \par lets a message that itself ends in a
    // break keep it.
    out += "\\par\r\n}\r\n";
    return out;
}

} // namespace ornivel
