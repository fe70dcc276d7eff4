#include "cli/BoardTargets.h"

#include "cli/CliCommand.h"
#include "registry/BoardList.h"
#include "registry/LinkTargets.h"

namespace ornivel {

std::vector<BoardTarget> BoardTargetsOf(const CommandLine& p, const BoardTargetOptions& o,
                                        const QString& settingsFile) {
    if (p.isSet(o.board) && p.isSet(o.all))
        throw UsageError(QStringLiteral("give --board or --all, not both"));
    const BoardSelection selection =
        p.isSet(o.board)
            ? BoardSelection::One(WholeNumber(QStringLiteral("--board"), p.value(o.board)))
            : BoardSelection::All();
    BoardList list{ProfileFile(settingsFile)};
    list.LoadBoards();
    std::vector<BoardTarget> out = BoardTargetsOf(list, selection);
    if (out.empty())
        throw Failure(
            p.isSet(o.board)
                ? QStringLiteral("there is no board %1 in %2").arg(p.value(o.board), settingsFile)
                : QStringLiteral("there are no boards in %1").arg(settingsFile));
    return out;
}

} // namespace ornivel
