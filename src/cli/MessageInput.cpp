/*
 * Turns a file or standard input into a Message, choosing the parser from the content when the
 * caller names no format, and warns of characters a board cannot show. Reading and warning are
 * separate steps, so the caller decides whether and under which command name to warn. Parser
 * errors are sorted into usage errors for bad tags and failures for the rest.
 */
#include "cli/MessageInput.h"

#include <QFile>

#include <cstdio>
#include <vector>

#include "cli/CliCommand.h"
#include "messages/BoardText.h"
#include "messages/DocumentFile.h"
#include "messages/RtfReader.h"
#include "messages/TaggedText.h"
#include "messages/TextFile.h"

namespace ornivel {

// The match is exact and case-sensitive, so "RTF" gives nullopt.
std::optional<MessageFormat> ParseMessageFormat(QStringView name) {
    if (name == u"rtf")
        return MessageFormat::Rtf;
    if (name == u"tagged")
        return MessageFormat::Tagged;
    if (name == u"text")
        return MessageFormat::Text;
    return std::nullopt;
}

Message ReadMessageFile(const QString& path, std::optional<MessageFormat> format) {
    const bool fromStdin = path == u"-";
    // For "-" the QFile has no name and is attached to the open stdin stream instead. A file
    // really named "-" can still be given as "./-".
    QFile file(fromStdin ? QString() : path);
    const bool opened =
        fromStdin ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened)
        throw Failure(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    // readAll returns what it got even when reading broke off, so only the error state tells a
    // short file from a failed read.
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));

    // The order matters. RTF is normally plain ASCII, which is also valid UTF-8, so testing UTF-8
    // first would parse its markup as tagged text. Windows-1251 text usually fails the UTF-8 test:
    // the bytes CF F0 are no valid sequence, so such a file is read as plain text.
    if (!format)
        format = IsRtf(content)         ? MessageFormat::Rtf
                 : IsValidUtf8(content) ? MessageFormat::Tagged
                                        : MessageFormat::Text;
    try {
        switch (*format) {
        case MessageFormat::Rtf:
            return ReadRtf(content);
        case MessageFormat::Tagged:
            return ParseTaggedText(content);
        case MessageFormat::Text:
            return MessageFromPlainText(DecodePlainTextDocument(content));
        }
    } catch (const TaggedTextError& e) {
        // A tag the program does not know is the caller's mistake, as on the command line.
        throw UsageError(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        throw Failure(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    // Reached only if the format holds a value outside the enumeration, as the cases above return.
    return {};
}

int WarnUnshowable(const QString& command, const Message& message) {
    const std::vector<UnshowableChar> found = UnshowableCharacters(message);
    for (const UnshowableChar& u : found) {
        const QString code = CodeNotation(u.text);
        const QString shown = ShownForm(u.text);
        // When the shown form is the code itself, the code is printed once and not repeated in
        // brackets.
        const QString line =
            QStringLiteral("ornivel-cli %1: line %2, column %3: the board cannot show %4\n")
                .arg(command)
                .arg(u.line)
                .arg(u.column)
                .arg(shown == code ? code : QStringLiteral("%1 (%2)").arg(shown, code));
        std::fputs(line.toLocal8Bit().constData(), stderr);
    }
    return int(found.size());
}

} // namespace ornivel
