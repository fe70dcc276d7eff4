#pragma once
// A pass over several boards: the one engine behind the window's requests and every link
// command of the command line. TCP boards are served up to `jobs` at a time; the boards on one
// serial port share a lane and are served one after another, while different ports run side by
// side. Each board gets its own connection and LinkChannel, made from settings read once for
// the pass. The pass runs on a fixed pool of worker threads (at most `jobs` for TCP and
// kMaxSerialLanes for serial ports, never more than there are lanes), never a thread per board.
//
// Every board gets exactly one BoardResult: served, or "cancelled" when the pass was stopped
// before its turn. A stop ends the transfers under way within about LinkTransport::kStopSlice;
// a pass stopped ends within a second (a host name still being looked up excepted).
//
// Threads: construct, Run and destroy on one thread. Stop and TakeFinished from any thread.
// The observer is called on the worker thread that served the board (and on Run's thread for
// boards never started), one call at a time, as each board finishes; a worker waits for it, so
// it must be short and must not call back into the pass.

#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "link/BoardResult.h"
#include "link/BoardTarget.h"
#include "link/LinkSettings.h"
#include "link/LinkTransport.h"
#include "link/PendingRequests.h"
#include "link/ServeBoard.h"

namespace ornivel {

class LinkChannel;

// One board as its turn comes: what prepare may fill in or change.
struct BoardTurn {
    std::size_t index = 0;          // the board's place in the plan, from 0
    BoardTarget board;              // a copy of the plan's
    std::optional<Request> request; // the plan's
    RequestInputs inputs;
    bool keepReply = true; // a read: the reply goes to the result (false: nothing is read)
};

struct PassPlan {
    std::vector<BoardTarget> boards;
    std::optional<Request> request; // none: a reachability check (CheckBoard)
    LinkSettings settings;          // the channel settings every board starts from
    int jobs = kDefaultTCPJobs;     // TCP boards at a time, 1 to kMaxTCPJobs
    // Fills in one board's request as its turn comes, on the worker thread; several run at
    // once. false: the board is not served ("cancelled").
    std::function<bool(BoardTurn& turn)> prepare;
    // Makes each board's channel from the settings; empty: a channel on the real transports.
    // Tests give doubles.
    std::function<std::unique_ptr<LinkChannel>(const LinkSettings& settings)> makeChannel;
};

class FleetPass {
public:
    using Observer = std::function<void(const BoardResult&)>;
    static constexpr int kMaxSerialLanes = 64;
    // How often Run's thread looks at the stop and calls eachSlice.
    static constexpr std::chrono::milliseconds kSlice{50};

    explicit FleetPass(PassPlan plan);
    ~FleetPass();
    FleetPass(const FleetPass&) = delete;
    FleetPass& operator=(const FleetPass&) = delete;

    QUuid Id() const { return id_; }
    // Before Run.
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // Serves every board and returns their results in the order they finished. eachSlice runs
    // on the calling thread about every kSlice while the pass runs (it may call Stop and
    // TakeFinished). Once per pass.
    std::vector<BoardResult> Run(const std::function<void()>& eachSlice = {});
    // Any thread: boards not started yet are cancelled and the transfers under way are aborted.
    void Stop();
    // Any thread: the results finished since the last call, in finishing order.
    std::vector<BoardResult> TakeFinished();

private:
    using Lane = std::vector<std::size_t>; // indexes into the plan's boards, in list order
    struct LaneQueue {
        std::vector<Lane> lanes;
        std::size_t next = 0;
    };

    void Work(LaneQueue& queue);
    void Serve(std::size_t index);
    BoardResult Blank(std::size_t index) const;
    void Finish(std::size_t index, BoardResult result);
    bool Attach(LinkChannel* channel);
    void Detach(LinkChannel* channel);

    const PassPlan plan_;
    const QUuid id_;
    Observer observer_;
    std::atomic<bool> stop_{false};
    std::mutex observing_; // one observer call at a time, in the order results are kept

    std::mutex mutex_; // guards everything below
    std::condition_variable changed_;
    std::vector<LinkChannel*> active_;
    std::vector<bool> finished_;
    std::vector<BoardResult> results_; // in finishing order
    std::size_t taken_ = 0;            // results TakeFinished has handed out
    int workersLeft_ = 0;
};

// "host:port" of a TCP board (its own port, else the settings' common one), or the serial
// port's name.
QString LinkText(const LinkTarget& link, const LinkSettings& settings);

} // namespace ornivel
