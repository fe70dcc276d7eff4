#pragma once
// Tagged text: a plain UTF-8 form of a message for operators and scripts.
//   <TAG>   an effect by its palette tag, spelled as in the palettes (<V1>, <d10>, <*C>, <S1>)
//   <#HH>   any effect code by two hex digits
//   <<      a literal '<'
//   LF or CR LF (or a lone CR): a paragraph break
// Everything else is plain text. Writing uses a code's tag where it has one, else <#HH>, so
// message -> tagged text -> message is exact.

#include <QByteArray>
#include <QString>

#include <stdexcept>

#include "messages/Message.h"

namespace ornivel {

class TaggedTextError : public std::runtime_error {
public:
    TaggedTextError(int line, int column, const QString& what);
    int Line() const { return line_; }     // 1-based
    int Column() const { return column_; } // 1-based, in characters
private:
    int line_;
    int column_;
};

// Throws TaggedTextError for an unknown or malformed tag, naming its line and column.
Message ParseTaggedText(const QString& text);
// Decodes UTF-8 first; invalid UTF-8 is an error at the first bad byte's line and column.
Message ParseTaggedText(const QByteArray& utf8);

QString ToTaggedText(const Message& message);

} // namespace ornivel
