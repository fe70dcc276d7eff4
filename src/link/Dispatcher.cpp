#include "link/Dispatcher.h"

#include "link/ConnectTablo.h"
#include "link/MessageSink.h"
#include "link/ServiceFrames.h"
#include "link/TextFrames.h"
#include "registry/TabloList.h"

#include <QDateTime>
#include <QThread>

namespace ornivel {

Dispatcher::Dispatcher(th& channel, RequestFlags& flags, DispatchHost& host,
                       std::shared_ptr<UiHandOver> handOver)
    : channel_(channel)
    , flags_(flags)
    , host_(host)
    , handOver_(std::move(handOver))
    , pause_([](std::chrono::milliseconds ms) { QThread::msleep(ms.count()); }) {}

void Dispatcher::ProcessRequests() {
    if (!flags_.First())
        return;
    DispatchSnapshot snapshot;
    if (!handOver_->Run([&] { snapshot = host_.TakeSnapshot(); }))
        return;
    // Taken after the snapshot: a request withdrawn meanwhile is not served.
    const std::optional<Request> request = flags_.First();
    if (!request)
        return;
    const bool allBoards = snapshot.activeTab == QLatin1String(kAllTabloTabName);
    for (int i = 0; i < int(snapshot.targets.size()); ++i) {
        if (i > 0 && channel_.isInterruptionRequested())
            break;
        ServeBoard(*request, i, snapshot, allBoards);
    }
    if (allBoards)
        flags_.ClearAll();
}

void Dispatcher::ServeBoard(Request request, int index, const DispatchSnapshot& snapshot,
                            bool allBoards) {
    const BoardTarget& board = snapshot.targets[std::size_t(index)];
    DispatchProgress progress{request, index + 1, int(snapshot.targets.size()), board.number,
                              BoardOutcome::Serving};
    handOver_->Run([&] { host_.ShowProgress(progress); });
    if (!allBoards)
        flags_.Of(request) = false;

    RecordedEdits readBack;
    {
        const std::unique_lock lock = channel_.Lock();
        progress.outcome = ConnectTablo(channel_, board.Link())
                               ? Serve(request, board, snapshot, readBack)
                               : BoardOutcome::NotReached;
        channel_.ClosePort();
    }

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
}

BoardOutcome Dispatcher::Serve(Request request, const BoardTarget& board,
                               const DispatchSnapshot& snapshot, RecordedEdits& readBack) {
    ReadTextOutcome read;
    switch (request) {
    case Request::SendData:
        if (!snapshot.editor)
            return BoardOutcome::NoEditor;
        SendText(channel_, snapshot.editor->message, snapshot.address, board.fields.Type);
        break;
    case Request::GetData:
        if (!snapshot.editor)
            return BoardOutcome::NoEditor;
        read = ReadText(channel_, channel_, readBack, snapshot.address);
        break;
    case Request::SendTime:
        SendTime(channel_, QDateTime::currentDateTime());
        break;
    case Request::SendBright:
        SendBrightness(channel_, std::uint8_t(snapshot.brightness));
        pause_(kSettlePause);
        break;
    case Request::SendBlueTooth:
        SendBlueTooth(channel_, board.fields.NameBlueTooth, board.fields.PassBlueTooth,
                      board.fields.IsVisibleb ? 1 : 0);
        pause_(kSettlePause);
        break;
    }
    if (channel_.ErrorFlag())
        return BoardOutcome::WriteFailed;
    if (request == Request::GetData && !read.header)
        return BoardOutcome::NoReply;
    if (request == Request::GetData && !read.complete)
        return BoardOutcome::ReplyBrokeOff;
    return BoardOutcome::Done;
}

} // namespace ornivel
