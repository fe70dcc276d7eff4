#pragma once
// --board N and --all of the link commands: the boards of the profile's board list that a
// request goes to, chosen as the main window chooses them from its active tab.

#include <QCommandLineOption>
#include <QString>

#include <vector>

#include "cli/CommandLine.h"
#include "link/BoardTarget.h"

namespace ornivel {

struct BoardTargetOptions {
    QCommandLineOption board{QStringLiteral("board"),
                             QStringLiteral("Reach board N of the profile, with its connection "
                                            "and type."),
                             QStringLiteral("N")};
    QCommandLineOption all{QStringLiteral("all"),
                           QStringLiteral("Serve every board of the profile, in list order.")};

    void AddTo(CommandLine& p) const { p.addOptions({board, all}); }
    bool IsSet(const CommandLine& p) const { return p.isSet(board) || p.isSet(all); }
};

// The boards named by --board N or --all, in list order, from the settings file. Throws
// UsageError for a bad N or both options, Failure when the file holds no such board (or none).
std::vector<BoardTarget> BoardTargetsOf(const CommandLine& p, const BoardTargetOptions& o,
                                        const QString& settingsFile);

} // namespace ornivel
