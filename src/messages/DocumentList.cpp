/*
 * Turns a list of values into the bytes of a list file and back.
 */
#include "messages/DocumentList.h"

#include "messages/TextFile.h"

namespace ornivel {

QByteArray FormatDocumentList(const QStringList& lines) {
    QString text;
    for (QString line : lines) {
        line.replace(u'\r', u' ').replace(u'\n', u' ');
        text += line + QStringLiteral("\r\n");
    }
    // EncodeAnsi gives no value when the text does not fit; the whole file then changes encoding,
    // never single lines.
    if (const auto ansi = EncodeAnsi(text))
        return *ansi;
    return "\xEF\xBB\xBF" + text.toUtf8();
}

QStringList ParseDocumentList(QByteArrayView content) {
    const QString text = DecodeTextFile(content);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        // The LF of a CR LF pair is skipped so that it does not add an empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Only an unterminated last line is left here: "a", CR LF, "b" gives two lines.
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

} // namespace ornivel
