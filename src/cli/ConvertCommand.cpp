/*
 * Converts one message file between RTF, tagged text and plain text. RunConvert checks the command
 * line, reads the input into a Message, renders that as bytes in memory and only then opens the
 * output. Since the input is read completely beforehand, the output may name the same file. What
 * the chosen output form loses is reported on stderr, which keeps standard output free for the
 * document.
 */
#include "cli/ConvertCommand.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/MessageInput.h"
#include "messages/CodePage.h"
#include "messages/RtfWriter.h"
#include "messages/TaggedText.h"

namespace ornivel {
namespace {

// Used both for the command table and for the command's own help, so the two texts agree.
const QString kConvertSummary =
    QStringLiteral("convert a message file between RTF, tagged text and text");

// A plain-text document: Windows-1251 with CR LF. Effects have no place in it and are left
// out; characters that Windows-1251 lacks become '?'. Both losses are told on stderr.
QByteArray ToPlainTextDocument(const Message& message) {
    QByteArray out;
    int effects = 0;
    int replaced = 0;
    for (const MessageChar& c : message) {
        // Effects are tested first: they are counted and write no byte, so neither of the later
        // branches sees them.
        if (c.effect) {
            ++effects;
        } else if (c.IsBreak()) {
            out += "\r\n";
        } else {
            const std::uint8_t b = codepage::UnicodeToAnsi(c.ch);
            replaced += b == codepage::kReplacementByte && c.ch != u'?';
            out += char(b);
        }
    }
    if (effects)
        std::fprintf(stderr, "ornivel-cli convert: %d effect character(s) left out\n", effects);
    if (replaced)
        std::fprintf(stderr,
                     "ornivel-cli convert: %d character(s) outside Windows-1251 written as ?\n",
                     replaced);
    return out;
}

QByteArray Render(const Message& message, MessageFormat format) {
    switch (format) {
    case MessageFormat::Rtf:
        return WriteRtf(message);
    case MessageFormat::Tagged:
        return ToTaggedText(message).toUtf8();
    case MessageFormat::Text:
        return ToPlainTextDocument(message);
    }
    // Reached only for a value outside the three forms. Without a default case, compilers can warn
    // when a new form is not handled above.
    return {};
}

void Write(const QString& path, const QByteArray& bytes) {
    // The path is empty when --output was not given.
    if (path.isEmpty() || path == u"-") {
        QFile out;
        // A short write counts as a failure, so a cut-off document does not end with the success
        // code.
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw Failure(QStringLiteral("cannot write to standard output"));
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // before that leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Failure(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
}

// `option` is the name without dashes, as the parser expects it; the message adds them.
MessageFormat FormatOption(const CommandLine& parser, const QString& option) {
    const auto format = ParseMessageFormat(parser.value(option));
    if (!format)
        throw UsageError(QStringLiteral("--%1 takes rtf, tagged or text, not '%2'")
                             .arg(option, parser.value(option)));
    return *format;
}

int RunConvert(const QStringList& args) {
    CommandLine parser(kConvertSummary,
                       QStringLiteral("The input is read as RTF when it is RTF, else as tagged "
                                      "text when it is valid UTF-8, else as a plain-text document "
                                      "(Windows-1251); --from forces one. \"text\" output is "
                                      "Windows-1251 with CR LF and leaves effects out."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The message file; - for standard input."));
    parser.addOption({QStringLiteral("to"), QStringLiteral("Output form: rtf, tagged or text."),
                      QStringLiteral("FORMAT")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("Input form: rtf, tagged or text."),
                      QStringLiteral("FORMAT")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("Write to FILE instead of standard output."),
                      QStringLiteral("FILE")});
    if (!parser.Parse(args))
        return kExitOk;
    // The checks from here to the formats run before any input is read, so a bad command line
    // neither waits for standard input nor touches a file.
    if (parser.positionalArguments().size() != 1)
        throw UsageError(QStringLiteral("expected one FILE (see --help)"));
    if (!parser.isSet(QStringLiteral("to")))
        throw UsageError(QStringLiteral("--to is required (rtf, tagged or text)"));
    const MessageFormat to = FormatOption(parser, QStringLiteral("to"));
    // Left empty without --from, which lets ReadMessageFile detect the form itself.
    std::optional<MessageFormat> from;
    if (parser.isSet(QStringLiteral("from")))
        from = FormatOption(parser, QStringLiteral("from"));

    const Message message = ReadMessageFile(parser.positionalArguments().first(), from);
    // Done for tagged output only; plain text counts its own losses in ToPlainTextDocument.
    if (to == MessageFormat::Tagged)
        WarnUnshowable(QStringLiteral("convert"), message);
    Write(parser.value(QStringLiteral("output")), Render(message, to));
    return kExitOk;
}

} // namespace

void RegisterConvertCommands(CommandTable& table) {
    table.push_back({QStringLiteral("convert"), kConvertSummary, RunConvert});
}

} // namespace ornivel
