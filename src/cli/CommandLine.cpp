/*
 * Wraps QCommandLineParser so that ornivel-cli commands share the same global options, error
 * style, help layout and number checks. A command adds its options and arguments, calls Parse, and
 * only then queries values; when Parse returns false, the help or version text has been printed
 * and the command should end. Each added option goes both to the parser and to a list of its own,
 * from which HelpText builds its rows. The free functions at the end turn option text into checked
 * values and report bad text as UsageError.
 */
#include "cli/CommandLine.h"

#include <QTextStream>

#include <algorithm>
#include <cstdio>

#include "cli/CliCommand.h"
#include "selfupdate/ProgramVersion.h"

namespace ornivel {
namespace {

// These three options are shared by parsing and help, so the names accepted after a command and
// the names shown cannot drift apart.
const QCommandLineOption kProfileOption(
    QStringLiteral("profile"),
    QStringLiteral("Folder of the settings file and the documents (default: ORNIVEL_PROFILE, "
                   "else beside the program when writable, else the XDG folders)."),
    QStringLiteral("DIR"));
const QCommandLineOption kVersionOption(QStringLiteral("version"),
                                        QStringLiteral("Print the version and end."));
const QCommandLineOption kHelpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Print this help and end."));

constexpr int kHelpWidth = 79;
constexpr int kNameColumn = 28;

// Qt's parser errors read "Unknown option 'x'."; ours are lower case without a full stop.
QString OurStyle(QString error) {
    // The check for empty text must come first, as there is no first character to change
    // otherwise.
    if (!error.isEmpty())
        error[0] = error[0].toLower();
    if (error.endsWith(u'.'))
        error.chop(1);
    return error;
}

// Words of `text` wrapped at kHelpWidth, the first line starting with `start` and the others
// indented to `indent`.
void AddWrapped(QString& out, QString start, int indent, const QString& text) {
    QString line = std::move(start);
    // `first` means that no word stands on the current line yet. It prevents a leading space, and
    // it lets a word longer than the width stand on a line of its own instead of wrapping again.
    bool first = true;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. A line of 73 characters still takes a word of 5 (73
        // + 1 + 5 = 79), but a word of 6 moves to the next line.
        if (!first && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + u'\n';
            line = QString(indent, u' ');
            first = true;
        }
        if (!first)
            line += u' ';
        line += word;
        first = false;
    }
    out += line + u'\n';
}

// "  --name <N>    description", the description in its column.
void AddHelpRow(QString& out, const QString& name, const QString& description) {
    QString start = QStringLiteral("  ") + name;
    // Two spaces must remain between name and description. A name of 24 characters just fits (2 +
    // 24 + 2 = 28); one of 25 gets its own line, and the description starts below it in the same
    // column.
    if (start.size() + 2 > kNameColumn) {
        out += start + u'\n';
        start.clear();
    }
    AddWrapped(out, start.leftJustified(kNameColumn), kNameColumn, description);
}

// Builds the left column of a help row, such as "-h, --help" or "--profile <DIR>": one dash for a
// one-letter name, two for longer ones.
QString OptionName(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& n : option.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QStringLiteral(" <%1>").arg(option.valueName());
    return text;
}

} // namespace

QString VersionText() {
    return QStringLiteral("ornivel-cli ") + QLatin1String(kProgramVersionText);
}

QString GlobalOptionsHelp() {
    QString out;
    for (const QCommandLineOption& o : {kProfileOption, kVersionOption, kHelpOption})
        AddHelpRow(out, OptionName(o), o.description());
    return out;
}

// Works from the front and stops at the first word without a leading dash, which is left in `args`
// as the command. "--profile /x boards list" leaves "boards list" and moves "--profile /x". Help
// and version only set flags and are not moved.
GlobalOptions TakeGlobalOptions(QStringList& args) {
    GlobalOptions found;
    while (!args.isEmpty() && args.front().startsWith(u'-')) {
        const QString word = args.takeFirst();
        if (word == u"--help" || word == u"-h") {
            found.help = true;
        } else if (word == u"--version") {
            found.version = true;
        } else if (word == u"--profile") {
            if (args.isEmpty())
                throw UsageError(QStringLiteral("missing value after '--profile'"));
            // The next word is taken as the folder whatever it looks like, even if it starts with
            // a dash. Repeated --profile options are all moved; Parse refuses them later.
            found.moved << word << args.takeFirst();
        } else if (word.startsWith(QLatin1String("--profile="))) {
            found.moved << word;
        } else {
            throw UsageError(QStringLiteral("unknown option '%1' before the command").arg(word));
        }
    }
    return found;
}

CommandLine::CommandLine(QString summary, QString details)
    : summary_(std::move(summary))
    , details_(std::move(details)) {}

void CommandLine::addOption(const QCommandLineOption& option) {
    options_.push_back(option);
    parser_.addOption(option);
}

void CommandLine::addOptions(const QList<QCommandLineOption>& options) {
    for (const QCommandLineOption& o : options)
        addOption(o);
}

void CommandLine::addPositionalArgument(const QString& name, const QString& description,
                                        const QString& syntax) {
    // An empty syntax falls back to the name here, so HelpText can use the field without a check.
    arguments_.push_back({name, description, syntax.isEmpty() ? name : syntax});
    parser_.addPositionalArgument(name, description, syntax);
}

bool CommandLine::Parse(const QStringList& args) {
    // The global options go to the parser only, not to options_, because HelpText appends their
    // rows itself. ProfileDir depends on this registration.
    parser_.addOptions({kProfileOption, kVersionOption, kHelpOption});
    if (!parser_.parse(args))
        throw UsageError(OurStyle(parser_.errorText()));
    // Help comes before version, and both before the --profile check, so "--help" is answered even
    // when --profile is repeated. An unknown option still fails first.
    if (parser_.isSet(kHelpOption)) {
        QTextStream(stdout) << HelpText(args.value(0));
        return false;
    }
    if (parser_.isSet(kVersionOption)) {
        QTextStream(stdout) << VersionText() << '\n';
        return false;
    }
    // Counts options moved from before the command too, so one --profile before it and one after
    // it are refused instead of one silently winning.
    if (parser_.values(kProfileOption).size() > 1)
        throw UsageError(QStringLiteral("--profile is given more than once"));
    return true;
}

QString CommandLine::ProfileDir() const {
    return parser_.value(kProfileOption);
}

int CommandLine::NumberOr(const QString& name, int fallback, int low, int high) const {
    // The fallback is returned without a range check, so a caller may use a value outside [low,
    // high] to recognise an option that was not given.
    if (!parser_.isSet(name))
        return fallback;
    return NumberInRange(QStringLiteral("--") + name, parser_.value(name), low, high);
}

QString CommandLine::HelpText(const QString& command) const {
    QString out = QStringLiteral("Usage: ") + command + QStringLiteral(" [options]");
    for (const Argument& a : arguments_)
        out += u' ' + a.syntax;
    out += u'\n' + summary_ + u'\n';
    if (!details_.isEmpty()) {
        out += u'\n';
        AddWrapped(out, {}, 0, details_);
    }
    out += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption& o : options_)
        AddHelpRow(out, OptionName(o), o.description());
    out += GlobalOptionsHelp();
    if (!arguments_.empty()) {
        out += QStringLiteral("\nArguments:\n");
        for (const Argument& a : arguments_)
            AddHelpRow(out, a.name, a.description);
    }
    return out;
}

