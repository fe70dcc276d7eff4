// ornivel-cli: the program's engine from the command line.

#include "cli/BoardCommands.h"
#include "cli/CliCommand.h"
#include "cli/ConvertCommand.h"
#include "cli/EmulateCommand.h"
#include "cli/LinkCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace ornivel::cli;

namespace {

void PrintHelp(const CommandTable& table) {
    QTextStream out(stdout);
    out << "Usage: ornivel-cli COMMAND [OPTIONS]\n"
           "Every command takes --help.\n\nCommands:\n";
    for (const Command& c : table)
        out << "  " << c.name.leftJustified(18) << c.summary << '\n';
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ornivel-cli"));
    const QStringList args = QCoreApplication::arguments();

    CommandTable table;
    RegisterEmulateCommands(table);
    RegisterBoardCommands(table);
    RegisterLinkCommands(table);
    RegisterConvertCommands(table);

    if (args.size() < 2 || args[1] == u"--help" || args[1] == u"-h" || args[1] == u"help") {
        PrintHelp(table);
        return args.size() < 2 ? kExitUsage : kExitOk;
    }
    // The longest matching name wins, so "boards list" is found before a command "boards".
    const Command* found = nullptr;
    qsizetype used = 0;
    for (const Command& c : table) {
        const QStringList words = c.name.split(u' ');
        if (args.size() - 1 < words.size() || words.size() <= used)
            continue;
        if (args.mid(1, words.size()) == words) {
            found = &c;
            used = words.size();
        }
    }
    if (!found) {
        std::fprintf(stderr, "ornivel-cli: unknown command '%s' (see ornivel-cli --help)\n",
                     qPrintable(args[1]));
        return kExitUsage;
    }
    QStringList rest = args.mid(1 + used);
    rest.prepend(QStringLiteral("ornivel-cli ") + found->name);
    try {
        return found->run(rest);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ornivel-cli %s: %s\n", qPrintable(found->name), e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ornivel-cli %s: %s\n", qPrintable(found->name), e.what());
        return kExitFailure;
    }
}
