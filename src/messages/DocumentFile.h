#pragma once
// Message documents on disk. A document is read as RTF when its content is RTF, otherwise as a
// plain-text document (DecodePlainTextDocument); it is always written as RTF (RtfWriter.h), to a
// temporary file renamed over the old one. Safe from any thread.

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

#include "messages/Message.h"
#include "messages/TextFont.h"

namespace ornivel {

// The error text names the file and says what went wrong, ready to be shown to the operator.
class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// A document's text and the font its plain text is written in (the default for plain-text files).
struct Document {
    Message text;
    TextFont font;
};

// The document of a file's content: RTF when it is RTF, plain text otherwise.
// Throws RtfError for RTF that cannot be read at all.
Document ReadDocument(QByteArrayView content);

// Throws DocumentError when the file cannot be read or its RTF is unreadable.
Document ReadDocumentFile(const QString& path);

// Throws DocumentError when the file cannot be written; the old file then stays whole.
void WriteDocumentFile(const QString& path, const Message& message, const TextFont& font = {});

} // namespace ornivel
