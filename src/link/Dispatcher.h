#pragma once
// The request dispatcher: one pass serves the first pending request (with none pending, the
// check) for the boards the selection stands for through the fleet engine (FleetPass): every
// board or a set, served side
// by side as the engine allows, then every request is cleared; one board: its request is cleared
// before it is connected, and a number of no board serves and clears nothing. A board whose
// request was withdrawn before its turn is not served, and each board takes the first request
// pending as its turn comes. The pass holds the channel lock from its
// start to its end and takes the channel's settings (and its TCPJobs) from it then, so nothing
// changes them during the pass; the port settings dialog waits for the lock without blocking the
// UI thread (ChannelLockWait), so the pass may wait for the UI thread while it holds it. It reads
// the window through one snapshot per pass and hands its results to the window, both on the UI
// thread through the hand-over: each board before and after it is served (its place in the
// request numbered in list order), in batches about every FleetPass::kSlice, in the order the
// boards start and finish. After a pass over several boards the
// window gets a summary naming the boards that failed.
// ProcessRequests runs on the link worker (or any one thread that owns the channel); the
// channel, requests, host and hand-over must outlive every pass. A stop of the link worker (an
// abort of the channel's transfers) stops the pass: boards not started are left out, and the
// pass ends within about a second.

#include <atomic>
#include <memory>

#include "link/DispatchHost.h"
#include "link/FleetPass.h"
#include "link/LinkChannel.h"
#include "link/PendingRequests.h"
#include "link/UiHandOver.h"

namespace ornivel {

inline const QString kBlueToothSavedText =
    QStringLiteral("Настройки BlueTooth сохранены. Перезагрузите строку.");
inline const QString kBlueToothNotSavedText =
    QStringLiteral("Настройки BlueTooth не сохранены. Ошибка подключения.");

class Dispatcher {
public:
    using ChannelMaker = std::function<std::unique_ptr<LinkChannel>(const LinkSettings&)>;

    // makeChannel makes the channel of each board of a pass (tests give doubles); empty: a
    // channel on the real transports.
    Dispatcher(LinkChannel& channel, PendingRequests& requests, DispatchHost& host,
               std::shared_ptr<UiHandOver> handOver, ChannelMaker makeChannel = {});

    // One pass.
    void ProcessRequests();
    // Any thread: the pass under way stops (FleetPass::Stop): the boards not started are
    // cancelled and the transfers under way end within their stop slice.
    void StopPass() { stopAsked_ = true; }
    // The results of each board, as it finishes, on the worker thread that served it (see
    // FleetPass::SetObserver); set before the worker starts.
    void SetObserver(FleetPass::Observer observer) { observer_ = std::move(observer); }

private:
    // Hands to the window the boards started (their progress line) and the boards finished
    // (the read-back, the Bluetooth status, the progress line); adds the finished to served.
    void Show(const std::vector<DispatchProgress>& started,
              const std::vector<BoardResult>& finished, const DispatchSnapshot& snapshot,
              std::vector<DispatchProgress>& served);

    LinkChannel& channel_;
    PendingRequests& requests_;
    DispatchHost& host_;
    std::shared_ptr<UiHandOver> handOver_;
    ChannelMaker makeChannel_;
    FleetPass::Observer observer_;
    std::atomic<bool> stopAsked_{false};
};

} // namespace ornivel
