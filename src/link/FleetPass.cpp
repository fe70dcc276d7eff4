/*
 * Serves many boards in parallel by sorting them into lanes and letting worker threads take whole
 * lanes from two queues, one for TCP and one for serial. Work takes a lane and calls Serve for its
 * boards; Serve makes a channel, runs the request or a check, and passes the result to Finish. The
 * thread in Run only waits, calling the slice function between waits. Results, queue positions,
 * the active channels and the worker count are shared under mutex_.
 */
#include "link/FleetPass.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <map>

#include "link/LinkChannel.h"
#include "link/LinkWorker.h"
#include "link/MessageSink.h"

namespace ornivel {
namespace {

QString NotStartedText() {
    return QStringLiteral("the pass was stopped before this board");
}

QString WithdrawnText() {
    return QStringLiteral("the request was withdrawn before this board");
}

QString PortOnlyText() {
    return QStringLiteral("the port opens; the board itself was not probed");
}

} // namespace

QString LinkText(const LinkTarget& link, const LinkSettings& settings) {
    if (link.Mode == kModeSerial)
        return link.ComPort;
    return QStringLiteral("%1:%2").arg(link.IPAdress).arg(link.TCPPort.value_or(settings.TCPPort));
}

FleetPass::FleetPass(PassPlan plan)
    : plan_(std::move(plan))
    , id_(QUuid::createUuid())
    , finished_(plan_.boards.size(), false) {}

FleetPass::~FleetPass() = default;

std::vector<BoardResult> FleetPass::Run(const std::function<void()>& eachSlice) {
    // TCP boards each make a lane of their own; the boards of one serial port share one, in
    // list order.
    LaneQueue tcp;
    LaneQueue serial;
    std::map<QString, std::size_t> laneOfPort;
    for (std::size_t i = 0; i < plan_.boards.size(); ++i) {
        const LinkTarget& link = plan_.boards[i].link;
        if (link.Mode != kModeSerial) {
            tcp.lanes.push_back({i});
            continue;
        }
        // The value offered is the index the next new lane would get. Boards COM3, TCP, COM3, COM4
        // give serial lanes {0, 2} and {3}, and TCP lane {1}.
        const auto [at, added] = laneOfPort.try_emplace(link.ComPort, serial.lanes.size());
        if (added)
            serial.lanes.emplace_back();
        serial.lanes[at->second].push_back(i);
    }
    // A job count of 0 is raised to 1, but with no TCP lanes the outer min still gives no workers.
    const int tcpWorkers =
        std::min<int>(std::clamp(plan_.jobs, 1, kMaxTCPJobs), int(tcp.lanes.size()));
    const int serialWorkers = std::min<int>(kMaxSerialLanes, int(serial.lanes.size()));
    // Set before the first thread starts, because workers count it down as they end.
    workersLeft_ = tcpWorkers + serialWorkers;
    // Qt's threads: a serial port's notifiers need one.
    std::vector<std::unique_ptr<QThread>> workers;
    workers.reserve(std::size_t(workersLeft_));
    for (int i = 0; i < tcpWorkers + serialWorkers; ++i) {
        LaneQueue& queue = i < tcpWorkers ? tcp : serial;
        workers.emplace_back(QThread::create([this, &queue] { Work(queue); }));
        workers.back()->start();
    }

    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The test runs before the first wait, so a plan without boards leaves at once and
            // eachSlice is not called.
            if (changed_.wait_for(lock, kSlice, [this] { return workersLeft_ == 0; }))
                break;
        }
        // Called with mutex_ released, since the callback may use Stop or TakeFinished, which lock
        // it.
        if (eachSlice)
            eachSlice();
    }
    // A count of zero means the workers are past their last board, not that the threads have
    // ended; they still refer to the queues on this stack frame.
    for (const std::unique_ptr<QThread>& worker : workers)
        worker->wait();
    // What a stop left unstarted, in list order.
    for (std::size_t i = 0; i < plan_.boards.size(); ++i) {
        bool done = false;
        {
            const std::lock_guard lock(mutex_);
            done = finished_[i];
        }
        if (!done) {
            // Finish locks mutex_ itself, so the check above lets go of it first.
            BoardResult result = Blank(i);
            result.detail = NotStartedText();
            Finish(i, std::move(result));
        }
    }
    const std::lock_guard lock(mutex_);
    // The whole list in finishing order, including what TakeFinished has already handed out.
    return results_;
}

void FleetPass::Stop() {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    for (LinkChannel* channel : active_)
        channel->AbortTransfers();
}

