#pragma once
// A pass over several boards as the operator watches it: how many boards are done, failed and
// left, a guess at the time left, and, once it is over, the boards it failed on. Fed with the
// dispatcher's per-board progress. Needs no window. UI thread only.

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

#include "link/DispatchHost.h"

namespace ornivel {

class PassProgress {
public:
    using Clock = std::chrono::steady_clock;

    // One board's progress, before it is served (Serving) or after; `now` when it came. The first
    // board of a request begins a new pass.
    void Board(const DispatchProgress& progress, Clock::time_point now);

    bool Active() const { return active_; }
    // The pass is over (ended, or stopped): what stays are its counts and its failed boards.
    void End() { active_ = false; }

    int Count() const { return count_; }
    int Done() const { return done_; }
    int Failed() const { return int(failed_.size()); }
    int Remaining() const { return count_ - done_ - Failed(); }
    // The request the pass serves (kCheck: the reachability check).
    std::optional<Request> Of() const { return request_; }
    // The boards it failed on, in the order they failed.
    const std::vector<int>& FailedBoards() const { return failed_; }
    // The time left at the pace so far; nullopt before the first board is served.
    std::optional<std::chrono::seconds> TimeLeft(Clock::time_point now) const;
    // "Готово 12, не удалось 3, осталось 285, ещё около 2 мин"
    QString Text(Clock::time_point now) const;

private:
    bool active_ = false;
    std::optional<Request> request_ = Request::SendData;
    int count_ = 0;
    int done_ = 0;
    std::vector<int> failed_;
    Clock::time_point started_;
};

// A span of time as the progress line says it: "меньше минуты", "около 2 мин", "около 1 ч 5 мин".
QString TimeLeftText(std::chrono::seconds left);

} // namespace ornivel
