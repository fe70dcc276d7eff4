#pragma once
// The wait before the next attempt to reach the broker: doubling from 1 s up to 30 s, each wait
// drawn at random from its upper half so that many sites that lost the broker together do not
// all come back in the same second. A plain object: one thread.

#include <chrono>
#include <cstdint>
#include <random>

namespace ornivel {

class ReconnectBackoff {
public:
    static constexpr std::chrono::milliseconds kFirst{1000};
    static constexpr std::chrono::milliseconds kLongest{30'000};

    explicit ReconnectBackoff(std::uint32_t seed = std::random_device{}());

    // The wait before the next attempt; each call doubles the ceiling, up to kLongest. Never
    // below kFirst.
    std::chrono::milliseconds Next();
    // After a connection the broker accepted: the next wait is short again.
    void Reset() { ceiling_ = kFirst; }

private:
    std::chrono::milliseconds ceiling_ = kFirst;
    std::minstd_rand random_;
};

} // namespace ornivel
