/*
 * Draws the growing, randomised waits between connection attempts.
 */
#include "gateway/ReconnectBackoff.h"

#include <algorithm>

namespace ornivel {

ReconnectBackoff::ReconnectBackoff(std::uint32_t seed)
    : random_(seed) {}

std::chrono::milliseconds ReconnectBackoff::Next() {
    // The ranges are 1000, 1000–2000, 2000–4000 and so on, up to 15000–30000 ms; kFirst lifts the
    // first low bound from 500.
    const std::chrono::milliseconds low = std::max(kFirst, ceiling_ / 2);
    std::uniform_int_distribution<std::int64_t> pick(low.count(), ceiling_.count());
    const std::chrono::milliseconds wait{pick(random_)};
    ceiling_ = std::min(kLongest, ceiling_ * 2);
    return wait;
}

} // namespace ornivel
