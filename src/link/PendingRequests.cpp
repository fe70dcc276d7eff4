#include "link/PendingRequests.h"

namespace ornivel {
namespace {

unsigned Bit(Request request) {
    return 1U << unsigned(request);
}

// Above every request's bit.
constexpr unsigned kCheckBit = 1U << 31;

} // namespace

void PendingRequests::Raise(Request request) {
    bits_.fetch_or(Bit(request));
}

void PendingRequests::Clear(Request request) {
    bits_.fetch_and(~Bit(request));
}

void PendingRequests::ClearAll() {
    bits_ = 0;
}

bool PendingRequests::IsPending(Request request) const {
    return (bits_.load() & Bit(request)) != 0;
}

std::optional<Request> PendingRequests::First() const {
    // Loaded once, so the whole search sees one state: with bits 2 and 8 set, GetData wins over
    // SendBright.
    const unsigned bits = bits_.load();
    for (const Request r : kRequestsByPrecedence)
        if (bits & Bit(r))
            return r;
    return std::nullopt;
}

void PendingRequests::RaiseCheck() {
    bits_.fetch_or(kCheckBit);
}

void PendingRequests::ClearCheck() {
    bits_.fetch_and(~kCheckBit);
}

bool PendingRequests::CheckPending() const {
    return (bits_.load() & kCheckBit) != 0;
}

} // namespace ornivel
