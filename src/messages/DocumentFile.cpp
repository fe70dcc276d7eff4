/*
 * Reads a message document from bytes or from a path and writes one back as RTF. ReadDocumentFile
 * loads the whole file and passes it to ReadDocument, which chooses the decoder by content, not by
 * file name. Failures of the file, and RtfError from the reader, reach the caller as DocumentError
 * with the path in the text.
 */
#include "messages/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "messages/RtfReader.h"
#include "messages/RtfWriter.h"
#include "messages/TextFile.h"

namespace ornivel {

Document ReadDocument(QByteArrayView content) {
    if (IsRtf(content)) {
        RtfDocument rtf = ReadRtfDocument(content);
        return {std::move(rtf.text), rtf.font};
    }
    return {MessageFromPlainText(DecodePlainTextDocument(content)), TextFont{}};
}

Document ReadDocumentFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DocumentError(QStringLiteral("Cannot open \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray content = file.readAll();
    // readAll returns what it got and tells of a failure only through error(), so without this
    // check a file cut short would pass as a shorter document.
    if (file.error() != QFileDevice::NoError)
        throw DocumentError(QStringLiteral("Cannot read \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    try {
        return ReadDocument(content);
    } catch (const RtfError& e) {
        throw DocumentError(QStringLiteral("Cannot read \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    }
}

void WriteDocumentFile(const QString& path, const Message& message, const TextFont& font) {
    QSaveFile file(path);
    const QByteArray content = WriteRtf(message, font);
    // The old file is replaced only in commit(), the last operand; if open or write fails, it is
    // never reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw DocumentError(QStringLiteral("Cannot write \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace ornivel
