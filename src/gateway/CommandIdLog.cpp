/*
 * Keeps a queue in arrival order for forgetting and a set for lookup; both change together.
 */
#include "gateway/CommandIdLog.h"

namespace ornivel {

bool CommandIdLog::FirstSeen(const QString& key, Clock::time_point now) {
    // Forgetting comes before the lookup, so an id exactly ten minutes old counts as new.
    while (!order_.empty() &&
           (order_.front().first + kRemembered <= now || order_.size() >= kMaxIds)) {
        seen_.remove(order_.front().second);
        order_.pop_front();
    }
    if (seen_.contains(key))
        return false;
    seen_.insert(key);
    order_.emplace_back(now, key);
    return true;
}

} // namespace ornivel
