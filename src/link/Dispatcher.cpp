/*
 * Turns the first pending request, or else a pending check, into a pass over the boards of one
 * window snapshot and feeds the results back to the window. ProcessRequests builds the plan; its
 * prepare callback runs on the pass's worker threads, picks the board's request and queues a start
 * line. The slice callback, on the calling thread, drains those lines and the finished results
 * into Show, which passes them through the hand-over and gathers them for the summary. Once the
 * pass runs the snapshot is only read, so the workers share it without a lock.
 */
#include "link/Dispatcher.h"

#include <mutex>

#include "link/MessageSink.h"
#include "link/ServeBoard.h"

namespace ornivel {

Dispatcher::Dispatcher(LinkChannel& channel, PendingRequests& requests, DispatchHost& host,
                       std::shared_ptr<UiHandOver> handOver, ChannelMaker makeChannel)
    : channel_(channel)
    , requests_(requests)
    , host_(host)
    , handOver_(std::move(handOver))
    , makeChannel_(std::move(makeChannel)) {}

void Dispatcher::ProcessRequests() {
    if (!requests_.Any())
        return;
    DispatchSnapshot snapshot;
    // When Run returns false the pass ends before anything is cleared, so the requests stay
    // pending.
    if (!handOver_->Run([&] { snapshot = host_.TakeSnapshot(); }))
        return;
    // Taken from the selection, not from count: one board selected with no target gives count 0,
    // so prepare never runs and the request is not cleared.
    const bool oneBoard = snapshot.selection.OneBoard().has_value();
    const int count = int(snapshot.targets.size());
    // Withdrawn while the window was read: nothing to serve. The check comes after every request.
    const std::optional<Request> first = requests_.First();
    const bool check = !first && requests_.CheckPending();
    if (!first && !check)
        return;
    stopAsked_ = false; // a stop asked before this pass was for an earlier one
    std::vector<DispatchProgress> served;
    {
        const std::unique_lock lock = channel_.Lock();
        // Declared before the pass so that they outlive it: its workers push into started through
        // prepare.
        std::mutex startedMutex;
        std::vector<DispatchProgress> started;
        PassPlan plan;
        plan.boards = snapshot.targets;
        plan.request = first;
        plan.settings = channel_.Settings();
        plan.jobs = plan.settings.TCPJobs;
        plan.makeChannel = makeChannel_;
        plan.prepare = [&](BoardTurn& turn) {
            // Taken as the board's turn comes: a request withdrawn meanwhile is not served. A check
            // stays a check to its end: a request raised meanwhile waits for a pass of its own.
            if (check) {
                if (!requests_.CheckPending())
                    return false;
                if (oneBoard)
                    requests_.ClearCheck();
            } else {
                turn.request = requests_.First();
                if (!turn.request)
                    return false;
                // Cleared before the board is served, so the same request raised during the
                // transfer waits for the next pass. With several boards it must stay set, because
                // later turns read it again.
                if (oneBoard)
                    requests_.Clear(*turn.request);
            }
            turn.inputs.address = snapshot.address;
            turn.inputs.brightness = snapshot.brightness;
            if (snapshot.editor)
                turn.inputs.message = &snapshot.editor->message;
            turn.keepReply = snapshot.editor.has_value();
            const std::lock_guard guard(startedMutex);
            started.push_back({turn.request, int(turn.index) + 1, count, turn.board.number,
                               turn.board.name, BoardOutcome::Serving});
            return true;
        };
        FleetPass pass(std::move(plan));
        pass.SetObserver(observer_);
        const auto showNow = [&] {
            // The finished first: a board is in the started list before it finishes.
            const std::vector<BoardResult> finished = pass.TakeFinished();
            std::vector<DispatchProgress> starting;
            {
                const std::lock_guard guard(startedMutex);
                // Swapped out so that the mutex is free before Show waits for the UI thread; a
                // worker in prepare would otherwise wait with it.
                starting.swap(started);
            }
            Show(starting, finished, snapshot, served);
        };
        pass.Run([&] {
            // The boards use channels of their own, so an abort of channel_ reaches them only
            // through this Stop.
            if (channel_.TransfersAborted() || stopAsked_.exchange(false))
                pass.Stop();
            showNow();
        });
        // Takes what finished after the last slice.
        showNow();
    }
    if (!oneBoard)
        requests_.ClearAll();
    if (served.size() > 1)
        handOver_->Run([&] { host_.ShowSummary(PassSummaryText(served)); });
}

void Dispatcher::Show(const std::vector<DispatchProgress>& started,
                      const std::vector<BoardResult>& finished, const DispatchSnapshot& snapshot,
                      std::vector<DispatchProgress>& served) {
    std::vector<DispatchProgress> shown;
    for (const BoardResult& r : finished) {
        // A board the pass never served has nothing to show.
        if (r.boardOutcome == BoardOutcome::Serving)
            continue;
        shown.push_back({r.request, int(r.index) + 1, int(snapshot.targets.size()), r.boardNumber,
                         r.boardName, r.boardOutcome});
    }
    if (started.empty() && shown.empty())
        return;
    handOver_->Run([&] {
        for (const DispatchProgress& progress : started)
            host_.ShowProgress(progress);
        // Walks shown in step with finished, so the loop must skip the same boards as the one
        // above: with outcomes Done, Serving, Done, the third result belongs to shown[1].
        std::size_t at = 0;
        for (const BoardResult& r : finished) {
            if (r.boardOutcome == BoardOutcome::Serving)
                continue;
            DispatchProgress& progress = shown[at++];
            if (!r.readBack.IsEmpty()) {
                // A reply is kept only when the snapshot has an editor (keepReply), so the
                // dereference holds. The sink is asked for now because the window may have closed
                // since the snapshot.
                MessageSink* editor =
                    snapshot.editor->window ? host_.EditorSink(snapshot.editor->window) : nullptr;
                if (editor)
                    r.readBack.ReplayInto(*editor);
                else
                    progress.outcome = BoardOutcome::EditorClosed;
            }
            if (progress.request == Request::SendBlueTooth)
                host_.ShowStatus(progress.outcome == BoardOutcome::Done ? kBlueToothSavedText
                                                                        : kBlueToothNotSavedText);
            host_.ShowProgress(progress);
        }
    });
    // Copied after the hand-over, so an outcome changed to EditorClosed reaches the summary too.
    served.insert(served.end(), shown.begin(), shown.end());
}

} // namespace ornivel
