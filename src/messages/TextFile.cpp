/*
 * Converts between file bytes and text. Reading looks for a byte-order mark first and otherwise
 * takes one character per byte from the code page; the plain-text variant tries UTF-8 in between.
 * Writing goes through the code page alone and gives up at the first character it lacks.
 */
#include "messages/TextFile.h"

#include <QStringDecoder>

#include "messages/CodePage.h"

namespace ornivel {
namespace {

struct Bom {
    QByteArrayView mark;
    QStringConverter::Encoding encoding;
};

const Bom* FindBom(QByteArrayView bytes) {
    static const Bom kBoms[] = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8},
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const Bom& bom : kBoms)
        if (bytes.startsWith(bom.mark))
            return &bom;
    return nullptr;
}

} // namespace

QString DecodeTextFile(QByteArrayView bytes) {
    if (const Bom* bom = FindBom(bytes)) {
        // The mark is taken off here; a second one is text (U+FEFF) and stays.
        QStringDecoder decoder(bom->encoding, QStringDecoder::Flag::Stateless |
                                                  QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes.sliced(bom->mark.size()));
    }
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(codepage::AnsiToUnicode(std::uint8_t(bytes[i])));
    return text;
}

bool IsValidUtf8(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end an error; a decoder that keeps state would
    // wait for the rest, and a lone byte D0 would pass.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // the check happens on the conversion
    return !decoder.hasError();
}

QString DecodePlainTextDocument(QByteArrayView bytes) {
    if (!FindBom(bytes) && IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeTextFile(bytes);
}

std::optional<QByteArray> EncodeAnsi(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const std::uint8_t b = codepage::UnicodeToAnsi(c);
        // A real '?' has the same byte as the replacement, so the character decides: '?' is kept,
        // another character that gives this byte fails the whole text.
        if (b == codepage::kReplacementByte && c != u'?')
            return std::nullopt;
        out[i] = char(b);
    }
    return out;
}

} // namespace ornivel
