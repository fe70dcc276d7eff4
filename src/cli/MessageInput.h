#pragma once
// Reading a message file given on the command line, in any of the forms the program knows:
// an RTF document, tagged text (UTF-8), or a plain-text document (UTF-8, Windows-1251, or UTF-16
// with a byte-order mark). Shared by every command that takes a message file.

#include <QString>
#include <QStringView>

#include <optional>

#include "messages/Message.h"

namespace ornivel {

enum class MessageFormat { Rtf, Tagged, Text };

// "rtf", "tagged" or "text"; nullopt for anything else.
std::optional<MessageFormat> ParseMessageFormat(QStringView name);

// Reads the file ("-" is standard input) in the given format, or, without one, as RTF when its
// content is RTF, else as tagged text when it is valid UTF-8, else as a plain-text document.
// Throws Failure with a one-line reason naming the file, or UsageError naming the line and
// column of a tag it does not know.
Message ReadMessageFile(const QString& path, std::optional<MessageFormat> format = std::nullopt);

// Writes to standard error one warning per character of the message that the board cannot show,
// with its line and column in the message: "ornivel-cli COMMAND: line 1, column 8: the board
// cannot show 漢 (U+6F22)" (a control character by its code alone). Returns how many there were.
int WarnUnshowable(const QString& command, const Message& message);

} // namespace ornivel
