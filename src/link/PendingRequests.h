#pragma once
// The operator's link requests not yet served. The console raises them (and withdraws a Bluetooth
// request not yet served); the dispatcher takes the first one pending for each board and clears
// it when it is served. A reachability check (what the fleet engine does for a request of
// nullopt) is pending beside them and comes after every one of them. Any thread: the set is one
// atomic word.

#include <array>
#include <atomic>
#include <optional>

namespace ornivel {

// In order of precedence: the dispatcher serves the first one pending.
enum class Request { SendData, GetData, SendTime, SendBright, SendBlueTooth };

inline constexpr std::array kRequestsByPrecedence = {Request::SendData, Request::GetData,
                                                     Request::SendTime, Request::SendBright,
                                                     Request::SendBlueTooth};

// What a pass asks of its boards: a request, or kCheck, the reachability check (CheckBoard),
// which changes nothing on a board.
inline constexpr std::optional<Request> kCheck{};

class PendingRequests {
public:
    // A request already pending stays pending: several raises before a pass make one request.
    void Raise(Request request);
    void Clear(Request request);
    void ClearAll();
    bool IsPending(Request request) const;
    // The first pending request in order of precedence; nullopt when none is.
    std::optional<Request> First() const;

    // The check: raised, withdrawn and cleared as the requests are (ClearAll clears it too).
    void RaiseCheck();
    void ClearCheck();
    bool CheckPending() const;
    // A request or the check is pending.
    bool Any() const { return bits_.load() != 0; }

private:
    std::atomic<unsigned> bits_{0};
};

} // namespace ornivel
