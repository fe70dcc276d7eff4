/*
 * Turns the bytes of a version file into a number: decode the bytes, cut the first line, parse it.
 * The decoded text carries no byte-order mark, so the integer parser never sees one.
 */
#include "selfupdate/VersionFile.h"

#include <QStringDecoder>

#include "messages/CodePage.h"
#include "profile/IniDocument.h"

namespace ornivel {
namespace {

QString DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QString text;
    text.reserve(bytes.size());
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (const char b : bytes)
        text += QChar(codepage::AnsiToUnicode(static_cast<std::uint8_t>(b)));
    return text;
}

} // namespace

QString FirstTextLine(const QByteArray& bytes) {
    const QString text = DecodeText(bytes);
    // Without a line end the whole text is the line; "12\r\n34" gives "12".
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.left(end);
}

std::optional<int> ParseVersionFile(const QByteArray& bytes) {
    return ParseProfileInteger(FirstTextLine(bytes));
}

} // namespace ornivel
