#pragma once
// Paces an emulator's frames by elapsed time. The window's timer calls Due() on every tick and
// runs the engine that many frames, so a late or early tick neither slows nor speeds the
// emulation; after a long stall (a window being dragged, a suspended machine) at most
// kMaxCatchUp frames are run and the lost time is dropped. Times are steady-clock nanoseconds
// from the caller. Window-free; one thread.

#include <cstdint>
#include <optional>

namespace ornivel {

class FramePacer {
public:
    static constexpr int kMaxCatchUp = 5;
    static constexpr int kAveragedTicks = 10;

    explicit FramePacer(std::int64_t periodNs);

    // Starts the schedule: the first frame falls due one period after nowNs.
    void Start(std::int64_t nowNs);
    // The frames whose time has come by nowNs and have not been counted yet (0..kMaxCatchUp).
    // A frame counts as come within half a period of its time, so a tick's jitter does not move
    // frames from one tick to the next.
    int Due(std::int64_t nowNs);
    // The mean time between ticks over the last kAveragedTicks calls of Due, in seconds, once
    // that many have come since the last reading; nothing otherwise.
    std::optional<double> TakeMeanTickInterval();

private:
    std::int64_t periodNs_;
    std::int64_t startNs_ = 0;
    std::int64_t frames_ = 0; // frames counted since startNs_
    std::int64_t firstTickNs_ = 0;
    std::int64_t lastTickNs_ = 0;
    int ticks_ = 0; // ticks since firstTickNs_
};

} // namespace ornivel
