// ornivel-cli: the program's engine from the command line.

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "cli/BoardCommands.h"
#include "cli/CliCommand.h"
#include "cli/CommandLine.h"
#include "cli/ConvertCommand.h"
#include "cli/EmulateCommand.h"
#include "cli/GatewayCommand.h"
#include "cli/JournalCommands.h"
#include "cli/LinkCommands.h"
#include "cli/RemoteCommand.h"

using namespace ornivel;

namespace {

// Lists the commands in the order they were registered. The stream is chosen by the caller:
// standard output for help that was asked for, standard error after a usage mistake.
void PrintHelp(const CommandTable& table, FILE* to) {
    QTextStream out(to);
    out << "Usage: ornivel-cli [--profile DIR] COMMAND [options]\n"
           "the LED board program's engine from the command line\n\nCommands:\n";
    for (const Command& c : table)
        out << "  " << c.name.leftJustified(20) << c.summary << '\n';
    out << "\nGlobal options, before or after the command:\n" << GlobalOptionsHelp();
}

// The longest matching name wins, so "boards list" is found before a command "boards".
const Command* FindCommand(const CommandTable& table, const QStringList& words, qsizetype& used) {
    const Command* found = nullptr;
    // Tells the caller how many words the name took, so that it can pass on the rest; 0 when
    // nothing matches.
    used = 0;
    for (const Command& c : table) {
        const QStringList name = c.name.split(u' ');
        // Names no longer than the best so far can't win, so of two equal names the first
        // registered stays. For "boards list x", "boards" sets used to 1 and "boards list" then
        // raises it to 2.
        if (name.size() > words.size() || name.size() <= used)
            continue;
        if (words.mid(0, name.size()) == name) {
            found = &c;
            used = name.size();
        }
    }
    return found;
}

// Errors are reported at two levels: those thrown by a command are caught here and carry its full
// name, while an unknown command leaves through main.
int Run(const CommandTable& table, QStringList words) {
    const GlobalOptions global = TakeGlobalOptions(words);
    if (!words.isEmpty() &&
        words.front() == u"help") { // "help boards list" is "boards list --help"
        words.removeFirst();
        if (words.isEmpty()) {
            PrintHelp(table, stdout);
            return kExitOk;
        }
        // The command's own parser then answers, as it does for --help typed by hand.
        words << QStringLiteral("--help");
    }
    if (words.isEmpty()) {
        // Without a command --version wins over --help. With neither the same help is printed, but
        // as an error: standard error and kExitUsage.
        if (global.version) {
            QTextStream(stdout) << VersionText() << '\n';
            return kExitOk;
        }
        PrintHelp(table, global.help ? stdout : stderr);
        return global.help ? kExitOk : kExitUsage;
    }
    qsizetype used = 0;
    const Command* found = FindCommand(table, words, used);
    if (!found)
        throw UsageError(QStringLiteral("unknown command '%1'").arg(words.front()));
    // Before the command's own words, so that they stay options even after its "--".
    const QString name = QStringLiteral("ornivel-cli ") + found->name;
    // The full command name takes the place the program's name has in argv, ahead of the options.
    QStringList args{name};
    args << global.moved;
    // Once a command is found, the global --help and --version are its business and go back among
    // its words.
    if (global.help)
        args << QStringLiteral("--help");
    if (global.version)
        args << QStringLiteral("--version");
    args << words.mid(used);
    try {
        // UsageError has its own handler for the exit code and the pointer to --help; other
        // exceptions give kExitFailure.
        return found->run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", qPrintable(name), e.what(),
                     qPrintable(name));
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), e.what());
        return kExitFailure;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before arguments() is called below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ornivel-cli"));

    // The order of these calls is the order of the help listing.
    CommandTable table;
    RegisterEmulateCommands(table);
    RegisterBoardCommands(table);
    RegisterLinkCommands(table);
    RegisterConvertCommands(table);
    RegisterJournalCommands(table);
    RegisterGatewayCommand(table);
    RegisterRemoteCommands(table);

    try {
        // mid(1) drops the program's path. The handler below serves what is thrown before a
        // command runs.
        return Run(table, QCoreApplication::arguments().mid(1));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ornivel-cli: %s (see ornivel-cli --help)\n", e.what());
        return kExitUsage;
    }
}
