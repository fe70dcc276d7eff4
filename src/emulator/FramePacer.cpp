/*
 * Derives the frames due from the time since the schedule's start, not from tick to tick, so
 * rounding errors do not add up.
 */
#include "emulator/FramePacer.h"

#include <algorithm>

namespace ornivel {

FramePacer::FramePacer(std::int64_t periodNs)
    : periodNs_(std::max<std::int64_t>(periodNs, 1)) {}

void FramePacer::Start(std::int64_t nowNs) {
    startNs_ = nowNs;
    frames_ = 0;
    firstTickNs_ = nowNs;
    lastTickNs_ = nowNs;
    ticks_ = 0;
}

int FramePacer::Due(std::int64_t nowNs) {
    lastTickNs_ = nowNs;
    ++ticks_;
    // Adding half a period rounds to the nearest frame: with a 20 ms period, 29 ms gives 1 and 31
    // ms gives 2.
    const std::int64_t reached = (nowNs - startNs_ + periodNs_ / 2) / periodNs_;
    const std::int64_t due = reached - frames_;
    if (due <= 0)
        return 0;
    // The schedule restarts at nowNs, so frames beyond the limit are dropped instead of falling
    // due on later ticks.
    if (due > kMaxCatchUp) {
        startNs_ = nowNs;
        frames_ = 0;
        return kMaxCatchUp;
    }
    frames_ = reached;
    return int(due);
}

std::optional<double> FramePacer::TakeMeanTickInterval() {
    if (ticks_ < kAveragedTicks)
        return std::nullopt;
    const double mean = double(lastTickNs_ - firstTickNs_) / double(ticks_) / 1e9;
    firstTickNs_ = lastTickNs_;
    ticks_ = 0;
    return mean;
}

} // namespace ornivel
