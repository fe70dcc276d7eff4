/*
 * Serves one gateway command by building a PassPlan from it and running a FleetPass to its end.
 * Numbers the profile lacks are refused before the pass; the others report through the pass's
 * observer, which journals each result and hands it on in the gateway's own form.
 */
#include "gateway/FleetBoardRunner.h"

#include <algorithm>
#include <mutex>

#include "link/FleetPass.h"
#include "link/LinkSettings.h"
#include "profile/ProfileFile.h"

namespace ornivel {
namespace {

constexpr unsigned kLinkSection = 1;

SiteBoardResult SiteResultOf(const BoardResult& r) {
    SiteBoardResult s;
    s.board = r.boardNumber;
    s.outcome = r.outcome;
    s.detail = r.detail;
    s.elapsed = std::chrono::milliseconds(r.elapsedMs);
    // A reply that broke off or ran too long still counts, so the part received is handed on;
    // without a reply readBack stays unset.
    const bool replied = r.boardOutcome == BoardOutcome::Done ||
                         r.boardOutcome == BoardOutcome::ReplyBrokeOff ||
                         r.boardOutcome == BoardOutcome::ReplyTooLong;
    if (r.request == Request::GetData && replied)
        s.readBack = r.message;
    return s;
}

} // namespace

FleetBoardRunner::FleetBoardRunner(std::vector<BoardTarget> boards, QString settingsFile,
                                   JournalWarningSink warn)
    : boards_(std::move(boards))
    , settingsFile_(std::move(settingsFile))
    , journal_(settingsFile_, QStringLiteral("gateway"), std::move(warn)) {}

void FleetBoardRunner::Run(const BoardCommand& command, const ResultHandler& onEach,
                           std::stop_token stop) {
    PassPlan plan;
    for (const int number : command.boards) {
        const auto board =
            std::find_if(boards_.begin(), boards_.end(),
                         [number](const BoardTarget& b) { return b.number == number; });
        if (board != boards_.end()) {
            plan.boards.push_back(*board);
            continue;
        }
        SiteBoardResult refused;
        refused.board = number;
        refused.outcome = OutcomeClass::Refused;
        refused.detail = QStringLiteral("the site has no board %1").arg(number);
        onEach(refused);
    }
    if (plan.boards.empty())
        return;
    plan.request = RequestOf(command.verb);
    // Loaded anew for each command that has a board to serve.
    plan.settings = ReadLinkSettings(ProfileFile(settingsFile_).Load(), kLinkSection);
    plan.jobs = plan.settings.TCPJobs;
    plan.prepare = [&command](BoardTurn& turn) {
        turn.inputs.message = &command.message;
        turn.inputs.brightness = command.brightness;
        return true;
    };
    FleetPass pass(std::move(plan));
    pass.SetObserver([&](const BoardResult& r) {
        // Journalled first, so the record is made before the result goes out.
        journal_.Record(r, command.senderId);
        onEach(SiteResultOf(r));
    });
    // If stop was requested already, the callback runs right here, before the pass starts.
    // Declared after pass, it is destroyed first, and its destructor waits for a callback running
    // on another thread, so Stop is never called on a destroyed pass.
    const std::stop_callback stopping(stop, [&pass] { pass.Stop(); });
    pass.Run();
}

} // namespace ornivel
