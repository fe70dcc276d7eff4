#pragma once
// The operator's pending link requests: five flags that UI commands raise and the dispatcher
// clears. The main window owns them; any thread may read or write them.

#include <array>
#include <atomic>
#include <optional>

namespace ornivel {

// In order of precedence: the dispatcher serves the first one raised.
enum class Request { SendData, GetData, SendTime, SendBright, SendBlueTooth };

inline constexpr std::array kRequestsByPrecedence = {Request::SendData, Request::GetData,
                                                     Request::SendTime, Request::SendBright,
                                                     Request::SendBlueTooth};

struct RequestFlags {
    std::atomic<bool> IsSendData{false};
    std::atomic<bool> IsGetData{false};
    std::atomic<bool> IsSendTime{false};
    std::atomic<bool> IsSendBright{false};
    std::atomic<bool> IsSendBlueTooth{false};

    std::atomic<bool>& Of(Request request);
    // The first raised flag in order of precedence; nullopt when none is.
    std::optional<Request> First();
    void ClearAll();
};

} // namespace ornivel
