#include "link/Dispatcher.h"

#include "link/MessageSink.h"
#include "link/ServeBoard.h"

namespace ornivel {

Dispatcher::Dispatcher(LinkChannel& channel, PendingRequests& requests, DispatchHost& host,
                       std::shared_ptr<UiHandOver> handOver)
    : channel_(channel)
    , requests_(requests)
    , host_(host)
    , handOver_(std::move(handOver)) {}

void Dispatcher::ProcessRequests() {
    const std::optional<Request> first = requests_.First();
    if (!first)
        return;
    const Request request = *first;
    DispatchSnapshot snapshot;
    if (!handOver_->Run([&] { snapshot = host_.TakeSnapshot(); }))
        return;
    const bool oneBoard = snapshot.selection.OneBoard().has_value();
    const int count = int(snapshot.targets.size());
    std::vector<DispatchProgress> served;
    {
        const std::unique_lock lock = channel_.Lock();
        if (count == 0 || channel_.TransfersAborted())
            return;
        if (oneBoard) {
            const BoardTarget& board = snapshot.targets.front();
            const DispatchProgress before{request,      1,          1,
                                          board.number, board.name, BoardOutcome::Serving};
            handOver_->Run([&] { host_.ShowProgress(before); });
        }
        PassPlan plan;
        plan.boards = snapshot.targets;
        plan.request = request;
        plan.settings = channel_.Settings();
        plan.jobs = plan.settings.TCPJobs;
        plan.prepare = [&](BoardTarget&, RequestInputs& inputs) {
            // Taken as the board's turn comes: a request withdrawn meanwhile is not served.
            if (!requests_.IsPending(request))
                return false;
            if (oneBoard)
                requests_.Clear(request);
            inputs.address = snapshot.address;
            inputs.brightness = snapshot.brightness;
            if (snapshot.editor)
                inputs.message = &snapshot.editor->message;
            return true;
        };
        FleetPass pass(std::move(plan));
        pass.SetObserver(observer_);
        pass.Run([&] {
            if (channel_.TransfersAborted())
                pass.Stop();
            Show(pass.TakeFinished(), request, snapshot, served);
        });
        Show(pass.TakeFinished(), request, snapshot, served);
    }
    if (!oneBoard)
        requests_.ClearAll();
    if (served.size() > 1)
        handOver_->Run([&] { host_.ShowSummary(PassSummaryText(served)); });
}

void Dispatcher::Show(const std::vector<BoardResult>& finished, Request request,
                      const DispatchSnapshot& snapshot, std::vector<DispatchProgress>& served) {
    std::vector<DispatchProgress> shown;
    for (const BoardResult& r : finished) {
        // A board the pass never served has nothing to show.
        if (r.boardOutcome == BoardOutcome::Serving)
            continue;
        shown.push_back({request, int(served.size() + shown.size()) + 1,
                         int(snapshot.targets.size()), r.boardNumber, r.boardName, r.boardOutcome});
    }
    if (shown.empty())
        return;
    handOver_->Run([&] {
        std::size_t at = 0;
        for (const BoardResult& r : finished) {
            if (r.boardOutcome == BoardOutcome::Serving)
                continue;
            DispatchProgress& progress = shown[at++];
            if (!r.readBack.IsEmpty()) {
                MessageSink* editor =
                    snapshot.editor->window ? host_.EditorSink(snapshot.editor->window) : nullptr;
                if (editor)
                    r.readBack.ReplayInto(*editor);
                else
                    progress.outcome = BoardOutcome::EditorClosed;
            }
            if (request == Request::SendBlueTooth)
                host_.ShowStatus(progress.outcome == BoardOutcome::Done ? kBlueToothSavedText
                                                                        : kBlueToothNotSavedText);
            host_.ShowProgress(progress);
        }
    });
    served.insert(served.end(), shown.begin(), shown.end());
}

} // namespace ornivel
