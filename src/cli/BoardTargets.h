#pragma once
// --board N[,M…], --all and --boards-from FILE of the link commands: the boards of the
// profile's board list that a request goes to, chosen as the main window chooses them from its
// active tab, in list order.

#include <QCommandLineOption>
#include <QString>

#include <vector>

#include "cli/CommandLine.h"
#include "link/BoardTarget.h"

namespace ornivel {

struct BoardTargetOptions {
    QCommandLineOption board{QStringLiteral("board"),
                             QStringLiteral("Reach board N of the profile (several: N,M,…), "
                                            "with its connection and type."),
                             QStringLiteral("N[,M…]")};
    QCommandLineOption all{QStringLiteral("all"),
                           QStringLiteral("Serve every board of the profile.")};
    QCommandLineOption boardsFrom{QStringLiteral("boards-from"),
                                  QStringLiteral("Serve the boards whose numbers FILE lists, one "
                                                 "a line (# starts a comment; - reads stdin)."),
                                  QStringLiteral("FILE")};

    void AddTo(CommandLine& p) const { p.addOptions({board, all, boardsFrom}); }
    bool IsSet(const CommandLine& p) const {
        return p.isSet(board) || p.isSet(all) || p.isSet(boardsFrom);
    }
};

// The board numbers of a --boards-from file's text: one a line, blanks around it allowed, `#`
// to the line's end a comment, blank lines skipped. Throws UsageError naming `fileName`, the
// line number and the line for anything else.
std::vector<int> BoardNumbersOf(const QString& fileName, const QByteArray& text);

// The boards the options name, in list order, from the settings file. Throws UsageError for a
// bad number, a bad file, more than one of the options or a number the profile does not have
// (naming every such number), Failure when the file cannot be read or holds no board at all.
std::vector<BoardTarget> BoardTargetsOf(const CommandLine& p, const BoardTargetOptions& o,
                                        const QString& settingsFile);

} // namespace ornivel