// Hands out each result once: with five results and three taken, it returns the last two and moves
// the mark to five.
std::vector<BoardResult> FleetPass::TakeFinished() {
    const std::lock_guard lock(mutex_);
    std::vector<BoardResult> out(results_.begin() + std::ptrdiff_t(taken_), results_.end());
    taken_ = results_.size();
    return out;
}

void FleetPass::Work(LaneQueue& queue) {
    for (;;) {
        Lane lane;
        {
            const std::lock_guard lock(mutex_);
            if (stop_ || queue.next == queue.lanes.size())
                break;
            // A lane goes to one worker as a whole, so two workers do not use the same serial port
            // name at once.
            lane = queue.lanes[queue.next++];
        }
        for (const std::size_t index : lane) {
            if (stop_)
                break;
            Serve(index);
        }
    }
    {
        const std::lock_guard lock(mutex_);
        // Changed under the mutex so that Run cannot miss the wake-up between testing the count
        // and going to sleep.
        --workersLeft_;
    }
    changed_.notify_all();
}

// Fills in what is known before any contact, so boards that are never served are still identified
// in the results.
BoardResult FleetPass::Blank(std::size_t index) const {
    const BoardTarget& board = plan_.boards[index];
    BoardResult result;
    result.passId = id_;
    result.index = index;
    result.boardNumber = board.number;
    result.boardName = board.name;
    result.link = LinkText(board.link, plan_.settings);
    result.serial = board.link.Mode == kModeSerial;
    result.request = plan_.request;
    return result;
}

void FleetPass::Serve(std::size_t index) {
    BoardResult result = Blank(index);
    result.started = QDateTime::currentDateTimeUtc();
    QElapsedTimer clock;
    clock.start();
    BoardTurn turn;
    turn.index = index;
    turn.board = plan_.boards[index];
    turn.request = plan_.request;
    if (plan_.prepare && !plan_.prepare(turn)) {
        result.detail = WithdrawnText();
        Finish(index, std::move(result));
        return;
    }
    // prepare may have chosen another request than the plan's, so the result takes the one from
    // the turn.
    result.request = turn.request;
    const std::unique_ptr<LinkChannel> channel =
        plan_.makeChannel ? plan_.makeChannel(plan_.settings)
                          : std::make_unique<LinkChannel>(LinkWorker::kSection, plan_.settings);
    // Covers a stop that came before the channel was listed: Stop could not reach it, so it is
    // aborted here and the serving call gets a channel already told to stop.
    if (!Attach(channel.get()))
        channel->AbortTransfers();
    RequestInputs& inputs = turn.inputs;
    if (turn.request == Request::GetData && turn.keepReply)
        inputs.readBack = &result.readBack;
    // A turn without a request becomes a check of the board.
    const ServeResult served = turn.request
                                   ? ServeBoard(*channel, *turn.request, turn.board, inputs)
                                   : CheckBoard(*channel, turn.board);
    // Unlisted while the channel still exists, so Stop does not call into a destroyed one.
    Detach(channel.get());
    result.elapsedMs = clock.elapsed();
    result.boardOutcome = served.outcome;
    result.outcome = ClassOf(served);
    result.detail = FailureDetail(served);
    // A serial check that succeeds shows no more than an open port, and the detail says so.
    if (!turn.request && result.serial && result.outcome == OutcomeClass::Done)
        result.detail = PortOnlyText();
    result.bytesSent = served.bytesSent;
    result.bytesReceived = served.bytesReceived;
    // The result holds its own copy of the message sent; for a read it is rebuilt by replaying the
    // read-back into a builder.
    if (turn.request == Request::SendData && inputs.message) {
        result.message = *inputs.message;
    } else if (!result.readBack.IsEmpty()) {
        MessageBuilder built;
        result.readBack.ReplayInto(built);
        result.message = built.Result();
    }
    Finish(index, std::move(result));
}

void FleetPass::Finish(std::size_t index, BoardResult result) {
    // Held to the end, so observer calls do not overlap and come in the same order as the results.
    // mutex_ is taken only after the observer returns, so a slow observer does not hold up Stop.
    const std::lock_guard observing(observing_);
    if (observer_)
        observer_(result);
    const std::lock_guard lock(mutex_);
    finished_[index] = true;
    results_.push_back(std::move(result));
}

bool FleetPass::Attach(LinkChannel* channel) {
    const std::lock_guard lock(mutex_);
    active_.push_back(channel);
    // Listing and reading the flag under one lock leaves no gap: either Stop finds the channel in
    // the list, or the caller learns here that a stop came first.
    return !stop_;
}

void FleetPass::Detach(LinkChannel* channel) {
    const std::lock_guard lock(mutex_);
    active_.erase(std::find(active_.begin(), active_.end(), channel));
}

} // namespace ornivel
