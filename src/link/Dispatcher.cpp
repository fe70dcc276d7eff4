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
    if (!requests_.First())
        return;
    DispatchSnapshot snapshot;
    if (!handOver_->Run([&] { snapshot = host_.TakeSnapshot(); }))
        return;
    const bool oneBoard = snapshot.selection.OneBoard().has_value();
    std::vector<DispatchProgress> served;
    {
        const std::unique_lock lock = channel_.Lock();
        for (int i = 0; i < int(snapshot.targets.size()); ++i) {
            if (i > 0 && channel_.TransfersAborted())
                break;
            // Taken as the board's turn comes: a request withdrawn meanwhile is not served.
            const std::optional<Request> request = requests_.First();
            if (!request)
                break;
            served.push_back(ServeTarget(*request, i, snapshot));
        }
    }
    if (!oneBoard)
        requests_.ClearAll();
    if (served.size() > 1)
        handOver_->Run([&] { host_.ShowSummary(PassSummaryText(served)); });
}

DispatchProgress Dispatcher::ServeTarget(Request request, int index,
                                         const DispatchSnapshot& snapshot) {
    const BoardTarget& board = snapshot.targets[std::size_t(index)];
    DispatchProgress progress{request,      index + 1,  int(snapshot.targets.size()),
                              board.number, board.name, BoardOutcome::Serving};
    handOver_->Run([&] { host_.ShowProgress(progress); });
    if (snapshot.selection.OneBoard())
        requests_.Clear(request);

    RecordedEdits readBack;
    RequestInputs inputs;
    inputs.address = snapshot.address;
    inputs.brightness = snapshot.brightness;
    if (snapshot.editor) {
        inputs.message = &snapshot.editor->message;
        inputs.readBack = &readBack;
    }
    progress.outcome = ServeBoard(channel_, request, board, inputs).outcome;

    if (!readBack.IsEmpty())
        handOver_->Run([&] {
            MessageSink* editor =
                snapshot.editor->window ? host_.EditorSink(snapshot.editor->window) : nullptr;
            if (editor)
                readBack.ReplayInto(*editor);
            else
                progress.outcome = BoardOutcome::EditorClosed;
        });
    if (request == Request::SendBlueTooth)
        handOver_->Run([&] {
            host_.ShowStatus(progress.outcome == BoardOutcome::Done ? kBlueToothSavedText
                                                                    : kBlueToothNotSavedText);
        });
    handOver_->Run([&] { host_.ShowProgress(progress); });
    return progress;
}

} // namespace ornivel
