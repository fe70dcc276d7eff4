/*
 * Converts between messages and an editable text form in which an effect is a named tag or <#HH>,
 * a literal < is doubled and a line end is a paragraph break. Parsing stops at the first mistake
 * with a TaggedTextError that gives its line and column. The UTF-8 overload decodes first and then
 * uses the QString one.
 */
#include "messages/TaggedText.h"

#include <QStringDecoder>

#include "messages/EffectVocabulary.h"

namespace ornivel {
namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

TaggedTextError::TaggedTextError(int line, int column, const QString& what)
    : std::runtime_error(
          QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(what).toStdString())
    , line_(line)
    , column_(column) {}

Message ParseTaggedText(const QString& text) {
    Message out;
    out.reserve(text.size());
    int line = 1;
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // CR LF, a lone CR and a lone LF each make one break.
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out.push_back(MessageChar::Plain(kParagraphBreak));
            ++line;
            lineStart = i + 1;
            continue;
        }
        if (c != u'<') {
            out.push_back(MessageChar::Plain(c));
            continue;
        }
        // Counted from 1 in UTF-16 units, and taken before i moves, so errors point at the opening
        // <.
        const int column = int(i - lineStart) + 1;
        if (i + 1 < n && text[i + 1] == u'<') {
            out.push_back(MessageChar::Plain(u'<'));
            ++i;
            continue;
        }
        qsizetype close = i + 1;
        // Stopping at another < or a line end reports a forgotten > at its own tag, instead of
        // swallowing text up to some later >.
        while (close < n && text[close] != u'>' && text[close] != u'<' && text[close] != u'\r' &&
               text[close] != u'\n')
            ++close;
        if (close >= n || text[close] != u'>')
            throw TaggedTextError(line, column,
                                  QStringLiteral("unclosed tag (write << for a literal <)"));
        // The tag without its brackets: in "a<#1F>" i is 1 and close is 5, so mid(2, 3) gives
        // "#1F", which is code 31.
        const QStringView tag = QStringView(text).mid(i + 1, close - i - 1);
        if (tag.startsWith(u'#')) {
            // The size is checked before the digits are indexed, so "<#>" and "<#123>" end in the
            // error below.
            const int hi = tag.size() == 3 ? HexDigit(tag[1].unicode()) : -1;
            const int lo = tag.size() == 3 ? HexDigit(tag[2].unicode()) : -1;
            if (hi < 0 || lo < 0)
                throw TaggedTextError(
                    line, column,
                    QStringLiteral("malformed code tag <%1>: expected <#HH>").arg(tag));
            out.push_back(MessageChar::Effect(std::uint8_t(hi * 16 + lo)));
        } else if (const auto code = CodeForTag(tag)) {
            out.push_back(MessageChar::Effect(*code));
        } else {
            throw TaggedTextError(line, column, QStringLiteral("unknown tag <%1>").arg(tag));
        }
        i = close;
    }
    return out;
}

Message ParseTaggedText(const QByteArray& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        // Feed the bytes one at a time to find the first that does not decode.
        QStringDecoder probe(QStringDecoder::Utf8);
        int line = 1;
        int column = 1;
        // The probe keeps its state between calls: the first byte of a two-byte letter yields no
        // text and the second yields one character, so the column counts characters, not bytes.
        for (const char byte : utf8) {
            const QString decoded = probe.decode(QByteArrayView(&byte, 1));
            if (probe.hasError())
                break;
            if (byte == '\n') {
                ++line;
                column = 1;
            } else {
                column += int(decoded.size());
            }
        }
        throw TaggedTextError(line, column, QStringLiteral("text is not valid UTF-8"));
    }
    return ParseTaggedText(text);
}

QString ToTaggedText(const Message& message) {
    QString out;
    out.reserve(qsizetype(message.size()) + 16);
    for (const MessageChar& c : message) {
        if (c.effect) {
            const QString tag = TagForCode(c.Code());
            // A code without a name is written as two uppercase hex digits, so 10 becomes <#0A>.
            if (!tag.isEmpty())
                out += u'<' + tag + u'>';
            else
                out += QStringLiteral("<#%1>").arg(c.Code(), 2, 16, QLatin1Char('0')).toUpper();
        } else if (c.ch == kParagraphBreak) {
            out += u'\n';
        } else if (c.ch == u'<') {
            // Doubled so that ParseTaggedText reads it back as one character; a > needs no such
            // care, as it is plain text outside a tag.
            out += QStringLiteral("<<");
        } else {
            out += QChar(c.ch);
        }
    }
    return out;
}

} // namespace ornivel