int WholeNumber(const QString& what, const QString& text) {
    // The digits are checked by hand because toInt alone would also accept a plus sign. A lone "-"
    // fails the size test, and "007" is 7 since the base is fixed at 10.
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    bool ok =
        text.size() > digitsFrom && std::all_of(text.begin() + digitsFrom, text.end(),
                                                [](QChar c) { return c >= u'0' && c <= u'9'; });
    // toInt runs only on text of the right form and then resets `ok`, so a number too large for
    // int, such as 2147483648, is refused with the same message.
    const int value = ok ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw UsageError(QStringLiteral("%1 '%2' is not a whole number").arg(what, text));
    return value;
}

int NumberInRange(const QString& what, const QString& text, int low, int high) {
    const int value = WholeNumber(what, text);
    // Both bounds are allowed values.
    if (value < low || value > high)
        throw UsageError(QStringLiteral("%1 must be from %2 to %3, not '%4'")
                             .arg(what)
                             .arg(low)
                             .arg(high)
                             .arg(text));
    return value;
}

int OneOf(const QString& what, const QString& text, std::initializer_list<int> allowed) {
    const int value = WholeNumber(what, text);
    // The error lists the choices in the order given; Flag with "2" reports "must be 0 or 1, not
    // '2'".
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
        QStringList names;
        for (const int a : allowed)
            names << QString::number(a);
        throw UsageError(QStringLiteral("%1 must be %2, not '%3'")
                             .arg(what, names.join(QStringLiteral(" or ")), text));
    }
    return value;
}

bool Flag(const QString& what, const QString& text) {
    return OneOf(what, text, {0, 1}) == 1;
}

QString PasswordArgument(const QString& what, const QString& text) {
    if (text != u"-")
        return text;
    // Only the line end is removed, so spaces around the password count. At the end of input the
    // line is empty too and is refused below.
    const QString line = QTextStream(stdin).readLine();
    if (line.isEmpty())
        throw UsageError(
            QStringLiteral("%1: the line read from standard input is empty; an empty password "
                           "is refused")
                .arg(what));
    return line;
}

} // namespace ornivel
