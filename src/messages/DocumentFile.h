#pragma once
// Message documents on disk. A document is read as RTF when its content is RTF, otherwise as a
// plain-text file (see TextFile.h); it is always written as RTF (RtfWriter.h), to a temporary
// file renamed over the old one. Safe from any thread.

#include "messages/Message.h"

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace ornivel {

// The error text names the file and says what went wrong, ready to be shown to the operator.
class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// The message of a document's content: RTF when it is RTF, plain text otherwise.
// Throws RtfError for RTF that cannot be read at all.
Message ReadDocument(QByteArrayView content);

// Throws DocumentError when the file cannot be read or its RTF is unreadable.
Message ReadDocumentFile(const QString& path);

// Throws DocumentError when the file cannot be written; the old file then stays whole.
void WriteDocumentFile(const QString& path, const Message& message);

} // namespace ornivel
