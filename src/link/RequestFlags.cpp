/*
 * Gives each request a flag of its own and builds the search and the reset on that mapping. The
 * flags are visited one after another, so neither is a single atomic step over the set.
 */
#include "link/RequestFlags.h"

namespace ornivel {

std::atomic<bool>& RequestFlags::Of(Request request) {
    switch (request) {
    case Request::SendData:
        return IsSendData;
    case Request::GetData:
        return IsGetData;
    case Request::SendTime:
        return IsSendTime;
    case Request::SendBright:
        return IsSendBright;
    // Leaves for the return below the switch, so that every path yields a reference.
    case Request::SendBlueTooth:
        break;
    }
    return IsSendBlueTooth;
}

std::optional<Request> RequestFlags::First() {
    for (const Request r : kRequestsByPrecedence)
        if (Of(r))
            return r;
    return std::nullopt;
}

void RequestFlags::ClearAll() {
    for (const Request r : kRequestsByPrecedence)
        Of(r) = false;
}

} // namespace ornivel
