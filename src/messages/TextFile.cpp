#include "messages/TextFile.h"

#include <QStringDecoder>

#include "messages/CodePage.h"

namespace ornivel {

QString DecodeTextFile(QByteArrayView bytes) {
    struct Bom {
        QByteArrayView mark;
        QStringConverter::Encoding encoding;
    };
    static const Bom kBoms[] = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8},
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const Bom& bom : kBoms) {
        if (bytes.startsWith(bom.mark)) {
            QStringDecoder decoder(bom.encoding, QStringDecoder::Flag::Stateless);
            return decoder.decode(bytes.sliced(bom.mark.size()));
        }
    }
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(codepage::AnsiToUnicode(std::uint8_t(bytes[i])));
    return text;
}

std::optional<QByteArray> EncodeAnsi(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const std::uint8_t b = codepage::UnicodeToAnsi(c);
        if (b == codepage::kReplacementByte && c != u'?')
            return std::nullopt;
        out[i] = char(b);
    }
    return out;
}

} // namespace ornivel
