#pragma once
// The command table of ornivel-cli. Each group of commands registers itself from main().
// Exit codes: 0 success; 1 the board or a file failed (one-line reason on stderr); 2 usage error.

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ornivel {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown for a bad command line; main() prints it and exits with kExitUsage.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

// Thrown when the work itself fails; main() prints it and exits with kExitFailure.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

struct Command {
    QString name;    // "frame", or "boards list" for a two-word command
    QString summary; // one line for the overall help
    // Gets the arguments after the command's name; argv[0] is "ornivel-cli <name>".
    std::function<int(const QStringList& args)> run;
};

using CommandTable = std::vector<Command>;

} // namespace ornivel
