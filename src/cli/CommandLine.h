#pragma once
// The command line of one ornivel-cli command: its options and arguments, the global options
// every command takes (--profile DIR, --version, --help), the help text in the one shape all
// commands share, and the checks of number options. Option calls are those of
// QCommandLineParser, which does the parsing.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace ornivel {

// "ornivel-cli 1.108"
QString VersionText();

// The help rows of the global options, for the overall help.
QString GlobalOptionsHelp();

// The options ornivel-cli takes before the command as well as after it: main() moves those it
// finds before the command to the end of the command's arguments.
struct GlobalOptions {
    QStringList moved; // the options found, to append to the command's arguments
    bool help = false;
    bool version = false;
};
// Takes the global options from the front of `args` (the words after the program name) and
// removes them; stops at the first word that is not one. Throws UsageError for an unknown
// option or --profile without its folder.
GlobalOptions TakeGlobalOptions(QStringList& args);

class CommandLine {
public:
    // `summary`: one line, lower case, no full stop, as in the overall command list.
    // `details`: longer help below it (sentences), or empty.
    explicit CommandLine(QString summary, QString details = {});

    void addOption(const QCommandLineOption& option);
    void addOptions(const QList<QCommandLineOption>& options);
    // `syntax` is how the usage line shows it ("[FILE]", "FIELD=VALUE..."); the name by default.
    void addPositionalArgument(const QString& name, const QString& description,
                               const QString& syntax = {});

    // Parses the command's arguments; args[0] is "ornivel-cli NAME". Returns false when --help
    // or --version was given and its text printed (the command then ends with kExitOk).
    // Throws UsageError for an unknown option, a missing value or --profile given twice.
    bool Parse(const QStringList& args);

    bool isSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QCommandLineOption& option) const { return parser_.value(option); }
    QString value(const QString& name) const { return parser_.value(name); }
    QStringList positionalArguments() const { return parser_.positionalArguments(); }

    // The folder given with --profile, empty without it.
    QString ProfileDir() const;

    // An option's whole number within [low, high], or `fallback` when the option is not given.
    int NumberOr(const QString& name, int fallback, int low, int high) const;

    // "Usage: ornivel-cli NAME [options] ARGS", the summary, the details, options, arguments.
    QString HelpText(const QString& command) const;

private:
    struct Argument {
        QString name;
        QString description;
        QString syntax;
    };

    QString summary_;
    QString details_;
    std::vector<QCommandLineOption> options_;
    std::vector<Argument> arguments_;
    QCommandLineParser parser_;
};

// Whole numbers on the command line: decimal digits with an optional minus sign, nothing else.
// `what` names the option or argument in the error ("--width", "the brightness").
int WholeNumber(const QString& what, const QString& text);
int NumberInRange(const QString& what, const QString& text, int low, int high);
int OneOf(const QString& what, const QString& text, std::initializer_list<int> allowed);
bool Flag(const QString& what, const QString& text); // 0 or 1

// A password given as "-" is read from the first line of standard input, so that it need not
// stand on the command line, where other users can see it; any other text is the password
// itself. A line from standard input that is empty once its line end is taken off (or no line
// at all) is refused, naming `what`: it would give the board an empty password.
QString PasswordArgument(const QString& what, const QString& text);

} // namespace ornivel
