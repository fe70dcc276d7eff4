#pragma once
// The request dispatcher: one pass serves the pending requests for the boards the selection
// stands for (every board, or a set: each in list order, then every request is cleared; one
// board: its request is cleared before it is connected, and a number of no board serves and
// clears nothing). Each board gets the first request pending at the moment its turn comes, and
// is served through ServeBoard. The pass holds the channel lock from its first board to its last,
// so nothing changes the channel between two boards; the port settings dialog waits for the
// lock without blocking the UI thread (ChannelLockWait), so the pass may wait for the UI thread
// while it holds it. It reads the window through one snapshot per pass and hands its results
// to the window, both on the UI thread through the hand-over. After a pass over several boards
// the window gets a summary naming the boards that failed.
// ProcessRequests runs on the link worker (or any one thread that owns the channel); the
// channel, requests, host and hand-over must outlive every pass.

#include <memory>

#include "link/DispatchHost.h"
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
    Dispatcher(LinkChannel& channel, PendingRequests& requests, DispatchHost& host,
               std::shared_ptr<UiHandOver> handOver);

    // One pass. A stop of the link worker (an abort of the channel's transfers) ends the pass
    // after the board under way.
    void ProcessRequests();

private:
    DispatchProgress ServeTarget(Request request, int index, const DispatchSnapshot& snapshot);

    LinkChannel& channel_;
    PendingRequests& requests_;
    DispatchHost& host_;
    std::shared_ptr<UiHandOver> handOver_;
};

} // namespace ornivel
